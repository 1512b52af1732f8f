/*
 * Lets the user pick one of three time-zero offsets by picture. The constructor draws a synthetic
 * trace for each response, with a red line at its time zero, and puts the pictures on checkable
 * buttons in one group. The button's id, its column and its place in the name and offset tables
 * are the same index, which ties the parts together. accept() turns the checked id back into an
 * offset, which the caller reads through the getters once the dialog has ended.
 */
#include "apps/line_viewer/dialogs/time_shift_setting_dlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "utils/core/units/numeric.h"

namespace Trevan {

namespace {

constexpr QSize kPicture(120, 156);

/// One trace's response to a target drawn down the picture, with the line where the response puts the
/// top of the target: at the first break, at the top of the brightest band or through its middle.
QPixmap ResponsePicture(int response, qreal ratio) {
    // Allocated in device pixels but drawn in logical ones: at ratio 2 it holds 240 x 312 pixels
    // while the drawing below still works in 120 x 156.
    QPixmap pixmap(kPicture * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = kPicture.width(), h = kPicture.height();
    const double x0 = w / 2, top = 8, bottom = h - 8, onset = 40, lobe = 16;
    // A weak first swing from `onset`, then the brightest band (the strongest swing), then a decaying
    // ring-down.
    const auto amplitude = [onset, lobe](double y) {
        // t counts arches of `lobe` pixels from the onset; n picks the weight that gives the arch
        // its sign and height. At y = 64, t = 1.5 and n = 1, so the result is the peak, 1.0. From
        // y = 136 on, n is at least 6 and the trace runs straight.
        const double t = (y - onset) / lobe;
        if (t < 0) return 0.0;
        const double weights[] = {-0.3, 1.0, -0.55, 0.3, -0.15, 0.08};
        const int n = static_cast<int>(t);
        const double weight = n < 6 ? weights[n] : 0.0;
        return weight * std::sin((t - n) * 3.14159265);
    };
    QPainterPath trace(QPointF(x0, top));
    QPainterPath fill(QPointF(x0, top));
    for (double y = top; y <= bottom; y += 0.5) {
        const double a = amplitude(y) * (w / 2 - 12);
        trace.lineTo(x0 + a, y);
        fill.lineTo(x0 + std::max(0.0, a), y);
    }
    // Back on the axis, so that the edge which closes the filled path runs up the centre line and
    // the swings to the right are what gets filled.
    fill.lineTo(x0, bottom);
    painter.fillPath(fill, QColor(40, 40, 40));
    painter.setPen(QPen(Qt::black, 1.2));
    painter.drawPath(trace);
    painter.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
    painter.drawLine(QPointF(x0, top), QPointF(x0, bottom));
    // Time zero at the first break, at the top of the brightest band or through its middle.
    const double marks[] = {onset, onset + lobe, onset + 1.5 * lobe};
    // 40, 56 and 64 for responses 0, 1 and 2; `response` is not checked here, so it must lie in
    // that range.
    const double y = marks[response];
    painter.setPen(QPen(QColor(200, 0, 0), 2));
    painter.drawLine(QPointF(6, y), QPointF(w - 6, y));
    painter.setPen(QColor(200, 0, 0));
    painter.drawText(QRectF(4, y - 18, x0 - 8, 16), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("t = 0"));
    return pixmap;
}

}  // namespace

CTimeShiftSettingDlg::CTimeShiftSettingDlg(double offset, QWidget* parent)
    : QDialog(parent), offset_(offset) {
    setWindowTitle(QStringLiteral("Time zero offset preference"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Preferred response for top of targets:"), this));
    auto* grid = new QGridLayout;
    responses_ = new QButtonGroup(this);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = std::max<qreal>(devicePixelRatioF(), screen ? screen->devicePixelRatio() : 1.0);
    for (int i = 0; i < int(TimeZeroResponseNames.size()); ++i) {
        auto* button = new QToolButton(this);
        button->setCheckable(true);
        // Drawn at twice the logical size or more, so the icon keeps its detail if it is shown on
        // a denser screen than the one measured here.
        button->setIcon(QIcon(ResponsePicture(i, std::max<qreal>(ratio, 2.0))));
        button->setIconSize(kPicture);
        button->setAccessibleName(QString::fromLatin1(TimeZeroResponseNames[std::size_t(i)]));
        responses_->addButton(button, i);
        grid->addWidget(button, 0, i, Qt::AlignHCenter);
        auto* name = new QLabel(QString::fromLatin1(TimeZeroResponseNames[std::size_t(i)]), this);
        name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        name->setWordWrap(true);
        grid->addWidget(name, 1, i);
        // An offset of 0.1 matches no response, so no button starts checked, and OK without a
        // choice leaves 0.1 as it was.
        button->setChecked(Orlo::DEquals(offset, kTimeZeroResponseOffsets[std::size_t(i)], 3));
    }
    layout->addLayout(grid);
    auto* bottom = new QHBoxLayout;
    applyBox_ = new QCheckBox(QStringLiteral("Apply to all open lines"), this);
    bottom->addWidget(applyBox_);
    bottom->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    // accept is virtual, so this reaches the override below, which stores the choice.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
}

CTimeShiftSettingDlg::~CTimeShiftSettingDlg() = default;

QAbstractButton* CTimeShiftSettingDlg::ResponseButton(int i) const {
    return responses_->button(i);
}

// Stores the results before QDialog::accept() ends the dialog, since the caller reads them after
// that. Cancel does not come through here, so the given offset and a false applyToAll_ remain.
void CTimeShiftSettingDlg::accept() {
    for (int i = 0; i < int(kTimeZeroResponseOffsets.size()); ++i) {
        if (responses_->button(i)->isChecked()) {
            offset_ = kTimeZeroResponseOffsets[std::size_t(i)];
            break;
        }
    }
    applyToAll_ = applyBox_->isChecked();
    QDialog::accept();
}

}  // namespace Trevan
