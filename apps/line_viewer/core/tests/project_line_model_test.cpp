/*
 * Checks how line paths become labels, how long labels are shortened, and how the model keeps its
 * rows, placeholder and selection in step as labels are replaced.
 */
#include "apps/line_viewer/core/project_line_model.h"

#include <gtest/gtest.h>

#include <string>

namespace Trevan {
namespace {

TEST(LineLabel, FollowsTheCollectionFolders) {
    struct Case {
        const char* path;
        const char* label;
    };
    // Without a "linesets" or "grids" part the file name is dropped, so a line directly in the
    // root gets an empty label. GRIDS shows that case is ignored.
    const Case cases[] = {
        {"/w/linesets/Site A/LINE01.DT1", "Site A\\LINE01.DT1"},
        {"/w/Site A/LINE01.DT1", "Site A"},
        {"/w/.\\set1\\line 1.DT1", "set1"},
        {"/w/.\\linesets\\set1\\line 1.DT1", "set1\\line 1.DT1"},
        {"/w/GRIDS/g/a/L.DT1", "g\\a\\L.DT1"},
        {"/w/L.DT1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LineLabel(c.path, "/w"), c.label);
    }
}

TEST(ProjectLineModel, LongLabelsKeepTheirEnd) {
    const std::string whole(682, 'a');
    EXPECT_EQ(CProjectLineModel::ShownLabel(whole).size(), 682);
    // 683 characters, one too many: "..." and the last 679 make 682, and the leading b is lost.
    const std::string longer = "b" + std::string(682, 'c');
    const QString shown = CProjectLineModel::ShownLabel(longer);
    EXPECT_EQ(shown.size(), 682);
    EXPECT_EQ(shown, "..." + QString(679, 'c'));
}

TEST(ProjectLineModel, PlaceholderFollowsTheLinesAndIsSelected) {
    CProjectLineModel model;
    // Neither a row nor the -1 for no selection, so a missing signal shows.
    int signalled = -2;
    QObject::connect(&model, &CProjectLineModel::selectionChanged, [&](int row) { signalled = row; });
    model.SetLabels({"set1", "set2"});
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.Selection(), -1);
    model.AddPlaceholder();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(2)).toString(), CProjectLineModel::kPlaceholder);
    EXPECT_EQ(model.data(model.index(1)).toString(), "set2");
    EXPECT_EQ(model.Selection(), 2);
    EXPECT_EQ(signalled, 2);
    model.Select(7);
    EXPECT_EQ(model.Selection(), -1);
    // The second call adds no row but selects the placeholder again.
    model.AddPlaceholder();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.Selection(), 2);
    // Replacing the labels drops the placeholder too, so the next call adds it anew as row 0.
    model.SetLabels({});
    model.AddPlaceholder();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.LineRows(), 0);
}

}  // namespace
}  // namespace Trevan
