#pragma once
// The dialog that edits the GPS display format record (utils/gps/gps_format.h holds the record, its
// reading and the token string built from it).

#include <QDialog>
#include <string>

#include "utils/gps/gps_format.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace Orlo {

/// Runs the format dialog on `record`: 1 when OK changed it (the new record is stored), 7 when OK left it
/// as it was (the text is untouched), otherwise the dialog's result (2 for Cancel).
int ChangeGPSFormat(std::string& record, QWidget* parent = nullptr);

/// "Configure GPS Format...": latitude/longitude form and hemisphere display, the UTM parts, and a sample
/// position shown with the format as it is edited.
class DlgGPSConfig : public QDialog {
public:
    explicit DlgGPSConfig(const std::string& record, QWidget* parent = nullptr);
    ~DlgGPSConfig() override;

    /// The record the controls give, the kept fields and texts unchanged.
    std::string Record();
    /// The sample position as the current format shows it.
    QString SampleText() const;

    void accept() override;

    QCheckBox* LatLongCheck() const { return latLong_; }
    QRadioButton* DegMinSecRadio() const { return degMinSec_; }
    QRadioButton* DecimalRadio() const { return decimal_; }
    QComboBox* HemisphereCombo() const { return hemisphere_; }
    QCheckBox* UTMCheck() const { return utm_; }
    QComboBox* EllipsoidCombo() const { return ellipsoid_; }
    QCheckBox* ZoneLetterCheck() const { return zoneLetter_; }
    QCheckBox* ZoneNumberCheck() const { return zoneNumber_; }

private:
    void TakeControls();
    void ShowFields();
    void EnableControls();
    void RefreshSample();

    SGPSFormat format_;
    QCheckBox* latLong_;
    QRadioButton* degMinSec_;
    QRadioButton* decimal_;
    QButtonGroup* form_;
    QLabel* hemisphereLabel_;
    QComboBox* hemisphere_;
    QCheckBox* utm_;
    QLabel* ellipsoidLabel_;
    QComboBox* ellipsoid_;
    QCheckBox* zoneLetter_;
    QCheckBox* zoneNumber_;
    QLabel* sample_;
    bool showing_ = false;
};

}  // namespace Orlo
