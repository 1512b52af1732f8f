/*
 * Works out which traces of a line are in view and hands drawing, the shared rectangle and the
 * range down the chain to the innermost area.
 */
#include "dialogs/bars/trevan_decorator.h"

#include <utility>

namespace Orlo {

void CTrevanArea::SetRange(double viewStart, double viewEnd, double lineStart, double lineEnd, double step) {
    SLineRange& r = range_;
    r.traces = step != 0 ? (lineEnd - lineStart) / step : 0;
    if (viewStart != viewEnd && step != 0) {
        r.lastVisible = (viewEnd - lineStart) / step;
        r.firstVisible = (viewStart - lineStart) / step;
    } else {
        r.lastVisible = r.traces;
        r.firstVisible = 0;
    }
    if (r.firstVisible < 0) r.firstVisible = 0;
    // The last index is one below the count, so a whole line of 50 traces ends at 49. With a zero
    // step traces is 0 and this gives -1, below firstVisible: an empty range.
    if (r.lastVisible > r.traces - 1) r.lastVisible = r.traces - 1;
    r.viewStart = viewStart;
    r.viewEnd = viewEnd;
    r.lineStart = lineStart;
    r.lineEnd = lineEnd;
    r.step = step;
}

// The range is read from the member, not from the parameter, which the move has already emptied;
// this relies on wrapped_ being declared before range_.
CTrevanDecorator::CTrevanDecorator(std::unique_ptr<CGraphicArea> wrapped)
    : wrapped_(std::move(wrapped)), range_(wrapped_ ? wrapped_->GetRange() : nullptr) {}

void CTrevanDecorator::Draw(QPainter* painter) {
    if (wrapped_) wrapped_->Draw(painter);
}

SAreaRect* CTrevanDecorator::GetAvailableRect() {
    return wrapped_ ? wrapped_->GetAvailableRect() : nullptr;
}

CGraphicArea::SLineRange* CTrevanDecorator::GetRange() {
    return wrapped_ ? wrapped_->GetRange() : nullptr;
}

void CTrevanDecorator::SetRange(double viewStart, double viewEnd, double lineStart, double lineEnd,
                                double step) {
    if (!wrapped_) return;
    wrapped_->SetRange(viewStart, viewEnd, lineStart, lineEnd, step);
    range_ = wrapped_->GetRange();
}

}  // namespace Orlo
