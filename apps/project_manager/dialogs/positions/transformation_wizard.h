#pragma once
// The wizard that defines a coordinate relationship step by step: a primary point pair, then either a
// secondary point pair or a rotation angle. It maps a grid's local coordinates to the project's, or global
// (UTM) coordinates to the project's, in which case it also settles the UTM zone and hemisphere.

#include <QWizard>
#include <QWizardPage>
#include <memory>
#include <string>
#include <utility>

#include "transform/coordinate_relationship.h"
#include "utils/core/orlo_enum.h"
#include "utils/core/units/measure.h"

class QCommandLinkButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace Orlo {

class CTransformationWizard;

/// Step 1 of the project-to-global wizard: whether global positions are typed as UTM or as latitude and
/// longitude, and the UTM zone and hemisphere.
class CTransformationGpsUnitsPg : public QWizardPage {
public:
    explicit CTransformationGpsUnitsPg(CTransformationWizard& wizard);
    /// The page came to the front.
    void Activate();

    void OnLatLong();
    void OnUtm();
    /// The zone field changed: 1 to 60 becomes the zone; anything else puts 1 in the field and the zone.
    void OnZoneChanged();
    /// The hemisphere list changed: the letter follows the other hemisphere at the primary global point.
    void OnHemisphereChanged();

    QRadioButton* LatLongRadio() const { return latLong_; }
    QRadioButton* UtmRadio() const { return utm_; }
    QLineEdit* ZoneField() const { return zone_; }
    QComboBox* HemisphereList() const { return hemisphere_; }

private:
    CTransformationWizard& wizard_;
    bool shown_ = false;
    QRadioButton* latLong_;
    QRadioButton* utm_;
    QLineEdit* zone_;
    QComboBox* hemisphere_;
};

/// The primary or the secondary point page: a point in the left system (grid, or project) and where it
/// lies in the right one (project, or global).
class CTransformationPointPg : public QWizardPage {
public:
    enum EColumn { kLeft = 0, kRight = 1 };
    enum EAxis { kX = 0, kY = 1 };

    CTransformationPointPg(CTransformationWizard& wizard, bool secondary);
    void Activate();
    /// Back: the relationship as it was when the page was entered (the secondary page only).
    void cleanupPage() override;
    bool isComplete() const override;
    /// The secondary point page is a last page: it offers Finish, never the heading page.
    int nextId() const override;

    /// The right-hand column's header and labels for the kind of global position.
    void UpdateColumnLabels();
    /// A point field was edited by the user: the coordinate goes into the relationship.
    void OnPointEdited(EColumn column, EAxis axis);

    QLineEdit* Field(EColumn column, EAxis axis) const { return fields_[column][axis]; }
    QLabel* Header(EColumn column) const { return headers_[column]; }
    QLabel* RightLabel(EAxis axis) const { return rightLabels_[axis]; }

private:
    void ShowPoints();
    /// Decimals shown in the right-hand column: 12 for latitude and longitude, 3 otherwise.
    int RightDecimals() const;

    CTransformationWizard& wizard_;
    bool secondary_;
    bool shown_ = false;
    Transform::SCoordinateRelationship saved_;
    QLabel* intro_;
    QLabel* detail_;
    QGroupBox* group_;
    QLabel* headers_[2];
    QLabel* rightLabels_[2];
    QLineEdit* fields_[2][2];
};

class CTransformationPrimaryPg : public CTransformationPointPg {
public:
    explicit CTransformationPrimaryPg(CTransformationWizard& wizard)
        : CTransformationPointPg(wizard, false) {}
};

class CTransformationSecondaryPg : public CTransformationPointPg {
public:
    explicit CTransformationSecondaryPg(CTransformationWizard& wizard)
        : CTransformationPointPg(wizard, true) {}
};

/// How the orientation is given: by a heading, or by a secondary point pair. The page has no Next: each
/// choice opens its page; Finish is offered once the relationship changed.
class CTransformationRotationMethodPg : public QWizardPage {
public:
    explicit CTransformationRotationMethodPg(CTransformationWizard& wizard);
    void Activate();
    int nextId() const override;
    bool isComplete() const override;

    /// Opens the secondary point page (true) or the heading page (false).
    void Choose(bool secondaryPoint);

    QCommandLinkButton* HeadingLink() const { return heading_; }
    QCommandLinkButton* SecondaryLink() const { return secondary_; }

private:
    CTransformationWizard& wizard_;
    bool shown_ = false;
    int chosen_ = -1;
    QLabel* intro_;
    QCommandLinkButton* heading_;
    QLabel* headingText_;
    QCommandLinkButton* secondary_;
    QLabel* secondaryText_;
};

/// The orientation as an angle: the heading of the project's Y axis from north, or the grid's Y axis
/// from the project's, in degrees from 0 to 360.
class CTransformationHeadingPg : public QWizardPage {
public:
    explicit CTransformationHeadingPg(CTransformationWizard& wizard);
    void Activate();
    void cleanupPage() override;
    bool isComplete() const override;

    /// The angle was edited by the user: checked against 0 to 360, then set.
    void OnAngleEdited();

    QLineEdit* AngleField() const { return angle_; }
    QLabel* AngleLabel() const { return label_; }

private:
    CTransformationWizard& wizard_;
    bool shown_ = false;
    Transform::SCoordinateRelationship saved_;
    QLabel* intro_;
    QLabel* label_;
    QLineEdit* angle_;
};

/// The transformation wizard. Grid to project (no zone given): primary point, rotation method, then
/// secondary point or heading, in the project's display unit on both sides. Project to global (a zone
/// given): the global position units first, then the same steps with global UTM metres on the right and
/// project coordinates held in metres. Finish is offered only once the relationship, the zone or the
/// hemisphere changed; nothing is stored by merely showing a page.
class CTransformationWizard : public QWizard {
public:
    enum EMode { kGridToProject = 0, kProjectToGlobal = 1 };
    enum EPositionKind { kLatLong = 0, kUtm = 1 };

    /// `zone` (zone number and hemisphere letter) makes it a project-to-global wizard; without one it
    /// maps a grid to the project. `caption` names it in the step titles.
    CTransformationWizard(const QString& caption, Enum<UNIT_TYPE> unit,
                          const Transform::SCoordinateRelationship& relationship,
                          std::shared_ptr<std::pair<int, char>> zone, QWidget* parent = nullptr);
    ~CTransformationWizard() override;

    int Mode() const { return mode_; }
    bool IsProjectMode() const { return mode_ == kProjectToGlobal; }
    int PositionKind() const { return positionKind_; }
    void SetPositionKind(int kind);
    Enum<UNIT_TYPE> Unit() const { return unit_; }
    const std::string& Name() const { return name_; }

    /// The relationship being edited; what the caller takes after Finish.
    Transform::CCoordinateRelationship& Relationship() { return *relationship_; }
    const Transform::CCoordinateRelationship& Relationship() const { return *relationship_; }
    int Zone() const { return zone_; }
    char Hemisphere() const { return hemisphere_; }
    void SetZone(int zone) { zone_ = zone; }
    void SetHemisphere(char letter) { hemisphere_ = letter; }

    /// Whether anything changed since the start: the condition for offering Finish.
    bool Changed() const;
    /// Sets the window's title for the step shown.
    void SetStepTitle(const QString& title) { setWindowTitle(title); }

    /// Page ids: project mode 0 to 4 (GPS units, primary, rotation method, secondary, heading), grid mode
    /// 0 to 3 (no GPS units page).
    int GpsUnitsId() const { return IsProjectMode() ? 0 : -1; }
    int PrimaryId() const { return IsProjectMode() ? 1 : 0; }
    int RotationMethodId() const { return PrimaryId() + 1; }
    int SecondaryId() const { return PrimaryId() + 2; }
    int HeadingId() const { return PrimaryId() + 3; }

    CTransformationGpsUnitsPg* GpsUnitsPage() const { return gpsUnits_; }
    CTransformationPrimaryPg* PrimaryPage() const { return primary_; }
    CTransformationRotationMethodPg* RotationMethodPage() const { return rotation_; }
    CTransformationHeadingPg* HeadingPage() const { return heading_; }
    CTransformationSecondaryPg* SecondaryPage() const { return secondary_; }

    /// Finish: a two-point relationship is normalised first.
    void accept() override;

private:
    void PageShown(int id);

    int zone_ = -1;
    char hemisphere_ = ' ';
    Enum<UNIT_TYPE> unit_;
    std::shared_ptr<Transform::CCoordinateRelationship> relationship_;
    std::shared_ptr<const Transform::CCoordinateRelationship> initial_;
    int mode_ = kGridToProject;
    int positionKind_ = kUtm;
    std::string name_;
    int initialZone_ = -1;
    char initialHemisphere_ = ' ';
    CTransformationGpsUnitsPg* gpsUnits_ = nullptr;
    CTransformationPrimaryPg* primary_ = nullptr;
    CTransformationRotationMethodPg* rotation_ = nullptr;
    CTransformationHeadingPg* heading_ = nullptr;
    CTransformationSecondaryPg* secondary_ = nullptr;
};

}  // namespace Orlo
