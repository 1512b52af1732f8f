// The interpretation dialogs: the line style dialog, the properties dialog and the template manager.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "apps/line_viewer/dialogs/dlg_setup_line_colors.h"
#include "apps/line_viewer/dialogs/edit_interp.h"
#include "apps/line_viewer/dialogs/edit_template.h"
#include "apps/line_viewer/interp/interpretation_list.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/picker_buttons.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

using Orlo::DB::SLineSettings;
using Shape = Orlo::DB::CShapeType;

// The base style the tests start from, with numbers picked so that a change shows: marker type 2
// can be seen to drop to 0, line type 0 to become 2, and weight 4 to become 15 or 3. A new object
// comes from each call, so a test may alter its copy freely. Changing a value here moves
// expectations in several tests, among them the byte comparison after Cancel and the font sample
// text.
SLineSettings Polyline() {
    SLineSettings s;
    s.line_color = 255;
    s.line_weight = 4;
    s.line_type = 0;
    s.marker_style = 1;
    s.marker_color = 0x00FF00;
    s.marker_bgcolor = 0xFF0000;
    s.marker_size = 5;
    s.marker_type = 2;
    std::strcpy(s.font_name, "Arial");
    s.font_size = -98;
    s.font_background_color = 0xFFFFFF;
    return s;
}

/// The texts and captions of the message boxes shown while it lives, each answered with `answer` (or
/// accepted when the box has no such button).
struct Boxes {
    // Read when a box appears, not when the scope is made, so a test may set it after constructing
    // this object.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::vector<std::string> texts;
    std::vector<std::string> titles;
    // Declared last so that the answer and both lists exist before the handler can run, and so
    // that it goes first on destruction. It captures `this`, so the object has to stay where it
    // was made. Declare it before the call that raises a box, since a modal box would otherwise
    // wait for a user.
    Orlo::CScopedModalAnswer scope{[this](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            texts.push_back(box->text().toStdString());
            titles.push_back(box->windowTitle().toStdString());
            if (QAbstractButton* button = box->button(answer)) {
                // Clicking makes the box report this button as its result, so the code that asked
                // can tell Yes from No; a bare accept() would not say which button was meant.
                button->click();
                return;
            }
        }
        // Reached by dialogs that are not message boxes too; those are accepted without being
        // noted in the lists.
        dialog.accept();
    }};
};

class LineStyleDialog : public Orlo::Testing::ApplicationTest {};

// One block for each shape, each with fresh styles, because the dialog writes some corrections
// into the pair it is given even before OK.
TEST_F(LineStyleDialog, EachShapeEnablesItsOwnControls) {
    // A swatch whose control is off takes the button face colour, so the checks below compare with
    // the palette instead of a fixed colour.
    const QColor face = QPalette().color(QPalette::Button);
    {
        SStylePair styles{Polyline(), Polyline()};
        // Starts without a marker, so the type 2 found below must have been put there by the
        // dialog and not carried over from the input.
        styles.active.marker_type = 0;
        DlgSetupLineColors dialog(nullptr, styles, Shape::Point);
        EXPECT_FALSE(dialog.LineStylePicker()->isEnabled());
        EXPECT_FALSE(dialog.LineWidthPicker()->isEnabled());
        EXPECT_FALSE(dialog.LineColourButton()->isEnabled());
        EXPECT_TRUE(dialog.MarkerBox()->isChecked());
        EXPECT_FALSE(dialog.MarkerBox()->isEnabled());
        EXPECT_EQ(dialog.SwatchColour(0), face);
        EXPECT_EQ(dialog.Style().marker_type, 2);  // a point always has its marker
        EXPECT_FALSE(dialog.FontButton()->isEnabled());
        EXPECT_FALSE(dialog.BackgroundButton()->isEnabled());
    }
    {
        SStylePair styles{Polyline(), Polyline()};
        DlgSetupLineColors dialog(nullptr, styles, Shape::Box);
        // The reverse of the point: the input has marker type 2, and a box shape forces it to 0
        // with every marker control switched off.
        EXPECT_EQ(dialog.Style().marker_type, 0);
        EXPECT_FALSE(dialog.MarkerBox()->isEnabled());
        EXPECT_FALSE(dialog.MarkerBox()->isChecked());
        EXPECT_FALSE(dialog.MarkerPicker()->isEnabled());
        EXPECT_FALSE(dialog.SizeEdit()->isEnabled());
        EXPECT_TRUE(dialog.LineStylePicker()->isEnabled());
    }
    {
        SStylePair styles{Polyline(), Polyline()};
        DlgSetupLineColors dialog(nullptr, styles, Shape::Polyline);
        EXPECT_TRUE(dialog.MarkerPicker()->isEnabled());
        // The stored 0x00FF00 is green whether red or blue is the low byte, so this check says
        // nothing about the byte order of colours.
        EXPECT_EQ(dialog.SwatchColour(1), QColor(0, 255, 0));
        // The box starts checked because the style has marker type 2, so this single click turns
        // the marker off. It goes through click() so that the dialog reacts as it would to the
        // mouse.
        dialog.MarkerBox()->click();
        EXPECT_EQ(dialog.Style().marker_type, 0);
        EXPECT_FALSE(dialog.MarkerPicker()->isEnabled());
        EXPECT_EQ(dialog.SwatchColour(1), face);
        EXPECT_EQ(dialog.SwatchColour(2), face);
    }
    {
        SStylePair styles{Polyline(), Polyline()};
        DlgSetupLineColors dialog(nullptr, styles, Shape::TextBox);
        EXPECT_TRUE(dialog.FontButton()->isEnabled());
        EXPECT_TRUE(dialog.BackgroundButton()->isEnabled());
        // At 96 dpi 9.8 points come to 13.07 pixels, and 13 whole pixels are 9.75 points; either
        // way the size shown rounds to 10.
        EXPECT_EQ(dialog.FontSample()->text(), QStringLiteral("Arial, size=10"));  // -98 tenths: 13 px
    }
}

// The range is checked on each change of the text, not at OK: 25 raises one box and the field is
// rewritten to 20. That rewriting must not raise a second box, and a later valid 7 passes
// silently, which is why the count is still 1 at the end.
TEST_F(LineStyleDialog, ASizeOutOfRangeIsToldAndHeldAtTheNearerBound) {
    SStylePair styles{Polyline(), Polyline()};
    DlgSetupLineColors dialog(nullptr, styles, Shape::Polyline);
    Boxes boxes;
    dialog.SizeEdit()->setText(QStringLiteral("25"));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Valid values are 1 to 20");
    EXPECT_EQ(dialog.SizeEdit()->text(), QStringLiteral("20"));
    EXPECT_EQ(dialog.Style().marker_size, 20);
    dialog.SizeEdit()->setText(QStringLiteral("7"));
    EXPECT_EQ(dialog.Style().marker_size, 7);
    EXPECT_EQ(boxes.texts.size(), 1u);
}

// The dialog edits a style of its own and copies it to both styles on OK. The exception is the
// line type, which changes from 0 to 2 in the active style as soon as the dialog has the pair, so
// it survives Cancel there while the inactive style keeps its 0.
TEST_F(LineStyleDialog, OkStoresTheWidthInTenthsInBothStylesAndCancelKeepsThem) {
    {
        SStylePair styles{Polyline(), Polyline()};
        DlgSetupLineColors dialog(nullptr, styles, Shape::Polyline);
        dialog.LineWidthPicker()->SetWidth(15.0f);  // shown as 1.5
        dialog.LineWidthPicker()->SelectValue(dialog.LineWidthPicker()->GetValue());
        dialog.accept();
        EXPECT_EQ(styles.active.line_weight, 15);
        EXPECT_EQ(styles.inactive.line_weight, 15);
        // Both styles went in with line type 0; the 2 reaches the inactive one only through OK.
        EXPECT_EQ(styles.inactive.line_type, 2);
    }
    SStylePair styles{Polyline(), Polyline()};
    // Differs from the active weight of 4, so a copy of either the old or the edited active style
    // into this one would be noticed.
    styles.inactive.line_weight = 3;
    DlgSetupLineColors dialog(nullptr, styles, Shape::Polyline);
    dialog.LineWidthPicker()->SetWidth(15.0f);  // shown as 1.5
    dialog.LineWidthPicker()->SelectValue(dialog.LineWidthPicker()->GetValue());
    // Gives Cancel a second edit to discard: the expected bytes below still have marker type 2.
    dialog.MarkerBox()->click();
    dialog.reject();
    SLineSettings expected = Polyline();
    expected.line_type = 2;  // taken at once
    // Compares the whole struct, so a change to a field nobody thought to check fails as well.
    EXPECT_EQ(std::memcmp(&styles.active, &expected, sizeof expected), 0);
    EXPECT_EQ(styles.inactive.line_weight, 3);
    EXPECT_EQ(styles.inactive.line_type, 0);
}

// --- the properties dialog ---

class PropertiesDialog : public Orlo::Testing::ApplicationTest {
protected:
    // Puts two polylines on the project's first line, loads the global data after they are added,
    // and only then builds the list over that database. The names matter to the tests: with Pipe1
    // and Pipe2 taken, the first free automatic name is Pipe3, and "pipe1" clashes in all but
    // case.
    void SetUp() override {
        fixture_ = std::make_unique<Orlo::Testing::FixtureProject>();
        auto& db = fixture_->Db();
        const int32_t l1 = fixture_->setLines[0];
        for (const char* name : {"Pipe1", "Pipe2"})
            Orlo::Testing::AddInterpretation(db, name, "Polyline", 0x0000FF, true,
                                             {{l1, {{5, 15}, {12, 16}}}});
        db.LoadGlobalData();
        list_ = std::make_shared<CInterpretationList>(96, nullptr, "set1/line 1.HD", db);
    }

    // Without an interpretation the dialog creates a new one; with one it edits that one. "before"
    // is the template name remembered from an earlier dialog, so a test can tell whether it was
    // replaced. The edit state and the automatic naming flag belong to the fixture and are written
    // by the dialog, so they carry over to the next dialog in the same test.
    std::unique_ptr<CEditInterp> Dialog(std::shared_ptr<Orlo::DB::CInterpretation> interp = {}) {
        return std::make_unique<CEditInterp>(nullptr, "before", list_, std::move(interp), state_, autoName_);
    }

    // Compares case exactly, unlike the dialog's own clash check, so "PIPE2" and "Pipe2" can be
    // told apart. Gives an empty pointer when the name is not there.
    std::shared_ptr<Orlo::DB::CInterpretation> Named(const char* name) {
        for (int i = 0; i < list_->InterpCount(); ++i)
            if (std::string(list_->InterpNameAt(i)) == name) return (*list_)[i];
        return {};
    }

    // An exact match takes the leading "*" of a factory name literally, where a wildcard match
    // would not. The -1 for a missing name would clear the selection if passed to setCurrentRow.
    int TemplateRow(CEditInterp& dialog, const char* name) {
        const auto found = dialog.TemplateList()->findItems(QString::fromUtf8(name), Qt::MatchExactly);
        return found.isEmpty() ? -1 : dialog.TemplateList()->row(found.front());
    }

    // Members are destroyed in reverse order: the list goes before the project whose database it
    // was built on, and the private home goes last.
    Orlo::Testing::PrivateHome home_;
    std::unique_ptr<Orlo::Testing::FixtureProject> fixture_;
    std::shared_ptr<CInterpretationList> list_;
    SInterpEditState state_;
    bool autoName_ = false;
};

// OK is enabled by any text at all; whether the name is allowed is decided in accept(). A refusal
// shows one box, leaves the dialog unaccepted and stores nothing. Reserved words are matched
// without regard to case, COM0 and COM10 are ordinary names, and 249 characters fit where 250 do
// not.
TEST_F(PropertiesDialog, OkNeedsANameAndTheNameIsCheckedWhenItIsStored) {
    {
        auto dialog = Dialog();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Create New Interpretation"));
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
        dialog->NameEdit()->setText(QStringLiteral("Cable"));
        EXPECT_TRUE(dialog->OkButton()->isEnabled());
        dialog->NameEdit()->clear();
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
    }
    const std::string reserved = "That name is a reserved word.";
    const std::string invalid = "Invalid Characters entered.";
    const std::string tooLong = "String too long.";
    const std::string taken = "An interpretation with the name pipe1 already exists.";
    const struct {
        std::string name;
        std::string refusal;  // empty: stored
    } cases[] = {
        {"COM1", reserved}, {"LPT9", reserved}, {"nul", reserved},           {"COM0", ""},
        {"COM10", ""},      {"a:b", invalid},   {std::string(249, 'x'), ""}, {std::string(250, 'y'), tooLong},
        {"pipe1", taken},
    };
    // Names stored by earlier cases stay in the list, so every accepted name in the table has to
    // be different.
    for (const auto& c : cases) {
        // Cut short to keep the names of 249 and 250 characters out of the failure output.
        SCOPED_TRACE(c.name.substr(0, 12));
        auto dialog = Dialog();
        dialog->NameEdit()->setText(QString::fromStdString(c.name));
        Boxes boxes;
        dialog->accept();
        if (c.refusal.empty()) {
            EXPECT_TRUE(boxes.texts.empty());
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            ASSERT_NE(Named(c.name.c_str()), nullptr);
            // The interpretation just made becomes the active one, given as its index in the list.
            EXPECT_EQ(state_.activeIndex, list_->GlobalInterpIdx(Named(c.name.c_str())));
        } else {
            ASSERT_EQ(boxes.texts.size(), 1u);
            // Only the start is compared, so a message may go on after the expected words.
            EXPECT_EQ(boxes.texts[0].substr(0, c.refusal.size()), c.refusal);
            EXPECT_NE(dialog->result(), QDialog::Accepted);
            EXPECT_EQ(Named(c.name.c_str()), nullptr);
        }
    }
    // Its own name in another case is no clash.
    auto dialog = Dialog(Named("Pipe2"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Pipe2 Properties"));
    // The kind is fixed once an interpretation exists; only a new one may choose it.
    EXPECT_FALSE(dialog->ToolCombo()->isEnabled());
    dialog->NameEdit()->setText(QStringLiteral("PIPE2"));
    Boxes boxes;
    dialog->accept();
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_NE(Named("PIPE2"), nullptr);
}

// Picking an automatically named template drops the "*" and counts up from 1: Pipe1 and Pipe2
// exist, so the name is Pipe3. The template also fills in the description and the kind. On OK the
// edited style becomes the active one, and a thinner inactive style is derived from it, weight 4
// giving 3.
TEST_F(PropertiesDialog, AnAutoNamedTemplateTakesTheFirstFreeNumberAndTheStylesAreStoredAsEdited) {
    SLineSettings style = Polyline();
    style.line_weight = 4;
    style.marker_size = 1;
    list_->TemplateNew("*Pipe", "Polyline", style, "a pipe", false, true, true);
    // Set before the dialog is built, because the dialog is handed the flag on construction.
    autoName_ = true;
    auto dialog = Dialog();
    const int row = TemplateRow(*dialog, "*Pipe");
    // Stops here if the template is missing, since a row of -1 would select nothing and the later
    // failures would mislead.
    ASSERT_GE(row, 0);
    dialog->TemplateList()->setCurrentRow(row);
    EXPECT_EQ(dialog->NameEdit()->text(), QStringLiteral("Pipe3"));
    EXPECT_EQ(dialog->DescriptionEdit()->text(), QStringLiteral("a pipe"));
    EXPECT_EQ(dialog->ToolCombo()->currentText(), QStringLiteral("Polyline"));
    // Edits the style in place after the template was chosen, so the stored 9 shows that OK takes
    // the dialog's current style and not the template's.
    dialog->EditStyle().font_style = 9;  // bold and struck out
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const auto made = Named("Pipe3");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->LineSettings().font_style, 9);
    EXPECT_EQ(made->LineSettings().line_weight, 4);
    ASSERT_NE(made->InactiveLineSettings(), nullptr);
    EXPECT_EQ(made->InactiveLineSettings()->Get().line_weight, 3);
    EXPECT_EQ(made->InactiveLineSettings()->Get().marker_size, 1);  // not below 1
}

// An empty name makes accept() ask first, and Yes closes the dialog without storing. The dialog
// still reports Accepted, so a caller cannot take that result as proof that an interpretation was
// made.
TEST_F(PropertiesDialog, LeavingWithoutANameStoresNothingAndKeepsTheColourAndTheLastTemplate) {
    SLineSettings style = Polyline();
    const int index = list_->TemplateNew("Cable", "Polyline", style, "", false, true, true);
    list_->TemplateSetAuto(static_cast<unsigned>(index), true);
    // A preview does not use the colour up, so it can be read before and after to see whether the
    // dialog did.
    const uint32_t colour = list_->NextColourPreview("default");
    const int count = list_->InterpCount();
    auto dialog = Dialog();
    dialog->AutoNameBox()->setChecked(true);
    dialog->TemplateList()->setCurrentRow(TemplateRow(*dialog, "Cable"));
    dialog->NameEdit()->clear();
    Boxes boxes;
    boxes.answer = QMessageBox::Yes;
    dialog->accept();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Unnamed interpretations cannot be saved.\nExit without saving?");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(list_->InterpCount(), count);
    EXPECT_EQ(list_->NextColourPreview("default"), colour);
    EXPECT_EQ(dialog->LastTemplate(), "before");
    // The naming choice is kept even though nothing was stored, and the next dialog relies on it
    // to propose "Cable1".
    EXPECT_TRUE(autoName_);
    // With the name the colour is used up and the template remembered.
    auto named = Dialog();
    named->TemplateList()->setCurrentRow(TemplateRow(*named, "Cable"));
    EXPECT_EQ(named->NameEdit()->text(), QStringLiteral("Cable1"));
    named->accept();
    EXPECT_EQ(named->LastTemplate(), "Cable");
    EXPECT_NE(list_->NextColourPreview("default"), colour);
}

// --- the template manager ---

class TemplateManager : public PropertiesDialog {
protected:
    int Row(CEditTemplate& dialog, const char* name) {
        const auto found = dialog.TemplateList()->findItems(QString::fromUtf8(name), Qt::MatchExactly);
        return found.isEmpty() ? -1 : dialog.TemplateList()->row(found.front());
    }
    // Counts in the database instead of the list, so the tests see whether a deletion or a restore
    // was really written. In LIKE only "%" and "_" are wildcards, so "*" stands for itself. The -1
    // remains if no value is read.
    int FactoryRows() {
        auto& db = fixture_->Db();
        auto stmt = db.Prepare("SELECT COUNT(*) AS n FROM template WHERE name LIKE '*%'");
        db.Step(stmt);
        int32_t n = -1;
        db.GetColumn(stmt, &n, "n");
        return n;
    }
    // Copies the names into strings, so they stay usable after a template is deleted or renamed; a
    // null name becomes an empty string.
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (const char* name : list_->TemplateNames()) out.emplace_back(name ? name : "");
        return out;
    }
};

// A factory template can be selected and deleted but not renamed. For the others, a change of case
// alone enables Apply and is then refused as a duplicate, even of the template's own name; the
// properties dialog allows the same change for an interpretation.
TEST_F(TemplateManager, FactoryTemplatesAreSelectableButNotRenamedAndCaseAloneIsADuplicate) {
    list_->TemplateNew("mine", "Polyline", Polyline(), "", false, true, true);
    CEditTemplate dialog(nullptr, list_);
    EXPECT_EQ(dialog.Selected(), -1);
    EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
    const auto names = Names();
    const auto factory =
        std::find_if(names.begin(), names.end(), [](const std::string& n) { return n[0] == '*'; });
    ASSERT_NE(factory, names.end());
    dialog.TemplateList()->setCurrentRow(Row(dialog, factory->c_str()));
    EXPECT_EQ(dialog.NameEdit()->text().toStdString(), *factory);
    EXPECT_FALSE(dialog.NameEdit()->isEnabled());
    EXPECT_FALSE(dialog.ApplyButton()->isEnabled());
    EXPECT_TRUE(dialog.DeleteButton()->isEnabled());

    dialog.TemplateList()->setCurrentRow(Row(dialog, "mine"));
    EXPECT_TRUE(dialog.NameEdit()->isEnabled());
    dialog.NameEdit()->setText(QStringLiteral("MINE"));
    EXPECT_TRUE(dialog.ApplyButton()->isEnabled());
    Boxes boxes;
    dialog.ApplyRename();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Duplicate template Name.\nPlease correct.");
    EXPECT_GE(Row(dialog, "mine"), 0);
    EXPECT_LT(Row(dialog, "MINE"), 0);
    const struct {
        const char* text;
        const char* refusal;
    } refused[] = {
        {"*mine", "Unable to update template.\nThe name cannot start with \"*\"."},
        {"a:b", "Unable to update template.\nThe following cannot be part of the name:\n<>:\"/\\|?*"},
        {"  ", "Template Name cannot be blank."},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        // Emptied for each case so that the count of one below belongs to this refusal alone.
        boxes.texts.clear();
        dialog.TemplateList()->setCurrentRow(Row(dialog, "mine"));
        dialog.NameEdit()->setText(QString::fromUtf8(r.text));
        dialog.ApplyRename();
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], r.refusal);
        EXPECT_GE(Row(dialog, "mine"), 0);
    }
}

TEST_F(TemplateManager, AnUnappliedRenameIsOfferedBeforeAnotherTemplateIsSelected) {
    list_->TemplateNew("mine", "Polyline", Polyline(), "", false, true, true);
    list_->TemplateNew("other", "Polyline", Polyline(), "", false, true, true);
    CEditTemplate dialog(nullptr, list_);
    // No has to come first: it leaves "mine" in place for the second round, while Yes renames it
    // to "pipes".
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
        dialog.TemplateList()->setCurrentRow(Row(dialog, "mine"));
        dialog.NameEdit()->setText(QStringLiteral("pipes"));
        Boxes boxes;
        boxes.answer = answer;
        // Moving the selection is what raises the question. Either answer lets the move go ahead,
        // so the name field ends up showing "other".
        dialog.TemplateList()->setCurrentRow(Row(dialog, "other"));
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], "Do you want to update the Template name\n\"mine\" to \"pipes\"?");
        EXPECT_EQ(Row(dialog, "pipes") >= 0, answer == QMessageBox::Yes);
        EXPECT_EQ(dialog.NameEdit()->text(), QStringLiteral("other"));
        EXPECT_EQ(dialog.TemplateList()->currentItem()->text(), QStringLiteral("other"));
        if (answer == QMessageBox::No) {
            EXPECT_GE(Row(dialog, "mine"), 0);
        }
    }
}

// Deleting and restoring both take effect in the database at once, without waiting for the dialog
// to close, and both leave no template selected.
TEST_F(TemplateManager, RestoreBringsTheFactoryTemplatesBackWithNothingSelected) {
    const int factory = FactoryRows();
    ASSERT_GT(factory, 0);
    CEditTemplate dialog(nullptr, list_);
    const auto names = Names();
    // The iterator points into the local copy of the names, so it can still be used after the
    // template it names has been deleted.
    const auto first =
        std::find_if(names.begin(), names.end(), [](const std::string& n) { return n[0] == '*'; });
    ASSERT_NE(first, names.end());
    dialog.TemplateList()->setCurrentRow(Row(dialog, first->c_str()));
    dialog.DeleteButton()->click();  // no question asked
    EXPECT_EQ(FactoryRows(), factory - 1);
    EXPECT_EQ(dialog.Selected(), -1);
    // Selects a row again, as the deletion cleared the selection; otherwise the checks after the
    // restore could not show that restoring clears it.
    dialog.TemplateList()->setCurrentRow(0);
    dialog.RestoreButton()->click();
    EXPECT_EQ(FactoryRows(), factory);
    EXPECT_EQ(dialog.Selected(), -1);
    EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
    EXPECT_EQ(dialog.TemplateList()->currentRow(), -1);
    EXPECT_GE(Row(dialog, first->c_str()), 0);
}

}  // namespace
}  // namespace Trevan
