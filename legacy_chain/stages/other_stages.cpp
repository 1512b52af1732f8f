// Parameters, texts and declarations of the filter, migration and shift stages, and their processing.
// Inside a chain the buffers carry samples on axis 0; the de-separation and the combined shift take
// traces on axis 0 (the line viewer's layout), so their stages hand them shares with the first two axes
// exchanged: they resample along the samples in both places.
#include <cfloat>

#include "legacy_chain/process_toolbox.h"
#include "legacy_chain/routines/filter_routines_p.h"
#include "legacy_chain/stages/filter_stages.h"
#include "legacy_chain/stages/shift_stages.h"
#include "legacy_chain/stages/stage_params_p.h"
#include "utils/core/file_type.h"

using namespace Orlo::Legacy;

namespace {

/// A share of p with its first two axes exchanged.
class CTransposed {
public:
    // The share refers to the same samples as p, so writing through it fills the caller's buffer,
    // while p keeps its own axis order. Clearing first gives the destructor a valid empty object
    // to release if sharing fails; in that case the axes are not swapped and Get() returns the
    // empty buffer.
    explicit CTransposed(const ClvrDataPtr& p) {
        CdpClear(&p_);
        if (CdpShare(&p_, &p)) CdpSwapAxes(&p_, 0, 1);
    }
    ~CTransposed() { CdpRelease(&p_); }
    // Copying is barred because two objects holding the same share would both release it.
    CTransposed(const CTransposed&) = delete;
    CTransposed& operator=(const CTransposed&) = delete;
    ClvrDataPtr& Get() { return p_; }

private:
    ClvrDataPtr p_;
};

/// A buffer of the call's own, released however the call ends.
class CLocalBuffer {
public:
    // Starts empty, so the destructor has something valid to release even when nothing was ever
    // allocated, as when LineElevations gives up early.
    CLocalBuffer() { CdpClear(&p_); }
    ~CLocalBuffer() { CdpRelease(&p_); }
    CLocalBuffer(const CLocalBuffer&) = delete;
    CLocalBuffer& operator=(const CLocalBuffer&) = delete;
    ClvrDataPtr& Get() { return p_; }

private:
    ClvrDataPtr p_;
};

/// The elevations in the trace headers of the line the chain starts from, one float per trace on axis 0,
/// in the unit of the line's positions (the datum's unit); false when the chain does not start at a
/// loaded line or the buffer cannot be had.
bool LineElevations(const ICdpDataSource* source, ClvrDataPtr& elevation) {
    while (const auto* stage = dynamic_cast<const CCdpProcess*>(source)) source = stage->GetDataSource();
    // The walk ends at the first source that is not a processing stage. A null source ends it too,
    // because dynamic_cast of null yields null, and the test below then returns false.
    const auto* line = dynamic_cast<const CRawGprLine*>(source);
    Clvr3DDataAxis axes[3];
    // Axis 1 holds the trace range, and first greater than last means that the line has no traces.
    // Both failures leave before the allocation, so the caller's buffer is untouched.
    if (!line || !line->GetAvailableRange(axes, -1) || axes[1].first > axes[1].last) return false;
    // The element size 4 matches the float written below, and both ends of the trace range are
    // inclusive: traces 10 to 12 need three elements.
    if (!CdpAllocate(&elevation, 4, axes[1].first, axes[1].last, 0, 0, 0, 0, 1)) return false;
    auto* e = static_cast<float*>(elevation.view.data);
    // Trace numbers need not begin at 0, so the first one is subtracted to get the element: in a
    // range of 10 to 12, trace 11 goes to e[1]. A trace without a header is skipped and this loop
    // writes nothing for it.
    for (int32_t t = axes[1].first; t <= axes[1].last; ++t)
        if (const SDT1TraceHeader* trace = line->GetDT1File().GetTraceHdrPtr(t))
            e[t - axes[1].first] = trace->TopoData;
    return true;
}

// Shared by migration and de-separation. After the value, title and description it has a fourth
// field, the unit; the combined shift has its own text because its velocity may be in metres or
// feet.
const char kVelocityText[] = ".1\nVelocity\nSignal velocity through medium.\nm/ns";

const SParamSpec kDewow[] = {
    {"WINDOW", 2, 1.33, 1, 500, 0.01,
     "1.33\nWindow width\nDefines the width of signal be allowed through Dewow filter, measured in GPR "
     "transmit "
     "pulse widths.\nNA"},
};
const char kDewowName[] = "Dewow";
const char kDewowDescription[] =
    "Dewow removes unwanted low frequency 'wow' from GPR trace while preserving high frequency signal. Wow "
    "is "
    "a slowly decaying low frequency signal that may be induced on the trace by the transmit signal due to "
    "proximity of transmitter and receiver, and electrical properties of ground. Data is usually Dewowed "
    "before use.";

// The upper limit is the largest int32_t, so a value at the limit still fits the integer member
// that receives it.
const SParamSpec kBgsub[] = {
    {"WINDOW", 0, 10, 2, 2147483647, 1,
     "0.500;1.000;5.000;10.000\nWindow Width\nSpecifies the width used to compute the average signal for "
     "background subtraction.",
     EPrintKind::Whole},
};
const char kBgsubName[] = "Background Subtraction";
const char kBgsubDescription[] =
    "Background Subtraction subtracts an average computed over a number of traces in a moving window from "
    "the "
    "current trace.";

const SParamSpec kEnvelope[] = {
    {"FILWID", 0, 1, 0.01, 1000, 0.01, ".1\nFilter Width\nDefines the width of signal be enveloped.\nww",
     EPrintKind::Padded},
};
const char kEnvelopeName[] = "Envelope";
const char kEnvelopeDescription[] = "The instantaneous amplitude outlines the envelope of the trace.";

// The time zero defaults to 0, which lies outside its own range of 1 to 10000. That leaves 0 free
// to mean "not given", and Process relies on it.
const SParamSpec kMigration[] = {
    {"VELOC@", 3, 0.1, 0.003, 0.3, 0.001, kVelocityText},
    {"TZ@@@@", 3, 0, 1, 10000, 0.001, ""},  // accepted, never declared or printed
};
const char kMigrationName[] = "Migration";
const char kMigrationDescription[] =
    "Applies synthetic aperture image reconstruction process to the data set (using Stolt FFT Migration)";

const SParamSpec kDeseparate[] = {
    {"VELOC@", 3, 0.1, 0.003, 0.3, 0.001, kVelocityText},
};
const char kDeseparateName[] = "DeSeparate";
const char kDeseparateDescription[] = "Normalize data to linear depth intervals (Antenna Deseparation).";

// The datum is an elevation and may be negative, so its range covers all finite doubles. The lower
// limit has to be -DBL_MAX, because DBL_MIN is the smallest positive normal value and not the most
// negative one.
const SParamSpec kCombo[] = {
    {"TPVELO", 3, 0.1, 0.01, 0.3, 0.001,
     ".100\nVelocity\nSpecifies the velocity in metres or feet per ns for Antenna Deseparation."},
    {"DATUM@", 3, 0, -DBL_MAX, DBL_MAX, 0.001,
     "0.000\nDatum\nSpecifies the elevation in metres or feet that will correspond to time zero in our cross "
     "section."},
};
const char kComboName[] = "Topo shift";
const char kComboDescription[] =
    "Topo shift - applies antenna deseparation, and shifts data up or down according to elevation "
    "information.";

}  // namespace

// ---- dewow ----

CCdpPrcDewow::CCdpPrcDewow() : window_(kDewow[0].def) {}
uint32_t CCdpPrcDewow::GetTypeUID() const {
    return Orlo::Str2UID("DEWOW@");
}
int CCdpPrcDewow::SetParams(const char* text) {
    CCdpProcess::SetParams(text);
    const SParamSlot slots[] = {{&kDewow[0], &window_}};
    return ParseParamText(text, false, slots);
}
int CCdpPrcDewow::PrintParams(char* buffer, int size) const {
    const SParamValue values[] = {{&kDewow[0], window_}};
    return PrintParamText(buffer, size, values);
}
int CCdpPrcDewow::PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const {
    const SParamValue values[] = {{&kDewow[0], window_}};
    return PrintDeclarationText(currentValue, buffer, size, index, values, kDewowName, kDewowDescription);
}
int CCdpPrcDewow::Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr* extra) const {
    const SGprParam* h = GprParamPtr();
    if (!h) return -201;
    // Dewow is the one stage here that passes the caller's extra buffer on to its routine; the
    // others ignore it. The window is in pulse widths, hence the frequency and the sample
    // interval.
    return Dewow(out, in, extra, window_, h->frequency, h->sampleInterval);
}

// ---- background subtraction ----

CCdpPrcBackgroundSubtract::CCdpPrcBackgroundSubtract() : window_(int32_t(kBgsub[0].def)) {}
uint32_t CCdpPrcBackgroundSubtract::GetTypeUID() const {
    return Orlo::Str2UID("BGSUB@");
}
int CCdpPrcBackgroundSubtract::SetParams(const char* text) {
    CCdpProcess::SetParams(text);
    // The middle pointer, for a double, is null and the third names an int32_t, so the parser
    // stores a whole number of traces.
    const SParamSlot slots[] = {{&kBgsub[0], nullptr, &window_}};
    return ParseParamText(text, false, slots);
}
int CCdpPrcBackgroundSubtract::PrintParams(char* buffer, int size) const {
    // The print helpers take doubles. Widening is exact for any int32_t, so the printed count
    // equals the stored one.
    const SParamValue values[] = {{&kBgsub[0], double(window_)}};
    return PrintParamText(buffer, size, values);
}
int CCdpPrcBackgroundSubtract::PrintDeclaration(std::string& currentValue, char* buffer, int size,
                                                int index) const {
    const SParamValue values[] = {{&kBgsub[0], double(window_)}};
    return PrintDeclarationText(currentValue, buffer, size, index, values, kBgsubName, kBgsubDescription);
}
int CCdpPrcBackgroundSubtract::Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr*) const {
    if (!GprParamPtr()) return -201;
    return BackgroundSubtract(out, in, nullptr, window_);
}

// ---- envelope ----

CCdpPrcEnvelope::CCdpPrcEnvelope() : width_(int32_t(kEnvelope[0].def)) {
    // The stage never fills stats_ afterwards, so this call gives the member a defined state for
    // the object's whole life.
    SCDPPrc_InitStats(&stats_);
}
uint32_t CCdpPrcEnvelope::GetTypeUID() const {
    return Orlo::Str2UID("ENVLP@");
}
int CCdpPrcEnvelope::SetParams(const char* text) {
    CCdpProcess::SetParams(text);
    const SParamSlot slots[] = {{&kEnvelope[0], nullptr, &width_}};
    return ParseParamText(text, false, slots);
}
int CCdpPrcEnvelope::PrintParams(char* buffer, int size) const {
    const SParamValue values[] = {{&kEnvelope[0], double(width_)}};
    return PrintParamText(buffer, size, values);
}
int CCdpPrcEnvelope::PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const {
    const SParamValue values[] = {{&kEnvelope[0], double(width_)}};
    return PrintDeclarationText(currentValue, buffer, size, index, values, kEnvelopeName,
                                kEnvelopeDescription);
}
int CCdpPrcEnvelope::Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr*) const {
    if (!GprParamPtr()) return -201;
    return Envelope(out, in, nullptr, width_);
}

// ---- migration ----

CCdpPrcMigration::CCdpPrcMigration() : velocity_(kMigration[0].def), timeZero_(kMigration[1].def) {}
uint32_t CCdpPrcMigration::GetTypeUID() const {
    return Orlo::Str2UID("MIGRAT");
}
int CCdpPrcMigration::SetParams(const char* text) {
    CCdpProcess::SetParams(text);
    const SParamSlot slots[] = {{&kMigration[0], &velocity_}, {&kMigration[1], &timeZero_}};
    return ParseParamText(text, false, slots);
}
int CCdpPrcMigration::PrintParams(char* buffer, int size) const {
    // Only the velocity is listed, which keeps the time zero out of the text although SetParams
    // has a slot for it. PrintDeclaration uses the same single entry, so the two stay in step.
    const SParamValue values[] = {{&kMigration[0], velocity_}};
    return PrintParamText(buffer, size, values);
}
int CCdpPrcMigration::PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const {
    const SParamValue values[] = {{&kMigration[0], velocity_}};
    return PrintDeclarationText(currentValue, buffer, size, index, values, kMigrationName,
                                kMigrationDescription);
}
int CCdpPrcMigration::Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr*) const {
    const SGprParam* h = GprParamPtr();
    if (!h) return -201;
    // A time zero set through the parameters wins over the one in the GPR parameters. With
    // timeZero_ at 0 and h->timeZero at 40, t0 is 40; with timeZero_ at 55 it is 55.
    const double t0 = timeZero_ != 0 ? timeZero_ : h->timeZero;
    return CCdpProcessToolbox::CdpMigrate(out, in, velocity_, t0, h->step, h->sampleInterval, memory_);
}

// ---- de-separation ----

CCdpPrcDeSeparate::CCdpPrcDeSeparate() : velocity_(kDeseparate[0].def) {}
uint32_t CCdpPrcDeSeparate::GetTypeUID() const {
    return Orlo::Str2UID("ANDSEP");
}
int CCdpPrcDeSeparate::SetParams(const char* text) {
    CCdpProcess::SetParams(text);
    const SParamSlot slots[] = {{&kDeseparate[0], &velocity_}};
    return ParseParamText(text, false, slots);
}
int CCdpPrcDeSeparate::PrintParams(char* buffer, int size) const {
    const SParamValue values[] = {{&kDeseparate[0], velocity_}};
    return PrintParamText(buffer, size, values);
}
int CCdpPrcDeSeparate::PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const {
    const SParamValue values[] = {{&kDeseparate[0], velocity_}};
    return PrintDeclarationText(currentValue, buffer, size, index, values, kDeseparateName,
                                kDeseparateDescription);
}
int CCdpPrcDeSeparate::Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr*) const {
    const SGprParam* h = GprParamPtr();
    if (!h) return -201;
    // Both buffers have samples on axis 0 here, while the toolbox expects traces there. Swapping
    // the axes of shares avoids copying the data, and the result is already in out's samples when
    // the call returns. Both shares are released on return.
    CTransposed o(out), i(in);
    return CCdpProcessToolbox::CdpDeseparate(o.Get(), i.Get(), velocity_, h->separation, h->timeZero,
                                             h->sampleInterval);
}

// ---- combined shift ----

CCdpPrcComboShift::CCdpPrcComboShift() : velocity_(kCombo[0].def), datum_(kCombo[1].def) {
    // Makes elevation_ an empty buffer before anything tests or releases it: Process looks at its
    // data pointer, and the destructor releases it even if SetElevation was never called.
    CdpClear(&elevation_);
}
CCdpPrcComboShift::~CCdpPrcComboShift() {
    CdpRelease(&elevation_);
}
uint32_t CCdpPrcComboShift::GetTypeUID() const {
    return Orlo::Str2UID("COMBSH");
}
int CCdpPrcComboShift::SetParams(const char* text) {
    CCdpProcess::SetParams(text);
    const SParamSlot slots[] = {{&kCombo[0], &velocity_}, {&kCombo[1], &datum_}};
    return ParseParamText(text, false, slots);
}
int CCdpPrcComboShift::PrintParams(char* buffer, int size) const {
    const SParamValue values[] = {{&kCombo[0], velocity_}, {&kCombo[1], datum_}};
    return PrintParamText(buffer, size, values);
}
int CCdpPrcComboShift::PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const {
    const SParamValue values[] = {{&kCombo[0], velocity_}, {&kCombo[1], datum_}};
    return PrintDeclarationText(currentValue, buffer, size, index, values, kComboName, kComboDescription);
}

int CCdpPrcComboShift::Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr*) const {
    const SGprParam* h = GprParamPtr();
    if (!h) return -201;
    // Nothing hands a stage inside a chain its elevations: unless its owner set some, it shifts by
    // those the line's trace headers hold, as the viewer's own topography does (0 on a line surveyed
    // without topography, which leaves the de-separation and the air above the ground).
    CLocalBuffer fromLine;
    // Elevations set by the owner come first, and the short circuit then skips the walk to the
    // line. If the line has none to give, the empty elevation_ is passed on. Both branches name
    // existing objects, so this is a reference and not a copy, and fromLine has to stay alive
    // until the shift has finished.
    const ClvrDataPtr& elevation = elevation_.view.data || !LineElevations(GetDataSource(), fromLine.Get())
                                       ? elevation_
                                       : fromLine.Get();
    CTransposed o(out), i(in);
    const int r = CCdpProcessToolbox::CdpComboShift(o.Get(), i.Get(), elevation, velocity_, datum_, spare_,
                                                    h->separation, h->timeZero, h->sampleInterval);
    // A narrowed output is narrowed in the transposed share: hand the narrowing on to the caller's view.
    if (r == 1) {
        // The swap has to precede CdpSetView, because out has samples on axis 0 while the share
        // still has traces there; without it the narrowed ranges would land on the wrong axes.
        // Swapping the share itself is harmless, as it is not used again.
        CdpSwapAxes(&o.Get(), 0, 1);
        if (!CdpSetView(&out, &o.Get().view, 0)) return -6;
    }
    // A result of 1 is passed on after the view has been updated, so the caller can still tell
    // that the output was narrowed. Other results leave out's view as it was.
    return r;
}

// The stage holds a share of the caller's elevations rather than a copy of the values, and gives
// it up in the destructor. Null drops the held share and counts as success; -1 means that sharing
// failed.
int CCdpPrcComboShift::SetElevation(const ClvrDataPtr* elevation) {
    if (!elevation) {
        CdpRelease(&elevation_);
        return 0;
    }
    return CdpShare(&elevation_, elevation) ? 0 : -1;
}
