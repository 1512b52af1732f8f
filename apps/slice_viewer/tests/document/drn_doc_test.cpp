// The slice viewer's document on copies of generated grids: opening with and without stored
// parameters, the settings writers' results and records, the hints of settings changes, the slicing
// unit of the depth settings, the survey date and the title.

#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/tests/scripted_host.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "apps/slice_viewer/app/app_services.h"
#include "apps/slice_viewer/document/slice_exports.h"
#include "apps/slice_viewer/render/slice.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"

namespace Orlo::Kordel {
namespace {

namespace fs = std::filesystem;
using Testing::CrossedGrid;
using Testing::Grid;

// Exercises the document on small grid files written for each test, with callbacks in one fixture
// recording messages, log lines, hints, busy levels, dialog starts and saves. A test builds the
// fixture, opens a document wired to it, changes settings and then checks the hints, return codes,
// settings or stored file. Most changes are made on a copy handed to a Save method, which sends
// hints for what differs; a few tests write through the returned reference instead and so pass
// that step by. The fixture must outlive its documents, because their callbacks capture it.
const Enum<UNIT_TYPE> kMetresPerNs(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));

/// A generated grid in a scratch folder, the program settings file beside it and the seams recorded.
struct Fixture {
    explicit Fixture(const Grid& grid = CrossedGrid()) : dir("kordel-doc") {
        path = Testing::WriteGrid(dir.path(), grid).string();
        ini.Initialize((dir / "VQ_Mapper.ini").string(), false);
        // The mode is noted and nothing else happens, so the parameters stay as the opening left
        // them.
        services.dataProcessing = [this](CDRNDoc&, int mode) { startModes.push_back(mode); };
        // A nonzero saveResult takes the place of the write, so the file on disk keeps its
        // contents. Zero lets the real save run.
        services.saveGridFile = [this](CJQLXmlFile& file) {
            ++saves;
            return saveResult != 0 ? saveResult : file.Save("");
        };
    }
    std::unique_ptr<CDRNDoc> Make(int number = 1) {
        CScriptedHost env;
        env.ini = &ini;
        env.services = &services;
        env.author = SCreatedBy{"VQ_Kordel", "1.0", "PN", {}, {}};
        env.box = [this](const std::string& text, Ui::EBoxIcon) {
            messages.push_back(text);
            events.push_back("box");
            return Ui::kBoxOk;
        };
        // A positive change is a level begun, and anything else is recorded as "done".
        env.busy = [this](int change) { events.push_back(change > 0 ? "busy" : "done"); };
        env.log = [this](const std::string& text) { logged.push_back(text); };
        auto doc = MakeDoc(number, env);
        // The lambda has no receiver object, so the connection lasts as long as the document does.
        // The document therefore has to be destroyed before the fixture whose lists it fills.
        QObject::connect(doc.get(), &CDRNDoc::updated,
                         [this](int hint, const QVariant&) { hints.push_back(hint); });
        return doc;
    }
    std::unique_ptr<CDRNDoc> Open() {
        auto doc = Make();
        EXPECT_TRUE(doc->OnOpenDocument(path)) << (messages.empty() ? "" : messages.back());
        // Hints sent while opening are dropped, so that a test sees those of its own changes
        // alone.
        hints.clear();
        return doc;
    }

    Orlo::Testing::ScratchDir dir;
    std::string path;
    INIAccess ini{"Kordel"};
    SServices services;
    // One entry for each start of the processing dialog; an empty list means it was not started.
    std::vector<int> startModes;
    std::vector<std::string> messages;
    std::vector<std::string> logged;
    std::vector<int> hints;
    std::vector<std::string> events;  ///< "box", "busy" (a level begun), "done" (levels ended)
    // Counts attempts, including those that saveResult makes fail.
    int saves = 0;
    int saveResult = 0;
};

TEST(DrnDoc, SuggestedResolutionIsTheCandidateNearestTheMediumCount) {
    // The cell counts wanted along the 20 m side: 20 / 250 = 0.08, 20 / 500 = 0.04 and 20 / 1000 =
    // 0.02 m, which come out as the round steps 0.1, 0.05 and 0.02.
    const int counts[3] = {250, 500, 1000};
    SMeasure suggested, out[3];
    CalculateSuggestedResolutions(SRectMeasure(0, 20, 20, 0), counts, SMeasure(0.01, UNIT_TYPE::METER),
                                  suggested, out);
    // At 0.05 m there are 400 cells, 100 away from the medium count of 500. The neighbours give
    // 200 and 1000 cells, which are farther off.
    EXPECT_DOUBLE_EQ(suggested.value, 0.05);
    EXPECT_DOUBLE_EQ(out[0].value, 0.1);
    EXPECT_DOUBLE_EQ(out[2].value, 0.02);
    // The finest spacing, in another unit, keeps the candidates from going finer than the data.
    CalculateSuggestedResolutions(SRectMeasure(0, 20, 20, 0), counts, SMeasure(10.0, UNIT_TYPE::CENTIMETER),
                                  suggested, out);
    // The limit of 10 cm is 0.1 m, so the three candidates move up to coarser steps: 0.5 m gives
    // 40 cells and 0.2 m gives 100.
    EXPECT_DOUBLE_EQ(out[0].value, 0.5);
    EXPECT_DOUBLE_EQ(out[1].value, 0.2);
    EXPECT_DOUBLE_EQ(suggested.value, 0.1);  // 200 cells, the nearest to 500
}

TEST(DrnDoc, OpeningWithoutStoredParametersSuggestsAResolutionOrRunsTheDialog) {
    Fixture f;
    auto doc = f.Open();
    EXPECT_TRUE(f.startModes.empty());
    EXPECT_GT(doc->GetProcessParams().sliceResolution.value, 0.0);
    EXPECT_FALSE(doc->SettingsUnchanged());  // the suggestion is written on closing
    EXPECT_DOUBLE_EQ(doc->GetProcessParams().sliceThickness.Meters(), 0.1);  // 250 MHz
    EXPECT_EQ(doc->GetSettings().process.xySlice, 2);
    EXPECT_EQ(doc->Current().currentSlice, 0);
    // Both groups of settings go into the grid file here, so that the second opening below finds
    // stored parameters.
    ASSERT_EQ(doc->SaveProcessingDlgParamsToJQL(), 0);
    ASSERT_EQ(doc->SaveViewDlgSettingsToJQL(), 0);

    // Stored parameters: no dialog even when the user asks for it on grids without them.
    f.ini.WriteLogical("Processing", "AutoProcessingDlgOpen", true);
    // A second document reads the same file through the same fixture, so its resolution comes from
    // what the first one stored.
    auto again = f.Open();
    EXPECT_TRUE(f.startModes.empty());
    EXPECT_DOUBLE_EQ(again->GetProcessParams().sliceResolution.value,
                     doc->GetProcessParams().sliceResolution.value);

    // A new fixture writes a grid without stored parameters, and the same program setting now does
    // start the dialog, in mode 0.
    Fixture fresh;
    fresh.ini.WriteLogical("Processing", "AutoProcessingDlgOpen", true);
    fresh.Open();
    EXPECT_EQ(fresh.startModes, std::vector<int>{0});
}

TEST(DrnDoc, TimeZerosApartByASampleAndAHalfStartTheDialogInMode2) {
    Grid g = CrossedGrid();
    // The time zero has to be changed before the fixture is made, because its constructor writes
    // the grid file.
    g.lines[1].timeZero = 25.0 + 1.5;
    Fixture f(g);
    f.ini.WriteLogical("Processing", "AutoProcessingDlgOpen", true);
    f.Open();
    // The start mode is 2 and not the 0 of a plain grid without parameters, and the dialog is
    // started once.
    EXPECT_EQ(f.startModes, std::vector<int>{2});
}

TEST(DrnDoc, OpeningWritesTheProgramSettingsFileOnce) {
    Fixture f;
    const fs::path ini = f.ini.Path();
    // The settings file is replaced whole by a rename onto its name: one move event per save.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // The folder is watched and not the file, since a rename puts a new file under the name and a
    // watch on the old one would miss it. Starting after the fixture is built keeps its own writes
    // out of the count.
    inotify_add_watch(watch, f.dir.path().c_str(), IN_MOVED_TO);
    auto doc = f.Open();
    int saves = 0;
    // The buffer is read through event pointers, so it needs the alignment of the event structure.
    alignas(inotify_event) char buffer[4096];
    // The descriptor does not block: once the queue is empty, read returns -1 and the loop ends.
    for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n;) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            if (e->len && std::string(e->name) == ini.filename().string()) ++saves;
            // Events vary in length. Each header is followed by len bytes of padded name, so the
            // next one starts after both.
            p += sizeof(inotify_event) + e->len;
        }
    close(watch);
    EXPECT_EQ(saves, 1);
    // What the readers wrote back is all there, in the order a key-by-key write would leave it.
    const std::string text = Orlo::Testing::ReadFileBytes(ini);
    size_t at = 0;
    for (const char* line :
         {"[General]", "Cursor_Colour=255,0,0", "[Slice]", "[Cross-Section]", "[Processing]",
          "GPRVelocity=0.1 m/ns", "HighResolution=1000", "AutoProcessingDlgOpen=N", "PCDScale=0"}) {
        // Each search starts at the previous hit, which checks the order as well as the presence.
        // After one miss the position is npos, and the later lines are reported as missing too.
        at = text.find(line, at);
        EXPECT_NE(at, std::string::npos) << line;
    }
}

TEST(DrnDoc, ACancelledGridChoiceEndsTheOpeningSilently) {
    Fixture f;
    Orlo::Testing::GridFileOptions options;
    options.lines = 4;
    // Two line sets in one file are what makes the document ask which grid to open.
    options.lineSets = {"A", "B"};
    Orlo::Testing::WriteSyntheticGrid(f.path, options);
    int asked = 0;
    f.services.chooseGrid = [&](const std::vector<std::string>& names, const std::vector<uint32_t>&, int&) {
        ++asked;
        EXPECT_EQ(names.size(), 2u);
        // Returning false is the user's cancel.
        return false;
    };
    auto doc = f.Make();
    EXPECT_FALSE(doc->OnOpenDocument(f.path));
    EXPECT_EQ(asked, 1);
    // The opening reports failure to its caller, but a cancel is the user's own choice and brings
    // up no message.
    EXPECT_TRUE(f.messages.empty());
    EXPECT_TRUE(f.startModes.empty());
}

TEST(DrnDoc, OpeningFailuresSayWhy) {
    Fixture f;
    // Make() is used here because Open() expects the opening to succeed.
    auto doc = f.Make();
    const std::string missing = (f.dir / "none.jql").string();
    EXPECT_FALSE(doc->OnOpenDocument(missing));
    EXPECT_EQ(f.messages, std::vector<std::string>{"Error Loading " + missing + " XmlFile."});
}

TEST(DrnDoc, WritersGiveTheirCodesAndNoteEachWrite) {
    Fixture f;
    auto unopened = f.Make();
    // With no grid file open, both writers give -200 and have nothing to write to.
    EXPECT_EQ(unopened->SaveViewDlgSettingsToJQL(), -200);
    EXPECT_EQ(unopened->SaveProcessingDlgParamsToJQL(), -200);

    auto doc = f.Open();
    f.saveResult = 202;  // the file is read-only
    // The positive code of the save comes back with its sign turned: 202 becomes -202.
    EXPECT_EQ(doc->SaveViewDlgSettingsToJQL(), -202);
    EXPECT_EQ(doc->SaveProcessingDlgParamsToJQL(), -202);
    f.saveResult = 0;
    EXPECT_EQ(doc->SaveProcessingDlgParamsToJQL(), 0);
    EXPECT_EQ(doc->SaveProcessingDlgParamsToJQL(), 0);
    CJQLXmlFile file;
    // A separate reader loads the file from disk, so the checks see what was saved and not what
    // the document holds in memory.
    ASSERT_EQ(file.Initialize(f.path), 1);
    file.GotoRootNode();
    ASSERT_EQ(file.GotoChildNode(kMapperSettingsNode), 1);
    SCreatedBy records[16];
    // The creation record and one modification per later write that was saved: a failed save keeps none.
    EXPECT_EQ(file.GetCreatedByBlock(records, 16), 2);
    EXPECT_EQ(records[1].comment, "Updated Processing Parameters");
    int processing = 0;
    // Counts the sibling nodes of that name. Two saves must leave one node, so the second write
    // replaces the first instead of adding to it.
    for (bool more = file.GotoChildNode("Processing") == 1; more;
         more = file.GotoNextSibling("Processing") == 1)
        ++processing;
    EXPECT_EQ(processing, 1);
}

// The document needs no application object: it opens, changes, exports and closes with none made.
TEST(DrnDoc, OpensChangesExportsAndClosesWithoutAnApplication) {
    // A precondition on the whole test program: an application object made by main or by an
    // earlier test would make this test meaningless, so it stops here.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    Fixture f;
    auto doc = f.Open();
    SViewSettings view = doc->GetViewSettings();
    // Picks whichever of 40 and 41 is not the present value, so that the save is a real change and
    // sends its hint.
    view.xsContrast = view.xsContrast == 40 ? 41 : 40;
    doc->SaveViewSettings(view);
    EXPECT_EQ(f.hints, std::vector<int>{kHintViewSettings});
    ASSERT_TRUE(CSliceExports(*doc).CanExportSlices());
    const std::string out = (f.dir / "slice.csv").string();
    ASSERT_TRUE(CSliceExports(*doc).ExportSliceText(out, true, 1))
        << (f.messages.empty() ? "" : f.messages.back());
    // The chosen path is just the base of the name. The file written carries the slice number and
    // range, so it is looked for under the derived name.
    EXPECT_TRUE(fs::is_regular_file(CSliceExports(*doc).MakeSliceFileName(out, doc->GetCurrentSlice(), 1)));
    doc->OnCloseDocument();
    // Closing saves through the saveGridFile callback, which does the counting.
    EXPECT_GE(f.saves, 1) << "the changed settings are written into the grid file";
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(DrnDoc, SettingsChangesSendTheirHints) {
    Fixture f;
    auto doc = f.Open();
    // Saving back an unchanged copy is not a change: neither call sends a hint.
    doc->SaveViewSettings(doc->GetViewSettings());
    doc->SaveProcessParams(doc->GetProcessParams());
    EXPECT_TRUE(f.hints.empty());

    SProcessParams p = doc->GetProcessParams();
    // Moving an edge of the data limits sends 107 on top of the 101 for changed parameters.
    p.dataLimit.right += 1.0;
    doc->SaveProcessParams(p);
    EXPECT_EQ(f.hints, (std::vector<int>{101, 107}));

    f.hints.clear();
    p = doc->GetProcessParams();
    const SRectMeasure r = p.dataLimit;
    // The same rectangle expressed in centimetres. It must compare equal to the stored one, so the
    // overlap below is the one real change and 107 is not sent again.
    p.dataLimit = SRectMeasure(r.Left(UNIT_TYPE::CENTIMETER, -1), r.Top(UNIT_TYPE::CENTIMETER, -1),
                               r.Right(UNIT_TYPE::CENTIMETER, -1), r.Bottom(UNIT_TYPE::CENTIMETER, -1),
                               UNIT_TYPE::CENTIMETER);
    p.sliceOverlap = 10.0;
    doc->SaveProcessParams(p);
    EXPECT_EQ(f.hints, std::vector<int>{101});

    f.hints.clear();
    SViewSettings v = doc->GetViewSettings();
    v.cursorColour = 0x123456;
    doc->SaveViewSettings(v);
    EXPECT_EQ(f.hints, std::vector<int>{100});
    // The hyperbola takes its colour from the cursor colour of the view settings.
    EXPECT_EQ(doc->HyperbolaColour(), 0x123456u);
}

TEST(DrnDoc, OwnViewSettingsLeaveTheGridUnchanged) {
    Fixture f;
    f.ini.WriteLogical("Processing", "AutoProcessingDlgOpen", true);  // no suggestion on opening
    auto doc = f.Open();
    // The check at the end says something only if the document starts out unchanged, so this is
    // required first.
    ASSERT_TRUE(doc->SettingsUnchanged());
    doc->SaveViewSettings(doc->GetViewSettings());
    EXPECT_TRUE(doc->SettingsUnchanged());
    EXPECT_TRUE(f.hints.empty());
}

TEST(DrnDoc, SlicingByTimeTurnsTheDepthsIntoTimesAndBack) {
    Fixture f;
    auto doc = f.Open();
    SProcessParams p = doc->GetProcessParams();
    p.gprVelocity = SMeasure(0.1, kMetresPerNs);
    // The depth is marked as the user's, so the conversion works on these 2 m.
    p.maxSliceDepthUser = true;
    p.maxSliceDepth = SMeasure(2.0, UNIT_TYPE::METER);
    doc->SaveProcessParams(p);
    // Fetched again because saving may adjust the parameters, and an old copy would write those
    // adjustments back.
    p = doc->GetProcessParams();
    p.sliceByTime = true;
    doc->SaveProcessParams(p);
    const CProcessedGridLine* first = doc->GetProcessedLineMng()->GetProcessedLine(0, 0);
    ASSERT_NE(first, nullptr);
    // A reference into the live parameters: it shows nanoseconds until the save further down turns
    // the value back into a depth.
    const SMeasure& time = doc->GetProcessParams().maxSliceDepth;
    EXPECT_EQ(time.units, Enum<UNIT_TYPE>(UNIT_TYPE::NANOSECOND));
    // The expected time comes from the first processed line's own conversion, so both must use the
    // same geometry.
    EXPECT_DOUBLE_EQ(time.value, first->Depth2Time(2.0, 0.1));
    // Two-way time over 2 m at 0.1 m/ns is about 40 ns (the antennas' spacing adds a little).
    EXPECT_NEAR(time.value, 40.0, 1.0);

    p = doc->GetProcessParams();
    p.sliceByTime = false;
    doc->SaveProcessParams(p);
    const SMeasure& depth = doc->GetProcessParams().maxSliceDepth;
    // The way back ends in the display unit, which need not be the metres the depth was given in.
    // The comparison is therefore made in metres, with a small tolerance for the round trip.
    EXPECT_EQ(depth.units, doc->GetViewSettings().displayUnit);
    EXPECT_NEAR(depth.Meters(), 2.0, 1e-6);
}

TEST(DrnDoc, AutomaticGainsAreStoredWithoutMarkingTheGridChanged) {
    Fixture f;
    // With this setting the opening stores no suggested resolution, which would already count as a
    // change.
    f.ini.WriteLogical("Processing", "AutoProcessingDlgOpen", true);
    auto doc = f.Open();
    ASSERT_TRUE(doc->SettingsUnchanged());
    // The arguments are the attenuation, the start gain and the maximum gain.
    doc->SetLineAutoGain(3.0, 2.0, 300.0);
    // One reference serves for both calls, since the slice gains set further down show through it
    // as well.
    const SProcessParams& p = doc->GetProcessParams();
    EXPECT_TRUE(p.secGainAuto.valid);
    // Storing the computed gain also settles the pending request for it.
    EXPECT_FALSE(p.autoGainPending);
    EXPECT_DOUBLE_EQ(p.secGain.attenuation, 3.0);
    EXPECT_DOUBLE_EQ(p.secGain.maxGain, 300.0);
    doc->SetSliceAutoGain(4.0, 5.0, 600.0);
    EXPECT_DOUBLE_EQ(p.ampEqAttenuation, 4.0);
    EXPECT_DOUBLE_EQ(p.ampEqStartGain, 5.0);
    EXPECT_DOUBLE_EQ(p.ampEqMaxGain, 600.0);
    EXPECT_TRUE(doc->SettingsUnchanged());
}

TEST(DrnDoc, TheShownSliceStaysUnlessEverySliceIsNowShallower) {
    Fixture f;
    auto doc = f.Open();
    SProcessParams p = doc->GetProcessParams();
    p.gprVelocity = SMeasure(0.1, kMetresPerNs);
    p.maxSliceDepthUser = true;
    // A depth of 1 m in slices of 0.1 m gives about ten slices, so index 2 exists before and after
    // the overlap changes.
    p.maxSliceDepth = SMeasure(1.0, UNIT_TYPE::METER);
    p.sliceThickness = SMeasure(0.1, UNIT_TYPE::METER);
    doc->SaveProcessParams(p);
    const int count = int(doc->GetProcessedLineMng()->Slices().size());
    ASSERT_GT(count, 4);
    doc->SetCurrentSlice(2);
    p.sliceOverlap = 10.0;  // the slices move a little: the index stays
    doc->SaveProcessParams(p);
    EXPECT_EQ(doc->GetCurrentSlice(), 2);

    // The deepest slice is shown before the depth is cut, so its index is sure to lie past the new
    // end.
    doc->SetCurrentSlice(count - 1);
    p = doc->GetProcessParams();
    p.maxSliceDepth = SMeasure(0.3, UNIT_TYPE::METER);  // every slice now above the one shown
    doc->SaveProcessParams(p);
    // About three slices are left of 0.3 m, and the shown one falls back to the last of them.
    EXPECT_EQ(doc->GetCurrentSlice(), int(doc->GetProcessedLineMng()->Slices().size()) - 1);
}

TEST(DrnDoc, NoVelocityLeavesTheDepthsAlone) {
    Fixture f;
    auto doc = f.Open();
    // Written through the reference, so that no save converts anything and the call below is the
    // one step tested.
    doc->GetProcessParams().gprVelocity = SMeasure(0.0, kMetresPerNs);
    doc->GetProcessParams().sliceByTime = true;
    doc->GetProcessParams().maxSliceDepth = SMeasure(2.0, UNIT_TYPE::METER);
    // A depth becomes a time by dividing by the velocity. At zero there is no result, so the value
    // and its unit must both stay, although slicing by time is on.
    doc->SyncDepthUnits();
    EXPECT_DOUBLE_EQ(doc->GetProcessParams().maxSliceDepth.value, 2.0);
    EXPECT_EQ(doc->GetProcessParams().maxSliceDepth.units, Enum<UNIT_TYPE>(UNIT_TYPE::METER));
}

// A grid file of two line sets over the same lines, the second ("H") with fiducial comments: whether the
// opened grid has fiducials is read from the set the user chose.
TEST(DrnDoc, TheFiducialsAreThoseOfTheChosenSet) {
    for (const int chosen : {0, 1}) {
        SCOPED_TRACE(chosen);
        Fixture f;
        Grid marked = CrossedGrid();
        marked.lines.front().fiducials = {{1.0, "pipe"}};
        // The plain text is read before WriteGrid runs again in the same folder for the marked
        // grid.
        const std::string plain = Orlo::Testing::ReadFileBytes(f.path);
        std::string withFids = Orlo::Testing::ReadFileBytes(Testing::WriteGrid(f.dir.path(), marked));
        const std::string opening = "<LineSet name=\"G\">", closing = "</LineSet>";
        const std::size_t from = withFids.find(opening), to = withFids.find(closing);
        ASSERT_NE(from, std::string::npos);
        ASSERT_NE(to, std::string::npos);
        // Cuts out the whole element, closing tag included, so that it can stand as a second set.
        std::string second = withFids.substr(from, to + closing.size() - from);
        second.replace(0, opening.size(), "<LineSet name=\"H\">");
        std::string both = plain;
        // Goes in right after the first set's closing tag, which makes the two sets siblings in
        // the order G, H.
        both.insert(both.find(closing) + closing.size(), "\n" + second);
        Orlo::Testing::WriteFileBytes(f.path, both);
        std::vector<std::vector<std::string>> offered;
        f.services.chooseGrid = [&](const std::vector<std::string>& names, const std::vector<uint32_t>&,
                                    int& choice) {
            offered.push_back(names);
            choice = chosen;
            return true;
        };
        auto doc = f.Open();
        // The choice is offered once, with the names in file order, so index 1 is the marked set.
        ASSERT_EQ(offered, (std::vector<std::vector<std::string>>{{"G", "H"}}));
        // Choosing the plain set must give false although the file holds fiducials in the other
        // one.
        EXPECT_EQ(doc->GridHasFiducials(), chosen == 1);
    }
}

TEST(DrnDoc, MeasuresAreConvertedIntoTheDisplayUnit) {
    Fixture f;
    // No grid is opened: most conversions need the settings alone, and the last bounds check
    // relies on there being none.
    auto doc = f.Make();
    doc->GetViewSettings().displayUnit = UNIT_TYPE::FOOT;
    // A compound unit packs the numerator into the upper 16 bits and the denominator into the
    // lower ones.
    const Enum<UNIT_TYPE> feetPerNs(int32_t(UNIT_TYPE::FOOT) << 16 | int32_t(UNIT_TYPE::NANOSECOND));
    struct Case {
        SMeasure in;
        int result;
        SMeasure out;
    };
    // A length and a speed are converted and give 1; for the speed just the length part changes. A
    // time has no length to convert, so it stays as it is and gives -1.
    for (const Case& c :
         {Case{SMeasure(0.3048, UNIT_TYPE::METER), 1, SMeasure(1.0, UNIT_TYPE::FOOT)},
          Case{SMeasure(0.3048, kMetresPerNs), 1, SMeasure(1.0, feetPerNs)},
          Case{SMeasure(5.0, UNIT_TYPE::NANOSECOND), -1, SMeasure(5.0, UNIT_TYPE::NANOSECOND)}}) {
        SMeasure m = c.in;
        EXPECT_EQ(doc->ConvertToViewUnit(m), c.result);
        EXPECT_NEAR(m.value, c.out.value, 1e-9);
        EXPECT_EQ(m.units, c.out.units);
    }
    // Built without a unit and taken as metres: 0.3048, 0.6096 and 0.9144 become 1, 2 and 3 feet.
    SRectMeasure r(0.3048, 0.6096, 0.9144, 0.0);
    EXPECT_EQ(doc->ConvertRectToViewUnit(r), 1);
    EXPECT_NEAR(r.left, 1.0, 1e-9);
    EXPECT_NEAR(r.top, 2.0, 1e-9);
    EXPECT_NEAR(r.right, 3.0, 1e-9);
    EXPECT_EQ(r.units, Enum<UNIT_TYPE>(UNIT_TYPE::FOOT));

    SMeasure v;
    doc->GetProcessParams().gprVelocity = SMeasure(0.3048, kMetresPerNs);
    EXPECT_EQ(doc->GetVelocity(v), 1);
    EXPECT_NEAR(v.value, 1.0, 1e-9);
    // A plain length is not a velocity. The call gives 0 and must leave the caller's value alone,
    // which the 7.0 shows.
    doc->GetProcessParams().gprVelocity = SMeasure(0.1, UNIT_TYPE::METER);
    v = SMeasure(7.0, UNIT_TYPE::METER);
    EXPECT_EQ(doc->GetVelocity(v), 0);
    EXPECT_EQ(v.value, 7.0);
    // While calibrating: the velocity being fitted, in the display unit, and -1.
    doc->SetCalibrationState(1);
    // Given in metres per nanosecond: 0.6096 / 0.3048 = 2 feet per nanosecond.
    doc->SetCalibratedVelocity(0.6096);
    EXPECT_EQ(doc->GetVelocity(v), -1);
    EXPECT_NEAR(v.value, 2.0, 1e-9);
    doc->SetCalibrationState(0);

    doc->GetProcessParams().dataLimitType = 3;
    // Limits of type 3 are taken from these stored values, so they work without a grid: 6.096 m is
    // 20 feet.
    doc->GetProcessParams().dataLimit = SRectMeasure(0, 3.048, 6.096, 0);
    SRectMeasure bounds;
    EXPECT_TRUE(doc->GetDataBounds(bounds, 0));
    EXPECT_NEAR(bounds.right, 20.0, 1e-9);
    doc->GetProcessParams().dataLimitType = 0;
    EXPECT_FALSE(doc->GetDataBounds(bounds, 0));  // no grid open

    // A length cannot be shown in a unit of time, so the conversion gives 0.
    doc->GetViewSettings().displayUnit = UNIT_TYPE::NANOSECOND;
    SMeasure m(1.0, UNIT_TYPE::METER);
    EXPECT_EQ(doc->ConvertToViewUnit(m), 0);

    // A depth limit without a unit is a share of the maximum slice depth.
    doc->GetViewSettings().depthLimit = SMeasure(0.5, UNIT_TYPE::NONE);
    doc->GetProcessParams().maxSliceDepth = SMeasure(2.0, UNIT_TYPE::METER);
    // Half of 2 m is 1 m, and the result keeps the unit of the maximum depth rather than the
    // display unit.
    const SMeasure depth = doc->GetMaxSliceDepth(nullptr);
    EXPECT_DOUBLE_EQ(depth.value, 1.0);
    EXPECT_EQ(depth.units, Enum<UNIT_TYPE>(UNIT_TYPE::METER));
}

/// X lines Line1..LineN at the given places, listed by name as the grid import lists them.
Grid NamedLines(const std::vector<double>& places) {
    Grid g;
    for (size_t k = 0; k < places.size(); ++k)
        g.lines.push_back(Testing::With([&](Testing::GridLine& l) {
            l.alongX = true;
            l.across = places[k];
            l.lineName = "Line" + std::to_string(k + 1);
            l.traces = 11;
        }));
    // Names sort as text, so Line10 and Line100 come before Line2. The list order therefore
    // differs from the order on the ground, which is what the tests below need.
    std::sort(g.lines.begin(), g.lines.end(),
              [](const Testing::GridLine& a, const Testing::GridLine& b) { return a.lineName < b.lineName; });
    return g;
}

TEST(DrnDoc, TheAutomaticInterpolationLimitFollowsWhereTheLinesLie) {
    std::vector<double> places;
    for (int k = 0; k < 200; ++k) places.push_back(0.5 * k);
    Grid byName = NamedLines(places);
    Grid reversed = byName, shuffled = byName;
    std::reverse(reversed.lines.begin(), reversed.lines.end());
    // A fixed seed repeats the same shuffle from run to run, so a failure can be reproduced.
    std::mt19937 random(121);
    std::shuffle(shuffled.lines.begin(), shuffled.lines.end(), random);
    for (const auto& [what, grid] :
         {std::pair{"by name", byName}, std::pair{"reversed", reversed}, std::pair{"shuffled", shuffled}}) {
        SCOPED_TRACE(what);
        Fixture f(grid);
        auto doc = f.Open();
        const SProcessParams& p = doc->GetSettings().process;
        EXPECT_FALSE(p.interpolationLimitUser);
        // The lines lie 0.5 m apart, and 0.75 m is one and a half times that. Spacings taken
        // between neighbours in the list would be far larger and would differ between the three
        // orders.
        EXPECT_NEAR(p.interpolationLimit.Meters(), 0.75, 1e-9);
    }
}

TEST(DrnDoc, ThePlanLeavesTheCellsBetweenLinesFartherApartThanTheLimitEmpty) {
    // Lines 0.5 m apart with one gap of 2 m (9.5 to 11.5 m): the automatic limit is about 0.8 m.
    std::vector<double> places;
    for (int k = 0; k < 40; ++k) places.push_back(0.5 * k + (k >= 20 ? 1.5 : 0.0));
    Fixture f(NamedLines(places));
    auto doc = f.Open();
    // The limit has to stay well below the 2 m gap, or the cells in it would rightly be filled.
    ASSERT_LT(doc->GetSettings().process.interpolationLimit.Meters(), 0.85);
    CSlice* slice = doc->GetSlice();
    ASSERT_NE(slice, nullptr);
    ASSERT_TRUE(slice->CalculateSliceCDP());
    const SCellGrid& g = *slice->ShownGrid();
    const double res = slice->Resolution();
    // Turns a position in metres into the nearest row of cells, counted from the lower edge of the
    // slice.
    const auto row = [&](double y) { return int(std::lround((y - slice->YMinimum()) / res)); };
    int filled = 0, gap = 0;
    for (int x = 0; x < slice->Nx(); ++x) {
        for (int y = row(0.1); y <= row(9.4); ++y) filled += g.At(x, y) != 0;
        // The rows from 10 to 11 m start and end 0.5 m from a line, which is within the limit.
        // They must still be empty, because the distance between the two lines decides.
        for (int y = row(10.0); y <= row(11.0); ++y) gap += g.At(x, y) != 0;
    }
    // Half of the cells is enough, since a cell whose value happens to be zero counts here as
    // empty.
    EXPECT_GT(filled, slice->Nx() * (row(9.4) - row(0.1)) / 2);
    EXPECT_EQ(gap, 0);
}

TEST(DrnDoc, AGridOfMoreLinesThanTheViewerHoldsIsRefusedUnderTheBusyWindow) {
    // 100,000 lines: the busy window is up before the file is read, and the refusal says why.
    Fixture f;
    // The text is put together by hand, with the least that a line needs, instead of generating a
    // full grid of this size.
    std::string text =
        "<?xml version=\"1.0\"?>\n<ORLO_JQL version=\"1.1.0\">\n<Data version=\"1.1.0\">\n<LineSet "
        "name=\"G\">\n";
    for (int k = 1; k <= 100000; ++k)
        text += "<Line name=\"Line" + std::to_string(k) + "\"><LinearRef ododist=\"0\"/></Line>\n";
    text += "</LineSet>\n</Data>\n</ORLO_JQL>\n";
    Orlo::Testing::WriteFileBytes(f.path, text);
    // The lines are counted from the file alone, before a document exists.
    EXPECT_EQ(CountGridFileLines(f.path), 100000);
    auto doc = f.Make();
    EXPECT_FALSE(doc->OnOpenDocument(f.path));
    // The refusal comes up while the busy level is still open, and the level is ended although the
    // opening fails.
    EXPECT_EQ(f.events, (std::vector<std::string>{"busy", "box", "done"}));
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_NE(f.messages[0].find("holds 100000 lines"), std::string::npos) << f.messages[0];
    // The limit is taken from the constant, so a change of it does not break this check.
    EXPECT_NE(f.messages[0].find("at most " + std::to_string(kMaxGridLines) + " lines"), std::string::npos);

    // A small grid opens without the busy window of the opening, and its lines are counted alike.
    Fixture small;
    EXPECT_EQ(CountGridFileLines(small.path), 4);
    small.Open();
    EXPECT_TRUE(small.messages.empty());
    EXPECT_EQ(std::count(small.events.begin(), small.events.end(), "busy"), 0);
}

TEST(DrnDoc, SurveyDateIsTheEarlierValidDate) {
    struct Case {
        const char* job;
        const char* created;
        const char* expected;
    };
    // Of two valid dates the earlier one wins, whichever field holds it. A date that cannot be
    // read is passed over, and with two of those the caller's text stays.
    for (const Case c :
         {Case{"2011-03-07", "2010-12-01", "2010-12-01"}, Case{"2009-01-02", "2010-12-01", "2009-01-02"},
          Case{"NA", "2010-12-01", "2010-12-01"}, Case{"NA", "bad", "kept"}}) {
        Fixture f;
        std::string text = Orlo::Testing::ReadFileBytes(f.path);
        // If the text looked for is absent, find gives npos and replace throws, so a change in the
        // generated file cannot quietly skip the edit.
        auto replace = [&](const std::string& from, const std::string& to) {
            text.replace(text.find(from), from.size(), to);
        };
        replace("<Job date=\"2024-05-01\"", std::string("<Job date=\"") + c.job + "\"");
        // The long pattern pins the creation record directly under the data node, since the date
        // alone may occur elsewhere in the file.
        replace(
            "<Data version=\"1.1.0\"><CreatedBy name=\"t\" version=\"1.0\" DIP=\"NA\" date=\"2024-05-01\"",
            std::string("<Data version=\"1.1.0\"><CreatedBy name=\"t\" version=\"1.0\" DIP=\"NA\" date=\"") +
                c.created + "\"");
        Orlo::Testing::WriteFileBytes(f.path, text);
        auto doc = f.Open();
        std::string date = "kept";
        doc->GetSiteInfoText(date);
        EXPECT_EQ(date, c.expected) << c.job << " " << c.created;
    }
    Fixture f;
    auto unopened = f.Make();
    std::string date = "kept";
    unopened->GetSiteInfoText(date);
    // Without an open grid the text stays as the caller set it, and one message is shown.
    EXPECT_EQ(date, "kept");
    EXPECT_EQ(f.messages.size(), 1u);
}

TEST(DrnDoc, TitleIsTheFileNameWithTheWindowNumber) {
    Fixture f;
    auto doc = f.Make();
    doc->OnOpenDocument(f.path);
    EXPECT_EQ(doc->GetTitle(), "g.jql");
    doc->SetTitle("whatever:2");
    // Just the window number after the colon is taken over; the name itself comes from the opened
    // file.
    EXPECT_EQ(doc->GetTitle(), "g.jql:2");
    doc->SetTitle("g.jql");
    // A title without a number drops the one set before.
    EXPECT_EQ(doc->GetTitle(), "g.jql");
}

}  // namespace
}  // namespace Orlo::Kordel
