// The document's commands as the main window runs them: enabled with a grid that has slices, and
// handed to the active grid's document.

#include "apps/slice_viewer/app/doc_commands.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/slice_viewer/app/app_services.h"
#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/viewer_common/ini_access.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;

// Runs document commands at two levels. The first test starts the whole application and sends an
// export through the command router, with the file dialog replaced by a function. The others call
// a bare document whose environment comes from Commanding: questions are recorded and answered
// from a field, view hints are collected, and a fake stands in for the Data Processing dialog. A
// test sets the answer, calls the command, then checks the questions, hints, parameters or grid
// file it left behind.
class DocCommandsTest : public Orlo::Testing::ApplicationTest {
protected:
    Orlo::Testing::PrivateHome home_;
    // Built from home_, so it has to be declared after it.
    Orlo::Testing::ScopedEnv data_{"XDG_DATA_HOME", home_ / "data"};
};

TEST_F(DocCommandsTest, ExportsRunOnTheActiveGridThroughTheFileDialog) {
    CDRNApp app;
    std::vector<std::string> proposals;
    std::string chosen;
    // Captures by reference, so the path assigned to chosen later in the test is what the export
    // receives.
    app.Services().saveFileName = [&](const std::string&, const std::string&, const std::string&,
                                      const std::string& proposed) {
        proposals.push_back(proposed);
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
    // Lets pending events run after the grid is opened, before the command states are read.
    QCoreApplication::processEvents();
    for (const int id : {kIdExportVolume, kIdExportAllSlices, kIdExportCurrentSlice})
        EXPECT_TRUE(router.State(id).enabled) << id;

    // Slice indexes start at 0 while file names count from 1, so index 2 is written as out_3[
    // below.
    document->SetCurrentSlice(2);
    chosen = (home_ / "grid" / "out.grd").string();
    ASSERT_TRUE(router.Execute(kIdExportCurrentSlice));
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0], "g");
    std::vector<std::string> written;
    // The export builds its own file name from the chosen one, so the folder is searched instead
    // of testing for out.grd.
    for (const auto& entry : fs::directory_iterator(home_ / "grid"))
        if (entry.path().extension() == ".grd") written.push_back(entry.path().filename());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].rfind("out_3[", 0), 0u) << written[0];
}

}  // namespace
}  // namespace Orlo::Kordel::Testing

namespace Orlo::Kordel {
namespace {

namespace fs = std::filesystem;

// Packs a compound unit into one number: the length unit sits above bit 16 and the time unit in
// the low 16 bits.
const Enum<UNIT_TYPE> kMetresPerNs(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));

/// A Data Processing dialog that ends as told and shows what it was given.
class FakeProcessingDlg : public IDataProcessingDlg {
public:
    void LoadSettings(const SDRNSettings& settings) override {
        working = applied = settings;
        ++loads;
    }
    // Takes the next result from the front of the list, or 2 once the list is empty. With {20, 1}
    // the first call returns 20 and raises calibrationReturn, the second returns 1 and clears it,
    // and a third would return 2.
    int DoModal() override {
        ++shown;
        // Copied at the moment of opening, because the document can change velocity later through
        // the reference it gets from Velocity().
        shownVelocity = velocity;
        const int result = results.empty() ? 2 : results.front();
        if (!results.empty()) results.erase(results.begin());
        calibrationReturn = result == 20;
        return result;
    }
    const SDRNSettings& Working() const override { return working; }
    const SDRNSettings& Applied() const override { return applied; }
    SMeasure& Velocity() override { return velocity; }
    bool& CalibrationReturn() override { return calibrationReturn; }
    int& TimeZeroFlag() override { return timeZero; }

    SDRNSettings working{}, applied{};
    SMeasure velocity{0.1, kMetresPerNs};
    SMeasure shownVelocity;
    bool calibrationReturn = false;
    int timeZero = 0;
    int loads = 0, shown = 0;
    std::vector<int> results;
};

// Owns what the documents it opens depend on. Their environment holds pointers to ini and services
// and lambdas that capture this, so a Commanding must stay in place and outlive its documents; the
// tests declare it first for that reason.
struct Commanding {
    Commanding() : dir("kordel-commands") {
        path = Testing::WriteGrid(dir.path(), Testing::CrossedGrid()).string();
        ini.Initialize((dir / "VQ_Mapper.ini").string(), false);
        services.programFolder = Orlo::Testing::ProgramDir();
        services.dataProcessing = [](CDRNDoc&, int) {};
    }
    std::unique_ptr<CDRNDoc> Open() {
        SDocEnvironment env;
        env.ini = &ini;
        env.services = &services;
        // Reads answer at the time of the question, so a test can change the reply between
        // commands on an open document.
        env.ask = [this](const std::string& text, QMessageBox::Icon, QMessageBox::StandardButtons) {
            questions.push_back(text);
            return answer;
        };
        env.crossSectionActive = [this] { return crossSection; };
        env.hasCrossSectionView = [] { return true; };
        env.mainFrameClosing = [this] { return closing; };
        env.makeDataProcessingDlg = [this](CDRNDoc&) {
            auto made = std::make_unique<FakeProcessingDlg>();
            // Only borrowed: ownership goes to the caller with the return, so the pointer is valid
            // no longer than the dialog itself. It stays null until the document asks for a
            // dialog.
            dialog = made.get();
            return std::unique_ptr<IDataProcessingDlg>(std::move(made));
        };
        auto doc = std::make_unique<CDRNDoc>(1, env);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(doc->OnOpenDocument(path));
        QObject::connect(doc.get(), &CDRNDoc::viewsUpdate, [this](int hint, int) { hints.push_back(hint); });
        SProcessParams params = doc->GetProcessParams();
        // Gives every test a known starting velocity of 0.1 m/ns, which the calibration questions
        // and comparisons rely on.
        params.gprVelocity = SMeasure(0.1, kMetresPerNs);
        doc->SaveProcessParams(params);
        // Drops the hints caused by the set-up, so that a test sees those of its own commands.
        hints.clear();
        return doc;
    }

    Orlo::Testing::ScratchDir dir;
    std::string path;
    INIAccess ini{"Kordel"};
    SAppServices services;
    std::vector<std::string> questions;
    std::vector<int> hints;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    bool crossSection = false;
    bool closing = false;
    FakeProcessingDlg* dialog = nullptr;
};

TEST(DocumentCommands, GainSelectionSetsTheTripleInUseAndTellsTheViews) {
    Commanding c;
    auto doc = c.Open();
    c.crossSection = true;
    doc->SetGainSelection(5);
    // A reference, not a copy: the later checks through p see the parameters as each new selection
    // leaves them.
    const SProcessParams& p = doc->GetProcessParams();
    EXPECT_EQ(p.gainMode, 1);
    EXPECT_EQ(p.gainLevel, 4);  // shown as Level-5
    EXPECT_DOUBLE_EQ(p.secGain.attenuation, 2.0);
    EXPECT_DOUBLE_EQ(p.secGain.startGain, 2.5);
    EXPECT_DOUBLE_EQ(p.secGain.maxGain, 500.0);
    EXPECT_EQ(c.hints.back(), kHintGainChangedInCrossSection);
    EXPECT_FALSE(doc->SettingsUnchanged());

    c.crossSection = false;
    // With the cross section inactive the same call sets the ampEq fields instead. Selection 12
    // gives level 11, one less as before, while 13 switches to mode 2.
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
    const bool byTime = doc->GetProcessParams().sliceByTime;
    // The command is a toggle: the first call enters calibration, state 1, and forces slicing by
    // time; the next one ends it and restores the earlier sliceByTime.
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
        QMessageBox::StandardButton answer;
        int state;
        double velocity;
    };
    // The order of the cases matters. Cancel leaves calibration running at 0.1, so the No round
    // continues it; No ends it with the velocity unchanged. Yes comes last because it stores 0.12,
    // after which the expected text with 0.100 as the current velocity would no longer match.
    for (const Case& k : {Case{QMessageBox::Cancel, 1, 0.1}, Case{QMessageBox::No, 0, 0.1},
                          Case{QMessageBox::Yes, 0, 0.12}}) {
        SCOPED_TRACE(int(k.answer));
        // Starts calibration only if the previous round ended it; a call while it is running would
        // end it instead.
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
    // 0.2 differs from the 0.12 now stored, so only the closing window can account for the missing
    // question.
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
    // Makes the document create its dialog, since c.dialog is null before that and is used on the
    // next line.
    ASSERT_NE(doc->DataProcessingDlg(), nullptr);
    // 20 leaves the dialog for calibration, and 1 is the OK that ends its second showing.
    c.dialog->results = {20, 1};
    c.dialog->velocity = SMeasure(0.1, kMetresPerNs);
    doc->OnToolDataprocessing();
    // State -1 marks a calibration started from the dialog, as opposed to 1 from the menu command,
    // and tells the document to reopen the dialog at the end.
    EXPECT_EQ(doc->CalibrationState(), -1);
    EXPECT_EQ(c.hints.back(), kHintCalibrationFromDialog);
    // Ending with Yes: the dialog opens again showing the calibrated velocity; its OK ends calibration.
    doc->SetCalibratedVelocity(0.11);
    c.answer = QMessageBox::Yes;
    doc->OnToolHyperbolavelocitycalibration();
    EXPECT_EQ(c.dialog->shown, 2);
    EXPECT_NEAR(c.dialog->shownVelocity(kMetresPerNs), 0.11, 1e-12);
    EXPECT_EQ(doc->CalibrationState(), 0);
}

TEST(DocumentCommands, GpsFormatNeedsATieToTheWorldAndMarksTheDocumentModified) {
    Commanding c;
    auto doc = c.Open();
    doc->GpsSettings().localWorld.mode = 0;
    EXPECT_FALSE(doc->CanEditGpsFormat());
    doc->GpsSettings().localWorld.mode = 1;
    EXPECT_TRUE(doc->CanEditGpsFormat());
    // Stands in for the format dialog: it edits the string in place and returns 1, after which the
    // document must hold the new format.
    doc->Environment().changeGpsFormat = [](std::string& format) {
        format = "%D";
        return 1;
    };
    doc->OnGpsFormat();
    EXPECT_EQ(doc->GpsSettings().formatList, "%D");
    EXPECT_TRUE(doc->IsModified());
}

TEST(DocumentCommands, RemovingTheSliceSettingsClosesWithoutWritingThemBack) {
    Commanding c;
    {
        // Saves the settings into the grid file first, so there is something to remove. The inner
        // scope destroys this document before the same file is opened again.
        auto doc = c.Open();
        doc->SaveModified();
        doc->OnCloseDocument();
    }
    ASSERT_NE(Orlo::Testing::ReadFileBytes(c.path).find("VADRO_Mapper_Settings"), std::string::npos);
    auto doc = c.Open();
    // A refusal must return false and leave the settings in the file.
    c.answer = QMessageBox::No;
    EXPECT_FALSE(doc->OnAdvancedfileoptionsRemovevadro());
    EXPECT_NE(Orlo::Testing::ReadFileBytes(c.path).find("VADRO_Mapper_Settings"), std::string::npos);
    c.answer = QMessageBox::Yes;
    EXPECT_TRUE(doc->OnAdvancedfileoptionsRemovevadro());
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(c.path).find("VADRO_Mapper_Settings"), std::string::npos);
    // Closed: the hand-over is there and a later close does nothing more.
    EXPECT_TRUE(fs::exists(fs::path(c.path).parent_path() / "temp" / "bounds.txt"));
    // Closing normally could write the settings back, so the file is read once more after this
    // second close.
    doc->OnCloseDocument();
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(c.path).find("VADRO_Mapper_Settings"), std::string::npos);
}

}  // namespace
}  // namespace Orlo::Kordel
