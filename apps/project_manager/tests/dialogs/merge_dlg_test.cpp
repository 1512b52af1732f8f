/*
 * Checks the line-merge dialog and the lineset folder chooser against a fake document and real
 * scratch folders. FakeMergeList holds the line order and notes each merge, so a test can compare
 * the rows the dialog shows with the order in the document after the moves. Messages and folder
 * choosers are answered by a ModalScript, which must be in scope before the call that opens them.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/project_manager/dialogs/lineset_dialog.h"
#include "apps/project_manager/dialogs/merge_dlg.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Testing::ModalScript;
using Testing::Press;
using Testing::SaveTo;

/// The document's list of lines to merge, and the merges asked of it.
class FakeMergeList : public IMergeLines {
public:
    std::vector<std::string> lines{"A", "B", "C"};
    std::vector<std::string> merged;

    void SelectedLineNames(QStringList& names) const override {
        for (const std::string& line : lines) names.append(QString::fromStdString(line));
    }
    // at() throws on an index outside the list, and a negative index turns into a huge size_t, so
    // a move past either end that reached the document would fail the test.
    void SwapEntries(int a, int b) override { std::swap(lines.at(std::size_t(a)), lines.at(std::size_t(b))); }
    void MergeLines(const QString& name) override { merged.push_back(name.toStdString()); }
};

std::vector<std::string> Rows(const QListWidget& list) {
    std::vector<std::string> rows;
    for (int row = 0; row < list.count(); ++row) rows.push_back(list.item(row)->text().toStdString());
    return rows;
}

class MergeDlgTest : public Testing::ApplicationTest {};

TEST_F(MergeDlgTest, UpAndDownMoveTheLineInTheListAndTheDocumentAlike) {
    const struct {
        const char* name;
        int selected;  // -1: none
        // One letter for each move, u for up and d for down. "uu" on C goes from A,B,C to A,C,B to
        // C,A,B; the third "u" of "uuu" finds C at the top and changes nothing.
        std::string moves;
        std::vector<std::string> order;
        int selectedAfter;
    } cases[] = {
        {"C up twice", 2, "uu", {"C", "A", "B"}, 0},     {"C up three times", 2, "uuu", {"C", "A", "B"}, 0},
        {"A down twice", 0, "dd", {"B", "C", "A"}, 2},   {"down on the last", 2, "d", {"A", "B", "C"}, 2},
        {"B up then down", 1, "ud", {"A", "B", "C"}, 1}, {"nothing selected", -1, "ud", {"A", "B", "C"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMergeList document;
        CMergeDlg dialog(document);
        EXPECT_EQ(Rows(*dialog.InputList()), document.lines);
        EXPECT_EQ(dialog.OutputName()->text(), "MergedLine");
        if (c.selected >= 0) dialog.InputList()->setCurrentRow(c.selected);
        for (char move : c.moves) move == 'u' ? dialog.OnUp() : dialog.OnDown();
        EXPECT_EQ(Rows(*dialog.InputList()), c.order);
        EXPECT_EQ(document.lines, c.order);
        const auto selected = dialog.InputList()->selectedItems();
        // The moved line must stay selected, since the next letter acts on the selection the last
        // one left: B goes up to row 0, then down to row 1 again.
        EXPECT_EQ(selected.isEmpty() ? -1 : dialog.InputList()->row(selected.front()), c.selectedAfter);
    }
}

TEST_F(MergeDlgTest, OkMergesUnderAnyNameButAnEmptyOne) {
    FakeMergeList document;
    CMergeDlg dialog(document);
    {
        ModalScript script({Press(QMessageBox::Ok)});
        dialog.OutputName()->clear();
        dialog.accept();
        EXPECT_EQ(script.asked, (std::vector<std::string>{"Line name for merged line is missing."}));
    }
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(document.merged.empty());

    // Three blanks count as a name, and they reach the document untrimmed.
    dialog.OutputName()->setText("   ");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(document.merged, (std::vector<std::string>{"   "}));
}

TEST_F(MergeDlgTest, TheLinesetChooserTakesOnlyAFolderHoldingALineHeader) {
    Orlo::Testing::ScratchDir scratch{"lineset"};
    const fs::path lines = scratch / "lines", empty = scratch / "empty";
    fs::create_directories(lines);
    fs::create_directories(empty);
    Orlo::Testing::WriteFileBytes(lines / "LINE01.HD", "1234\n");

    // A marker text that shows whether the chooser wrote to it; a cancelled choice must leave it
    // alone.
    QString folder = "untouched";
    {
        // One call shows three dialogs: the empty folder brings the message, OK leads back to the
        // chooser, and the second folder is taken. The message is therefore the middle entry of
        // the three.
        ModalScript script({SaveTo(empty), Press(QMessageBox::Ok), SaveTo(lines)});
        EXPECT_TRUE(BrowseForLinesetFolder(QString::fromStdString(scratch.path().string()),
                                           "Select folder to import Lines from", folder, nullptr));
        EXPECT_TRUE(script.Finished());
        ASSERT_EQ(script.asked.size(), 3u);
        EXPECT_EQ(script.asked[1], "The selected folder does not contain any GPR lines.");
    }
    // equivalent() compares the folders on disk, so another spelling of the same path passes.
    EXPECT_TRUE(fs::equivalent(fs::path(folder.toStdString()), lines));

    folder = "untouched";
    ModalScript script({Testing::CancelDialog()});
    EXPECT_FALSE(
        BrowseForLinesetFolder(QString::fromStdString(scratch.path().string()), "t", folder, nullptr));
    EXPECT_EQ(folder, "untouched");

    CLinesetDialog dialog(nullptr, QString(), "t");
    dialog.OnSelChanged(QString::fromStdString(lines.string()));
    EXPECT_TRUE(dialog.OkEnabled());
    // The same dialog must also switch OK off again when the selection moves to a folder without a
    // header.
    dialog.OnSelChanged(QString::fromStdString(empty.string()));
    EXPECT_FALSE(dialog.OkEnabled());
}

}  // namespace
}  // namespace Orlo::ProjectManager
