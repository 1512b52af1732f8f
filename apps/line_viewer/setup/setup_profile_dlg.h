#pragma once
// The "Color Palette" page of the view settings: the colour map (one of the ".cmp" files of the program's
// colour-map folder), a bipolar or unipolar palette, and the sensitivity and contrast percentages, with a
// bar that shows the map across the amplitude range. With "Auto Preview" each change of palette, map or
// slider is shown in the view at once.

#include <QFrame>
#include <filesystem>
#include <string>

#include "apps/line_viewer/setup/setup_dlg.h"
#include "apps/viewer_common/paint/colour_map.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace Trevan {

/// The bar: shows the picture it is given, rendered again only when its size changes.
class CColourBarFrame : public QFrame {
public:
    explicit CColourBarFrame(QWidget* parent = nullptr);
    QImage* Picture = nullptr;
    std::function<void()> Resized;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class CSetupGPRProfileDlg : public CSetupDlg {
    Q_OBJECT
public:
    CSetupGPRProfileDlg(CEditSetup& host, CViewParam& working, QWidget* parent = nullptr);
    ~CSetupGPRProfileDlg() override;

    void DisplayFields() override;
    /// Lists the ".cmp" files of the folder, sorted; answers how many there are.
    int InitCMList(const std::filesystem::path& folder);
    /// Sets the bar map's percentages and range from the working copy and redraws the bar, unless the
    /// percentages are already the map's and `force` is off.
    void UpdateColBar(bool force);
    /// Renders the bar when it must be, then repaints it.
    void DrawColourBar();
    /// The sliders' positions become the settings.
    void UpdateSliderEdits();

    void OnBnClickedBipolarCheck();
    void OnCbnSelchangeComboColourList(int index);
    void OnBnClickedNormal();
    void OnBnClickedAutoPreview();

    const std::filesystem::path& Folder() const { return folder_; }
    const CColourMap& BarMap() const { return map_; }
    /// The bar's picture (null before it has a size).
    const QImage* BarImage() const { return bitmap_.GetBitmap(); }
    /// How often the bar's picture was rendered.
    int BarRenders() const { return barRenders_; }

    QCheckBox* BipolarBox() const { return bipolar_; }
    QComboBox* MapList() const { return maps_; }
    QLabel* LeftEndLabel() const { return leftEnd_; }
    CColourBarFrame* Bar() const { return bar_; }
    QSlider* SensitivitySlider() const { return sensitivitySlider_; }
    QLineEdit* SensitivityEdit() const { return sensitivityEdit_; }
    QSlider* ContrastSlider() const { return contrastSlider_; }
    QLineEdit* ContrastEdit() const { return contrastEdit_; }
    QPushButton* NormalButton() const { return normal_; }
    QCheckBox* AutoPreviewBox() const { return autoPreview_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitColBar();
    void LoadBarMap();
    void SetRange();
    void EditChanged(QLineEdit* edit, QSlider* slider, int& setting);

    std::filesystem::path folder_;
    CColourMap map_;
    Orlo::ORLOCBitmap bitmap_;
    bool redraw_ = true;
    int barRenders_ = 0;

    QCheckBox* bipolar_ = nullptr;
    QComboBox* maps_ = nullptr;
    QLabel* leftEnd_ = nullptr;
    CColourBarFrame* bar_ = nullptr;
    QSlider* sensitivitySlider_ = nullptr;
    QLineEdit* sensitivityEdit_ = nullptr;
    QSlider* contrastSlider_ = nullptr;
    QLineEdit* contrastEdit_ = nullptr;
    QPushButton* normal_ = nullptr;
    QCheckBox* autoPreview_ = nullptr;
};

}  // namespace Trevan
