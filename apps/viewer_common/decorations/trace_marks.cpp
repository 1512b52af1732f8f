/*
 * Draws bars and triangles along the bottom of a data rectangle for traces listed in the trace
 * file. Mapping reduces the header and the displayed range to one linear relation, CandidateTraces
 * inverts it to bound the indexes, Draw searches each list for its first entry within those
 * bounds, and TraceX makes the exact test and gives the x. The file and header are borrowed and
 * must stay alive while marks are drawn.
 */
#include "apps/viewer_common/decorations/trace_marks.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "apps/viewer_common/paint/prg_font.h"
#include "utils/gpr/dt1_file.h"

namespace Orlo {

namespace {

/// The first k in [0, count) whose trace is not below `trace`; the lists hold ascending traces.
template <class TraceOf>
int32_t FirstNotBelow(int32_t count, int32_t trace, TraceOf traceOf) {
    int32_t lo = 0, hi = count;
    // Traces before lo are too small, those from hi on are not. With 3, 7, 7, 12 and 7 wanted the
    // result is 1, the first of the equals; when none reaches the wanted trace it is count.
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (traceOf(mid) < trace)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

double CTraceMarks::GetLineEndPosition(const Trevan::SHDHeader& h) {
    const double start = h.startPosition.value, step = h.stepSize.value;
    if (h.numberOfTraces == 1) return start + step * 0.5;
    return start + step * (std::max(h.numberOfTraces, 1) - 1);
}

CTraceMarks::SMapping CTraceMarks::Mapping() const {
    SMapping m;
    // Leaving with valid still false also keeps a zero out of the division by n - 1 below.
    if (hd_ == nullptr || hd_->numberOfTraces < 2) return m;
    const Enum<UNIT_TYPE> unit = hd_->stepSize.units;
    const S2DMeasure range = CMeasure::ConvertTo(range_, unit);
    m.start = hd_->startPosition.value;
    m.perTrace = (GetLineEndPosition(*hd_) - m.start) / (hd_->numberOfTraces - 1);
    m.from = range.x;
    m.to = range.y;
    // Unequal ends let TraceX divide by their difference; a step of 0 passes and is left to
    // CandidateTraces.
    m.valid = m.from != m.to && std::isfinite(m.from) && std::isfinite(m.to) && std::isfinite(m.perTrace) &&
              std::isfinite(m.start);
    return m;
}

bool CTraceMarks::TraceX(int32_t index, double& x) const {
    const SMapping m = Mapping();
    if (!m.valid) return false;
    const double p = m.start + index * m.perTrace;
    if (p < std::min(m.from, m.to) || p > std::max(m.from, m.to)) return false;
    // A range running downwards works too, both differences being negative: 20 to 10 on x 100 to
    // 300 puts position 12 at 260.
    x = rc_.left + (rc_.right - rc_.left) * (p - m.from) / (m.to - m.from);
    return true;
}

std::pair<int32_t, int32_t> CTraceMarks::CandidateTraces() const {
    const SMapping m = Mapping();
    if (!m.valid) return {1, 0};
    const int32_t last = hd_->numberOfTraces - 1;
    // With a step of 0 the traces share one position, so all of them qualify or none, and the
    // division below is avoided.
    if (m.perTrace == 0) {
        const bool inside = m.start >= std::min(m.from, m.to) && m.start <= std::max(m.from, m.to);
        return inside ? std::pair<int32_t, int32_t>{0, last} : std::pair<int32_t, int32_t>{1, 0};
    }
    double a = (m.from - m.start) / m.perTrace, b = (m.to - m.start) / m.perTrace;
    if (a > b) std::swap(a, b);
    // One trace of slack each way: the exact test is TraceX's.
    const double first = std::max(0.0, std::floor(a) - 1),
                 lastFound = std::min(double(last), std::ceil(b) + 1);
    // The limits are clamped as doubles, so a far range cannot overflow the casts below. Start 0,
    // step 0.5, 100 traces and 10.2 to 11.9 displayed give a = 20.4, b = 23.8 and the result 19 to
    // 25.
    if (first > lastFound) return {1, 0};
    return {int32_t(first), int32_t(lastFound)};
}

void CTraceMarks::Draw(QPainter& painter, QColor markColour) const {
    if (dt1_ == nullptr) return;
    const auto [first, last] = CandidateTraces();
    if (first > last) return;
    painter.save();
    if (showSkips_ && dt1_->GetSkipTraceCount() > 0) {
        painter.setBrush(markColour);
        painter.setPen(QPen(Qt::white, 1));
        const int32_t count = dt1_->GetSkipTraceCount();
        const auto traceOf = [this](int32_t k) { return dt1_->GetSkipTraceIndex(k); };
        // The walk stops at the first trace past last, which relies on the list ascending.
        for (int32_t k = FirstNotBelow(count, first, traceOf); k < count && traceOf(k) <= last; ++k) {
            double xf = 0;
            if (!TraceX(traceOf(k), xf)) continue;
            const int x = static_cast<int>(std::floor(xf + 0.5)), y = rc_.bottom - 8;
            painter.drawPolygon(QPolygon(
                {QPoint(x - 2, y - 6), QPoint(x + 2, y - 6), QPoint(x + 2, y + 6), QPoint(x - 2, y + 6)}));
        }
    }
    if (showFiducials_ && showFidText_ && font_ != nullptr && dt1_->GetFiducialCount() > 0) {
        painter.setFont(font_->Font());
        const QFontMetrics metrics = DeviceFontMetrics(font_->Font(), painter);
        const int32_t count = dt1_->GetFiducialCount();
        const auto traceOf = [this](int32_t k) { return dt1_->GetFiducial(k).trace; };
        for (int32_t k = FirstNotBelow(count, first, traceOf); k < count && traceOf(k) <= last; ++k) {
            const SFiducialData fiducial = dt1_->GetFiducial(k);
            double xf = 0;
            if (!TraceX(fiducial.trace, xf)) continue;
            const int x = static_cast<int>(std::trunc(xf)), y = rc_.bottom - 6;
            // Set again for each marker, since the text below leaves the pen black.
            painter.setPen(QPen(Qt::white, 1));
            painter.setBrush(markColour);
            painter.drawPolygon(QPolygon({QPoint(x, y - 4), QPoint(x + 4, y + 4), QPoint(x - 4, y + 4)}));
            // The name may fill its field without a terminator, so the field size bounds the
            // length.
            std::size_t length = strnlen(fiducial.name, sizeof(fiducial.name));
            while (length > 0 && fiducial.name[length - 1] == ' ') --length;
            const QString comment = QString::fromLatin1(fiducial.name, static_cast<int>(length));
            if (comment.isEmpty()) continue;
            const QSize extent = TextExtent(metrics, comment);
            painter.setPen(Qt::black);
            DrawAlignedText(painter, TA_LEFT | TA_BOTTOM,
                            QPoint(x - extent.width() / 2, y - extent.height() / 2 - 3), comment);
        }
    }
    painter.restore();
}

}  // namespace Orlo
