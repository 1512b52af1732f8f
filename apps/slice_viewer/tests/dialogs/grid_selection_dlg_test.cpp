// The grid selection dialog: the marks of each grid by its fault flags, OK refusing an empty or
// unusable choice, mismatched arrays offering nothing, and a two-grid file opened on the chosen grid
// through the dialog the application installs.
#include "apps/slice_viewer/dialogs/grid_selection_dlg.h"
#include "apps/slice_viewer/tests/scripted_host.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <string>
#include <vector>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel {
namespace {

namespace fs = std::filesystem;

class GridSelectionDlgTest : public Orlo::Testing::ApplicationTest {};

/// Answers the selection dialog by choosing `row` (none: -1) and pressing OK, as often as it comes back
/// after a refusal (`tries` in all), then Cancel; every warning box is noted and closed.
struct ChoiceScript {
    std::vector<int> rows;
    std::vector<std::string> warnings;
    int shown = 0;
    Orlo::CScopedModalAnswer scope{[this](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            warnings.push_back(box->text().toStdString());
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            box->accept();
            return;
        }
        auto* select = dynamic_cast<CGridSelectionDlg*>(&dialog);
        ASSERT_NE(select, nullptr);
        ++shown;
        for (const int row : rows) {
            select->List()->clearSelection();
            if (row >= 0) select->List()->setCurrentRow(row);
            select->accept();
            if (!select->isVisible()) return;
        }
        select->reject();
    }};
};

TEST_F(GridSelectionDlgTest, EachGridIsMarkedByItsFlags) {
    struct Case {
        uint32_t flags;
        const char* suffix;
        bool unusable;
    };
    const Case cases[] = {
        {0x10, "", false},      {0x18, "   [-]", false}, {0x12, "   [!]", true}, {0x14, "   [!]", true},
        {0x1A, "   [!]", true}, {0x08, "   [!]", true},  {0x00, "   [!]", true}, {0x110, "", false},
    };
    std::vector<std::string> names;
    std::vector<uint32_t> flags;
    for (const Case& c : cases) {
        names.push_back("Grid " + std::to_string(names.size()));
        flags.push_back(c.flags);
    }
    int result = 7;
    CGridSelectionDlg dialog(&names, &flags, &result);
    ASSERT_EQ(dialog.List()->count(), int(std::size(cases)));
    std::vector<int> unusable;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].flags);
        EXPECT_EQ(dialog.List()->item(int(i))->text().toStdString(), names[i] + cases[i].suffix);
        if (cases[i].unusable) unusable.push_back(int(i));
    }
    EXPECT_EQ(dialog.UnusableGrids(), unusable);
    // The list keeps the grids' order.
    EXPECT_FALSE(dialog.List()->isSortingEnabled());
}

TEST_F(GridSelectionDlgTest, OkKeepsTheDialogUntilAUsableGridIsChosen) {
    const std::vector<std::string> names = {"A", "B", "C"};
    const std::vector<uint32_t> flags = {0x10, 0x12, 0x18};
    struct Case {
        std::vector<int> rows;
        bool chosen;
        int result;
        size_t warnings;
    };
    const Case cases[] = {
        {{-1}, false, -1, 1},      // nothing selected: warned, then cancelled
        {{1}, false, -1, 1},       // an unusable grid: warned, then cancelled
        {{-1, 1, 2}, true, 2, 2},  // warned twice, then a partly usable grid closes it
        {{0}, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows.size());
        ChoiceScript script;
        script.rows = c.rows;
        int chosen = 99;
        EXPECT_EQ(ChooseGrid(nullptr, names, flags, chosen), c.chosen);
        EXPECT_EQ(script.shown, 1);
        ASSERT_EQ(script.warnings.size(), c.warnings);
        for (const std::string& w : script.warnings) EXPECT_EQ(w, CGridSelectionDlg::kSelectUsableText);
        if (c.chosen)
            EXPECT_EQ(chosen, c.result);
        else
            EXPECT_EQ(chosen, 99);
    }
}

TEST_F(GridSelectionDlgTest, ArraysOfDifferentLengthsOfferNothingAndCancelGivesMinusOne) {
    const std::vector<std::string> names = {"A", "B"};
    const std::vector<uint32_t> flags = {0x10};
    int result = 5;
    Orlo::Testing::ModalScript script({Orlo::Testing::Press(QMessageBox::Ok)});
    CGridSelectionDlg dialog(&names, &flags, &result);
    EXPECT_EQ(dialog.List()->count(), 0);
    dialog.show();
    dialog.accept();  // nothing can be chosen
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(script.asked, std::vector<std::string>{CGridSelectionDlg::kSelectUsableText});
    dialog.reject();
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(dialog.isVisible());

    CGridSelectionDlg none(nullptr, &flags, &result);
    EXPECT_EQ(none.List()->count(), 0);
}

TEST_F(GridSelectionDlgTest, ATwoGridFileOpensTheChosenGrid) {
    Orlo::Testing::ScratchDir dir("kordel-grids");
    // The second grid holds the first one's lines but its last, so the opened grid tells which it was.
    fs::path jql = Testing::WriteGrid(dir.path(), Testing::CrossedGrid());
    std::string text = Orlo::Testing::ReadFileBytes(jql);
    const size_t begin = text.find("<LineSet name=\"G\">");
    const size_t end = text.find("</LineSet>") + std::string("</LineSet>").size();
    ASSERT_NE(begin, std::string::npos);
    std::string second = text.substr(begin, end - begin);
    second.replace(second.find("name=\"G\""), 8, "name=\"H\"");
    const size_t lastLine = second.rfind("<Line name=");
    second.erase(lastLine, second.rfind("</Line>") + 7 - lastLine);
    text.insert(end, "\n" + second);
    Orlo::Testing::WriteFileBytes(jql, text);

    // The dialog the application puts in place of the chooser.
    CDRNApp app;
    ASSERT_TRUE(app.Services().chooseGrid);
    INIAccess ini("Kordel");
    ini.Initialize((dir / "VQ_Mapper.ini").string(), false);
    CScriptedHost env;
    env.ini = &ini;
    env.services = &app.Services();
    std::vector<std::string> messages;
    env.box = [&](const std::string& t, Ui::EBoxIcon) {
        messages.push_back(t);
        return Ui::kBoxOk;
    };
    CIniSettingsFile settingsFile(ini);
    CDRNDoc doc(1, &env, &settingsFile, env.author);
    std::vector<std::string> listed;
    Orlo::CScopedModalAnswer answer([&](QDialog& dialog) {
        auto* select = dynamic_cast<CGridSelectionDlg*>(&dialog);
        if (!select) return;
        for (int i = 0; i < select->List()->count(); ++i)
            listed.push_back(select->List()->item(i)->text().toStdString());
        select->List()->setCurrentRow(1);
        select->accept();
    });
    ASSERT_TRUE(doc.OnOpenDocument(jql.string())) << (messages.empty() ? "" : messages.back());
    EXPECT_EQ(listed, (std::vector<std::string>{"G", "H"}));
    ASSERT_NE(doc.GetProcessedLineMng(), nullptr);
    EXPECT_EQ(doc.GetProcessedLineMng()->GetLineSetIndex(), 1);
    EXPECT_EQ(doc.GetProcessedLineMng()->GetLineCount(ELineType(2)), 2);
    EXPECT_EQ(doc.GetProcessedLineMng()->GetLineCount(ELineType(3)), 1);
}

}  // namespace
}  // namespace Orlo::Kordel
