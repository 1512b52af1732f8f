// Assisted picking: the pick processing of a line, the search for the strongest response near a click
// and the offset of a smart point above it.

#include "apps/line_viewer/settings/assisted_pick.h"

#include <QString>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "apps/viewer_common/linefiles/hd_file.h"
#include "legacy_chain/cdp_process.h"
#include "legacy_chain/process_chain.h"
#include "utils/core/file_type.h"
#include "utils/core/interfaces/i_messenger.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/raw_gpr_line.h"

namespace Trevan {

namespace {

/// Velocities and windows that differ by no more than rounding are the same preparation.
constexpr double kSame = 2.220446049250313e-16;

/// One and a half periods of the nominal frequency, in samples; 0 without a positive frequency and
/// interval.
double PeriodUnit(const SHDHeader& header) {
    if (!(header.frequency > 0) || !(header.sampleInterval > 0)) return 0;
    return 1500.0 / header.frequency / header.sampleInterval;
}

/// A bound rounded half up the way the search window takes it.
int32_t Bound(double value) {
    return static_cast<int32_t>(std::trunc(std::clamp(value + 0.5, -2147483648.0, 2147483647.0)));
}

/// Ends the progress however the processing leaves.
struct SProgressScope {
    Orlo::IMessenger* messenger;
    ~SProgressScope() {
        if (messenger) messenger->Stop();
    }
};

}  // namespace

SPickGeometry PickGeometryOf(const SHDHeader& header) {
    SPickGeometry g;
    const double u = PeriodUnit(header);
    g.offset = u * 0.443;
    g.halfHeight = u * 0.5;
    const double step = std::fabs(header.stepSize.Meters());
    if (header.frequency > 0 && step > 0) g.halfWidth = 50.0 / header.frequency / step * 0.5;
    return g;
}

double SmartPointOffset(double offset, bool assistedDisplay, double timeShift) {
    if (assistedDisplay) return 0;
    return timeShift > 0 ? offset - timeShift : offset;
}

CPickData::CPickData() {
    CdpClear(&data_);
}

CPickData::~CPickData() {
    CdpRelease(&data_);
}

bool CPickData::Prepare(const ICdpDataSource& line, const SHDHeader& header, const SPickRequest& request,
                        Orlo::IMessenger* progress) {
    if (Orlo::ApproximatelyEqual(velocity_, request.velocity, kSame) &&
        Orlo::ApproximatelyEqual(window_, request.window, kSame))
        return false;
    if (velocity_ == 0) geometry_ = PickGeometryOf(header);
    velocity_ = request.velocity;
    window_ = request.window;
    CdpRelease(&data_);
    ++runs_;

    SProgressScope scope{progress};
    if (progress) {
        progress->Start();
        progress->SetTitle("Please wait...");
        progress->SetLine(1, "Processing data for auto picking...");
    }
    // The background is taken over the window when one is set, else over the whole line.
    int window = header.numberOfTraces - 1;
    if (request.window > 0 && request.step > 0)
        window = static_cast<int>(std::clamp(std::trunc(request.window / request.step), 0.0, 2147483647.0));
    CProcessChain chain(&line);
    const auto append = [&chain](const char* code) -> CCdpProcess* {
        if (!chain.AddProcess(Orlo::Str2UID(code), -1, false)) return nullptr;
        return chain.GetProcessPtr(chain.Size() - 1);
    };
    append("DEWOW@");
    if (CCdpProcess* stage = append("BGSUB@")) stage->SetParams(("WINDOW=" + std::to_string(window)).c_str());
    if (CCdpProcess* stage = append("MIGRAT")) {
        stage->SetParams(QString::asprintf("VELOC@=%.*f", 3, request.velocity).toUtf8().constData());
        stage->SetParams(QString::asprintf("TZ@@@@=%.3f", request.timeZero).toUtf8().constData());
    }
    if (CCdpProcess* stage = append("ENVLP@"))
        stage->SetParams(QString::asprintf("FILWID=%*.f", 3, PeriodUnit(header)).toUtf8().constData());
    // Without processed data the smart point falls back to the click itself.
    if (chain.ResultData()->GetDataCdp(data_, nullptr, nullptr) < 0) CdpRelease(&data_);
    return true;
}

bool CPickData::ValueAt(int trace, int sample, int16_t& value) const {
    if (!data_.block) return false;
    // The chain delivers samples on axis 0 and traces on axis 1.
    const ClvrDataView& v = data_.view;
    if (sample < v.axes[0].first || sample > v.axes[0].last || trace < v.axes[1].first ||
        trace > v.axes[1].last)
        return false;
    const char* at = static_cast<const char*>(v.data) +
                     static_cast<intptr_t>(sample - v.axes[0].first) * v.axes[0].stride +
                     static_cast<intptr_t>(trace - v.axes[1].first) * v.axes[1].stride;
    value = *reinterpret_cast<const int16_t*>(at);
    return true;
}

bool CPickData::FindBrightestNear(double& trace, double& sample) const {
    if (!data_.block || !std::isfinite(trace) || !std::isfinite(sample)) return false;
    const ClvrDataView& v = data_.view;
    const int32_t t0 = std::max(Bound(trace - geometry_.halfWidth), v.axes[1].first);
    const int32_t t1 = std::min(Bound(trace + geometry_.halfWidth), v.axes[1].last);
    const int32_t s0 = std::max(Bound(sample - geometry_.halfHeight), v.axes[0].first);
    const int32_t s1 = std::min(Bound(sample + geometry_.halfHeight), v.axes[0].last);
    int16_t best = 0;
    bool found = false;
    for (int32_t k = v.axes[2].first; k <= v.axes[2].last; ++k) {
        const char* plane =
            static_cast<const char*>(v.data) + static_cast<intptr_t>(k - v.axes[2].first) * v.axes[2].stride;
        for (int32_t t = t0; t <= t1; ++t) {
            const char* column = plane + static_cast<intptr_t>(t - v.axes[1].first) * v.axes[1].stride;
            for (int32_t s = s0; s <= s1; ++s) {
                const int16_t value = *reinterpret_cast<const int16_t*>(
                    column + static_cast<intptr_t>(s - v.axes[0].first) * v.axes[0].stride);
                if (value > best) {
                    best = value;
                    trace = t;
                    sample = s;
                    found = true;
                }
            }
        }
    }
    return found;
}

}  // namespace Trevan
