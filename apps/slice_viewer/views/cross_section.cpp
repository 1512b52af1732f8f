// The cross-section renderer and the slice viewer's depth and time conversions.

#include "apps/slice_viewer/views/cross_section.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "apps/slice_viewer/slices/processed_line_mng.h"
#include "apps/slice_viewer/slices/slice_document.h"
#include "apps/viewer_common/paint/colour_ref.h"

namespace Orlo::Kordel {

namespace {

/// Header words before each trace's samples in the levels that keep them.
constexpr int kHeaderWords = 64;
/// The byte of a trace header that carries the flags, and the flag of a skipped trace.
constexpr int kFlagsByte = 88;
constexpr uint8_t kSkipFlag = 4;
/// What the picture shows where the window lies outside the data.
constexpr QRgb kOutside = 0xFFFFFFFFu;

/// The two slice levels (reduced traces and slices) have both the bits of value 2 and 4.
bool IsSliceLevel(int level) {
    return (level & 2) && (level & 4);
}

// The bound covers a name that fills all 260 characters and has no terminator.
std::string NameOf(const std::array<char, 260>& text) {
    return std::string(text.data(), strnlen(text.data(), text.size()));
}

}  // namespace

// The wave runs from one antenna to a reflector below the midpoint and back up to the other, so
// each leg is the hypotenuse over depth and half the separation. Depth 1.5 m, separation 4 m and
// 0.1 m/ns give a leg of 2.5 m and 50 ns.
double DepthToTime(double depth, double velocity, double separation) {
    const double a = separation / 2;
    return 2 * std::sqrt(depth * depth + a * a) / velocity;
}

double TimeToDepth(double time, double velocity, double separation) {
    const double h = velocity * time / 2, a = separation / 2;
    // A negative time is tested by itself, because squaring h would lose its sign; the second test
    // keeps the root's argument from going below zero.
    if (time < 0 || a * a > h * h) return -DBL_MAX;
    return std::sqrt(h * h - a * a);
}

// The air wave covers the separation at kAirWaveSpeed, so antennas 0.2997925 m apart shift the
// time by 1 ns; TimeAfterTransmit adds the same amount back.
double TimeAfterAirWave(double time, double separation) {
    return time - separation / kAirWaveSpeed;
}

double TimeAfterTransmit(double time, double separation) {
    return time + separation / kAirWaveSpeed;
}

int ConvertDepthTime(SMeasure& value, SMeasure velocity, SMeasure separation) {
    // A speed unit packs the length unit into the upper 16 bits and the time unit into the lower
    // ones.
    const Enum<UNIT_TYPE> metresPerNs(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));
    const double v = CMeasure::ConvertTo(velocity.value, velocity.units, metresPerNs);
    const double s = separation.Meters();
    if (CMeasure::IsDistanceUnit(value.units)) {
        value.Set(TimeAfterAirWave(DepthToTime(value.Meters(), v, s), s), UNIT_TYPE::NANOSECOND);
        return 1;
    }
    if (CMeasure::IsTimeUnit(value.units)) {
        // The time is brought to ns before the depth is worked out, since TimeToDepth expects ns
        // and a failed conversion leaves the value in that unit.
        value.Set(value(UNIT_TYPE::NANOSECOND), UNIT_TYPE::NANOSECOND);
        const double depth = TimeToDepth(TimeAfterTransmit(value.value, s), v, s);
        if (!(depth >= 0)) return 0;
        value.Set(depth, UNIT_TYPE::METER);
        return 1;
    }
    return 0;
}

CCrossSection::CCrossSection(CProcessedLineMng* lines, ISliceDocument* document,
                             std::filesystem::path mapFolder, Trevan::MapMessage message)
    : lines_(lines), document_(document), mapFolder_(std::move(mapFolder)), message_(std::move(message)) {
    const SViewSettings& view = document_->Settings().view;
    UseMap(NameOf(view.xsColourMap));
    appliedContrast_ = view.xsContrast;
    appliedSensitivity_ = view.xsSensitivity;
    // Applied directly: the two fields were just set, so UsePercentages would take the values as
    // already in force and return.
    map_.AdjustPercentages(appliedSensitivity_, appliedContrast_, false);
    UseRange(-32767, 32767);
}

void CCrossSection::UseMap(const std::string& wanted) {
    // The name asked for is what counts: a name that fell back to another map is not loaded again at
    // every drawing.
    if (mapLoads_ > 0 && wanted == mapRequest_) return;
    mapRequest_ = wanted;
    ++mapLoads_;
    map_.LoadColourMapFrom(mapFolder_.string(), wanted, "bone.cmp", 0, nullptr, message_);
    coloursStale_ = true;
}

void CCrossSection::UseRange(int minimum, int maximum) {
    // A stale table sends the range to the map even if the numbers are unchanged, so a map that
    // UseMap has just loaded gets it. UseMap therefore has to run first.
    if (minimum == rangeMin_ && maximum == rangeMax_ && !coloursStale_) return;
    rangeMin_ = minimum;
    rangeMax_ = maximum;
    map_.SetDataValueRange(minimum, maximum);
    coloursStale_ = true;
}

void CCrossSection::UsePercentages(int sensitivity, int contrast) {
    if (sensitivity == appliedSensitivity_ && contrast == appliedContrast_) return;
    appliedSensitivity_ = sensitivity;
    appliedContrast_ = contrast;
    map_.AdjustPercentages(sensitivity, contrast, false);
    coloursStale_ = true;
}

// Works the table out on demand, so several changes before a drawing cost one rebuild. There is an
// entry for every 16-bit sample: -32768 sits at 0, 0 at 32768 and 32767 at 65535, and Paint needs
// no range check on its index.
const std::vector<QRgb>& CCrossSection::Colours() {
    if (coloursStale_ || colours_.empty()) {
        colours_.resize(65536);
        for (int value = -32768; value <= 32767; ++value) {
            const uint32_t c = map_.MapColour(value);
            colours_[size_t(value + 32768)] = ColourFromRef(c).rgb();
        }
        coloursStale_ = false;
        ++tableBuilds_;
    }
    return colours_;
}

const CProcessedGridLine::SGPRParam* CCrossSection::GetGPRParam(int lineIndex, ELineType type) const {
    const CProcessedGridLine* line = lines_ ? lines_->GetProcessedLine(lineIndex, type) : nullptr;
    return line ? line->GetGPRParam() : nullptr;
}

void CCrossSection::GetFullExtent(const ClvrDataPtr& level, Clvr3DDataAxis axes[3]) {
    for (int k = 0; k < 3; ++k) axes[k] = level.view.axes[k];
    axes[0].first = 0;
    axes[1].first = 0;
}

// The list is kept under type and index together with the line's data stamp, and a different stamp
// has it read again. If the raw level cannot be used, an empty list is kept for that stamp. The
// reference points into the map: it is good until ForgetSkipLists clears it, and a reread changes
// what it shows.
const std::vector<int>& CCrossSection::SkippedTraces(CProcessedGridLine& line) {
    const std::tuple<int, int> key{int(line.LineType()), line.LineIndex()};
    const auto kept = skipLists_.find(key);
    if (kept != skipLists_.end() && kept->second.first == line.DataStamp()) return kept->second.second;
    auto& entry = skipLists_[key];
    entry.first = line.DataStamp();
    entry.second.clear();
    ++skipReads_;
    // Asked before GetLevelCdp, which brings the level into memory and would hide that it was not
    // there.
    const bool wasInMemory = line.IsInMemory(CProcessedGridLine::eRaw);
    int steps = 0;
    const ClvrDataPtr* raw = line.GetLevelCdp(CProcessedGridLine::eRaw, steps, 0);
    if (raw && raw->view.data && raw->view.elementSize == 2 && raw->view.axes[1].first <= -kHeaderWords) {
        const ClvrDataView& v = raw->view;
        const auto* base = static_cast<const char*>(v.data);
        for (int32_t t = v.axes[0].first; t <= v.axes[0].last; ++t) {
            // Strides count bytes. The header starts at word -64, so with an axis that begins at
            // -64 the second offset is 0, and at -70 it would be 6 strides.
            const char* header = base + intptr_t(t - v.axes[0].first) * v.axes[0].stride +
                                 intptr_t(-kHeaderWords - v.axes[1].first) * v.axes[1].stride;
            if (uint8_t(header[kFlagsByte]) & kSkipFlag) entry.second.push_back(t);
        }
    }
    // The raw traces were loaded for their flags alone; a level the line already held stays.
    if (!wasInMemory) line.DeleteData(CProcessedGridLine::eRaw);
    return entry.second;
}

SCrossSectionWindow CCrossSection::WindowFor(const SCrossSectionRequest& request, double lineStart,
                                             double lineEnd, int traces, const CProcessedGridLine& line) {
    SCrossSectionWindow w;
    w.width = request.width;
    w.height = request.height;
    // The traces spread over the line from its start to its end, so a line that runs towards smaller
    // coordinates comes out mirrored and distances still grow to the right.
    const double length = lineEnd - lineStart;
    // For a line from 0 to 10 m with 200 traces, 2 to 4 m become traces 40 to 80; run from 10 to 0
    // m, they become 160 to 120. A line without length shows its traces whole and avoids the
    // division by zero.
    if (length != 0) {
        w.leftTrace = (request.leftPosition - lineStart) / length * traces;
        w.rightTrace = (request.rightPosition - lineStart) / length * traces;
    } else {
        w.rightTrace = traces;
    }
    w.topSample = line.Time2SampleIdx(request.topTime);
    w.bottomSample = line.Time2SampleIdx(request.bottomTime);
    return w;
}

void CCrossSection::Paint(const ClvrDataPtr& level, const SCrossSectionWindow& window,
                          const std::vector<QRgb>& colours, QImage& image) {
    Clvr3DDataAxis axes[3];
    GetFullExtent(level, axes);
    const double across = window.rightTrace - window.leftTrace;
    const double down = window.bottomSample - window.topSample;
    // Never more pixels than the area shows, nor more than the samples the window holds.
    const auto sizeFor = [](int area, double span) {
        // A span of 120.4 samples in an area of 800 pixels gives 121, a span of 5000 gives 800,
        // and an empty area or span still gives 1.
        const double n = std::ceil(std::fabs(span));
        return std::max(1, int(std::min<double>(std::max(area, 1), std::max(n, 1.0))));
    };
    const int width = sizeFor(window.width, across);
    const int height = sizeFor(window.height, down);
    QImage picture(width, height, QImage::Format_RGB32);
    const ClvrDataView& v = level.view;
    const int32_t traces = axes[0].last + 1, samples = axes[1].last + 1;

    std::vector<intptr_t> rowOffset(size_t(height), -1);
    for (int r = 0; r < height; ++r) {
        // Takes the sample under the pixel's centre: from sample 10 with 20 samples over 10 rows,
        // row 0 lands on 11. floor keeps -0.3 outside the data, where a plain cast would round it
        // to 0; the limits are checked before the cast to an integer.
        const double s = std::floor(window.topSample + (r + 0.5) * down / height);
        if (s >= 0 && s < samples) rowOffset[size_t(r)] = intptr_t(s - v.axes[1].first) * v.axes[1].stride;
    }
    const auto* base = static_cast<const char*>(v.data);
    uchar* bits = picture.bits();
    const qsizetype line = picture.bytesPerLine();
    for (int c = 0; c < width; ++c) {
        const double t = std::floor(window.leftTrace + (c + 0.5) * across / width);
        const bool inside = v.data && v.elementSize == 2 && t >= 0 && t < traces;
        const char* trace = inside ? base + intptr_t(t - v.axes[0].first) * v.axes[0].stride : nullptr;
        for (int r = 0; r < height; ++r) {
            QRgb colour = kOutside;
            if (trace && rowOffset[size_t(r)] >= 0) {
                int16_t value = 0;
                std::memcpy(&value, trace + rowOffset[size_t(r)], sizeof value);
                colour = colours[size_t(value + 32768)];
            }
            reinterpret_cast<QRgb*>(bits + r * line)[c] = colour;
        }
    }
    image = std::move(picture);
}

bool CCrossSection::DrawCrossSection(int lineIndex, ELineType type, int level,
                                     const SCrossSectionRequest& request, QImage& image,
                                     std::vector<int>& skipped) {
    CProcessedGridLine* line = lines_ ? lines_->GetProcessedLine(lineIndex, type) : nullptr;
    if (!line) return false;
    double start = 0, end = 0, cross = 0;
    // The slice levels hold the line reduced to the slice resolution.
    line->GetStartEndPositions(start, end, cross, IsSliceLevel(level));
    int steps = 0;
    // Fetched here for the trace count that WindowFor needs; DrawWindow fetches the level again.
    // Without data the count is 0, and it is left to DrawWindow to report the failure.
    ClvrDataPtr* data = line->GetLevelCdp(level, steps, 0);
    document_->EndBusy(steps);
    const int traces = data ? data->view.axes[0].last + 1 : 0;
    return DrawWindow(lineIndex, type, level, WindowFor(request, start, end, traces, *line), image, skipped);
}

bool CCrossSection::DrawWindow(int lineIndex, ELineType type, int level, const SCrossSectionWindow& window,
                               QImage& image, std::vector<int>& skipped) {
    CProcessedGridLine* line = lines_ ? lines_->GetProcessedLine(lineIndex, type) : nullptr;
    if (!line) return false;
    int steps = 0;
    ClvrDataPtr* data = line->GetLevelCdp(level, steps, 0);
    document_->EndBusy(steps);
    // Done after the level is fetched: if that level is the raw one, it is then in memory already,
    // and SkippedTraces does not delete the data about to be painted. The list is filled even when
    // the call goes on to return false for want of data.
    skipped = SkippedTraces(*line);
    if (!data || !data->view.data) return false;

    // One copy of the settings for the whole picture, taken once its level is ready.
    const SDRNSettings settings = document_->Settings();
    const bool envelope = settings.process.envelope;
    const bool slice = IsSliceLevel(level);
    if (slice) {
        UseMap(NameOf(settings.view.sliceColourMap));
        UseRange(envelope ? 0 : -32767, 32767);
    } else {
        UseMap(NameOf(settings.view.xsColourMap));
        // Dewow and migration stay bipolar whatever the envelope switch says: only the envelope and the
        // equalised envelope hold magnitudes.
        const bool magnitudes =
            envelope && (level == CProcessedGridLine::eEnvelo || level == CProcessedGridLine::eAmpEq);
        UseRange(magnitudes ? 0 : -32768, 32767);
    }
    if (slice)
        UsePercentages(settings.view.sliceSensitivity, settings.view.sliceContrast);
    else
        UsePercentages(settings.view.xsSensitivity, settings.view.xsContrast);
    // Map, range and percentages have to be settled by now, because Colours builds the table from
    // the map's state at this call.
    Paint(*data, window, Colours(), image);
    return true;
}

}  // namespace Orlo::Kordel
