// The document's commands as the main window runs them: enabled with a grid that has slices, and
// handed to the active grid's document.

#include "apps/slice_viewer/document/commands/document_commands.h"
#include "apps/slice_viewer/tests/scripted_host.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/slice_viewer/app/app_services.h"
#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/dialogs/data_processing_dlg.h"
#include "apps/slice_viewer/document/commands/frame_controller.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/frame/menus.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "apps/viewer_common/widgets/registry_profile.h"
#include "dialogs/modal_run.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;

// Starts the real application in a private home for the commands that need windows, a file dialog
// or the grid file editor. Each test builds its own CDRNApp, because each replaces other services,
// some of them before InitInstance(). The tests further down that use Commanding do without the
// application: they run the document's commands on a scripted host, with the same generated
// crossed grid.
class DocCommandsTest : public Orlo::Testing::ApplicationTest {
protected:
    Orlo::Testing::PrivateHome home_;
    Orlo::Testing::ScopedEnv data_{"XDG_DATA_HOME", home_ / "data"};
};

TEST_F(DocCommandsTest, ExportsRunOnTheActiveGridThroughTheFileDialog) {
    CDRNApp app;
    std::vector<std::string> proposals;
    std::string chosen;
    // The answer is read from chosen at the time of the call, so the test can set it later, once
    // the grid is open.
    app.Services().saveFileName = [&](const Ui::SFileRequest& request) {
        proposals.push_back(request.proposed);
        return chosen;
    };
    ASSERT_TRUE(app.InitInstance({}));
    Orlo::Ui::CCommandRouter& router = app.MainFrame()->Commands();
    router.UpdateAll();
    EXPECT_FALSE(router.State(kIdExportCurrentSlice).enabled);

    fs::create_directories(home_ / "grid");
    const std::string grid = WriteGrid(home_ / "grid", CrossedGrid()).string();
    CDRNDoc* document = app.OpenDocumentFile(grid);
    ASSERT_NE(document, nullptr);
    // Opening a grid leaves requests in the event queue, its plan window among them; they are
    // handled here before the commands' states are read.
    QCoreApplication::processEvents();
    for (const int id : {kIdExportVolume, kIdExportAllSlices, kIdExportCurrentSlice})
        EXPECT_TRUE(router.State(id).enabled) << id;

    // Slices count from 0 here and from 1 in file names, so slice 2 is written to a name starting
    // with "out_3[".
    document->SetCurrentSlice(2);
    chosen = (home_ / "grid" / "out.grd").string();
    ASSERT_TRUE(router.Execute(kIdExportCurrentSlice));
    ASSERT_EQ(proposals.size(), 1u);
    // Neither a project nor an earlier export names a folder: the name is proposed beside the grid file.
    EXPECT_EQ(fs::path(proposals[0]).lexically_normal(), (home_ / "grid" / "g").lexically_normal());
    // The name goes on behind the bracket, so the folder is searched by extension and only the
    // start is compared.
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(home_ / "grid"))
        if (entry.path().extension() == ".grd") written.push_back(entry.path().filename());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].rfind("out_3[", 0), 0u) << written[0];
}

TEST_F(DocCommandsTest, DataProcessingRunsTheDialogWhoseVelocityEstimateCalibratesAndComesBack) {
    CDRNApp app;
    ASSERT_TRUE(app.InitInstance({}));
    fs::create_directories(home_ / "grid");
    CDRNDoc* document = app.OpenDocumentFile(WriteGrid(home_ / "grid", CrossedGrid()).string());
    ASSERT_NE(document, nullptr);
    QCoreApplication::processEvents();
    Orlo::Ui::CCommandRouter& router = app.MainFrame()->Commands();
    EXPECT_TRUE(router.State(kIdDataProcessing).enabled);
    int shown = 0;
    {
        // Each answer lives in its own block, so the second handler takes over only after the
        // first is gone. An ASSERT in the handler returns from the handler only, and shown counts
        // the dialogs over both blocks.
        Orlo::CScopedModalAnswer answer([&shown](QDialog& dialog) {
            auto* processing = dynamic_cast<CDataProcessingDlg*>(&dialog);
            ASSERT_NE(processing, nullptr);
            ++shown;
            processing->RequestHyperbola();
        });
        ASSERT_TRUE(router.Execute(kIdDataProcessing));
    }
    EXPECT_EQ(shown, 1);
    // The state is -1 for a calibration started from the dialog, 1 for one started by its own
    // command and 0 for none.
    EXPECT_EQ(document->CalibrationState(), -1);
    EXPECT_FALSE(router.State(kIdDataProcessing).enabled);
    EXPECT_TRUE(router.State(kIdHyperbolaCalibration).checked);
    // Ended with the velocity unchanged: no question, back to the dialog, which Cancel closes.
    {
        Orlo::CScopedModalAnswer answer([&shown](QDialog& dialog) {
            ASSERT_NE(dynamic_cast<CDataProcessingDlg*>(&dialog), nullptr);
            ++shown;
            dialog.reject();
        });
        // The command that starts a calibration also ends it; as this one came from the dialog,
        // the dialog is shown again inside this call.
        ASSERT_TRUE(router.Execute(kIdHyperbolaCalibration));
    }
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(document->CalibrationState(), 0);
    EXPECT_TRUE(router.State(kIdDataProcessing).enabled);
}

}  // namespace
}  // namespace Orlo::Kordel::Testing

namespace Orlo::Kordel {
namespace {

namespace fs = std::filesystem;

// Length unit in the upper 16 bits, time unit in the lower; the shift binds tighter than the |.
const Enum<UNIT_TYPE> kMetresPerNs(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));

// Holds what an opened document needs in place of the application: a settings file, services, a
// question box with a preset answer and flags for the state of the windows. It records the
// questions asked and the update hints sent. The document's host points into this object, so
// declare it before the document and let it live longer.
struct Commanding {
    Commanding() : dir("kordel-commands") {
        path = Testing::WriteGrid(dir.path(), Testing::CrossedGrid()).string();
        ini.Initialize((dir / "VQ_Mapper.ini").string(), false);
        services.programFolder = Orlo::Testing::ProgramDir();
        // Does nothing, so no dialog opens in tests that are not about it; the dialog test puts
        // its own function here.
        services.dataProcessing = [](CDRNDoc&, int) {};
    }
    std::unique_ptr<CDRNDoc> Open() {
        CScriptedHost env;
        env.ini = &ini;
        env.services = &services;
        // Reads the fields when called, so a test can change the answer or a flag between two
        // commands on the same document.
        env.ask = [this](const std::string& text, Ui::EBoxIcon, int) {
            questions.push_back(text);
            return answer;
        };
        env.crossSectionActive = [this] { return crossSection; };
        env.hasCrossSectionView = [] { return true; };
        env.mainFrameClosing = [this] { return closing; };
        auto doc = MakeDoc(1, env);
        EXPECT_TRUE(doc->OnOpenDocument(path));
        QObject::connect(doc.get(), &CDRNDoc::updated,
                         [this](int hint, const QVariant&) { hints.push_back(hint); });
        // Every document starts at 0.1 m/ns, the value the calibration tests take as the current
        // velocity.
        SProcessParams params = doc->GetProcessParams();
        params.gprVelocity = SMeasure(0.1, kMetresPerNs);
        doc->SaveProcessParams(params);
        // Drops what opening and saving reported, so hints.back() speaks of the test's own
        // command.
        hints.clear();
        return doc;
    }

    Orlo::Testing::ScratchDir dir;
    std::string path;
    INIAccess ini{"Kordel"};
    SServices services;
    std::vector<std::string> questions;
    std::vector<int> hints;
    Ui::EBoxButton answer = Ui::kBoxCancel;
    bool crossSection = false;
    bool closing = false;
};

TEST(DocumentCommands, GainSelectionSetsTheTripleInUseAndTellsTheViews) {
    Commanding c;
    auto doc = c.Open();
    c.crossSection = true;
    // The selection counts from 1 and the stored level from 0: 5 becomes level 4. With a
    // cross-section active the views get a hint of their own.
    doc->SetGainSelection(5);
    const SProcessParams& p = doc->GetProcessParams();
    EXPECT_EQ(p.gainMode, 1);
    EXPECT_EQ(p.gainLevel, 4);  // shown as Level-5
    EXPECT_DOUBLE_EQ(p.secGain.attenuation, 2.0);
    EXPECT_DOUBLE_EQ(p.secGain.startGain, 2.5);
    EXPECT_DOUBLE_EQ(p.secGain.maxGain, 500.0);
    EXPECT_EQ(c.hints.back(), kHintGainChangedInCrossSection);
    EXPECT_FALSE(doc->SettingsUnchanged());

    c.crossSection = false;
    // Selection 12 sets ampEqMode instead, with level 11; 13 differs from it by the mode, 2 in
    // place of 1.
    doc->SetGainSelection(12);
    EXPECT_EQ(p.ampEqMode, 1);
    EXPECT_EQ(p.ampEqLevel, 11);
    EXPECT_DOUBLE_EQ(p.ampEqStartGain, 10.0);
    EXPECT_DOUBLE_EQ(p.ampEqMaxGain, 1000.0);
    EXPECT_EQ(c.hints.back(), kHintGainChanged);
    doc->SetGainSelection(13);
    EXPECT_EQ(p.ampEqMode, 2);
    EXPECT_EQ(doc->GainSelection(), 13);
}

TEST(DocumentCommands, CalibrationAsksOnlyWhenTheVelocityChanged) {
    Commanding c;
    auto doc = c.Open();
    // Calibrating forces slicing by time; the earlier setting is kept here to check that ending
    // brings it back.
    const bool byTime = doc->GetProcessParams().sliceByTime;
    doc->OnToolHyperbolavelocitycalibration();
    EXPECT_EQ(doc->CalibrationState(), 1);
    EXPECT_TRUE(doc->GetProcessParams().sliceByTime);
    EXPECT_EQ(c.hints.back(), kHintCalibration);
    // The same velocity to three decimals: nothing is asked.
    doc->SetCalibratedVelocity(0.1004);
    doc->OnToolHyperbolavelocitycalibration();
    EXPECT_TRUE(c.questions.empty());
    EXPECT_EQ(doc->CalibrationState(), 0);
    EXPECT_EQ(doc->GetProcessParams().sliceByTime, byTime);

    struct Case {
        Ui::EBoxButton answer;
        int state;
        double velocity;
    };
    // Cancel stays in calibration, No ends it and keeps 0.1, Yes ends it and takes 0.12. Yes has
    // to come last: after it the current velocity is 0.120 and the question's text would no longer
    // match.
    for (const Case& k :
         {Case{Ui::kBoxCancel, 1, 0.1}, Case{Ui::kBoxNo, 0, 0.1}, Case{Ui::kBoxYes, 0, 0.12}}) {
        SCOPED_TRACE(int(k.answer));
        // After Cancel the calibration is still running, and calling the command again would end
        // it, so it is started only from state 0.
        if (doc->CalibrationState() == 0) doc->OnToolHyperbolavelocitycalibration();
        doc->SetCalibratedVelocity(0.12);
        c.answer = k.answer;
        c.questions.clear();
        doc->OnToolHyperbolavelocitycalibration();
        ASSERT_EQ(c.questions.size(), 1u);
        EXPECT_EQ(
            c.questions[0],
            "Do you wish to change the velocity?\nCurrent velocity:\t0.100 m/ns\nNew velocity:\t0.120 m/ns");
        EXPECT_EQ(doc->CalibrationState(), k.state);
        EXPECT_NEAR(doc->GetProcessParams().gprVelocity(kMetresPerNs), k.velocity, 1e-12);
    }

    // While the main window closes nothing is asked.
    doc->OnToolHyperbolavelocitycalibration();
    // The velocity in use is 0.12 after the Yes above, so 0.2 would bring up the question if the
    // window were not closing.
    doc->SetCalibratedVelocity(0.2);
    c.closing = true;
    c.questions.clear();
    doc->OnToolHyperbolavelocitycalibration();
    EXPECT_TRUE(c.questions.empty());
    EXPECT_EQ(doc->CalibrationState(), 0);
}

TEST(DocumentCommands, CalibrationFromTheDialogReturnsToIt) {
    Commanding c;
    auto doc = c.Open();
    // The command runs the application's dialog, which ends for the velocity estimate at 0.15 m/ns the
    // first and third times. Each showing notes the document's calibration state and calibrated velocity.
    std::vector<std::pair<int, double>> runs;
    c.services.dataProcessing = [&runs](CDRNDoc& shown, int startMode) {
        EXPECT_EQ(startMode, 0);
        // Noted before the calibration is started, so a pair describes the state on entering the
        // dialog.
        runs.emplace_back(shown.CalibrationState(), shown.CalibratedVelocity());
        // The showings that follow a calibration have an even count and just return; otherwise
        // each ending would start a new calibration.
        if (runs.size() % 2 == 1) shown.StartCalibrationFromDialog(SMeasure(0.15, kMetresPerNs));
    };
    doc->OnToolDataprocessing();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(doc->CalibrationState(), -1);
    EXPECT_EQ(c.hints.back(), kHintCalibrationFromDialog);
    // The velocity to compare with is the dialog's 0.15 and not the grid's 0.1.
    EXPECT_NEAR(doc->VelocityBeforeCalibration()(kMetresPerNs), 0.15, 1e-12);
    EXPECT_NEAR(doc->CalibratedVelocity(), 0.15, 1e-12);
    // Ending with Yes: calibration is over and the dialog runs again with the calibrated velocity to
    // show; the grid keeps its velocity until the dialog's OK.
    doc->SetCalibratedVelocity(0.11);
    c.answer = Ui::kBoxYes;
    doc->OnToolHyperbolavelocitycalibration();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].first, 0);
    EXPECT_NEAR(runs[1].second, 0.11, 1e-12);
    EXPECT_EQ(doc->CalibrationState(), 0);
    EXPECT_NEAR(doc->GetProcessParams().gprVelocity(kMetresPerNs), 0.1, 1e-12);
    // Ending with No goes back to the dialog with the velocity it had.
    doc->OnToolDataprocessing();
    ASSERT_EQ(doc->CalibrationState(), -1);
    doc->SetCalibratedVelocity(0.13);
    c.answer = Ui::kBoxNo;
    doc->OnToolHyperbolavelocitycalibration();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[3].first, 0);
    // Back to 0.15, the value the dialog handed over; the 0.13 tried in between is dropped.
    EXPECT_NEAR(runs[3].second, 0.15, 1e-12);
    EXPECT_NEAR(doc->GetProcessParams().gprVelocity(kMetresPerNs), 0.1, 1e-12);
}

TEST(DocumentCommands, GpsFormatNeedsATieToTheWorldAndMarksTheDocumentModified) {
    Commanding c;
    auto doc = c.Open();
    // Set in the document's own settings, with no dialog: mode 0 forbids editing the format and 1
    // allows it.
    doc->GpsSettings().localWorld.mode = 0;
    EXPECT_FALSE(CGpsCommands::CanEditGpsFormat(*doc));
    doc->GpsSettings().localWorld.mode = 1;
    EXPECT_TRUE(CGpsCommands::CanEditGpsFormat(*doc));
    // Stands in for the format dialog: it changes the text passed by reference and reports 1, upon
    // which the new text reaches formatList.
    ScriptOf(*doc).changeGpsFormat = [](std::string& format) {
        format = "%D";
        return 1;
    };
    CGpsCommands::EditGpsFormat(*doc);
    EXPECT_EQ(doc->GpsSettings().formatList, "%D");
    EXPECT_TRUE(doc->IsModified());
}

TEST(DocumentCommands, RemovingTheSliceSettingsClosesWithoutWritingThemBack) {
    Commanding c;
    {
        // The block ends the first document, so the settings are on disk before the same file is
        // opened again.
        auto doc = c.Open();
        doc->SaveModified();
        doc->OnCloseDocument();
    }
    ASSERT_NE(Orlo::Testing::ReadFileBytes(c.path).find("VADRO_Mapper_Settings"), std::string::npos);
    auto doc = c.Open();
    c.answer = Ui::kBoxNo;
    // False means the removal was refused and the file keeps its settings; true means they were
    // removed and the grid closed.
    EXPECT_FALSE(doc->OnAdvancedfileoptionsRemovevadro());
    EXPECT_NE(Orlo::Testing::ReadFileBytes(c.path).find("VADRO_Mapper_Settings"), std::string::npos);
    c.answer = Ui::kBoxYes;
    EXPECT_TRUE(doc->OnAdvancedfileoptionsRemovevadro());
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(c.path).find("VADRO_Mapper_Settings"), std::string::npos);
    // Closed: the hand-over is there and a later close does nothing more.
    EXPECT_TRUE(fs::exists(fs::path(c.path).parent_path() / "temp" / "bounds.txt"));
    doc->OnCloseDocument();
    // Closing normally writes the node, so the file is read once more to see that it was not put
    // back.
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(c.path).find("VADRO_Mapper_Settings"), std::string::npos);
}

/// A main window that only says which grid is active and which grids' windows were closed.
class CFrameStub final : public IFrameController {
public:
    CDRNDoc* GetActiveDocument() const override { return active; }
    // Only notes the call; the document itself stays open and untouched.
    void CloseWindowsOf(CDRNDoc& document) override { closed.push_back(&document); }

    Orlo::Ui::CCommandRouter router;
    CDRNDoc* active = nullptr;
    std::vector<CDRNDoc*> closed;
};

// The router's actions need the application object.
class DocumentTargets : public Orlo::Testing::ApplicationTest {};

TEST_F(DocumentTargets, FollowTheActiveGridsStateWithoutAWindow) {
    Commanding c;
    CFrameStub frame;
    MakeDocumentCommandActions(frame.router);
    CDocumentCommands commands(frame);
    frame.router.SetTargets({&commands});
    // Asks for the state afresh at each call, so changes to frame.active or the document show up
    // without UpdateAll().
    const auto enabled = [&frame](int id) { return frame.router.State(id).enabled; };

    // No grid: only the commands that have always been enabled are, and nothing runs.
    for (const int id : {kIdExportVolume, kIdExportAllSlices, kIdExportCurrentSlice, kIdDataProcessing,
                         kIdHyperbolaCalibration, kIdGpsFormat, kIdTieToGps, kIdRemoveProcessing}) {
        EXPECT_FALSE(enabled(id)) << id;
        // Execute() returns true even though the command is disabled and has no grid, so its
        // result does not tell whether anything was done.
        EXPECT_TRUE(frame.router.Execute(id)) << id;
    }
    EXPECT_TRUE(enabled(kIdGridFileErrors));
    EXPECT_TRUE(enabled(kIdResetGps));
    EXPECT_TRUE(c.questions.empty());

    auto doc = c.Open();
    frame.active = doc.get();
    for (const int id :
         {kIdExportVolume, kIdExportAllSlices, kIdExportCurrentSlice, kIdDataProcessing, kIdRemoveProcessing})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(frame.router.State(kIdHyperbolaCalibration).checked);
    doc->SetCalibrationState(1);
    EXPECT_FALSE(enabled(kIdDataProcessing)) << "no processing while calibrating";
    EXPECT_TRUE(frame.router.State(kIdHyperbolaCalibration).checked);
    doc->SetCalibrationState(0);
    doc->GpsSettings().localWorld.mode = 0;
    EXPECT_FALSE(enabled(kIdGpsFormat));
    doc->GpsSettings().localWorld.mode = 1;
    EXPECT_TRUE(enabled(kIdGpsFormat));

    // Removing the slice settings closes the grid's windows only when the grid closed.
    c.answer = Ui::kBoxNo;
    // Execute() returns true for No and for Yes; only the closed list tells a refused removal from
    // a finished one.
    EXPECT_TRUE(frame.router.Execute(kIdRemoveProcessing));
    EXPECT_TRUE(frame.closed.empty());
    c.answer = Ui::kBoxYes;
    EXPECT_TRUE(frame.router.Execute(kIdRemoveProcessing));
    EXPECT_EQ(frame.closed, std::vector<CDRNDoc*>{doc.get()});
}

}  // namespace
}  // namespace Orlo::Kordel

namespace Orlo::Kordel::Testing {
namespace {

TEST_F(DocCommandsTest, ACommandPostedByAGridThatClosedBeforeItRanIsDropped) {
    CDRNApp app;
    std::vector<std::string> boxes;
    app.Services().box = [&boxes](const Ui::SBox& box) {
        boxes.push_back(box.text);
        return Ui::kBoxOk;
    };
    ASSERT_TRUE(app.InitInstance({}));
    fs::create_directories(home_ / "grid");
    CDRNDoc* document = app.OpenDocumentFile(WriteGrid(home_ / "grid", CrossedGrid()).string());
    ASSERT_NE(document, nullptr);
    // The grid has asked for its plan window; it closes before that request is handled, which then
    // neither fails nor opens a window.
    for (CChildFrame* window : app.MainFrame()->ChildFrames(document)) delete window;
    ASSERT_TRUE(app.GetAllDocuments().empty());
    // The request is still queued at this point and is handled only now, after its document is
    // gone.
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(app.MainFrame()->ChildFrames().empty());
}

TEST_F(DocCommandsTest, TheGridFileEditorGetsTheGridAndItsLastSaveIsReopenedWhenItIsAGrid) {
    // The blank and the quote mark would split or break the path in an unquoted command line, so
    // they show that the editor gets it as one argument.
    const fs::path folder = home_ / "a b\"c";
    fs::create_directories(folder);
    const std::string grid = WriteGrid(folder, CrossedGrid()).string();
    const fs::path other = home_ / "other";
    fs::create_directories(other);
    const std::string saved = WriteGrid(other, CrossedGrid()).string();
    const std::optional<fs::path> profile = RegistryProfilePath("Halvex Inc.");
    ASSERT_TRUE(profile);
    const fs::path out = home_ / "argument.txt";
    const fs::path editor = home_ / "fake editor";
    // Writes a shell script that acts as the editor: it saves its first argument to out, without a
    // line end so that the bytes can be compared, and then replaces the whole profile with a "Last
    // Save" entry for lastSave.
    const auto writeEditor = [&](const std::string& lastSave) {
        Orlo::Testing::WriteFileBytes(editor, "#!/bin/sh\nprintf '%s' \"$1\" > '" + out.string() +
                                                  "'\nprintf '[Values]\\r\\nLast Save=%s\\r\\n' '" +
                                                  lastSave + "' > '" + profile->string() + "'\n");
        fs::permissions(editor, fs::perms::owner_all);
    };

    CDRNApp app;
    std::vector<std::string> asked;
    // Boxes with only an OK button are answered without being noted, so asked holds real
    // questions.
    app.Services().box = [&asked](const Ui::SBox& box) {
        if (box.buttons == Ui::kBoxOk) return Ui::kBoxOk;
        const std::string& text = box.text;
        asked.push_back(text);
        // Yes to the editor's questions; any other question (a failed save) ends with No.
        return text.rfind("JQL File errors", 0) == 0 || text.rfind("Unable to start", 0) == 0 ? Ui::kBoxYes
                                                                                              : Ui::kBoxNo;
    };
    ASSERT_TRUE(app.InitInstance({}));
    // The script's redirection creates a file but not its folder.
    fs::create_directories(profile->parent_path());

    // No editor set: asked to locate it; a cancelled search reopens the grid.
    app.Services().openFileName = [](const Ui::SFileRequest&) { return std::string(); };
    ASSERT_NE(app.OpenDocumentFile(grid), nullptr);
    ASSERT_TRUE(app.MainFrame()->Commands().Execute(kIdGridFileErrors));
    QCoreApplication::processEvents();
    ASSERT_EQ(app.GetAllDocuments().size(), 1u);
    EXPECT_EQ(app.GetAllDocuments()[0]->GetPathName(), grid);
    for (const std::string& text : asked)
        EXPECT_TRUE(text.rfind("JQL File errors", 0) == 0 || text.rfind("Unable to start", 0) == 0) << text;

    // Located: the editor gets the path as one argument, is remembered, and its grid is opened.
    writeEditor(saved);
    app.Services().openFileName = [&](const Ui::SFileRequest&) { return editor.string(); };
    // The document is looked up again for each call, since an earlier one was closed and replaced
    // when the editor ended.
    app.EditJqlFile(app.GetAllDocuments()[0]);
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(out), grid);
    ASSERT_EQ(app.GetAllDocuments().size(), 1u);
    EXPECT_EQ(app.GetAllDocuments()[0]->GetPathName(), saved);
    EXPECT_EQ(ReadRegistryString("Halvex Inc.", "Last Save", 260), saved);

    // A "Last Save" that is no grid file is ignored.
    ASSERT_TRUE(WriteRegistryString("Halvex Inc.", "JQLVIEW_PATH", editor.string(), editor.string().size()));
    // Names argument.txt as the last save, a file that exists but holds only a path. The editor's
    // path was stored again just before because the script's earlier run had overwritten the whole
    // profile.
    writeEditor(out.string());
    app.EditJqlFile(app.GetAllDocuments()[0]);
    // The editor got the grid that was open since the last round, and that same grid is opened
    // again.
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(out), saved);
    ASSERT_EQ(app.GetAllDocuments().size(), 1u);
    EXPECT_EQ(app.GetAllDocuments()[0]->GetPathName(), saved);
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
