/*
 * Opens one line set of a grid file, keeps its settings in step with the views and writes results
 * back on closing. Opening goes through a fixed chain: size checks, loading, line set choice,
 * processed lines, program settings, grid settings, GPS data, then the slice builder. Later
 * changes land in one shared settings record, are brought to matching units, passed to the line
 * manager and announced to the views as hints. Closing writes the hand-over folder first and then,
 * if a flag says settings changed, the grid file. A document that never finished opening writes
 * nothing when it closes.
 */
#include "apps/slice_viewer/document/drn_doc.h"

#include <QCoreApplication>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "apps/slice_viewer/document/gps_import.h"
#include "apps/slice_viewer/document/hand_over.h"
#include "apps/slice_viewer/document/settings_file.h"
#include "apps/slice_viewer/grid/line_set_checks.h"
#include "apps/slice_viewer/render/slice.h"
#include "utils/core/units/nice_number.h"
#include "utils/files/path_lookup.h"
#include "utils/gpr/pcd_readings.h"

namespace Orlo::Kordel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoGridFileText = "An error occurred while accessing JQL file.\nOperation aborted.\n";
constexpr int kOrder = 2;

/// "yyyy?mm?dd" at the start of the text; false when it is shorter or not numbers.
bool ParseDate(const std::string& text, int& year, int& month, int& day) {
    // Text after the tenth character is ignored, so a date followed by a time of day still parses.
    // On failure the outputs may be partly written; callers must use them only after a true
    // result.
    if (text.size() < 10) return false;
    auto number = [&](size_t at, size_t n, int& out) {
        out = 0;
        for (size_t k = at; k < at + n; ++k) {
            if (text[k] < '0' || text[k] > '9') return false;
            out = out * 10 + (text[k] - '0');
        }
        return true;
    };
    return number(0, 4, year) && number(5, 2, month) && number(8, 2, day) && month >= 1 && month <= 12 &&
           day >= 1 && day <= 31;
}

// The tolerance is absolute up to magnitude 1 and relative above it: 0 and 5e-10 count as equal,
// and so do 1000000 and 1000000.0005. A NaN equals nothing here.
bool Approximately(double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

}  // namespace

// Example with a longer side of 10 m, counts 250, 500 and 1000 and a finest spacing of 0.02 m:
// before rounding the candidates are 0.08, 0.04 and 0.02 m, which give 125, 250 and 500 cells. The
// third meets the medium count of 500 and would be suggested.
void CalculateSuggestedResolutions(const SRectMeasure& extent, const int counts[3], const SMeasure& finest,
                                   SMeasure& suggested, SMeasure* out) {
    const double m = finest(extent.units);
    const double span = std::max(extent.top - extent.bottom, extent.right - extent.left);
    double r[3] = {0, 0, 0};
    int best = 0;
    for (int i = 0; i < 3; ++i) {
        const double a = counts[i] > 0 ? span / counts[i] : 0.0;
        // The finest spacing bounds the high-count candidate directly; the others are bounded in
        // proportion to their counts, so the three stay apart even when the spacing is the limit.
        // A count of 0 or less yields a step of 0 instead of a division by zero.
        const double b = counts[i] > 0 ? m * counts[2] / counts[i] : 0.0;
        r[i] = NiceCeil(std::max(a, b));
        // A step of 0 (no span, no spacing) gives no cell count to compare.
        if (r[i] > 0 &&
            (r[best] <= 0 || std::fabs(span / r[i] - counts[1]) < std::fabs(span / r[best] - counts[1])))
            best = i;
        if (out) out[i] = SMeasure(r[i], extent.units);
    }
    suggested = SMeasure(r[best], extent.units);
}

namespace {

/// The host of a document the program gave none: nothing shows, questions are answered No.
IDocumentHost& WindowlessHost() {
    // One instance shared by all documents without a host, so host_ is never null and is used
    // without a check throughout.
    static IDocumentHost host;
    return host;
}

}  // namespace

int IDocumentHost::SaveGridFile(CJQLXmlFile& file) {
    return file.Save("");
}

// ini_ stays null here, and both opening and closing test it to stop early. The links between
// files, focus list, lines and GPS data are not made either.
CDRNDoc::CDRNDoc(int number) : host_(&WindowlessHost()), number_(number) {}

CDRNDoc::CDRNDoc(int number, IDocumentHost* host, ISettingsFile* ini, SCreatedBy author)
    : host_(host ? host : &WindowlessHost()), ini_(ini), author_(std::move(author)), number_(number) {
    // These calls pass addresses of this object's own members, so the links hold only as long as
    // the document stays where it is.
    focus_.SetDataFiles(&files_);
    lines_.SetFocusList(&focus_);
    gpsSettings_ = DefaultGPSSettings();
    gps_.SetLocalWorldSettings(&gpsSettings_.localWorld);
}

CDRNDoc::~CDRNDoc() {
    mng_.reset();
}

void CDRNDoc::SetTitle(const std::string& proposal) {
    const std::string name = fs::path(path_).filename().string();
    const size_t colon = proposal.rfind(':');
    // The size test matters for a proposal that ends in a colon: all_of is true for an empty range
    // and would accept it as a window number. A colon followed by anything but digits, as in a
    // drive path, also falls through to the plain file name.
    if (colon != std::string::npos && colon + 1 < proposal.size() &&
        std::all_of(proposal.begin() + long(colon) + 1, proposal.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        title_ = name.substr(0, 40) + proposal.substr(colon);
    } else {
        title_ = name;
    }
    // The base class is named explicitly: the QString override in this class forwards to this very
    // method, so an unqualified call would recurse without end.
    CDocument::SetTitle(QString::fromStdString(title_));
}

// ---- opening ----

bool CDRNDoc::Fail(const std::string& text) {
    // The constant false lets each opening step report and leave in one statement.
    ShowMessage(text);
    return false;
}

bool CDRNDoc::OnOpenDocument(const std::string& path) {
    // Path and title are set before the settings file is tested, so a document without services
    // still shows its name.
    path_ = path;
    CDocument::SetPathName(QString::fromStdString(path));
    SetTitle(std::string());
    if (!ini_) return true;
    settingsUnchanged_ = true;
    // The program's settings file is written at most once however many keys the opening reads.
    ISettingsFile::CBatch batch(*ini_);
    // A large grid takes a while to read and check line by line: the busy window says so from the start.
    std::error_code ec;
    // The error-code overload does not throw for a missing file; the busy window then stays away
    // and OpenSteps reports the problem.
    const auto size = fs::file_size(path, ec);
    const bool busy = !ec && static_cast<long long>(size) >= kBusyGridFileBytes;
    if (busy) BeginBusy();
    // Ends the one busy level begun above on every way out, early returns and exceptions included.
    // It is declared after the batch, so it is destroyed first and the busy level ends before the
    // batch does.
    struct SBusyEnd {
        CDRNDoc* doc;
        bool on;
        ~SBusyEnd() {
            if (on) doc->EndBusy(1);
        }
    } busyEnd{this, busy};
    try {
        return OpenSteps(path);
    } catch (const std::bad_alloc&) {
        // A block that exists means the grid file had been loaded, so memory ran out in the later
        // work; without one it ran out while loading.
        return Fail(files_.Block() ? "Memory error processing slice view." : "Memory error loading jql.");
    }
}

int CountGridFileLines(const std::string& path) {
    // Counted in the file's text before it is read as a whole: the elements of lines, in pieces of a
    // few megabytes (a name split between two pieces is found in the next).
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return -1;
    // The name alone is not enough: the character after it must end the tag name, so "<Line id="
    // and "<Line>" count while "<LineSet>" does not. "</Line>" does not match because of its
    // slash.
    static constexpr char kTag[] = "<Line";
    constexpr size_t kTagLength = sizeof kTag - 1;
    std::vector<char> buffer(size_t(4) << 20);
    size_t kept = 0;
    long long count = 0;
    for (;;) {
        // At most five bytes are carried over from the piece before, so there is always room in
        // the buffer and a result of 0 means the end of the file or a read error, not a full
        // buffer.
        const size_t n = std::fread(buffer.data() + kept, 1, buffer.size() - kept, file);
        if (n == 0) break;
        const size_t have = kept + n;
        size_t at = 0;
        for (;;) {
            const char* hit = static_cast<const char*>(std::memchr(buffer.data() + at, '<', have - at));
            if (!hit) {
                at = have;
                break;
            }
            // If a piece ends in "<Lin", four bytes remain where six are needed: the loop stops
            // with the position on the "<", the four bytes move to the front of the buffer and the
            // next read continues behind them.
            at = size_t(hit - buffer.data());
            // A tag whose next character is not yet read waits for the next piece.
            if (have - at < kTagLength + 1) break;
            const char next = buffer[at + kTagLength];
            if (std::memcmp(hit, kTag, kTagLength) == 0 &&
                (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\r' || next == '\n'))
                ++count;
            // Steps over just this "<", whether or not it counted, so the search goes on and
            // cannot find the same one again.
            ++at;
        }
        kept = have - at;
        // Source and target can overlap when a piece is very short, hence memmove.
        std::memmove(buffer.data(), buffer.data() + at, kept);
    }
    std::fclose(file);
    // Capped at the largest int, so a huge count still lies above the limit rather than turning
    // negative.
    return int(std::min<long long>(count, INT32_MAX));
}

// The order of the steps matters, since later ones read what earlier ones stored. Each failure
// returns before opened_ is set, which is what keeps OnCloseDocument from touching the grid file
// or its folder.
bool CDRNDoc::OpenSteps(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return Fail("Error Loading " + path + " XmlFile.");
    // Every line holds its processed levels while the grid is open and is worked through for each
    // slice: past this many, the grid is refused before its file is read rather than left to fill the
    // machine's memory without a word.
    if (const int lines = CountGridFileLines(path); lines > kMaxGridLines) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "The grid file %s holds %d lines.\nThe slice viewer opens grids of at most %d lines: "
                      "split the grid into smaller grids to view it.",
                      fs::path(path).filename().string().c_str(), lines, kMaxGridLines);
        return Fail(text);
    }
    if (files_.LoadJqlXmlFile(&path) == 0 || !files_.Block())
        return Fail("Error Loading " + path + " XmlFile.");
    // A close of this grid killed on the way is settled before anything of its hand-over is used again.
    SettleSliceHandOverFolder(path);

    SLineSetSelection selection;
    selection.show = [this](const std::string& text, bool error) {
        Box(text, error ? Ui::EBoxIcon::kCritical : Ui::EBoxIcon::kInformation);
    };
    selection.choose = [this](const std::vector<std::string>& names, const std::vector<uint32_t>& flags,
                              int& chosen) { return host_->ChooseGrid(names, flags, chosen); };
    // A negative set ends the opening with no further message from here; the selection has its own
    // callback for showing text. The time-zero spread handed over here is read again when the
    // processing dialog is started.
    const int set = GetSelectedJQLLineSet(*files_.Block(), selection, timeZeroSpread_);
    if (set < 0) return false;

    CJqlDataBlockInterface::SFileInfo info;
    // A default block is made first, so the acquisition pointer is valid even when the file gives
    // no settings. LoadProcessingDlgParamsFromJQL treats a null one as nothing found.
    acquisition_ = std::make_unique<CJqlSettingsBlock_V110>();
    if (files_.Block()->GetFileInfo(info, 0, 0, -1, set, kOrder) > 0 && info.settings)
        *acquisition_ = info.settings;

    // Must come before the settings are loaded: GridAnswers takes the line set from current_ for
    // its bounds and line spacing.
    SetCurrentLine(0, set);
    // The manager too must exist before the settings are loaded, since GridAnswers supplies line
    // counts and the greatest depth only when there is one.
    mng_ = std::make_unique<CProcessedLineMng>(this, files_.Block(), set);
    if (std::string error; !mng_->LoadDataSet(path, error)) {
        char text[64];
        std::snprintf(text, sizeof text, "\nError Loading Data, Set %d.", set);
        return Fail(error + text);
    }

    // The program's settings are read first and the grid file's second into the same record, so
    // values stored with the grid can take the place of the general ones.
    LoadViewDlgSettingsFromINI(settings_);
    if (!LoadProcessingDlgParamsFromINI(settings_))
        return Fail("Error loading Parameters from INI. Aborting.");
    CalculateOptimumSliceThickness(acquisition_.get());
    LoadViewDlgSettingsFromJQL();
    // Needs the local-world mode that LoadViewDlgSettingsFromJQL has just read.
    ImportLinesGPSData();
    const bool found = LoadProcessingDlgParamsFromJQL(acquisition_.get());

    // Brings the depth limits to the kind of unit the slices are cut in before the manager does
    // its first setup with them.
    SyncDepthUnits();
    mng_->DoInitialSetup();

    // The dialog runs only for a grid without stored processing parameters, and only while it is
    // set to open by itself. Otherwise the opening goes on with the loaded values, and a
    // resolution of 0 is taken as not set.
    if (found || !settings_.process.autoProcessingDlgOpen) {
        if (Approximately(settings_.process.sliceResolution.value, 0.0)) {
            const int counts[3] = {ini_->ReadIni("Processing", "LowResolution", 250),
                                   ini_->ReadIni("Processing", "MediumResolution", 500),
                                   ini_->ReadIni("Processing", "HighResolution", 1000)};
            CalculateSuggestedResolutions(settings_.process.dataLimit, counts, mng_->GetMaxResolution(),
                                          settings_.process.sliceResolution, nullptr);
            // A resolution the grid file did not have is the grid's new setting: written on closing.
            settingsUnchanged_ = false;
        }
    } else {
        host_->RunDataProcessing(*this, HasTimeZeroSpread(timeZeroSpread_) ? 2 : 0);
    }

    // Asked after the setup or the dialog. Failing here still leaves opened_ false, so the close
    // writes nothing.
    if (mng_->ReportLoadErrors())
        return Fail("JQL File errors. Kordel cannot process this file, exiting now.");
    BuildSliceBuilder();
    // A negative index stands for no slice: SetCurrentSlice stores it without touching the range,
    // and RestoreCurrentSlice later turns it into 0.
    SetCurrentSlice(mng_->Slices().empty() ? -2 : 0);
    // The grid opens in a cross-section window; its plan window comes once the opening is over.
    if (host_->HasView(*this)) emit commandPosted(kOpenPlanWindowCommand);
    hyperbolaColour_ = settings_.view.cursorColour;
    // The mode goes back to 0 at once, while the reset itself is left to the main frame through
    // the posted command.
    if (gpsSettings_.localWorld.mode == 2) {
        gpsSettings_.localWorld.mode = 0;
        emit commandPosted(kResetGpsCommand);
    }
    hasFiducials_ = CheckFiducialsPresent(files_.Block(), set);
    // Set only after the last step that can fail.
    opened_ = true;
    mng_->SetOpened();
    return true;
}

// ---- the settings' two stores ----

SSettingsGrid CDRNDoc::GridAnswers() {
    // Without a manager the line counts and the depth callbacks stay at their defaults. The
    // callbacks capture this document, so the answers must not outlive it.
    SSettingsGrid grid;
    if (mng_) {
        grid.xLines = mng_->GetLineCount(2);
        grid.yLines = mng_->GetLineCount(3);
        grid.maxDepth = [this](const SMeasure& velocity) { return mng_->GetMaxDepth(velocity.value); };
        grid.sliceAutoGainDone = [this] { mng_->SetSliceAutoGainDone(true); };
    }
    // Copied by value: the callbacks keep asking about this set even if the current one changes
    // afterwards.
    const int set = current_.lineSet;
    grid.dataBounds = [this, set](SRectMeasure& bounds, int type) {
        return files_.Block() &&
               lines_.GetDataBounds(bounds, files_.Block(), CJqlGprLines::EDataLimitType(type), set);
    };
    grid.averageLineSeparation = [this, set](SMeasure& separation) {
        return files_.Block() && lines_.GetAvgLineSeparation(separation, files_.Block(), set);
    };
    return grid;
}

void CDRNDoc::LoadViewDlgSettingsFromINI(SDRNSettings& settings) {
    if (ini_) LoadViewSettingsFromIni(*ini_, settings, GridAnswers(), maxNameLength_);
}

bool CDRNDoc::LoadProcessingDlgParamsFromINI(SDRNSettings& settings) {
    return ini_ && LoadProcessParamsFromIni(*ini_, settings, GridAnswers(), acquisition_.get());
}

bool CDRNDoc::LoadViewDlgSettingsFromJQL() {
    if (!files_.File()) return Fail(kNoGridFileText);
    LoadGPSSettingsFromJQL(gpsSettings_, files_.File());
    gps_.SetLocalWorldSettings(&gpsSettings_.localWorld);
    return LoadViewSettingsFromGrid(*files_.File(), settings_, GridAnswers(), settingsUnchanged_);
}

bool CDRNDoc::LoadProcessingDlgParamsFromJQL(const CJqlSettingsBlock_V110* acquisition) {
    // A null block counts as nothing found and shows no message, unlike a missing grid file.
    if (!acquisition) return false;
    if (!files_.File()) return Fail(kNoGridFileText);
    return LoadProcessParamsFromGrid(*files_.File(), settings_, GridAnswers(), acquisition);
}

int CDRNDoc::SaveGrid(bool view) {
    CJQLXmlFile* file = files_.File();
    if (!file) return -200;
    // The settings are first written into the open file object and then saved through the host, so
    // the host decides how the file reaches the disk.
    if (view)
        WriteViewSettingsToGrid(*file, settings_, author_);
    else
        WriteProcessParamsToGrid(*file, settings_, author_);
    const int result = host_->SaveGridFile(*file);
    // A save that failed records no change: a retry notes its own.
    if (result != 0) ForgetLastAuthorNote(*file);
    // The file library answers its failures as positive codes (202 read-only); callers see them negative.
    return result == 0 ? 0 : -std::abs(result);
}

int CDRNDoc::SaveViewDlgSettingsToJQL() {
    return SaveGrid(true);
}

int CDRNDoc::SaveProcessingDlgParamsToJQL() {
    return SaveGrid(false);
}

bool CDRNDoc::CalculateOptimumSliceThickness(const CJqlSettingsBlock_V110* acquisition) {
    // The namespace selects the free function; the bare name would find this member and call
    // itself.
    return Kordel::CalculateOptimumSliceThickness(settings_, acquisition);
}

void CDRNDoc::SaveAutoProcessingDlgOpen() {
    if (ini_)
        ini_->WriteLogical("Processing", "AutoProcessingDlgOpen", settings_.process.autoProcessingDlgOpen);
}

// ---- settings changes ----

void CDRNDoc::SaveViewSettings(const SViewSettings& view) {
    if (!(view != settings_.view)) return;
    settingsUnchanged_ = false;
    settings_.view = view;
    hyperbolaColour_ = view.cursorColour;
    // Sent after the record is stored, so a view that reads the settings on this hint gets the new
    // values.
    UpdateAllViews(kHintViewSettings, 0);
}

void CDRNDoc::SaveProcessParams(const SProcessParams& params) {
    // Editing the record returned by GetProcessParams in place and passing it back ends here,
    // because it equals itself. Callers have to change a copy for the update to take place.
    if (params == settings_.process) return;
    const SRectMeasure& now = settings_.process.dataLimit;
    const SRectMeasure& next = params.dataLimit;
    // The new limits are read in the old rectangle's unit, so a mere change of unit, such as 1 m
    // to 100 cm, is not a changed limit. This has to be worked out before the assignment below,
    // since now refers to the record being overwritten.
    const bool limitChanged = !Approximately(next.Bottom(now.units, -1), now.bottom) ||
                              !Approximately(next.Top(now.units, -1), now.top) ||
                              !Approximately(next.Left(now.units, -1), now.left) ||
                              !Approximately(next.Right(now.units, -1), now.right);
    settingsUnchanged_ = false;
    settings_.process = params;
    SProcessParams& p = settings_.process;
    // In mode 2 the values are also kept in the user fields, so they remain there when another
    // mode replaces the active gain.
    if (p.gainMode == 2) p.secGainUser = p.secGain;
    if (p.ampEqMode == 2) {
        p.ampEqUserAttenuation = p.ampEqAttenuation;
        p.ampEqUserStartGain = p.ampEqStartGain;
        p.ampEqUserMaxGain = p.ampEqMaxGain;
    }
    // Units first, then the manager, then the views: the manager must find limits that match the
    // way of slicing, and the views must find the manager's updated state.
    SyncDepthUnits();
    if (mng_) mng_->UpdateParameters();
    SaveAutoProcessingDlgOpen();
    UpdateAllViews(kHintProcessParams, 0);
    if (limitChanged) UpdateAllViews(kHintDataLimit, 0);
}

void CDRNDoc::SyncDepthUnits() {
    SProcessParams& p = settings_.process;
    SViewSettings& v = settings_.view;
    // Without a velocity there is no depth for a time or time for a depth: the settings stay as they are.
    if (!mng_ || Approximately(p.gprVelocity.value, 0.0)) return;
    const double velocity = p.gprVelocity.value;
    const CProcessedGridLine* line = mng_->GetProcessedLine(0, 0);
    SMeasure deepest = mng_->GetMaxDepth(velocity);
    // By time, the greatest depth is turned into nanoseconds through the first line and kept from
    // going below 0. Without a line it stays a depth.
    if (p.sliceByTime && line)
        deepest =
            SMeasure(std::max(0.0, line->Depth2Time(deepest.Meters(), velocity)), UNIT_TYPE::NANOSECOND);
    // Limits that follow the data are replaced by the deepest value; a depth limit without
    // fullDepth or a maximum set by the user is only converted further down.
    if (v.fullDepth) v.depthLimit = deepest;
    if (!p.maxSliceDepthUser) p.maxSliceDepth = deepest;

    // With a time unit on display, depths are given in metres.
    const Enum<UNIT_TYPE> display =
        CMeasure::IsDistanceUnit(v.displayUnit) ? v.displayUnit : Enum<UNIT_TYPE>(UNIT_TYPE::METER);
    // Converts only when the kind of unit disagrees with the way of slicing, so calling
    // SyncDepthUnits again does not convert a value twice.
    auto convert = [&](SMeasure& m) {
        if (!line) return;
        const bool isTime = CMeasure::IsTimeUnit(m.units);
        if (p.sliceByTime && !isTime) {
            m = SMeasure(line->Depth2Time(m.Meters(), velocity), UNIT_TYPE::NANOSECOND);
        } else if (!p.sliceByTime && isTime) {
            const double metres = line->Time2Depth(m(UNIT_TYPE::NANOSECOND), velocity);
            // The inner measure yields the number in the display unit and the outer one labels it:
            // 2 metres shown in centimetres become 200 with the unit centimetre.
            m = SMeasure(SMeasure(metres, UNIT_TYPE::METER)(display), display);
        }
    };
    // A limit without a unit is a fraction of the maximum slice depth, as GetMaxSliceDepth reads
    // it, and must not be converted.
    if (v.depthLimit.units != UNIT_TYPE::NONE) convert(v.depthLimit);
    convert(p.maxSliceDepth);
}

void CDRNDoc::SetLineAutoGain(double attenuation, double startGain, double maxGain) {
    SProcessParams& p = settings_.process;
    // A value within the tolerance leaves the stored one exactly as it was, so rounding alone does
    // not change the record.
    if (!Approximately(p.secGainAuto.attenuation, attenuation)) p.secGainAuto.attenuation = attenuation;
    if (!Approximately(p.secGainAuto.startGain, startGain)) p.secGainAuto.startGain = startGain;
    if (!Approximately(p.secGainAuto.maxGain, maxGain)) p.secGainAuto.maxGain = maxGain;
    p.secGainAuto.valid = true;
    // The automatic gain has just been marked valid; saving the flag keeps the copy from marking
    // the active gain valid as well.
    const bool valid = p.secGain.valid;
    p.secGain = p.secGainAuto;
    p.secGain.valid = valid;
    p.autoGainPending = false;
}

void CDRNDoc::SetSliceAutoGain(double attenuation, double startGain, double maxGain) {
    SProcessParams& p = settings_.process;
    if (!Approximately(p.ampEqAttenuation, attenuation)) p.ampEqAttenuation = attenuation;
    if (!Approximately(p.ampEqMaxGain, maxGain)) p.ampEqMaxGain = maxGain;
    if (!Approximately(p.ampEqStartGain, startGain)) p.ampEqStartGain = startGain;
}

void CDRNDoc::RestoreCurrentSlice() {
    if (!mng_) return;
    if (GetCurrentSlice() < 0) SetCurrentSlice(0);
    if (mng_->Slices().empty()) {
        mng_->GetAvailableSlices();
        if (GetCurrentSlice() != 0) SetCurrentSlice(0);
        return;
    }
    // The slices are compared in the unit they are cut in: times when slicing by time, else depths.
    const bool byTime = settings_.process.sliceByTime;
    // The index may lie past the end of the list, so it is limited to the last slice before it is
    // used.
    const int current = std::min(GetCurrentSlice(), int(mng_->Slices().size()) - 1);
    const auto top = [byTime](const CProcessedGridLine::SSliceInfo& s) {
        return byTime ? s.time.x : s.depth.x;
    };
    // Kept as a number, because GetAvailableSlices may change the list it was read from.
    const double remembered = top(mng_->Slices()[size_t(current)]);
    mng_->GetAvailableSlices();
    const auto& slices = mng_->Slices();
    // If the remembered slice began at 1.5 m and the new ones begin at 0, 0.5 and 1.0 m, none
    // starts deeper and the last one, index 2, is selected. If no slices are left, this selects
    // -1.
    if (std::none_of(slices.begin(), slices.end(), [&](const auto& s) { return top(s) > remembered; }))
        SetCurrentSlice(int(slices.size()) - 1);
}

// ---- members and services ----

void CDRNDoc::SetCurrentSlice(int index) {
    // The range follows only an index that exists; for any other the index is stored and the range
    // keeps its former value.
    if (mng_ && index >= 0 && size_t(index) < mng_->Slices().size()) {
        const auto& slice = mng_->Slices()[size_t(index)];
        current_.currentSliceRange = settings_.process.sliceByTime ? slice.time : slice.depth;
    }
    current_.currentSlice = index;
    UpdateAllViews(kHintSliceSelected, index);
}

void CDRNDoc::SetCurrentLine(int line, int set) {
    current_.currentLine = line;
    current_.lineSet = set;
    // The cross-section views show the line.
    if (host_->HasCrossSectionView(*this)) UpdateAllViews(kHintLineSelected, line);
}

int CDRNDoc::ConvertToViewUnit(double& value, Enum<UNIT_TYPE>& unit) const {
    const Enum<UNIT_TYPE> display = settings_.view.displayUnit;
    if (CMeasure::IsTimeUnit(display)) return 0;
    if (!CMeasure::IsDistanceUnit(display)) return -1;
    if (CMeasure::IsDistanceUnit(unit)) {
        value = CMeasure::ConvertTo(value, unit, display);
        unit = display;
        return 1;
    }
    if (CMeasure::IsSpeedUnit(unit)) {
        // A speed unit packs its distance unit in the upper 16 bits and its time unit in the lower
        // 16. Only the distance is converted: 0.1 m/ns becomes 10 cm/ns.
        const Enum<UNIT_TYPE> distance = unit >> 16, time = (unit << 16) >> 16;
        value = CMeasure::ConvertTo(value, distance, display);
        unit = Enum<UNIT_TYPE>(int32_t(display) << 16 | int32_t(time));
        return 1;
    }
    return -1;
}

int CDRNDoc::ConvertToViewUnit(S2DMeasure& measure) const {
    // x is converted with a copy of the unit, because the call overwrites the unit it is given and
    // y still needs the old one. The second call then updates the measure's own unit.
    Enum<UNIT_TYPE> unit = measure.units;
    const int result = ConvertToViewUnit(measure.x, unit);
    if (result == 1) ConvertToViewUnit(measure.y, measure.units);
    return result;
}

int CDRNDoc::ConvertRectToViewUnit(SRectMeasure& rect) const {
    Enum<UNIT_TYPE> unit = rect.units;
    const int result = ConvertToViewUnit(rect.bottom, unit);
    if (result != 1) return result;
    // The copy is set back before each edge, as every conversion changes it. The top edge is
    // converted last with the rectangle's own unit, which makes the new unit take effect only when
    // all four numbers are done.
    unit = rect.units;
    ConvertToViewUnit(rect.left, unit);
    unit = rect.units;
    ConvertToViewUnit(rect.right, unit);
    ConvertToViewUnit(rect.top, rect.units);
    return result;
}

int CDRNDoc::GetVelocity(SMeasure& velocity) const {
    if (calibration_ != 0) {
        // While calibrating, the velocity being fitted.
        velocity = SMeasure(calibratedVelocity_, Enum<UNIT_TYPE>(int32_t(UNIT_TYPE::METER) << 16 |
                                                                 int32_t(UNIT_TYPE::NANOSECOND)));
        ConvertToViewUnit(velocity);
        return -1;
    }
    if (!CMeasure::IsSpeedUnit(settings_.process.gprVelocity.units)) return 0;
    velocity = settings_.process.gprVelocity;
    ConvertToViewUnit(velocity);
    return 1;
}

bool CDRNDoc::GetDataBounds(SRectMeasure& bounds, int set) {
    const SProcessParams& p = settings_.process;
    // Type 3 uses the stored rectangle and ignores the set; the other types are measured from the
    // lines.
    if (p.dataLimitType == 3) {
        bounds = p.dataLimit;
    } else if (!files_.Block() || !lines_.GetDataBounds(bounds, files_.Block(),
                                                        CJqlGprLines::EDataLimitType(p.dataLimitType), set)) {
        return false;
    }
    ConvertRectToViewUnit(bounds);
    return true;
}

SMeasure CDRNDoc::GetMaxSliceDepth(const SDRNSettings* settings) {
    const SDRNSettings& s = settings ? *settings : settings_;
    const SMeasure& limit = s.view.depthLimit;
    // A limit without a unit is a share of the maximum: 0.5 with a maximum of 4 m gives 2 m.
    if (limit.units == UNIT_TYPE::NONE)
        return SMeasure(limit.value * s.process.maxSliceDepth.value, s.process.maxSliceDepth.units);
    if (!s.view.fullDepth || !mng_) return limit;
    SMeasure result;
    if (CMeasure::IsDistanceUnit(s.process.maxSliceDepth.units)) {
        result = mng_->GetMaxDepth(s.process.gprVelocity.value);
    } else {
        // The lower half of the velocity's unit is its time unit, so the longest time is given in
        // the unit the velocity uses.
        const Enum<UNIT_TYPE> time = (s.process.gprVelocity.units << 16) >> 16;
        const SMeasure longest = mng_->GetMaxTime();
        result = CMeasure::IsTimeUnit(time) ? CMeasure::ConvertTo(longest, time) : longest;
    }
    // Only the document's own settings are turned into display units here; a caller that passes a
    // record gets the result unconverted.
    if (!settings) ConvertToViewUnit(result);
    return result;
}

void CDRNDoc::GetSiteInfoText(std::string& text) {
    CJQLXmlFile* file = files_.File();
    if (!file || !file->GetFileHnd()) {
        ShowMessage(kNoGridFileText);
        return;
    }
    auto dateOf = [file](const char* block, const char* child, int& value) {
        // The position in the file is saved and put back whatever the lookup finds, so other
        // readers do not notice the search. There must be no early return in between.
        file->PushPosition();
        file->GotoRootNode();
        // The string goes in as the attribute's name and comes back holding its value.
        std::string date = "date";
        bool ok = file->GotoChildNode(block) == 1 && file->GetSubNodeAttribute(date, child) == 1;
        int y = 0, m = 0, d = 0;
        ok = ok && ParseDate(date, y, m, d);
        file->PopPosition();
        // As one number in year, month, day order, dates compare correctly as integers: of
        // 20240315 and 20240310 the smaller is the earlier and is printed as 2024-03-10.
        value = ok ? y * 10000 + m * 100 + d : 0;
        return ok;
    };
    int job = 0, created = 0;
    const bool hasJob = dateOf("SiteDefinition", "Job", job);
    const bool hasCreated = dateOf("Data", "CreatedBy", created);
    if (!hasJob && !hasCreated) return;
    const int date = hasJob && hasCreated ? std::min(job, created) : hasJob ? job : created;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    text = buffer;
}

void CDRNDoc::ImportLinesGPSData() {
    if (!files_.Block()) return;
    const std::vector<SImportLine> lines = ListImportLines(*files_.Block());
    std::string report;
    try {
        report = Kordel::ImportLinesGPSData(gps_, lines, fs::path(path_).parent_path(),
                                            gpsSettings_.localWorld.mode);
    } catch (const std::bad_alloc&) {
        // Caught here, so running out of memory for GPS data costs only that data; otherwise
        // OnOpenDocument would abandon the whole grid.
        report += "\nMemory error loading GPS information";
    }
    if (report.empty()) return;
    host_->Log(report);
    if (report == gpsReportShown_) return;
    gpsReportShown_ = report;
    ShowMessage(report);
}

// ---- what the processed lines ask of the document ----

int CDRNDoc::ReadIniInt(const std::string& section, const std::string& key, int fallback) {
    return ini_ ? ini_->ReadIni(section, key, fallback) : fallback;
}

bool CDRNDoc::ReadIniBool(const std::string& section, const std::string& key, bool fallback) {
    return ini_ ? ini_->ReadLogical(section, key, fallback ? 1 : 0) : fallback;
}

void CDRNDoc::BeginBusy() {
    host_->BeginBusy();
}

void CDRNDoc::EndBusy(int levels) {
    host_->EndBusy(levels);
}

bool CDRNDoc::BusyCancelled() {
    return busyCancellable_ && host_->BusyCancelled();
}

void CDRNDoc::LoadPcd(const std::string& path, std::vector<double>& values) {
    LoadPcdReadings(path, values);
}

void CDRNDoc::ShowMessage(const std::string& text) {
    Box(text, Ui::EBoxIcon::kNone);
}

bool CDRNDoc::AskYesNo(const std::string& text) {
    // A question with Yes and No: a message box offers only Ok, so it could never be answered Yes.
    return Ask(text, Ui::EBoxIcon::kQuestion, Ui::kBoxYes | Ui::kBoxNo) == Ui::kBoxYes;
}

// ---- closing and the hand-over ----

namespace {

constexpr const char* kReadOnlyRetryText =
    "Saving changes failed because the file is read-only. Would you like to retry?\nAnswering no will "
    "close the application without saving.";
constexpr const char* kRetryText =
    "Saving changes failed.\nWould you like to retry?\nAnswering no will close the application without "
    "saving.";

}  // namespace

void CDRNDoc::BuildSliceBuilder() {
    fs::path program = host_->ProgramFolder();
    // The application's folder can only be asked for once an application object exists, hence the
    // test.
    if (program.empty() && QCoreApplication::instance())
        program = QCoreApplication::applicationDirPath().toStdString();
    // If no existing folder is found, the path is passed on as written.
    const fs::path colours = FindExistingPath(program / "COLMAP").value_or(program / "COLMAP");
    // The slice builder holds a raw pointer to the line source, so it has to go before the source
    // is replaced. The members are declared in the order that gives the same sequence on
    // destruction.
    slice_.reset();
    sliceLines_ = std::make_unique<CManagerLineSource>(mng_.get(), this);
    slice_ = std::make_unique<CSlice>(sliceLines_.get(), &settings_, colours.string());
}

Ui::EBoxButton CDRNDoc::Ask(const std::string& text, Ui::EBoxIcon icon, int buttons) {
    // Enter presses Yes, else Ok, as the program's boxes have always done.
    const Ui::EBoxButton enter = (buttons & Ui::kBoxYes) ? Ui::kBoxYes : Ui::kBoxOk;
    return host_->ShowBox({text, {}, icon, buttons, enter});
}

void CDRNDoc::Box(const std::string& text, Ui::EBoxIcon icon) {
    host_->ShowBox({text, {}, icon, Ui::kBoxOk, Ui::kBoxOk});
}

void CDRNDoc::WriteSliceHandOverFiles() {
    if (path_.empty()) return;
    // Without a builder or manager the folder writer is still called, with no slices to write.
    if (!slice_ || !mng_) {
        WriteSliceHandOverFolder(path_, nullptr);
        return;
    }
    SHandOverSlices slices;
    // Without data bounds the rectangle stays all zero, in metres.
    SRectMeasure bounds(0, 0, 0, 0, UNIT_TYPE::METER);
    GetDataBounds(bounds, -1);
    // GetDataBounds answers in display units, while the hand-over is given metres.
    slices.bounds = bounds.Convert(UNIT_TYPE::METER);
    slices.count = int(mng_->Slices().size());
    slices.thickness = EffectiveSliceThickness(settings_.process);
    slices.pcd = mng_->IsRangeAvailable();
    slices.draw = [this](int slice, ORLOCBitmap& bitmap) {
        return slice_->DrawSlice(slice, &bitmap, nullptr);
    };
    WriteSliceHandOverFolder(path_, &slices);
}

void CDRNDoc::OnCloseDocument() {
    // closed_ makes a second call do nothing, so neither the hand-over nor the retry questions
    // come twice.
    if (!ini_ || closed_) return;
    closed_ = true;
    if (!opened_) return;
    // The bounds describe the slices as they were before calibration switched them to time.
    if (calibration_ != 0) SwitchCalibrationDisplay(false);
    WriteSliceHandOverFiles();
    // The hand-over above is written for any opened grid; only the grid file depends on changed
    // settings.
    if (settingsUnchanged_) return;
    for (;;) {
        // Both are tried each time: one failing does not keep the other from its file.
        const int view = SaveViewDlgSettingsToJQL();
        const int process = SaveProcessingDlgParamsToJQL();
        if (view == 0 && process == 0) break;
        // One read-only answer is enough to choose the read-only text, even if the other save
        // failed differently.
        const bool readOnly = view == -202 || process == -202;
        if (Ask(readOnly ? kReadOnlyRetryText : kRetryText, Ui::EBoxIcon::kQuestion,
                Ui::kBoxYes | Ui::kBoxNo) != Ui::kBoxYes)
            break;
    }
}

bool CDRNDoc::SaveModified() {
    if (IsModified() && opened_) {
        // Has to run before OnCloseDocument: clearing settingsUnchanged_ is what makes the close
        // save the file with these GPS settings. A document that did not open just loses its
        // modified flag.
        SaveGPSSettingsToJQL(gpsSettings_, files_.File(), author_);
        settingsUnchanged_ = false;
    }
    SetModifiedFlag(false);
    return true;
}

void CDRNDoc::SwitchCalibrationDisplay(bool start) {
    if (start) {
        // Starting a second time without ending would overwrite the backup with the calibration's
        // own settings.
        backup_ = settings_;
        settings_.process.sliceByTime = true;
    } else {
        // Only the way of slicing is restored, so other settings changed during calibration stay.
        // SyncDepthUnits then turns the limits back to the matching kind of unit.
        settings_.process.sliceByTime = backup_.process.sliceByTime;
    }
    SyncDepthUnits();
}

}  // namespace Orlo::Kordel
