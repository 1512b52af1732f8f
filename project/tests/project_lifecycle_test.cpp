// The project's life cycle end to end: create, save, reopen, destruction; the manifest; a failed save;
// the work folder's lock; the packed fixture project reopened.

#include <cerrno>
#include <sstream>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/layer.h"
#include "project/tests/project_fixture.h"
#include "testing/fixture_project/fixture_project.h"
#include "utils/files/saves/save_seams.h"
#include "utils/files/work_folder.h"

namespace ProjectTest {
namespace {

using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;

// Takes projects through creation, saving, a failed save, reopening and destruction, and checks
// what lands on disk. The helpers ask outside commands such as unzip, sqlite3 and flock about the
// container, the database and the lock, so the files are looked at from outside the project
// object. Tests that care about destruction keep the project in an inner block and check the
// folder or the lock after it closes. Paths go to the shell in single quotes, which keeps blanks
// and dollar signs literal; a path must therefore hold no single quote itself.
std::string Quote(const fs::path& path) {
    return "'" + path.string() + "'";
}

/// The named entry of the archive, extracted into the folder.
fs::path Extract(const fs::path& qrb, const std::string& entry, const fs::path& folder) {
    // Only the last part of the entry's name is kept, so set1/LINE02.HD would land directly in the
    // folder as LINE02.HD and no subfolder has to exist.
    const fs::path out = folder / fs::path(entry).filename();
    RunCommand("unzip -p " + Quote(qrb) + " " + Quote(entry) + " > " + Quote(out));
    return out;
}

/// The layers of a database file: one "content id|name|hidden" text per row, by row id.
std::vector<std::string> LayerRows(const fs::path& db) {
    std::istringstream rows(RunCommand("sqlite3 " + Quote(db) +
                                       " \"SELECT content_id, name, data FROM layer ORDER BY layer_id;\""));
    std::vector<std::string> out;
    std::string record;
    // A row's style text ends with a line feed of its own, so rows are read as id|name|style lines.
    while (std::getline(rows, record)) {
        // The style's own line feed is followed by the one sqlite3 puts after each row, which
        // leaves an empty line between rows.
        if (record.empty()) continue;
        // The split is at the second bar, sqlite3's default column separator, so the style text is
        // taken whole even if it holds bars. A layer name must not hold one.
        const size_t second = record.find('|', record.find('|') + 1);
        // getline has taken off the line feed that ends the style text, so it is put back before
        // parsing.
        const auto style = Orlo::DB::SLayer::FromArchiveText(record.substr(second + 1) + "\n");
        out.push_back(record.substr(0, second) + "|" + (style && style->hidden ? "hidden" : "shown"));
    }
    return out;
}

/// Whether an exclusive lock on the file can be taken without waiting, asked of the flock command.
bool LockIsFree(const fs::path& file) {
    // The command opens the file in a process of its own, so a lock held by this test process
    // counts against it. If the lock is taken, flock fails at once, echo does not run and the
    // output lacks the word.
    return RunCommand("flock -n -x " + Quote(file) + " true && echo free").find("free") == 0;
}

class ProjectLifecycle : public ProjectTestBase {};

TEST_F(ProjectLifecycle, CreateAndSaveWriteTheDatabaseManifestAndLogAndDestructionRemovesTheWorkFolder) {
    const fs::path qrb = Container("new.qrb");
    fs::path work;
    {
        auto project = NewProject();
        ASSERT_TRUE(project->Create(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
        work = project->WorkDir();
        // Create makes the work folder the current folder of the whole process, which is why the
        // fixture's TearDown goes back to the starting one.
        EXPECT_EQ(fs::current_path(), work);
        ASSERT_TRUE(project->Save());
        // The project stays usable after a save: the database is open again and the log redirected.
        EXPECT_EQ(project->CollectionsCount(), 0u);
        ASSERT_TRUE(project->Save());
    }
    EXPECT_FALSE(fs::exists(work));

    const std::string listing = RunCommand("unzip -Z1 " + Quote(qrb));
    // unzip -Z1 prints one name per line; with the line feed added, an entry whose name merely
    // goes on after the wanted text does not match.
    for (const char* entry : {"interp.sdb", "manifest", "exceptions.log"})
        EXPECT_NE(listing.find(std::string(entry) + "\n"), std::string::npos) << entry << " in\n" << listing;
    EXPECT_EQ(listing.find(Orlo::CWorkFolder::kLockFile), std::string::npos);

    const fs::path db = Extract(qrb, "interp.sdb", files_.path());
    EXPECT_EQ(
        RunCommand("sqlite3 " + Quote(db) +
                   " \"SELECT COUNT(*) FROM coordinate_relationship WHERE name = 'GPS' AND owner_id = 1 "
                   "AND transform_type = 4;\""),
        "1\n");
    // No collection exists yet, so the six rows are the project's own layers, each with content id
    // 0. PCD Slice is the only one that starts hidden.
    EXPECT_EQ(LayerRows(db), (std::vector<std::string>{
                                 "0|Slices|shown", "0|PCD Slice|hidden", "0|Lines|shown", "0|GPS|shown",
                                 "0|Flags/Fiducials|shown", "0|Interpretations|shown"}));
    // The common copy of the log beside the global defaults got the project's lines too.
    EXPECT_NE(ReadFileBytes(GlobalFolder() / "exceptions.log").find("message log opened"), std::string::npos);
}

TEST_F(ProjectLifecycle, ManifestListsEveryEntryWithWindowsLineEndsAndBackslashes) {
    auto project = NewProject();
    ASSERT_TRUE(project->Create(Container("m.qrb"), "VADRO_Project", kVersion, kDefaults, nullptr));
    fs::create_directories(project->WorkDir() / "set A");
    // The file is put into the work folder behind the project's back: a save must list and pack
    // what lies in the folder, not just what the project made.
    Orlo::Testing::WriteFileBytes(project->WorkDir() / "set A" / "a&\"b.txt", "x");
    ASSERT_TRUE(project->Save());

    const std::string manifest = ReadFileBytes(project->WorkDir() / "manifest");
    EXPECT_EQ(manifest.rfind(";MFEST@@\r\n;VER=0.9.0.0\r\n[File List]\r\n", 0), 0u) << manifest;
    // od shows the raw bytes, 16 to a line, so two lines cover the first 32; cut drops the offset
    // column. A carriage return lost or doubled would shift everything after it.
    EXPECT_EQ(RunCommand("od -c " + Quote(project->WorkDir() / "manifest") + " | head -2 | cut -c8-"),
              "   ;   M   F   E   S   T   @   @  \\r  \\n   ;   V   E   R   =   0\n"
              "   .   9   .   0   .   0  \\r  \\n   [   F   i   l   e       L   i\n");
    // Folders get entries of their own, and the manifest lists itself. The name a&"b.txt becomes
    // a&&&"b.txt, since the ampersand is doubled and the quote gets an ampersand in front.
    for (const char* entry : {"\".\\interp.sdb\"\r\n", "\".\\manifest\"\r\n", "\".\\exceptions.log\"\r\n",
                              "\".\\set A\"\r\n", "\".\\set A\\a&&&\"b.txt\"\r\n"})
        EXPECT_NE(manifest.find(entry), std::string::npos) << entry << " in\n" << manifest;
    EXPECT_EQ(manifest.find(Orlo::CWorkFolder::kLockFile), std::string::npos);
    EXPECT_EQ(manifest.find("interp.sdb-"), std::string::npos)
        << "the open database's side files never travel";
}

TEST_F(ProjectLifecycle, FailedZipKeepsTheOldContainerAndTheProjectUsable) {
    const fs::path qrb = Container("kept.qrb");
    auto project = NewProject();
    ASSERT_TRUE(project->Create(qrb, "VADRO_Project", kVersion, kDefaults, "secret phrase"));
    // A project made with a pass phrase is saved (in clear) only with the user's consent.
    messenger_->answer = true;
    ASSERT_TRUE(project->Save());
    // The file is fed through standard input so that the output does not carry its path; equal
    // text then means equal content.
    const std::string before = RunCommand("sha256sum < " + Quote(qrb));

    // The new folder marks the later save: more/ can be in the container only if that save really
    // replaced the file from before the failure.
    fs::create_directories(project->WorkDir() / "more");
    bool saved = true;
    {
        Orlo::CScopedSaveFaults faults(1, ENOSPC);
        // The failure may be reported as a false result or as a CError, and both count as not
        // saved. Starting from true means that the flag drops only when one of the two happens.
        try {
            saved = project->Save();
        } catch (const Orlo::CError&) {
            saved = false;
        }
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(RunCommand("sha256sum < " + Quote(qrb)), before);

    // The database is open and the log redirected again: the next save works.
    EXPECT_EQ(project->CollectionsCount(), 0u);
    ASSERT_TRUE(project->Save());
    EXPECT_NE(RunCommand("unzip -Z1 " + Quote(qrb)).find("more/"), std::string::npos);
    // Both copies of the log are joined, so the pass phrase must be missing from each, while the
    // closing message may stand in either.
    const std::string log = ReadFileBytes(project->WorkDir() / "exceptions.log") +
                            ReadFileBytes(GlobalFolder() / "exceptions.log");
    EXPECT_EQ(log.find("secret phrase"), std::string::npos);
    EXPECT_NE(log.find("message log closed"), std::string::npos);
}

TEST_F(ProjectLifecycle, TheWorkFolderLockIsHeldWhileTheProjectIsOpen) {
    const fs::path qrb = Container("locked.qrb");
    fs::path lock;
    {
        auto project = NewProject();
        ASSERT_TRUE(project->Create(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
        ASSERT_TRUE(project->Save());
    }
    // A copy of the lock file outlives the folder, for the check after the project has gone.
    const fs::path kept = files_.path() / "lock-after";
    {
        auto project = NewProject();
        ASSERT_TRUE(project->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
        lock = project->WorkDir() / Orlo::CWorkFolder::kLockFile;
        EXPECT_FALSE(LockIsFree(lock));
        ASSERT_TRUE(project->Save());
        EXPECT_FALSE(LockIsFree(lock)) << "a save lets go of the work folder's lock";
        // A hard link is a second name for the same file, so it shares the lock and keeps the file
        // alive once the work folder is removed. A byte copy would be another file, free from the
        // start, and would prove nothing.
        fs::create_hard_link(lock, kept);
    }
    EXPECT_TRUE(LockIsFree(kept));
}

TEST_F(ProjectLifecycle, ReopenedProjectIsCurrentAndKeepsRestyledLayersAndUnits) {
    const fs::path qrb = Container("again.qrb");
    {
        auto project = NewProject();
        ASSERT_TRUE(project->Create(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
        EXPECT_EQ(project->DisplayUnits(), Orlo::UNIT_TYPE::METER);
        project->DisplayUnits(Orlo::UNIT_TYPE::FOOT);
        auto lines = project->Layers()->GetLayer(0, Orlo::DB::LAYER_CONTENT_LINES);
        ASSERT_TRUE(lines);
        lines->LayerStyle().hidden = true;
        lines->LayerStyle().opacity = 40;
        lines->Write();
        ASSERT_TRUE(project->Save());
    }
    // The first round saves what it opened, so the second round shows that saving a reopened
    // project loses neither the style nor the units.
    for (int round = 0; round < 2; ++round) {
        auto project = NewProject();
        ASSERT_TRUE(project->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
        ASSERT_NE(project->DB(), nullptr);
        // Still the six layers of a new project: opening must not add the default set again.
        EXPECT_EQ(project->Layers()->size(), 6u);
        auto lines = project->Layers()->GetLayer(0, Orlo::DB::LAYER_CONTENT_LINES);
        ASSERT_TRUE(lines);
        EXPECT_TRUE(lines->LayerStyle().hidden);
        EXPECT_EQ(lines->LayerStyle().opacity, 40);
        EXPECT_EQ(project->DisplayUnits(), Orlo::UNIT_TYPE::FOOT);
        ASSERT_TRUE(project->Save());
    }
}

TEST_F(ProjectLifecycle, PackedFixtureReopensWithItsCollectionsLayersAndSurveyDate) {
    const fs::path qrb = Container("fixture.qrb");
    int32_t lineSet = 0, grid = 0;
    {
        Orlo::Testing::FixtureProject fixture;
        lineSet = fixture.lineSetId;
        grid = fixture.gridId;
        Orlo::DB::CLayerList layers(fixture.Db(), 1);
        auto gps = layers.GetLayer(lineSet, Orlo::DB::LAYER_CONTENT_GPS);
        ASSERT_TRUE(gps);
        gps->LayerStyle().hidden = true;
        gps->Write();
        // The survey date is the latest of the lines' dates, whatever their order.
        const std::pair<const char*, const char*> dates[] = {{"LINE02.HD", "2015-Jan-10"},
                                                             {"LINE03.HD", "2014-Mar-02"}};
        // The latest date goes to LINE02 and an earlier one to LINE03, so taking the last line's
        // date would give 2014 and taking the fixture's common date 2013.
        for (const auto& [header, date] : dates) {
            const fs::path file = fixture.WorkFolder() / "set1" / header;
            std::string text = ReadFileBytes(file);
            const size_t at = text.find("2013-Jan-05");
            ASSERT_NE(at, std::string::npos) << file;
            // The old date and both new ones are 11 characters long, so the header keeps its
            // length and the rest of its text stays in place.
            Orlo::Testing::WriteFileBytes(file, text.replace(at, 11, date));
        }
        Orlo::Testing::PackFixtureProject(fixture, qrb);
    }
    EXPECT_EQ(RunCommand("unzip -Z1 " + Quote(qrb)).find("GlobalDefaults"), std::string::npos);

    auto project = NewProject();
    ASSERT_TRUE(project->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
    std::vector<std::pair<int, std::string>> collections;
    for (auto it = project->collection_begin(); it != project->collection_end(); ++it)
        collections.emplace_back(it->first, it->second->Name().string());
    EXPECT_EQ(collections, (std::vector<std::pair<int, std::string>>{{lineSet, "set1"}, {grid, "Grid1"}}));
    // The total is made up of 6 layers of the project itself, 5 of the lineset and 6 of the grid.
    EXPECT_EQ(project->Layers()->size(), 17u);
    auto gps = project->Layers()->GetLayer(lineSet, Orlo::DB::LAYER_CONTENT_GPS);
    ASSERT_TRUE(gps);
    EXPECT_TRUE(gps->LayerStyle().hidden);
    EXPECT_EQ(project->LineCount(), 6u);

    const fs::path settings = project->WorkDir() / "settings.json";
    // The settings file is there after opening, before any save, with 2015-Jan-10 rewritten as
    // 2015-01-10. jq -c prints compact JSON, so the file's own layout does not matter.
    EXPECT_EQ(RunCommand("jq -c . " + Quote(settings)), "{\"surveyDate\":\"2015-01-10\"}\n");
    EXPECT_EQ(project->GetSurveyDate(), "2015-01-10");
    ASSERT_TRUE(project->Save());
    EXPECT_NE(RunCommand("unzip -Z1 " + Quote(qrb)).find("settings.json\n"), std::string::npos);
}

TEST_F(ProjectLifecycle, ACurrentProjectWithoutTheLineLookupIndexesGetsThemWhenOpened) {
    const fs::path qrb = Container("older.qrb");
    {
        Orlo::Testing::FixtureProject fixture;
        // Both indexes are dropped before packing, so the container opened below has neither of
        // them.
        fixture.Db().Exec("DROP INDEX file_pathname; DROP INDEX gpr_line_collection_file;");
        Orlo::Testing::PackFixtureProject(fixture, qrb);
    }
    auto project = NewProject();
    ASSERT_TRUE(project->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
    Orlo::DB::CInterpDatabase& db = *project->DB();
    // The count is taken on the open project before it is saved, so the indexes must have been
    // made by the opening itself.
    auto stmt = db.Prepare(
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN ('file_pathname', "
        "'gpr_line_collection_file');");
    ASSERT_EQ(db.Step(stmt), Orlo::DB::DB_ROW);
    int32_t indexes = 0;
    db.GetSingleColumn(stmt, &indexes);
    EXPECT_EQ(indexes, 2);
    EXPECT_EQ(project->LineCount(), 6u);
}

}  // namespace
}  // namespace ProjectTest
