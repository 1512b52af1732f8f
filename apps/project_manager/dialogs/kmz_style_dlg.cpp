#include "apps/project_manager/dialogs/kmz_style_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "dialogs/modal_run.h"
#include "dialogs/widgets/color_button.h"
#include "dialogs/widgets/picker_buttons.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"

namespace Orlo::ProjectManager {

CKmzStyleDlg::CKmzStyleDlg(std::shared_ptr<Project> project, QWidget* parent)
    : QDialog(parent),
      color_(new CColorButton(this)),
      picker_(new CPickerLineWidth(this)),
      project_(std::move(project)),
      widths_(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Edit KMZ Style for GPS path"));
    color_->setObjectName(QStringLiteral("pathColor"));
    color_->setAccessibleName(QStringLiteral("Choose Color"));
    picker_->setObjectName(QStringLiteral("pathWidth"));
    picker_->setAccessibleName(QStringLiteral("Line Width"));
    widths_->setObjectName(QStringLiteral("widthList"));

    if (project_) project_->GetKmlGpsSetting(settings_);
    openColor_ = settings_.line_color;
    openWidth_ = settings_.line_weight;

    const QColor opened = FromColorref(openColor_);
    color_->EnableAutomaticButton(QStringLiteral("Default"), palette().color(QPalette::ButtonText));
    color_->EnableOtherButton(QStringLiteral("Other..."));
    color_->SetColumnsNumber(8);
    color_->SetColorName(opened, QStringLiteral("Default Color"));
    color_->SetColor(opened);

    for (int width = 1; width <= kMaxWidth; ++width) widths_->addItem(QString::asprintf("%d", width));
    // A width below 1 (a style copied from the map's hairline) is shown as the thinnest path, 1, which OK
    // then stores; a wider one than the list offers selects nothing, and is kept unless the user picks one.
    const int shown = std::max(openWidth_, 1);
    widths_->setCurrentIndex(shown <= kMaxWidth ? shown - 1 : -1);
    picker_->SetWidth(static_cast<float>(shown - 1));

    connect(picker_, &CGenericPicker::notified, this, [this](int code) {
        if (code == CGenericPicker::kChanged)
            widths_->setCurrentIndex(static_cast<int>(std::lround(picker_->GetWidth())));
    });
    connect(widths_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) picker_->SetWidth(static_cast<float>(index));
    });

    auto* grid = new QGridLayout;
    auto* colorLabel = new QLabel(QStringLiteral("Path Color:"), this);
    colorLabel->setBuddy(color_);
    auto* widthLabel = new QLabel(QStringLiteral("Path Width:"), this);
    widthLabel->setBuddy(widths_);
    grid->addWidget(colorLabel, 0, 0);
    grid->addWidget(color_, 0, 1, 1, 2);
    grid->addWidget(widthLabel, 1, 0);
    grid->addWidget(picker_, 1, 1);
    grid->addWidget(widths_, 1, 2);
    grid->setColumnStretch(1, 1);
    // Cancel leaves the stored style as it was; the export runs either way.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CKmzStyleDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CKmzStyleDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    // The title bar shows the whole title: the window manager cuts it to the dialog's width, less its icon
    // and buttons (each about twice the font's height), and many draw titles bold.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    setMinimumWidth(title.horizontalAdvance(windowTitle()) + 8 * title.height());
}

CKmzStyleDlg::~CKmzStyleDlg() = default;

QColor CKmzStyleDlg::FromColorref(uint32_t colorref) {
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
                  static_cast<int>((colorref >> 16) & 0xFF));
}

uint32_t CKmzStyleDlg::ToColorref(const QColor& color) {
    return static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
           static_cast<uint32_t>(color.blue()) << 16;
}

void CKmzStyleDlg::accept() {
    const int width = static_cast<int>(std::lround(picker_->GetWidth())) + 1;
    // The colour is compared as shown, so that a stored value's unused high byte is no change.
    const bool colorChanged = color_->Color().rgb() != FromColorref(openColor_).rgb();
    if (colorChanged || width != openWidth_) {
        DB::SLineSettings changed = settings_;
        if (colorChanged) changed.line_color = ToColorref(color_->Color());
        changed.line_weight = width;
        try {
            Store(changed);
        } catch (const CError& error) {
            ShowErrorMessage(QString::fromStdString(error.what()));
            return;
        }
        settings_ = changed;
    }
    QDialog::accept();
}

void CKmzStyleDlg::Store(const DB::SLineSettings& settings) {
    if (project_) project_->SetKmlGpsSetting(settings);
}

void CKmzStyleDlg::ShowErrorMessage(const QString& text) {
    ShowMessageBox(this, QMessageBox::Warning, windowTitle(), text);
}

}  // namespace Orlo::ProjectManager
