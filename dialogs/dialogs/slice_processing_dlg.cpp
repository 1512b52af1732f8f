/*
 * Lets the user set how slices are cut, working through references to the caller's thickness,
 * overlap, velocity, depth limit and current unit. Typed text stays in the fields and feeds only
 * the live slice count until accept() has checked every entry and stored all four together. A unit
 * switch instead converts the stored lengths at once and rewrites their fields. The maximum depth
 * is private to the dialog: it starts as the caller's depth limit, is converted along with it, and
 * bounds both the slice count and the depth that accept() takes.
 */
#include "dialogs/dialogs/slice_processing_dlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "dialogs/modal_run.h"

namespace Orlo {

namespace {

// A current unit equal to this means the lengths are travel times; every other unit is handled as
// a distance.
constexpr int kTimeUnit = UNIT_TYPE::NANOSECOND;

// Gives six decimals with a dot in any locale, so 0.1 shows as 0.100000. ReadReal tries the C
// locale first and can therefore read this text back.
QString Real(double v) {
    return QString::asprintf("%f", v);
}

// Text the C locale rejects is tried again in the user's own locale. On failure `value` is left as
// it was, which RefreshSlices relies on to fall back to the stored thickness.
bool ReadReal(const QLineEdit* field, double& value) {
    bool ok = false;
    const QString text = field->text().trimmed();
    double v = QLocale::c().toDouble(text, &ok);
    if (!ok) v = QLocale().toDouble(text, &ok);
    // Qt parses "inf" and "nan" as valid numbers, so success alone does not prove a usable value.
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace

// The caller's variables are held by reference and must outlive the dialog. The depth limit passed
// in is also copied to maximum_, so the limit can be lowered here but not raised above its opening
// value.
CSliceProcessingDlg::CSliceProcessingDlg(double& thickness, int& overlap, double& velocity,
                                         double& depthLimit, Enum<UNIT_TYPE> distanceUnit,
                                         Enum<UNIT_TYPE>& currentUnit, QWidget* parent)
    : QDialog(parent),
      thickness_(thickness),
      overlap_(overlap),
      velocity_(velocity),
      depthLimit_(depthLimit),
      maximum_(depthLimit),
      current_(currentUnit),
      distanceUnit_(distanceUnit),
      time_(new QRadioButton(QStringLiteral("Time (ns)"), this)),
      distance_(new QRadioButton(QStringLiteral("Depth"), this)),
      thicknessLabel_(new QLabel(QStringLiteral("Slice thickness"), this)),
      thicknessField_(new QLineEdit(this)),
      overlapField_(new QLineEdit(this)),
      max_(new QRadioButton(QStringLiteral("Max"), this)),
      user_(new QRadioButton(QStringLiteral("User"), this)),
      depthLabel_(new QLabel(QStringLiteral("Depth limit"), this)),
      depthField_(new QLineEdit(this)),
      slicesField_(new QLineEdit(this)),
      velocityLabel_(new QLabel(QStringLiteral("Velocity"), this)),
      velocityField_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Slice Processing"));
    slices_ = SliceCount(thickness_, overlap_, maximum_);
    slicesField_->setReadOnly(true);
    // Each pair of radio buttons gets its own exclusive group, so choosing Max or User leaves the
    // unit choice alone.
    auto* units = new QButtonGroup(this);
    units->addButton(time_);
    units->addButton(distance_);
    auto* limits = new QButtonGroup(this);
    limits->addButton(max_);
    limits->addButton(user_);
    // A small button beside the field, as a help button is, not one as wide as OK.
    auto* help = new QToolButton(this);
    help->setText(QStringLiteral("?"));
    help->setToolTip(QStringLiteral("About the signal velocity"));

    auto* unitBox = new QGroupBox(QStringLiteral("Units"), this);
    auto* unitRow = new QHBoxLayout(unitBox);
    unitRow->addWidget(time_);
    unitRow->addWidget(distance_);
    unitRow->addStretch();

    auto* grid = new QGridLayout;
    int row = 0;
    grid->addWidget(thicknessLabel_, row, 0);
    grid->addWidget(thicknessField_, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Overlap (%)"), this), row, 0);
    grid->addWidget(overlapField_, row++, 1, 1, 3);
    grid->addWidget(depthLabel_, row, 0);
    grid->addWidget(max_, row, 1);
    grid->addWidget(user_, row, 2);
    grid->addWidget(depthField_, row++, 3);
    grid->addWidget(new QLabel(QStringLiteral("Number of slices"), this), row, 0);
    grid->addWidget(slicesField_, row++, 1, 1, 3);
    grid->addWidget(velocityLabel_, row, 0);
    auto* velocityRow = new QHBoxLayout;
    velocityRow->addWidget(velocityField_, 1);
    velocityRow->addWidget(help);
    grid->addLayout(velocityRow, row++, 1, 1, 3);
    grid->setColumnStretch(3, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSliceProcessingDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSliceProcessingDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(unitBox);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    (current_ == kTimeUnit ? time_ : distance_)->setChecked(true);
    max_->setChecked(true);
    // The toggle handlers are connected further down, so checking Max above ran nothing and its
    // effect is applied by hand. RefreshSlices comes last of these calls because it reads the
    // fields that WriteValues fills.
    UseMaximumDepth(true);
    CompleteLabels();
    WriteValues();
    RefreshSlices();

    // One button of each pair is enough to connect: the group is exclusive, so picking the other
    // button toggles this one off and the handler gets false.
    connect(time_, &QRadioButton::toggled, this, [this](bool on) { SwitchToTime(on); });
    connect(max_, &QRadioButton::toggled, this, [this](bool on) { UseMaximumDepth(on); });
    connect(help, &QToolButton::clicked, this,
            [this] { ShowMessageBox(this, QMessageBox::Information, windowTitle(), VelocityHelp()); });
    // The count follows the entries as they are typed; nothing is stored until OK.
    for (QLineEdit* field : {thicknessField_, overlapField_, depthField_})
        connect(field, &QLineEdit::textEdited, this, [this] { RefreshSlices(); });
}

CSliceProcessingDlg::~CSliceProcessingDlg() = default;

// The first slice covers one thickness and each further one advances by the part not overlapped.
// With thickness 0.5, overlap 50 and maximum 2, the advance is 0.25, and ceil(1.5 / 0.25) + 1
// gives 7. A remainder rounds up, so the last slice may reach past the maximum.
int CSliceProcessingDlg::SliceCount(double thickness, int overlap, double maximumDepth) {
    // Written as a negated comparison so that NaN also ends in a single slice.
    if (!(maximumDepth - thickness > 0)) return 1;
    const double advance = (100 - overlap) * thickness / 100;
    // An overlap of 100 or a zero thickness gives no advance, and the division below would have no
    // finite result.
    if (!(advance > 0)) return 1;
    const double count = std::ceil((maximumDepth - thickness) / advance) + 1;
    // A tiny advance can give a count beyond int, where the cast would be undefined, so it is
    // capped at the largest int.
    return count < 2147483647.0 ? int(count) : 2147483647;
}

QString CSliceProcessingDlg::UnitName(Enum<UNIT_TYPE> unit) const {
    return QString::fromStdString(CMeasure::UnitToString(unit));
}

// Thickness and depth limit are labelled in the current unit and must be relabelled after a
// switch. Velocity stays in distance units per nanosecond in both modes.
void CSliceProcessingDlg::CompleteLabels() {
    const QString current = QStringLiteral(" (") + UnitName(current_) + QStringLiteral(")");
    thicknessLabel_->setText(QStringLiteral("Slice thickness") + current);
    depthLabel_->setText(QStringLiteral("Depth limit") + current);
    distance_->setText(QStringLiteral("Depth (") + UnitName(distanceUnit_) + QStringLiteral(")"));
    velocityLabel_->setText(QStringLiteral("Velocity (") + UnitName(distanceUnit_) + QStringLiteral("/ns)"));
}

void CSliceProcessingDlg::WriteValues() {
    thicknessField_->setText(Real(thickness_));
    depthField_->setText(Real(max_->isChecked() ? maximum_ : depthLimit_));
    velocityField_->setText(Real(velocity_));
    overlapField_->setText(QString::number(overlap_));
}

// An entry that cannot be read, such as a half-typed number, falls back to the stored value, so
// the count stays defined while the user types. Only slices_ and its read-only field change here.
void CSliceProcessingDlg::RefreshSlices() {
    double thickness = thickness_;
    ReadReal(thicknessField_, thickness);
    bool ok = false;
    int overlap = overlapField_->text().trimmed().toInt(&ok);
    if (!ok) overlap = overlap_;
    slices_ = SliceCount(thickness, overlap, maximum_);
    slicesField_->setText(QString::number(slices_));
}

void CSliceProcessingDlg::SwitchToTime(bool time) {
    const bool isTime = current_ == kTimeUnit;
    // Also ends the nested call made when a refused switch checks the distance button again:
    // current_ is still a distance then, so nothing is converted.
    if (time == isTime) return;
    // Without a velocity there is no travel time; the switch is refused rather than giving infinities.
    if (time && !(velocity_ > 0)) {
        ShowValidationMessage(QStringLiteral("The signal velocity must be greater than 0."));
        distance_->setChecked(true);
        return;
    }
    // Travel time is two-way, hence the 2 and the half. At 0.1 m/ns a depth of 2 m becomes 2 * 2 /
    // 0.1 = 40 ns, and 40 * 0.1 * 0.5 brings back 2 m. The velocity is the stored one; an edit in
    // its field counts only after OK.
    const double factor = time ? 2 / velocity_ : velocity_ * 0.5;
    depthLimit_ *= factor;
    thickness_ *= factor;
    // All three lengths take the same factor, so a depth limit equal to the maximum remains equal
    // to it in the new unit.
    maximum_ *= factor;
    // Must precede CompleteLabels, which names the unit from current_. The reference makes the
    // caller's unit change here too.
    current_ = time ? Enum<UNIT_TYPE>(kTimeUnit) : distanceUnit_;
    thicknessField_->setText(Real(thickness_));
    depthField_->setText(Real(depthLimit_));
    CompleteLabels();
    // setText does not emit textEdited, so the count has to be refreshed explicitly.
    RefreshSlices();
}

// Choosing Max overwrites the stored limit, so a later change to User starts from the maximum and
// not from an earlier entry.
void CSliceProcessingDlg::UseMaximumDepth(bool maximum) {
    depthField_->setEnabled(!maximum);
    if (maximum) depthLimit_ = maximum_;
    depthField_->setText(Real(depthLimit_));
}

void CSliceProcessingDlg::accept() {
    // Entries are read into locals and stored only after the last check, so a refused OK leaves
    // the caller's variables untouched.
    double thickness = 0, depth = 0, velocity = 0;
    const auto refuse = [this](QLineEdit* field, const QString& text) {
        ShowValidationMessage(text);
        field->setFocus();
        field->selectAll();
    };
    if (!ReadReal(thicknessField_, thickness))
        return refuse(thicknessField_, QStringLiteral("Please enter a number."));
    if (!ReadReal(depthField_, depth)) return refuse(depthField_, QStringLiteral("Please enter a number."));
    // Both ends are allowed, and the bound is in the current unit because maximum_ is converted on
    // each switch.
    if (depth < 0 || depth > maximum_)
        return refuse(depthField_, QStringLiteral("Please enter a number between %1 and %2.")
                                       .arg(QString::number(0), QString::number(maximum_, 'g', 15)));
    if (!ReadReal(velocityField_, velocity))
        return refuse(velocityField_, QStringLiteral("Please enter a number."));
    bool ok = false;
    const int overlap = overlapField_->text().trimmed().toInt(&ok);
    if (!ok) return refuse(overlapField_, QStringLiteral("Please enter an integer."));
    // Stopping at 99 leaves an advance of at least one hundredth of a positive thickness; 100
    // would leave none.
    if (overlap < 0 || overlap > 99)
        return refuse(overlapField_, QStringLiteral("Please enter an integer between 0 and 99."));
    thickness_ = thickness;
    depthLimit_ = depth;
    velocity_ = velocity;
    overlap_ = overlap;
    QDialog::accept();
}

void CSliceProcessingDlg::ShowValidationMessage(const QString& text) {
    ShowMessageBox(this, QMessageBox::Warning, windowTitle(), text);
}

QString CSliceProcessingDlg::VelocityHelp() {
    QString text = QStringLiteral(
        "The signal velocity is used to calculate the depth of events,\nand for data processing (such as "
        "Migration).\nInaccurate signal velocity will give inaccurate depth measurements,\nand Slice "
        "images.\n\nFor GPR (Ground Penetrating Radar) applications the signal velocity\nusually is in the "
        "range of 0.08 to 0.12 m/ns (0.26 to 0.4 ft/ns).\nThere are several ways to estimate the signal "
        "velocity,\nsuch as hyperbola velocity estimate. Please see manual for details.\n\nIn the absence of "
        "information to base a velocity estimate on,\na velocity of 0.1 m/ns (0.328 ft/ns) may serve as a "
        "starting point.\nHowever, the accuracy of such an assumption should be verified or\nevent depths "
        "(and data processing) will be inaccurate!\n\nThe following are some typical signal velocities "
        "observed in common\ngeological materials (your values will most likely be somewhat "
        "different):\n\tMaterial\t\tv(m/ns)\tv(ft/ns)\n");
    // The velocities are kept as text so that they appear with the digits written here, such as
    // 0.20.
    const struct {
        const char* material;
        const char* metres;
        const char* feet;
    } rows[] = {{"Air", "0.3", "0.98"},           {"Distilled Water", "0.033", "0.11"},
                {"Fresh Water", "0.033", "0.11"}, {"Sea Water", "0.01", "0.03"},
                {"Dry Sand", "0.15", "0.49"},     {"Saturated Sand", "0.06", "0.20"},
                {"Limestone", "0.12", "0.39"},    {"Shales", "0.09", "0.30"},
                {"Silts", "0.07", "0.23"},        {"Clays", "0.06", "0.20"},
                {"Granite", "0.13", "0.43"},      {"Dry Salt", "0.13", "0.43"},
                {"Ice", "0.16", "0.52"}};
    for (const auto& r : rows) {
        const QString material = QString::fromLatin1(r.material);
        // The long names fill their first tab stop themselves.
        const bool longName = material == QLatin1String("Distilled Water") ||
                              material == QLatin1String("Fresh Water") ||
                              material == QLatin1String("Saturated Sand");
        text += QLatin1Char('\t') + material + (longName ? QStringLiteral("\t") : QStringLiteral("\t\t")) +
                QString::fromLatin1(r.metres) + QLatin1Char('\t') + QString::fromLatin1(r.feet) +
                QLatin1Char('\n');
    }
    return text;
}

int SliceProcessingDlg(double& thickness, int& overlap, double& velocity, double& depthLimit,
                       Enum<UNIT_TYPE>& distanceUnit, Enum<UNIT_TYPE>& currentUnit, QWidget* parent) {
    // The dialog copies distanceUnit, so of the two units only currentUnit can change during the
    // run.
    CSliceProcessingDlg dialog(thickness, overlap, velocity, depthLimit, distanceUnit, currentUnit, parent);
    return RunModal(dialog);
}

}  // namespace Orlo
