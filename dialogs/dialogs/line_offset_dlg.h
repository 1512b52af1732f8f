#pragma once
// The question a new grid file asks when its files belong to several lines: how far apart the lines lie.

#include <QDialog>

#include "gridfile/line_offset.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Orlo {

/// The line offset dialog: one edit field for the offset (0 to 1000, both included) in the unit of the
/// lines' linear reference, and OK. Closing it any other way (Escape, the window's close button) keeps
/// the offset it started with.
class CLineOffsetDlg : public QDialog {
public:
    explicit CLineOffsetDlg(QWidget* parent = nullptr);
    ~CLineOffsetDlg() override;

    /// The offset: the preset until OK accepts a valid entry.
    double Offset() const { return offset_; }
    /// Sets the offset and shows it in the field.
    void SetOffset(double offset);

    /// OK: a number in range becomes the offset and closes the dialog; anything else is answered with a
    /// message and the dialog stays open.
    void accept() override;

    /// Shows the dialog modally, starting from `preset`, and returns the offset when it closes.
    static double Ask(double preset, QWidget* parent = nullptr);

    QLineEdit* Field() const { return field_; }
    QPushButton* OkButton() const { return ok_; }

protected:
    /// Tells the user why the entry was refused.
    virtual void ShowValidationMessage(const QString& text);

private:
    QLineEdit* field_;
    QLabel* unit_;
    QPushButton* ok_;
    double offset_ = 0.1;
};

/// While it lives, the grid file writer asks the user through the line offset dialog over `parent`. A
/// program keeps one as long as its window can ask.
class CLineOffsetDialogScope : public CScopedLineOffsetProvider {
public:
    explicit CLineOffsetDialogScope(QWidget* parent = nullptr);
};

}  // namespace Orlo
