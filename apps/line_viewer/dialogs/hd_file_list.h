#pragma once
// The window that shows a line's .HD header as the file holds it, and prints it.

#include <QDialog>
#include <QFont>
#include <QString>
#include <string>

class QPlainTextEdit;
class QPrinter;

namespace Trevan {

/// "GPR Line Properties": the header file's lines unchanged in a read-only text area, Print and OK.
/// Modeless: the view keeps one and brings it back while it is open.
class CHDFileList : public QDialog {
    Q_OBJECT
public:
    /// The window for the header file `path`, printed in `printFont` (the program's font).
    CHDFileList(const std::string& path, const QFont& printFont, QWidget* parent = nullptr);

    /// True from construction until the user closes the window (OK or the close box).
    bool IsOpen() const { return open_; }
    /// The file's lines, each followed by "\r\n"; empty when it could not be read.
    const QString& Text() const { return text_; }
    const std::string& Path() const { return path_; }

    /// Asks for a printer and prints the text; nothing when the user cancels.
    void Print();
    /// Prints the file's path, an empty line and the text on `printer`, every line without the blanks at
    /// its ends, long lines broken to the page's width, inside a red frame on every page. False when
    /// the printer could not be started.
    bool PrintTo(QPrinter& printer);

    void accept() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Load();

    std::string path_;
    QFont printFont_;
    QString text_;
    QPlainTextEdit* edit_;
    bool open_ = true;
};

}  // namespace Trevan
