// New collections: the folder, the record, the cache entry and the layers, numbered names, and names
// that are refused.

#include <set>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/layer.h"
#include "project/tests/project_fixture.h"

namespace ProjectTest {
namespace {

using Orlo::DB::ELayerContentType;

/// Every file and folder below the folder, relative to it.
std::set<std::string> Tree(const fs::path& folder) {
    // Folder iteration has no fixed order; a sorted set of relative names lets two snapshots be
    // compared directly.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).string());
    return names;
}

// Starts from the opened fixture project, which already holds the collections set1 and Grid1; the
// tests rely on those names being taken.
class ProjectNewCollection : public OpenFixtureTest {};

TEST_F(ProjectNewCollection, MakesFolderRecordCacheEntryAndLayersAndNumbersATakenName) {
    // A project just opened counts as unchanged, so the change seen further down comes from the
    // new collections.
    ASSERT_FALSE(project_->IsChanged());
    const size_t before = project_->CollectionsCount();
    // A free name is used as it is and numbering starts at 2: the second New Lineset becomes New
    // Lineset (2), and Grid1, taken by the fixture, becomes Grid1 (2).
    const int first = project_->NewCollection(Orlo::COLLECTION_LINESET, "New Lineset", Orlo::CB_RENAME_NEW);
    const int second = project_->NewCollection(Orlo::COLLECTION_LINESET, "New Lineset", Orlo::CB_RENAME_NEW);
    const int grid = project_->NewCollection(Orlo::COLLECTION_GRID, "Grid1", Orlo::CB_RENAME_NEW);
    // A new collection's id is above zero, as 0 is the answer for a refused name.
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_GT(grid, 0);
    EXPECT_TRUE(project_->IsChanged());
    EXPECT_EQ(project_->CollectionsCount(), before + 3);

    const struct {
        int id;
        const char* name;
        Orlo::CollectionType type;
    } cases[] = {{first, "New Lineset", Orlo::COLLECTION_LINESET},
                 {second, "New Lineset (2)", Orlo::COLLECTION_LINESET},
                 {grid, "Grid1 (2)", Orlo::COLLECTION_GRID}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(fs::is_directory(work_ / c.name));
        EXPECT_TRUE(fs::is_empty(work_ / c.name));
        const auto cached = project_->Collection(c.name);
        ASSERT_TRUE(cached);
        EXPECT_EQ(cached->Id(), c.id);
        // The layers of a lineset, and a grid's slice layer besides.
        const auto layers = project_->Layers()->GetLayers(c.id);
        EXPECT_EQ(layers.size(), c.type == Orlo::COLLECTION_GRID ? 6u : 5u);
        EXPECT_EQ(project_->Layers()->GetLayer(c.id, Orlo::DB::LAYER_CONTENT_PCD_SLICE) != nullptr,
                  c.type == Orlo::COLLECTION_GRID);
    }

    // What was written, read back from the database: kind, folder and storage units in metres.
    project_->FlushCollectionCache();
    // With the cache flushed, each record is built anew from its row, so a value that was set only
    // in memory would show up here. The stored folder is relative to the work folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Orlo::DB::CDBCollection stored(*project_->DB(), c.id);
        EXPECT_EQ(stored.Name(), fs::path(c.name));
        EXPECT_EQ(stored.Type(), c.type);
        EXPECT_EQ(stored.Folder(), fs::path(c.name));
        ASSERT_TRUE(stored.CoordinateSystem());
        EXPECT_EQ(static_cast<int>(stored.CoordinateSystem()->StorageUnits()), 1);
    }
}

TEST_F(ProjectNewCollection, RefusesTakenAndEscapingNamesWithoutTouchingAnything) {
    // Outside the work folder: a sibling that an escaping name could reach.
    const fs::path outside = work_.parent_path() / "x";
    const std::set<std::string> tree = Tree(work_);
    const size_t before = project_->CollectionsCount();
    // A taken name is refused under both behaviours that do not rename, even CB_OVERWRITE. The
    // others are refused although renaming is allowed: empty, the folder itself or its parent, an
    // absolute path, and names with a slash or a backslash, which Linux would accept as an
    // ordinary character.
    const struct {
        const char* name;
        Orlo::CopyBehaviour behaviour;
    } cases[] = {{"set1", Orlo::CB_DONT_OVERWRITE}, {"set1", Orlo::CB_OVERWRITE},
                 {"", Orlo::CB_RENAME_NEW},         {".", Orlo::CB_RENAME_NEW},
                 {"..", Orlo::CB_RENAME_NEW},       {"../x", Orlo::CB_RENAME_NEW},
                 {"..\\x", Orlo::CB_RENAME_NEW},    {"/tmp/orlo-new-collection-x", Orlo::CB_RENAME_NEW},
                 {"a/b", Orlo::CB_RENAME_NEW}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.name + "\" behaviour " + std::to_string(c.behaviour));
        EXPECT_EQ(project_->NewCollection(Orlo::COLLECTION_LINESET, c.name, c.behaviour), 0);
        // Checked after each name, so that a half-made collection is pinned on the name that
        // caused it.
        EXPECT_EQ(project_->CollectionsCount(), before);
        EXPECT_EQ(Tree(work_), tree);
    }
    // The tree snapshot covers the work folder alone, so the two places that ../x and the absolute
    // path point to are looked at separately.
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists("/tmp/orlo-new-collection-x"));
    EXPECT_FALSE(project_->IsChanged());
}

}  // namespace
}  // namespace ProjectTest
