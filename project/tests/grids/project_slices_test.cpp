// The slices the slice viewer hands back: the records read from "bounds.txt", the one depth that every
// grid shows, the depth text, drawing a grid's slice image, forgetting and deleting slices, and the slice
// viewer's settings of a grid.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "project/tests/project_fixture.h"
#include "project/tests/project_test_access.h"
#include "project/tests/slice_handover.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/gdc_recorder/recording_gdc.h"
#include "testing/kill_points.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/saves/group_commit.h"

namespace ProjectTest {
namespace {

using Orlo::Enum;
using Orlo::Project;
using Orlo::UNIT_TYPE;
using Orlo::DB::CDBCollection;
using Orlo::Testing::RunCommand;
using Orlo::Testing::WriteFileBytes;

/// The packed fixture opened as a project, with a second grid "Grid2" beside the fixture's "Grid1".
class ProjectSlices : public OpenFixtureTest {
protected:
    void SetUp() override {
        OpenFixtureTest::SetUp();
        if (HasFatalFailure()) return;
        Orlo::change_directory here(work_);
        CDBCollection second(*project_->DB(), 1, "Grid2", Orlo::COLLECTION_GRID);
        second.Write();
        fs::create_directories(work_ / "Grid2");
        project_->FlushCollectionCache();
        project_->FillCollectionCache();
        grid1_ = project_->Collection("Grid1");
        grid2_ = project_->Collection("Grid2");
        ASSERT_TRUE(grid1_ && grid2_);
    }

    fs::path Temp(const std::shared_ptr<CDBCollection>& grid) const {
        return work_ / grid->Folder() / "temp";
    }
    void HandOver(const std::shared_ptr<CDBCollection>& grid, const std::string& bounds) const {
        fs::create_directories(Temp(grid));
        WriteFileBytes(Temp(grid) / "bounds.txt", bounds);
    }
    Project::_SLICE_INFO Info(const std::shared_ptr<CDBCollection>& grid, fs::path* image = nullptr,
                              bool pcd = false) {
        Project::_SLICE_INFO info;
        fs::path path;
        EXPECT_TRUE(project_->GetSliceInfo(grid, info, path, pcd));
        if (image) *image = path;
        return info;
    }

    std::shared_ptr<CDBCollection> grid1_, grid2_;
};

TEST_F(ProjectSlices, GridsOfDifferentSpacingShowTheSliceNearestToOneDepth) {
    HandOver(grid1_, Bounds(0, 0, 2, 1, 11, 0.1));
    HandOver(grid2_, Bounds(0, 0, 2, 1, 5, 0.25));
    Info(grid1_);
    Info(grid2_);

    int count = -1;
    EXPECT_EQ(project_->GetSliceIdx(count), 0);
    EXPECT_EQ(count, 11);  // the finest step over the deepest stack: 1.0 m in steps of 0.1 m

    ASSERT_TRUE(project_->SetSliceIdx(3, false));
    EXPECT_EQ(project_->GetSliceIdx(count), 3);
    EXPECT_EQ(Info(grid1_).index, 3);
    fs::path image;
    EXPECT_EQ(Info(grid2_, &image).index, 1);  // 0.3 m is nearest to its second slice, at 0.25 m
    EXPECT_EQ(image, Temp(grid2_) / "slice_1.jpg");
    Info(grid2_, &image, true);
    EXPECT_EQ(image, Temp(grid2_) / "slice_pcd.jpg");

    struct Case {
        UNIT_TYPE::type units;
        const char* text;
    };
    for (const Case& c : {Case{UNIT_TYPE::METER, "0.3 m"}, Case{UNIT_TYPE::FOOT, "0.98 ft"}}) {
        SCOPED_TRACE(c.text);
        project_->DisplayUnits(Enum<UNIT_TYPE>(c.units));
        EXPECT_EQ(project_->GetSliceDepthStr(), c.text);
    }

    // Beyond the deepest slice (or above the first), every grid starts again at the top.
    for (const int index : {12, -1}) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(project_->SetSliceIdx(3, false));
        ASSERT_TRUE(project_->SetSliceIdx(index, false));
        EXPECT_EQ(project_->GetSliceIdx(count), 0);
        EXPECT_EQ(Info(grid2_).index, 0);
    }

    // Forgetting one grid keeps the common values; forgetting the last resets them; id 0 erases nothing.
    ASSERT_TRUE(project_->SetSliceIdx(3, false));
    project_->ClearSliceInfo(0);
    EXPECT_EQ(project_->GetSliceIdx(count), 3);
    project_->ClearSliceInfo(grid1_->Id());
    EXPECT_EQ(project_->GetSliceIdx(count), 3);
    project_->ClearSliceInfo(grid2_->Id());
    EXPECT_EQ(project_->GetSliceIdx(count), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(project_->GetSliceDepthStr(), "");
    EXPECT_FALSE(project_->SetSliceIdx(1, false));
}

// Each grid shows the slice whose depth is nearest to the common one, rounded half up: not the one above
// it nor the one below it.
TEST_F(ProjectSlices, EachGridShowsTheSliceNearestToTheDepth) {
    HandOver(grid1_, Bounds(0, 0, 2, 1, 11, 0.1));
    HandOver(grid2_, Bounds(0, 0, 2, 1, 5, 0.25));
    Info(grid1_);
    Info(grid2_);
    struct Case {
        int index;    // of the finer grid, in steps of 0.1 m
        int nearest;  // of the grid with slices 0.25 m apart
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{6, 2}, Case{7, 3},
                         Case{9, 4}, Case{10, 4}}) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(project_->SetSliceIdx(c.index, false));
        EXPECT_EQ(Info(grid1_).index, c.index);
        EXPECT_EQ(Info(grid2_).index, c.nearest);
    }
}

// The slice viewer puts its hand-over in place as one group of files: one it was killed in the middle of
// is finished by the project's reader before it reads the bounds, so the slices read are the new ones and
// no record of the group is left.
TEST_F(ProjectSlices, AnInterruptedHandOverIsFinishedBeforeItIsRead) {
    HandOver(grid1_, Bounds(0, 0, 2, 1, 11, 0.1));
    WriteFileBytes(Temp(grid1_) / "slice_0.jpg", "old");
    const std::string bounds = Bounds(1, 2, 3, 4, 5, 0.25);
    for (std::size_t member = 0; member < 2; ++member) {
        SCOPED_TRACE(member);
        project_->ClearSliceInfo(grid1_->Id());
        const auto save = [&] {
            Orlo::CAtomicFile image(Temp(grid1_) / "slice_0.jpg"), text(Temp(grid1_) / "bounds.txt");
            Orlo::CFileGroupCommit group;
            if (!image.Open() || !image.Write(kPng.data(), kPng.size())) return;
            if (!text.Open() || !text.Write(bounds.data(), bounds.size())) return;
            group.Add(image);
            group.Add(text);
            group.Commit();
        };
        ASSERT_TRUE(Orlo::Testing::KilledAtGroupRename(save, member));
        ASSERT_TRUE(fs::exists(Orlo::GroupCommitRecordOf(Temp(grid1_) / "bounds.txt")));
        const Project::_SLICE_INFO info = Info(grid1_);
        EXPECT_EQ(info.count, 5);
        EXPECT_DOUBLE_EQ(info.step, 0.25);
        EXPECT_EQ(Orlo::Testing::ReadFileBytes(Temp(grid1_) / "bounds.txt"), bounds);
        EXPECT_EQ(Orlo::Testing::ReadFileBytes(Temp(grid1_) / "slice_0.jpg"), kPng);
        EXPECT_FALSE(fs::exists(Orlo::GroupCommitRecordOf(Temp(grid1_) / "bounds.txt")));
        // The next run starts from the old files again.
        HandOver(grid1_, Bounds(0, 0, 2, 1, 11, 0.1));
        WriteFileBytes(Temp(grid1_) / "slice_0.jpg", "old");
    }
}

TEST_F(ProjectSlices, BoundsRecordsThatCannotPlaceSlicesAreIgnored) {
    const std::string good = Bounds(1, 2, 3, 4, 5, 0.25);
    const std::string longLine(400, '7');
    struct Case {
        const char* name;
        std::string bounds;
        int count;  // 0: nothing stored
    };
    const std::vector<Case> cases = {
        {"as written", good, 5},
        {"line feeds only, a final line break", "1\n2\n3\n4\n5\n0.25\n", 5},
        {"a 127-character value", std::string(124, ' ') + "1.0\r\n2\r\n3\r\n4\r\n5\r\n0.25", 5},
        {"step 0", Bounds(1, 2, 3, 4, 5, 0), 0},
        {"negative step", Bounds(1, 2, 3, 4, 5, -0.25), 0},
        {"count 0", Bounds(1, 2, 3, 4, 0, 0.25), 0},
        {"count beyond an int", "1\r\n2\r\n3\r\n4\r\n1e300\r\n0.25", 0},
        {"a 400-character line", "1\r\n2\r\n" + longLine + "\r\n4\r\n5\r\n0.25", 0},
        {"five values", "1\r\n2\r\n3\r\n4\r\n5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project_->ClearSliceInfo(grid1_->Id());
        HandOver(grid1_, c.bounds);
        const Project::_SLICE_INFO info = Info(grid1_);
        EXPECT_EQ(info.count, c.count);
        if (c.count == 0) continue;
        EXPECT_EQ(info.left, 1);
        EXPECT_EQ(info.top, 2);
        EXPECT_EQ(info.right, 3);
        EXPECT_EQ(info.bottom, 4);
        EXPECT_EQ(info.step, 0.25);
        EXPECT_EQ(info.index, 0);
    }
    // Without the file there is no record to give.
    fs::remove(Temp(grid1_) / "bounds.txt");
    project_->ClearSliceInfo(grid1_->Id());
    Project::_SLICE_INFO info;
    fs::path image;
    EXPECT_FALSE(project_->GetSliceInfo(grid1_, info, image, false));
    EXPECT_FALSE(project_->GetSliceInfo(nullptr, info, image, false));
}

TEST_F(ProjectSlices, TheSliceImageIsPlacedAtTheCornersOfItsBounds) {
    HandOver(grid1_, Bounds(1, 2, 3, 4, 5, 0.25));
    auto resource = std::make_shared<Orlo::Testing::CRecordingResource>();
    auto gdc = resource->CreateGdc();
    // Map y up, device y down: device = (2 x, 200 - 2 y).
    ASSERT_TRUE(gdc->ViewToDeviceRelationship({0, 100, 100, 0}, {0, 0, 200, 200}));
    // Without the image nothing is drawn, and that is no failure.
    EXPECT_TRUE(Orlo::ProjectTestAccess::RenderSlice(*project_, gdc, grid1_->Id(), false));
    EXPECT_TRUE(resource->Calls("DrawBitmap").empty());

    WriteFileBytes(Temp(grid1_) / "slice_0.jpg", kPng);
    ASSERT_TRUE(Orlo::ProjectTestAccess::RenderSlice(*project_, gdc, grid1_->Id(), false));
    // The image is stretched from the first corner to the second: (left, -top) and (right, -bottom) on
    // the device, the grid's system being the identity.
    const auto drawn = resource->Calls("DrawBitmap");
    ASSERT_EQ(drawn.size(), 2u);
    const std::vector<std::vector<double>> corners{{2, 204, -1}, {6, 208, -1}};
    for (size_t i = 0; i < corners.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fs::path(drawn[i].text), Temp(grid1_) / "slice_0.jpg");
        ASSERT_EQ(drawn[i].values.size(), corners[i].size());
        for (size_t k = 0; k < corners[i].size(); ++k) EXPECT_NEAR(drawn[i].values[k], corners[i][k], 1e-9);
    }

    // A grid without "bounds.txt" has nothing to draw and says so.
    EXPECT_FALSE(Orlo::ProjectTestAccess::RenderSlice(*project_, gdc, grid2_->Id(), false));
}

TEST_F(ProjectSlices, DeleteSlicesRemovesOnlyTheGridsTempFolder) {
    HandOver(grid1_, Bounds(1, 2, 3, 4, 5, 0.25));
    WriteFileBytes(Temp(grid1_) / "slice_0.jpg", kPng);
    ASSERT_EQ(Info(grid1_).count, 5);
    const std::string before = RunCommand("find '" + work_.string() + "' | sort");

    // A row whose folder is the work folder itself or climbs out of it deletes nothing.
    const fs::path folder = grid1_->Folder();
    fs::create_directories(work_ / "temp");
    WriteFileBytes(work_ / "temp" / "keep.txt", "kept");
    // The folder beside the work folder that ".." would name, when it is free to make.
    const fs::path beside = work_.parent_path() / "temp";
    const bool madeBeside = fs::create_directory(beside);
    for (const char* stored : {"", "..", ".", "Grid1/..", "/tmp"}) {
        SCOPED_TRACE(stored);
        grid1_->FolderRow()->SetPathname(stored);
        project_->DeleteSlices(grid1_);
        EXPECT_TRUE(fs::exists(work_ / "temp" / "keep.txt"));
        if (madeBeside) {
            EXPECT_TRUE(fs::exists(beside));
        }
    }
    if (madeBeside) fs::remove(beside);
    fs::remove_all(work_ / "temp");
    EXPECT_EQ(RunCommand("find '" + work_.string() + "' | sort"), before);

    grid1_->FolderRow()->SetPathname(folder);
    project_->DeleteSlices(grid1_);
    EXPECT_FALSE(fs::exists(Temp(grid1_)));
    EXPECT_TRUE(fs::exists(work_ / "Grid1" / "Grid1.jql"));
    Project::_SLICE_INFO info;
    fs::path image;
    EXPECT_FALSE(project_->GetSliceInfo(grid1_, info, image, false));
    int count = -1;
    EXPECT_EQ(project_->GetSliceIdx(count), -1);
}

TEST_F(ProjectSlices, TheSliceFolderFollowsTheGridsFolderAndItsRemaking) {
    HandOver(grid1_, Bounds(0, 0, 2, 1, 5, 0.25));
    fs::path image;
    Info(grid1_, &image);
    EXPECT_EQ(image, Temp(grid1_) / "slice_0.jpg");

    // The grid's folder changes: its slices are looked for in the new one.
    const fs::path folder = grid1_->Folder();
    fs::create_directories(work_ / "Moved" / "temp");
    grid1_->FolderRow()->SetPathname("Moved");
    Info(grid1_, &image);
    EXPECT_EQ(image, work_ / "Moved" / "temp" / "slice_0.jpg");
    grid1_->FolderRow()->SetPathname(folder);
    Info(grid1_, &image);
    EXPECT_EQ(image, Temp(grid1_) / "slice_0.jpg");

    // Deleted, then made again by the slice viewer under another case of its name: the new one is read.
    project_->DeleteSlices(grid1_);
    const fs::path remade = work_ / folder / "TEMP";
    fs::create_directories(remade);
    WriteFileBytes(remade / "bounds.txt", Bounds(0, 0, 2, 1, 3, 0.25));
    EXPECT_EQ(Info(grid1_, &image).count, 3);
    EXPECT_EQ(image, remade / "slice_0.jpg");

    // Removed and made again by another program, once more under another case: found again too.
    fs::remove_all(remade);
    const fs::path again = work_ / folder / "Temp";
    fs::create_directories(again);
    WriteFileBytes(again / "bounds.txt", Bounds(0, 0, 2, 1, 3, 0.25));
    Info(grid1_, &image);
    EXPECT_EQ(image, again / "slice_0.jpg");
}

TEST_F(ProjectSlices, GridSettingsAreReadFromTheGridFile) {
    ASSERT_TRUE(project_->LoadGridSettings(grid1_));
    // The grid without a grid file keeps no settings.
    EXPECT_FALSE(project_->LoadGridSettings(grid2_));
    EXPECT_FALSE(project_->LoadGridSettings(nullptr));
}

// Slices cut in two-way time (the grid file's slice settings say so) are told in nanoseconds: the
// hand-over's spacing is depth at the grid's velocity, which gives the time back.
TEST_F(ProjectSlices, SlicesCutInTimeAreToldInNanoseconds) {
    const fs::path jql = work_ / grid1_->Filename();
    std::string text = Orlo::Testing::ReadFileBytes(jql);
    ASSERT_NE(text.rfind("</ORLO_JQL>"), std::string::npos);
    text.insert(text.rfind("</ORLO_JQL>"),
                "<VADRO_Mapper_Settings><Processing><GPRVelocity units=\"m/ns\">0.1</GPRVelocity>"
                "<SliceByTime>Y</SliceByTime></Processing></VADRO_Mapper_Settings>");
    WriteFileBytes(jql, text);
    ASSERT_TRUE(project_->LoadGridSettings(grid1_));
    HandOver(grid1_, Bounds(0, 0, 2, 1, 11, 0.1));  // 2 ns slices at 0.1 m/ns: 0.1 m apart
    Info(grid1_);
    ASSERT_TRUE(project_->SetSliceIdx(3, false));
    EXPECT_TRUE(project_->SlicesByTime());
    EXPECT_EQ(project_->GetSliceDepthStr(), "6 ns");
    // A grid sliced in depth beside it: depths again.
    HandOver(grid2_, Bounds(0, 0, 2, 1, 5, 0.25));
    Info(grid2_);
    EXPECT_FALSE(project_->SlicesByTime());
    EXPECT_EQ(project_->GetSliceDepthStr(), "0.3 m");
}

}  // namespace
}  // namespace ProjectTest
