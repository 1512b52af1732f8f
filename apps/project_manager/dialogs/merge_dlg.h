#pragma once
// The merge dialog: the checked lines in the order they are to be merged into one new line, and that
// line's name. It works on the document's own list, so the order shown is the order merged.

#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace Orlo::ProjectManager {

/// What the merge dialog needs of the document: its ordered list of lines to merge and the merge.
class IMergeLines {
public:
    virtual ~IMergeLines() = default;
    /// Appends the names of the lines to merge, in list order.
    virtual void SelectedLineNames(QStringList& names) const = 0;
    /// Swaps two entries of the list.
    virtual void SwapEntries(int a, int b) = 0;
    /// Merges the listed lines, in list order, into a new line `name` (reports its own progress and
    /// errors).
    virtual void MergeLines(const QString& name) = 0;
};

/// The merge dialog. Up and Down move the selected line and the document's entry with it; OK merges
/// under the output name (an empty one is refused with a message) and closes.
class CMergeDlg : public QDialog {
public:
    explicit CMergeDlg(IMergeLines& document, QWidget* parent = nullptr);
    ~CMergeDlg() override;

    void OnUp();
    void OnDown();
    void accept() override;

    QLineEdit* OutputName() const { return output_; }
    QListWidget* InputList() const { return list_; }
    QPushButton* UpButton() const { return up_; }
    QPushButton* DownButton() const { return down_; }

private:
    /// Moves the selected row by `step` (-1 up, +1 down), with the document's entries.
    void Move(int step);

    IMergeLines& document_;
    QLineEdit* output_;
    QListWidget* list_;
    QPushButton* up_;
    QPushButton* down_;
};

}  // namespace Orlo::ProjectManager
