/*
 * Defines four gain stages as thin adapters: a constant table describes each stage's parameters,
 * the stage object holds the current values, and a separate routine does the arithmetic on the
 * samples. Parameter text enters through SetParams, which lets the shared parser write into the
 * members; PrintParams and PrintDeclaration pair the same members with the same table rows to
 * produce text again. The constructors load the table defaults, so a stage can run before any text
 * has been set. Process combines the members with the GPR parameters from GprParamPtr and returns
 * -201, before touching a buffer, when there are none.
 */
#include "legacy_chain/stages/gain_stages.h"

#include "legacy_chain/routines/gain_routines_p.h"
#include "legacy_chain/stages/stage_params_p.h"
#include "utils/core/file_type.h"

using namespace Orlo::Legacy;

namespace {

// Newlines split the text into fields: suggested values separated by semicolons, then the title,
// then the description. Keep that order when editing. The AGC table alone uses this constant,
// since the SEC2 row ends with a sentence of its own.
const char kMaxGainText[] =
    "20;50;200;500;2000;5000\nMaximum Gain\nSpecifies the maximum applied gain. Once this value is reached, "
    "the gain will not increase further. Used to avoid excessive gain for very small signals.";

// Rows are addressed by position: row 0 belongs to window_ and row 1 to maxGain_. Reordering them
// without changing the constructor, SetParams and both print methods would pair a value with the
// wrong key and limits. The last four numbers of a row are default, lower limit, upper limit and
// step, so the window starts at 1.5 and ranges from 0.1 to 1000.
const SParamSpec kAgc[] = {
    {"WINDOW", 1, 1.5, 0.1, 1000, 0.1,
     "1.5\nWindow Width\nSpecifies the width (time duration) of signal used to determine signal strength. "
     "Measured in units of GPR transmit pulse widths."},
    {"MAXGN@", 0, 500, 1, 32767, 1, kMaxGainText},
};
const char kAgcName[] = "AGC Gain";
const char kAgcDescription[] =
    "AGC (Automatic Gain Control) applies a variable gain inversely proportional to signal strength, "
    "attempting to equalize all the signals. It is often used to enhance continuity of reflection events. "
    "Relative signal amplitude information is NOT preserved (i.e. after AGC relative signal strength between "
    "reflectors becomes meaningless).";

const SParamSpec kConst[] = {
    {"GAIN@@", 2, 100, 0.01, 32767, 0.01,
     "1.00;2.00;5.00;10.00;20.00;50.00;100.00;200.00;500.00;1000.00;2000.00;5000.00\nGain\nSpecifies the "
     "applied gain."},
};
const char kConstName[] = "Constant Gain";
const char kConstDescription[] =
    "Constant gain applies a fixed gain to signal, independent of depth or time.";

const SParamSpec kSec2[] = {
    {"ATTENU", 2, 5, 0, 1000, 0.01,
     "0.00;1.00;2.00;5.00;10.00;20.00;50.00\nAttenuation\nSpecifies the signal attenuation in dB/m. "
     "Increasing "
     "the attenuation leads to preferentially increasing gain for signals from deeper targets."},
    {"STRTGN", 2, 1, 0.01, 32767, 0.01,
     "0.01;0.10;1.00;2.00;3.00;5.00;8.00\nStart Gain\nStart Gain specifies the initial gain value. While a "
     "start gain of < 1 can be used to reduce signal amplitudes prior to first break time, a start gain >= 1 "
     "will only apply after first break time (leaving pre-break data unchanged)."},
    {"MAXGN@", 0, 500, 1, 32767, 1,
     "20;50;200;500;2000;5000\nMaximum Gain\nSpecifies the maximum applied gain. Once this value is reached, "
     "the gain will not increase further. Usually used to avoid excessive noise at greater depths."},
};
const char kSec2Name[] = "SEC2 Gain";
const char kSec2Description[] =
    "SEC2 (Spreading & Exponential Calibrated Compensation) applies an exponentially increasing gain as a "
    "function of depth. This compensates signals reflected from deeper targets for attenuation caused by "
    "spherical spreading and ohmic losses. Applying this process with suitable parameters will make the "
    "response from similar targets at different depths appear similar.";

// Alpha is row 0 here although the class declares beta_ first, so pair values by row index and not
// by member order.
const SParamSpec kKtq[] = {
    {"ALPHA@", 2, 1, 0.01, 100, 0.01,
     "0.10;0.20;0.30;0.50;0.75;1.00;2.00;5.00;10.00;100.00;\nAlpha\nDefines 'S' shape of gain (small signals "
     "gained more than large). Decreasing Alpha increases small signal gain (and reduces large signal gain). "
     "An "
     "Alpha of 0.1, 1.0, or 100 causes small signals to be gained by 10, 2, or 1 time more than large "
     "signals."},
    {"BETA@@", 2, 0.4, 0.01, 100, 0.01,
     "0.05;0.10;0.20;0.40;0.80;1.60;3.00;6.00;12.00\nBeta\nDefines linear gain as function of time. Beta = "
     "gain / ns."},
};
const char kKtqName[] = "KTQ Gain";
const char kKtqDescription[] =
    "KTQ gain applies a linearly increasing gain (Beta) as a function of time, and then increases the "
    "sensitivity to smaller signals by applying an S-curve gain (Alpha).";

}  // namespace

// ---- AGC ----

CCdpPrcAgcGain::CCdpPrcAgcGain() : window_(kAgc[0].def), maxGain_(kAgc[1].def) {}

// The identifier is built from a six-character code padded with '@'. Changing the code changes the
// type's identity, while the display name kAgcName can be reworded without affecting it.
uint32_t CCdpPrcAgcGain::GetTypeUID() const {
    return Orlo::Str2UID("AGC@@@");
}

// The base class sees the text first and its result is dropped; the caller gets the parser's
// result. Each slot ties a table row to the address of a member, so parsed values land directly in
// the object.
int CCdpPrcAgcGain::SetParams(const char* text) {
    CCdpProcess::SetParams(text);
    const SParamSlot slots[] = {{&kAgc[0], &window_}, {&kAgc[1], &maxGain_}};
    return ParseParamText(text, true, slots);
}

int CCdpPrcAgcGain::PrintParams(char* buffer, int size) const {
    const SParamValue values[] = {{&kAgc[0], window_}, {&kAgc[1], maxGain_}};
    return PrintParamText(buffer, size, values);
}

// The list holds as many entries as GetParamCount reports, here two. A further parameter needs a
// table row, a slot in SetParams, an entry in both value lists and a higher count.
int CCdpPrcAgcGain::PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const {
    const SParamValue values[] = {{&kAgc[0], window_}, {&kAgc[1], maxGain_}};
    return PrintDeclarationText(currentValue, buffer, size, index, values, kAgcName, kAgcDescription);
}

int CCdpPrcAgcGain::Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr*) const {
    const SGprParam* h = GprParamPtr();
    if (!h) return -201;
    // The window is held in pulse widths, so the routine also needs the frequency and the sample
    // interval to relate it to samples. Unlike the other three gains, this class does not override
    // WorksInPlace, so do not assume that out and in may be the same buffer.
    return AgcGain(out, in, window_, maxGain_, h->frequency, h->sampleInterval);
}

// ---- constant ----

CCdpPrcConstGain::CCdpPrcConstGain() : gain_(kConst[0].def) {}

uint32_t CCdpPrcConstGain::GetTypeUID() const {
    return Orlo::Str2UID("CONST@");
}

int CCdpPrcConstGain::SetParams(const char* text) {
    CCdpProcess::SetParams(text);
    const SParamSlot slots[] = {{&kConst[0], &gain_}};
    return ParseParamText(text, true, slots);
}

int CCdpPrcConstGain::PrintParams(char* buffer, int size) const {
    const SParamValue values[] = {{&kConst[0], gain_}};
    return PrintParamText(buffer, size, values);
}

int CCdpPrcConstGain::PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const {
    const SParamValue values[] = {{&kConst[0], gain_}};
    return PrintDeclarationText(currentValue, buffer, size, index, values, kConstName, kConstDescription);
}

int CCdpPrcConstGain::Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr*) const {
    // No GPR value enters the calculation, but the stage still insists on the parameters being
    // present, so it fails with the same code as its siblings.
    if (!GprParamPtr()) return -201;
    return ConstGain(out, in, gain_);
}

// ---- SEC2 ----

CCdpPrcSec2Gain::CCdpPrcSec2Gain() : params_(std::make_unique<Sec2GainParam>()) {
    // These repeat the initialisers of Sec2GainParam (5, 1 and 500) but take them from the table,
    // so a default changed there reaches the stage without editing the struct.
    params_->attenuation = kSec2[0].def;
    params_->startGain = kSec2[1].def;
    params_->maxGain = kSec2[2].def;
}

uint32_t CCdpPrcSec2Gain::GetTypeUID() const {
    return Orlo::Str2UID("SECCGN");
}

int CCdpPrcSec2Gain::SetParams(const char* text) {
    CCdpProcess::SetParams(text);
    // The slots point into the struct owned by params_. It is allocated once and never replaced,
    // so a reference obtained from Params() stays valid for the stage's lifetime and shows newly
    // parsed values.
    const SParamSlot slots[] = {
        {&kSec2[0], &params_->attenuation}, {&kSec2[1], &params_->startGain}, {&kSec2[2], &params_->maxGain}};
    return ParseParamText(text, true, slots, true);
}

int CCdpPrcSec2Gain::PrintParams(char* buffer, int size) const {
    const SParamValue values[] = {
        {&kSec2[0], params_->attenuation}, {&kSec2[1], params_->startGain}, {&kSec2[2], params_->maxGain}};
    return PrintParamText(buffer, size, values);
}

int CCdpPrcSec2Gain::PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const {
    const SParamValue values[] = {
        {&kSec2[0], params_->attenuation}, {&kSec2[1], params_->startGain}, {&kSec2[2], params_->maxGain}};
    return PrintDeclarationText(currentValue, buffer, size, index, values, kSec2Name, kSec2Description);
}

int CCdpPrcSec2Gain::Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr*) const {
    const SGprParam* h = GprParamPtr();
    if (!h) return -201;
    return Sec2Gain(out, in, params_->attenuation, params_->startGain, params_->maxGain, h->timeZero,
                    h->sampleInterval, h->frequency, nullptr);
}

// ---- KTQ ----

CCdpPrcKtqGain::CCdpPrcKtqGain() : beta_(kKtq[1].def), alpha_(kKtq[0].def) {}

uint32_t CCdpPrcKtqGain::GetTypeUID() const {
    return Orlo::Str2UID("KTQGN@");
}

int CCdpPrcKtqGain::SetParams(const char* text) {
    CCdpProcess::SetParams(text);
    const SParamSlot slots[] = {{&kKtq[0], &alpha_}, {&kKtq[1], &beta_}};
    return ParseParamText(text, true, slots);
}

int CCdpPrcKtqGain::PrintParams(char* buffer, int size) const {
    const SParamValue values[] = {{&kKtq[0], alpha_}, {&kKtq[1], beta_}};
    return PrintParamText(buffer, size, values);
}

int CCdpPrcKtqGain::PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const {
    const SParamValue values[] = {{&kKtq[0], alpha_}, {&kKtq[1], beta_}};
    return PrintDeclarationText(currentValue, buffer, size, index, values, kKtqName, kKtqDescription);
}

int CCdpPrcKtqGain::Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr*) const {
    const SGprParam* h = GprParamPtr();
    if (!h) return -201;
    // Beta is a slope per nanosecond: at the default 0.4 the linear gain rises by 20 over 50 ns.
    // Alpha then shapes the result, so the two are not interchangeable although both are plain
    // doubles; the routine takes alpha first.
    return KtqGain(out, in, alpha_, beta_, h->timeZero, h->sampleInterval);
}
