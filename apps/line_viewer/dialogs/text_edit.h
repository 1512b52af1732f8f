#pragma once
// The one-field text entry the interpretation editing asks for a text with.

#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace Trevan {

/// "Text Entry": a multi-line field of at most 1024 characters (Enter makes a new line, long lines
/// scroll), OK and Cancel. OK with an empty field says so and keeps the dialog open.
class CTextEdit : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 1024;

    explicit CTextEdit(QWidget* parent = nullptr);

    /// The text shown when the dialog starts; after OK, the text entered.
    const QString& Text() const { return text_; }
    void SetText(const QString& text);

    void accept() override;

private:
    /// Cuts the field back to kMaxLength characters, so that nothing longer can be typed or pasted.
    void Limit();

    QPlainTextEdit* edit_;
    QString text_;
};

}  // namespace Trevan
