#include "apps/project_manager/views/scale_view.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace Orlo::ProjectManager {

// Stub bodies: filled by the rulers' owner.
CScaleTics::CScaleTics(CScaleView* owner) : owner_(owner) {}
CScaleTics::~CScaleTics() = default;
bool CScaleTics::IsValid(const ScaleRange&) const {
    return false;
}
double CScaleTics::Range() const {
    return range_.max - range_.min;
}
int CScaleTics::SetRange(const ScaleRange& range) {
    range_ = range;
    return 0;
}
void CScaleTics::SetRangeNoTicks(const ScaleRange& range) {
    range_ = range;
}
void CScaleTics::ChooseStep(const QFontMetrics&, bool) {}
void CScaleTics::ChooseMinorStep() {}
void CScaleTics::GenerateTicks() {}
void CScaleTics::ComputeMapping() {}
double NiceNumber(double x) {
    return x;
}

double CDepthScaleTics::Range() const {
    return timeEnd_ - timeStart_;
}
double CDepthScaleTics::ToAxis(double depth) const {
    return depth;
}
double CDepthScaleTics::AxisStart(double) const {
    return timeStart_;
}
double CDepthScaleTics::FromAxis(double time) const {
    return time;
}
bool CDepthScaleTics::SetDepthParameters(Enum<UNIT_TYPE>, double, double, double, double) {
    return false;
}

CTxtView::CTxtView(QWidget* parent) : QWidget(parent) {}
CTxtView::~CTxtView() = default;
void CTxtView::SetText(const QString& text) {
    text_ = text;
}
void CTxtView::SetFont(const QFont*, bool) {}
void CTxtView::paintEvent(QPaintEvent*) {}
void CTxtView::focusInEvent(QFocusEvent*) {}

CScaleView::CScaleView(QWidget* parent) : CTxtView(parent), tics_(std::make_unique<CScaleTics>(this)) {}
CScaleView::~CScaleView() = default;
void CScaleView::SetPlacement(int placement) {
    placement_ = placement;
}
void CScaleView::SetTics(std::unique_ptr<CScaleTics> tics) {
    tics_ = std::move(tics);
}
void CScaleView::SetValid(bool valid) {
    valid_ = valid;
}
void CScaleView::ShowCursorMark(int, int) {}
void CScaleView::PaintDisabled(QWidget&) {}
void CScaleView::paintEvent(QPaintEvent*) {}

}  // namespace Orlo::ProjectManager
