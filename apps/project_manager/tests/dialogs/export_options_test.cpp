// The export option dialogs: the report interval's range and label, the DXF coordinate choice, and the
// KMZ path style kept between its picker and its list and stored in the project only when changed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/kmz_style_dlg.h"
#include "apps/project_manager/dialogs/open_documents.h"
#include "apps/project_manager/dialogs/reports/dxf_report_dlg.h"
#include "apps/project_manager/dialogs/reports/project_report_options_dlg.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/color_button.h"
#include "dialogs/widgets/data_exchange.h"
#include "dialogs/widgets/picker_buttons.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/ui/modal_script.h"
#include "utils/core/orlo_error.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;

class ExportOptions : public Testing::ApplicationTest {
protected:
    // The C locale writes decimals with a point, so texts such as "1.5" and the refusal of "2,5"
    // do not depend on the settings of the machine running the tests.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
};

/// Keeps the messages instead of showing them.
template <class Dialog>
class Recording : public Dialog {
public:
    using Dialog::Dialog;
    std::vector<QString> messages;

protected:
    // Noting the text in place of a message box lets accept() return at once, so the test can look
    // at the dialog straight after a refusal.
    void ShowValidationMessage(const QString& text) override { messages.push_back(text); }
};

/// Answers the next dialog run through RunModal with `act`, for the life of the object.
class Answer {
public:
    explicit Answer(std::function<void(QDialog&)> act) : scope_(std::move(act)) {}

private:
    // The answer is in force until this member is destroyed. The tests therefore put an Answer in
    // a block of its own when another one follows, so that the two never overlap.
    CScopedModalAnswer scope_;
};

TEST_F(ExportOptions, ReportIntervalRangeAndLabel) {
    // `interval` is what the dialog reports after OK: the typed number when accepted, else the 3
    // set beforehand. Both ends of the range are allowed and spaces around a number are ignored.
    // 1e400 is too large for a double and gets the same message as text that is no number.
    const struct {
        const char* text;
        bool accepted;
        double interval;
        const char* message;
    } cases[] = {
        {"0", true, 0.0, nullptr},  // the polylines' own points
        {"10000", true, 10000.0, nullptr},
        {" 2.5 ", true, 2.5, nullptr},
        {"10000.5", false, 3.0, "Please enter a number between 0 and 10000."},
        {"-0.001", false, 3.0, "Please enter a number between 0 and 10000."},
        // The dialog library's exchange reads the field and says what is wrong with it.
        {"", false, 3.0, kRealUnknown},
        {"1e400", false, 3.0, kRealOnlyNumeric},
        {"2,5", false, 3.0, kRealOnlyNumeric},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Recording<CProjectReportOptionsDlg> dialog;
        dialog.SetInterval(3);
        EXPECT_EQ("3", dialog.IntervalField()->text());
        // open() shows the dialog without waiting for it, unlike exec(), so the test can type and
        // accept by itself and then use isVisible() to see whether OK closed it.
        dialog.open();
        dialog.IntervalField()->setText(QString::fromLatin1(c.text));
        dialog.accept();
        EXPECT_EQ(c.interval, dialog.Interval());
        EXPECT_EQ(!c.accepted, dialog.isVisible());
        EXPECT_EQ(c.accepted ? std::vector<QString>{} : std::vector<QString>{QString::fromLatin1(c.message)},
                  dialog.messages);
    }

    CProjectReportOptionsDlg dialog;
    EXPECT_EQ("Project Report Options", dialog.windowTitle());
    dialog.SetLabel("ft");
    EXPECT_EQ("Polyline Output Interval (ft):", dialog.Label());

    {
        Answer ok([](QDialog& shown) {
            auto& options = dynamic_cast<CProjectReportOptionsDlg&>(shown);
            EXPECT_EQ("Polyline Output Interval (m):", options.Label());
            EXPECT_EQ("1.5", options.IntervalField()->text());
            options.IntervalField()->setText("4.25");
            options.accept();
        });
        // Ask returns the number typed in the dialog, not the 1.5 it was opened with.
        EXPECT_EQ(std::optional<double>(4.25), CProjectReportOptionsDlg::Ask(1.5, "m"));
    }
    Answer cancel([](QDialog& shown) { shown.reject(); });
    // Cancelling gives no value at all, which keeps it apart from 0, a valid interval.
    EXPECT_EQ(std::nullopt, CProjectReportOptionsDlg::Ask(1.5, "m"));
}

TEST_F(ExportOptions, DxfCoordinateSystemChoice) {
    CDXFReportDlg dialog;
    EXPECT_EQ("DXF Report Options", dialog.windowTitle());
    ASSERT_EQ(3, dialog.List()->count());
    EXPECT_EQ("Project", dialog.List()->itemText(CDXFReportDlg::kProjectCoordinates));
    EXPECT_EQ("UTM", dialog.List()->itemText(CDXFReportDlg::kUTM));
    EXPECT_EQ("LatLong", dialog.List()->itemText(CDXFReportDlg::kLatLong));
    EXPECT_EQ(0, dialog.CoordinateSystem());
    EXPECT_EQ(0, dialog.List()->currentIndex());

    {
        Answer latLong([](QDialog& shown) {
            auto& dxf = dynamic_cast<CDXFReportDlg&>(shown);
            // The list must already stand on the choice given to Ask; the answer then picks
            // another one, so the returned value can only come from the list.
            EXPECT_EQ(CDXFReportDlg::kUTM, dxf.List()->currentIndex());
            dxf.List()->setCurrentIndex(CDXFReportDlg::kLatLong);
            dxf.accept();
        });
        EXPECT_EQ(std::optional<int>(CDXFReportDlg::kLatLong), CDXFReportDlg::Ask(CDXFReportDlg::kUTM));
    }
    {
        Answer cancel([](QDialog& shown) {
            // The choice is changed before the dialog is cancelled, to show that a change made
            // there is not returned.
            dynamic_cast<CDXFReportDlg&>(shown).List()->setCurrentIndex(CDXFReportDlg::kLatLong);
            shown.reject();
        });
        EXPECT_EQ(std::nullopt, CDXFReportDlg::Ask());
    }

    // A preset outside the list selects nothing, and OK waits for a choice.
    Recording<CDXFReportDlg> outside;
    // The list has entries 0 to 2, so 5 matches none of them and the current index becomes -1,
    // Qt's value for no selection. OK is then refused until an entry is picked.
    outside.SetCoordinateSystem(5);
    EXPECT_EQ(-1, outside.List()->currentIndex());
    outside.open();
    outside.accept();
    EXPECT_TRUE(outside.isVisible());
    EXPECT_EQ(std::vector<QString>{"Please choose a coordinate system."}, outside.messages);
    outside.List()->setCurrentIndex(CDXFReportDlg::kProjectCoordinates);
    outside.accept();
    EXPECT_FALSE(outside.isVisible());
    EXPECT_EQ(CDXFReportDlg::kProjectCoordinates, outside.CoordinateSystem());
}

/// The KMZ style dialog counting what it stores (and failing to, when asked) on the project.
class CountingKmzDlg : public CKmzStyleDlg {
public:
    using CKmzStyleDlg::CKmzStyleDlg;
    // The count goes up before the failure is thrown, so it holds attempts to store and not only
    // successes.
    int stores = 0;
    bool fail = false;
    std::vector<QString> errors;

protected:
    void Store(const DB::SLineSettings& settings) override {
        ++stores;
        // The dialog has to catch this and pass its text to ShowErrorMessage; the failure test
        // compares the two word for word.
        if (fail) throw CError(-1, "The project database is read-only.", 0, "test");
        CKmzStyleDlg::Store(settings);
    }
    void ShowErrorMessage(const QString& text) override { errors.push_back(text); }
};

/// The fixture project open in the application, its KMZ path red and 20 wide.
class KmzStyle : public ExportOptions {
protected:
    // The steps build on each other: the fixture is packed into a project file and released, the
    // application starts with no document open, and only then is the file opened. The style is
    // read before it is changed, so that its other members keep the values the project had.
    void SetUp() override {
        ExportOptions::SetUp();
        const fs::path qrb = home_ / "fixture.qrb";
        {
            Orlo::Testing::FixtureProject fixture;
            Orlo::Testing::PackFixtureProject(fixture, qrb);
        }
        app_ = std::make_unique<CVADRO_ProjectApp>(home_ / "settings.ini");
        EXPECT_TRUE(OpenProjectDocuments(*app_).empty());
        doc_ = app_->OpenDocumentFile(QString::fromStdString(qrb.string()));
        ASSERT_NE(nullptr, doc_);
        project_ = doc_->GetProject();
        DB::SLineSettings style;
        project_->GetKmlGpsSetting(style);
        style.line_color = kRed;
        style.line_weight = 20;
        project_->SetKmlGpsSetting(style);
    }
    // The test's share of the project is let go before the application that opened it, so the
    // application does not end while this fixture still holds the project. `doc_` is a plain
    // pointer and must not be used after this.
    void TearDown() override {
        project_.reset();
        app_.reset();
    }
    // Reads the style from the project each time, so the tests compare what was really stored and
    // not what a dialog holds.
    DB::SLineSettings Stored() const {
        DB::SLineSettings style;
        project_->GetKmlGpsSetting(style);
        return style;
    }

    // Red sits in the lowest byte here, the reverse of the usual 0xRRGGBB order, in which this
    // number would be blue.
    static constexpr uint32_t kRed = 0x0000FF;
    Testing::PrivateHome home_;
    std::unique_ptr<CVADRO_ProjectApp> app_;
    CVADRO_ProjectDoc* doc_ = nullptr;
    std::shared_ptr<Project> project_;
};

TEST_F(KmzStyle, OpensOnTheStoredStyle) {
    EXPECT_EQ(std::vector<CVADRO_ProjectDoc*>{doc_}, OpenProjectDocuments(*app_));
    CKmzStyleDlg dialog(project_);
    EXPECT_EQ("Edit KMZ Style for GPS path", dialog.windowTitle());
    // Width 20: the list's last entry, the picker at 19.
    ASSERT_EQ(20, dialog.WidthList()->count());
    EXPECT_EQ("1", dialog.WidthList()->itemText(0));
    EXPECT_EQ(19, dialog.WidthList()->currentIndex());
    EXPECT_EQ("20", dialog.WidthList()->currentText());
    // The picker counts from 0 while the widths start at 1, so a width of 20 is index 19 in both
    // the list and the picker.
    EXPECT_EQ(19.0f, dialog.WidthPicker()->GetWidth());
    EXPECT_EQ(QColor(255, 0, 0), dialog.ColorButton()->Color());
    EXPECT_EQ("Default Color", dialog.ColorButton()->toolTip());
    // OK and Cancel; the dialog is wide enough for its title.
    const QDialogButtonBox* buttons = dialog.findChildren<QDialogButtonBox*>().front();
    EXPECT_EQ(2, buttons->buttons().size());
    EXPECT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    // The title, bold as title bars often draw it, and the bar's icon and three buttons beside it.
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    const QFontMetrics title(bold);
    // The least width comes from the layout's hint or from a set minimum, whichever is larger, so
    // both are taken into account. Six title heights are allowed for the icon and buttons, which
    // scales with the font.
    EXPECT_GE(dialog.minimumSizeHint().expandedTo(dialog.minimumSize()).width(),
              title.horizontalAdvance(dialog.windowTitle()) + 6 * title.height());
}

// A path width never set (0, the hairline of the map's GPS style it was copied from) shows as the
// thinnest entry, "1", and OK stores that.
TEST_F(KmzStyle, AWidthNeverSetShowsAndStoresOne) {
    DB::SLineSettings style = Stored();
    style.line_weight = 0;
    project_->SetKmlGpsSetting(style);
    CountingKmzDlg dialog(project_);
    EXPECT_EQ(0, dialog.WidthList()->currentIndex());
    EXPECT_EQ("1", dialog.WidthList()->currentText());
    EXPECT_EQ(0.0f, dialog.WidthPicker()->GetWidth());
    dialog.open();
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Nothing was touched, yet OK stores: the shown width of 1 differs from the stored 0, and that
    // difference counts as a change.
    EXPECT_EQ(1, dialog.stores);
    EXPECT_EQ(1, Stored().line_weight);
}

// What each change (or none) stores when the dialog closes.
TEST_F(KmzStyle, StoresOnlyAChangedStyle) {
    enum EAct { kNothing, kListEntryOne, kPickerCell, kColour, kEscapeAfterChange, kCancelAfterChange };
    // The last three columns are the number of stores expected and the colour and width found in
    // the project afterwards. Cases that must not store expect the starting red and 20.
    const struct {
        const char* name;
        EAct act;
        int stores;
        uint32_t colour;
        int width;
    } cases[] = {
        {"OK without changes", kNothing, 0, kRed, 20},
        {"entry \"1\"", kListEntryOne, 1, kRed, 1},
        {"a picker cell, column 1 row 4", kPickerCell, 1, kRed, 15},
        {"another colour", kColour, 1, 0x00FF00, 20},
        {"Escape after a change", kEscapeAfterChange, 0, kRed, 20},
        {"Cancel after a change", kCancelAfterChange, 0, kRed, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the fixture's style.
        DB::SLineSettings style = Stored();
        style.line_color = kRed;
        style.line_weight = 20;
        project_->SetKmlGpsSetting(style);

        CountingKmzDlg dialog(project_);
        dialog.open();
        switch (c.act) {
            case kListEntryOne:
                dialog.WidthList()->setCurrentIndex(0);
                // The list and the picker follow each other: choosing the first entry moves the
                // picker to 0, and the picker case below checks the other direction.
                EXPECT_EQ(0.0f, dialog.WidthPicker()->GetWidth());
                break;
            case kPickerCell:
                dialog.WidthPicker()->SelectValue(PickerChoice(1, 4));
                EXPECT_EQ("15", dialog.WidthList()->currentText());
                break;
            case kColour:
                // Pure green is 0x00FF00 in either byte order, since green is the middle byte. The
                // byte order itself is checked by the last test.
                dialog.ColorButton()->Choose(QColor(0, 255, 0));
                break;
            case kEscapeAfterChange:
                // Index 4 would be width 5. The dialog is then left without OK, so the project
                // must still hold 20.
                dialog.WidthList()->setCurrentIndex(4);
                QTest::keyClick(&dialog, Qt::Key_Escape);
                break;
            case kCancelAfterChange:
                dialog.WidthList()->setCurrentIndex(4);
                QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel),
                                  Qt::LeftButton);
                break;
            default:
                break;
        }
        // The other two cases have closed the dialog already; OK is pressed for the rest,
        // including the one that changes nothing.
        if (c.act != kEscapeAfterChange && c.act != kCancelAfterChange)
            QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(c.stores, dialog.stores);
        const DB::SLineSettings stored = Stored();
        EXPECT_EQ(c.colour, stored.line_color);
        EXPECT_EQ(c.width, stored.line_weight);
    }
}

TEST_F(KmzStyle, AFailedStoreIsToldAndTheDialogStaysOpen) {
    CountingKmzDlg dialog(project_);
    dialog.fail = true;
    dialog.open();
    // Index 2 is width 3, the value expected in the project once storing works.
    dialog.WidthList()->setCurrentIndex(2);
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(std::vector<QString>{"The project database is read-only."}, dialog.errors);
    // After the failure the dialog's settings still hold the old width. Had they taken the 3
    // already, a second OK could find nothing changed and close without storing it.
    EXPECT_EQ(20, dialog.Settings().line_weight);
    EXPECT_EQ(20, Stored().line_weight);
    dialog.fail = false;
    // The second OK is given without choosing the width again, so the choice must have survived
    // the failure.
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(3, Stored().line_weight);
}

TEST(KmzColours, ColorrefKeepsRedInTheLowestByte) {
    // Three different bytes show up any swap: 0x12 is red in the lowest byte, 0x34 green in the
    // middle and 0x56 blue above it, giving 0x00563412. The next line checks the way back, with
    // the top byte zero.
    EXPECT_EQ(QColor(0x12, 0x34, 0x56), CKmzStyleDlg::FromColorref(0x00563412));
    EXPECT_EQ(0x00563412u, CKmzStyleDlg::ToColorref(QColor(0x12, 0x34, 0x56)));
}

}  // namespace
}  // namespace Orlo::ProjectManager
