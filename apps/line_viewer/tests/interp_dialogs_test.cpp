// The interpretation dialogs: the line style dialog, the properties dialog and the template manager.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <cstring>
#include <string>
#include <vector>

#include "apps/line_viewer/dialogs/dlg_setup_line_colors.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/picker_buttons.h"
#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

using Orlo::DB::SLineSettings;
using Shape = Orlo::DB::CShapeType;

// Builds the line style dialog over a pair of styles for a given shape, works its controls and
// checks what they allow and what they leave behind. Each test fills the pair from one sample,
// then reads either the dialog's own style or the pair. The pair has to outlive the dialog,
// because OK writes into it. The object collecting message boxes must be alive before the step
// that raises one.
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

/// The texts of the message boxes shown while it lives, each answered with its default.
struct Boxes {
    std::vector<std::string> texts;
    // The answerer holds this object's address, so a Boxes must stay where it was made. Dialogs
    // that are not message boxes are accepted too, without leaving a text.
    Orlo::CScopedModalAnswer scope{[this](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) texts.push_back(box->text().toStdString());
        dialog.accept();
    }};
};

class LineStyleDialog : public Orlo::Testing::ApplicationTest {};

TEST_F(LineStyleDialog, EachShapeEnablesItsOwnControls) {
    const QColor face = QPalette().color(QPalette::Button);
    {
        SStylePair styles{Polyline(), Polyline()};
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
        // The sample comes in with marker type 2 and the dialog reports 0 from the start: a box
        // has no marker.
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
        EXPECT_EQ(dialog.SwatchColour(1), QColor(0, 255, 0));
        // The box starts ticked because the sample's marker type is 2, so one click unticks it;
        // both marker swatches then fall back to the button face.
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
        EXPECT_EQ(dialog.FontSample()->text(), QStringLiteral("Arial, size=10"));  // -98 tenths: 13 px
    }
}

TEST_F(LineStyleDialog, ASizeOutOfRangeIsToldAndHeldAtTheNearerBound) {
    SStylePair styles{Polyline(), Polyline()};
    DlgSetupLineColors dialog(nullptr, styles, Shape::Polyline);
    Boxes boxes;
    // Setting the text runs the check at once: 25 is above 20, so one box is shown and both field
    // and style hold 20. The count staying at 1 further down shows that neither this correction
    // nor the valid 7 raises another.
    dialog.SizeEdit()->setText(QStringLiteral("25"));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Valid values are 1 to 20");
    EXPECT_EQ(dialog.SizeEdit()->text(), QStringLiteral("20"));
    EXPECT_EQ(dialog.Style().marker_size, 20);
    dialog.SizeEdit()->setText(QStringLiteral("7"));
    EXPECT_EQ(dialog.Style().marker_size, 7);
    EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST_F(LineStyleDialog, OkStoresTheWidthInTenthsInBothStylesAndCancelKeepsThem) {
    {
        SStylePair styles{Polyline(), Polyline()};
        DlgSetupLineColors dialog(nullptr, styles, Shape::Polyline);
        dialog.LineWidthPicker()->SetWidth(15.0f);  // shown as 1.5
        dialog.LineWidthPicker()->SelectValue(dialog.LineWidthPicker()->GetValue());
        dialog.accept();
        EXPECT_EQ(styles.active.line_weight, 15);
        EXPECT_EQ(styles.inactive.line_weight, 15);
        // Both styles began with line type 0, so the 2 here shows that OK carries more than the
        // width to the inactive style.
        EXPECT_EQ(styles.inactive.line_type, 2);
    }
    SStylePair styles{Polyline(), Polyline()};
    // Differs from the active style's 4, so that a copy made in spite of the cancel would show.
    styles.inactive.line_weight = 3;
    DlgSetupLineColors dialog(nullptr, styles, Shape::Polyline);
    dialog.LineWidthPicker()->SetWidth(15.0f);  // shown as 1.5
    dialog.LineWidthPicker()->SelectValue(dialog.LineWidthPicker()->GetValue());
    dialog.MarkerBox()->click();
    dialog.reject();
    SLineSettings expected = Polyline();
    expected.line_type = 2;  // taken at once
    // Comparing the raw bytes covers fields the test doesn't name. The width is still 4 and the
    // marker type still 2, although both were changed in the dialog.
    EXPECT_EQ(std::memcmp(&styles.active, &expected, sizeof expected), 0);
    EXPECT_EQ(styles.inactive.line_weight, 3);
    EXPECT_EQ(styles.inactive.line_type, 0);
}

}  // namespace
}  // namespace Trevan
