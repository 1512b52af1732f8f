// Copies of lines and collections: the new folders and names, the files that travel and those that do
// not, the source left as it was, and a grid's slice images and records.

#include <list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/tests/folder_names.h"
#include "project/tests/project_fixture.h"
#include "project/tests/project_test_access.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/gprparam.h"

namespace ProjectTest {
namespace {

using Orlo::DB::CDBCollection;
using Orlo::DB::CDBGprLine;
using Orlo::Testing::FilesBelow;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::WriteFileBytes;

std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

std::vector<std::string> Comments(const fs::path& header) {
    Orlo::GprParam param;
    EXPECT_EQ(param.Load(header.string()), 0);
    return {param.CommentsBegin(), param.CommentsEnd()};
}

class ProjectCopy : public OpenFixtureTest {
protected:
    void SetUp() override {
        OpenFixtureTest::SetUp();
        if (HasFatalFailure()) return;
        project_->FillCollectionCache();
        set_ = project_->Collection("set1");
        grid_ = project_->Collection("Grid1");
        ASSERT_TRUE(set_ && grid_);
    }

    /// What the sqlite3 shell prints for a query on the project's database.
    std::string Sql(const std::string& query) const {
        return RunCommand("sqlite3 " + Quoted(work_ / "interp.sdb") + " \"" + query + "\"");
    }
    /// The "Straight" rows of the line: x, y and trace of each.
    std::string Straight(int line) const {
        return Sql(
            "SELECT p.x, p.y, p.trace FROM line_position p JOIN position_set s USING (position_set_id) "
            "WHERE s.gpr_line_id = " +
            std::to_string(line) + " AND s.name = 'Straight' ORDER BY p.trace, p.line_position_id;");
    }
    /// Observations of the line by interpretation, fiducials left out (a copy reads its own from its
    /// trace headers).
    std::string Observations(int line) const {
        return Sql("SELECT interpretation_id, COUNT(*) FROM observation WHERE gpr_line_id = " +
                   std::to_string(line) + " AND interpretation_id != " +
                   std::to_string(project_->DB()->GetFIDId()) + " GROUP BY interpretation_id;");
    }

    /// A line LINE01 of set1 kept in a line folder of its own, as current projects keep lines: header
    /// with a restore point, trace file, a photograph beside it, and the raw backups of a processed line
    /// in the cases the field and the suite write them.
    int AddLine01() {
        const fs::path folder = work_ / "set1" / "LINE01";
        fs::create_directories(folder);
        Orlo::Testing::SyntheticLineOptions options;
        options.traces = 20;
        options.samples = 32;
        options.comments = {"field notes", "= Restore point 1"};
        Orlo::Testing::WriteSyntheticLine(folder / "LINE01", options);
        WriteFileBytes(folder / "LINE01.DT1raw", "raw traces");
        WriteFileBytes(folder / "LINE01.hdraw", "raw header");
        WriteFileBytes(folder / "photo.jpg", "a photograph");
        std::list<fs::path> files{"LINE01/LINE01.HD", "LINE01/LINE01.DT1", "LINE01/photo.jpg"};
        const int id =
            set_->AddLineFrom("LINE01/LINE01.HD", "LINE01", files, nullptr, nullptr, nullptr, nullptr, false,
                              false, Orlo::Enum<Orlo::UNIT_TYPE>(Orlo::UNIT_TYPE::NONE), nullptr);
        EXPECT_GT(id, 0);
        return id;
    }

    /// A collection "Fids" holding a line MARKED with fiducials on its traces 1, 8 and 40, imported as
    /// any line is: the collection's id and the line's.
    std::pair<int, int> AddMarkedLine() {
        const int collection = project_->NewCollection(Orlo::COLLECTION_LINESET, "Fids", Orlo::CB_RENAME_NEW);
        const auto fids = project_->Collection(collection);
        if (!fids) return {collection, 0};
        fs::create_directories(work_ / "Fids" / "MARKED");
        Orlo::Testing::SyntheticLineOptions options;
        options.traces = 40;
        options.samples = 16;
        options.fiducials = {{0, "start"}, {7, "pole 7"}, {39, "end"}};
        options.skippedTraces = {12};
        Orlo::Testing::WriteSyntheticLine(work_ / "Fids" / "MARKED" / "MARKED", options);
        std::list<fs::path> files{"MARKED/MARKED.HD", "MARKED/MARKED.DT1"};
        const int line =
            fids->AddLineFrom("MARKED/MARKED.HD", "MARKED", files, nullptr, nullptr, nullptr, nullptr, false,
                              false, Orlo::Enum<Orlo::UNIT_TYPE>(Orlo::UNIT_TYPE::NONE), nullptr);
        return {collection, line};
    }

    std::shared_ptr<CDBCollection> set_, grid_;
};

TEST_F(ProjectCopy, ACopyIntoACollectionHoldingTheLineTakesTheNextNumberedName) {
    const int line = AddLine01();
    const std::map<std::string, std::string> source = FilesBelow(work_ / "set1" / "LINE01");
    struct Case {
        bool keepRestorePoint;
        const char* stem;
        std::set<std::string> files;
    };
    const Case cases[] = {
        // The raw backups travel, found whatever their case, and the restore point stays.
        {true,
         "LINE01 (2)",
         {"LINE01 (2).HD", "LINE01 (2).DT1", "photo.jpg", "LINE01 (2).DT1raw", "LINE01 (2).hdraw"}},
        {false, "LINE01 (3)", {"LINE01 (3).HD", "LINE01 (3).DT1", "photo.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        bool observations = false;
        const int id =
            project_->CopyLine(line, set_->Id(), observations, Orlo::CB_RENAME_NEW, c.keepRestorePoint);
        const fs::path folder = work_ / "set1" / c.stem;
        ASSERT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(Names(folder), c.files);
        const std::string stem(c.stem);
        EXPECT_EQ(ReadFileBytes(folder / (stem + ".DT1")), source.at("LINE01.DT1"));
        EXPECT_EQ(ReadFileBytes(folder / "photo.jpg"), "a photograph");
        if (c.keepRestorePoint) {
            EXPECT_EQ(ReadFileBytes(folder / (stem + ".DT1raw")), "raw traces");
            // The two-point path came from this very header: its start, step and final position stay
            // as written, not rewritten with the digits of their single-precision positions.
            EXPECT_EQ(ReadFileBytes(folder / (stem + ".HD")), source.at("LINE01.HD"));
        }
        EXPECT_EQ(Comments(folder / (stem + ".HD")).size(), c.keepRestorePoint ? 2u : 1u);

        CDBGprLine copy(*project_->DB(), id);
        EXPECT_EQ(copy.CollectionID(), set_->Id());
        EXPECT_EQ(Orlo::StoredToNative(copy.FileName().string()), fs::path(stem) / (stem + ".HD"));
        EXPECT_EQ(copy.Name(), fs::path(stem));
        EXPECT_EQ(Straight(id), Straight(line));
    }
    // The source keeps its files, bytes and rows.
    EXPECT_EQ(FilesBelow(work_ / "set1" / "LINE01"), source);
    EXPECT_EQ(Comments(work_ / "set1" / "LINE01" / "LINE01.HD").size(), 2u);
    EXPECT_TRUE(project_->IsChanged());
}

// A copy reads its fiducials from the trace headers of its own trace file, as an import of that file
// does, and not from the source's rows, which may be stale against the file: a line copy and a copy of
// its collection both give the rows and status of the import.
TEST_F(ProjectCopy, ACopiedLineTakesItsFiducialsFromItsTraceFileAsAnImportDoes) {
    const auto [collection, line] = AddMarkedLine();
    ASSERT_GT(line, 0);
    const std::string fid = std::to_string(project_->DB()->GetFIDId());
    const auto marks = [&](int id) {
        return Sql("SELECT trace_num, title FROM observation WHERE gpr_line_id = " + std::to_string(id) +
                   " AND interpretation_id = " + fid + " ORDER BY trace_num;");
    };
    const auto status = [&](int id) {
        return Sql("SELECT status FROM gpr_line WHERE gpr_line_id = " + std::to_string(id) + ";");
    };
    const std::string imported = marks(line);
    EXPECT_EQ(Lines(imported), (std::set<std::string>{"1.0|start", "8.0|pole 7", "40.0|end"})) << imported;

    // The source's rows go stale: one fiducial is gone, another renamed.
    Orlo::DB::CInterpDatabase& db = *project_->DB();
    for (const char* sql :
         {"DELETE FROM observation WHERE gpr_line_id = ?1 AND trace_num = 1;",
          "UPDATE observation SET title = 'moved' WHERE gpr_line_id = ?1 AND trace_num = 8;"}) {
        auto stmt = db.Prepare(sql);
        db.Bind(stmt, 1, line);
        db.Step(stmt);
    }
    ASSERT_NE(marks(line), imported);

    bool observations = false;
    const int copy = project_->CopyLine(line, set_->Id(), observations, Orlo::CB_RENAME_NEW, false);
    const int copied = project_->CopyCollection(collection, "", observations, Orlo::CB_RENAME_NEW, false);
    const auto copiedCollection = project_->Collection(copied);
    ASSERT_TRUE(copiedCollection);
    ASSERT_EQ(copiedCollection->LineCount(), 1);
    const int inCopiedCollection = copiedCollection->line_cbegin()->first;
    for (const int id : {copy, inCopiedCollection}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(marks(id), imported);
        EXPECT_EQ(status(id), status(line));
    }
}

// A line whose rows fail part way (its second fiducial is refused) leaves no row and no file, copied
// alone or with its collection; the collection's copy stands without it.
TEST_F(ProjectCopy, ALineWhoseRowsFailPartWayLeavesNoRowNorFile) {
    const auto [collection, line] = AddMarkedLine();
    ASSERT_GT(line, 0);
    Orlo::DB::CInterpDatabase& db = *project_->DB();
    db.Exec(
        "CREATE TEMP TRIGGER refuse_pole BEFORE INSERT ON observation WHEN NEW.title = 'pole 7' BEGIN "
        "SELECT RAISE(ABORT, 'refused'); END;");
    const auto counts = [&] {
        return Sql(
            "SELECT (SELECT COUNT(*) FROM gpr_line), (SELECT COUNT(*) FROM file), (SELECT COUNT(*) "
            "FROM position_set), (SELECT COUNT(*) FROM line_position), (SELECT COUNT(*) FROM "
            "observation);");
    };
    const std::string before = counts();
    const std::set<std::string> folders = Names(work_ / "set1");
    bool observations = false;
    EXPECT_THROW(project_->CopyLine(line, set_->Id(), observations, Orlo::CB_RENAME_NEW, false),
                 Orlo::CError);
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(Names(work_ / "set1"), folders);

    EXPECT_THROW(project_->CopyCollection(collection, "", observations, Orlo::CB_RENAME_NEW, false),
                 Orlo::CError);
    const auto copy = project_->Collection("Fids (2)");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->LineCount(), 0);
    EXPECT_EQ(Names(work_ / "Fids (2)"), std::set<std::string>());
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM gpr_line WHERE collection_id = " + std::to_string(copy->Id()) + ";"),
              "0\n");
    db.Exec("DROP TRIGGER refuse_pole;");
}

TEST_F(ProjectCopy, ACopyFollowsTheSourcesStraightPathAndLeavesItsRowsAlone) {
    // Grid lines are kept directly in the grid's folder, as older projects keep lines, and run along X
    // at their own Y, which their headers do not know.
    const int target = project_->NewCollection(Orlo::COLLECTION_LINESET, "Target", Orlo::CB_RENAME_NEW);
    ASSERT_GT(target, 0);
    const int line = [&] {
        for (auto it = grid_->line_cbegin(); it != grid_->line_cend(); ++it)
            if (it->second->FileName().string().find("C2") != std::string::npos) return it->first;
        return 0;
    }();
    ASSERT_GT(line, 0);
    const std::string header = CDBGprLine(*project_->DB(), line).FileName().string();
    const std::string stem = fs::path(header).stem().string();
    const std::string rows = Straight(line);
    const std::string dump = Sql(".dump line_position");
    ASSERT_NE(rows.find("|0.5|"), std::string::npos) << rows;
    const std::string observations = Observations(line);

    bool orphans = false;
    const int id = project_->CopyLine(line, target, orphans, Orlo::CB_RENAME_NEW, false);

    EXPECT_EQ(Straight(line), rows);
    EXPECT_EQ(Straight(id), rows);
    // No position row changed or went: every statement of the dump before is in the dump after.
    const std::set<std::string> after = Lines(Sql(".dump line_position"));
    for (const std::string& statement : Lines(dump)) EXPECT_EQ(after.count(statement), 1u) << statement;
    EXPECT_EQ(Observations(id), observations);
    EXPECT_TRUE(fs::is_regular_file(work_ / "Target" / stem / (stem + ".HD")));
    EXPECT_TRUE(fs::is_regular_file(work_ / "Target" / stem / (stem + ".DT1")));
}

TEST_F(ProjectCopy, StoredPathsLeadingOutOfTheSourceFolderAreNeverCopied) {
    // A file outside the project that a crafted row names.
    Orlo::Testing::ScratchDir outside("orlo-copy-outside");
    WriteFileBytes(outside.path() / "secret.txt", "not for the project");
    const int line = AddLine01();
    Orlo::DB::CInterpDatabase& db = *project_->DB();
    const std::string absolute = (outside.path() / "secret.txt").string();
    const std::string relative = fs::path(outside.path()).lexically_relative(work_ / "set1").string();
    for (const std::string& stored : {absolute, relative + "/secret.txt", std::string("..\\..\\secret.txt"),
                                      std::string("../set1/LINE02.HD")}) {
        Orlo::DB::CFile(db, stored, Orlo::DB::FILE_OWNER_GPR_LINE, line).Write();
    }
    bool observations = false;
    const int id = project_->CopyLine(line, set_->Id(), observations, Orlo::CB_RENAME_NEW, true);
    ASSERT_GT(id, 0);
    const fs::path folder = work_ / "set1" / "LINE01 (2)";
    EXPECT_EQ(Names(folder), (std::set<std::string>{"LINE01 (2).HD", "LINE01 (2).DT1", "photo.jpg",
                                                    "LINE01 (2).DT1raw", "LINE01 (2).hdraw"}));
    EXPECT_EQ(FilesBelow(outside.path()).size(), 1u);

    // A line whose header row leads out of its collection is refused before anything is made.
    auto moveOut = db.Prepare(
        "UPDATE file SET pathname = '..\\LINE01\\LINE01.HD' WHERE file_id = (SELECT gpr_file_id FROM "
        "gpr_line "
        "WHERE gpr_line_id = ?1);");
    db.Bind(moveOut, 1, line);
    db.Step(moveOut);
    const std::set<std::string> before = Names(work_ / "set1");
    EXPECT_THROW(project_->CopyLine(line, set_->Id(), observations, Orlo::CB_RENAME_NEW, true), Orlo::CError);
    EXPECT_EQ(Names(work_ / "set1"), before);
}

TEST_F(ProjectCopy, ACopiedGridBringsItsSliceImagesAndRecords) {
    const fs::path temp = work_ / "Grid1" / "temp";
    fs::create_directories(temp / "sub");
    const std::map<std::string, std::string> slices{{"bounds.txt", "0\r\n0\r\n1\r\n1\r\n2\r\n0.1"},
                                                    {"slice_0.jpg", "image 0"},
                                                    {"slice_1.JPG", "image 1"},
                                                    {"notes.TXT", "notes"}};
    for (const auto& [name, bytes] : slices) WriteFileBytes(temp / name, bytes);
    WriteFileBytes(temp / "viewer.ini", "not a slice file");
    WriteFileBytes(temp / "sub" / "deeper.jpg", "not entered");

    // The grid's own files travel; one its row places outside its folder does not.
    WriteFileBytes(work_ / "Grid1" / "site.png", "site plan");
    Orlo::DB::CFile(*project_->DB(), "site.png", Orlo::DB::FILE_OWNER_COLLECTION, grid_->Id()).Write();
    Orlo::DB::CFile(*project_->DB(), "..\\set1\\LINE02.HD", Orlo::DB::FILE_OWNER_COLLECTION, grid_->Id())
        .Write();

    auto& sliceInfo = Orlo::ProjectTestAccess::SliceInfo(*project_);
    auto& gridSettings = Orlo::ProjectTestAccess::GridSettings(*project_);
    sliceInfo[grid_->Id()].index = 1;
    sliceInfo[grid_->Id()].count = 2;
    sliceInfo[grid_->Id()].step = 0.1;
    gridSettings[grid_->Id()].created_by = "Quorvak 100";
    gridSettings[grid_->Id()].contrast = 7;

    bool observations = false;
    const int id = project_->CopyCollection(grid_->Id(), "ignored", observations, Orlo::CB_RENAME_NEW, false);
    const auto copy = project_->Collection(id);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Name(), fs::path("Grid1 (2)"));
    EXPECT_TRUE(copy->IsGrid());
    const fs::path folder = work_ / "Grid1 (2)";
    EXPECT_EQ(FilesBelow(folder / "temp"), slices);
    // The grid file is the collection's own file and takes the new grid's name.
    EXPECT_TRUE(fs::is_regular_file(folder / "Grid1 (2).jql"));
    EXPECT_EQ(ReadFileBytes(folder / "site.png"), "site plan");
    EXPECT_FALSE(fs::exists(folder / "LINE02.HD"));
    EXPECT_EQ(copy->LineCount(), grid_->LineCount());

    ASSERT_EQ(sliceInfo.count(id), 1u);
    EXPECT_EQ(sliceInfo[id].index, 1);
    EXPECT_EQ(sliceInfo[id].count, 2);
    EXPECT_EQ(sliceInfo[id].step, 0.1);
    ASSERT_EQ(gridSettings.count(id), 1u);
    EXPECT_EQ(gridSettings[id].created_by, "Quorvak 100");
    EXPECT_EQ(gridSettings[id].contrast, 7);
}

TEST_F(ProjectCopy, ACancelledCollectionCopyKeepsTheLinesCopiedSoFar) {
    // Cancelled before the first line: the collection and its records exist, without lines.
    const auto lines = set_->LineCount();
    struct Case {
        bool cancel;
        const char* name;
        int32_t lines;
    };
    for (const Case& c : {Case{false, "set1 (2)", lines}, Case{true, "set1 (3)", 0}}) {
        SCOPED_TRACE(c.name);
        messenger_->cancel = c.cancel;
        bool observations = false;
        const int id = project_->CopyCollection(set_->Id(), "", observations, Orlo::CB_RENAME_NEW, false);
        const auto copy = project_->Collection(id);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->Name(), fs::path(c.name));
        EXPECT_EQ(copy->LineCount(), c.lines);
        EXPECT_EQ(Names(work_ / c.name).size(), static_cast<size_t>(c.lines));
    }
    // Every line of the first copy sits in a line folder of its own.
    for (const char* stem : {"line 1", "LINE02", "LINE03"})
        EXPECT_TRUE(fs::is_regular_file(work_ / "set1 (2)" / stem / (std::string(stem) + ".HD"))) << stem;
    EXPECT_TRUE(fs::is_regular_file(work_ / "set1 (2)" / "LINE02" / "LINE02.GP2"));
}

/// Cancels once the copy has started `lines` lines, counted from the last `Restart`.
class CancelAfterLines : public Orlo::Testing::RecordingMessenger {
public:
    explicit CancelAfterLines(int lines) : RecordingMessenger(true), lines_(lines) {}
    void Restart() { started_ = 0; }
    void SetLine(unsigned line, const std::string&) override { started_ += line == 1 ? 1 : 0; }
    bool UserCancelled() const override { return started_ >= lines_; }

private:
    int lines_;
    int started_ = 0;
};

// A collection copy that stops part way, cancelled after the first line or failing on a third line that
// has no file left, keeps the lines it recorded; the lines copied ahead of them leave no folder behind.
// The lines go in the order of their names: LINE02, LINE03, "line 1".
TEST_F(ProjectCopy, ACollectionCopyStoppedPartWayLeavesNoFolderOfALineNotRecorded) {
    struct Case {
        const char* name;
        bool cancel;
        std::set<std::string> folders;
    };
    project_.reset();
    for (const Case& c :
         {Case{"cancel", true, {"LINE02"}}, Case{"third line without files", false, {"LINE02", "LINE03"}}}) {
        SCOPED_TRACE(c.name);
        const auto cancel = std::make_shared<CancelAfterLines>(c.cancel ? 1 : 100);
        const auto project = std::make_shared<Orlo::Project>(observer_, false, cancel);
        ASSERT_TRUE(project->Open(Container("fixture.qrb"), "VADRO_Project", kVersion, kDefaults, nullptr));
        const fs::path work = project->WorkDir();
        if (!c.cancel)
            for (const auto& entry : fs::recursive_directory_iterator(work / "set1"))
                if (entry.path().stem() == "line 1") fs::remove(entry.path());
        project->FillCollectionCache();
        const int set = project->Collection("set1")->Id();
        bool observations = false;
        cancel->Restart();
        if (c.cancel)
            EXPECT_NO_THROW(project->CopyCollection(set, "", observations, Orlo::CB_RENAME_NEW, false));
        else
            EXPECT_THROW(project->CopyCollection(set, "", observations, Orlo::CB_RENAME_NEW, false),
                         Orlo::CError);
        EXPECT_EQ(Names(work / "set1 (2)"), c.folders);
        EXPECT_EQ(project->LineCount("set1 (2)"), c.folders.size());
    }
}

}  // namespace
}  // namespace ProjectTest
