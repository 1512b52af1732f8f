// Exporting the project's attachments and collections, and the project's attachments themselves: which
// loose files of the work folder are registered, and the queries over them.

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "project/tests/folder_names.h"
#include "project/tests/project_fixture.h"
#include "project/tests/project_test_access.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

namespace ProjectTest {
namespace {

using Orlo::DB::CFile;
using Orlo::Testing::FilesBelow;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::WriteFileBytes;

// Runs exports and attachment queries against the opened fixture project and checks the names and
// bytes that result. Tests seed state in two ways: Attach writes a file and its row together,
// while rows written directly through CFile can name paths that Attach would not produce. Exports
// go to out_, a scratch folder belonging to the test, so its whole content can be compared as an
// exact set. ProjectRows reads the database back, which separates what was registered from what
// merely lies in the work folder.
class ProjectExport : public OpenFixtureTest {
protected:
    /// A file at the top of the work folder, recorded as the project's own.
    void Attach(const std::string& name, const std::string& bytes) {
        WriteFileBytes(work_ / name, bytes);
        CFile(*project_->DB(), name, Orlo::DB::FILE_OWNER_PROJECT, 1).Write();
    }
    /// The project's own file rows, by pathname.
    std::multiset<std::string> ProjectRows() {
        // A multiset, so that a file registered twice shows up as two equal entries instead of
        // collapsing into one.
        std::multiset<std::string> rows;
        Orlo::DB::CInterpDatabase& db = *project_->DB();
        auto stmt = CFile::FindByType(db, 1, Orlo::DB::FILE_OWNER_PROJECT);
        // The statement comes back already standing on its first row, so each row is read before
        // Step moves on; stepping first would lose one. With no rows the loop body never runs.
        for (; db.Status() == Orlo::DB::DB_ROW; db.Step(stmt))
            rows.insert(CFile(db, stmt).Get().pathname.value_or(""));
        return rows;
    }

    Orlo::Testing::ScratchDir out_{"orlo-export"};
};

TEST_F(ProjectExport, ExportProjectMakesTheFolderAndCopiesTheAttachmentsNumberingTakenNames) {
    Attach("notes.txt", "the project's notes");
    Attach("site.jpg", "a photograph");
    // None of the three nested folders exists yet, so the export has to create the whole chain.
    const fs::path destination = out_.path() / "a" / "b" / "c";

    project_->ExportProject(destination.string(), false, Orlo::CB_RENAME_NEW);
    EXPECT_EQ(Names(destination), (std::set<std::string>{"notes.txt", "site.jpg"}));
    EXPECT_EQ(ReadFileBytes(destination / "notes.txt"), "the project's notes");

    // Again into the same folder: the taken names get the next number, nothing is replaced.
    WriteFileBytes(destination / "notes.txt", "kept");
    project_->ExportProject(destination.string(), false, Orlo::CB_RENAME_NEW);
    EXPECT_EQ(Names(destination),
              (std::set<std::string>{"notes.txt", "notes (2).txt", "site.jpg", "site (2).jpg"}));
    // The bytes "kept" differ from the attachment's own, so an overwrite would show here even
    // though the set of names would look the same.
    EXPECT_EQ(ReadFileBytes(destination / "notes.txt"), "kept");
    EXPECT_EQ(ReadFileBytes(destination / "notes (2).txt"), "the project's notes");
}

TEST_F(ProjectExport, ExportProjectWithCollectionsExportsEachCollectionFolder) {
    Attach("notes.txt", "notes");
    project_->ExportProject(out_.path().string(), true, Orlo::CB_RENAME_NEW);
    EXPECT_EQ(Names(out_.path()), (std::set<std::string>{"notes.txt", "set1", "Grid1"}));
    for (const char* file : {"LINE02.HD", "LINE02.DT1", "LINE02.GP2"})
        EXPECT_EQ(FilesBelow(out_.path() / "set1").count(file), 1u) << file;
    // The grid leaves with its grid file.
    EXPECT_TRUE(fs::is_regular_file(out_.path() / "Grid1" / "Grid1.jql"));
}

TEST_F(ProjectExport, AnAttachmentRowLeadingOutOfTheWorkFolderIsNotExported) {
    Orlo::Testing::ScratchDir outside("orlo-export-outside");
    WriteFileBytes(outside.path() / "secret.txt", "not for the export");
    // The same outside file is named once by an absolute path and once by a relative one that
    // climbs out of the work folder. The rows are written directly because only the row should
    // exist inside the project.
    for (const std::string& stored :
         {(outside.path() / "secret.txt").string(),
          fs::path(outside.path() / "secret.txt").lexically_relative(work_).string()})
        CFile(*project_->DB(), stored, Orlo::DB::FILE_OWNER_PROJECT, 1).Write();
    // A proper attachment, recorded after the two bad rows, shows that the export passes over them
    // and still delivers the rest.
    Attach("notes.txt", "notes");
    project_->ExportProject(out_.path().string(), false, Orlo::CB_RENAME_NEW);
    EXPECT_EQ(Names(out_.path()), std::set<std::string>{"notes.txt"});
}

TEST_F(ProjectExport, ExportCollectionRefusesAMissingCollectionOrDestination) {
    struct Case {
        const char* collection;
        fs::path destination;
        const char* error;
    };
    const Case cases[] = {
        {"nope", out_.path(), "Collection does not exist: nope"},
        {"set1", out_.path() / "missing", "Destination does not exist: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collection);
        try {
            project_->ExportCollection(c.collection, c.destination, true, Orlo::CB_RENAME_NEW);
            ADD_FAILURE() << "no error";
        } catch (const Orlo::CError& e) {
            EXPECT_EQ(e.Code(), -1600);
            // rfind with position 0 matches only at the start, making this a prefix test; the
            // second message may therefore go on after the colon.
            EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
        }
    }
    EXPECT_TRUE(fs::is_empty(out_.path()));
}

TEST_F(ProjectExport, ImportAttachmentsRegistersTheLooseFilesButSettingsLogsAndDatabase) {
    for (const char* name : {"photo.jpg", "interpretation notes.txt", "SETTINGS.JSON", "other.log"})
        WriteFileBytes(work_ / name, "x");
    fs::create_directory(work_ / "loose folder");
    const std::set<std::string> top = Names(work_);
    // Both files must be present beforehand, or the missing database row and the expected manifest
    // row below would prove nothing.
    ASSERT_TRUE(top.count("interp.sdb") && top.count("manifest"));
    ASSERT_FALSE(project_->HasAttachment());

    for (int run = 0; run < 2; ++run) {  // a second run registers nothing twice
        SCOPED_TRACE(run);
        Orlo::ProjectTestAccess::ImportAttachments(*project_);
        // The extension test is exact: ".JSON" is no settings file.
        EXPECT_EQ(ProjectRows(), (std::multiset<std::string>{"manifest", "photo.jpg", "SETTINGS.JSON"}));
    }
    EXPECT_TRUE(project_->HasAttachment());
}

TEST_F(ProjectExport, TheImageListNamesEachImageUnderItsCollection) {
    Orlo::DB::CInterpDatabase& db = *project_->DB();
    project_->FillCollectionCache();
    const auto grid = project_->Collection("Grid1");
    ASSERT_TRUE(grid);
    // Taking the first line relies on the cache filled above and on the grid holding at least one
    // line.
    const int line = grid->line_cbegin()->first;
    CFile(db, "site.JPG", Orlo::DB::FILE_OWNER_PROJECT, 1).Write();
    CFile(db, "plan.png", Orlo::DB::FILE_OWNER_COLLECTION, grid->Id()).Write();
    // The stored path uses a backslash, while the list is expected to give "Grid1/LINE/trace.tif":
    // forward slashes, under the collection that owns the line.
    CFile(db, "LINE\\trace.tif", Orlo::DB::FILE_OWNER_GPR_LINE, line).Write();
    CFile(db, "notes.txt", Orlo::DB::FILE_OWNER_PROJECT, 1).Write();

    // The entry already in the vector shows that the query appends and does not clear.
    std::vector<std::string> names{"kept"};
    project_->AttachmentQuery(names);
    // The sort starts after "kept", so that entry's place is still checked while the order of the
    // added names does not matter.
    std::sort(names.begin() + 1, names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"kept", "Grid1/LINE/trace.tif", "Grid1/plan.png", "site.JPG"}));
}

}  // namespace
}  // namespace ProjectTest
