// The colour image of a line view: the colour map of the settings, the processed samples, and the
// averaging of long ranges into a buffer of about the display's width.

#include "apps/line_viewer/settings/colour_map_rep.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <vector>

#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/settings/view_param.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "utils/files/path_lookup.h"

namespace fs = std::filesystem;

namespace Trevan {

namespace {

/// A share of data narrowed on axis 0 to the traces first .. last (clipped to it); false when nothing of
/// them is there.
bool NarrowedTraces(ClvrDataPtr& share, const ClvrDataPtr& data, long long first, long long last) {
    ClvrDataView v = data.view;
    first = std::max<long long>(first, v.axes[0].first);
    last = std::min<long long>(last, v.axes[0].last);
    if (first > last || !CdpShare(&share, &data)) return false;
    v.data = static_cast<char*>(v.data) + static_cast<intptr_t>(first - v.axes[0].first) * v.axes[0].stride;
    v.axes[0].first = static_cast<int32_t>(first);
    v.axes[0].last = static_cast<int32_t>(last);
    return CdpSetView(&share, &v, 0) != 0;
}

/// Makes `reduced` hold traces 0 .. m of the samples `samples`, samples of a trace side by side as in the
/// display buffer; storage of the same shape is kept.
bool ShapeReduced(ClvrDataPtr& reduced, int m, const Clvr3DDataAxis& samples) {
    const ClvrDataView& r = reduced.view;
    if (r.data && r.elementSize == 2 && r.axes[0].first == 0 && r.axes[0].last == m &&
        r.axes[1].first == samples.first && r.axes[1].last == samples.last && r.axes[1].stride == 2)
        return true;
    CdpRelease(&reduced);
    if (!CdpAllocate(&reduced, 2, samples.first, samples.last, 0, m, 0, 0, 0)) return false;
    CdpSwapAxes(&reduced, 0, 1);
    return true;
}

/// A group of traces averaged into one.
struct SGroup {
    int64_t start, size;
};

int16_t* TraceAt(const ClvrDataView& v, int64_t t) {
    return reinterpret_cast<int16_t*>(static_cast<char*>(v.data) +
                                      static_cast<intptr_t>(t) * v.axes[0].stride);
}

/// Each group's rounded mean into its column; the traces after the last whole group (`held` from
/// `start`) added to the last column divided by one more than the next group's `size`.
template <class TSum>
void AverageGroups(const ClvrDataView& vi, const ClvrDataView& vo, int64_t samples,
                   const std::vector<SGroup>& groups, int64_t held, int64_t start, int64_t size) {
    const auto add = [&](std::vector<TSum>& sums, int64_t from, int64_t count) {
        std::fill(sums.begin(), sums.end(), TSum(0));
        TSum* sum = sums.data();
        for (int64_t t = from; t < from + count; ++t) {
            const int16_t* src = TraceAt(vi, t);
            for (int64_t s = 0; s < samples; ++s) sum[s] += src[s];
        }
    };
    // Each column is its own group's mean: the columns are split across cores.
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, groups.size()), [&](const tbb::blocked_range<std::size_t>& r) {
            std::vector<TSum> sums(static_cast<std::size_t>(samples));
            for (std::size_t c = r.begin(); c != r.end(); ++c) {
                const SGroup g = groups[c];
                add(sums, g.start, g.size);
                int16_t* dst = TraceAt(vo, int64_t(c));
                const int64_t n = g.size;
                for (int64_t s = 0; s < samples; ++s) {
                    const int64_t x = sums[std::size_t(s)];
                    // Half away from zero, in whole numbers.
                    dst[s] = int16_t(x >= 0 ? (2 * x + n) / (2 * n) : -((-2 * x + n) / (2 * n)));
                }
            }
        });
    std::vector<TSum> sums(static_cast<std::size_t>(samples));
    const TSum* sum = sums.data();
    if (held > 0 && !groups.empty()) {
        add(sums, start, held);
        int16_t* dst = TraceAt(vo, int64_t(groups.size()) - 1);
        for (int64_t s = 0; s < samples; ++s)
            dst[s] = int16_t(std::clamp<int64_t>(dst[s] + int64_t(sum[s]) / (size + 1), -32767, 32767));
    }
}

}  // namespace

CColourMapRep::CColourMapRep(SDisplayProcessing& processing, fs::path dataFolder, BoxShower boxes,
                             const QPaintDevice* device)
    : processing_(processing),
      dataFolder_(std::move(dataFolder)),
      boxes_(std::move(boxes)),
      device_(device),
      map_(std::make_unique<CColourMap>()) {}

int CColourMapRep::AverageTraces(ClvrDataPtr& out, const ClvrDataPtr& in) {
    const ClvrDataView &vi = in.view, &vo = out.view;
    if (!vi.data || !vo.data) return -2;
    if (vi.elementSize != 2 || vo.elementSize != 2) return -3;
    if (vi.axes[1].first != vo.axes[1].first || vi.axes[1].last != vo.axes[1].last ||
        vi.axes[1].stride != 2 || vo.axes[1].stride != 2)
        return -2;
    const int64_t ni = int64_t(vi.axes[0].last) - vi.axes[0].first + 1;
    const int64_t no = int64_t(vo.axes[0].last) - vo.axes[0].first + 1;
    const int64_t samples = int64_t(vi.axes[1].last) - vi.axes[1].first + 1;
    if (ni < 1 || no < 1 || samples < 1) return -2;
    const double r = double(ni) / double(no);
    if (r * 32767 > 2147483647.0) return -6;
    const auto whole = int64_t(std::floor(r));
    if (whole < 1) return -1;

    // The groups, with the sizes and the carried fraction of the chain's reduction.
    std::vector<SGroup> groups;
    groups.reserve(static_cast<std::size_t>(no));
    int64_t size = whole, held = 0, start = 0;
    double fraction = r - double(whole);
    for (int64_t k = 0; k < ni; ++k) {
        if (++held < size) continue;
        if (int64_t(groups.size()) < no) groups.push_back({start, held});
        const auto next = int64_t(std::floor(r + fraction + 0.5));
        if (fraction > 0 && next > whole) {
            fraction = r + fraction - double(next);
            size = next;
        } else {
            size = whole;
            fraction += r - double(whole);
        }
        held = 0;
        start = k + 1;
    }

    // Sums of a group fit 32 bits for all but absurd ratios, and add up four times as fast as 64.
    if ((whole + 2) * 32768 < 2147483647)
        AverageGroups<int32_t>(vi, vo, samples, groups, held, start, size);
    else
        AverageGroups<int64_t>(vi, vo, samples, groups, held, start, size);
    return 0;
}

int CColourMapRep::ReducedWidth(int traces, int pixels) {
    int m = traces / 4;
    if (m > 2 * pixels)
        m = 2 * pixels;
    else if (m < pixels)
        m = pixels;
    return std::max(m, 1);
}

bool CColourMapRep::LoadColourSettings(const CViewParam& settings) {
    const SViewParamSettings& s = settings.settings;
    map_->SetDataValueRange(s.bipolarMode ? -32768 : 0, 32767);
    const std::string& name = s.colourMap;
    const fs::path given = dataFolder_ / "COLMAP" / name;
    const auto found = IsBareColourMapName(name) ? Orlo::FindExistingPath(given) : std::nullopt;
    std::error_code error;
    if (!found || !fs::is_regular_file(*found, error)) {
        // Said once for each name; the image stays undrawn until another map is chosen.
        // Noted before it is said: a view drawn while the box is up says it no second time.
        const bool said = missing_ == name;
        missing_ = name;
        if (!said && boxes_)
            boxes_(SBox{QString::asprintf("Unable to load colour map.\nFile %s\n does not exist.",
                                          given.string().c_str())
                            .toStdString(),
                        "Error", EBoxIcon::kInformation});
        return true;
    }
    missing_.clear();
    const auto time = fs::last_write_time(*found, error);
    const auto size = fs::file_size(*found, error);
    if (*found != loadedPath_ || time != loadedTime_ || size != loadedSize_) {
        // Taken as read before anything is said, so that a view drawn while the box is up reads it no
        // second time and says nothing twice.
        loadedPath_ = *found;
        loadedTime_ = time;
        loadedSize_ = size;
        ++reads_;
        std::string refused;
        if (map_->LoadColourMap(found->string(), 0, &refused) != 0) {
            // A file that cannot be read (or holds more colours than a map may) says why, and the
            // section is drawn with the default map meanwhile rather than with no colours at all.
            map_->LoadColourMapFrom((dataFolder_ / "COLMAP").string(), kDefaultColourMapName,
                                    kDefaultColourMapName);
            if (boxes_) boxes_(SBox{refused, "Error", EBoxIcon::kInformation});
        }
    }
    int sensitivity = s.sensitivity, contrast = s.contrast;
    map_->AdjustPercentages(&sensitivity, &contrast, false);
    return false;
}

bool CColourMapRep::GetImage(Orlo::ORLOCBitmap* bitmap, CViewParam* settings, SImageRect* rect) {
    if (!bitmap || !settings || !rect || LoadColourSettings(*settings)) return false;
    const ClvrDataPtr* data = processing_.GetDisplayData(*settings, true);
    if (!data || !data->view.data) return false;
    const ClvrDataView& v = data->view;
    if (v.axes[0].last < v.axes[0].first || v.axes[1].last < v.axes[1].first) return false;

    if (rect->width <= kMaxDirectTraces) {
        map_->DrawData(rect, nullptr, bitmap, *data, device_);
        processing_.SetReducedImage(false);
        return bitmap->GetBitmap() != nullptr;
    }

    // Only the reduced traces are kept: the display buffer itself is read in place, trace by trace.
    const int m = ReducedWidth(rect->width, rect->y);
    ClvrDataPtr& reduced = processing_.ReducedBuffer();
    ClvrDataPtr range;
    CdpClear(&range);
    const long long first = static_cast<long long>(v.axes[0].first) + rect->x;
    if (!NarrowedTraces(range, *data, first, first + rect->width)) {
        CdpRelease(&range);
        return false;
    }
    if (!ShapeReduced(reduced, m, v.axes[1])) {
        CdpRelease(&range);
        if (boxes_)
            boxes_(SBox{"Failure creating image.\nInsufficient memory.", "Error", EBoxIcon::kWarning});
        return false;
    }
    const int r = AverageTraces(reduced, range);
    CdpRelease(&range);
    if (r < 0) return false;
    rect->x = 0;
    rect->width = m;
    map_->DrawData(rect, nullptr, bitmap, reduced, device_);
    processing_.SetReducedImage(true);
    return bitmap->GetBitmap() != nullptr;
}

}  // namespace Trevan
