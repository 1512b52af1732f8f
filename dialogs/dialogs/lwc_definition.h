#pragma once
// The local-global coordinates relationship of a survey grid: its local X/Y tied to latitude/longitude or
// UTM by two reference points, or by one point and the heading of the grid's Y axis. The dialog is
// modeless; whoever shows it keeps one at a time in a CLWCDefinitionHolder.

#include <QDialog>
#include <QPointer>
#include <memory>
#include <string>

#include "transform/transform_matrix_2d.h"
#include "utils/core/geometry/geometry.h"
#include "utils/core/orlo_enum.h"
#include "utils/core/units/measure.h"
#include "utils/gps/ll2utm.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace Orlo {

/// A relationship. The global points are held in the stored form: latitude in `northing` and longitude
/// in `easting` for form 0, UTM for form 1.
struct sLCWDef {
    int32_t enabled = 0;         ///< "Use Global Positions"
    uint8_t twoPoint = 1;        ///< 1 two reference points, 0 one point and a heading
    int32_t preferredForm = -1;  ///< display form chosen when OK was last pressed; -1 none
    int32_t storedForm = 0;      ///< 0 latitude/longitude, 1 UTM
    int32_t referenceZone = -1;  ///< the grid's UTM zone, for "Compute from GPS"; -1 none
    int32_t zone = -1;           ///< 1 to 60; -1 none
    char referenceLetter = 0;
    char letter = 0;  ///< below 'N': southern hemisphere
    uint8_t compute = 0;
    S2DPoint local1;
    SUTM global1{};
    S2DPoint local2;
    SUTM global2{};
    int32_t headingOnly = 0;
    double offsetX = 0, offsetY = 0;  ///< metres: the negated translation
    double rotation = 0;              ///< degrees
    Enum<UNIT_TYPE> unit = UNIT_TYPE::METER;
    int32_t ellipsoid = ELLIPSOID_WGS84;

    bool operator==(const sLCWDef& o) const;
};

/// What the dialog tells its owner. Preview, OK and Cancel arrive as Command(2033, 1, 2).
class LWCNotifications {
public:
    virtual ~LWCNotifications() = default;
    /// 1: the GPS format changed.
    virtual void Notify(int what) = 0;
    /// 2033 Preview, 1 OK, 2 Cancel.
    virtual void Command(int) {}
    /// "Compute from GPS": the owner fills the definition by a best fit to its GPS data.
    virtual void ComputeFromGPS(sLCWDef&) {}
};

/// The relationship dialog.
class CLWCDefinition : public QDialog {
public:
    CLWCDefinition(QWidget* owner, sLCWDef* definition, bool gpsAvailable, std::string* gpsFormat,
                   std::string* gpsTokens, LWCNotifications* notifications,
                   Transform::CTransformMatrix2D::STransform* transform);
    ~CLWCDefinition() override;

    sLCWDef* GetWorldDefinition() { return &def_; }
    void RestoreLCWDef(sLCWDef* out) const;
    bool LCWChanges() const { return !(def_ == initial_); }
    void PopulateTransform(Transform::CTransformMatrix2D::STransform& t) const;
    /// A click in the owner's view, in metres: 1 when it was taken as the reference point being picked.
    int CheckMousePosition(const S2DMeasure& position);
    bool CheckingPosition() const { return picking_ != 0; }
    bool SouthernHemisphere() const { return def_.letter < 'N'; }
    void ChangeUnit(Enum<UNIT_TYPE> unit);
    bool AnyPreviewChanges() const { return !(def_ == previewed_); }
    void UpdatePreviewHolder() { previewed_ = def_; }
    void UpdateTransform(QLineEdit* skip = nullptr, bool fromHeading = false);
    void UpdateTransformRotation();
    void CalculateTrueNorthRotation();
    /// Re-expresses the reference points in a new zone and letter; false when the user cancels a change
    /// that cannot be made exactly.
    bool ChangeUTMNo(int zone, char letter);
    /// Checks the entries; with messages, tells the user what is wrong and selects the box.
    bool ValidateEntries(bool messages);
    /// The zone typed in the zone box (on change and on leaving it).
    void ZoneEdited();
    /// "Northern" (0) or "Southern" (1).
    void HemisphereChosen(int index);
    /// Shows the global points as latitude/longitude (0) or UTM (1).
    void SetDisplayForm(int form);
    double Heading() const { return heading_; }

    void Preview();
    void accept() override;
    void reject() override;

    QCheckBox* UseGlobal() const { return useGlobal_; }
    QLineEdit* ZoneField() const { return zone_; }
    QComboBox* HemisphereCombo() const { return hemisphere_; }
    QLineEdit* HeadingField() const { return headingField_; }
    QLineEdit* LocalField(int point, int axis) const { return local_[point][axis]; }
    QLineEdit* GlobalField(int point, int axis) const { return global_[point][axis]; }
    QRadioButton* TwoPointRadio() const { return twoPointRadio_; }
    QRadioButton* HeadingRadio() const { return headingRadio_; }

protected:
    virtual void ShowMessage(const QString& text);
    /// OK and Cancel; true for OK.
    virtual bool AskOkCancel(const QString& text);

private:
    void DisplayFields(QLineEdit* skip = nullptr);
    /// A GPS format changed in the dialog goes to the caller's record and token string.
    void PublishGPSFormat();
    bool ConvertToDisplayForm();
    bool DisplayPoint(const SUTM& stored, SUTM& shown) const;
    bool PointUTM(const SUTM& stored, SUTM& utm) const;
    void LocalEdited(int point, int axis);
    void GlobalEdited(int point, int axis);
    void HeadingEdited();
    void Pick(int point, bool on);
    void SetField(QLineEdit* field, double value, int decimals, QLineEdit* skip);

    sLCWDef def_, initial_, previewed_, opened_;
    int displayForm_;
    double heading_ = 0;
    int picking_ = 0;
    bool guard_ = false;
    std::string* gpsFormat_;
    std::string gpsFormatAtStart_;
    std::string gpsFormatNow_;
    std::string* gpsTokens_;
    LWCNotifications* notifications_;
    bool gpsAvailable_;

    QCheckBox* useGlobal_;
    QPushButton* compute_;
    QRadioButton* latLongRadio_;
    QRadioButton* utmRadio_;
    QLineEdit* zone_;
    QComboBox* hemisphere_;
    QRadioButton* twoPointRadio_;
    QRadioButton* headingRadio_;
    QLabel* headingLabel_;
    QLineEdit* headingField_;
    QLabel* localLabel_[2];
    QLabel* globalLabel_[2];
    QLabel* globalAxis_[2][2];
    QLineEdit* local_[2][2];
    QLineEdit* global_[2][2];
    QPushButton* select_[2];
    QCheckBox* headingOnly_;
    QPlainTextEdit* sample_;
    QPushButton* gpsFormatButton_;
    QPushButton* preview_;
};

/// The one dialog a window shows at a time, owned by that window: a new run replaces the one before, and
/// the holder's end closes the one left open.
class CLWCDefinitionHolder {
public:
    CLWCDefinitionHolder() = default;
    ~CLWCDefinitionHolder();
    CLWCDefinitionHolder(const CLWCDefinitionHolder&) = delete;
    CLWCDefinitionHolder& operator=(const CLWCDefinitionHolder&) = delete;

    /// Replaces the dialog held with a new one on these arguments, shown modeless, and returns it.
    CLWCDefinition* Run(QWidget* owner, sLCWDef* definition, bool gpsAvailable, std::string* gpsFormat,
                        std::string* gpsTokens, LWCNotifications* notifications,
                        Transform::CTransformMatrix2D::STransform* transform);
    /// Destroys the dialog held, if any.
    void Delete();
    /// The dialog held; null when none, or when its owner has already destroyed it.
    CLWCDefinition* Current() const { return dialog_.data(); }

private:
    QPointer<CLWCDefinition> dialog_;
};

}  // namespace Orlo
