/*
 * Runs the X and Y lines of one grid as a unit: loads them, combines their limits and statistics,
 * and tells them which processing levels to drop when settings change. LoadDataSet comes first,
 * then DoInitialSetup, which records the document's settings in applied_; UpdateParameters later
 * compares the document with that copy to find what has become stale. Automatic gains are worked
 * out from statistics merged over the lines and recorded in the manifest with a digest of their
 * source, so a later run can take them over. Most loops load one line's level, use it and release
 * it, to keep memory low.
 */
#include "apps/slice_viewer/slices/processed_line_mng.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <system_error>

#include "legacy_chain/process_toolbox.h"
#include "legacy_chain/sample_stats.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"

namespace Orlo::Kordel {

namespace {

using Line = CProcessedGridLine;

// Only the three gain values count. The valid flag takes no part, so a change of that flag alone
// invalidates nothing.
bool Differs(const SGainParams& a, const SGainParams& b) {
    return !DEquals(a.attenuation, b.attenuation, 2) || !DEquals(a.startGain, b.startGain, 2) ||
           !DEquals(a.maxGain, b.maxGain, 2);
}

// The tolerance keeps rounding in an edited or converted quantity from discarding computed levels.
bool SameQuantity(const SMeasure& a, const SMeasure& b) {
    return CMeasure::Equals(a, b, 1e-6);
}

}  // namespace

// The document must outlive the manager, because the destructor still reads a setting from it and
// may ask the user a question.
CProcessedLineMng::CProcessedLineMng(ISliceDocument* document, const CJqlDataBlockInterface_V110* dataBlock,
                                     int lineSetIndex)
    : document_(document), dataBlock_(dataBlock), lineSetIndex_(lineSetIndex) {}

// Order matters here: the manifest is written first, the cache files are removed through the
// lines, and only then are the lines destroyed.
CProcessedLineMng::~CProcessedLineMng() {
    // What a later run may trust of the cache files this one wrote.
    manifest_.Flush();
    const int tempFiles = document_->ReadIniInt("General", "TempFiles", 3);
    // Bit 2 of TempFiles means keep the files. The default 3 has it set (3 & 2 = 2), so nothing is
    // removed; a setting of 0 or 1 removes them.
    if (opened_ && !(tempFiles & 2)) {
        bool failed = false, ok = false;
        // Repeats until the removal succeeds or the user declines. The success message appears
        // only after at least one failed attempt, so a normal close stays silent.
        while (!(ok = RemoveTempFiles())) {
            failed = true;
            if (!document_->AskYesNo(
                    "An error occurred while attempting to remove intermediate files.\nThe files "
                    "could not be removed. Would you like to retry?\nAnswering no will close the "
                    "application without saving."))
                break;
        }
        if (ok && failed) document_->ShowMessage("Intermediate files have been removed successfuly.\n");
    }
    // Each line was given a pointer to this manager, so the lines go while the manager's own
    // members still exist.
    xLines_.clear();
    yLines_.clear();
    CdpRelease(&avgTrace_);
    CdpRelease(&sampleStats_);
}

// X lines come before Y lines, each in index order. The digests built through this loop depend on
// that order, so changing it would make recorded gains fail to match.
template <class F>
void CProcessedLineMng::ForEachLine(F f) const {
    for (const auto& l : xLines_) f(*l);
    for (const auto& l : yLines_) f(*l);
}

// Appends to the line lists without emptying them, so it expects a manager that has no lines yet.
// The first line that fails ends the load with its error text, and the lines read up to then, the
// failing one included, stay in the lists.
bool CProcessedLineMng::LoadDataSet(const std::filesystem::path& gridFilePath, std::string& errorText) {
    maxDepth_.reset();
    if (!dataBlock_) {
        errorText = "JQL XML DataBlock not available";
        return false;
    }
    std::filesystem::path folder = gridFilePath.parent_path();
    // A bare file name has no parent path; "." puts the manifest at ./temp/levels.manifest.
    if (folder.empty()) folder = ".";
    manifest_.Open(folder / "temp" / "levels.manifest");
    // Folder listings are kept only for the duration of a load. They are dropped before it, so
    // that it sees the folders as they are now, and again after it.
    listings_.clear();
    bool range = true;
    for (const ELineType type : {ELineType(2), ELineType(3)}) {
        auto& list = type == 2 ? xLines_ : yLines_;
        const int n = dataBlock_->GetNumLines(lineSetIndex_, type);
        for (int i = 0; i < n; ++i) {
            list.push_back(std::make_unique<Line>(document_, this, dataBlock_, lineSetIndex_, i, type));
            Line& line = *list.back();
            if (const int r = line.LoadLineInfo(gridFilePath); r != 0) {
                errorText = Line::LoadErrorText(r);
                return false;
            }
            // One line without per-trace values makes the range of the whole grid unavailable.
            // Later lines are still loaded, but their ranges are no longer merged.
            if (!range) continue;
            if (line.HasPcdData()) {
                int lo = 0, hi = 0;
                line.GetPcdRange(lo, hi);
                pcdMin_ = std::min(pcdMin_, lo);
                pcdMax_ = std::max(pcdMax_, hi);
            } else {
                range = false;
            }
        }
    }
    rangeAvailable_ = range;
    listings_.clear();
    std::string stamps;
    // The "/" after each stamp keeps the line boundaries in the digest: "ab" and "c" give other
    // text than "a" and "bc".
    ForEachLine([&](const Line& l) { stamps += l.DataStamp() + "/"; });
    gridDataStamp_ = DigestText(stamps);
    CdpRelease(&sampleStats_);
    // One statistics record per sample of the longest line, at indexes 0 to samples - 1. Without
    // samples nothing is allocated.
    const int samples = GetMaxSamples();
    if (samples > 0)
        CdpAllocate(&sampleStats_, int32_t(sizeof(SCDPPrc_DataStatsMode)), 0, samples - 1, 0, 0, 0, 0, 1);
    return true;
}

// Tells whether a folder holds a file of this name, whatever its case. The folder is read on the
// first question and answered from listings_ afterwards, so a file created in between is not seen
// until the listings are cleared. Only a to z are folded; other bytes must match exactly.
bool CProcessedLineMng::ListedIgnoringCase(const std::filesystem::path& file) {
    const auto upper = [](std::string text) {
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return text;
    };
    const std::filesystem::path folder = file.parent_path();
    auto it = listings_.find(folder);
    if (it == listings_.end()) {
        std::set<std::string> names;
        // With the error code a folder that cannot be read raises no exception here. Its names
        // stay empty or incomplete, and that listing is kept like any other.
        std::error_code ec;
        for (std::filesystem::directory_iterator d(folder.empty() ? "." : folder, ec), end; !ec && d != end;
             d.increment(ec))
            names.insert(upper(d->path().filename().string()));
        it = listings_.emplace(folder, std::move(names)).first;
    }
    return it->second.count(upper(file.filename().string())) > 0;
}

void CProcessedLineMng::DoInitialSetup() {
    // Automatic gains an earlier run worked out from these same lines: the levels it cached with them
    // are then trusted without working the gains out again.
    RestoreAutoGains();
    // Copied after the gains are restored, so the next UpdateParameters does not take the restored
    // values for a change by the user.
    applied_ = document_->Settings().process;
    DetermineProcessingLevels(nullptr);
    // Without a velocity there is no conversion between time and depth, so the slice table is left
    // alone.
    if (!ApproximatelyEqual(document_->Settings().process.gprVelocity.value, 0.0, DBL_EPSILON))
        GetAvailableSlices();
}

// Builds the list of levels on offer with their display names; null params means the document's
// settings. The name grows with each step: dewow, background subtraction and migration give "Dewow
// + Bgr. Subtraction + Migration". A position in the list is not a level number, since steps that
// are off are left out and eSecGain (8) stands before eMigr (3).
void CProcessedLineMng::DetermineProcessingLevels(const SProcessParams* params) {
    const SProcessParams& p = params ? *params : document_->Settings().process;
    levels_.clear();
    std::string name = "Raw Data";
    levels_.push_back({Line::eRaw, name});
    if (p.dewow) {
        name = "Dewow";
        levels_.push_back({Line::eDewow, name});
    }
    // Background subtraction is offered only on top of dewow; with dewow off its setting has no
    // effect on the list.
    if (p.backgroundSubtraction && p.dewow) {
        name += " + Bgr. Subtraction";
        levels_.push_back({Line::eBgrSub, name});
    }
    // The gain suffix goes into this entry only, not into name, so the migration and later entries
    // do not claim a gain.
    if (p.gain) levels_.push_back({Line::eSecGain, name + " + Gain (Recommended)"});
    if (p.sliceProcessing && !ApproximatelyEqual(p.gprVelocity.value, 0.0, DBL_EPSILON)) {
        if (p.migration) {
            name += " + Migration";
            levels_.push_back({Line::eMigr, name});
        }
        if (p.envelope) {
            name += " + Envelope";
            levels_.push_back({Line::eEnvelo, name});
        }
        if (p.amplitudeEqualization) {
            name += " + Amplitude Equalization";
            levels_.push_back({Line::eAmpEq, name});
        }
    }
    levels_.push_back({Line::eReduc, "Depth Slice Processing"});
}

// Keeps only slices that the whole grid can show. If the table holds 12, 9 and 10 entries after
// three lines, it is cut to 9. With slice processing off it stays empty.
void CProcessedLineMng::GetAvailableSlices() {
    slices_.clear();
    if (!document_->Settings().process.sliceProcessing) return;
    size_t smallest = SIZE_MAX;
    ForEachLine([&](const Line& l) {
        l.GetAvailableSlices(&slices_);
        smallest = std::min(smallest, slices_.size());
    });
    if (slices_.size() > smallest) slices_.resize(smallest);
}

void CProcessedLineMng::InvalidateAll(Line::EProcessLevel level) {
    for (auto& l : xLines_) l->InvalidateData(level);
    for (auto& l : yLines_) l->InvalidateData(level);
}

// Compares the document's settings with those last applied and invalidates the levels each
// difference touches. Changes to what the envelope level is made from also clear
// sliceAutoGainDone_, because the slice gains are worked out from that level. A new slice
// resolution, thickness or overlap comes after it and leaves the gains standing.
void CProcessedLineMng::UpdateParameters() {
    const SProcessParams& d = document_->Settings().process;
    const SProcessParams& a = applied_;
    const auto approx = [](double x, double y) { return ApproximatelyEqual(x, y, DBL_EPSILON); };
    if (d.dewow != a.dewow) {
        sliceAutoGainDone_ = false;
        InvalidateAll(Line::eDewow);
    }
    // A different local value matters only while local subtraction is on; otherwise it would throw
    // away levels that never used it.
    if (!(d.backgroundSubtraction == a.backgroundSubtraction && d.dewow == a.dewow &&
          d.backgroundSubtractionLocal == a.backgroundSubtractionLocal &&
          (SameQuantity(d.bgrSubLocalValue, a.bgrSubLocalValue) || !d.backgroundSubtractionLocal))) {
        sliceAutoGainDone_ = false;
        InvalidateAll(Line::eBgrSub);
    }
    // The new gain is compared with the applied manual gain when gainMode is non-zero, and with
    // the applied automatic gain when it is 0.
    if (d.gain && Differs(d.secGain, d.gainMode != 0 ? a.secGain : a.secGainAuto))
        InvalidateAll(Line::eSecGain);
    if (d.amplitudeEqualization != a.amplitudeEqualization || d.ampEqMode != a.ampEqMode ||
        !approx(d.ampEqAttenuation, a.ampEqAttenuation) || !approx(d.ampEqStartGain, a.ampEqStartGain) ||
        !approx(d.ampEqMaxGain, a.ampEqMaxGain)) {
        sliceAutoGainDone_ = false;
        InvalidateAll(Line::eAmpEq);
    }
    if (!(d.migration == a.migration && SameQuantity(d.gprVelocity, a.gprVelocity))) {
        sliceAutoGainDone_ = false;
        InvalidateAll(Line::eMigr);
    }
    if (d.envelope != a.envelope) {
        sliceAutoGainDone_ = false;
        InvalidateAll(Line::eEnvelo);
    }
    if (!SameQuantity(d.sliceResolution, a.sliceResolution)) InvalidateAll(Line::eReduc);
    // The velocity appears here as well as under migration, because it also decides which depths
    // the slices cover.
    if (!(d.sliceByTime == a.sliceByTime && d.sliceProcessing == a.sliceProcessing &&
          SameQuantity(d.sliceThickness, a.sliceThickness) && approx(d.sliceOverlap, a.sliceOverlap) &&
          SameQuantity(d.gprVelocity, a.gprVelocity) && SameQuantity(d.maxSliceDepth, a.maxSliceDepth))) {
        InvalidateAll(Line::eSlice);
        if (d.sliceProcessing) document_->RestoreCurrentSlice();
    }
    // Must stay after the comparisons: a refers to applied_ itself, so an earlier copy would make
    // each later test find no difference.
    applied_ = document_->Settings().process;
    DetermineProcessingLevels(nullptr);
}

int CProcessedLineMng::GetLineCount(ELineType type) const {
    return type == 2 ? int(xLines_.size()) : type == 3 ? int(yLines_.size()) : 0;
}

// Type 0 ignores the index and gives the first X line, or the first Y line in a grid without X
// lines; callers use it as the grid's representative. A bad index, an unknown type or an empty
// grid gives null.
CProcessedGridLine* CProcessedLineMng::GetProcessedLine(int index, ELineType type) const {
    if (type == 2)
        return index >= 0 && size_t(index) < xLines_.size() ? xLines_[size_t(index)].get() : nullptr;
    if (type == 3)
        return index >= 0 && size_t(index) < yLines_.size() ? yLines_[size_t(index)].get() : nullptr;
    if (type == 0) return !xLines_.empty() ? xLines_[0].get() : !yLines_.empty() ? yLines_[0].get() : nullptr;
    return nullptr;
}

// The pointer leads into the line itself and is valid only as long as that line exists. Null for
// an empty grid.
const CProcessedGridLine::SGPRParam* CProcessedLineMng::GetGPRParam() const {
    const Line* first = GetProcessedLine(0, 0);
    return first ? first->GetGPRParam() : nullptr;
}

// The coarsest line decides. Values are compared in metres, but the result keeps the unit of the
// line it came from; an empty grid gives 0 m.
SMeasure CProcessedLineMng::GetMaxResolution() const {
    SMeasure result(0.0, UNIT_TYPE::METER);
    if (!xLines_.empty()) result = xLines_[0]->GetMaxResolution();
    if (!yLines_.empty()) result = yLines_[0]->GetMaxResolution();
    ForEachLine([&](const Line& l) {
        const SMeasure r = l.GetMaxResolution();
        if (r.Meters() > result.Meters()) result = r;
    });
    return result;
}

// The depth that all lines reach, so the smallest of their maximum depths: 4 m, 3 m and 5 m give 3
// m. The result is remembered for one pair of velocities, compared exactly, until another pair is
// asked for or a data set is loaded. An empty grid gives the starting value of 2147483647 m.
SMeasure CProcessedLineMng::GetMaxDepth(double velocity) {
    // A velocity of 0 is the document's: the depth is known again only for the same pair.
    const SMeasure documentVelocity = document_ ? document_->Settings().process.gprVelocity : SMeasure();
    if (maxDepth_ && maxDepth_->velocity == velocity &&
        maxDepth_->documentVelocity.value == documentVelocity.value &&
        maxDepth_->documentVelocity.units == documentVelocity.units)
        return maxDepth_->depth;
    SMeasure result(2147483647.0, UNIT_TYPE::METER);
    for (auto* list : {&xLines_, &yLines_})
        for (auto& l : *list) {
            // The raw data is read for the depth and released again unless someone held it already.
            const bool held = l->IsInMemory(Line::eRaw);
            int steps = 0;
            l->GetLevelCdp(Line::eRaw, steps, 0);
            const SMeasure d = l->GetMaxDepth(velocity);
            if (!held) l->DeleteData(Line::eRaw);
            if (result.Meters() > d.Meters()) result = d;
        }
    maxDepth_ = SMaxDepth{velocity, documentVelocity, result};
    return result;
}

// Unlike the depth, this is the largest value: the latest last-sample time of the lines, in
// nanoseconds, or 0 without lines.
SMeasure CProcessedLineMng::GetMaxTime() const {
    SMeasure result(0.0, UNIT_TYPE::NANOSECOND);
    ForEachLine([&](const Line& l) {
        double last = 0;
        l.GetTimeRange(&last, nullptr);
        if (last > result.value) result.value = last;
    });
    return result;
}

// 0 for an empty grid, which callers test before they allocate anything per sample.
int CProcessedLineMng::GetMaxSamples() const {
    int n = 0;
    ForEachLine([&](const Line& l) { n = std::max(n, l.GetGPRParam()->samples); });
    return n;
}

// Merges the lines' average traces into one for the grid. Once built, it is handed out again
// without another look at the lines. Null when a line's dewow level cannot be had or memory runs
// out.
ClvrDataPtr* CProcessedLineMng::GetAvgTrace(int& steps) {
    if (avgTrace_.view.data) return &avgTrace_;
    for (auto* list : {&xLines_, &yLines_})
        for (auto& l : *list) {
            // The dewow level is asked for before the line's average trace is used below, and
            // released at once so that only the small averages stay in memory.
            if (!l->GetLevelCdp(Line::eDewow, steps, 0)) return nullptr;
            l->DeleteData(Line::eDewow);
        }
    const int n = GetMaxSamples();
    ClvrDataPtr sums{}, counts{};
    if (n <= 0 || !CdpAllocate(&avgTrace_, 2, 0, n - 1, 0, 0, 0, 0, 1) ||
        !CdpAllocate(&sums, 4, 0, n - 1, 0, 0, 0, 0, 1) ||
        !CdpAllocate(&counts, 4, 0, n - 1, 0, 0, 0, 0, 1)) {
        // avgTrace_ must not stay allocated after a failure: the test at the top would take its
        // unfilled buffer for a finished average on the next call.
        CdpRelease(&avgTrace_);
        CdpRelease(&sums);
        CdpRelease(&counts);
        return nullptr;
    }
    // The lines' averages go into the shared sums and counts first; the last call, with true, then
    // turns these into avgTrace_.
    for (auto* list : {&xLines_, &yLines_})
        for (auto& l : *list) averageCDP(*l->GetAverageTrace(), sums, counts, false);
    averageCDP(avgTrace_, sums, counts, true);
    CdpRelease(&sums);
    CdpRelease(&counts);
    return &avgTrace_;
}

void CProcessedLineMng::AutoSetLineGain(int& steps) {
    AutoSetGain(Line::eBgrSub, steps, true);
}

// The flag spares the work until UpdateParameters finds a change that affects the envelope level.
void CProcessedLineMng::AutoSetSliceGain(int& steps) {
    if (sliceAutoGainDone_) return;
    AutoSetGain(Line::eEnvelo, steps, false);
}

// Borrows the first line's cache file name as the manifest key, so one entry serves the whole
// grid. An empty name, for a grid without lines, means nothing is looked up or recorded.
std::string CProcessedLineMng::GainEntryName(bool line) const {
    const Line* first = GetProcessedLine(0, 0);
    return first ? first->LevelFilePath(line ? "LINEGAIN" : "SLICEGAIN").filename().string() : std::string();
}

std::string CProcessedLineMng::GainSourceStamp(bool line) const {
    // The statistics of one level of every line: what each of those levels is made from.
    const int level = line ? Line::eBgrSub : Line::eEnvelo;
    std::string stamps = line ? "line:" : "slice:";
    ForEachLine([&](const Line& l) { stamps += l.LevelStamp(level) + "/"; });
    return DigestText(stamps);
}

// Takes recorded gains only if they were made from the same source. An entry reads
// digest=attenuation,start,maximum. From "D=0.5,2,40" with source "D=", 0.5 and 2 must each be
// followed by a comma and 40 must end the text. Any other form, or another digest, returns false
// and applies nothing.
bool CProcessedLineMng::RestoreAutoGain(bool line) {
    const std::string name = GainEntryName(line);
    const std::string* entry = name.empty() ? nullptr : manifest_.Find(name);
    const std::string source = GainSourceStamp(line) + "=";
    if (!entry || entry->compare(0, source.size(), source) != 0) return false;
    double v[3] = {0, 0, 0};
    const char* at = entry->data() + source.size();
    const char* end = entry->data() + entry->size();
    for (int k = 0; k < 3; ++k) {
        const auto r = std::from_chars(at, end, v[k]);
        if (r.ec != std::errc() || (k < 2 && (r.ptr == end || *r.ptr != ','))) return false;
        at = r.ptr + (k < 2 ? 1 : 0);
    }
    if (at != end) return false;
    ApplyAutoGain(line, v[0], v[1], v[2]);
    return true;
}

// Mode 0 is the automatic one. Gains the user set by hand are not overwritten, nor is a valid
// automatic line gain unless a new one is pending.
void CProcessedLineMng::RestoreAutoGains() {
    const SProcessParams& p = document_->Settings().process;
    if (p.sliceProcessing && p.amplitudeEqualization && p.ampEqMode == 0 && !sliceAutoGainDone_)
        RestoreAutoGain(false);
    if (p.gain && p.gainMode == 0 && (!p.secGainAuto.valid || p.autoGainPending)) RestoreAutoGain(true);
}

// Stores the gains in the document and copies them to applied_, so that UpdateParameters does not
// see them as a change of settings. p refers to the document's live settings, which is why gains()
// can be read before and after the setter to see whether anything really changed.
void CProcessedLineMng::ApplyAutoGain(bool line, double attenuation, double startGain, double maxGain) {
    const SProcessParams& p = document_->Settings().process;
    const auto gains = [&p, line] {
        return line ? std::array<double, 3>{p.secGain.attenuation, p.secGain.startGain, p.secGain.maxGain}
                    : std::array<double, 3>{p.ampEqAttenuation, p.ampEqStartGain, p.ampEqMaxGain};
    };
    const std::array<double, 3> before = gains();
    if (line) {
        document_->SetLineAutoGain(attenuation, startGain, maxGain);
        lineAutoGainDone_ = true;
        applied_.secGain = p.secGain;
        applied_.secGainAuto = p.secGainAuto;
    } else {
        document_->SetSliceAutoGain(attenuation, startGain, maxGain);
        sliceAutoGainDone_ = true;
        applied_.ampEqAttenuation = p.ampEqAttenuation;
        applied_.ampEqStartGain = p.ampEqStartGain;
        applied_.ampEqMaxGain = p.ampEqMaxGain;
    }
    // Levels made with other gains than these are made again; those made with these stand. A cache
    // file names the gains it was made with, so only what this run holds in memory needs telling.
    if (gains() == before) return;
    const auto level = line ? Line::eSecGain : Line::eAmpEq;
    for (auto* list : {&xLines_, &yLines_})
        for (auto& l : *list)
            if (l->IsInMemory(level) ||
                (!line && (l->IsInMemory(Line::eReduc) || l->IsInMemory(Line::eSlice))))
                l->InvalidateData(level);
}

// Works out one set of gains for the whole grid: makes the level of each line again, merges the
// per-sample extremes, derives the gains, then applies and records them. Without lines, samples or
// memory the gains stay as they were.
void CProcessedLineMng::AutoSetGain(int level, int& steps, bool line) {
    const Line* first = GetProcessedLine(0, 0);
    if (!first) return;
    // Gains worked out earlier from the same levels of the same lines are taken as they are.
    if (RestoreAutoGain(line)) return;
    const Line::SGPRParam& g = *first->GetGPRParam();
    const int n = GetMaxSamples();
    ClvrDataPtr acc{};
    if (n <= 0 || !CdpAllocate(&acc, int32_t(sizeof(SCDPPrc_DataStatsMode)), 0, n - 1, 0, 0, 0, 0, 1)) return;
    // The first line's radar parameters stand for the whole grid.
    ICdpDataSource::SGprParam header{};
    header.step = g.stepSize.Meters();
    header.timeZero = g.timeZero;
    header.sampleInterval = g.samplingInterval.value;
    header.frequency = g.frequency;
    header.separation = g.antennaSeparation.Meters();
    auto* sum = static_cast<SCDPPrc_DataStatsMode*>(acc.view.data);
    for (auto* list : {&xLines_, &yLines_})
        for (auto& l : *list) {
            // Statistics of an earlier line are never merged twice: a line that computes none adds none.
            CdpRelease(&sampleStats_);
            // The level is made again for its statistics, which only its making gives; the levels built
            // on it do not depend on them and stay as they are.
            if (l->GetLevelCdp(Line::kForced + level, steps, 0) && sampleStats_.view.data) {
                const auto* rec = static_cast<const SCDPPrc_DataStatsMode*>(sampleStats_.view.data);
                // A shorter line adds only to the samples it has. With n = 512 and a line of 400
                // samples, records 0 to 399 are merged and the rest keep what other lines gave.
                const int m =
                    std::min(n, sampleStats_.view.axes[0].last - sampleStats_.view.axes[0].first + 1);
                for (int i = 0; i < m; ++i) {
                    sum[i].maximum = std::max(sum[i].maximum, rec[i].maximum);
                    sum[i].minimum = std::min(sum[i].minimum, rec[i].minimum);
                }
            }
            l->DeleteData(Line::EProcessLevel(level));
        }
    Sec2GainParam result;
    CCdpProcessToolbox::SecAutoSetParamStruct(&result, &header, 0.5, 0.1, 0.0, 0.01, &acc, 90, 250);
    CdpRelease(&acc);
    ApplyAutoGain(line, result.attenuation, result.startGain, result.maxGain);
    // Recorded with what it was worked out from, for a later run over the same lines.
    const std::string name = GainEntryName(line);
    // 17 significant digits bring a double back bit for bit, so restored gains equal the ones
    // worked out here.
    if (!name.empty())
        manifest_.Record(name, GainSourceStamp(line) + "=" + NumberText::General(result.attenuation, 17) +
                                   "," + NumberText::General(result.startGain, 17) + "," +
                                   NumberText::General(result.maxGain, 17));
}

// Covers the whole grid only when rangeAvailable_ is set; otherwise merging stopped at the first
// line without per-trace values.
void CProcessedLineMng::GetDataRange(int& minimum, int& maximum) const {
    minimum = pcdMin_;
    maximum = pcdMax_;
}

// Stops at the first line whose files cannot be removed, and a retry starts again from the first
// line. True for a grid without lines.
bool CProcessedLineMng::RemoveTempFiles() {
    bool ok = true;
    for (auto* list : {&xLines_, &yLines_})
        for (auto& l : *list) {
            if (!ok) return false;
            ok = l->RemoveAllLevelFiles();
        }
    return ok;
}

// True as soon as one line's raw data cannot be read; later lines are then not tried. Raw data
// that was already in memory stays there.
bool CProcessedLineMng::ReportLoadErrors() {
    for (auto* list : {&xLines_, &yLines_})
        for (auto& l : *list) {
            const bool held = l->IsInMemory(Line::eRaw);
            int steps = 0;
            // The outcome is kept as a flag because the buffer behind the pointer may be released
            // on the next line.
            const bool read = l->GetLevelCdp(Line::eRaw, steps, 0) != nullptr;
            // Only one line's raw data at a time: the check must not hold the whole grid in memory.
            if (!held) l->DeleteData(Line::eRaw);
            if (!read) return true;
        }
    return false;
}

}  // namespace Orlo::Kordel
