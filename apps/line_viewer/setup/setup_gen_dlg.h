#pragma once
// The "General" page of the view settings: the title of the cross-section (on or off, and whether it is
// the project file and line, the line, or the user's own text), the colour image and its interpolation,
// the wiggle traces with their shading, three colours of the view and the font of its texts.

#include <QColor>
#include <array>

#include "apps/line_viewer/setup/setup_dlg.h"

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Trevan {

/// The point size a font height stands for on a screen of `dpi` pixels per inch: -72 x height / dpi,
/// rounded to a whole number.
double FontPointSize(int height, int dpi);

class CSetupGenDlg : public CSetupDlg {
    Q_OBJECT
public:
    CSetupGenDlg(CEditSetup& host, CViewParam& working, QWidget* parent = nullptr);
    ~CSetupGenDlg() override;

    void DisplayFields() override;
    /// Fills the four swatches with their colours.
    void DrawColorFrame();
    void DisplayFont();

    void OnBnClickedCursorColor();
    void OnBnClickedScaleColor();
    void OnBnClickedLinesColor();
    void OnBnClickedFont();

    QCheckBox* TitleBox() const { return title_; }
    /// "&User Title", "&Line", "File && Li&ne".
    QRadioButton* UserTitleRadio() const { return titleRadios_[0]; }
    QRadioButton* LineRadio() const { return titleRadios_[1]; }
    QRadioButton* FileAndLineRadio() const { return titleRadios_[2]; }
    QLineEdit* TitleEdit() const { return titleEdit_; }
    QCheckBox* ColourScaleBox() const { return colourScale_; }
    QCheckBox* InterpolationBox() const { return interpolation_; }
    QCheckBox* WiggleBox() const { return wiggle_; }
    /// Left, right, none.
    QRadioButton* ShadingRadio(int shade) const { return shading_.at(static_cast<std::size_t>(shade)); }
    /// "&Marker", "&Grid", "&Wiggle Trace", "&Font".
    QPushButton* ColourButton(int i) const { return buttons_.at(static_cast<std::size_t>(i)); }
    /// The swatch behind each of those buttons.
    QFrame* Swatch(int i) const { return swatches_.at(static_cast<std::size_t>(i)); }
    QLabel* FontLabel() const { return fontLabel_; }

private:
    void ChooseColour(uint32_t& colour);
    void SetTitleOption(int option);

    QCheckBox* title_ = nullptr;
    std::array<QRadioButton*, 3> titleRadios_{};
    QButtonGroup* titleGroup_ = nullptr;
    QLineEdit* titleEdit_ = nullptr;
    QCheckBox* colourScale_ = nullptr;
    QCheckBox* interpolation_ = nullptr;
    QCheckBox* wiggle_ = nullptr;
    std::array<QRadioButton*, 3> shading_{};
    std::array<QPushButton*, 4> buttons_{};
    std::array<QFrame*, 4> swatches_{};
    QLabel* fontLabel_ = nullptr;
};

}  // namespace Trevan
