/*
 * Draws one reading per trace as a filled red curve in a strip at the bottom of the shared
 * rectangle, or at its right side when vertical. LoadData fills a list of readings from a line's
 * .HD and .DT1 files. SetParams takes a pointer to such a list, scales it to pixel heights and
 * works out the visible traces, and Draw paints from those stored results. SetParams uses the
 * range and the shared rectangle as they are when it is called, so it must be called again when
 * either changes or the readings do.
 */
#include "dialogs/widgets/pcd_bar.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "utils/core/number_text.h"
#include "utils/files/path_lookup.h"
#include "utils/gpr/line_pair.h"

namespace Orlo {

namespace {

constexpr int kFullScales[] = {100, 250, 500, 1000, 2000, 5000, 10000, 20000, 40000};
constexpr std::size_t kTraceHeaderBytes = 128;

int AfterEquals(std::string_view line) {
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? 0 : NumberText::ToInt32(line.substr(eq + 1));
}

// Takes one header word of each record as the records stream past, in a buffer of a few megabytes that
// is used again for each batch: the samples are never held.
class WordSink : public ITraceRecordSink {
public:
    WordSink(std::size_t recordBytes, std::size_t wordOffset, std::vector<double>& out)
        : record_(recordBytes), offset_(wordOffset), out_(out) {
        // Room for a whole number of records, and at least one however long a record is. With 512
        // samples a record is 1152 bytes, so 3640 of them fit in the 4 MiB.
        buffer_.resize(std::max<std::size_t>(1, kBatchBytes / record_) * record_);
    }
    char* Place(int64_t, int64_t& count) override {
        // Lowers the caller's count to what the buffer holds; a larger batch would run past its
        // end.
        count = std::min<int64_t>(count, int64_t(buffer_.size() / record_));
        return buffer_.data();
    }
    void Filled(int64_t, int64_t count) override {
        const auto* at = reinterpret_cast<const uint8_t*>(buffer_.data()) + offset_;
        for (int64_t i = 0; i < count; ++i, at += record_)
            out_.push_back(CPCDBar::CalcFieldStrength(at[0], at[1], at[2], at[3]));
    }

private:
    static constexpr std::size_t kBatchBytes = std::size_t(4) << 20;
    std::size_t record_;
    std::size_t offset_;
    std::vector<double>& out_;
    std::vector<char> buffer_;
};

}  // namespace

CPCDBar::CPCDBar(std::unique_ptr<CGraphicArea> wrapped, int vertical)
    : CTrevanDecorator(std::move(wrapped)), vertical_(vertical) {}

int CPCDBar::GetPCDSetValue(int reading) {
    // Picks the smallest full scale not below the reading: 123 gives 250, and anything above 40000
    // gives 40000.
    for (const int v : kFullScales)
        if (v >= reading) return v;
    return kFullScales[std::size(kFullScales) - 1];
}

QString CPCDBar::GetLegendStr(int reading) {
    const int value = GetPCDSetValue(reading);
    return value / 1000 >= 1 ? QStringLiteral("PCD: %1K").arg(value / 1000)
                             : QStringLiteral("PCD: %1").arg(value);
}

// The bytes are four ranges of one quantity, each five times coarser than the next, from b3, the
// finest, to b0. The finest byte that is below 250 is used, and b0 when none of the other three
// is. The ranges agree where they overlap: b3 at 250 would give 309.12, as b2 does at 50. The
// largest result, with b0 at 255, is 39412.8, within the last full scale.
double CPCDBar::CalcFieldStrength(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    constexpr double kScale = 463.68;
    if (b3 < 250) return b3 / 375.0 * kScale;
    if (b2 < 250) return b2 / 75.0 * kScale;
    if (b1 < 250) return b1 / 15.0 * kScale;
    return b0 / 3.0 * kScale;
}

void CPCDBar::LoadData(std::string path, std::vector<double>& readings) {
    // Cleared first and filled last, so a failure on the way leaves the list empty.
    readings.clear();
    std::ifstream hd(ResolveExistingPath(path + ".HD"), std::ios::binary);
    if (!hd) return;
    int traces = 0, samples = 0, word = -1;
    bool haveTraces = false, haveSamples = false;
    std::string text;
    // Reading ends once a PCD definition gives a word, so both counts must come before it in the
    // header.
    while (word < 0 && std::getline(hd, text)) {
        // A header line is read in pieces of at most 259 characters, as a fixed line buffer reads it.
        for (std::size_t at = 0; at < text.size() || at == 0; at += 259) {
            const std::string_view line = std::string_view(text).substr(at, 259);
            if (!haveTraces && line.find("NUMBER OF TRACES") != std::string_view::npos) {
                traces = AfterEquals(line);
                haveTraces = true;
            }
            if (!haveSamples && line.find("NUMBER OF PTS/TRC") != std::string_view::npos) {
                samples = AfterEquals(line);
                haveSamples = true;
            }
            const std::size_t def = line.find("TRACEHEADERDEF_");
            if (def != std::string_view::npos && line.find("PCD") != std::string_view::npos) {
                // 15 is the length of "TRACEHEADERDEF_". The number counts from 1: 26 becomes word
                // 25, which starts at byte 100 of the record.
                word = NumberText::ToInt32(line.substr(def + 15)) - 1;
                break;
            }
            if (at + 259 >= text.size()) break;
        }
    }
    // The definition names a word of the trace header: anything beyond its 32 words would be read out of
    // the samples, or past the record.
    if (word <= 0 || word >= kHeaderWords || traces <= 0 || samples <= 0) return;
    CByteSource source = CByteSource::OpenFile(ResolveExistingPath(path + ".DT1"));
    std::vector<double> out;
    out.reserve(std::size_t(traces));
    WordSink sink(kTraceHeaderBytes + 2 * std::size_t(samples), 4 * std::size_t(word), out);
    if (ReadTraceRecords(source, traces, samples, sink, nullptr) != 0) return;
    readings = std::move(out);
}

void CPCDBar::SetParams(const void* readings) {
    readings_ = static_cast<const std::vector<double>*>(readings);
    heights_.clear();
    count_ = readings_ ? readings_->size() : 0;
    firstWhole_ = 0;
    lastWhole_ = -1;
    startHeight_ = endHeight_ = -1;
    if (count_ == 0) return;
    const double largest = *std::max_element(readings_->begin(), readings_->end());
    // Converting a double beyond the range of int is undefined, so such a reading is held at the
    // largest int.
    fullScale_ = GetPCDSetValue(
        largest >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(largest));
    const SLineRange* range = GetRange();
    const SAreaRect* shared = GetAvailableRect();
    if (!range || !shared || range->firstVisible > range->lastVisible || range->step == 0) return;

    heights_.reserve(count_);
    for (const double r : *readings_) heights_.push_back(int32_t(std::floor(r / fullScale_ * kHeight + 0.5)));

    double blankBefore = 0, blankAfter = 0;
    double viewStart = range->viewStart, viewEnd = range->viewEnd;
    if (viewStart != viewEnd) {
        // Dividing by the step turns a distance into a number of traces, and holds for a negative
        // step too, where positions run downwards.
        blankBefore = std::max(0.0, (range->lineStart - viewStart) / range->step);
        blankAfter = std::max(0.0, (viewEnd - range->lineEnd) / range->step);
    } else {
        // A view without width shows the whole line.
        viewStart = range->lineStart;
        viewEnd = range->lineEnd;
    }
    const int width = vertical_ ? shared->bottom - shared->top : shared->right - shared->left;
    // With a width of 399, a view from 0 to 50 and a step of 0.5, this is 400 / 50 * 0.5 = 4
    // pixels a trace; 10 blank traces then make a margin of 40.
    pixelsPerTrace_ = viewEnd != viewStart ? (width + 1) / (viewEnd - viewStart) * range->step : 0;
    marginBefore_ = int(std::floor(pixelsPerTrace_ * blankBefore));
    marginAfter_ = int(std::floor(pixelsPerTrace_ * blankAfter));

    // The whole traces in view, kept to the readings there are.
    const auto last = int64_t(count_) - 1;
    firstVisible_ = range->firstVisible;
    firstWhole_ = std::max<int64_t>(0, int64_t(std::ceil(range->firstVisible)));
    lastWhole_ = std::min<int64_t>(last, int64_t(std::floor(range->lastVisible)));
    if (firstWhole_ > lastWhole_) return;
    const auto h = [&](int64_t i) { return double(heights_[std::size_t(i)]); };
    // The view starts between two traces, so the height there is interpolated: at 2.25, with
    // heights 10 and 20 for traces 2 and 3, it is 12.5.
    if (firstWhole_ > 0 && std::fabs(range->firstVisible - double(firstWhole_)) > 0x1p-52) {
        const double t = range->firstVisible - double(firstWhole_ - 1);
        startHeight_ = h(firstWhole_ - 1) + (h(firstWhole_) - h(firstWhole_ - 1)) * t;
    }
    // After the last reading the curve runs on level.
    const double next = lastWhole_ < last ? h(lastWhole_ + 1) : h(lastWhole_);
    endHeight_ =
        h(lastWhole_) + (next - h(lastWhole_)) * std::max(0.0, range->lastVisible - double(lastWhole_));
}

void CPCDBar::Draw(QPainter* painter) {
    // The strip is cut from the shared rectangle as it stands after this call, so the order
    // matters.
    CTrevanDecorator::Draw(painter);
    SAreaRect* shared = GetAvailableRect();
    if (count_ == 0 || !painter || !shared) return;
    painter->save();
    if (vertical_) {
        shared->right -= kHeight;
        strip_ = {shared->right, shared->top, shared->right + kHeight, shared->bottom};
    } else {
        shared->bottom -= kHeight;
        strip_ = {shared->left, shared->bottom, shared->right, shared->bottom + kHeight};
    }
    const QRect strip(QPoint(strip_.left, strip_.top), QPoint(strip_.right - 1, strip_.bottom - 1));
    if (vertical_) {
        painter->fillRect(strip, Qt::white);
    } else {
        painter->fillRect(QRect(QPoint(0, strip_.top), QPoint(strip_.right - 1, strip_.bottom - 1)),
                          Qt::white);
        painter->setPen(Qt::black);
        painter->drawText(QRect(QPoint(0, strip_.top), QPoint(strip_.left - 2, strip_.bottom - 1)),
                          Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("PCD"));
    }
    painter->setPen(Qt::black);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(strip);

    if (lastWhole_ >= firstWhole_ && !heights_.empty()) {
        // The profile: traces run along the strip, the readings rise from its base.
        QRect profile = strip;
        if (vertical_)
            profile.adjust(0, marginBefore_, 0, -marginAfter_);
        else
            profile.adjust(marginBefore_, 0, -marginAfter_, 0);
        painter->fillRect(profile, Qt::black);
        const double along0 = vertical_ ? profile.top() : profile.left();
        const double alongEnd = vertical_ ? profile.bottom() + 1 : profile.right() + 1;
        const double base = vertical_ ? profile.right() + 1 : profile.bottom() + 1;
        const auto point = [&](double along, double height) {
            return vertical_ ? QPointF(base - height, along) : QPointF(along, base - height);
        };
        QPolygonF polygon;
        // The added 1 keeps a reading of zero visible as a line one pixel high.
        if (startHeight_ >= 0) polygon << point(along0, startHeight_ + 1);
        // The first whole trace lies a fraction of a trace into the view: from 2.25 to 3 at 4
        // pixels a trace is 3 pixels.
        const double offset = std::floor((double(firstWhole_) - firstVisible_) * pixelsPerTrace_);
        for (int64_t i = firstWhole_; i <= lastWhole_; ++i)
            polygon << point(along0 + offset + double(i - firstWhole_) * pixelsPerTrace_,
                             heights_[std::size_t(i)] + 1);
        if (endHeight_ >= 0) polygon << point(alongEnd, endHeight_ + 1);
        // Closes the outline along the base, so that the area under the curve is filled.
        polygon << point(alongEnd, 0) << point(along0, 0);
        painter->setClipRect(profile);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 0, 0));
        painter->drawPolygon(polygon, Qt::WindingFill);
    }
    painter->restore();
}

}  // namespace Orlo
