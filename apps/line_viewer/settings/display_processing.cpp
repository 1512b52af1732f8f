// The display processing of a line view: the chain kept in step with the view settings, its run into the
// display buffer, the topography shift, the time-zero shift and the minimum-velocity search.

#include "apps/line_viewer/settings/display_processing.h"

#include <strings.h>
#include <QString>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "legacy_chain/cdp_process.h"
#include "legacy_chain/process_chain.h"
#include "utils/core/chelper.h"
#include "utils/core/file_type.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"
#include "utils/core/work_probe.h"
#include "utils/gpr/gpr_desati.h"

namespace Trevan {

namespace {

// The chain keeps its stages in this order, with the gain after them. The positions worked out in
// BuildDisplayChain hold only as long as that order does.
constexpr const char* kDewow = "DEWOW@";
constexpr const char* kBackground = "BGSUB@";
constexpr const char* kMigration = "MIGRAT";
constexpr const char* kEnvelope = "ENVLP@";

// An empty entry and "none" in either case both mean that the chain gets no gain stage.
bool IsNone(const std::string& gain) {
    return gain.empty() || ::strcasecmp(gain.c_str(), "none") == 0;
}

// The pattern must hold exactly one floating-point conversion, since a single double is passed for
// it.
std::string Printf(const char* pattern, double value) {
    return QString::asprintf(pattern, value).toStdString();
}

/// The number after the first "=" of a parameter text; 0 without one.
double NumberAfterEquals(const std::string& text) {
    // Only the first "=" counts, so for migration the velocity has to come first in the stage's
    // text: "VELOC@=0.100" gives 0.1.
    const std::size_t at = text.find('=');
    return at == std::string::npos ? 0 : Orlo::NumberText::ToDouble(std::string_view(text).substr(at + 1));
}

/// The whole number after the first "="; 0 without one.
long long WholeAfterEquals(const std::string& text) {
    // Reading stops at the first character that is no digit, so "WINDOW=11" gives 11 and anything
    // after the number is ignored.
    const std::size_t at = text.find('=');
    return at == std::string::npos ? 0 : std::atoll(text.c_str() + at + 1);
}

std::string Trimmed(const std::string& text) {
    return Orlo::CStr::Trim(text, " \t\r\n");
}

/// The background window in traces for a width in metres; 0 when none can be had (no width, no step).
int BackgroundWindow(const SProcessingSection& section, const SHDHeader& header) {
    const double width = Orlo::NumberText::ToDouble(GetProcessEntryParam(section, kBackground, -1));
    const double step = std::fabs(header.stepSize.Meters());
    // Written as !(step > 0) so that a NaN step is turned away along with zero.
    if (width == 0 || !(step > 0)) return 0;
    // A width of 5 m at a step of 0.5 m gives 10 + 1 = 11 traces; a width below one step still
    // gives 1. A negative width ends below 1 and yields 0, and the upper limit keeps the cast to
    // int within range.
    const double traces = std::trunc(width / step) + 1;
    return traces >= 1 && traces < 2147483647.0 ? static_cast<int>(traces) : 0;
}

// The 3 is the field width and the bare point means no decimals: 100 for the frequency and 0.8 for
// the interval give 18.75, written as "FILWID= 19" with a leading blank. The text is later
// compared as a whole, so its format matters.
std::string EnvelopeText(const SHDHeader& header) {
    return QString::asprintf("FILWID=%*.f", 3, 1500 / header.frequency / header.sampleInterval).toStdString();
}

/// Where each of the first four stages sits, -1 when absent, and the gain stage (the last of any other
/// code).
struct SChainLayout {
    int dewow = -1, background = -1, migration = -1, envelope = -1, gain = -1;
};

// Any code that is not one of the four counts as the gain. The positions are valid only until a
// stage is added or removed, which is why the build scans again after each such step.
SChainLayout Scan(CProcessChain& chain) {
    SChainLayout l;
    for (unsigned i = 0; i < chain.Size(); ++i) {
        const uint32_t uid = chain.GetProcessPtr(i)->GetTypeUID();
        const int at = static_cast<int>(i);
        if (uid == Orlo::Str2UID(kDewow))
            l.dewow = at;
        else if (uid == Orlo::Str2UID(kBackground))
            l.background = at;
        else if (uid == Orlo::Str2UID(kMigration))
            l.migration = at;
        else if (uid == Orlo::Str2UID(kEnvelope))
            l.envelope = at;
        else
            l.gain = at;
    }
    return l;
}

}  // namespace

SDisplayProcessing::SDisplayProcessing() {
    CdpClear(&display_);
    CdpClear(&pending_);
    CdpClear(&topography_);
    CdpClear(&reduced_);
    // Gives the reduced buffer a single 16-bit sample to start with; the colour image reshapes it
    // when it needs another size.
    CdpAllocate(&reduced_, 2, 0, 0, 0, 0, 0, 0, 1);
}

SDisplayProcessing::~SDisplayProcessing() {
    FreeDisplayProcessing();
}

// The line is borrowed and must outlive its use here. Samples pulled for the gain belong to the
// former line, so they go first; a null line switches the display data off.
void SDisplayProcessing::SetDataSource(CRawGprLine* line) {
    CdpRelease(&pending_);
    source_ = line;
    enabled_ = line != nullptr;
}

// The line and the enabled flag stay as they are. With the chain gone, the next build makes a new
// one and reports a change, so the display data comes back on the next processing request.
void SDisplayProcessing::FreeDisplayProcessing() {
    CdpRelease(&display_);
    CdpRelease(&pending_);
    CdpRelease(&topography_);
    CdpRelease(&reduced_);
    chain_.reset();
}

void SDisplayProcessing::Show(const std::string& text, const std::string& title) const {
    if (boxes_) boxes_(SBox{text, title, EBoxIcon::kInformation});
}

// Compared without regard to case, because a gain code comes from the settings as written there
// while the failed codes are spelled out from the stage's identifier.
bool SDisplayProcessing::Failed(const std::string& code) const {
    for (const std::string& f : failed_)
        if (::strcasecmp(f.c_str(), code.c_str()) == 0) return true;
    return false;
}

// Null is returned only while no line is set; otherwise the result points at a member whose buffer
// may be empty, so callers check its data. The next processing call may replace that buffer.
// Without `process` the last run's display buffer is returned as it stands, without the topography
// shift.
ClvrDataPtr* SDisplayProcessing::GetDisplayData(CViewParam& settings, bool process) {
    if (!enabled_) return nullptr;
    if (process) {
        const bool changed = BuildDisplayChain(settings);
        if (changed) RunDisplayChain();
        if (ApplyTopography(settings, changed)) return &topography_;
    }
    return &display_;
}

const SHDHeader* SDisplayProcessing::GetSourceLineHDHeader() const {
    return source_ ? source_->GetHDFile().GetHeader() : nullptr;
}

bool SDisplayProcessing::GetSourceLineHeaderFlag() const {
    const SHDHeader* header = GetSourceLineHDHeader();
    return header && header->cmpVelocityAnalysis;
}

// Brings the chain in step with the settings and returns whether it has to run again. The first
// call builds it whole; later calls edit it in place, front to back, so that an unchanged view
// costs no processing. `at` is the place of the next wanted stage.
bool SDisplayProcessing::BuildDisplayChain(CViewParam& settings) {
    // What an earlier build pulled for the gain is not what this one may leave in the chain.
    CdpRelease(&pending_);
    if (!enabled_ || !source_) return false;
    const SHDHeader* header = GetSourceLineHDHeader();
    if (!header) return false;
    SProcessingSection& p = settings.processing;
    const std::string gainType = p.processEntry;

    // A stage left out after a failure is tried again once the user switched it off.
    std::erase_if(failed_, [&](const std::string& code) {
        if (code == kDewow) return p.dewow == 0;
        if (code == kBackground) return !p.backgroundSubtraction;
        if (code == kMigration) return !p.migration;
        if (code == kEnvelope) return !p.envelope;
        // What remains is a gain code. It stays barred while that same gain is selected, and a
        // build made with another gain selected clears it.
        return ::strcasecmp(code.c_str(), gainType.c_str()) != 0;
    });
    const bool wantDewow = p.dewow != 0 && !header->dewowApplied && !Failed(kDewow);
    // Not simply the opposite of wantDewow: when the header says the dewow was already applied and
    // the setting is on, both are false, and the dewow stage is neither added nor removed.
    const bool dewowOff = p.dewow == 0 || Failed(kDewow);
    const bool wantBackground = p.backgroundSubtraction && !Failed(kBackground);
    const bool wantMigration = p.migration && !Failed(kMigration);
    const bool wantEnvelope = p.envelope && !Failed(kEnvelope);
    const bool wantGain = !IsNone(gainType) && !Failed(gainType);
    const int window = BackgroundWindow(p, *header);
    const double velocity = settings.settings.currentVelocity.Meters();
    // Zero stands for "not taken yet". The value is read from the header once and then held, so
    // that ApplyTimeZeroShift measures each shift from the same start.
    if (timeZero_ == 0) timeZero_ = header->timeZeroPoint;
    const std::string timeZeroText = Printf("TZ@@@@=%.3f", timeZero_);
    const std::string envelopeText = EnvelopeText(*header);

    bool changed = false;
    if (!chain_) {
        chain_ = std::make_unique<CProcessChain>(source_);
        changed = true;
        // Appends at the end and returns the new stage, or null when it could not be made; the
        // callers then skip its parameters.
        const auto append = [&](const char* code) {
            if (!chain_->AddProcess(Orlo::Str2UID(code), -1, false))
                return static_cast<CCdpProcess*>(nullptr);
            return chain_->GetProcessPtr(chain_->Size() - 1);
        };
        if (wantDewow) append(kDewow);
        if (wantBackground)
            if (CCdpProcess* s = append(kBackground); s && window != 0)
                s->SetParams(("WINDOW=" + std::to_string(window)).c_str());
        if (wantMigration)
            if (CCdpProcess* s = append(kMigration)) {
                s->SetParams(Printf("VELOC@=%.3f", velocity).c_str());
                s->SetParams(timeZeroText.c_str());
            }
        if (wantEnvelope)
            if (CCdpProcess* s = append(kEnvelope)) s->SetParams(envelopeText.c_str());
        // A new gain stage has been given nothing yet; text remembered from an earlier chain must
        // not pass for its parameters.
        appliedGain_.clear();
        if (wantGain) append(gainType.c_str());
        return SetGainParameters(settings, changed);
    }

    SChainLayout l = Scan(*chain_);
    if (wantDewow && l.dewow < 0) {
        chain_->AddProcess(Orlo::Str2UID(kDewow), 0, false);
        changed = true;
    } else if (dewowOff && l.dewow >= 0) {
        chain_->RemoveProcess(static_cast<unsigned>(l.dewow));
        changed = true;
    }
    l = Scan(*chain_);
    // The following stages start behind the dewow stage if the chain holds one, even one that was
    // merely left in place.
    int at = l.dewow >= 0 ? 1 : 0;

    if (wantBackground && l.background < 0) {
        chain_->AddProcess(Orlo::Str2UID(kBackground), at, false);
        changed = true;
    } else if (!wantBackground && l.background >= 0) {
        chain_->RemoveProcess(static_cast<unsigned>(l.background));
        changed = true;
    }
    if (wantBackground) {
        CCdpProcess* s = chain_->GetProcessPtr(static_cast<unsigned>(at));
        // A window of 0 means that no width could be worked out, and the stage's parameter is left
        // alone. Otherwise only a different number of traces sets it and asks for a new run.
        if (window != 0 && s && WholeAfterEquals(s->GetParams()) != window) {
            s->SetParams(("WINDOW=" + std::to_string(window)).c_str());
            changed = true;
        }
        ++at;
    }

    l = Scan(*chain_);
    if (wantMigration && l.migration < 0) {
        // Only the time zero is set here. The velocity follows in the comparison below, which
        // serves new and existing stages alike; since timeZero_ is held once taken, an existing
        // stage needs no update of it.
        if (chain_->AddProcess(Orlo::Str2UID(kMigration), at, false))
            chain_->GetProcessPtr(static_cast<unsigned>(at))->SetParams(timeZeroText.c_str());
        changed = true;
    } else if (!wantMigration && l.migration >= 0) {
        chain_->RemoveProcess(static_cast<unsigned>(l.migration));
        changed = true;
    }
    if (wantMigration) {
        if (CCdpProcess* s = chain_->GetProcessPtr(static_cast<unsigned>(at))) {
            const std::string text = s->GetParams();
            // Compared to three decimals, the precision the text is written with, so a difference
            // too small to show in the text does not cause another run.
            if (!Orlo::DEquals(NumberAfterEquals(text), velocity, 3)) {
                // Keeps the text up to the first "=" and puts the new number behind it:
                // "VELOC@=0.100" with a velocity of 0.12 is sent as "VELOC@=0.120". Anything
                // behind the old number is not sent again.
                const std::size_t eq = text.find('=');
                const std::string head =
                    eq == std::string::npos ? std::string("VELOC@=") : text.substr(0, eq + 1);
                s->SetParams((head + Printf("%.3f", velocity)).c_str());
                changed = true;
            }
        }
        ++at;
    }

    l = Scan(*chain_);
    if (wantEnvelope && l.envelope < 0) {
        chain_->AddProcess(Orlo::Str2UID(kEnvelope), at, false);
        changed = true;
    } else if (!wantEnvelope && l.envelope >= 0) {
        chain_->RemoveProcess(static_cast<unsigned>(l.envelope));
        changed = true;
    }
    if (wantEnvelope) {
        CCdpProcess* s = chain_->GetProcessPtr(static_cast<unsigned>(at));
        // The text depends on the header alone, so a whole-text comparison is enough to notice a
        // new or outdated stage.
        if (s && s->GetParams() != envelopeText) {
            s->SetParams(envelopeText.c_str());
            changed = true;
        }
    }

    l = Scan(*chain_);
    if (!wantGain) {
        if (l.gain >= 0) {
            // The gain is appended last and the other stages are inserted before it, so the last
            // stage is the one to remove.
            chain_->RemoveProcess(chain_->Size() - 1);
            changed = true;
        }
        return changed;
    }
    const bool sameGain = l.gain >= 0 && chain_->GetProcessPtr(static_cast<unsigned>(l.gain))->GetTypeUID() ==
                                             Orlo::Str2UID(gainType.c_str());
    if (!sameGain) {
        if (l.gain >= 0) chain_->RemoveProcess(chain_->Size() - 1);
        chain_->AddProcess(Orlo::Str2UID(gainType.c_str()), -1, false);
        // The remembered text belonged to the stage just replaced; kept, it could make the new
        // stage look as if it were already set.
        appliedGain_.clear();
        changed = true;
    }
    return SetGainParameters(settings, changed);
}

// Makes the gain stage, the settings and appliedGain_ agree, and returns whether the chain must
// run. A change in an earlier stage passes through as true and also forces the parameters to be
// set anew, because an automatic gain depends on what those stages deliver.
bool SDisplayProcessing::SetGainParameters(CViewParam& settings, bool changed) {
    SProcessingSection& p = settings.processing;
    const SChainLayout l = Scan(*chain_);
    // A gain code the toolbox cannot make leaves no gain stage: there is nothing to parameterise.
    if (l.gain < 0) return changed;
    CCdpProcess* stage = chain_->GetProcessPtr(static_cast<unsigned>(l.gain));
    const std::string gainType = p.processEntry;
    const std::string wanted = GetProcessEntryParam(p, gainType, -1);
    const std::string current = Trimmed(stage->GetParams());
    // The second test covers a stage that words its parameters differently from the text it was
    // given: when the wanted text is the one last applied, nothing needs doing.
    if (!changed && (current == Trimmed(wanted) || (!appliedGain_.empty() && appliedGain_ == wanted)))
        return false;
    changed = true;

    const int count = GetGainParamCount(gainType.c_str(), p);
    // The automatic choice lies one past the count: with a count of 3, mode 4 selects it. Only
    // this gain type has it.
    const bool automatic = ::strcasecmp(gainType.c_str(), "SECCGN") == 0 &&
                           GetProcessEntryMode(gainType.c_str(), p) == count + 1;
    if (automatic) {
        // The parameters come from the samples the gain works on. They are pulled once and kept, and the
        // run that follows applies the gain to them rather than pulling them through the chain again.
        // The display buffer is made anew by that run: it goes first, so the two are not held together.
        CdpRelease(&display_);
        CdpRelease(&topography_);
        CCdpProcessToolbox& toolbox = *chain_->GetToolboxPtr();
        ClvrDataPtr stats;
        CdpClear(&stats);
        const ICdpDataSource* input = stage->GetDataSource();
        // Pulls the input of the gain, that is, the output of the stages before it. The code is
        // kept beside the samples because Pull hands both to the gain stage; a stage without a
        // source gets a negative code and so counts as not pulled.
        pendingCode_ = input ? input->GetDataCdp(pending_, nullptr, stage) : -200;
        const bool pulled = pendingCode_ >= 0 && toolbox.GetDataMinMaxStats(stats, pending_, false);
        const int code = pulled ? toolbox.SecAutoSetParams(stage, 0.5, 0.1, 0.0, 0.01, &stats, 90, 250)
                                : toolbox.SecAutoSetParams(stage, 0.5, 0.1, 0.0, 0.01, nullptr, 90, 250);
        CdpRelease(&stats);
        // The samples are kept for the run only if they were pulled and the parameters were found;
        // otherwise the run pulls through the whole chain.
        if (!pulled || code != 0) CdpRelease(&pending_);
        if (code != 0) {
            Show("Unable to determine SEC2 parameters automatically.\nUsing default parameters.", "");
            chain_->GetToolboxPtr()->SetProcessParamsToDefaults(stage);
            // Moves the mode from count + 1 to count, so the next build takes the ordinary path
            // below and does not repeat the attempt and its message.
            SetGainEntryMode(p, count);
            appliedGain_.clear();
        } else {
            const std::string text = stage->GetParams();
            SetSelectedEntryParam(text, nullptr, p);
            if (const int r = stage->SetParams(text.c_str()); r != 0)
                Show(QString::asprintf("Process %s problem %i\nIncorrect parameters.\n%s\nCmd: Auto",
                                       gainType.c_str(), r, text.c_str())
                         .toStdString(),
                     "Error");
            // The same text went into the settings, so the next build finds it as the wanted one
            // and does not work the parameters out again.
            appliedGain_ = text;
        }
        return changed;
    }
    if (wanted.empty()) {
        Show("Process parameter not found: " + gainType, "Error");
        return changed;
    }
    if (const int r = stage->SetParams(wanted.c_str()); r != 0) {
        Show(QString::asprintf(
                 "Incorrect process parameter(s).\nApplying previous parameter(s).\n\nProcess:%s had "
                 "failure:%i on command:\n%s",
                 gainType.c_str(), r, wanted.c_str())
                 .toStdString(),
             "");
        // The refused text is replaced in the settings by what the stage still uses, so that
        // settings and picture agree and the next build does not try it again.
        SetSelectedEntryParam(stage->GetParams(), nullptr, p);
        // Read back through the settings, since that is the form the next build compares with.
        appliedGain_ = GetProcessEntryParam(p, gainType, -1);
    } else {
        appliedGain_ = wanted;
    }
    return changed;
}

// Fills the display buffer and returns the chain's code, negative on failure. The old buffer is
// released first so that the two are not held together.
int SDisplayProcessing::Pull() {
    CdpRelease(&display_);
    int r = 0;
    CCdpProcess* last = chain_->Size() > 0 ? chain_->GetProcessPtr(chain_->Size() - 1) : nullptr;
    // The kept samples are the gain's input, so they can be used only when the gain is the last
    // stage; it alone is then applied to them. Otherwise the whole chain is pulled.
    if (pending_.block && last && Scan(*chain_).gain == static_cast<int>(chain_->Size()) - 1)
        r = last->ProcessPulled(display_, pending_, pendingCode_, nullptr);  // takes pending_
    else
        r = chain_->ResultData()->GetDataCdp(display_, nullptr, nullptr);
    CdpRelease(&pending_);
    // After a failure the buffer is emptied, so that an empty block is the sign of no data for the
    // code that follows.
    if (r < 0) CdpRelease(&display_);
    return r;
}

// Expects BuildDisplayChain to have gone before. Each pass of the failure loop takes one stage
// out, so it ends at the latest when the chain is empty.
void SDisplayProcessing::RunDisplayChain() {
    if (!chain_) return;
    ++runs_;
    Orlo::NoteWork(Orlo::EWork::kLevelComputation);
    int r = Pull();
    // A failing stage is found by pulling the stages in order; it is reported once and taken out, and the
    // line is shown without it.
    while (r < 0 && chain_->Size() > 0) {
        // Should every stage succeed when probed on its own, the last one is blamed, with the code
        // of the failed run.
        unsigned failing = chain_->Size() - 1;
        int code = r;
        for (unsigned i = 0; i < chain_->Size(); ++i) {
            ClvrDataPtr probe;
            CdpClear(&probe);
            // Pulling a stage also runs the ones before it, so the first negative code marks the
            // culprit: if the second of three stages fails, the first probe passes and the second
            // stops the search at index 1.
            const int s = chain_->GetProcessPtr(i)->GetDataCdp(probe, nullptr, nullptr);
            CdpRelease(&probe);
            if (s < 0) {
                failing = i;
                code = s;
                break;
            }
        }
        // Six characters of the code and the closing zero.
        char letters[7] = {};
        Orlo::UID2Str(chain_->GetProcessPtr(failing)->GetTypeUID(), letters);
        const std::string name = letters;
        // Without this entry the next build would add the stage again and the same message would
        // return.
        failed_.push_back(name);
        chain_->RemoveProcess(failing);
        if (chain_->Size() == 0 || Scan(*chain_).gain < 0) appliedGain_.clear();
        Show(QString::asprintf("Process %s could not be applied to this line (error %i).\nThe line is shown "
                               "without it.",
                               name.c_str(), code)
                 .toStdString(),
             "Error");
        r = Pull();
    }
    // The chain delivers samples on axis 0 and traces on axis 1; the drawing, the topography and
    // the sample lookup expect them the other way round.
    if (display_.block) CdpSwapAxes(&display_, 0, 1);
}

// Returns whether the shifted buffer is the one to show. It is made from the display buffer, so
// the chain must have run before.
bool SDisplayProcessing::ApplyTopography(CViewParam& settings, bool changed) {
    SProcessingSection& p = settings.processing;
    const SHDHeader* header = GetSourceLineHDHeader();
    const bool allowed = p.applyTopo && header && !header->cmpSurvey && !header->cmpVelocityAnalysis;
    // With nothing changed, the buffer of the earlier call still fits and is not computed again.
    if (!changed && !p.processingChanged) return allowed;
    if (!allowed || !display_.block) return false;

    const ClvrDataView& d = display_.view;
    CdpRelease(&topography_);
    // topoSamples replaces the last sample index: with samples 0 to 499, a value of 800 ends the
    // axis at 800, while -1 keeps 499.
    const int32_t last = p.topoSamples >= d.axes[1].first ? p.topoSamples : d.axes[1].last;
    if (!CdpAllocate(&topography_, 2, d.axes[0].first, d.axes[0].last, d.axes[1].first, last, d.axes[2].first,
                     d.axes[2].last, 1))
        return false;
    ClvrDataPtr elevation;
    CdpClear(&elevation);
    if (!CdpAllocate(&elevation, 4, d.axes[0].first, d.axes[0].last, 0, 0, d.axes[2].first, d.axes[2].last,
                     1)) {
        CdpRelease(&topography_);
        return false;
    }
    // One elevation per trace, indexed from the first trace of the display. The trace headers hold
    // it in the unit of the step size, and it is turned into metres like the velocity and the
    // antenna separation passed with it.
    auto* e = static_cast<float*>(elevation.view.data);
    const auto unit = header->stepSize.units;
    for (int32_t t = d.axes[0].first; t <= d.axes[0].last; ++t)
        if (const SDT1TraceHeader* trace = source_->GetDT1File().GetTraceHdrPtr(t))
            e[t - d.axes[0].first] =
                static_cast<float>(Orlo::CMeasure::ConvertTo(trace->TopoData, unit, Orlo::UNIT_TYPE::METER));
    const double top = Orlo::CMeasure::ConvertTo(
        settings.settings.elevationRange.x, settings.settings.elevationRange.units, Orlo::UNIT_TYPE::METER);
    CCdpProcessToolbox::CdpComboShift(topography_, display_, elevation, p.topoVelocity.Meters(), top, top,
                                      header->antennaSeparation.Meters(), header->timeZeroPoint,
                                      header->sampleInterval);
    CdpRelease(&elevation);
    return true;
}

// Reads what the last run left and starts no processing, so it is cheap to call often. The value
// comes from the display buffer before any topography shift.
bool SDisplayProcessing::GetDisplaySample(int16_t& value, CViewParam& settings, double trace, double sample) {
    const ClvrDataPtr* data = GetDisplayData(settings, false);
    if (!data || !data->block || !std::isfinite(trace) || !std::isfinite(sample) || trace < 0) return false;
    const ClvrDataView& v = data->view;
    // Rounds half up, 2.5 to 3. The range is tested on the doubles, before the casts, so a huge
    // position cannot overflow an int. A trace of -0.3 was refused above although it would round
    // to 0.
    const double t = std::floor(trace + 0.5), s = std::floor(sample + 0.5);
    if (t < v.axes[0].first || t > v.axes[0].last || s < v.axes[1].first || s > v.axes[1].last) return false;
    // Strides count bytes, hence the char pointer.
    const char* at = static_cast<const char*>(v.data) +
                     static_cast<intptr_t>(static_cast<int32_t>(t) - v.axes[0].first) * v.axes[0].stride +
                     static_cast<intptr_t>(static_cast<int32_t>(s) - v.axes[1].first) * v.axes[1].stride;
    value = *reinterpret_cast<const int16_t*>(at);
    return true;
}

void SDisplayProcessing::ApplyTimeZeroShift(double shift) {
    // Written this way round so that NaN is refused together with negative shifts.
    if (!(shift >= 0) || !source_) return;
    CdpRelease(&pending_);
    const SHDHeader* header = GetSourceLineHDHeader();
    if (!header) return;
    if (timeZero_ == 0) timeZero_ = header->timeZeroPoint;
    // Shifts do not add up: from a time zero of 50, a shift of 3 gives 53 and a later one of 5
    // gives 55. A shift of 0 goes back to the start.
    const double t = shift + timeZero_;
    if (!Orlo::DEquals(t, header->timeZeroPoint, 3)) source_->SetTimeZero(t);
}

// Raises a velocity for which the last sample has no defined depth in steps of 0.001 m/ns, then
// keeps it within the limits of the settings. The result is in the unit `velocity` came in.
double SDisplayProcessing::GetMinimumVelocity(const CViewParam& settings, const SHDHeader& header,
                                              Orlo::SMeasure velocity) {
    double v = velocity.Meters();
    double separation = header.antennaSeparation.Meters();
    double timeZero = header.timeZeroPoint;
    double samples = header.pointsPerTrace;
    if (settings.processing.applyTopo) {
        // With topography the depth is counted from the ground-zero sample without antenna
        // separation, and over the extended trace if a sample count is set.
        separation = 0;
        timeZero = settings.processing.groundZeroSample;
        if (settings.processing.topoSamples != -1) samples = settings.processing.topoSamples;
    }
    // Captures v by reference, so each step of the search below tests the raised velocity.
    const auto depth = [&] {
        return Orlo::GPRDeSaTi::SampleIdx2Depth(samples - 1, v, separation, header.sampleInterval, timeZero);
    };
    // The depth is undefined only for a negative velocity too slow to cover the separation: the search
    // ends at the latest once v reaches 0 (a NaN velocity is not searched).
    for (int n = 0; n < 1000000 && std::isfinite(v) && v < 0.001 && depth() == -DBL_MAX; ++n) v += 0.001;
    // Rounded in the caller's unit and before the limits are applied, so a limit is returned as
    // converted, without rounding.
    const double result =
        Orlo::Round(Orlo::CMeasure::ConvertTo(v, Orlo::UNIT_TYPE::METER, velocity.units), 3);
    const double minimum =
        Orlo::CMeasure::ConvertTo(settings.settings.minVelocity, Orlo::UNIT_TYPE::METER, velocity.units);
    const double maximum =
        Orlo::CMeasure::ConvertTo(settings.settings.maxVelocity, Orlo::UNIT_TYPE::METER, velocity.units);
    if (result < minimum) return minimum;
    if (result > maximum) return maximum;
    return result;
}

}  // namespace Trevan
