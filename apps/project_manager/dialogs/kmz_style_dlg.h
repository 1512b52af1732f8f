#pragma once
// The style of the GPS path in the project's KMZ exports: its colour and width.

#include <QDialog>
#include <cstdint>
#include <memory>

#include "database/records/lines/line_settings.h"

class QComboBox;

namespace Orlo {
class CColorButton;
class CPickerLineWidth;
class Project;
}  // namespace Orlo

namespace Orlo::ProjectManager {

/// "Edit KMZ Style for GPS path": the path's colour and its width (1 to 20), the width shown both by a
/// line-width picker (at width - 1) and a list, kept together. OK stores the style in the project only
/// when the colour or the width changed; Escape closes without storing.
class CKmzStyleDlg : public QDialog {
public:
    CKmzStyleDlg(std::shared_ptr<Project> project, QWidget* parent = nullptr);
    ~CKmzStyleDlg() override;

    /// The widths the list offers.
    static constexpr int kMaxWidth = 20;

    /// The style as read when the dialog opened, and after OK as stored.
    const DB::SLineSettings& Settings() const { return settings_; }

    /// OK: stores a changed style (a failed store is told and the dialog stays open), then closes.
    void accept() override;

    CColorButton* ColorButton() const { return color_; }
    CPickerLineWidth* WidthPicker() const { return picker_; }
    QComboBox* WidthList() const { return widths_; }

    /// Colours as the settings keep them: red in the lowest byte, then green, then blue.
    static QColor FromColorref(uint32_t colorref);
    static uint32_t ToColorref(const QColor& color);

protected:
    /// Writes the style into the project.
    virtual void Store(const DB::SLineSettings& settings);
    /// Tells the user that the style could not be stored.
    virtual void ShowErrorMessage(const QString& text);

private:
    CColorButton* color_;
    CPickerLineWidth* picker_;
    std::shared_ptr<Project> project_;
    DB::SLineSettings settings_;
    uint32_t openColor_ = 0;
    int openWidth_ = 0;
    QComboBox* widths_;
};

}  // namespace Orlo::ProjectManager
