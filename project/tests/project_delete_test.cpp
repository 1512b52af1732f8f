// Deleting lines and collections, and renaming collections: what goes, what stays, and stored folders
// that would lead a delete to the work folder itself or out of it.

#include <memory>
#include <set>
#include <string>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/layer.h"
#include "project/tests/folder_names.h"
#include "project/tests/project_fixture.h"
#include "project/tests/project_test_access.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

namespace ProjectTest {
namespace {

using Orlo::Testing::RunCommand;
using Orlo::Testing::WriteFileBytes;

// Runs deletes and renames on an opened fixture project and compares the work folder, the
// collection cache and the change flag before and after. SetUp fills the cache and notes the ids
// of "set1" and "Grid1", which stay usable after a rename or delete. StoreFolder writes a folder
// into the database directly, past the project's own checks, and then has to renew the cache so
// that the next delete sees it.
class ProjectDelete : public OpenFixtureTest {
protected:
    void SetUp() override {
        OpenFixtureTest::SetUp();
        // A fatal failure in the base SetUp ends only that function, so without this check the
        // lines below would use a project that may not be open.
        if (HasFatalFailure()) return;
        project_->FillCollectionCache();
        setId_ = project_->Collection("set1")->Id();
        gridId_ = project_->Collection("Grid1")->Id();
    }

    /// Points the collection's folder row at `folder` and reads the cache again.
    void StoreFolder(int collection, const std::string& folder) {
        Orlo::DB::CInterpDatabase& db = *project_->DB();
        // The folder is bound as a parameter, so any text reaches the row exactly as given.
        auto update = db.Prepare(
            "UPDATE file SET pathname = ?1 WHERE file_id = (SELECT file_id FROM collection WHERE "
            "collection_id = ?2);");
        db.Bind(update, 1, folder.c_str());
        db.Bind(update, 2, collection);
        db.Step(update);
        // Flushed before it is filled, or the collections already held could keep the old folder
        // and the deletes would be tried against that.
        project_->FlushCollectionCache();
        project_->FillCollectionCache();
    }

    int setId_ = 0, gridId_ = 0;
};

TEST_F(ProjectDelete, DeleteItemDeletesALineOrAWholeCollectionByExactName) {
    struct Case {
        const char* collection;
        const char* line;
    };
    const std::set<std::string> work = Names(work_);
    const std::set<std::string> set = Names(work_ / "set1");
    // The cases run in this order on one project. The first four must delete nothing and raise no
    // error, the last two delete a line and a whole collection.
    const Case cases[] = {
        {nullptr, "LINE02"}, {"", nullptr}, {"SET1", nullptr},  // names are compared exactly
        {"set1", "nope"},                                       // a line the collection does not hold
        {"set1", "LINE02"},  {"Grid1", ""},                     // an empty line name means the collection
    };
    for (const Case& c : cases) {
        // A std::string cannot be built from a null pointer, so null names get a text of their
        // own.
        SCOPED_TRACE(std::string(c.collection ? c.collection : "(null)") + " / " +
                     (c.line ? c.line : "(null)"));
        project_->DeleteItem(c.collection, c.line);
    }
    std::set<std::string> setLeft = set, workLeft = work;
    // One line is three files here, the GPS track among them; comparing whole sets of names also
    // reveals a file deleted too many.
    for (const char* name : {"LINE02.HD", "LINE02.DT1", "LINE02.GP2"}) setLeft.erase(name);
    workLeft.erase("Grid1");
    EXPECT_EQ(Names(work_ / "set1"), setLeft);
    EXPECT_EQ(Names(work_), workLeft);
    EXPECT_FALSE(project_->Collection("Grid1"));
    EXPECT_FALSE(project_->Exists("set1", "LINE02"));
    EXPECT_TRUE(project_->Exists("set1", "LINE03"));
    EXPECT_EQ(project_->CollectionsCount(), 1u);
    EXPECT_TRUE(project_->Layers()->GetLayers(gridId_).empty());
    EXPECT_FALSE(project_->Layers()->GetLayers(setId_).empty());
    EXPECT_TRUE(project_->IsChanged());

    // Unlike DeleteItem, which passes over an unknown collection silently, DeleteLine throws.
    try {
        project_->DeleteLine("nope", "LINE03");
        ADD_FAILURE() << "no error";
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), -1600);
        EXPECT_STREQ(e.what(), "Collection not found: nope");
    }
}

TEST_F(ProjectDelete, StoredFoldersOutsideTheirPlaceAreRefusedByEveryDelete) {
    // Beside the work folder: what a folder row of ".." or an absolute one would reach.
    Orlo::Testing::ScratchDir outside("orlo-delete-outside");
    // Has the name of a file that deleting "LINE02" removes, so a delete that followed the stored
    // folder would take it and change the listing.
    WriteFileBytes(outside.path() / "LINE02.HD", "someone else's line");
    WriteFileBytes(outside.path() / "keep.txt", "keep");
    // Every file of the work folder and beside it; the log and the database's shared-memory index,
    // which readers write to, left out.
    const std::string manifest =
        "cd " + Quoted(work_) + " && find . " + Quoted(outside.path()) +
        " -type f ! -name '*.log' ! -name '*-shm' -print0 | sort -z | xargs -0 sha256sum";
    const size_t collections = project_->CollectionsCount();

    // "" and "." lead to the work folder itself, ".." to its parent. An absolute path replaces the
    // work folder when joined to it, and "set1/../.." goes down one level and up two, again to the
    // parent.
    for (const std::string& folder : {std::string(""), std::string(".."), std::string("."),
                                      outside.path().string(), std::string("set1/../..")}) {
        SCOPED_TRACE("\"" + folder + "\"");
        StoreFolder(setId_, folder);
        // Taken after StoreFolder, whose own update changes the database file and would otherwise
        // count as a difference.
        const std::string before = RunCommand(manifest);
        // Two failed commands could give the same text and pass as "nothing changed", so a listing
        // that starts with "FAILED" stops the test.
        ASSERT_EQ(before.rfind("FAILED", 0), std::string::npos) << before;
        EXPECT_THROW(project_->DeleteLine("set1", "LINE02"), Orlo::CError);
        EXPECT_THROW(project_->DeleteItem("set1", "LINE03"), Orlo::CError);
        EXPECT_THROW(project_->DeleteCollection("set1"), Orlo::CError);
        EXPECT_THROW(project_->DeleteItem("set1", nullptr), Orlo::CError);
        // Compares checksums and not only names, so a refused delete may not have altered a file
        // either.
        EXPECT_EQ(RunCommand(manifest), before);
        EXPECT_EQ(project_->CollectionsCount(), collections);
        EXPECT_TRUE(project_->Collection("set1"));
        EXPECT_TRUE(project_->Exists("set1", "LINE02"));
    }
    // StoreFolder writes past the project, so only a delete that got through could have set this
    // flag.
    EXPECT_FALSE(project_->IsChanged());
}

TEST_F(ProjectDelete, DeletingTheLastGridWithSlicesResetsTheSliceValues) {
    // A reference to the project's own map: the entries made below are the ones the project works
    // with.
    auto& slices = Orlo::ProjectTestAccess::SliceInfo(*project_);
    slices[gridId_].count = 4;
    slices[gridId_].step = 0.25;
    Orlo::ProjectTestAccess::GridSettings(*project_)[gridId_].contrast = 3;
    // Index 2 is within the four slices set above.
    ASSERT_TRUE(project_->SetSliceIdx(2, true));
    int count = 0;
    ASSERT_EQ(project_->GetSliceIdx(count), 2);

    project_->DeleteCollection("Grid1");
    EXPECT_TRUE(slices.empty());
    EXPECT_TRUE(Orlo::ProjectTestAccess::GridSettings(*project_).empty());
    // With no grid left that has slices, the index goes back to -1 and the count, which held a
    // value from the call before, to 0.
    EXPECT_EQ(project_->GetSliceIdx(count), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(project_->GetSliceDepthStr(), "");
}

TEST_F(ProjectDelete, RenamingOntoATakenNameThrowsAndChangesNothing) {
    const std::set<std::string> work = Names(work_);
    struct Case {
        const char* from;
        const char* to;
        const char* error;
    };
    // A collection's own present name counts as taken too, so renaming "set1" to "set1" is an
    // error and not a silent success.
    const Case cases[] = {
        {"set1", "Grid1", "Collection set1 already exists."},
        {"set1", "set1", "Collection set1 already exists."},
        {"nope", "other", "Collection not found in list - internal consistency error: nope"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        try {
            project_->RenameCollection(c.from, c.to);
            ADD_FAILURE() << "no error";
        } catch (const Orlo::CError& e) {
            EXPECT_EQ(e.Code(), -1600);
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_EQ(Names(work_), work);
        EXPECT_EQ(project_->Collection("set1")->Id(), setId_);
    }
    // A folder of that name that is no collection is not taken over either.
    fs::create_directory(work_ / "loose");
    // No collection is called "loose", so here the folder on disk alone has to stop the rename.
    EXPECT_THROW(project_->RenameCollection("set1", "loose"), Orlo::CError);
    EXPECT_TRUE(project_->Collection("set1"));
    EXPECT_FALSE(project_->IsChanged());

    // The same project can still rename after the refusals. The folder moves with its files, the
    // id stays, and only now is the project marked as changed.
    EXPECT_TRUE(project_->RenameCollection("set1", "Survey"));
    EXPECT_FALSE(fs::exists(work_ / "set1"));
    EXPECT_TRUE(fs::is_regular_file(work_ / "Survey" / "LINE02.HD"));
    ASSERT_TRUE(project_->Collection("Survey"));
    EXPECT_EQ(project_->Collection("Survey")->Id(), setId_);
    EXPECT_TRUE(project_->IsChanged());
}

}  // namespace
}  // namespace ProjectTest
