// The property grid: rows that follow their properties, finding by data word, deleting, expanding, the
// header and description line, and edits through the value column's editors.

#include "platform/ui/property_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>

namespace Orlo::Ui {
namespace {

/// One application for the whole run, made before the first suite and ended after the last, so that
/// every suite of this program shares it and what it holds is freed before the program exits.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "orlo_ui_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(std::make_unique<ApplicationEnvironment>().release());

class PropertyGridTest : public ::testing::Test {
protected:
    /// A group "G" (data 1) holding "a" (data 2, with a sub-item "a.x", data 4) and "b" (data 3); then a
    /// group "H" whose first row also carries data 3.
    void Fill() {
        auto g = std::make_unique<PropertyGridProperty>(QStringLiteral("G"), 1);
        auto a = std::make_unique<PropertyGridProperty>(QStringLiteral("a"), QVariant(1.5),
                                                        QStringLiteral("A"), 2);
        a->AddSubItem(std::make_unique<PropertyGridProperty>(QStringLiteral("a.x"),
                                                             QVariant(QStringLiteral("x")), QString(), 4));
        g->AddSubItem(std::move(a));
        g->AddSubItem(std::make_unique<PropertyGridProperty>(QStringLiteral("b"), QVariant(7), QString(), 3));
        auto h = std::make_unique<PropertyGridProperty>(QStringLiteral("H"), 5);
        h->AddSubItem(std::make_unique<PropertyGridProperty>(QStringLiteral("c"),
                                                             QVariant(QStringLiteral("t")), QString(), 3));
        grid_.AddProperty(std::move(g));
        grid_.AddProperty(std::move(h));
    }
    QTreeWidgetItem* Row(const PropertyGridProperty* property) const {
        QTreeWidgetItemIterator it(grid_.Tree());
        for (; *it; ++it)
            if (PropertyGrid::PropertyOf(*it) == property) return *it;
        return nullptr;
    }

    PropertyGrid grid_;
};

// The first property in grid order (each before its sub-items) answers a data word; nothing answers an
// unknown one.
TEST_F(PropertyGridTest, FindsFirstPropertyByDataDepthFirst) {
    Fill();
    const struct {
        std::uintptr_t data;
        const char* name;
    } cases[] = {{1, "G"}, {2, "a"}, {4, "a.x"}, {3, "b"}, {5, "H"}, {9, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const PropertyGridProperty* found = grid_.FindItemByData(c.data);
        if (!c.name) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Name(), QString::fromLatin1(c.name));
    }
}

// Rows show what their properties hold and follow later changes; groups span both columns.
TEST_F(PropertyGridTest, RowsFollowTheirProperties) {
    Fill();
    PropertyGridProperty* b = grid_.FindItemByData(3);
    ASSERT_NE(Row(b), nullptr);
    EXPECT_EQ(Row(b)->text(0), "b");
    EXPECT_EQ(Row(b)->text(1), "7");
    b->SetValue(true);
    b->SetName(QStringLiteral("flag"));
    EXPECT_EQ(Row(b)->text(0), "flag");
    EXPECT_EQ(Row(b)->text(1), "True");
    b->Enable(false);
    EXPECT_FALSE(Row(b)->flags() & Qt::ItemIsEnabled);
    b->Show(false);
    EXPECT_TRUE(Row(b)->isHidden());

    // A sub-item added to a property already in the grid gets its row too.
    PropertyGridProperty* h = grid_.FindItemByData(5);
    h->AddSubItem(std::make_unique<PropertyGridProperty>(QStringLiteral("late"), QVariant(2), QString(), 8));
    ASSERT_NE(Row(grid_.FindItemByData(8)), nullptr);
    EXPECT_EQ(Row(grid_.FindItemByData(8))->parent(), Row(h));
    EXPECT_TRUE(Row(h)->isFirstColumnSpanned());
}

// Deleting takes only top-level properties; the rest of the grid stays, and so does a refused one.
TEST_F(PropertyGridTest, DeletesOnlyTopLevelProperties) {
    Fill();
    PropertyGridProperty* sub = grid_.FindItemByData(2);
    EXPECT_FALSE(grid_.DeleteProperty(sub));
    EXPECT_FALSE(grid_.DeleteProperty(nullptr));
    EXPECT_EQ(grid_.FindItemByData(2), sub);
    grid_.SetCurrentProperty(grid_.GetProperty(0));
    EXPECT_TRUE(grid_.DeleteProperty(grid_.GetProperty(0)));
    ASSERT_EQ(grid_.GetPropertyCount(), 1);
    EXPECT_EQ(grid_.GetProperty(0)->Name(), "H");
    EXPECT_EQ(grid_.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(grid_.FindItemByData(2), nullptr);
    grid_.RemoveAll();
    EXPECT_EQ(grid_.Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(grid_.GetPropertyCount(), 0);
}

// The property's expanded state and its row's agree both ways: set in code, or changed by the user.
TEST_F(PropertyGridTest, ExpandedStateFollowsTheRows) {
    Fill();
    PropertyGridProperty* g = grid_.GetProperty(0);
    EXPECT_TRUE(Row(g)->isExpanded());
    g->Expand(false);
    EXPECT_FALSE(Row(g)->isExpanded());
    Row(g)->setExpanded(true);  // as a click on the row's box does
    EXPECT_TRUE(g->IsExpanded());
    grid_.ExpandAll(false);
    for (const std::uintptr_t data : {1, 2, 5}) {
        SCOPED_TRACE(data);
        EXPECT_FALSE(grid_.FindItemByData(data)->IsExpanded());
        EXPECT_FALSE(Row(grid_.FindItemByData(data))->isExpanded());
    }
    // A property made collapsed keeps that when it enters the grid.
    auto closed = std::make_unique<PropertyGridProperty>(QStringLiteral("K"), 6);
    closed->AddSubItem(std::make_unique<PropertyGridProperty>(QStringLiteral("k"), QVariant(1), QString()));
    closed->Expand(false);
    grid_.AddProperty(std::move(closed));
    EXPECT_FALSE(Row(grid_.FindItemByData(6))->isExpanded());
}

// The header shows two captions or none (back to "Property" and "Value"); the description line names
// the current row and says what it is.
TEST_F(PropertyGridTest, HeaderAndDescriptionLine) {
    Fill();
    grid_.EnableHeaderCtrl(true, QStringLiteral("Line:"), QStringLiteral("LINE01"));
    EXPECT_FALSE(grid_.Tree()->isHeaderHidden());
    EXPECT_EQ(grid_.Tree()->headerItem()->text(0), "Line:");
    EXPECT_EQ(grid_.Tree()->headerItem()->text(1), "LINE01");
    grid_.EnableHeaderCtrl(false);
    EXPECT_TRUE(grid_.Tree()->isHeaderHidden());
    EXPECT_EQ(grid_.Tree()->headerItem()->text(0), "Property");
    EXPECT_EQ(grid_.Tree()->headerItem()->text(1), "Value");

    grid_.EnableDescriptionArea(true);
    QSignalSpy current(&grid_, &PropertyGrid::currentPropertyChanged);
    grid_.SetCurrentProperty(grid_.FindItemByData(2));
    EXPECT_EQ(grid_.CurrentProperty(), grid_.FindItemByData(2));
    EXPECT_EQ(current.count(), 1);
    EXPECT_TRUE(grid_.DescriptionArea()->text().contains("<b>a</b>"));
    EXPECT_TRUE(grid_.DescriptionArea()->text().contains("A"));
    grid_.FindItemByData(2)->SetDescription(QStringLiteral("<new>"));
    EXPECT_TRUE(grid_.DescriptionArea()->text().contains("&lt;new&gt;"));
}

// An edit keeps the value's type: numbers are read back as numbers (a text that is none changes
// nothing), the change is signalled once and marked in bold when the grid marks changes.
TEST_F(PropertyGridTest, EditsKeepTheValueType) {
    struct SCase {
        QVariant before;
        QString typed;
        QVariant after;  ///< invalid: refused
    } cases[] = {
        {QVariant(1.5), QStringLiteral(" 2.25 "), QVariant(2.25)},
        {QVariant(1.5f), QStringLiteral("3"), QVariant(3.0f)},
        {QVariant(7), QStringLiteral("-12"), QVariant(-12)},
        {QVariant(7u), QStringLiteral("-1"), QVariant()},
        {QVariant::fromValue<qint16>(1), QStringLiteral("70000"), QVariant()},
        {QVariant(7), QStringLiteral("seven"), QVariant()},
        {QVariant(false), QStringLiteral("true"), QVariant(true)},
        {QVariant(QStringLiteral("a")), QStringLiteral(" b "), QVariant(QStringLiteral(" b "))},
    };
    grid_.MarkModifiedProperties(true);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        grid_.RemoveAll();
        grid_.AddProperty(
            std::make_unique<PropertyGridProperty>(QStringLiteral("p"), c.before, QString(), 1));
        PropertyGridProperty* p = grid_.GetProperty(0);
        QSignalSpy changed(&grid_, &PropertyGrid::propertyChanged);
        EXPECT_EQ(grid_.CommitValue(p, c.typed), c.after.isValid());
        const QVariant expected = c.after.isValid() ? c.after : c.before;
        EXPECT_EQ(p->Value().typeId(), expected.typeId());
        EXPECT_EQ(p->Value(), expected);
        EXPECT_EQ(changed.count(), c.after.isValid() ? 1 : 0);
        EXPECT_EQ(p->IsModified(), c.after.isValid());
        EXPECT_EQ(Row(p)->font(1).bold(), c.after.isValid());
    }
}

// The value column's editor fits the property: a list for options (typed text only where editing is
// allowed), a line for a value, none for a read-only value or a group; the edit reaches the property.
TEST_F(PropertyGridTest, EditorsFitTheProperty) {
    auto options = std::make_unique<PropertyGridProperty>(QStringLiteral("o"), QVariant(QStringLiteral("b")),
                                                          QString(), 1);
    for (const char* option : {"a", "b", "c"}) options->AddOption(QString::fromLatin1(option));
    options->AllowEdit(false);
    auto readOnly = std::make_unique<PropertyGridProperty>(QStringLiteral("r"), QVariant(1), QString(), 2);
    readOnly->AllowEdit(false);
    grid_.AddProperty(std::move(options));
    grid_.AddProperty(std::move(readOnly));
    grid_.AddProperty(
        std::make_unique<PropertyGridProperty>(QStringLiteral("n"), QVariant(2.5), QString(), 3));
    grid_.AddProperty(std::make_unique<PropertyGridProperty>(QStringLiteral("g"), 4));
    grid_.show();
    QTreeWidget* tree = grid_.Tree();
    const auto edit = [&](std::uintptr_t data) -> QWidget* {
        QTreeWidgetItem* row = Row(grid_.FindItemByData(data));
        tree->setCurrentItem(row, 1);
        tree->editItem(row, 1);
        return tree->itemWidget(row, 1);
    };
    QSignalSpy changed(&grid_, &PropertyGrid::propertyChanged);

    auto* combo = qobject_cast<QComboBox*>(edit(1));
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), "b");
    combo->setCurrentIndex(2);
    tree->setCurrentItem(Row(grid_.FindItemByData(3)), 1);  // leaving the row commits the edit
    EXPECT_EQ(grid_.FindItemByData(1)->Value(), QVariant(QStringLiteral("c")));

    EXPECT_EQ(edit(2), nullptr);
    EXPECT_EQ(edit(4), nullptr);

    auto* line = qobject_cast<QLineEdit*>(edit(3));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "2.5");
    line->setText(QStringLiteral("4"));
    tree->setCurrentItem(Row(grid_.FindItemByData(1)), 1);
    EXPECT_EQ(grid_.FindItemByData(3)->Value(), QVariant(4.0));
    EXPECT_EQ(changed.count(), 2);
}

// A file pick's button asks the grid's picker (with the current path and the filter); its answer becomes
// the value, an empty answer keeps the old one.
TEST_F(PropertyGridTest, FilePickAsksThePicker) {
    auto pick = std::make_unique<PropertyGridProperty>(QStringLiteral("f"),
                                                       QVariant(QStringLiteral("/old.txt")), QString(), 1);
    pick->SetFilePick(QStringLiteral("Text (*.txt)"));
    grid_.AddProperty(std::move(pick));
    grid_.AddProperty(
        std::make_unique<PropertyGridProperty>(QStringLiteral("other"), QVariant(1), QString(), 2));
    grid_.show();
    QStringList asked;
    QString answer;
    grid_.SetFilePicker([&](QWidget*, const QString& current, const QString& filter) {
        asked << current << filter;
        return answer;
    });
    QTreeWidget* tree = grid_.Tree();
    for (const char* given : {"", "/new.txt"}) {
        SCOPED_TRACE(given);
        answer = QString::fromLatin1(given);
        const QString before = grid_.FindItemByData(1)->Value().toString();
        QTreeWidgetItem* row = Row(grid_.FindItemByData(1));
        tree->setCurrentItem(row, 1);
        tree->editItem(row, 1);
        QWidget* editor = tree->itemWidget(row, 1);
        ASSERT_NE(editor, nullptr);
        auto* browse = editor->findChild<QToolButton*>(QStringLiteral("browse"));
        ASSERT_NE(browse, nullptr);
        asked.clear();
        browse->click();
        EXPECT_EQ(asked, (QStringList{before, QStringLiteral("Text (*.txt)")}));
        tree->setCurrentItem(Row(grid_.FindItemByData(2)), 1);
        EXPECT_EQ(grid_.FindItemByData(1)->Value().toString(), *given ? answer : before);
    }
}

}  // namespace
}  // namespace Orlo::Ui
