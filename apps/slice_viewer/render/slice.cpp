// Building a plan slice from the lines of a grid: fading and interpolation in integers over 16-bit cells.

#include "apps/slice_viewer/render/slice.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "apps/slice_viewer/slices/processed_grid_line.h"
#include "apps/slice_viewer/slices/processed_line_mng.h"
#include "apps/slice_viewer/slices/slice_document.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/numeric.h"

namespace Orlo::Kordel {

namespace {

constexpr int kXLines = 2;

/// Rounded to a whole number, halves up, kept inside int.
int R(double v) {
    const double r = Orlo::Round(v, 0);
    if (!(r > -2147483648.0)) return -2147483647 - 1;
    return r >= 2147483647.0 ? 2147483647 : static_cast<int>(r);
}

bool Less(double a, double b) {
    return Orlo::DefinitelyLessThan(a, b, DBL_EPSILON);
}
bool Greater(double a, double b) {
    return Orlo::DefinitelyGreaterThan(a, b, DBL_EPSILON);
}

double Metres(const SMeasure& m) {
    return CMeasure::ConvertTo(m.value, m.units, UNIT_TYPE::METER);
}

}  // namespace

int CManagerLineSource::LineCount(int type) const {
    return manager_->GetLineCount(type);
}

bool CManagerLineSource::GetLine(int index, int type, int slice, bool pcd, int& steps, SSliceLine& line) {
    // A slice the user cancelled is not built: its lines are not read or computed any further.
    if (document_ && document_->BusyCancelled()) return false;
    CProcessedGridLine* processed = manager_->GetProcessedLine(index, type);
    if (!processed) return false;
    ClvrDataPtr* data = processed->GetLevelCdp(7, steps, pcd ? 1 : 0);
    if (!data || !data->view.data || data->view.elementSize != 2) return false;
    processed->GetStartEndPositions(line.start, line.end, line.cross, true);
    const ClvrDataView& v = data->view;
    // Traces run along axis 0, slices along axis 1; a slice outside the buffer reads as none.
    if (v.axes[0].last < v.axes[0].first || slice < v.axes[1].first || slice > v.axes[1].last) return false;
    const int s = slice;
    line.values.resize(static_cast<std::size_t>(v.axes[0].last - v.axes[0].first + 1));
    const char* base =
        static_cast<const char*>(v.data) + static_cast<std::intptr_t>(s - v.axes[1].first) * v.axes[1].stride;
    for (std::size_t t = 0; t < line.values.size(); ++t)
        std::memcpy(&line.values[t], base + static_cast<std::intptr_t>(t) * v.axes[0].stride,
                    sizeof(int16_t));
    return true;
}

void CManagerLineSource::EndBusy(int steps) {
    // A slice built is a resting point: the cache files it made are recorded for a later run.
    if (manager_) manager_->CacheManifest().Flush();
    if (document_) document_->EndBusy(steps);
}

int CManagerLineSource::SliceCount() const {
    return static_cast<int>(manager_->Slices().size());
}

int CManagerLineSource::PcdMaximum() const {
    int minimum = 0, maximum = 0;
    manager_->GetDataRange(minimum, maximum);
    return maximum;
}

bool CManagerLineSource::SliceBounds(int k, bool time, double& top, double& bottom) const {
    const auto& slices = manager_->Slices();
    if (k < 0 || k >= static_cast<int>(slices.size())) return false;
    const S2DMeasure& m =
        time ? slices[static_cast<std::size_t>(k)].time : slices[static_cast<std::size_t>(k)].depth;
    const Enum<UNIT_TYPE> unit =
        time ? Enum<UNIT_TYPE>(UNIT_TYPE::NANOSECOND) : Enum<UNIT_TYPE>(UNIT_TYPE::METER);
    top = m.X(unit);
    bottom = m.Y(unit);
    return true;
}

CSlice::CSlice(ISliceLineSource* lines, const SDRNSettings* settings, std::string colourFolder)
    : lines_(lines), live_(settings), colourFolder_(std::move(colourFolder)) {
    SetupColorMap();
}

const SCellGrid* CSlice::ShownGrid() const {
    switch (settings_.process.xySlice) {
        case 0:
            return &xGrid_;
        case 1:
            return &yGrid_;
        case 2:
            return &combined_;
        default:
            return nullptr;
    }
}

bool CSlice::DrawSlice(int slice, Orlo::ORLOCBitmap* bitmap, const QPaintDevice* device) {
    if (slice < -1) return false;
    currentSlice_ = slice;
    TakeSettings();
    ApplyColourMap();
    if (!BuildCells()) return false;
    const SCellGrid* grid = ShownGrid();
    if (!grid || !bitmap) return true;
    // A view onto the area's cells: x across the columns, y down the rows.
    ClvrDataPtr view;
    CdpClear(&view);
    view.view.elementSize = 2;
    view.view.axes[0] = {static_cast<int32_t>(grid->Height() * 2), 0, nx_ - 1};
    view.view.axes[1] = {2, 0, ny_ - 1};
    view.view.axes[2] = {0, 0, 0};
    view.view.data = const_cast<int16_t*>(&const_cast<SCellGrid*>(grid)->At(0, 0));
    if (bitmap->Create(device, nx_, ny_) != 0) return false;
    colourMap_.DrawData(nullptr, nullptr, bitmap, view, device);
    return true;
}

void CSlice::SetupColorMap() {
    TakeSettings();
    ApplyColourMap();
}

void CSlice::ApplyColourMap() {
    const auto& view = settings_.view;
    const std::string name(view.sliceColourMap.data(),
                           strnlen(view.sliceColourMap.data(), view.sliceColourMap.size()));
    // The map is read again only when the settings name another one; a fallback counts as the named map.
    if (!mapTried_ || name != requestedMap_) {
        requestedMap_ = name;
        mapTried_ = true;
        colourMap_.LoadColourMapFrom(colourFolder_, name, "jet.cmp", 0, nullptr, mapMessage_);
    }
    if (view.sliceSensitivity != appliedSensitivity_ || view.sliceContrast != appliedContrast_) {
        appliedSensitivity_ = view.sliceSensitivity;
        appliedContrast_ = view.sliceContrast;
        colourMap_.AdjustPercentages(view.sliceSensitivity, view.sliceContrast, false);
    }
    int low = settings_.process.envelope ? 0 : -32767;
    int high = 32767;
    if (currentSlice_ == -1) {
        low = 0;
        high = settings_.process.pcdScale != 0 ? settings_.process.pcdScale : lines_->PcdMaximum();
        if (high <= 0) high = 1;  // a range must hold zero and something above it
    }
    colourMap_.SetDataValueRange(low, high);
}

bool CSlice::RefreshProcessParameters() {
    TakeSettings();
    return ApplyProcessParameters();
}

bool CSlice::ApplyProcessParameters() {
    const SProcessParams& p = settings_.process;
    double left = p.dataLimit.Left(UNIT_TYPE::METER, -1), right = p.dataLimit.Right(UNIT_TYPE::METER, -1);
    double bottom = p.dataLimit.Bottom(UNIT_TYPE::METER, -1), top = p.dataLimit.Top(UNIT_TYPE::METER, -1);
    res_ = Metres(p.sliceResolution);
    limit_ = Metres(p.interpolationLimit);
    if (!(std::isfinite(res_) && res_ > 0) || Orlo::ApproximatelyEqual(res_, 0.0, DBL_EPSILON)) return false;
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(bottom) || !std::isfinite(top))
        return false;
    xMin_ = res_ * std::floor(left / res_);
    xMax_ = res_ * std::ceil(right / res_);
    yMin_ = res_ * std::floor(bottom / res_);
    yMax_ = res_ * std::ceil(top / res_);
    const double cx = Orlo::Round((xMax_ - xMin_) / res_, 0), cy = Orlo::Round((yMax_ - yMin_) / res_, 0);
    // A grid larger than memory can index is refused rather than wrapped.
    if (!(cx >= 0 && cy >= 0 && cx < 1e6 && cy < 1e6)) return false;
    nx_ = static_cast<int>(cx);
    ny_ = static_cast<int>(cy);
    border_ = std::max(1, std::min(R(limit_ / 2 / res_), 1000000));
    return true;
}

bool CSlice::CalculateSliceCDP() {
    TakeSettings();
    return BuildCells();
}

bool CSlice::BuildCells() {
    if (!ApplyProcessParameters()) return false;
    if (nx_ <= 0 || ny_ <= 0) return false;
    AllocateBuffers();
    if (!ProcessSlice()) return false;
    if (settings_.process.xySlice == 2)
        for (std::size_t i = 0; i < combined_.cells.size(); ++i)
            combined_.cells[i] = std::max(xGrid_.cells[i], yGrid_.cells[i]);
    return true;
}

void CSlice::AllocateBuffers() {
    const auto size =
        static_cast<std::size_t>(nx_ + 2 * border_) * static_cast<std::size_t>(ny_ + 2 * border_);
    const int xy = settings_.process.xySlice;
    for (SCellGrid* g : {&xGrid_, &yGrid_, &combined_}) {
        g->nx = nx_;
        g->ny = ny_;
        g->border = border_;
        g->cells.clear();
        // Only the grids the settings use hold cells.
        const bool used = (g == &xGrid_ && (xy == 0 || xy == 2)) || (g == &yGrid_ && (xy == 1 || xy == 2)) ||
                          (g == &combined_ && xy == 2);
        if (used) g->cells.assign(size, 0);
    }
}

bool CSlice::ProcessSlice() {
    int steps = 0;
    const int xy = settings_.process.xySlice;
    bool ok = true;
    if (xy == 0 || xy == 2)
        ok = InterpolateLineFading(kXLines, steps) && InterpolateBetweenLines(kXLines, steps);
    if (ok && (xy == 1 || xy == 2)) ok = InterpolateLineFading(3, steps) && InterpolateBetweenLines(3, steps);
    lines_->EndBusy(steps);
    return ok;
}

CSlice::SRegion CSlice::SliceRegion(double across1, double across2, double along1, double along2,
                                    int type) const {
    const double alongMin = type == kXLines ? xMin_ : yMin_, acrossMin = type == kXLines ? yMin_ : xMin_;
    const int alongN = type == kXLines ? nx_ : ny_, acrossN = type == kXLines ? ny_ : nx_;
    const auto clamp = [this](int v, int n) { return std::clamp(v, -border_, n + border_ - 1); };
    return SRegion{
        clamp(R((along1 - alongMin) / res_), alongN), clamp(R((along2 - alongMin) / res_) - 1, alongN),
        clamp(R((across1 - acrossMin) / res_), acrossN), clamp(R((across2 - acrossMin) / res_), acrossN)};
}

std::vector<int16_t> CSlice::LineSegment(const SSliceLine& line, double from, double to) const {
    const long long count = static_cast<long long>(line.values.size());
    const long long first = std::clamp<long long>(R((from - line.start) / res_), 0, count);
    const long long last =
        std::clamp<long long>(static_cast<long long>(R((to - line.start) / res_)) - 1, -1, count - 1);
    if (last < first) return {};
    return {line.values.begin() + first, line.values.begin() + last + 1};
}

void CSlice::FillLinear(const std::vector<int16_t>& a, const std::vector<int16_t>& b, SCellGrid& grid,
                        int type, const SRegion& region) const {
    const long long cells = static_cast<long long>(region.along1) - region.along0 + 1;
    const long long rows = static_cast<long long>(region.across1) - region.across0 + 1;
    const auto na = static_cast<long long>(a.size()), nb = static_cast<long long>(b.size());
    long long n = std::min(na, nb);
    if (cells < 1 || rows < 1 || std::llabs(na - nb) > 1 || n < 2 || n > cells + 1) return;
    if (n == cells + 1) --n;  // the last trace lies past the region
    if (n < 2) return;
    const long long per = (cells - 1) / (n - 1);
    if (per < 1) return;
    // The two end rows along, in fixed point with 16 fraction bits between neighbouring traces.
    const auto along = [per, n](const std::vector<int16_t>& src, long long cell) -> int {
        const long long k = std::min(cell / per, n - 1), m = cell - k * per;
        if (k == n - 1) return src[static_cast<std::size_t>(k)];
        const long long v0 = src[static_cast<std::size_t>(k)], v1 = src[static_cast<std::size_t>(k + 1)];
        const long long step = (v1 - v0) * 65536 / per;
        return static_cast<int>((v0 * 65536 + m * step) >> 16);
    };
    const long long filled = (n - 1) * per + 1;  // cells past these stay as they were
    for (long long c = 0; c < filled; ++c) {
        const int first = along(a, c), last = along(b, c);
        const int step = rows > 1 ? static_cast<int>((static_cast<long long>(last) - first) / (rows - 1)) : 0;
        const int alongCell = static_cast<int>(region.along0 + c);
        // The column's first cell and the step to the next row across: the rows of X lines lie side by
        // side, those of Y lines a grid height apart.
        int16_t* cell =
            type == kXLines ? &grid.At(alongCell, region.across0) : &grid.At(region.across0, alongCell);
        const std::ptrdiff_t next = type == kXLines ? 1 : grid.Height();
        if (rows == 1) {
            *cell = static_cast<int16_t>(last);
            continue;
        }
        for (long long r = 0; r < rows; ++r, cell += next)
            *cell = static_cast<int16_t>(static_cast<int>(first + r * step));
    }
}

namespace {

/// Stretches along a line, in metres: sorted, apart from one another.
struct SSpan {
    double from, to;
};
using SSpans = std::vector<SSpan>;

/// The parts of [from, to] that `spans` leaves free.
SSpans Uncovered(const SSpans& spans, double from, double to) {
    SSpans out;
    auto it =
        std::lower_bound(spans.begin(), spans.end(), from, [](const SSpan& s, double v) { return s.to < v; });
    double at = from;
    for (; it != spans.end() && it->from < to; ++it) {
        if (it->from > at) out.push_back({at, it->from});
        at = std::max(at, it->to);
    }
    if (to > at) out.push_back({at, to});
    return out;
}

/// Adds [from, to] to `spans`, joining what it touches.
void Cover(SSpans& spans, double from, double to) {
    if (!(to > from)) return;
    auto first =
        std::lower_bound(spans.begin(), spans.end(), from, [](const SSpan& s, double v) { return s.to < v; });
    auto last = first;
    while (last != spans.end() && last->from <= to) {
        from = std::min(from, last->from);
        to = std::max(to, last->to);
        ++last;
    }
    first = spans.erase(first, last);
    spans.insert(first, SSpan{from, to});
}

}  // namespace

bool CSlice::InterpolateLineFading(int type, int& steps) {
    SCellGrid& grid = GridOf(type);
    const double alongMin = type == kXLines ? xMin_ : yMin_, alongMax = type == kXLines ? xMax_ : yMax_;
    const double acrossMin = type == kXLines ? yMin_ : xMin_, acrossMax = type == kXLines ? yMax_ : xMax_;
    const int slice = std::max(currentSlice_, 0);
    const bool pcd = currentSlice_ == -1;
    // Lines at one place fade over the same cells, the last listed over the others: each stretch of
    // the place is faded once, from the last line listed there that has data along it.
    std::vector<SSliceLine> group;
    SSliceLine next;
    bool haveNext = false;
    for (int i = 0, n = lines_->LineCount(type); i < n || haveNext;) {
        group.clear();
        if (haveNext) {
            group.push_back(std::move(next));
            haveNext = false;
        } else {
            group.emplace_back();
            if (!lines_->GetLine(i++, type, slice, pcd, steps, group.back())) return false;
        }
        // The lines follow one another across: none after one beyond the area is read.
        if (Greater(group.front().cross, acrossMax)) return true;
        while (i < n) {
            if (!lines_->GetLine(i++, type, slice, pcd, steps, next)) return false;
            if (!Orlo::ApproximatelyEqual(next.cross, group.front().cross, DBL_EPSILON)) {
                haveNext = true;
                break;
            }
            group.push_back(std::move(next));
        }
        const double cross = group.front().cross;
        if (Less(cross, acrossMin)) continue;
        SSpans faded;
        for (auto line = group.rbegin(); line != group.rend(); ++line) {
            const double lo = Greater(line->start, alongMin) ? line->start : alongMin;
            const double hi = Greater(alongMax, line->end) ? line->end : alongMax;
            const SSpans own = group.size() > 1 ? Uncovered(faded, lo, hi) : SSpans{{lo, hi}};
            Cover(faded, lo, hi);
            for (const SSpan& piece : own) {
                const std::vector<int16_t> values = LineSegment(*line, piece.from, piece.to);
                const std::vector<int16_t> zeros(values.size(), 0);
                FillLinear(zeros, values, grid, type,
                           SliceRegion(cross - limit_ / 2, cross, piece.from, piece.to, type));
                FillLinear(values, zeros, grid, type,
                           SliceRegion(cross, cross + limit_ / 2, piece.from, piece.to, type));
            }
        }
    }
    return true;
}

bool CSlice::InterpolateBetweenLines(int type, int& steps) {
    SCellGrid& grid = GridOf(type);
    const double alongMin = type == kXLines ? xMin_ : yMin_, alongMax = type == kXLines ? xMax_ : yMax_;
    const double acrossMin = type == kXLines ? yMin_ : xMin_, acrossMax = type == kXLines ? yMax_ : xMax_;
    const int slice = std::max(currentSlice_, 0);
    const bool pcd = currentSlice_ == -1;
    const int n = lines_->LineCount(type);
    // Each line is read once; a line is let go once every line before the one being filled is done.
    std::vector<SSliceLine> lines(static_cast<std::size_t>(std::max(n, 0)));
    std::vector<char> read(lines.size(), 0);
    const auto line = [&](int k) -> const SSliceLine* {
        const auto at = static_cast<std::size_t>(k);
        if (!read[at] && !lines_->GetLine(k, type, slice, pcd, steps, lines[at])) return nullptr;
        read[at] = 1;
        return &lines[at];
    };
    const auto samePlace = [](double a, double b) { return Orlo::ApproximatelyEqual(a, b, DBL_EPSILON); };
    // The lines follow one another across. Lines at one place (a line recorded again, a line in parts)
    // are one place to fill from: along each stretch the last of them listed, whose values its fading
    // left in that row, and nothing is filled between them. From each place, each stretch is filled to
    // the nearest line beyond it that has data there within the limit; a farther line fills only what
    // the nearer ones leave. So the work of a slice follows the lines, not their pairs.
    int released = 0;
    for (int first = 0; first < n;) {
        const SSliceLine* head = line(first);
        if (!head) return false;
        const double place = head->cross;
        int end = first + 1;
        for (; end < n; ++end) {
            const SSliceLine* next = line(end);
            if (!next) return false;
            if (!samePlace(next->cross, place)) break;
        }
        for (; released < first; ++released)
            std::vector<int16_t>().swap(lines[static_cast<std::size_t>(released)].values);
        if (Greater(place, acrossMax)) return true;
        if (Less(place, acrossMin)) {
            first = end;
            continue;
        }
        SSpans sourced;
        for (int m = end - 1; m >= first; --m) {
            const SSliceLine& source = lines[static_cast<std::size_t>(m)];
            const double lo = Greater(source.start, alongMin) ? source.start : alongMin;
            const double hi = Greater(alongMax, source.end) ? source.end : alongMax;
            const SSpans own = Uncovered(sourced, lo, hi);
            Cover(sourced, lo, hi);
            for (const SSpan& stretch : own) {
                SSpans filled;
                for (int j = end; j < n; ++j) {
                    const SSliceLine* partner = line(j);
                    if (!partner) return false;
                    if (partner->cross - place > limit_) break;
                    if (Greater(partner->cross, acrossMax)) continue;
                    const double g0 = std::max(stretch.from, partner->start),
                                 h0 = std::min(stretch.to, partner->end);
                    if (!(h0 > g0)) continue;
                    for (const SSpan& piece : Uncovered(filled, g0, h0)) {
                        const double g = piece.from, h = piece.to;
                        if (!Greater(h - res_, g)) continue;
                        FillLinear(LineSegment(source, g, h), LineSegment(*partner, g, h), grid, type,
                                   SliceRegion(place, partner->cross, g, h, type));
                        Cover(filled, g, h);
                    }
                    if (Uncovered(filled, stretch.from, stretch.to).empty()) break;
                }
            }
        }
        first = end;
    }
    return true;
}

}  // namespace Orlo::Kordel
