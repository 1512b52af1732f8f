// The pages of the view-settings dialog and their grids: the general page's title, display and font
// controls, the colour page's map list, percentages and bar, the legend page's items and order, and the
// edit rules and notifications of the two grids.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <string>

#include "apps/line_viewer/setup/edit_setup.h"
#include "apps/line_viewer/setup/setup_gen_dlg.h"
#include "apps/line_viewer/setup/setup_grids.h"
#include "apps/line_viewer/setup/setup_legend_dlg.h"
#include "apps/line_viewer/setup/setup_profile_dlg.h"
#include "apps/line_viewer/tests/setup_test_host.h"
#include "dialogs/dialogs/gps_config_dlg.h"
#include "dialogs/modal_run.h"
#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

using Testing::CSetupTestHost;

// The fixture opens the setup dialog on a chosen tab, 0 for the general page, 1 for the colour
// page and 5 for the legend page, and the tests work its widgets and compare them with the
// dialog's working settings. Choosers and the GPS dialog run modally, so a scripted answer has to
// be in place before the click that opens them. The legend grid's notifications are queued, so
// events must be processed before their effect is checked. The last test needs no dialog and
// drives a processing grid by itself.
class SetupPageTest : public Orlo::Testing::ApplicationTest {
protected:
    // The cast proves that the tab holds the expected kind of page. Each call builds a new dialog
    // from host_.params and destroys the one before, so a page reference taken earlier is dead
    // after the next call.
    template <class Page>
    Page& OpenOn(int tab) {
        host_.params.settings.currentTab = tab;
        dialog_ = std::make_unique<CEditSetup>(host_);
        dialog_->show();
        auto* page = dynamic_cast<Page*>(dialog_->Page());
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // Gives the view settings only; the GPS record lies in the processing part and is reached
    // through dialog_->Working().
    SViewParamSettings& Working() { return dialog_->Working().settings; }

    // Destroyed in reverse order: the dialog goes before the host it was built on.
    Orlo::Testing::PrivateHome home_;
    CSetupTestHost host_;
    std::unique_ptr<CEditSetup> dialog_;
};

// --- the general page ---------------------------------------------------------------------------------

TEST_F(SetupPageTest, TheTitleBoxNegatesTheOptionAndKeepsItsSource) {
    // The size of the option names the source, 1 for file and line, 2 for the line, 3 for the
    // user's title, and its sign tells whether the title is shown. Switching off turns 2 into -2,
    // which is why switching on again finds the same source.
    host_.params.settings.titleOption = 2;
    auto& page = OpenOn<CSetupGenDlg>(0);
    EXPECT_TRUE(page.TitleBox()->isChecked());
    EXPECT_TRUE(page.LineRadio()->isChecked());
    page.TitleBox()->click();
    EXPECT_EQ(Working().titleOption, -2);
    EXPECT_TRUE(page.LineRadio()->isChecked());
    EXPECT_FALSE(page.LineRadio()->isEnabled());
    EXPECT_FALSE(page.TitleEdit()->isEnabled());
    page.TitleBox()->click();
    EXPECT_EQ(Working().titleOption, 2);
    EXPECT_TRUE(page.LineRadio()->isEnabled());
    page.UserTitleRadio()->click();
    EXPECT_EQ(Working().titleOption, 3);
    // The text box is live only while the user's title is both the source and shown.
    EXPECT_TRUE(page.TitleEdit()->isEnabled());
    page.FileAndLineRadio()->click();
    EXPECT_EQ(Working().titleOption, 1);
    EXPECT_FALSE(page.TitleEdit()->isEnabled());

    // An option of 0 (only a file holds one) stays off, with no source checked.
    host_.params.settings.titleOption = 0;
    auto& zero = OpenOn<CSetupGenDlg>(0);
    for (QRadioButton* r : {zero.UserTitleRadio(), zero.LineRadio(), zero.FileAndLineRadio()})
        EXPECT_FALSE(r->isChecked());
    // Negating 0 gives 0 again, so the click cannot switch the title on, and the box has to fall
    // back to unchecked to agree with the setting.
    zero.TitleBox()->click();
    EXPECT_EQ(Working().titleOption, 0);
    EXPECT_FALSE(zero.TitleBox()->isChecked());
}

TEST_F(SetupPageTest, TheUserTitleKeepsFortyNineCharacters) {
    host_.params.settings.titleOption = 3;
    auto& page = OpenOn<CSetupGenDlg>(0);
    page.TitleEdit()->clear();
    page.TitleEdit()->setFocus();
    QTest::keyClicks(page.TitleEdit(), QString(50, QLatin1Char('x')));
    // The box accepts all 50 characters, and the setting stores the first 49.
    EXPECT_EQ(page.TitleEdit()->text().size(), 50);
    EXPECT_EQ(Working().userTitle, std::string(49, 'x'));
}

TEST_F(SetupPageTest, DisplaySwitchesDisableTheirOptionsButKeepThem) {
    host_.params.settings.colorMap = true;
    host_.params.settings.interpolationMode = true;
    host_.params.settings.wiggleTrace = true;
    host_.params.settings.wiggleTraceShade = 1;
    auto& page = OpenOn<CSetupGenDlg>(0);
    EXPECT_TRUE(page.ShadingRadio(1)->isChecked());
    page.ColourScaleBox()->click();
    EXPECT_FALSE(Working().colorMap);
    EXPECT_FALSE(page.InterpolationBox()->isEnabled());
    // Switching the colour scale off only greys the interpolation box; its check and its setting
    // stay, ready for the scale to come back.
    EXPECT_TRUE(page.InterpolationBox()->isChecked());
    EXPECT_TRUE(Working().interpolationMode);
    page.WiggleBox()->click();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(page.ShadingRadio(i)->isEnabled());
    EXPECT_EQ(Working().wiggleTraceShade, 1);
    // The wiggle trace has to be on again before a shading is picked, since click() does nothing
    // on a disabled button.
    page.WiggleBox()->click();
    page.ShadingRadio(2)->click();
    EXPECT_EQ(Working().wiggleTraceShade, 2);
}

TEST_F(SetupPageTest, TheFontSizeIsShownInPointsOfTheScreen) {
    // A negative height is a size in pixels, and points are pixels * 72 / dpi in whole numbers: 16
    // * 72 / 96 = 12, 15 * 72 / 96 = 11.25 shown as 11, 11 * 72 / 96 = 8.25 shown as 8. A
    // resolution of 0 gives 0 instead of a division by zero.
    const struct {
        int height, dpi;
        double points;
    } cases[] = {{-16, 96, 12}, {-15, 96, 11}, {-11, 96, 8}, {-32, 192, 12}, {-16, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FontPointSize(c.height, c.dpi), c.points) << c.height << " " << c.dpi;
    host_.params.settings.font.faceName = "Arial";
    host_.params.settings.font.height = -16;
    auto& page = OpenOn<CSetupGenDlg>(0);
    // The expected size of 12 holds only at 96 dpi, so the test stops here on any other screen.
    ASSERT_EQ(page.logicalDpiY(), 96);
    EXPECT_EQ(page.FontLabel()->text().toStdString(), "Arial, size=12");
}

TEST_F(SetupPageTest, ACancelledChooserChangesNothingAndAChosenColourIsStoredWhole) {
    // Stored colours keep red in the lowest byte, then green, then blue, the reverse of the usual
    // RRGGBB notation.
    host_.params.settings.cursorColor = 0x0000FF;  // red
    auto& page = OpenOn<CSetupGenDlg>(0);
    const CViewParam before = dialog_->Working();
    {
        // The answer serves every dialog opened inside this block, so one rejection covers all
        // four buttons. The block ends it before the next answer is installed.
        Orlo::CScopedModalAnswer answer([](QDialog& d) { d.reject(); });
        for (int i = 0; i < 4; ++i) page.ColourButton(i)->click();
    }
    EXPECT_EQ(CViewParam::IsDifferent(before, dialog_->Working()), 0);
    {
        Orlo::CScopedModalAnswer answer([](QDialog& d) {
            auto* colours = qobject_cast<QColorDialog*>(&d);
            ASSERT_NE(colours, nullptr);
            // The chooser must open on the stored colour, which also checks the byte order on the
            // way in; the sum below checks it on the way out.
            EXPECT_EQ(colours->currentColor(), QColor(255, 0, 0));
            colours->setCurrentColor(QColor(1, 2, 3));
            d.accept();
        });
        page.ColourButton(0)->click();
    }
    // Red 1, green 2 and blue 3 give 1 + 512 + 196608 = 197121.
    EXPECT_EQ(Working().cursorColor, 1u + 2u * 256 + 3u * 65536);
    EXPECT_EQ(page.Swatch(0)->palette().color(QPalette::Window), QColor(1, 2, 3));
    // The font, then the colour of the texts.
    {
        int shown = 0;
        // One click on the last button opens two dialogs in turn, and both come to this answer,
        // which tells them apart by type. The count proves that both were shown.
        Orlo::CScopedModalAnswer answer([&shown](QDialog& d) {
            if (auto* fonts = qobject_cast<QFontDialog*>(&d)) {
                QFont font(QStringLiteral("Courier"));
                font.setPixelSize(20);
                fonts->setCurrentFont(font);
            } else if (auto* colours = qobject_cast<QColorDialog*>(&d)) {
                colours->setCurrentColor(QColor(0, 128, 0));
            }
            ++shown;
            d.accept();
        });
        page.ColourButton(3)->click();
        EXPECT_EQ(shown, 2);
    }
    // 20 pixels are stored as -20, and the label shows 20 * 72 / 96 = 15 points.
    EXPECT_EQ(Working().font.height, -20);
    EXPECT_EQ(Working().scaleColor, 128u * 256);
    // The face name is taken from the settings and not written out as Courier, so the check does
    // not depend on which fonts are installed.
    EXPECT_EQ(page.FontLabel()->text().toStdString(), Working().font.faceName + ", size=15");
}

// --- the colour page ----------------------------------------------------------------------------------

TEST_F(SetupPageTest, TheMapListHoldsTheFoldersMapsAndANameInAnotherCaseFindsItsFile) {
    // Differs from the file Jet.CMP in case only. The list must select the file under its own
    // spelling, and the map must really load, which its description shows, without any message.
    host_.params.settings.colourMap = "JET.cmp";
    auto& page = OpenOn<CSetupGPRProfileDlg>(1);
    ASSERT_EQ(page.MapList()->count(), 3);
    EXPECT_EQ(page.MapList()->itemText(0).toStdString(), "Jet.CMP");
    EXPECT_EQ(page.MapList()->currentText().toStdString(), "Jet.CMP");
    EXPECT_EQ(page.BarMap().Description(), "jet");
    EXPECT_TRUE(host_.boxes.empty());

    // A name that reaches outside the folder is never opened.
    host_.params.settings.colourMap = "../../x.cmp";
    auto& outside = OpenOn<CSetupGPRProfileDlg>(1);
    // An empty map name shows that nothing was loaded for the bar.
    EXPECT_TRUE(outside.BarMap().GetMapName().empty());
}

TEST_F(SetupPageTest, ATypedPercentageAboveAHundredBecomesAHundred) {
    auto& page = OpenOn<CSetupGPRProfileDlg>(1);
    // Counted after opening, so that only a redraw caused by the typing would raise it.
    const int renders = page.BarRenders();
    page.SensitivityEdit()->clear();
    page.SensitivityEdit()->setFocus();
    QTest::keyClicks(page.SensitivityEdit(), QStringLiteral("150"));
    EXPECT_EQ(page.SensitivityEdit()->text().toStdString(), "100");
    // The corrected text is left selected, so the next key replaces the 100 instead of being added
    // to it.
    EXPECT_EQ(page.SensitivityEdit()->selectedText().toStdString(), "100");
    EXPECT_EQ(Working().sensitivity, 100);
    EXPECT_EQ(page.SensitivitySlider()->value(), 100);
    // Neither character makes a number, and such text must not cause a redraw or a preview either.
    QTest::keyClicks(page.ContrastEdit(), QStringLiteral("-x"));
    // Typing neither redraws the bar nor previews.
    EXPECT_EQ(page.BarRenders(), renders);
    EXPECT_TRUE(host_.renders.empty());
}

TEST_F(SetupPageTest, NormalSetsAHundredAndZeroAndPreviewsOnceWithAutoPreview) {
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic);
        // Both passes share one host, so previews left from the pass before would spoil the count.
        host_.renders.clear();
        // Values away from 100 and 0, so that the button has something to change in each pass.
        host_.params.settings.sensitivity = 40;
        host_.params.settings.contrast = 30;
        auto& page = OpenOn<CSetupGPRProfileDlg>(1);
        EXPECT_FALSE(page.AutoPreviewBox()->isChecked());
        if (automatic) page.AutoPreviewBox()->setChecked(true);
        page.NormalButton()->click();
        EXPECT_EQ(Working().sensitivity, 100);
        EXPECT_EQ(Working().contrast, 0);
        EXPECT_EQ(page.SensitivityEdit()->text().toStdString(), "100");
        EXPECT_EQ(page.ContrastEdit()->text().toStdString(), "0");
        // The button changes two values but may ask for one preview only, and for none while
        // automatic preview is off.
        EXPECT_EQ(host_.renders.size(), automatic ? 1u : 0u);
    }
}

TEST_F(SetupPageTest, TheBarIsTheMapsOwnColourBarOverTheChosenRange) {
    host_.params.settings.colourMap = "rainbow.cmp";
    host_.params.settings.bipolarMode = false;
    host_.params.settings.sensitivity = 70;
    host_.params.settings.contrast = 20;
    auto& page = OpenOn<CSetupGPRProfileDlg>(1);
    for (const bool bipolar : {false, true}) {
        SCOPED_TRACE(bipolar);
        // The page is opened once, in unipolar mode, so the second pass also proves that the click
        // on the box redraws the bar.
        if (bipolar) page.BipolarBox()->click();
        EXPECT_EQ(Working().bipolarMode, bipolar);
        EXPECT_EQ(page.LeftEndLabel()->text().toStdString(), bipolar ? "-" : "0");
        ASSERT_NE(page.BarImage(), nullptr);
        CColourMap map;
        // The expected bar is built the way the page should build its own: the data range first, 0
        // to 32767 or -32768 to 32767, then the map file, then the percentages 70 and 20 set
        // above.
        map.SetDataValueRange(bipolar ? -32768 : 0, 32767);
        ASSERT_EQ(map.LoadColourMap((host_.Dir() / "program" / "COLMAP" / "rainbow.cmp").string()), 0);
        map.AdjustPercentages(70, 20, false);
        Orlo::ORLOCBitmap expected;
        // Made as large as the page's own bar, since images of different sizes never compare
        // equal.
        expected.Create(nullptr, page.BarImage()->width(), page.BarImage()->height());
        map.DrawColourBar(&expected);
        EXPECT_EQ(*page.BarImage(), *expected.GetBitmap());
    }
}

// --- the legend page ----------------------------------------------------------------------------------

TEST_F(SetupPageTest, MovingARowSwapsTheOrdersAndFollowsTheItem) {
    auto& page = OpenOn<CSetupLegendDlg>(5);
    // Rows count from 0 and orders from 1, so row 3 holds order 4 and row 4 holds order 5. Moving
    // row 3 down exchanges the two numbers, and the selection goes along to row 4.
    const int third = page.ItemOfRow(3), fifth = page.ItemOfRow(4);
    page.Grid()->setCurrentCell(3, 0);
    page.DownButton()->click();
    EXPECT_EQ(Working().legend[third].order, 5);
    EXPECT_EQ(Working().legend[fifth].order, 4);
    EXPECT_EQ(page.Grid()->currentRow(), 4);
    EXPECT_EQ(page.Grid()->SelectedRows(), std::vector<int>{4});

    page.Grid()->setCurrentCell(0, 0);
    // The first row cannot move up; the last of the twelve, row 11, cannot move down.
    page.EnableOrderButtons(0);
    EXPECT_FALSE(page.UpButton()->isEnabled());
    EXPECT_TRUE(page.DownButton()->isEnabled());
    page.DisplayFields(11);
    EXPECT_TRUE(page.UpButton()->isEnabled());
    EXPECT_FALSE(page.DownButton()->isEnabled());
    page.ShowLegendBox()->click();
    // Compared with the box and not with a fixed value, so the test does not depend on the
    // starting state.
    EXPECT_EQ(Working().legendDisplay, page.ShowLegendBox()->isChecked());
    EXPECT_EQ(page.Grid()->currentRow(), 0);
}

TEST_F(SetupPageTest, ItemsTheLineCannotGiveAreNotAvailable) {
    struct SCase {
        const char* name;
        int positionMode;
        bool cmpSurvey;
        bool gps;
        bool velocity;
    };
    // GPS needs a line with positions, so mode 0 rules it out and modes 1 and 3 allow it. The
    // velocity is missing only for a CMP survey.
    const SCase cases[] = {
        {"no positions", 0, false, false, true},
        {"positions", 1, false, true, true},
        {"a CMP survey", 3, true, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        host_.source.header.positionMode = c.positionMode;
        host_.source.header.cmpSurvey = c.cmpSurvey;
        // Both items start as shown, so that the difference can be seen: an unavailable GPS item
        // has its choice cleared, while the velocity keeps its own.
        host_.params.settings.legend[10].shown = true;
        host_.params.settings.legend[5].shown = true;
        auto& page = OpenOn<CSetupLegendDlg>(5);
        // Looks an item up by its number, because its row depends on the stored orders. The cast
        // on the null return gives both returns the same type, without which the lambda's return
        // type could not be deduced.
        const auto label = [&page](int item) {
            for (int r = 0; r < kLegendItems; ++r)
                if (page.ItemOfRow(r) == item) return page.Grid()->item(r, 0);
            return static_cast<QTableWidgetItem*>(nullptr);
        };
        EXPECT_EQ(label(10)->text().toStdString(), c.gps ? "GPS" : "GPS (Not Available)");
        EXPECT_EQ(label(10)->checkState() == Qt::Checked, c.gps);
        EXPECT_EQ(bool(label(10)->flags() & Qt::ItemIsUserCheckable), c.gps);
        EXPECT_EQ(Working().legend[10].shown, c.gps);
        EXPECT_EQ(page.GPSButton()->isEnabled(), c.gps);
        EXPECT_EQ(label(5)->text().toStdString(), c.velocity ? "Velocity" : "Velocity (Not Available)");
        // The velocity's own choice is kept.
        EXPECT_TRUE(Working().legend[5].shown);
    }
}

TEST_F(SetupPageTest, StoredOrdersThatAreNotOneToTwelveAreRenumberedInTheirOrder) {
    std::array<SLegendItem, kLegendItems> legend{};
    // Orders within 1 to 12 come first, sorted, with equal ones in item order: the two 3s become 3
    // and 4, then 8, 9, 10, 11 and 12 become 5 to 9. Orders outside the range, here 0, 40 and -5,
    // follow in item order as 10, 11 and 12.
    const int stored[kLegendItems] = {3, 3, 0, 40, 1, 2, 12, 11, 10, 9, -5, 8};
    for (int i = 0; i < kLegendItems; ++i) legend[i].order = stored[i];
    EXPECT_TRUE(RenumberLegendOrders(legend));
    std::vector<int> orders;
    for (const auto& item : legend) orders.push_back(item.order);
    EXPECT_EQ(orders, (std::vector<int>{3, 4, 10, 11, 1, 2, 9, 8, 7, 6, 12, 5}));
    // The result tells whether anything was changed, so a second run over orders already right
    // returns false.
    EXPECT_FALSE(RenumberLegendOrders(legend));

    // The same orders given to the page: every row must find its item, which a duplicate or a gap
    // would prevent.
    for (int i = 0; i < kLegendItems; ++i) host_.params.settings.legend[i].order = stored[i];
    auto& page = OpenOn<CSetupLegendDlg>(5);
    for (int r = 0; r < kLegendItems; ++r) EXPECT_GE(page.ItemOfRow(r), 0) << r;
}

TEST_F(SetupPageTest, AClickStoresTheRowsCheckAfterTheGridToggledIt) {
    host_.source.header.positionMode = 1;
    auto& page = OpenOn<CSetupLegendDlg>(5);
    auto* grid = page.Grid();
    const int item = page.ItemOfRow(2);
    QSignalSpy clicks(grid, &MyCug::RowClicked);
    // The rectangle is in the viewport's coordinates, so the click has to be sent to the viewport
    // and not to the grid.
    const QRect cell = grid->visualRect(grid->model()->index(2, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // One click notifies twice, once when the button goes down and once when it comes up.
    EXPECT_EQ(clicks.count(), 2);
    // Queued: the setting changes once the events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->currentRow(), 2);
    // A click on the check mark toggles it; a click elsewhere selects only. Either way the setting is
    // what the cell shows.
    EXPECT_EQ(Working().legend[item].shown, grid->item(2, 0)->checkState() == Qt::Checked);
    // The space bar toggles the current row's check, and the setting follows.
    const bool before = grid->item(2, 0)->checkState() == Qt::Checked;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->item(2, 0)->checkState() == Qt::Checked, !before);
    EXPECT_EQ(Working().legend[item].shown, !before);
}

TEST_F(SetupPageTest, ASelectionOfSeveralRowsIsUndoneOnTheClicksSecondNotification) {
    auto& page = OpenOn<CSetupLegendDlg>(5);
    auto* grid = page.Grid();
    grid->selectRow(1);
    // Adds row 2 without clearing row 1, a selection that selectRow() alone would not give.
    grid->selectionModel()->select(grid->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(grid->SelectedRows(), (std::vector<int>{1, 2}));
    // Sent by hand so that the state between the two halves of a click can be checked: the first
    // notification leaves both rows selected, the second leaves only the clicked one.
    emit grid->RowClicked(2);  // the button going down
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->SelectedRows(), (std::vector<int>{1, 2}));
    emit grid->RowClicked(2);  // and coming up
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(grid->currentRow(), 2);
}

TEST_F(SetupPageTest, NotificationsStillQueuedWhenThePageGoesAreDropped) {
    auto& page = OpenOn<CSetupLegendDlg>(5);
    // Turns null when the page is deleted, which proves below that the page was gone before the
    // queued notifications had their turn.
    QPointer<CSetupLegendDlg> watched(&page);
    emit page.Grid()->RowClicked(3);
    emit page.Grid()->KeyPressed(Qt::Key_Space);
    // Changing the tab destroys the legend page while both notifications still wait. No events may
    // be processed before this, or they would be delivered to a living page and the test would
    // prove nothing.
    dialog_->Tabs()->setCurrentIndex(0);
    ASSERT_TRUE(watched.isNull());
    QCoreApplication::processEvents();  // under the address sanitizer: nothing reaches the freed page
    EXPECT_NE(dynamic_cast<CSetupGenDlg*>(dialog_->Page()), nullptr);
}

TEST_F(SetupPageTest, TheGpsButtonEditsACopyAndOkStoresIt) {
    // The GPS button is enabled only for a line with positions, which the mode set above provides.
    host_.source.header.positionMode = 1;
    auto& page = OpenOn<CSetupLegendDlg>(5);
    // A reference into the working parameters, so it shows what each run of the dialog stored. It
    // stays valid because the setup dialog is not reopened here.
    std::string& record = dialog_->Working().processing.gpsConfiguration;
    record = Orlo::kDefaultGPSFormat;
    {
        // The box is changed and the dialog then cancelled. If it edited the record itself, the
        // record would already differ.
        Orlo::CScopedModalAnswer answer([](QDialog& d) {
            auto& gps = dynamic_cast<Orlo::DlgGPSConfig&>(d);
            gps.UTMCheck()->click();
            d.reject();
        });
        page.GPSButton()->click();
    }
    EXPECT_EQ(record, Orlo::kDefaultGPSFormat);
    {
        Orlo::CScopedModalAnswer answer([](QDialog& d) {
            auto& gps = dynamic_cast<Orlo::DlgGPSConfig&>(d);
            gps.UTMCheck()->click();
            d.accept();
        });
        page.GPSButton()->click();
    }
    EXPECT_NE(record, Orlo::kDefaultGPSFormat);
    // Read back through the parser, so the stored text is shown to be well formed and to carry the
    // changed choice, not merely to differ from the default.
    Orlo::SGPSFormat format;
    format.Read(record.c_str());
    EXPECT_EQ(format.showUTM, 1);
}

// --- the processing grid ------------------------------------------------------------------------------

TEST_F(SetupPageTest, ANumberCellTakesDigitsAndOnePointAndEveryEndedEditIsTold) {
    MyPCug grid;
    grid.setRowCount(3);
    grid.setColumnCount(1);
    // One row for each kind of cell: a number, a check box where "T" means checked, and a drop
    // list with an empty choice in the middle.
    grid.SetCell(0, 0, kCellPlain, QStringLiteral("1.5"), true);
    grid.SetCell(1, 0, kCellCheckBox, QStringLiteral("T"));
    grid.SetCell(2, 0, kCellDropList, QStringLiteral("Auto"), false,
                 {QStringLiteral("Auto"), QString(), QStringLiteral("User")});
    grid.show();
    grid.activateWindow();
    QSignalSpy changed(&grid, &MyPCug::CellChanged);
    EXPECT_TRUE(IsNumericCellText(QStringLiteral("12.5")));
    // A minus sign and a comma are refused as well as letters and a second point.
    for (const char* bad : {"1a", "-1", "1.2.3", "1,5"})
        EXPECT_FALSE(IsNumericCellText(QString::fromUtf8(bad))) << bad;

    grid.setCurrentCell(0, 0);
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_F2);
    // Returns the open editor of a cell, or null when none is open, which is how the check box
    // below is shown to have no text editor.
    QWidget* editor = grid.indexWidget(grid.model()->index(0, 0));
    ASSERT_NE(editor, nullptr);
    auto* edit = qobject_cast<QLineEdit*>(editor);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    // Refused key by key: 2 stays, a goes, the point stays, the minus goes, the second point goes,
    // 5 stays and x goes, which leaves 2.5.
    QTest::keyClicks(edit, QStringLiteral("2a.-.5x"));
    EXPECT_EQ(edit->text().toStdString(), "2.5");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(grid.item(0, 0)->text().toStdString(), "1.5");
    // Escape throws the 2.5 away, yet the end of the edit is still told, once, with its row.
    // takeFirst() also empties the spy, so the next count starts from 0.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toInt(), 0);

    // A check box is never edited as text; toggling it is told.
    EXPECT_EQ(grid.item(1, 0)->checkState(), Qt::Checked);
    grid.setCurrentCell(1, 0);
    QTest::keyClick(&grid, Qt::Key_F2);
    EXPECT_EQ(grid.indexWidget(grid.model()->index(1, 0)), nullptr);
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(grid.item(1, 0)->checkState(), Qt::Unchecked);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toInt(), 1);

    // A drop list refuses its empty choice and tells of a finished one.
    grid.setCurrentCell(2, 0);
    QTest::keyClick(&grid, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(grid.indexWidget(grid.model()->index(2, 0)));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which stands for a choice by the user, so the
    // signal is sent by hand.
    emit combo->activated(1);
    EXPECT_EQ(grid.item(2, 0)->text().toStdString(), "Auto");
    grid.setCurrentCell(2, 0);
    QTest::keyClick(&grid, Qt::Key_F2);
    // The first choice ended that edit, so the editor is fetched anew; the old pointer must not be
    // used again.
    combo = qobject_cast<QComboBox*>(grid.indexWidget(grid.model()->index(2, 0)));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_EQ(grid.item(2, 0)->text().toStdString(), "User");
    // Two notifications, one for the refused empty choice and one for "User": an ended edit is
    // told even when the cell keeps its text.
    EXPECT_EQ(changed.count(), 2);
}

}  // namespace
}  // namespace Trevan
