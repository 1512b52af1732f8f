#pragma once
// A message too long for a message box (the GPS notice of a grid whose files hold hundreds of bad
// sentences): a message box would grow past the screen and take its OK button with it. Its opening
// lines stand above a read-only field that holds the rest and scrolls, and the window keeps a height
// that fits any screen.

#include <QDialog>
#include <QMessageBox>
#include <QString>

class QLabel;
class QPlainTextEdit;

namespace Orlo::Kordel {

/// The long message window: caption, icon, heading, the scrolling list, OK.
class CLongMessageDlg : public QDialog {
public:
    /// The most text lines a message box shows before the message goes into this window instead.
    static constexpr int kBoxLines = 20;
    /// The lines of the list the window shows at once; the rest scroll.
    static constexpr int kShownLines = 16;

    CLongMessageDlg(QMessageBox::Icon icon, const QString& caption, const QString& text,
                    QWidget* parent = nullptr);

    /// True when `text` has more lines than a message box should show.
    static bool IsLong(const QString& text);

    QLabel* Heading() const { return heading_; }
    QPlainTextEdit* List() const { return list_; }

private:
    QLabel* heading_ = nullptr;
    QPlainTextEdit* list_ = nullptr;
};

/// Shows `text` in a message box over `parent`, or in the long message window when it is long; the
/// button that closed it (OK for the window). Both run through the modal seam.
QMessageBox::StandardButton ShowMessageOrList(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                              const QString& text, QMessageBox::StandardButtons buttons);

}  // namespace Orlo::Kordel
