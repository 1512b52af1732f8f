// The document's exports through the file-dialog seam: the names of the slice files, the proposed
// names, the current slice kept, the volume by the chosen extension, and the KMZ file made without
// touching anything beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/slice_viewer/app/app_services.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/viewer_common/ini_access.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"

namespace Orlo::Kordel {
namespace {

namespace fs = std::filesystem;

// Runs the document's slice, volume and KMZ exports on a generated grid in a scratch folder, with
// callbacks standing in for the dialogs. A test opens a document through the fixture, sets the
// path the save dialog is to return, exports, and then compares the "out" folder, the messages and
// what the dialog was given. The environment points at the fixture's settings and services, and
// its callbacks capture the fixture, so the fixture must be declared before the document and
// outlive it. The path is read at each dialog call, so one document can serve several exports.
struct Exporting {
    explicit Exporting(const std::string& gridName = "site.jql") : dir("kordel-export") {
        // WriteGrid picks the file name itself, so the grid is renamed afterwards. The name
        // matters because the exports derive their proposals from it.
        const fs::path written = Testing::WriteGrid(dir.path(), Testing::CrossedGrid());
        path = (dir / gridName).string();
        fs::rename(written, path);
        ini.Initialize((dir / "VQ_Mapper.ini").string(), false);
        services.programFolder = Orlo::Testing::ProgramDir();
        services.dataProcessing = [](CDRNDoc&, int) {};
        // Exports go into a folder of their own, so that Out() lists them without the grid and the
        // settings file.
        fs::create_directories(dir / "out");
    }
    std::unique_ptr<CDRNDoc> Open() {
        SDocEnvironment env;
        env.ini = &ini;
        env.services = &services;
        env.box = [this](const std::string& text, QMessageBox::Icon) {
            messages.push_back(text);
            return QMessageBox::Ok;
        };
        // Records what the dialog was given and answers with the path set by the test, whatever
        // was proposed. An empty path stands for a cancelled dialog.
        env.saveFileName = [this](const std::string& title, const std::string& filter, const std::string&,
                                  const std::string& proposed) {
            titles.push_back(title);
            filters.push_back(filter);
            proposals.push_back(proposed);
            return chosen;
        };
        env.openKmz = [this](const std::string& kmz) { opened.push_back(kmz); };
        auto doc = std::make_unique<CDRNDoc>(1, env);
        // An ASSERT would not compile in a function that returns a value, so a failed opening is
        // reported here and the test runs on.
        EXPECT_TRUE(doc->OnOpenDocument(path));
        return doc;
    }
    std::vector<std::string> Out() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / "out"))
            names.push_back(entry.path().filename());
        // Directory iteration has no defined order, so the names are sorted to compare with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    Orlo::Testing::ScratchDir dir;
    std::string path;
    INIAccess ini{"Kordel"};
    SAppServices services;
    std::string chosen;
    std::vector<std::string> titles, filters, proposals, messages, opened;
};

TEST(DocExports, SliceFilesAreNamedByNumberAndRange) {
    Exporting e;
    auto doc = e.Open();
    SProcessParams params = doc->GetProcessParams();
    params.sliceThickness = SMeasure(0.1, UNIT_TYPE::METER);
    // Without overlap, slice k runs from k * 0.1 m to (k + 1) * 0.1 m, which fixes the ranges in
    // the names below.
    params.sliceOverlap = 0;
    doc->SaveProcessParams(params);
    ASSERT_TRUE(doc->CanExportSlices());
    std::string unit;
    const S2DMeasure first = doc->SliceRange(0, unit);
    ASSERT_NEAR(first.x, 0.0, 1e-9);
    ASSERT_NEAR(first.y, 0.1, 1e-9);
    // Index 0 becomes number 1, and the decimal points of the range turn into underscores, so the
    // extension's dot is the one left.
    EXPECT_EQ(doc->MakeSliceFileName((e.dir / "out" / "site.grd").string(), 0, 0),
              (e.dir / "out" / "site_1[0_000 to 0_100 m].grd").string());
    // Index 1 gives number 2 and 0.1 to 0.2 m. The dot inside "a.b" is replaced too.
    EXPECT_EQ(doc->MakeSliceFileName((e.dir / "out" / "a.b.csv").string(), 1, 1),
              (e.dir / "out" / "a_b_2[0_100 to 0_200 m].csv").string());

    // All slices as grids: one file a slice, and the plan back on the slice it showed.
    doc->SetCurrentSlice(1);
    e.chosen = (e.dir / "out" / "site.grd").string();
    doc->OnExportSlices(false);
    EXPECT_EQ(e.titles.back(), "Export slices");
    EXPECT_EQ(e.Out().size(), doc->GetProcessedLineMng()->Slices().size());
    const fs::path firstFile = e.dir / "out" / "site_1[0_000 to 0_100 m].grd";
    ASSERT_TRUE(fs::exists(firstFile));
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(firstFile).substr(0, 4), "DSAA");
    EXPECT_EQ(doc->GetCurrentSlice(), 1);
}

TEST(DocExports, TheCurrentSliceAloneIsOneFileAndTheSliceStays) {
    Exporting e("site#2.jql");
    auto doc = e.Open();
    // Index 3 has to exist, and with more than four slices a single file shows that the others
    // were left out.
    ASSERT_GT(doc->GetProcessedLineMng()->Slices().size(), 4u);
    doc->SetCurrentSlice(3);
    e.chosen = (e.dir / "out" / "site_2.csv").string();
    doc->OnExportSlices(true);
    // The '#' of the grid's name is replaced in the proposal.
    EXPECT_EQ(e.proposals.back(), "site_2");
    EXPECT_EQ(e.titles.back(), "Export current slice");
    const std::vector<std::string> out = e.Out();
    ASSERT_EQ(out.size(), 1u);
    // A search from the end limited to position 0 is a test for a prefix. Index 3 gives the number
    // 4, and the range is left open because this test sets no thickness.
    EXPECT_EQ(out[0].rfind("site_2_4[", 0), 0u) << out[0];
    EXPECT_EQ(doc->GetCurrentSlice(), 3);

    // Cancelled: nothing.
    e.chosen.clear();
    doc->OnExportSlices(true);
    EXPECT_EQ(e.Out().size(), 1u);
}

TEST(DocExports, AFileThatCannotBeWrittenIsSaid) {
    Exporting e;
    auto doc = e.Open();
    // The folder chosen is a file.
    Orlo::Testing::WriteFileBytes(e.dir / "out" / "blocked", "x");
    // A path below a regular file cannot be created whatever the user's permissions are, so the
    // failure does not depend on who runs the test.
    e.chosen = (e.dir / "out" / "blocked" / "site.grd").string();
    doc->OnExportSlices(true);
    ASSERT_EQ(e.messages.size(), 1u);
    EXPECT_EQ(e.messages[0], "Error creating file, file not written.");
}

TEST(DocExports, TheVolumeIsWrittenByTheChosenExtension) {
    Exporting e;
    auto doc = e.Open();
    struct Case {
        const char* name;
        std::string head;
    };
    // The upper-case extension must give a file as well. An empty head marks an extension for
    // which no file is expected.
    const Case cases[] = {{"vol.csv", "X"}, {"vol.HDF", std::string("\x0e\x03\x13\x01", 4)}, {"vol.txt", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.chosen = (e.dir / "out" / c.name).string();
        doc->OnExportVoxler();
        EXPECT_EQ(e.proposals.back(), "site - G");  // the grid's line set
        if (c.head.empty()) {
            EXPECT_FALSE(fs::exists(e.chosen));
        } else {
            ASSERT_TRUE(fs::exists(e.chosen));
            EXPECT_EQ(Orlo::Testing::ReadFileBytes(e.chosen).substr(0, c.head.size()), c.head);
        }
    }
}

TEST(DocExports, AKmzIsPackedWithoutTouchingItsNeighbours) {
    Exporting e;
    auto doc = e.Open();
    // Without a tie to the world: the message and no file.
    doc->GpsSettings().localWorld.mode = 0;
    e.chosen = (e.dir / "out" / "map.kmz").string();
    doc->OnExportSlices(false);
    ASSERT_EQ(e.messages.size(), 1u);
    EXPECT_EQ(e.messages[0],
              "A KMZ file cannot be exported because no relationship between the local and global coordinate "
              "system has been defined.\n");
    EXPECT_TRUE(e.Out().empty());

    // A user's files of the names the KMZ holds stay as they are.
    Orlo::Testing::WriteFileBytes(e.dir / "out" / "logo.png", "mine");
    Orlo::Testing::WriteFileBytes(e.dir / "out" / "map.kml", "mine too");
    doc->GpsSettings().localWorld.mode = 1;
    e.messages.clear();
    // Given without an extension, to show that the export adds it and passes the full name on.
    e.chosen = (e.dir / "out" / "map").string();
    doc->OnExportSlices(false);
    // The streamed message is evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(e.messages.empty()) << e.messages.front();
    // Comparing the whole folder also catches working files left behind by the packing.
    EXPECT_EQ(e.Out(), (std::vector<std::string>{"logo.png", "map.kml", "map.kmz"}));
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(e.dir / "out" / "logo.png"), "mine");
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(e.dir / "out" / "map.kml"), "mine too");
    ASSERT_EQ(e.opened.size(), 1u);
    EXPECT_EQ(e.opened[0], (e.dir / "out" / "map.kmz").string());
    // The command prints the entry names one to a line. The single quotes keep a path with spaces
    // together in the shell.
    const std::string listing =
        Orlo::Testing::RunCommand("unzip -Z1 '" + (e.dir / "out" / "map.kmz").string() + "'");
    EXPECT_NE(listing.find("logo.png"), std::string::npos) << listing;
    EXPECT_NE(listing.find("PlanMap1.png"), std::string::npos) << listing;
    EXPECT_NE(listing.find("map.kml"), std::string::npos) << listing;
}

}  // namespace
}  // namespace Orlo::Kordel
