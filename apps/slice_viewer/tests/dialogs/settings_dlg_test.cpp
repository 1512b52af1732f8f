// The display Settings dialog over a document opened on a generated grid: the page each view opens,
// the line directions a grid offers, Auto Preview on the next tick, Cancel, the percentage edits, the
// field checks of OK and the fall-back of a colour map the folder does not hold.
#include "apps/slice_viewer/dialogs/settings_dlg.h"
#include "apps/slice_viewer/tests/scripted_host.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel {
namespace {

using Orlo::Testing::ModalScript;
using Orlo::Testing::Press;

// Drives the settings dialog against a document opened on a generated grid, and reads the results
// from the dialog's controls and working copy as well as from the document's settings and update
// signals. Each test calls Open before Show, because Show passes doc_ to the dialog. A changed
// control reaches the document through a tick or Preview, and the tests check the document before
// and after that step. The dialogs are locals of the tests, so they are gone before the fixture's
// document.
class SettingsDlgTest : public Orlo::Testing::ApplicationTest {
protected:
    // The colour map folder is filled here too, because Show passes it to Init. A failed ASSERT
    // returns from this helper only, so the calling test carries on.
    void Open(const Testing::Grid& grid = Testing::CrossedGrid()) {
        const std::string path = Testing::WriteGrid(dir_.path(), grid).string();
        ini_.Initialize((dir_ / "VQ_Mapper.ini").string(), false);
        CScriptedHost env;
        env.ini = &ini_;
        env.box = [](const std::string&, Ui::EBoxIcon) { return Ui::kBoxOk; };
        doc_ = MakeDoc(1, env);
        ASSERT_TRUE(doc_->OnOpenDocument(path));
        std::filesystem::create_directories(maps_);
        for (const char* name : {"bone.cmp", "gray.cmp", "jet.cmp"})
            Orlo::Testing::WriteFileBytes(maps_ / name, "map\n0.0, 0.0, 0.0\n1.0, 1.0, 1.0\n");
    }
    std::unique_ptr<CSettingsDlg> Show(bool crossSection) {
        auto d = std::make_unique<CSettingsDlg>();
        d->Init(doc_.get(), {}, crossSection, maps_);
        d->show();
        return d;
    }
    // isVisibleTo asks whether the control would be visible if the dialog were, so a control on a
    // hidden page counts as not shown whatever the state of the window itself.
    static bool Shown(CSettingsDlg& d, int id) { return d.Control(id)->isVisibleTo(&d); }

    // The order of these members matters: maps_ is built from dir_, and doc_, whose environment
    // points to ini_, is declared last so that it is destroyed first.
    Orlo::Testing::ScratchDir dir_{"kordel-settings"};
    std::filesystem::path maps_ = dir_ / "COLMAP";
    INIAccess ini_{"Kordel"};
    std::unique_ptr<CDRNDoc> doc_;
};

TEST_F(SettingsDlgTest, EachViewOpensItsOwnPage) {
    Open();
    auto plan = Show(false);
    EXPECT_FALSE(plan->CrossSectionPage());
    for (const int id : {CSettingsDlg::kMixed, CSettingsDlg::kX, CSettingsDlg::kY, CSettingsDlg::kLines})
        EXPECT_TRUE(Shown(*plan, id)) << id;
    EXPECT_FALSE(Shown(*plan, CSettingsDlg::kLevelList));
    EXPECT_FALSE(Shown(*plan, CSettingsDlg::kDepthMax));
    EXPECT_TRUE(plan->Control(CSettingsDlg::kMixed)->isEnabled());

    auto section = Show(true);
    EXPECT_TRUE(Shown(*section, CSettingsDlg::kLevelList));
    EXPECT_TRUE(Shown(*section, CSettingsDlg::kDepthMax));
    EXPECT_TRUE(Shown(*section, CSettingsDlg::kGain));
    EXPECT_FALSE(Shown(*section, CSettingsDlg::kMixed));
    EXPECT_FALSE(Shown(*section, CSettingsDlg::kLines));
    EXPECT_GT(static_cast<QComboBox*>(section->Control(CSettingsDlg::kLevelList))->count(), 0);
}

TEST_F(SettingsDlgTest, AGridOfXLinesOnlyOffersXAlone) {
    Testing::Grid grid;
    // The two lines differ only in their position across the grid, 0 and 4, so there is no
    // crossing direction to offer.
    grid.lines = {Testing::With([](Testing::GridLine& l) { l.across = 0.0; }),
                  Testing::With([](Testing::GridLine& l) { l.across = 4.0; })};
    Open(grid);
    auto d = Show(false);
    EXPECT_FALSE(d->Control(CSettingsDlg::kMixed)->isEnabled());
    EXPECT_FALSE(d->Control(CSettingsDlg::kY)->isEnabled());
    EXPECT_TRUE(d->Control(CSettingsDlg::kX)->isEnabled());
}

TEST_F(SettingsDlgTest, AutoPreviewHandsAChangeOverOnTheNextTickAndCancelTakesItBack) {
    Open();
    const int before = doc_->GetViewSettings().sliceSensitivity;
    auto d = Show(false);
    static_cast<QAbstractButton*>(d->Control(CSettingsDlg::kAutoPreview))->click();
    // The new value must differ from the old one, or the wait below would succeed without any
    // tick: 40 becomes 41, and anything else becomes 40.
    const int wanted = before == 40 ? 41 : 40;
    // Three backspaces clear up to three digits, enough for 100, before the new number is typed.
    QTest::keyClicks(d->Edit(CSettingsDlg::kSensitivity), QStringLiteral("\b\b\b%1").arg(wanted));
    // Typing moves the slider only; the tick hands the value over.
    EXPECT_EQ(doc_->GetViewSettings().sliceSensitivity, before);
    // qWaitFor runs the event loop, so the dialog's timer can fire; it gives up after 2000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return doc_->GetViewSettings().sliceSensitivity == wanted; }, 2000));
    const int ticks = d->ChangedTicks();
    // Ticks without a change hand nothing over.
    EXPECT_FALSE(d->ApplyIfChanged());
    EXPECT_EQ(d->ChangedTicks(), ticks);
    d->reject();
    EXPECT_EQ(doc_->GetViewSettings().sliceSensitivity, before);
}

TEST_F(SettingsDlgTest, PreviewOfAPercentageAloneRedrawsWithoutReprocessing) {
    Open();
    std::vector<int> hints;
    // Records each hint in order, so the comparisons below catch a repeated or additional update
    // as well as a wrong one.
    QObject::connect(doc_.get(), &CDRNDoc::updated,
                     [&](int hint, const QVariant&) { hints.push_back(hint); });
    auto d = Show(false);
    static_cast<QSlider*>(d->Control(CSettingsDlg::kSensitivitySlider))->setValue(30);
    EXPECT_TRUE(d->Control(CSettingsDlg::kPreview)->isEnabled());
    d->Preview();
    EXPECT_EQ(doc_->GetViewSettings().sliceSensitivity, 30);
    EXPECT_EQ(hints, std::vector<int>{kHintViewSettings});
    EXPECT_FALSE(d->Control(CSettingsDlg::kPreview)->isEnabled());
    // Preview has already handed the change over, so OK must not send a second hint.
    d->accept();
    EXPECT_EQ(hints, std::vector<int>{kHintViewSettings});
}

TEST_F(SettingsDlgTest, APercentageAbove100Shows100) {
    Open();
    auto d = Show(false);
    QLineEdit* edit = d->Edit(CSettingsDlg::kContrast);
    // With the old text selected, the first key replaces it and the field receives exactly 150.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("150"));
    EXPECT_EQ(edit->text().toStdString(), "100");
    EXPECT_EQ(static_cast<QSlider*>(d->Control(CSettingsDlg::kContrastSlider))->value(), 100);
}

TEST_F(SettingsDlgTest, OkRefusesNegativeAndTooLargeFields) {
    Open();
    struct Case {
        const char* text;
        const char* message;
    };
    // 32767 is the largest value tried that passes, and its null message means that no box may
    // appear and the dialog must close.
    const Case cases[] = {
        {"-1", CSettingsDlg::kNegativeText}, {"40000", CSettingsDlg::kTooLargeText}, {"32767", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case needs its own dialog, since an accepted one closes while a refused one stays
        // open.
        auto d = Show(true);
        ModalScript script({Press(QMessageBox::Ok)});
        d->Edit(CSettingsDlg::kMaxGain)->setText(QString::fromLatin1(c.text));
        d->accept();
        if (c.message) {
            EXPECT_EQ(script.asked, std::vector<std::string>{c.message});
            EXPECT_TRUE(d->isVisible());
        } else {
            EXPECT_TRUE(script.asked.empty());
            EXPECT_FALSE(d->isVisible());
        }
    }
}

TEST_F(SettingsDlgTest, AMapTheFolderDoesNotHoldFallsBack) {
    Open();
    // The names are written into the document before Show, because Init is where the dialog takes
    // its settings from the document.
    std::strcpy(doc_->GetViewSettings().xsColourMap.data(), "missing.cmp");
    // Joined to the folder, this path would reach the existing gray.cmp. It must still fall back,
    // so a map counts as held only under its plain file name.
    std::strcpy(doc_->GetViewSettings().sliceColourMap.data(), "../COLMAP/gray.cmp");
    auto section = Show(true);
    EXPECT_EQ(
        static_cast<QComboBox*>(section->Control(CSettingsDlg::kColourList))->currentText().toStdString(),
        "bone.cmp");
    EXPECT_STREQ(section->Working().view.xsColourMap.data(), "bone.cmp");
    auto plan = Show(false);
    // The two views have different fall-backs: bone.cmp for the cross section and jet.cmp for the
    // plan.
    EXPECT_STREQ(plan->Working().view.sliceColourMap.data(), "jet.cmp");
    plan->reject();
    section->reject();
}

}  // namespace
}  // namespace Orlo::Kordel
