// The project buffer's tables and the naming and look-up of project items.

#include <set>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "project/tests/project_fixture.h"

namespace ProjectTest {
namespace {

using Orlo::CError;
using Orlo::ProjectBuffer;

/// The buffer with its protected test open to the tests.
class TestBuffer : public ProjectBuffer {
public:
    using ProjectBuffer::IsWatched;
};

// The two helpers pass the same messenger, version and defaults each time, so calls differ just in
// buffer, observer and path, the things that decide who watches what.
class ProjectBufferTest : public ProjectTestBase {
protected:
    std::shared_ptr<Orlo::Project> Create(TestBuffer& buffer, Observer& observer, const fs::path& path) {
        return buffer.CreateProject(observer, path.string(), messenger_, kVersion, false, kDefaults, nullptr);
    }
    std::shared_ptr<Orlo::Project> Open(TestBuffer& buffer, Observer& observer, const fs::path& path) {
        return buffer.OpenProject(observer, path.string(), messenger_, kVersion, false, kDefaults, nullptr);
    }
    /// A saved empty project at the path.
    void Saved(const fs::path& path) {
        // The project is a local, so this handle is gone before the caller opens the path through
        // a buffer. A failing ASSERT here ends just this helper, and the calling test runs on.
        auto project = NewProject();
        ASSERT_TRUE(project->Create(path, "VADRO_Project", kVersion, kDefaults, nullptr));
        ASSERT_TRUE(project->Save());
    }
};

TEST_F(ProjectBufferTest, OpenTwiceByOneObserverIsEmptyAndCreateOnAWatchedPathIsRefused) {
    const fs::path qrb = Container("watched.qrb");
    Saved(qrb);
    TestBuffer buffer;
    // Held in a variable so that the project is still in use during the second open. That one
    // gives an empty pointer instead of throwing, and the buffer keeps its single entry.
    auto project = Open(buffer, observer_, qrb);
    ASSERT_TRUE(project);
    EXPECT_FALSE(Open(buffer, observer_, qrb));
    EXPECT_EQ(buffer.Projects().size(), 1u);

    // Creating is stricter than opening: the path is refused with an exception even though the
    // caller is the observer that already watches it.
    try {
        Create(buffer, observer_, qrb);
        FAIL() << "a watched path was created again";
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), -1600);
        EXPECT_EQ(e.Severity(), 3);
        EXPECT_STREQ(e.what(), "Could not create new project - already exists");
        EXPECT_STREQ(e.Source(), "project_buffer");
    }
    // This was the one observer of the path, so its leaving empties the buffer as well.
    buffer.DeleteProject(observer_, project);
    EXPECT_TRUE(buffer.Projects().empty());
}

TEST_F(ProjectBufferTest, FailedOpenIsReportedAndLeavesNoWatchSoTheObserverMayRetry) {
    TestBuffer buffer;
    const fs::path missing = Container("missing.qrb");
    const fs::path broken = Container("broken.qrb");
    // The second way to fail: the file exists but its content cannot be opened as a project,
    // whereas the first path has no file at all.
    Orlo::Testing::WriteFileBytes(broken, "not an archive");
    for (const fs::path& path : {missing, broken}) {
        SCOPED_TRACE(path.string());
        // The second round is the real check. A watch left by the first failure would turn the
        // retry into a repeated open, which returns an empty pointer without throwing, and
        // ADD_FAILURE would report it.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                Open(buffer, observer_, path);
                ADD_FAILURE() << "a failed open was handed out as a project";
            } catch (const CError& e) {
                EXPECT_EQ(e.Code(), -1600);
                // With start position 0, rfind can match at the very beginning or not at all, so
                // this tests the prefix of the message; the text after it varies with the cause.
                EXPECT_EQ(std::string(e.what()).rfind("Could not open project: ", 0), 0u) << e.what();
                EXPECT_NE(std::string(e.what()).find(" Err No: "), std::string::npos) << e.what();
            }
            EXPECT_EQ(buffer.FindObserverByObject(path.string()), nullptr);
            EXPECT_TRUE(buffer.Projects().empty());
        }
    }
    // Once the file is there, the same observer opens it.
    Saved(missing);
    EXPECT_TRUE(Open(buffer, observer_, missing));
}

TEST_F(ProjectBufferTest, WatchesOfTwoObserversRenameAndObjectStrings) {
    const fs::path qrb = Container("shared.qrb");
    TestBuffer buffer;
    Observer second(2);
    auto project = Create(buffer, observer_, qrb);
    ASSERT_TRUE(project);
    // Taken from the project and not from qrb, because the buffer files its entries under
    // ProjectPath().
    const std::string key = project->ProjectPath().string();
    EXPECT_TRUE(buffer.GetProject(second, key));
    // The entry was handed over: a second look finds it empty.
    EXPECT_FALSE(buffer.GetProject(second, key));

    // Renaming away from a name another observer watches fails and leaves the caller without a watch.
    EXPECT_FALSE(buffer.RenameObject(second, "other", key.c_str(), nullptr, nullptr));
    EXPECT_EQ(buffer.FindObserverByObject("other"), nullptr);
    // The pointer is empty again, but the call gives the second observer back the watch it lost in
    // the failed rename. The checks after the drop below depend on that watch.
    ASSERT_FALSE(buffer.GetProject(second, key));

    // Dropping leaves the other observer's watch; the project stays buffered.
    EXPECT_FALSE(buffer.DropProject(observer_, project));
    EXPECT_NE(buffer.FindObserverByObject(key), nullptr);
    EXPECT_EQ(buffer.Projects().count(key), 1u);
    // A watch covers what lies beneath the path, so key + "/line" counts as watched. Sharing the
    // leading text is not enough: key + "x" is a different name.
    EXPECT_TRUE(buffer.IsWatched(key + "/line"));
    EXPECT_FALSE(buffer.IsWatched(key + "x"));

    // The same kind of rename that failed above now succeeds, since the first observer has dropped
    // its watch and the second is alone on the key.
    EXPECT_TRUE(buffer.RenameObject(second, "third", key.c_str(), nullptr, nullptr));
    EXPECT_NE(buffer.FindObserverByObject("third"), nullptr);
    // A third part without a second is ignored in object strings.
    EXPECT_TRUE(buffer.RenameObject(second, "c", "third", nullptr, nullptr));
    EXPECT_NE(buffer.FindObserverByObject("c"), nullptr);
    // With a second part given, the new name takes the place behind the first part: "b" with the
    // parts "c" and "a" gives the object string "c/b", not "b".
    EXPECT_TRUE(buffer.RenameObject(second, "b", "c", "a", nullptr));
    EXPECT_NE(buffer.FindObserverByObject("c/b"), nullptr);
    buffer.DeleteProject(observer_, project);
}

TEST_F(ProjectBufferTest, ASavedAsProjectIsFiledUnderItsNewNameAndLetGoThere) {
    TestBuffer buffer;
    auto project = Create(buffer, observer_, Container("before.qrb"));
    ASSERT_TRUE(project);
    const std::string before = project->ProjectPath().string();
    const std::string after = Container("after.qrb").string();
    // Two steps in this order: the observer's watch moves to the new path, then the project takes
    // the new name. The old key must be gone afterwards, and at() throws if the new one is
    // missing.
    ASSERT_TRUE(buffer.RenameObject(observer_, after, before.c_str(), nullptr, nullptr));
    ASSERT_TRUE(project->ProjectName(after));
    EXPECT_EQ(buffer.Projects().count(before), 0u);
    EXPECT_EQ(buffer.Projects().at(project->ProjectPath().string()), project);
    // Closing lets the project go: nothing is left to hold it, its work folder or the current folder.
    buffer.DeleteProject(observer_, project);
    EXPECT_TRUE(buffer.Projects().empty());
}

/// Names taken, by text.
class Taken : public Orlo::IExists {
public:
    explicit Taken(std::set<std::string> names) : names_(std::move(names)) {}
    // Compares the whole path text with the set and never looks at the disk, so the naming cases
    // need no files.
    bool _exists(const fs::path& path) const override { return names_.count(path.string()) > 0; }

private:
    std::set<std::string> names_;
};

TEST(ProjectNaming, DefaultProjectNamesAreNumbered) {
    // Numbering goes on from the highest number taken and does not fill gaps: with the plain name,
    // (5) and (6) taken the result is (7), not (2). A lone (5) gives (6) although the plain name
    // is free.
    const struct {
        std::set<std::string> taken;
        const char* expected;
    } cases[] = {
        {{}, "New Project"},
        {{"New Project"}, "New Project (2)"},
        {{"New Project", "New Project (2)"}, "New Project (3)"},
        {{"New Project (5)"}, "New Project (6)"},
        {{"New Project", "New Project (5)", "New Project (6)"}, "New Project (7)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // A null name and an empty one both ask for a default name and must agree.
        EXPECT_EQ(Orlo::Project::DetermineFilename(nullptr, Taken(c.taken)), fs::path(c.expected));
        EXPECT_EQ(Orlo::Project::DetermineFilename("", Taken(c.taken)), fs::path(c.expected));
    }
    // A file name (existing or not) is used as given.
    EXPECT_EQ(Orlo::Project::DetermineFilename("/nowhere/x.qrb", Taken({"/nowhere/x.qrb"})),
              fs::path("/nowhere/x.qrb"));
}

TEST_F(ProjectBufferTest, ItemsAreFoundByIdInBothFormsAndCollectionsByName) {
    auto project = NewProject();
    ASSERT_TRUE(project->Create(Container("items.qrb"), "VADRO_Project", kVersion, kDefaults, nullptr));
    // The records go straight into the database and get the ids 1, 2 and 3 in this order; the
    // checks below rely on Beta being 2 and Gamma 3.
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        Orlo::DB::CDBCollection(*project->DB(), 1, name, Orlo::COLLECTION_LINESET).Write();
    // The rows were written past the project's collection cache, so it is emptied before the
    // project is asked about them.
    project->FlushCollectionCache();
    EXPECT_EQ(project->CollectionsCount(), 3u);

    // A negative id means a collection: -3 finds collection 3. The line starts at 42 to show that
    // such a look-up leaves it alone.
    int collection = 0, line = 42;
    EXPECT_TRUE(project->FindItem(collection, line, -3));
    EXPECT_EQ(collection, 3);
    EXPECT_EQ(line, 42);
    std::shared_ptr<Orlo::DB::CDBCollection> found;
    std::shared_ptr<Orlo::DB::CDBGprLine> foundLine;
    EXPECT_TRUE(project->FindItem(found, foundLine, -3));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Name(), fs::path("Gamma"));
    EXPECT_FALSE(foundLine);

    // A missing collection: false by the database, true with an empty pointer through the cache.
    collection = 0;
    EXPECT_FALSE(project->FindItem(collection, line, -7));
    EXPECT_EQ(collection, 0);
    // The pointer still holds Gamma from the look-up above, so this also shows that it is cleared.
    // Callers of this form must test the pointer as well as the result.
    EXPECT_TRUE(project->FindItem(found, foundLine, -7));
    EXPECT_FALSE(found);
    // Zero, and a positive id with nothing behind it, fail outright, unlike the missing collection
    // before.
    EXPECT_FALSE(project->FindItem(found, foundLine, 0));
    EXPECT_FALSE(project->FindItem(found, foundLine, 99));

    // Names: the cache by exact name without filling it, FindCollection ignoring case after filling it.
    project->FlushCollectionCache();
    EXPECT_FALSE(project->Collection(std::string("Beta")));
    // Filling the cache here is what lets the exact look-up of "Beta" succeed two lines on, after
    // it failed on the flushed cache.
    ASSERT_TRUE(project->FindCollection("bETA"));
    EXPECT_EQ(project->FindCollection("bETA")->Id(), 2);
    EXPECT_TRUE(project->Collection(std::string("Beta")));
    EXPECT_TRUE(project->Exists("Beta", nullptr));
    EXPECT_FALSE(project->Exists("Delta", nullptr));
    EXPECT_TRUE(project->Exists(2, 0));
    EXPECT_FALSE(project->Exists(9, 0));
    EXPECT_EQ(project->LineCount(), 0u);
    EXPECT_EQ(project->LineCount("Beta"), 0u);
    std::list<std::string> paths;
    // No lines were added, so the list stays empty while the result is INT32_MAX; the return value
    // is not the number of paths found.
    EXPECT_EQ(project->GetLinePaths(paths, "GPS"), INT32_MAX);
    EXPECT_TRUE(paths.empty());
}

}  // namespace
}  // namespace ProjectTest
