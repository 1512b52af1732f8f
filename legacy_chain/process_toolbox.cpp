/*
 * Creates and owns process stages, lists the types on offer, and wraps the sample routines so that
 * running out of memory becomes a return code. The constructor fills the catalogue and makes one
 * stage per registered type; these first stages later answer questions about declarations. Stages
 * made afterwards through GetProcess join the same list and live until ReleaseProcess or the
 * toolbox's end. The automatic SEC2 setting takes per-sample statistics, derives start and maximum
 * gain from the amplitudes, searches for the attenuation and passes the result to the stage as
 * parameter text.
 */
#include "legacy_chain/process_toolbox.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "legacy_chain/cdp_process.h"
#include "legacy_chain/declaration_param.h"
#include "legacy_chain/routines/filter_routines_p.h"
#include "legacy_chain/routines/gain_routines_p.h"
#include "legacy_chain/sample_stats.h"
#include "legacy_chain/stages/filter_stages.h"
#include "legacy_chain/stages/shift_stages.h"
#include "utils/core/file_type.h"
#include "utils/core/units/number_text.h"

using namespace Orlo::Legacy;

namespace {

std::unique_ptr<CCdpProcess> MakeStage(uint32_t uid) {
    using Orlo::Str2UID;
    if (uid == Str2UID("SECCGN")) return std::make_unique<CCdpPrcSec2Gain>();
    if (uid == Str2UID("AGC@@@")) return std::make_unique<CCdpPrcAgcGain>();
    if (uid == Str2UID("KTQGN@")) return std::make_unique<CCdpPrcKtqGain>();
    if (uid == Str2UID("CONST@")) return std::make_unique<CCdpPrcConstGain>();
    if (uid == Str2UID("DEWOW@")) return std::make_unique<CCdpPrcDewow>();
    if (uid == Str2UID("ANDSEP")) return std::make_unique<CCdpPrcDeSeparate>();
    if (uid == Str2UID("COMBSH")) return std::make_unique<CCdpPrcComboShift>();
    if (uid == Str2UID("BGSUB@")) return std::make_unique<CCdpPrcBackgroundSubtract>();
    // This type and the next can be created, but the constructor does not register them, so
    // GetAvailableProcessUID does not list them.
    if (uid == Str2UID("ENVLP@")) return std::make_unique<CCdpPrcEnvelope>();
    if (uid == Str2UID("MIGRAT")) return std::make_unique<CCdpPrcMigration>();
    return nullptr;  // "TOPOSH" and "MMREDU" among others
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
double Round(double v) {
    return std::floor(v + 0.5);
}

}  // namespace

// The order of the calls is the order of the catalogue rows. Nothing here may create a stage
// except through AddProcessType, because GetDeclaration expects the registered stages at the front
// of created_.
CCdpProcessToolbox::CCdpProcessToolbox()
    : created_(std::make_unique<std::vector<std::unique_ptr<CCdpProcess>>>()),
      registered_(std::make_unique<std::vector<uint32_t>>()),
      catalogue_(std::make_unique<std::vector<SProcessTypeDef>>()) {
    AddCategory("DATPRC", 0, "Data Processing", "Processes that modify GPR data in some manner.");
    AddCategory("GAIN@@", 1, "Gain", "Gain proceses that in some manner amplifies (or de amplifies) signal.");
    AddProcessType(Orlo::Str2UID("SECCGN"), 2);
    AddProcessType(Orlo::Str2UID("AGC@@@"), 2);
    AddProcessType(Orlo::Str2UID("KTQGN@"), 2);
    AddProcessType(Orlo::Str2UID("CONST@"), 2);
    AddCategory("FILTER", 1, "Filter", "Filter processes that generally removes parts of signal components.");
    AddCategory("TIMFLT", 1, "Time Filter",
                "Filter processes operating as function of travel time (i.e. single-trace operations like "
                "Dewow).");
    AddProcessType(Orlo::Str2UID("DEWOW@"), 3);
    AddCategory("OPERTN", 1, "Operation", "Translates the data in some way.");
    AddProcessType(Orlo::Str2UID("ANDSEP"), 3);
    AddProcessType(Orlo::Str2UID("TOPOSH"), 3);  // not creatable: adds nothing
    AddProcessType(Orlo::Str2UID("COMBSH"), 3);
    AddProcessType(Orlo::Str2UID("BGSUB@"), 0);
    AddCategory("OTHER@", 0, "Other", "");
}

CCdpProcessToolbox::~CCdpProcessToolbox() = default;

void CCdpProcessToolbox::AddCategory(const char* code, int level, const char* name, const char* description) {
    catalogue_->push_back({0, Orlo::Str2UID(code), name, description, level});
}

bool CCdpProcessToolbox::AddProcessType(uint32_t uid, int level) {
    if (!created_ || !registered_ || !catalogue_) return false;
    // This stage stays in created_ at the same index as its uid in registered_. A type that cannot
    // be created returns before either the catalogue or registered_ is touched.
    const CCdpProcess* stage = GetProcess(uid);
    if (!stage) return false;
    catalogue_->push_back({1, uid, stage->GetDeclaration(-1), stage->GetDeclaration(-2), level});
    registered_->push_back(uid);
    return true;
}

CCdpProcess* CCdpProcessToolbox::GetProcess(unsigned int uid) {
    try {
        std::unique_ptr<CCdpProcess> stage = MakeStage(uid);
        if (!stage) return nullptr;
        // The list holds owning pointers, so its growth moves those and not the stages, and the
        // address handed out stays valid. If the growth fails, the local pointer still frees the
        // stage.
        return created_->emplace_back(std::move(stage)).get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Destroys the stage, so no chain may still refer to it. A pointer the toolbox does not own
// changes nothing.
void CCdpProcessToolbox::ReleaseProcess(CCdpProcess* stage) {
    std::erase_if(*created_, [stage](const std::unique_ptr<CCdpProcess>& p) { return p.get() == stage; });
}

unsigned int CCdpProcessToolbox::GetAvailableProcessCount() const {
    return static_cast<unsigned int>(registered_->size());
}

// An index past the end returns 0 and leaves row untouched.
uint32_t CCdpProcessToolbox::GetAvailableProcessUID(unsigned int i, SProcessTypeDef* row) const {
    if (i >= registered_->size()) return 0;
    const uint32_t uid = (*registered_)[i];
    if (row) {
        const auto it = std::find_if(catalogue_->begin(), catalogue_->end(),
                                     [uid](const SProcessTypeDef& r) { return r.uid == uid; });
        if (it != catalogue_->end()) *row = *it;
    }
    return uid;
}

void CCdpProcessToolbox::GetProcessTypeDefArray(std::vector<SProcessTypeDef>&) const {}

std::string CCdpProcessToolbox::GetDeclaration(unsigned int uid, int index) const {
    // The stages made at registration, one per registered type, answer for their types.
    const std::size_t n = std::min(registered_->size(), created_->size());
    for (std::size_t k = 0; k < n; ++k)
        if ((*created_)[k]->GetTypeUID() == uid) return (*created_)[k]->GetDeclaration(index);
    return {};
}

bool CCdpProcessToolbox::GetDeclaration(std::string& out, unsigned int uid, int index) const {
    out = GetDeclaration(uid, index);
    return !out.empty();
}

int CCdpProcessToolbox::GetDeclarationParamCount(unsigned int uid) {
    const CCdpProcess* stage = GetProcess(uid);
    return stage ? stage->GetParamCount() : 0;
}

int CCdpProcessToolbox::SetProcessParamsToDefaults(CCdpProcess* stage) {
    if (!stage) return 0;
    try {
        return ApplyDefaults(*stage);
    } catch (const std::bad_alloc&) {
        return -9999;  // as the parser reports a lack of memory
    }
}

// Builds one text of key and value lines for a single SetParams call, for example "A=1\nB=2". A
// declaration that SetDefStr refuses is left out, and a stage without parameters counts as done
// with 1.
int CCdpProcessToolbox::ApplyDefaults(CCdpProcess& stage) {
    CDeclarationParam declaration;
    std::string text;
    const int count = stage.GetParamCount();
    for (int i = 0; i < count; ++i) {
        if (!declaration.SetDefStr(stage.GetDeclaration(i).c_str())) continue;
        if (i != 0) text += '\n';
        declaration.SetToDefault();
        if (const char* line = declaration.GetVal(true)) text += line;
    }
    if (count < 1) return 1;
    return stage.SetParams(text.c_str());
}

int CCdpProcessToolbox::CdpSec2Gain(ClvrDataPtr& out, ClvrDataPtr& in, double attenuation, double startGain,
                                    double maxGain, double t0, double dt, double f, int* lastIndex) {
    try {
        return Sec2Gain(out, in, attenuation, startGain, maxGain, t0, dt, f, lastIndex);
    } catch (...) {
        return -1;
    }
}

namespace {

/// The iteration of the automatic SEC2 setting over the per-sample statistics. False when the
/// iteration ended before it computed a slope.
bool SecAutoIterate(Sec2GainParam& p, const ICdpDataSource::SGprParam& h, double a, double b, double c,
                    double d, const ClvrDataPtr& stats, unsigned int e, unsigned int f) {
    const auto* records = static_cast<const SCDPPrc_DataStatsMode*>(stats.view.data);
    // Axis bounds are inclusive, so 0 to 99 makes 100 records; the subtraction is done in 64 bits
    // so it cannot overflow.
    const int64_t n = int64_t(stats.view.axes[0].last) - stats.view.axes[0].first + 1;
    const double t0 = h.timeZero, dt = h.sampleInterval, freq = h.frequency;
    const double pw = 1500.0 / freq;
    // The last whole sample index strictly before time zero: 10.2 gives 10 and 10.0 gives 9.
    const double z = std::ceil(t0) - 1;

    const auto count = static_cast<std::size_t>(n);
    std::vector<double> amp(count);
    std::vector<double> working(count);
    const intptr_t stride = stats.view.axes[0].stride;
    for (int64_t i = 0; i < n; ++i) {
        const auto& r = *reinterpret_cast<const SCDPPrc_DataStatsMode*>(
            reinterpret_cast<const char*>(records) + i * stride);
        // The larger magnitude of the two extremes. The copy for the search is capped, because
        // -32768 has a magnitude of 32768, one more than the positive 16-bit range holds.
        amp[i] = std::max(std::fabs(r.minimum), std::fabs(r.maximum));
        working[i] = std::min(amp[i], 32767.0);
    }
    double aMax = 0, aAfter = 0, aTail = 0;
    // Where the search for the later peak begins. With frequency 500, interval 0.5 and z = 10, pw
    // is 3, which is 6 samples, so it starts at index 16.
    const double from = z + Round(pw / dt);
    for (int64_t i = 0; i < n; ++i) {
        aMax = std::max(aMax, amp[i]);
        if (i >= from) aAfter = std::max(aAfter, amp[i]);
    }
    // With 100 samples and b = 0.2 the tail runs from index 80 to 99. The clamp keeps at least one
    // sample in it, so the mean below never divides by zero.
    const int64_t tailStart =
        b < 1 ? int64_t(std::clamp(Round(double(n) * (1 - b)), 0.0, double(n - 1))) : n - 1;
    for (int64_t i = tailStart; i < n; ++i) aTail += amp[i];
    aTail /= double(n - tailStart);
    // Floors of 1 keep the divisions below finite when the data is all zeros.
    aMax = std::max(aMax, 1.0);
    aAfter = std::max(aAfter, 1.0);
    aTail = std::max(aTail, 1.0);

    // f is the percentage of full scale allowed for the overall peak, e the one for the later
    // peak, and the stricter wins. With peaks 20000 and 5000, f = 100 and e = 50 the bounds are
    // about 1.64 and 3.28, so the gain starts at 1.64.
    p.startGain = std::min(32767.0 * f / (100 * aMax), 32767.0 * e / (100 * aAfter));
    // An a of 1 or more is the maximum gain itself; below 1 it scales the ratio of peak to tail.
    // For a = 0.5, peak 20000 and tail 100 that is 0.5 * 200 = 100. The start gain is then held to
    // this maximum.
    p.maxGain = a >= 1 ? a : std::max(a * aMax / aTail, 1.0);
    p.startGain = std::min(p.startGain, p.maxGain);
    p.attenuation = 0;

    // The search steps the attenuation up by d until the slope reaches c. Each step's slope depends on
    // its attenuation alone, so the steps are worked out in batches across cores, and the batch is then
    // read in order as the step-by-step search would: the attenuations are the same sums of d, the
    // result the same.
    struct SStep {
        double attenuation = 0;
        bool fits = false;  // time zero lies before the last gained sample
        double slope = 0;
    };
    const int64_t first = std::max<int64_t>(int64_t(z), 0);
    // Runs on several threads at once: it writes only to its own step and local vectors and merely
    // reads p and working, so p must not change until the batch is finished.
    const auto evaluate = [&](SStep& step) {
        std::vector<double> gains(count), gained(count);
        int lastIndex = int(n - 1);
        Sec2Gains(gains.data(), 0, int32_t(n - 1), int32_t(n - 1), step.attenuation, p.startGain, p.maxGain,
                  t0, dt, freq, &lastIndex);
        step.fits = z < lastIndex;
        if (!step.fits) return;
        // The working trace holds 16-bit amplitudes; gained as the stage gains samples.
        // A time zero before the first sample starts the fit at the first sample.
        for (int64_t i = first; i <= lastIndex; ++i) gained[i] = RoundClip(working[i] * gains[i]);
        step.slope = LeastSquaresSlope(gained.data() + first, lastIndex - first + 1);
    };
    bool computed = false;
    // Takes the place of a preceding slope if the very first step already ends the search. For c =
    // 0, d = 1 and a first slope of 1, the correction below is only 1/32766.
    double previous = 32767;
    std::vector<SStep> batch;
    double next = p.attenuation;
    // Batches grow from 8 to at most 1024 steps, so a short search wastes little work and a long
    // one keeps the cores busy. Steps after the stopping one are computed but not read. The
    // attenuation passes 500 in the end only because d is positive, which CheckAutoArguments
    // ensures.
    for (std::size_t size = 8;; size = std::min<std::size_t>(size * 2, 1024)) {
        batch.assign(size, SStep{});
        for (SStep& step : batch) {
            step.attenuation = next;
            next += d;
        }
        tbb::parallel_for(std::size_t(0), batch.size(), [&](std::size_t j) { evaluate(batch[j]); });
        for (const SStep& step : batch) {
            p.attenuation = step.attenuation;
            // Ends the search without a new slope. If this is the first step, computed is still
            // false and the caller learns that there is no result.
            if (!step.fits) return computed;
            const double slope = step.slope;
            computed = true;
            // Moves ahead by d to test the next attenuation against 500; when the search stops,
            // the same d is taken off again.
            p.attenuation += d;
            if (slope < c && p.attenuation <= 500) {
                previous = slope;
                continue;
            }
            p.attenuation -= d;
            // Equal slopes give no line to interpolate along: keep the attenuation reached.
            if (slope != previous) p.attenuation -= (slope - c) * d / (slope - previous);
            return computed;
        }
    }
}

// The comparisons are negated so that a NaN, which fails any comparison, is refused as well.
int CheckAutoArguments(double a, double b, double d) {
    if (!(a > 0)) return -201;
    if (!(b > 0 && b <= 1)) return -202;
    if (!(d > 0)) return -204;
    return 0;
}

bool UsableHeader(const ICdpDataSource::SGprParam* h) {
    return h && h->frequency > 0 && h->sampleInterval > 0 && std::isfinite(h->frequency) &&
           std::isfinite(h->sampleInterval) && std::isfinite(h->timeZero);
}

// The element size has to match because the records are read through a cast, and last >= first
// guarantees at least one record for the tail mean.
bool HasRecords(const ClvrDataPtr* stats) {
    return stats && stats->view.data && stats->view.elementSize == int32_t(sizeof(SCDPPrc_DataStatsMode)) &&
           stats->view.axes[0].last >= stats->view.axes[0].first;
}

}  // namespace

// Works without a stage and needs the statistics from the caller. Once the arguments pass, the
// return value is -100 either way, so the outcome is in result, which stays untouched if memory
// runs out.
int CCdpProcessToolbox::SecAutoSetParamStruct(Sec2GainParam* result, const ICdpDataSource::SGprParam* header,
                                              double a, double b, double c, double d, ClvrDataPtr* stats,
                                              unsigned int e, unsigned int f) {
    if (const int bad = CheckAutoArguments(a, b, d)) return bad;
    // A missing header, or one whose frequency or interval is 0, puts every pulse position at infinity.
    if (!UsableHeader(header)) return -201;
    if (!HasRecords(stats)) return -205;
    try {
        Sec2GainParam p;
        SecAutoIterate(p, *header, a, b, c, d, *stats, e, f);
        if (result) *result = p;
    } catch (const std::bad_alloc&) {
    }
    return -100;
}

int CCdpProcessToolbox::SecAutoSetParams(CCdpProcess* stage, double a, double b, double c, double d,
                                         ClvrDataPtr* stats, unsigned int e, unsigned int f) {
    if (!stage || stage->GetTypeUID() != Orlo::Str2UID("SECCGN")) return -999;
    const ICdpDataSource::SGprParam* header = stage->GprParamPtr();
    if (!header) return -200;
    if (const int bad = CheckAutoArguments(a, b, d)) return bad;
    if (!UsableHeader(header)) return -201;
    // Cleared before the try block so that each later exit, the catch included, can release it,
    // even when the caller's statistics are used. Those are never released here.
    ClvrDataPtr own;
    CdpClear(&own);
    try {
        if (!stats) {
            ClvrDataPtr data;
            CdpClear(&data);
            const ICdpDataSource* source = stage->GetDataSource();
            // Pulls the stage's input, not its output, so the statistics describe the data before
            // this gain. A negative return skips the statistics.
            const bool pulled = source && source->GetDataCdp(data, nullptr, stage) >= 0;
            const bool made = pulled && PerSampleMinMax(own, data);
            CdpRelease(&data);
            if (!made) {
                CdpRelease(&own);
                return -205;
            }
            stats = &own;
        }
        if (!HasRecords(stats)) {
            CdpRelease(&own);
            return -205;
        }
        Sec2GainParam p;
        const bool computed = SecAutoIterate(p, *header, a, b, c, d, *stats, e, f);
        CdpRelease(&own);
        // Without a slope the stage keeps the parameters it had.
        if (!computed) return -100;
        using Orlo::NumberText::Fixed;
        // The same key and value lines that ApplyDefaults builds. The stage receives rounded
        // numbers: two decimals for attenuation and start gain, none for the maximum gain.
        const std::string text = "ATTENU=" + Fixed(p.attenuation, 2) + "\nSTRTGN=" + Fixed(p.startGain, 2) +
                                 "\nMAXGN@=" + Fixed(p.maxGain, 0);
        return stage->SetParams(text.c_str());
    } catch (const std::bad_alloc&) {
        CdpRelease(&own);
        return -205;
    }
}

// Only a lack of memory turns into -1 here and in the next two wrappers; other exceptions reach
// the caller, whereas CdpSec2Gain catches everything.
int CCdpProcessToolbox::CdpDewow(ClvrDataPtr& out, const ClvrDataPtr& in, ClvrDataPtr* meanTrace,
                                 double window, double f, double dt) {
    try {
        return Dewow(out, in, meanTrace, window, f, dt);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int CCdpProcessToolbox::CdpBackgroundSubtract(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr* background,
                                              int window) {
    try {
        return BackgroundSubtract(out, in, background, window);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int CCdpProcessToolbox::CdpEnvelope(ClvrDataPtr& out, const ClvrDataPtr& in, SCDPPrc_DataStatsMode& stats,
                                    int width) {
    try {
        return Envelope(out, in, &stats, width);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// For data that comes in pieces, call it first without accumulate to create the records, then with
// it for each further piece. The pieces need the same number of samples; a mismatch returns false
// before stats is changed.
bool CCdpProcessToolbox::GetDataMinMaxStats(ClvrDataPtr& stats, const ClvrDataPtr& data, bool accumulate) {
    if (!accumulate) return PerSampleMinMax(stats, data);
    const int64_t samples = int64_t(data.view.axes[0].last) - data.view.axes[0].first + 1;
    if (!stats.view.data || stats.view.elementSize != int32_t(sizeof(SCDPPrc_DataStatsMode)) ||
        int64_t(stats.view.axes[0].last) - stats.view.axes[0].first + 1 != samples)
        return false;
    ClvrDataPtr more;
    CdpClear(&more);
    if (!PerSampleMinMax(more, data)) return false;
    const auto* add = static_cast<const SCDPPrc_DataStatsMode*>(more.view.data);
    for (int64_t i = 0; i < samples; ++i) {
        // The caller's records are reached through their stride, the fresh ones as a packed array.
        // Counts 10 and 5 merge to 15, minima -3 and -7 to -7.
        auto& r = *reinterpret_cast<SCDPPrc_DataStatsMode*>(static_cast<char*>(stats.view.data) +
                                                            i * stats.view.axes[0].stride);
        r.count += add[i].count;
        r.sum += add[i].sum;
        r.maximum = std::max(r.maximum, add[i].maximum);
        r.minimum = std::min(r.minimum, add[i].minimum);
    }
    CdpRelease(&more);
    return true;
}
