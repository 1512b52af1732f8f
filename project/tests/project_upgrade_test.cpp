// Opening projects of the format's first version: a database without a manifest whose lines belong to
// no collection, with line files in folders and loose in the work folder (among them names that lead
// out of the work folder), and the second release's "grids" and "linesets" folders.

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/tests/project_fixture.h"
#include "testing/synthetic/grid_file.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/interfaces/i_collection.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"
#include "utils/files/zip/orlo_zip.h"

namespace ProjectTest {
namespace {

using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::ScratchDir;

std::string Quote(const fs::path& path) {
    return "'" + path.string() + "'";
}

/// A small line: stem + ".HD" and ".DT1".
void Line(const fs::path& stem) {
    fs::create_directories(stem.parent_path());
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 12;
    o.samples = 32;
    o.layers = 1;
    o.hyperbolas = 0;
    Orlo::Testing::WriteSyntheticLine(stem, o);
}

/// Every file below the folder with its checksum, as `sha256sum` lists them.
std::string Checksums(const fs::path& folder) {
    return RunCommand("cd " + Quote(folder) + " && find . -type f | sort | xargs sha256sum");
}

/// The staged work folder packed as a container (the database's side files left out, as after a close).
void Pack(const fs::path& staging, const fs::path& qrb) {
    for (const char* side : {"interp.sdb-wal", "interp.sdb-shm"}) fs::remove(staging / side);
    Orlo::Zip zip;
    ASSERT_EQ(zip.ZipAll(qrb.c_str(), ".", nullptr, staging.c_str()), 0);
}

/// (collection name, the header paths of its lines as stored), for every collection.
std::map<std::string, std::set<std::string>> Contents(Orlo::Project& project) {
    std::map<std::string, std::set<std::string>> out;
    project.FillCollectionCache();
    for (auto it = project.collection_begin(); it != project.collection_end(); ++it) {
        auto& lines = out[it->second->Name().string()];
        it->second->fill_line_cache();
        for (auto line = it->second->line_cbegin(); line != it->second->line_cend(); ++line)
            lines.insert(line->second->FileName().string());
    }
    return out;
}

int64_t Count(Orlo::DB::CInterpDatabase& db, const std::string& sql) {
    auto stmt = db.Prepare(sql);
    db.Step(stmt);
    int32_t count = -1;
    if (db.Status() == Orlo::DB::DB_ROW) db.GetColumn(stmt, &count, "n");
    return count;
}

struct FirstVersionCase {
    const char* name;
    /// The old line table has no collection column at all (its rows then take the column's default).
    bool withoutCollectionColumn;
};

/// A first-version project: work folders are made below a temporary folder of the test's own, so the
/// line file "../../x/L.HD" of the old database names `outside_` / "L.HD", which must stay untouched.
class FirstVersion : public ProjectTestBase, public ::testing::WithParamInterface<FirstVersionCase> {
protected:
    void SetUp() override {
        ProjectTestBase::SetUp();
        outside_ = Tmp() / "x";
        Line(outside_ / "L");
    }

    /// Lines L1 and L2 in a/b, L3 loose, L5 in data, all recorded without collection, and two records
    /// naming files outside the work folder; L4 lies loose without a record, data/notes.txt is no line.
    void Stage(const fs::path& folder, bool withoutCollectionColumn) {
        for (const char* stem : {"a/b/L1", "a/b/L2", "L3", "L4", "data/L5"}) Line(folder / stem);
        Orlo::Testing::WriteFileBytes(folder / "data" / "notes.txt", "field notes\r\n");
        std::ostringstream log;
        Orlo::DB::CInterpDatabase db(folder / "interp.sdb", defaults_.path() / kDefaults,
                                     Orlo::DB::DB_OPEN_READ | Orlo::DB::DB_OPEN_CREATE, log);
        db.Exec(
            "INSERT INTO file (file_id, owner_type, owner_id, pathname, title) VALUES "
            "(1, 1, 1, 'a\\b\\L1.HD', 'L1'), (2, 1, 2, 'a\\b\\L2.HD', 'L2'), (3, 1, 3, 'L3.HD', 'L3'), "
            "(4, 1, 4, '../../x/L.HD', 'L'), (5, 1, 5, '/etc/x.HD', 'x'), (6, 1, 6, 'data\\L5.HD', 'L5'), "
            "(7, 1, 1, 'a\\b\\L1.DT1', 'L1');");
        if (withoutCollectionColumn) {
            // A first-version file has none of the indexes on the column either.
            db.Exec("DROP INDEX gpr_line_collection; DROP INDEX gpr_line_collection_file;");
            db.Exec("ALTER TABLE gpr_line DROP COLUMN collection_id;");
            db.Exec(
                "INSERT INTO gpr_line (gpr_line_id, gpr_file_id) VALUES (1, 1), (2, 2), (3, 3), (4, 4), "
                "(5, 5), (6, 6);");
        } else {
            db.Exec(
                "INSERT INTO gpr_line (gpr_line_id, collection_id, gpr_file_id) VALUES (1, NULL, 1), "
                "(2, NULL, 2), (3, NULL, 3), (4, NULL, 4), (5, NULL, 5), (6, NULL, 6);");
        }
        db.Close();
    }

    ScratchDir defaults_{"orlo-upgrade-defaults"};
    fs::path outside_;
};

TEST_P(FirstVersion, DatabaseIsRebuiltAndTheOldOneKept) {
    ScratchDir work("orlo-upgrade-use");
    Stage(work.path(), GetParam().withoutCollectionColumn);
    const std::string oldBytes = ReadFileBytes(work / "interp.sdb");

    auto project = NewProject();
    project->Use(work.path(), "VADRO_Project", kVersion, kDefaults);
    ASSERT_NE(project->DB(), nullptr);
    EXPECT_TRUE(project->WasUpgraded());
    EXPECT_EQ(ReadFileBytes(work / "interp.old"), oldBytes);
    Orlo::DB::CInterpDatabase& db = *project->DB();
    EXPECT_EQ(Count(db, "SELECT COUNT(*) AS n FROM gpr_line;"), 6);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) AS n FROM file WHERE pathname = 'a\\b\\L1.HD';"), 1);
    EXPECT_EQ(
        Count(db, "SELECT COUNT(*) AS n FROM gpr_line WHERE collection_id IS NULL OR collection_id = 0;"), 6);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) AS n FROM coordinate_relationship WHERE name = 'GPS';"), 1);
    EXPECT_NE(db.GetFID(), nullptr);
    project.reset();
}

TEST_P(FirstVersion, FailedRebuildPutsTheOldDatabaseBack) {
    ScratchDir work("orlo-upgrade-use");
    Stage(work.path(), GetParam().withoutCollectionColumn);
    // A row the current table cannot take stops the copy of the tables.
    {
        Orlo::DB::CDatabase db(work / "interp.sdb", Orlo::DB::DB_OPEN_READ);
        db.Exec("CREATE TABLE old_file AS SELECT * FROM file; DROP TABLE file;");
        db.Exec(
            "CREATE TABLE file (file_id TEXT, owner_type INTEGER, owner_id INTEGER, pathname TEXT, title "
            "TEXT, description TEXT);");
        db.Exec("INSERT INTO file SELECT * FROM old_file; DROP TABLE old_file;");
        db.Exec("INSERT INTO file VALUES ('not a number', 1, 1, 'L9.HD', 'L9', '');");
    }
    const std::string dump = RunCommand("sqlite3 " + Quote(work / "interp.sdb") + " .dump");

    auto project = NewProject();
    EXPECT_THROW(project->Use(work.path(), "VADRO_Project", kVersion, kDefaults), Orlo::CError);
    EXPECT_EQ(project->DB(), nullptr);
    project.reset();
    EXPECT_FALSE(fs::exists(work / "interp.old"));
    EXPECT_EQ(RunCommand("sqlite3 " + Quote(work / "interp.sdb") + " .dump"), dump);
}

TEST_P(FirstVersion, LinesMoveIntoLinesetsAndOnlyTheirOwnFoldersGo) {
    ScratchDir staging("orlo-upgrade-stage");
    Stage(staging.path(), GetParam().withoutCollectionColumn);
    const fs::path qrb = Container("first.qrb");
    Pack(staging.path(), qrb);
    const std::string outsideBefore = Checksums(outside_);

    auto project = NewProject();
    ASSERT_TRUE(project->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
    EXPECT_TRUE(project->WasUpgraded());
    const fs::path work = project->WorkDir();

    // The lines of a/b make "a_b", the first lineset, which also takes the loose header without a record;
    // a line without folder goes to "VADRO_Interp"; "data" was taken by the line's own old folder, so its
    // lines get a numbered lineset.
    const auto contents = Contents(*project);
    const std::map<std::string, std::set<std::string>> expected{
        {"a_b", {"L1/L1.HD", "L2/L2.HD", "L4/L4.HD"}},
        {"VADRO_Interp", {"L3/L3.HD"}},
        {"data (2)", {"L5/L5.HD"}},
    };
    EXPECT_EQ(contents, expected);
    for (const auto& [name, lines] : contents) {
        auto collection = project->Collection(name);
        ASSERT_TRUE(collection) << name;
        for (const std::string& line : lines) {
            const fs::path header = work / collection->Folder() / Orlo::StoredToNative(line);
            EXPECT_TRUE(fs::is_regular_file(header)) << header;
            EXPECT_TRUE(fs::is_regular_file(fs::path(header).replace_extension(".DT1"))) << header;
        }
    }

    // An old folder goes once its lines have left it, unless something else is still in it.
    EXPECT_FALSE(fs::exists(work / "a"));
    EXPECT_EQ(ReadFileBytes(work / "data" / "notes.txt"), "field notes\r\n");
    EXPECT_FALSE(fs::exists(work / "data" / "L5.HD"));
    EXPECT_TRUE(fs::is_regular_file(work / "interp.old"));
    for (const char* loose : {"L3.HD", "L3.DT1", "L4.HD", "L4.DT1"}) EXPECT_FALSE(fs::exists(work / loose));

    // The records naming files outside are left as they were, and said so.
    for (const char* name : {"../../x/L.HD", "/etc/x.HD"}) {
        int said = 0;
        for (const std::string& message : messenger_->messages)
            if (message.find(std::string("\"") + name + "\"") != std::string::npos) ++said;
        EXPECT_EQ(said, 1) << name << " in " << ::testing::PrintToString(messenger_->messages);
    }
    EXPECT_EQ(Count(*project->DB(),
                    "SELECT COUNT(*) AS n FROM gpr_line WHERE collection_id IS NULL OR collection_id = 0;"),
              2);
    EXPECT_EQ(Checksums(outside_), outsideBefore);
    // The moved line's rows name its files where they are now.
    auto rows = project->DB()->Prepare("SELECT pathname FROM file WHERE owner_type = 1 AND owner_id = 1;");
    std::set<std::string> paths;
    for (project->DB()->Step(rows); project->DB()->Status() == Orlo::DB::DB_ROW; project->DB()->Step(rows)) {
        const char* path = nullptr;
        project->DB()->GetColumn(rows, &path, "pathname");
        paths.insert(path ? path : "");
    }
    rows.reset();
    EXPECT_EQ(paths, (std::set<std::string>{"L1\\L1.HD", "L1\\L1.DT1"}));

    // Saved, the project is a current one.
    ASSERT_TRUE(project->Save());
    project.reset();
    auto again = NewProject();
    ASSERT_TRUE(again->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
    EXPECT_FALSE(again->WasUpgraded());
    EXPECT_EQ(Contents(*again), expected);
    again.reset();
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstVersion,
                         ::testing::Values(FirstVersionCase{"UnsetCollection", false},
                                           FirstVersionCase{"NoCollectionColumn", true}),
                         [](const ::testing::TestParamInfo<FirstVersionCase>& info) {
                             return std::string(info.param.name);
                         });

/// A second-release project: the grid G1 in "grids" with its grid file and two lines whose data files
/// are not named after their grid lines, the lineset L1 in "linesets" with two lines lying directly in
/// its folder (the older layout), one of them with an observation of no interpretation.
void StageSecondRelease(const fs::path& folder, const fs::path& defaults) {
    Orlo::Testing::GridFileOptions grid;
    grid.lines = 2;
    grid.traces = 12;
    grid.samples = 32;
    grid.lineLength = 1.1;
    const fs::path gridFolder = folder / "grids" / "G1";
    fs::create_directories(gridFolder);
    Orlo::Testing::WriteSyntheticGrid(gridFolder / "G1.jql", grid);
    for (int l = 1; l <= grid.lines; ++l) Line(gridFolder / Orlo::Testing::GridDataFileName(grid, l, 1));
    for (const char* stem : {"P1", "P2"}) Line(folder / "linesets" / "L1" / stem);

    Orlo::change_directory here(folder);
    std::ostringstream log;
    Orlo::DB::CInterpDatabase db(folder / "interp.sdb", defaults / kDefaults,
                                 Orlo::DB::DB_OPEN_READ | Orlo::DB::DB_OPEN_CREATE, log);
    auto add = [&](const fs::path& collectionFolder, Orlo::CollectionType type,
                   std::vector<std::string> stems) {
        int32_t id = 0;
        {
            Orlo::DB::CDBCollection made(db, 1, collectionFolder, type);
            made.Write();
            id = made.Id();
        }
        // The second release recorded the folder below "grids" or "linesets".
        auto stmt = db.Prepare(
            "UPDATE file SET pathname = ?1 WHERE file_id = (SELECT file_id FROM collection WHERE "
            "collection_id "
            "= ?2);");
        db.Bind(stmt, 1, Orlo::NativeToStored(collectionFolder));
        db.Bind(stmt, 2, id);
        db.Step(stmt);
        stmt.reset();
        Orlo::DB::CDBCollection collection(db, id);
        if (type == Orlo::COLLECTION_GRID)
            Orlo::DB::CFile(db, fs::path("G1.jql"), Orlo::DB::FILE_OWNER_COLLECTION, collection.Id(), "G1")
                .Write();
        const Orlo::ICollection& importer = collection;
        for (const std::string& stem : stems) {
            std::list<fs::path> files;
            {
                Orlo::change_directory in(folder / collectionFolder);
                Orlo::DB::CFile::GetLikeFiles(stem + ".HD", files);
            }
            ASSERT_GT(importer.AddLine(stem + ".HD", stem, files, nullptr, nullptr, nullptr, nullptr, true,
                                       false, Orlo::Enum<Orlo::UNIT_TYPE>(Orlo::UNIT_TYPE::NONE)),
                      0);
        }
    };
    add(fs::path("grids") / "G1", Orlo::COLLECTION_GRID,
        {Orlo::Testing::GridDataFileName(grid, 1, 1), Orlo::Testing::GridDataFileName(grid, 2, 1)});
    add(fs::path("linesets") / "L1", Orlo::COLLECTION_LINESET, {"P1", "P2"});
    // An observation of no interpretation, which the copy leaves behind.
    db.Exec(
        "INSERT INTO observation (interpretation_id, title, gpr_line_id, trace_num, sample_num) SELECT 0, "
        "'stray', gpr_line_id, 3, 5 FROM gpr_line, file WHERE gpr_line.gpr_file_id = file.file_id AND "
        "file.pathname = 'P1.HD';");
    db.Close();
    Orlo::WriteProjectManifest(folder);
}

using SecondRelease = ProjectTestBase;

TEST_F(SecondRelease, FoldersBecomeCurrentCollections) {
    ScratchDir staging("orlo-upgrade-stage"), defaults("orlo-upgrade-defaults");
    StageSecondRelease(staging.path(), defaults.path());
    const fs::path qrb = Container("second.qrb");
    Pack(staging.path(), qrb);

    auto project = NewProject();
    ASSERT_TRUE(project->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
    const fs::path work = project->WorkDir();
    EXPECT_FALSE(fs::exists(work / "grids"));
    EXPECT_FALSE(fs::exists(work / "linesets"));

    // The grid's lines took their grid lines' names on the way.
    const std::map<std::string, std::set<std::string>> expected{
        {"G1", {"Line1/Line1.HD", "Line2/Line2.HD"}},
        {"L1", {"P1/P1.HD", "P2/P2.HD"}},
    };
    const auto contents = Contents(*project);
    EXPECT_EQ(contents, expected);
    for (const auto& [name, lines] : contents) {
        auto collection = project->Collection(name);
        ASSERT_TRUE(collection) << name;
        EXPECT_EQ(collection->Folder(), fs::path(name));
        EXPECT_EQ(collection->IsGrid(), name == "G1");
        for (const std::string& line : lines)
            EXPECT_TRUE(fs::is_regular_file(work / name / Orlo::StoredToNative(line))) << line;
    }
    const fs::path jql = work / "G1" / "G1.jql";
    EXPECT_EQ(RunCommand("xmllint --noout " + Quote(jql) + " && echo ok"), "ok\n");
    const std::string text = ReadFileBytes(jql);
    EXPECT_NE(text.find("Line1"), std::string::npos);
    EXPECT_EQ(text.find("GRIDC1B1"), std::string::npos) << text;
    EXPECT_EQ(std::count(messenger_->messages.begin(), messenger_->messages.end(),
                         "Some observations could not be moved into the upgraded project.\nPlease check for "
                         "missing observations in Trevan."),
              1)
        << ::testing::PrintToString(messenger_->messages);
    project.reset();
}

TEST_F(SecondRelease, FilesOfNoLineInTheOldFoldersAreKept) {
    ScratchDir staging("orlo-upgrade-stage"), defaults("orlo-upgrade-defaults");
    StageSecondRelease(staging.path(), defaults.path());
    fs::create_directories(staging.path() / "grids" / "notes");
    Orlo::Testing::WriteFileBytes(staging.path() / "grids" / "notes" / "site plan.txt", "kept");
    const fs::path qrb = Container("second.qrb");
    Pack(staging.path(), qrb);

    auto project = NewProject();
    ASSERT_TRUE(project->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
    const fs::path work = project->WorkDir();
    EXPECT_EQ(ReadFileBytes(work / "grids" / "notes" / "site plan.txt"), "kept");
    EXPECT_FALSE(fs::exists(work / "grids" / "G1"));
    EXPECT_FALSE(fs::exists(work / "linesets"));
    EXPECT_EQ(
        std::count(messenger_->messages.begin(), messenger_->messages.end(),
                   "Some files of the old project layout belong to no line. They were kept in \"grids\"."),
        1)
        << ::testing::PrintToString(messenger_->messages);
    project.reset();
}

}  // namespace
}  // namespace ProjectTest
