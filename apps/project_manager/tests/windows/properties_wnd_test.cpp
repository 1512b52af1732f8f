// The property panes' base: numbers printed to their width or precision, group states kept between
// fills, the find-or-make operations, option lists, deleting by position, the header and the
// expand-all command.

#include "apps/project_manager/panes/properties_wnd.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QToolBar>
#include <QTreeWidget>

#include "testing/ui/modal_script.h"

namespace Orlo::ProjectManager {
namespace {

// Integers are padded to the width, floating-point values printed to the precision, in the "C"
// notation; anything else (text, lists of options) as the grid shows it.
TEST(NumericPropertyTest, PrintsToWidthOrPrecision) {
    const struct {
        QVariant value;
        int widthOrPrecision;
        const char* shown;
    } cases[] = {
        {QVariant(2.5), 3, "2.500"},
        {QVariant(7), 4, "   7"},
        {QVariant(-7), 0, "-7"},
        {QVariant::fromValue<qint16>(-3), 3, " -3"},
        {QVariant::fromValue<quint16>(65535), 2, "65535"},
        {QVariant(4000000000u), 11, " 4000000000"},
        {QVariant(6.0f), 3, "6.000"},
        {QVariant(1234.56789), 1, "1234.6"},
        {QVariant(QStringLiteral("12.5")), 3, "12.5"},
        {QVariant(true), 3, "True"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const CORLOPropertyGridProperty property(QStringLiteral("p"), c.value, QString(), c.widthOrPrecision);
        EXPECT_EQ(property.FormatProperty(), QString::fromLatin1(c.shown));
    }
    // A number picked from a list of options shows as the grid shows it.
    CORLOPropertyGridProperty listed(QStringLiteral("p"), QVariant(2.5), QString(), 3);
    listed.AddOption(QStringLiteral("2.5"));
    EXPECT_EQ(listed.FormatProperty(), "2.5");
}

/// A pane with two groups: "Open" expanded by default, "Shut" collapsed; "Extra" only when asked for.
class TwoGroupPane : public CPropertiesWnd {
public:
    void Populate(int flag) override {
        const bool hadStates = BeginFill();
        if (flag != 0) return;
        for (const auto& [name, expanded] : {std::pair{"Open", true}, std::pair{"Shut", false}}) {
            auto group = std::make_unique<Ui::PropertyGridProperty>(QString::fromLatin1(name));
            group->AddSubItem(MakeReadOnlyProperty(QStringLiteral("row"), QStringLiteral("v"), QString()));
            AddGroup(std::move(group), hadStates, expanded);
        }
        if (withExtra) {
            auto group = std::make_unique<Ui::PropertyGridProperty>(QStringLiteral("Extra"));
            group->AddSubItem(MakeReadOnlyProperty(QStringLiteral("row"), QStringLiteral("v"), QString()));
            AddGroup(std::move(group), hadStates, true);
        }
    }
    QToolBar* Bar() { return MakeToolBar(); }
    bool withExtra = false;
};

class PropertiesWndTest : public Testing::ApplicationTest {
protected:
    void SetUp() override { ASSERT_TRUE(pane_.CreatePane()); }

    bool Expanded(const char* group) const {
        for (int i = 0; i < pane_.Grid().GetPropertyCount(); ++i)
            if (pane_.Grid().GetProperty(i)->Name() == QString::fromLatin1(group))
                return pane_.Grid().GetProperty(i)->IsExpanded();
        ADD_FAILURE() << group << " is not in the grid";
        return false;
    }

    TwoGroupPane pane_;
};

// The first fill uses each group's default; later fills keep what the user left, and a group never
// recorded before comes collapsed.
TEST_F(PropertiesWndTest, FirstFillUsesDefaultsLaterFillsKeepStates) {
    EXPECT_TRUE(Expanded("Open"));
    EXPECT_FALSE(Expanded("Shut"));
    pane_.Grid().GetProperty(0)->Expand(false);
    pane_.Grid().GetProperty(1)->Expand(true);
    pane_.withExtra = true;
    pane_.Populate(0);
    EXPECT_FALSE(Expanded("Open"));
    EXPECT_TRUE(Expanded("Shut"));
    EXPECT_FALSE(Expanded("Extra"));
    bool recorded = true;
    EXPECT_FALSE(pane_.GroupState(QStringLiteral("Extra"), &recorded));
    EXPECT_FALSE(recorded);

    // An empty fill records the states and shows nothing; the next fill still has them.
    pane_.Populate(1);
    EXPECT_EQ(pane_.Grid().GetPropertyCount(), 0);
    pane_.Populate(0);
    EXPECT_FALSE(Expanded("Open"));
    EXPECT_TRUE(Expanded("Shut"));
}

// Finding by id: a group found gets the new description; a number found is left as it was; an option
// list found gets the new options. What is not found is made with the id as its data word.
TEST_F(PropertiesWndTest, FindOrMakeLeavesFoundNumbersUnchanged) {
    Ui::PropertyGridProperty* found = nullptr;
    std::unique_ptr<Ui::PropertyGridProperty> made;
    EXPECT_FALSE(pane_.FindOrMakeGroup(found, made, 10, QStringLiteral("G"), QStringLiteral("first")));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsGroup());
    EXPECT_EQ(made->Data(), 10u);
    Ui::PropertyGridProperty& group = *made;
    pane_.Grid().AddProperty(std::move(made));

    EXPECT_FALSE(pane_.FindOrMakeNumber(found, made, 11, QStringLiteral("n"), 1.25, QStringLiteral("d"), 2));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Data(), 11u);
    EXPECT_EQ(made->FormatProperty(), "1.25");
    EXPECT_TRUE(made->AllowEdit());
    group.AddSubItem(std::move(made));

    EXPECT_TRUE(pane_.FindOrMakeGroup(found, made, 10, QStringLiteral("other"), QStringLiteral("second")));
    EXPECT_FALSE(made);
    EXPECT_EQ(found, &group);
    EXPECT_EQ(group.Description(), "second");

    EXPECT_TRUE(pane_.FindOrMakeNumber(found, made, 11, QStringLiteral("m"), 9.0, QStringLiteral("e"), 5));
    EXPECT_FALSE(made);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Name(), "n");
    EXPECT_EQ(found->Value(), QVariant(1.25));
    EXPECT_EQ(found->Description(), "d");
    EXPECT_EQ(found->FormatProperty(), "1.25");

    const QStringList options{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_FALSE(pane_.FindOrMakeOptionList(found, made, 12, QStringLiteral("o"), QString(), options, 1));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Value(), QVariant(QStringLiteral("b")));
    group.AddSubItem(std::move(made));
    EXPECT_TRUE(pane_.FindOrMakeOptionList(found, made, 12, QStringLiteral("o"), QString(),
                                           {QStringLiteral("x"), QStringLiteral("y")}, 0));
    EXPECT_EQ(found->Options(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(found->Value(), QVariant(QStringLiteral("x")));
}

// SetOptions replaces the options; a selected index outside them leaves the value as it was.
TEST_F(PropertiesWndTest, SetOptionsSelectsOnlyAnIndexInside) {
    const QStringList options{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    for (const int selected : {-1, 3, 1}) {
        SCOPED_TRACE(selected);
        Ui::PropertyGridProperty property(QStringLiteral("p"), QStringLiteral("old"), QString());
        property.AddOption(QStringLiteral("gone"));
        pane_.SetOptions(property, QStringLiteral("p"), QString(), options, selected);
        EXPECT_EQ(property.Options(), options);
        EXPECT_EQ(property.Value(),
                  selected == 1 ? QVariant(QStringLiteral("b")) : QVariant(QStringLiteral("old")));
    }
}

// DeleteProperty takes a top-level position: a negative one does nothing, one past the end resets it
// to 0; a deleted property leaves the others and the position at 0.
TEST_F(PropertiesWndTest, DeletesByTopLevelPosition) {
    const struct {
        int position;
        bool deleted;
        int positionAfter;
        int countAfter;
    } cases[] = {{-1, false, -1, 2}, {2, false, 0, 2}, {1, true, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        pane_.Populate(0);
        int position = c.position;
        EXPECT_EQ(pane_.DeleteProperty(position, true, true), c.deleted);
        EXPECT_EQ(position, c.positionAfter);
        EXPECT_EQ(pane_.Grid().GetPropertyCount(), c.countAfter);
        EXPECT_EQ(pane_.Grid().GetProperty(0)->Name(), "Open");
    }
}

// The header shows "Line:" and the line; hiding it resets the captions; only the first showing lays
// the pane out again.
TEST_F(PropertiesWndTest, LineHeaderShowsAndHides) {
    QTreeWidget* tree = pane_.Grid().Tree();
    EXPECT_TRUE(pane_.HeaderResizePending());
    pane_.ShowLineHeader(QStringLiteral("LINE02"));
    EXPECT_FALSE(pane_.HeaderResizePending());
    EXPECT_FALSE(tree->isHeaderHidden());
    EXPECT_EQ(tree->headerItem()->text(0), "Line:");
    EXPECT_EQ(tree->headerItem()->text(1), "LINE02");
    pane_.HideHeader();
    EXPECT_TRUE(tree->isHeaderHidden());
    EXPECT_EQ(tree->headerItem()->text(0), "Property");
    EXPECT_EQ(tree->headerItem()->text(1), "Value");
}

// The expand-all button collapses every group first, then expands them; it needs a document.
TEST_F(PropertiesWndTest, ExpandAllAlternates) {
    QToolBar* bar = pane_.Bar();
    ASSERT_NE(bar, nullptr);
    QAction* button = bar->findChild<QAction*>(QStringLiteral("expandAll"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "Expand/Collapse All");
    EXPECT_FALSE(button->isEnabled());  // no document
    pane_.ToggleExpandAll();
    EXPECT_FALSE(Expanded("Open"));
    EXPECT_FALSE(Expanded("Shut"));
    pane_.ToggleExpandAll();
    EXPECT_TRUE(Expanded("Open"));
    EXPECT_TRUE(Expanded("Shut"));
}

}  // namespace
}  // namespace Orlo::ProjectManager
