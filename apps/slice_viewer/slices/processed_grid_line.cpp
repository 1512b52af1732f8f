/*
 * Turns the trace files of one survey line into the buffers a slice view draws, through a chain of
 * levels each computed from an earlier one. LoadLineInfo has to succeed first: it sets the
 * folders, parameters, marks and trace count that the buffer sizes, conversions and stamps rest
 * on. GetLevelCdp then pulls a level from memory, from its cache file or from ProcessData, which
 * asks GetLevelCdp for its source and so walks back as far as the raw traces if it must. A
 * computed level frees its source and is saved under a stamp of the settings it depends on.
 * InvalidateData marks a level and those built on it as stale after a settings change.
 */
#include "apps/slice_viewer/slices/processed_grid_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "apps/slice_viewer/slices/processed_line_mng.h"
#include "legacy_chain/process_toolbox.h"
#include "legacy_chain/sample_stats.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"
#include "utils/core/work_probe.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"

namespace Orlo::Kordel {

namespace {

// Speed of the direct wave between the antennas. Recorded time counts from that wave's arrival, so
// the depth conversions add or subtract separation / speed.
constexpr double kLightSpeed = 0.2997925;  // m/ns
// Each trace carries 64 words of 16 bits before its samples. Unreduced buffers index them from -64
// to -1, so sample 0 is the first real amplitude.
constexpr int32_t kHeaderWords = 64;
// A compound unit code: the length unit in the upper 16 bits, the time unit in the lower.
const Enum<UNIT_TYPE> kMetresPerNs(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));

// Indexed by level number, so the order must follow the levels. The tags are part of the cache
// file names: with a changed tag, files already saved under the old one are no longer found.
const char* const kTags[CProcessedGridLine::kLevelCount] = {"Raw",   "Dewow", "BgrSub", "Migr",   "Envelo",
                                                            "AmpEq", "Reduc", "Slice",  "SecGain"};

/// Caches are read and written only in a real folder: a link in its place would send them, and their
/// removal, wherever it leads.
bool IsRealFolder(const std::filesystem::path& folder) {
    // symlink_status looks at the link itself rather than its target. A missing folder or a failed
    // query gives another type, so the answer is then false.
    std::error_code ec;
    return std::filesystem::symlink_status(folder, ec).type() == std::filesystem::file_type::directory;
}

// Compares bits, not values: a NaN equals itself, and 0.0 differs from -0.0.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
// Units must agree too, so 1 m and 100 cm count as different.
bool SameBits(const SMeasure& a, const SMeasure& b) {
    return SameBits(a.value, b.value) && a.units == b.units;
}

/// Reads exactly `size` bytes of the file into `out`; false when the file cannot be opened, is not of
/// that length, or cannot be read whole.
bool ReadExact(const std::filesystem::path& path, void* out, int64_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The length is taken from the open descriptor, so the file measured is the file read even if
    // the name is replaced meanwhile.
    bool ok = ::fstat(fd, &st) == 0 && int64_t(st.st_size) == size;
    char* p = static_cast<char*>(out);
    for (int64_t left = size; ok && left > 0;) {
        // One read may return fewer bytes than asked, hence the loop. Getting none means the file
        // ended early, which counts as failure just as an error does.
        const ssize_t n = ::read(fd, p, size_t(std::min<int64_t>(left, int64_t(1) << 30)));
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= n;
    }
    ::close(fd);
    return ok;
}

/// A view of the samples of a trace-by-trace buffer in the chain's layout (samples along axis 0,
/// headers left out).
bool SampleView(ClvrDataPtr& view, ClvrDataPtr& buffer) {
    // The axes are turned only while the view is taken. The second swap comes before the result is
    // returned, so the buffer gets its trace-by-trace shape back on failure too. The caller
    // releases the view.
    CdpSwapAxes(&buffer, 0, 1);
    const bool ok = CdpSelectDT1(&view, 'T', &buffer) == 1;
    CdpSwapAxes(&buffer, 0, 1);
    return ok;
}

/// The same bytes, the same trace-by-trace shape.
void CopyLevel(ClvrDataPtr& target, const ClvrDataPtr& source) {
    // Copies the whole block, trace headers included. The smaller size bounds the copy, so neither
    // block is overrun.
    const int64_t n = std::min<int64_t>(target.block->size, source.block->size);
    std::memcpy(target.block->memory, source.block->memory, size_t(n));
}

// 17 significant digits tell any two different finite doubles apart, so the smallest change of a
// setting changes the stamp.
std::string Number(double v) {
    return NumberText::General(v, 17);
}

// The unit code goes in as well: the same number in another unit is another setting.
std::string Quantity(const SMeasure& m) {
    return Number(m.value) + "/" + std::to_string(m.units.Value());
}

}  // namespace

// Serves two tests in SaveParameters: whether the parameters are still the defaults, and whether a
// further file of the line agrees with the first.
bool CProcessedGridLine::SGPRParam::SameAs(const SGPRParam& o) const {
    return SameBits(leading, o.leading) && SameBits(stepSize, o.stepSize) && samples == o.samples &&
           SameBits(timeZero, o.timeZero) && SameBits(samplingInterval, o.samplingInterval) &&
           SameBits(antennaSeparation, o.antennaSeparation) && SameBits(frequency, o.frequency) &&
           SameBits(trailing[0], o.trailing[0]) && SameBits(trailing[1], o.trailing[1]);
}

const char* CProcessedGridLine::LevelTag(int level) {
    return level >= 0 && level < kLevelCount ? kTags[level] : "";
}

// Codes 1 and 2 come from LoadLineInfo itself; 3 to 8 are SaveParameters' results 1 to 6 raised by
// 2. A bad frequency, for instance, is 3 there and 5 here. Code 9, too few marks, takes the
// default text.
std::string CProcessedGridLine::LoadErrorText(int code) {
    switch (code) {
        case 1:
            return "Error Retrieving XML Line Information";
        case 2:
            return "Error Retrieving XML File Information";
        case 3:
            return "Invalid Antenna separation";
        case 4:
            return "Invalid Trace Sample Count";
        case 5:
            return "Invalid Frequency";
        case 6:
            return "Invalid Time between samples";
        case 7:
            return "Invalid Time Zero Point";
        case 8:
            return "Collected GPR Parameters does not match with the other File parameters";
        default:
            return "Error Loading Data Set";
    }
}

CProcessedGridLine::CProcessedGridLine(ISliceDocument* document, CProcessedLineMng* manager,
                                       const CJqlDataBlockInterface_V110* dataBlock, int gridIndex,
                                       int lineIndex, ELineType type)
    : document_(document),
      manager_(manager),
      dataBlock_(dataBlock),
      lineIndex_(lineIndex),
      gridIndex_(gridIndex),
      lineType_(type) {
    // Levels start as valid but not in memory, so the first request tries the cache file before
    // computing. LoadLevelData's stamp check decides whether that file still fits.
    cacheValid_.fill(true);
    inMemory_.fill(false);
    // Unless the settings say otherwise, only levels 3, 7 and 8 (migration, slices and line gain)
    // are kept on disk.
    for (int i = 0; i < kLevelCount; ++i)
        keepFile_[size_t(i)] =
            document_->ReadIniBool("General", "TempFiles" + std::to_string(i), i == 3 || i == 7 || i == 8);
    // A bit set read by IsCached: bit 0 turns caching on, bit 2 keeps the file of every level
    // after raw whatever keepFile_ says. The default 3 has bit 0 set and bit 2 clear.
    tempFiles_ = document_->ReadIniInt("General", "TempFiles", 3);
}

// Frees the buffers the line owns. The document, manager and data block are borrowed pointers and
// must outlive the line.
CProcessedGridLine::~CProcessedGridLine() {
    CdpRelease(&avgTrace_);
    for (ClvrDataPtr& level : levels_) CdpRelease(&level);
    CdpRelease(&pcd_);
    CdpRelease(&reducedPcd_);
}

// ---- loading ----

int CProcessedGridLine::LoadLineInfo(const std::filesystem::path& gridFilePath) {
    // Comes before the files are looked at, because DataFile resolves their names against the grid
    // folder set here.
    SetupTempDir(gridFilePath);
    if (!dataBlock_) return 1;
    CJqlDataBlockInterface::SLineInfo line;
    if (!dataBlock_->GetLine(line, lineIndex_, gridIndex_, lineType_, 0)) return 1;
    fileCount_ = dataBlock_->GetFileCount(lineIndex_, gridIndex_, lineType_, 1);
    // The marks of every data file, each counted from the line's first trace: the line's extent, its
    // direction and its reduced trace count all come from them.
    positions_.clear();
    // Traces counted in the files so far, which is the line-wide index of the next file's first
    // trace. It is 64 bits wide so that the sum can be checked before it is narrowed to int.
    int64_t first = 0;
    dataStamp_.clear();
    for (int f = 0; f < fileCount_; ++f) {
        CJqlDataBlockInterface::SFileInfo info;
        if (dataBlock_->GetFileInfo(info, f, lineIndex_, lineType_, gridIndex_, 1) <= 0) return 2;
        // LoadRawData skips the same files. The two loops must agree, or the marks would point at
        // the wrong traces.
        if (!CJqlDataBlockInterface_V110::IsGPRData(info.extension)) continue;
        if (const int r = SaveParameters(info); r != 0) return r + 2;
        for (int32_t p = 0; p < info.positionCount && info.positions; ++p) {
            const auto& e = info.positions[p];
            // A normalized position of 0 to 1 spans the file's first to last trace. For a file of
            // 101 traces after one of 200, position 0.5 gives 200 + 0.5 * 100 = trace 250.
            positions_.push_back({S2DMeasure(e.m_X, e.m_Y, e.m_Units),
                                  double(first) + e.m_NormalizedFilePos * (info.dim2 - 1)});
        }
        first += std::max(info.dim2, 0);
        std::error_code ec;
        // Size and modification time of each trace file go into the stamp of every cached level,
        // so replacing a trace file makes the saved levels stale.
        const std::filesystem::path dt1 = DataFile(info.path, ".DT1");
        const auto size = dt1.empty() ? 0 : std::filesystem::file_size(dt1, ec);
        const auto time =
            dt1.empty() ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(dt1, ec);
        dataStamp_ +=
            std::to_string(ec ? 0 : size) + ":" + std::to_string(time.time_since_epoch().count()) + ";";
    }
    if (first > INT32_MAX) return 2;
    traceCount_ = int(first);
    // A line needs a start and an end to be placed at all.
    if (positions_.size() < 2) return 9;
    // One row of samples for the line's mean trace. The dewow level fills it, and it is cached in
    // a file of its own beside that level's.
    CdpRelease(&avgTrace_);
    if (param_.samples > 0 && !CdpAllocate(&avgTrace_, 2, 0, param_.samples - 1, 0, 0, 0, 0, 1)) return 2;
    double start = 0, end = 0, cross = 0;
    GetStartEndPositions(start, end, cross, false);
    // A line recorded towards falling coordinates is turned round. Only the marks can be turned
    // now; reversed_ tells LoadRawData to turn the traces once they are read.
    if (end < start) {
        ReverseLinePoints();
        reversed_ = true;
    }
    // Needs the trace count, so it comes after the loop over the files. Readings are optional and
    // their absence is no error.
    LoadPcdData();
    return 0;
}

// Checks one file's settings and returns 0, or 1 to 6 for the first check that fails. The first
// accepted file sets the line's parameters; each later one must match them bit for bit, since all
// files share one buffer and one time scale.
int CProcessedGridLine::SaveParameters(const CJqlDataBlockInterface::SFileInfo& info) {
    SGPRParam p;
    const bool fresh = param_.SameAs(SGPRParam{});
    const CJqlSettingsBlock_V110* s = info.settings;
    // Must stay the first check: a null settings block gives a separation of 0 and is refused
    // here, which is what allows s to be used without a test further down.
    p.antennaSeparation = CalculateAntennaSepatation(s);
    if (p.antennaSeparation.value < 1e-6) return 1;
    p.samples = info.dim1;
    if (p.samples < 1) return 2;
    p.frequency = s->frequency;
    // Written as a negated comparison so that a NaN is refused too; the checks of the interval and
    // time zero work the same way.
    if (!(p.frequency >= 1e-6)) return 3;
    p.samplingInterval = SMeasure(s->sampleInterval, UNIT_TYPE::NANOSECOND);
    if (!(s->sampleInterval >= 1e-6)) return 4;
    p.timeZero = s->timeZero;
    if (!(p.timeZero >= 0)) return 5;
    p.stepSize = s->stepSize;
    if (fresh)
        param_ = p;
    else if (!p.SameAs(param_))
        return 6;
    return 0;
}

// Straight-line distance from transmitter to receiver over all three axes. Missing settings give
// 0, which SaveParameters refuses.
SMeasure CProcessedGridLine::CalculateAntennaSepatation(const CJqlSettingsBlock_V110* s) {
    if (!s) return SMeasure(0.0, UNIT_TYPE::METER);
    const double dx = s->transmitter.x - s->receiver.x, dy = s->transmitter.y - s->receiver.y,
                 dz = s->transmitter.z - s->receiver.z;
    return SMeasure(std::sqrt(dx * dx + dy * dy + dz * dz), UNIT_TYPE::METER);
}

void CProcessedGridLine::SetupTempDir(const std::filesystem::path& gridFilePath) {
    // The folder itself is made when the first cache file is written: with caching off nothing is.
    gridFolder_ = gridFilePath.parent_path();
    // A grid file named without a folder lies in the current directory; "." keeps the joins and
    // containment checks working on a real folder.
    if (gridFolder_.empty()) gridFolder_ = ".";
    gridStem_ = gridFilePath.stem().string();
    tempFolder_ = gridFolder_ / "temp";
}

std::filesystem::path CProcessedGridLine::DataFile(const std::string& stored, const char* extension) const {
    // The grid file is outside input: the name it gives (with the folder of the line, where the project's
    // import puts each line) is taken below the grid's own folder and nowhere else, whatever its case.
    if (!IsStoredNameContained(stored)) return {};
    // Only the last part of the name is tested here: it must be a real file name, not a reference
    // to a folder. An empty path is the answer for each refused name, so callers must test for it.
    const std::string name = StoredFileName(stored);
    if (name.empty() || name == "." || name == "..") return {};
    const auto joined = CheckedJoin(gridFolder_, stored + extension);
    if (!joined) return {};
    const std::filesystem::path found = ResolveExistingPath(*joined);
    // A file found under another spelling is taken only when it lies inside the grid's folder.
    // Otherwise the joined path is returned as written, whether or not such a file exists, so
    // callers still have to check that.
    return found == *joined || IsInsideFolder(gridFolder_, found) ? found : *joined;
}

// Uses the line's first file only and returns its path without extension, or an empty string when
// there is no data block or the name is refused.
std::string CProcessedGridLine::GetDataFilePath() const {
    if (!dataBlock_) return {};
    CJqlDataBlockInterface::SFileInfo info;
    if (dataBlock_->GetFileInfo(info, 0, lineIndex_, lineType_, gridIndex_, 1) <= 0) return {};
    // The pair's stem, as its trace file is spelled on disk. The stem itself names no file: looking it up
    // would read the whole folder for every line of the grid and find nothing.
    std::filesystem::path dt1 = DataFile(info.path, ".DT1");
    return dt1.empty() ? std::string() : dt1.replace_extension().string();
}

// Returns a default-constructed record when there is no data block. The result of the lookup is
// not passed on, so a caller can't tell a failed one from the record alone.
CJqlDataBlockInterface::SLineInfo CProcessedGridLine::GetLineInfo() const {
    CJqlDataBlockInterface::SLineInfo info;
    if (dataBlock_) dataBlock_->GetLine(info, lineIndex_, gridIndex_, lineType_, 0);
    return info;
}

// ---- buffers ----

bool CProcessedGridLine::AllocateData(EProcessLevel level, bool zeroFill) {
    // Reduced and slice levels have one row per reduced trace and no headers; the others have one
    // row per recorded trace with its 64 header words in front.
    const bool reduced = level == eReduc || level == eSlice;
    const int64_t rows = reduced ? ReducedTraceCount() : traceCount_;
    const int64_t length = level == eReduc   ? param_.samples
                           : level == eSlice ? GetAvailableSlices(nullptr)
                                             : int64_t(param_.samples) + kHeaderWords;
    // With 512 samples the axis runs from -64 to 511 and a row takes 1152 bytes. Up to 1,864,135
    // such rows stay within the 2^31 - 1 bytes allowed below.
    const int32_t first = reduced ? 0 : -kHeaderWords;
    // DeleteData frees a buffer only when it is marked as in memory. The release after it covers a
    // block that was allocated but not marked, such as one whose computation did not finish.
    DeleteData(level);
    ClvrDataPtr& p = levels_[level];
    CdpRelease(&p);
    // Sizes come from the grid file: counted in 64 bits and refused beyond what one block holds.
    const bool fits = rows > 0 && length > 0 && rows * length * 2 <= INT32_MAX;
    // Allocated in the chain's layout, then turned so that axis 0 runs over the traces.
    if (!fits || !CdpAllocate(&p, 2, first, int32_t(first + length - 1), 0, int32_t(rows - 1), 0, 0,
                              zeroFill ? 1 : 0)) {
        document_->ShowMessage("Error allocating memory for CDP.");
        return false;
    }
    // From here axis 0 is the trace and axis 1 the sample or slice. The level is not marked as in
    // memory yet; that is left to the code that fills it.
    CdpSwapAxes(&p, 0, 1);
    CdpSetPosAt(&p, -1);
    return true;
}

// Leaves cacheValid_ alone: a level dropped from memory is still good, and the next request reads
// its file or, without one, computes it again.
void CProcessedGridLine::DeleteData(EProcessLevel level) {
    if (inMemory_[level]) CdpRelease(&levels_[level]);
    inMemory_[level] = false;
}

// Swaps whole rows from both ends towards the middle, so each trace's header moves with its
// samples. The stride is in bytes, hence the halving to 16-bit words; the middle row of an odd
// count stays put.
void CProcessedGridLine::ReverseLine() {
    ClvrDataPtr& p = levels_[eRaw];
    const int64_t row = p.view.axes[0].stride / 2;
    auto* data = static_cast<int16_t*>(p.view.data);
    for (int64_t i = 0, j = int64_t(traceCount_) - 1; i < j; ++i, --j)
        std::swap_ranges(data + i * row, data + (i + 1) * row, data + j * row);
}

void CProcessedGridLine::ReverseLinePoints() {
    if (positions_.empty()) return;
    double start = 0, end = 0, cross = 0;
    GetStartEndPositions(start, end, cross, false);
    // The marks are changed in place, so the ends, which come in metres, are first converted to
    // the unit of the first mark. All marks are taken to share that unit.
    const Enum<UNIT_TYPE> unit = positions_.front().position.units;
    start = CMeasure::ConvertTo(start, UNIT_TYPE::METER, unit);
    end = CMeasure::ConvertTo(end, UNIT_TYPE::METER, unit);
    const double step = param_.stepSize(unit);
    for (SPosition& p : positions_) {
        // Mirrors the coordinate the line runs along: x for type 2, y otherwise. On a line from 10
        // m to 0 m with a step of 0.1 m, 10 becomes -0.1 and 0 becomes 9.9, so the coordinates now
        // rise.
        if (lineType_ == 2)
            p.position.x = start + end - p.position.x - step;
        else
            p.position.y = start + end - p.position.y - step;
        p.trace = (traceCount_ - 1) - p.trace;
    }
}

// ---- geometry and conversions ----

void CProcessedGridLine::GetStartEndPositions(double& start, double& end, double& cross, bool reduced) const {
    // Gives the line's ends and its fixed coordinate in metres, from the first and last mark; all
    // three are 0 without marks.
    start = end = cross = 0;
    if (positions_.empty()) return;
    const S2DMeasure& a = positions_.front().position;
    const S2DMeasure& b = positions_.back().position;
    const double ax = a.X(UNIT_TYPE::METER), ay = a.Y(UNIT_TYPE::METER), bx = b.X(UNIT_TYPE::METER),
                 by = b.Y(UNIT_TYPE::METER);
    // The direction is read from the marks, not from the line type: when y changes the line runs
    // along y. From (2, 0) to (2, 50) this gives start 0, end 50 and cross 2.
    if (!ApproximatelyEqualDbl(ay, by)) {
        start = ay;
        end = by;
        cross = ax;
    } else {
        start = ax;
        end = bx;
        cross = ay;
    }
    // Moves the end to a whole number of reduced traces. ReducedTraceCount calls back with
    // `reduced` false, which keeps the two from calling each other without end.
    if (reduced) end = start + Params().sliceResolution.Meters() * ReducedTraceCount();
}

int CProcessedGridLine::ReducedTraceCount() const {
    const double resolution = Params().sliceResolution.Meters();
    // No resolution chosen yet: nothing to reduce to (and nothing to divide by).
    if (!(resolution > 0)) return 0;
    double start = 0, end = 0, cross = 0;
    GetStartEndPositions(start, end, cross, false);
    // The last trace counts for a full step. From 0 to 10 m with a step of 0.1 m and a resolution
    // of 0.05 m, 10.1 / 0.05 gives 202 traces. A count too large for an int becomes 0, which
    // AllocateData refuses.
    const double n = Round(std::fabs((end + param_.stepSize.Meters() - start) / resolution), 0);
    return n > INT32_MAX ? 0 : int(n);
}

// The widest trace spacing between neighbouring marks, and at least the mean spacing of the whole
// line. Marks at 0, 5 and 10 m on traces 0, 40 and 100 have a mean of 0.1 m, but 5 / 40 = 0.125 m
// is returned.
SMeasure CProcessedGridLine::GetMaxResolution() const {
    if (positions_.size() < 2) return SMeasure(0.0, UNIT_TYPE::METER);
    const Enum<UNIT_TYPE> unit = positions_.front().position.units;
    const auto coordinate = [&](const SPosition& p) { return lineType_ == 2 ? p.position.x : p.position.y; };
    const auto d = [&](const SPosition& a, const SPosition& b) {
        return (coordinate(b) - coordinate(a)) / (b.trace - a.trace);
    };
    const SPosition& first = positions_.front();
    const SPosition& last = positions_.back();
    if (!(last.trace > first.trace)) return SMeasure(0.0, unit);
    double result = d(first, last);
    for (size_t i = 1; i < positions_.size(); ++i)
        if (positions_[i].trace - positions_[i - 1].trace > 0)
            result = std::max(result, d(positions_[i - 1], positions_[i]));
    return SMeasure(result, unit);
}

// Depth in metres of the index just past the last sample. A velocity of 0 stands for the
// document's.
SMeasure CProcessedGridLine::GetMaxDepth(double velocity) const {
    return SMeasure(SampleIdx2Depth(param_.samples, velocity), UNIT_TYPE::METER);
}

// Times of the first and last sample; either pointer may be null when that end is not wanted.
void CProcessedGridLine::GetTimeRange(double* lastTime, double* firstTime) const {
    if (firstTime) *firstTime = SampleIdx2Time(0);
    if (lastTime) *lastTime = SampleIdx2Time(param_.samples - 1);
}

// Zero means the document's velocity, converted to metres per nanosecond. Other values are
// returned unchanged and must already be in that unit.
double CProcessedGridLine::VelocityOrDocument(double v) const {
    if (!ApproximatelyEqualDbl(v, 0.0)) return v;
    const SMeasure& g = Params().gprVelocity;
    return CMeasure::ConvertTo(g.value, g.units, kMetresPerNs);
}

// Time zero is a sample number counted from 1 and may be fractional. With time zero 20.5 and an
// interval of 0.4 ns, index 19.5 is 0 ns and index 0 is -7.8 ns.
double CProcessedGridLine::SampleIdx2Time(double i) const {
    return (i + 1 - param_.timeZero) * param_.samplingInterval.value;
}

// The exact inverse of SampleIdx2Time. The result may be fractional, negative or past the last
// sample, so callers clip it.
double CProcessedGridLine::Time2SampleIdx(double t) const {
    return param_.timeZero - 1 + t / param_.samplingInterval.value;
}

// The wave goes down and up along two slanted legs, as the antennas stand s apart. At 0.4 m depth,
// with s 0.6 m and 0.1 m/ns, each leg is 0.5 m and the trip 10 ns. The direct wave needs about 2
// ns, so the echo comes about 8 ns after time zero.
double CProcessedGridLine::Depth2SampleIdx(double d, double velocity) const {
    const double v = VelocityOrDocument(velocity), s = param_.antennaSeparation.Meters();
    const double twoWay = 2 * std::sqrt(d * d + (s / 2) * (s / 2)) / v;
    return param_.timeZero - 1 + (twoWay - s / kLightSpeed) / param_.samplingInterval.value;
}

// Goes through the sample index, so depth and time share one definition of time zero; Time2Depth
// does the same the other way.
double CProcessedGridLine::Depth2Time(double d, double velocity) const {
    return SampleIdx2Time(Depth2SampleIdx(d, velocity));
}

// Inverse of Depth2SampleIdx. About 8 ns after time zero plus 2 ns for the direct wave is a 10 ns
// trip; at 0.1 m/ns half of it is 0.5 m, and with half the separation 0.3 m the depth is 0.4 m.
double CProcessedGridLine::SampleIdx2Depth(double i, double velocity) const {
    const double v = VelocityOrDocument(velocity), s = param_.antennaSeparation.Meters();
    const double t = (i + 1 - param_.timeZero) * param_.samplingInterval.value + s / kLightSpeed;
    const double h = v * t / 2, a = s / 2;
    // When half the path is shorter than half the separation, no reflector can explain the time.
    // The result is then -DBL_MAX, which makes GetAvailableSlices find no slices.
    const double e = (t < 0 || a * a > h * h) ? -DBL_MAX : std::sqrt(h * h - a * a);
    return (t > 0 || e < 0) ? e : -e;
}

double CProcessedGridLine::Time2Depth(double t, double velocity) const {
    return SampleIdx2Depth(Time2SampleIdx(t), velocity);
}

// ---- slices ----

int CProcessedGridLine::GetAvailableSlices(std::vector<SSliceInfo>* table) const {
    // With a null table only the count is wanted and a local list is filled instead. The list is
    // cleared before the first early return, so a caller's table is empty whenever the count is 0.
    std::vector<SSliceInfo> local;
    std::vector<SSliceInfo>& out = table ? *table : local;
    out.clear();
    const SProcessParams& p = Params();
    if (ApproximatelyEqualDbl(p.gprVelocity.value, 0.0)) return 0;
    double end = 0, thickness = 0;
    if (!p.sliceByTime) {
        // Slices stop at the end of the data or at the chosen maximum, whichever comes first.
        end = std::min(SampleIdx2Depth(param_.samples, 0), p.maxSliceDepth.Meters());
        thickness = p.sliceThickness.Meters();
    } else {
        // In time mode the same settings are taken as nanoseconds, so their plain values are used
        // without a length conversion.
        end = std::min(SampleIdx2Time(param_.samples), p.maxSliceDepth.value);
        thickness = p.sliceThickness.value;
    }
    const double o = p.sliceOverlap / 100;
    // A slice needs a thickness, and slices that overlap wholly never advance.
    if (!(thickness > 0) || !(o < 1)) return 0;
    // The first slice takes one thickness, each further one only the part that does not overlap.
    // For 2 m, a thickness of 0.5 m and 50 % overlap: (1.5 / 0.5) / 0.5 + 1 = 7 slices, with tops
    // from 0 to 1.5 m.
    const double count = ((end - thickness) / thickness) / (1 - o) + 1;
    // The bounds are tested before the cast, since an out-of-range or NaN value can't be converted
    // to int. Outside them there are no slices.
    const int n = count >= 1 && count < 1e7 ? int(count) : 0;
    double top = 0;
    for (int k = 0; k < n; ++k) {
        const double bottom = top + thickness;
        SSliceInfo e;
        if (!p.sliceByTime) {
            e.depth = S2DMeasure(top, bottom, UNIT_TYPE::METER);
            // Both forms are stored whichever one the slices were laid out in, because Slice reads
            // only the times.
            e.time = S2DMeasure(Depth2Time(top, 0), Depth2Time(bottom, 0), UNIT_TYPE::NANOSECOND);
        } else {
            e.depth = S2DMeasure(Time2Depth(top, 0), Time2Depth(bottom, 0), UNIT_TYPE::METER);
            e.time = S2DMeasure(top, bottom, UNIT_TYPE::NANOSECOND);
        }
        out.push_back(e);
        // Steps back by the overlap: with a thickness of 0.5 and half overlap, a bottom at 0.5
        // puts the next top at 0.25.
        top = bottom - thickness * o;
    }
    return int(out.size());
}

// Gives each trace of each slice the mean of the samples in the slice's time window. The smaller
// of the source's and target's ranges is used on both axes, so a difference in size reads and
// writes nothing outside either buffer.
bool CProcessedGridLine::Slice(const ClvrDataPtr* source, ClvrDataPtr* target) const {
    std::vector<SSliceInfo> table;
    GetAvailableSlices(&table);
    const ClvrDataView& s = source->view;
    const ClvrDataView& t = target->view;
    const int32_t traces = std::min(s.axes[0].last - s.axes[0].first, t.axes[0].last - t.axes[0].first) + 1;
    const int32_t slices = std::min<int32_t>(int32_t(table.size()), t.axes[1].last - t.axes[1].first + 1);
    const int32_t lastSample = s.axes[1].last;
    for (int32_t k = 0; k < slices; ++k) {
        int32_t s0 = int32_t(Time2SampleIdx(table[size_t(k)].time.x));
        int32_t s1 = int32_t(Time2SampleIdx(table[size_t(k)].time.y));
        // A slice thinner than one sample would otherwise have an empty window; it takes the
        // single sample at its top.
        if (s0 == s1) s1 = s0 + 1;
        // The divisor is the window's width before clipping, so samples beyond the data count as
        // zero. For a window of 500 to 520 with the last sample at 511, 12 samples are summed and
        // divided by 20.
        const int32_t m = s1 - s0;
        s1 = std::min(s1, lastSample + 1);
        const int32_t from = std::max(s0, s.axes[1].first);
        for (int32_t r = 0; r < traces; ++r) {
            const char* row = static_cast<const char*>(s.data) + intptr_t(r) * s.axes[0].stride;
            int32_t sum = 0;
            for (int32_t i = from; i < s1; ++i)
                sum +=
                    *reinterpret_cast<const int16_t*>(row + intptr_t(i - s.axes[1].first) * s.axes[1].stride);
            *reinterpret_cast<int16_t*>(static_cast<char*>(t.data) + intptr_t(r) * t.axes[0].stride +
                                        intptr_t(k) * t.axes[1].stride) = int16_t(m > 0 ? sum / m : 0);
        }
    }
    return true;
}

// ---- per-trace values ----

void CProcessedGridLine::LoadPcdData() {
    const std::string path = GetDataFilePath();
    if (path.empty()) return;
    // Most lines have no readings: a header asked for by a case-blind lookup would read the whole
    // folder for each of them, which grows with the square of the lines.
    if (manager_ && !manager_->ListedIgnoringCase(path + ".HD")) return;
    std::vector<double> values;
    document_->LoadPcd(path, values);
    if (values.empty() || traceCount_ <= 0) return;
    CdpRelease(&pcd_);
    if (!CdpAllocate(&pcd_, 2, 0, traceCount_ - 1, 0, 0, 0, 0, 1)) return;
    auto* out = static_cast<int16_t*>(pcd_.view.data);
    // Fewer readings than traces leave the remaining traces at 0, as the row was allocated filled
    // with zeros; surplus readings are ignored.
    const size_t n = std::min(values.size(), size_t(traceCount_));
    pcdMin_ = INT_MAX;
    pcdMax_ = INT_MIN;
    for (size_t i = 0; i < n; ++i) {
        // Readings lose their fraction and are clamped to 16 bits: 12.9 becomes 12 and 40000
        // becomes 32767. The range below is taken from these stored values.
        const double v = std::trunc(values[i]);
        const int k = int(std::clamp(v, -32768.0, 32767.0));
        out[i] = int16_t(k);
        pcdMin_ = std::min(pcdMin_, k);
        pcdMax_ = std::max(pcdMax_, k);
    }
}

bool CProcessedGridLine::BuildReducedPcd() {
    const int n = ReducedTraceCount();
    if (n <= 0 || !HasPcdData()) return false;
    // Only the length is compared, so calling this again is cheap while the number of reduced
    // traces stays the same.
    if (reducedPcd_.view.data && reducedPcd_.view.axes[0].last + 1 == n) return true;
    CdpRelease(&reducedPcd_);
    if (!CdpAllocate(&reducedPcd_, 2, 0, n - 1, 0, 0, 0, 0, 1)) {
        document_->ShowMessage("Error allocating memory for CDP.");
        return false;
    }
    CCdpProcessToolbox::CdpAverageReduction(reducedPcd_, pcd_, 0);
    return true;
}

void CProcessedGridLine::GetPcdRange(int& minimum, int& maximum) const {
    minimum = pcdMin_;
    maximum = pcdMax_;
}

// ---- levels ----

ClvrDataPtr* CProcessedGridLine::GetLevelCdp(int level, int& steps, int pcd) {
    // Returns the buffer of a level, or null when it can't be had. The line keeps ownership, and
    // the pointer is good only until a level computed from it frees it or the level itself is
    // computed again. A nonzero `pcd` asks for the per-trace readings instead, reduced ones for
    // the slice level.
    if (pcd) {
        if (level == eSlice) {
            if (!reducedPcd_.view.data) BuildReducedPcd();
            return reducedPcd_.view.data ? &reducedPcd_ : nullptr;
        }
        return HasPcdData() ? &pcd_ : nullptr;
    }
    bool forced = false;
    // Adding kForced to the level number asks for a fresh computation even when memory or the
    // cache file has a good copy.
    if (level >= kForced) {
        forced = true;
        level -= kForced;
    }
    if (level < 0 || level >= kLevelCount) return nullptr;
    const auto l = EProcessLevel(level);
    // While the automatic gain is still to be found, any stored line gain was made with older
    // values, so both memory and file are passed over.
    const bool pending = l == eSecGain && Params().autoGainPending;
    if (cacheValid_[l] && inMemory_[l] && !forced && !pending) return &levels_[l];
    bool failed = false;
    if (cacheValid_[l] && !forced && !pending) failed = !LoadLevelData(l);
    if (!cacheValid_[l] || failed || forced || pending) {
        // Raw traces are read, not computed. Stopping here also ends the walk back through the
        // sources.
        if (l == eRaw) return nullptr;
        if (!ProcessData(l, steps)) return nullptr;
    }
    // Set only once the data are in place, so a failed attempt is tried again at the next request.
    cacheValid_[l] = true;
    inMemory_[l] = true;
    return &levels_[l];
}

// Computes one level from its source and adds 1 to `steps` for each level it starts on, sources
// included. Returns false when a needed setting is missing, the source can't be had or memory runs
// out.
bool CProcessedGridLine::ProcessData(EProcessLevel level, int& steps) {
    if (level == eRaw) return true;
    const SProcessParams& live = Params();
    const bool hasVelocity = !ApproximatelyEqualDbl(live.gprVelocity.value, 0.0);
    const bool hasResolution = live.sliceResolution.value > 0;
    // Checked before any source is asked for, so a level that can't be made does not set off the
    // whole chain. Migration needs its velocity here even when it is switched off.
    if (level == eSlice && (!live.sliceProcessing || !hasResolution || !hasVelocity)) return false;
    if (level == eReduc && !hasResolution) return false;
    if (level == eMigr && !hasVelocity) return false;
    ClvrDataPtr* background = nullptr;
    // The manager's calls come before the source pointer is taken, because computing another level
    // of this line can free the buffer it would point to.
    if (level == eBgrSub && live.backgroundSubtraction && !live.backgroundSubtractionLocal) {
        background = manager_->GetAvgTrace(steps);
        if (!background) return false;
    }
    if (level == eAmpEq && live.amplitudeEqualization && live.ampEqMode == 0)
        manager_->AutoSetSliceGain(steps);
    // A pending automatic gain is computed here, once: its computing clears the pending flag.
    if (level == eSecGain && live.gain && live.gainMode == 0 &&
        (!live.secGainAuto.valid || live.autoGainPending))
        manager_->AutoSetLineGain(steps);

    // Levels follow each other by number, except the line gain, which branches off the
    // background-subtracted data. With nothing stored, asking for slices therefore runs through
    // the six levels between and the raw traces.
    const auto sourceLevel = level == eSecGain ? eBgrSub : EProcessLevel(level - 1);
    ClvrDataPtr* source = GetLevelCdp(sourceLevel, steps, 0);
    if (!source) return false;
    // The level is worked out from one copy of the settings, taken once its source and automatic gains
    // are in place: a dialog's preview that changes the document's settings meanwhile (its events run
    // while the busy window asks for a cancel) cannot mix two settings into one level.
    const SProcessParams p = live;
    NoteWork(EWork::kLevelComputation);
    ++steps;
    document_->BeginBusy();
    if (!AllocateData(level)) return false;
    ClvrDataPtr& out = levels_[level];
    const double f = param_.frequency, dt = param_.samplingInterval.value, t0 = param_.timeZero;
    // Statistics of the samples only (the trace headers are no amplitudes), one record per sample.
    Clvr3DDataAxis sampleRange[3] = {source->view.axes[0], source->view.axes[1], source->view.axes[2]};
    sampleRange[1].first = std::max(sampleRange[1].first, 0);
    // Runs a step as (result, source) on views without trace headers, so that filters see
    // amplitudes only. The views are released right afterwards and a step must not keep them.
    const auto onViews = [&](const auto& step) {
        ClvrDataPtr in{}, result{};
        if (SampleView(in, *source) && SampleView(result, out)) step(result, in);
        CdpRelease(&in);
        CdpRelease(&result);
    };
    SCDPPrc_DataStatsMode stats;
    // The results go into the manager's statistics rather than this line's own, so the manager has
    // them when it sets automatic gains.
    const auto prepareStats = [&] {
        SCDPPrc_InitStats(&stats);
        stats.flags = 1;
        stats.target = manager_->GetSampleStatistics();
    };

    switch (level) {
        case eDewow:
            if (!p.dewow && !p.backgroundSubtraction) {
                CopyLevel(out, *source);
                break;
            }
            CdpSetPosAt(&avgTrace_, -1);
            onViews([&](ClvrDataPtr& o, ClvrDataPtr& i) {
                CCdpProcessToolbox::CdpDewow(o, i, &avgTrace_, 1.33, f, dt);
            });
            // Only the background needed the line's mean trace.
            if (!p.dewow) CopyLevel(out, *source);
            break;
        case eBgrSub:
            if (p.backgroundSubtraction) {
                if (!p.backgroundSubtractionLocal) {
                    onViews([&](ClvrDataPtr& o, ClvrDataPtr& i) {
                        CCdpProcessToolbox::CdpBackgroundSubtract(o, i, background, 0);
                    });
                } else {
                    double start = 0, end = 0, cross = 0;
                    GetStartEndPositions(start, end, cross, false);
                    const double length = std::fabs(end - start);
                    const int traces = source->view.axes[0].last - source->view.axes[0].first + 1;
                    // The local window is turned from a length into a number of traces: 2 m on a
                    // 50 m line of 501 traces gives 2 / 50 * 501, cut to 20. A line without length
                    // uses all its traces.
                    const int window =
                        length > 0 ? int(p.bgrSubLocalValue.Meters() / length * traces) : traces;
                    onViews([&](ClvrDataPtr& o, ClvrDataPtr& i) {
                        CCdpProcessToolbox::CdpBackgroundSubtract(o, i, nullptr, window);
                    });
                }
            } else {
                CopyLevel(out, *source);
            }
            // Measured on the finished output of this level, because that is what the line gain is
            // applied to.
            if (p.gain) {
                prepareStats();
                CDPPrc_compute_stats(out, sampleRange, &stats);
            }
            break;
        case eMigr:
            if (!p.migration) {
                CopyLevel(out, *source);
                break;
            }
            onViews([&](ClvrDataPtr& o, ClvrDataPtr& i) {
                CCdpProcessToolbox::CdpMigrate(o, i, VelocityOrDocument(0), t0, param_.stepSize.Meters(), dt);
            });
            break;
        case eEnvelo:
            // Needed with the envelope on or off: CdpEnvelope is handed the request, while the
            // plain copy has them computed from the source, whose samples are the same as the
            // output's.
            prepareStats();
            if (!p.envelope) {
                CDPPrc_compute_stats(*source, sampleRange, &stats);
                CopyLevel(out, *source);
                break;
            }
            onViews([&](ClvrDataPtr& o, ClvrDataPtr& i) {
                // The last argument is a width in samples that shrinks as the frequency rises:
                // with f 250 and dt 0.4 it is 6 / 0.4 = 15.
                CCdpProcessToolbox::CdpEnvelope(o, i, stats, int((1500 / f) / dt));
            });
            break;
        case eAmpEq:
            if (!p.amplitudeEqualization) {
                CopyLevel(out, *source);
                break;
            }
            onViews([&](ClvrDataPtr& o, ClvrDataPtr& i) {
                CCdpProcessToolbox::CdpSec2Gain(o, i, p.ampEqAttenuation, p.ampEqStartGain, p.ampEqMaxGain,
                                                t0, dt, f, nullptr);
            });
            break;
        case eReduc: {
            ClvrDataPtr in{};
            if (SampleView(in, *source)) {
                // The view has its samples along axis 0, but the output has its traces there, so
                // the view is turned to match. The output has no headers and needs no view.
                CdpSwapAxes(&in, 0, 1);
                CCdpProcessToolbox::CdpAverageReduction(out, in, 0);
            }
            CdpRelease(&in);
            break;
        }
        case eSlice:
            // Both buffers are header-free already, so they are used directly.
            Slice(source, &out);
            break;
        case eSecGain:
            if (!p.gain) {
                CopyLevel(out, *source);
                break;
            }
            onViews([&](ClvrDataPtr& o, ClvrDataPtr& i) {
                CCdpProcessToolbox::CdpSec2Gain(o, i, p.secGain.attenuation, p.secGain.startGain,
                                                p.secGain.maxGain, t0, dt, f, nullptr);
            });
            break;
        case eRaw:
            break;
    }
    // Keeps memory low while the chain runs: each level frees the one it came from. A later
    // request for the source reads its file again or recomputes it.
    DeleteData(sourceLevel);
    // A failed save is let pass: the level in memory is complete, and a later run only has to
    // compute it again.
    SaveLevelData(level);
    return true;
}

// Raw is left out, since the trace files themselves are its stored form. Other levels need caching
// switched on, and either their own keep flag or the bit that keeps all.
bool CProcessedGridLine::IsCached(int level) const {
    return level > 0 && level < kLevelCount && (tempFiles_ & 1) &&
           (keepFile_[size_t(level)] || (tempFiles_ & 4));
}

// For grid file stem "site", grid 2, a type 2 line numbered 5 and tag Migr, the name is
// "site-2-X-5[Migr].tmp". That name is also the key of the file's manifest entry.
std::filesystem::path CProcessedGridLine::LevelFilePath(const std::string& tag) const {
    char name[64];
    std::snprintf(name, sizeof name, "-%d-%s-%d[", gridIndex_, lineType_ == 2 ? "X" : "Y", lineIndex_);
    return tempFolder_ / (gridStem_ + name + tag + "].tmp");
}

// Builds the settings up level by level, so a change alters the stamp of the level it belongs to
// and of those after it, not of those before. A new slice thickness, for example, leaves the
// migrated file valid. A new setting must be added at the first level that uses it.
std::string CProcessedGridLine::LevelStamp(int level) const {
    const SProcessParams& p = Params();
    std::string s = dataStamp_ + "|" + Quantity(param_.stepSize) + "," + std::to_string(param_.samples) +
                    "," + Number(param_.timeZero) + "," + Number(param_.samplingInterval.value) + "," +
                    Number(param_.antennaSeparation.value) + "," + Number(param_.frequency) + "|" +
                    std::to_string(traceCount_) + (reversed_ ? "r" : "f");
    // Both switches count for the dewow level, because its filter also runs, for the mean trace,
    // when only background subtraction is on.
    s += "|1:" + std::to_string(p.dewow) + std::to_string(p.backgroundSubtraction);
    if (level >= eBgrSub) {
        s += "|2:" + std::to_string(p.backgroundSubtractionLocal) + Quantity(p.bgrSubLocalValue);
        // The whole-grid background follows every line's data.
        if (p.backgroundSubtraction && !p.backgroundSubtractionLocal && manager_)
            s += manager_->GridDataStamp();
    }
    // Returns early because this level branches off after the background. Having the highest
    // number, it would otherwise pass each test below and go stale with settings it does not use.
    if (level == eSecGain) {
        s += "|8:" + std::to_string(p.gain) + Number(p.secGain.attenuation) + "," +
             Number(p.secGain.startGain) + "," + Number(p.secGain.maxGain);
        return DigestText(s);
    }
    if (level >= eMigr) s += "|3:" + std::to_string(p.migration) + Quantity(p.gprVelocity);
    if (level >= eEnvelo) s += "|4:" + std::to_string(p.envelope);
    if (level >= eAmpEq)
        s += "|5:" + std::to_string(p.amplitudeEqualization) + Number(p.ampEqAttenuation) + "," +
             Number(p.ampEqStartGain) + "," + Number(p.ampEqMaxGain);
    if (level >= eReduc) s += "|6:" + Quantity(p.sliceResolution);
    if (level >= eSlice)
        s += "|7:" + std::to_string(p.sliceProcessing) + std::to_string(p.sliceByTime) +
             Quantity(p.sliceThickness) + Number(p.sliceOverlap) + Quantity(p.maxSliceDepth);
    return DigestText(s);
}

// Reads the line's trace files one after another into a single buffer. The buffer is not zeroed
// first, since the files fill its rows.
bool CProcessedGridLine::LoadRawData() {
    // A line whose data could not be read says so once, and only the grid's first such line: asking
    // again, or processing the lines after it, adds no box.
    if (rawUnreadable_ || !dataBlock_ || !AllocateData(eRaw, false)) return false;
    ClvrDataPtr& p = levels_[eRaw];
    // The shared way out on failure: drops the half-filled buffer and remembers the failure. An
    // empty text fails without a message.
    const auto unreadable = [&](const std::string& text) {
        if (!text.empty() && (!manager_ || manager_->FirstUnreadableLine())) document_->ShowMessage(text);
        rawUnreadable_ = true;
        CdpRelease(&p);
        return false;
    };
    // The rows have the same layout on disk and in memory, header words first, so each file is
    // read straight to its place: 512 samples make 1152 bytes per trace.
    const int64_t rowBytes = (int64_t(param_.samples) + kHeaderWords) * 2;
    int64_t first = 0;
    for (int f = 0; f < fileCount_; ++f) {
        CJqlDataBlockInterface::SFileInfo info;
        if (dataBlock_->GetFileInfo(info, f, lineIndex_, lineType_, gridIndex_, 1) <= 0)
            return unreadable({});
        if (!CJqlDataBlockInterface_V110::IsGPRData(info.extension)) continue;
        const std::filesystem::path path = DataFile(info.path, ".DT1");
        const std::string name = StoredFileName(info.path);
        if (path.empty())
            return unreadable("The data file [" + info.path +
                              "] named in the grid file lies outside the grid's folder.");
        const int64_t traces = std::max(info.dim2, 0);
        const int64_t expected = traces * rowBytes;
        std::error_code ec;
        // A file that is not there has no trace count to compare: it is missing.
        if (!std::filesystem::is_regular_file(path, ec))
            return unreadable("File does not exist: " + path.string());
        const auto found = std::filesystem::file_size(path, ec);
        const int64_t size = ec ? 0 : int64_t(found);
        // The length must match exactly, and the running count is tested before the read so that
        // no file can write past the end of the buffer.
        if (size != expected || first + traces > traceCount_ ||
            !ReadExact(path, static_cast<char*>(p.view.data) + first * rowBytes, expected)) {
            // Works out how many traces the file really holds, for the message. With 100 expected,
            // 512 samples and 2304 bytes too many: 100 + 2304 / 576 / 2 = 102.
            const int64_t counted = traces + (size - expected) / (int64_t(param_.samples) + kHeaderWords) / 2;
            char text[1024];
            std::snprintf(
                text, sizeof text,
                "The number of traces [%lld] in DT1 file [%s.DT1] does not match the number[%lld] in HD "
                "file. \nPlease check your HD file and try again.",
                static_cast<long long>(counted), name.c_str(), static_cast<long long>(traces));
            return unreadable(text);
        }
        first += traces;
    }
    // Done once after the last file, since the order is turned over the whole line and not within
    // each file.
    if (reversed_) ReverseLine();
    return true;
}

bool CProcessedGridLine::LoadLevelData(int level) {
    if (level == eRaw) {
        if (!LoadRawData()) return false;
        inMemory_[eRaw] = true;
        return true;
    }
    // False here is no error: GetLevelCdp takes it as a reason to compute the level.
    if (!IsCached(level) || !manager_ || !IsRealFolder(tempFolder_)) return false;
    const std::filesystem::path path = LevelFilePath(kTags[level]);
    const std::string name = path.filename().string();
    // The entry names what the file was made from, then the digest of its bytes.
    const std::string* entry = manager_->CacheManifest().Find(name);
    // The "#" ends the stamp and starts the digest. Comparing the stamp first rejects a file made
    // with other settings without reading it.
    const std::string stamp = LevelStamp(level) + "#";
    if (!entry || entry->compare(0, stamp.size(), stamp) != 0) return false;
    // The buffer is sized from the present settings, and ReadExact refuses a file of any other
    // length.
    if (!AllocateData(EProcessLevel(level), false)) return false;
    ClvrDataPtr& p = levels_[size_t(level)];
    bool ok = ReadExact(path, p.view.data, p.block->size);
    std::string digest = ok ? DigestBytes(p.view.data, size_t(p.block->size)) : std::string();
    // The dewow level consists of two files, and its entry holds both digests with a comma
    // between. Both must match, as the level is of no use to the background without its mean
    // trace.
    if (ok && level == eDewow) {
        ok = avgTrace_.view.data &&
             ReadExact(LevelFilePath("AVGTRACE"), avgTrace_.view.data, avgTrace_.block->size);
        if (ok) digest += "," + DigestBytes(avgTrace_.view.data, size_t(avgTrace_.block->size));
    }
    // Unflushed files a crash cut short or left holding other bytes are made again.
    ok = ok && entry->compare(stamp.size(), std::string::npos, digest) == 0;
    if (!ok) {
        CdpRelease(&p);
        return false;
    }
    inMemory_[size_t(level)] = true;
    return true;
}

// Order matters: the old file and its entry go first, then the new bytes are written, and the
// entry is recorded last. A stop anywhere between leaves a file without an entry, which is not
// trusted. True also means that there was nothing to save.
bool CProcessedGridLine::SaveLevelData(int level) {
    ClvrDataPtr& p = levels_[size_t(level)];
    CdpSetPosAt(&p, -1);
    if (level == eRaw || !IsCached(level) || !manager_) return true;
    std::error_code ec;
    // The error is not looked at, because the folder test that follows decides whether the folder
    // can be used.
    std::filesystem::create_directory(tempFolder_, ec);
    if (!IsRealFolder(tempFolder_) || !RemoveLevelFile(level)) return false;
    const std::filesystem::path path = LevelFilePath(kTags[level]);
    // The saved manifest must not vouch for the file being replaced while the new bytes go in.
    if (!manager_->CacheManifest().Release(path.filename().string())) return false;
    // A cache file is derived data: written whole under its name, not flushed (the manifest's digest
    // tells a later run whether the bytes arrived).
    if (!p.view.data || p.block->size <= 0 || !WriteDerivedFile(path, p.view.data, size_t(p.block->size)))
        return false;
    std::string digest = DigestBytes(p.view.data, size_t(p.block->size));
    // Written after the level's own file and before the entry. If it fails, the level file stays
    // behind unrecorded and is ignored.
    if (level == eDewow) {
        if (!avgTrace_.view.data ||
            !WriteDerivedFile(LevelFilePath("AVGTRACE"), avgTrace_.view.data, size_t(avgTrace_.block->size)))
            return false;
        digest += "," + DigestBytes(avgTrace_.view.data, size_t(avgTrace_.block->size));
    }
    return manager_->CacheManifest().Record(path.filename().string(), LevelStamp(level) + "#" + digest);
}

bool CProcessedGridLine::RemoveLevelFile(int level) {
    const auto remove = [&](const char* tag) {
        const std::filesystem::path path = LevelFilePath(tag);
        // The entry is dropped before the file is removed, so a file that can't be deleted is
        // still not trusted afterwards.
        if (manager_) manager_->CacheManifest().Forget(path.filename().string());
        std::error_code ec;
        std::filesystem::remove(path, ec);
        // A file that was not there counts as removed.
        return !ec || ec == std::errc::no_such_file_or_directory;
    };
    // Without a real cache folder there is no cache file of ours to remove.
    if (level < 0 || level >= kLevelCount || !IsRealFolder(tempFolder_)) return true;
    bool ok = remove(kTags[level]);
    // The removal stands before `&& ok` so that it is carried out even when the first one failed.
    if (level == eDewow) ok = remove("AVGTRACE") && ok;
    if (level == eEnvelo) ok = remove("ENVSTATS") && ok;
    return ok;
}

// Starts at 1, as raw has no cache file, and stops at the first file that can't be removed.
bool CProcessedGridLine::RemoveAllLevelFiles() {
    for (int level = 1; level < kLevelCount; ++level)
        if (!RemoveLevelFile(level)) return false;
    return true;
}

// Marks a level and the levels computed from it as stale and removes their files. Each list has to
// follow the source rule in ProcessData: the line gain depends on the background, and nothing
// depends on the line gain.
void CProcessedGridLine::InvalidateData(EProcessLevel level) {
    static const std::vector<EProcessLevel> fromRaw = {eDewow,  eBgrSub, eSecGain, eMigr,
                                                       eEnvelo, eAmpEq,  eReduc,   eSlice};
    std::vector<EProcessLevel> list;
    switch (level) {
        // Raw is not in the list itself: the trace files do not change with the settings, so a raw
        // buffer in memory stays usable.
        case eRaw:
        case eDewow:
            list = fromRaw;
            break;
        case eBgrSub:
            list = {eBgrSub, eSecGain, eMigr, eEnvelo, eAmpEq, eReduc, eSlice};
            break;
        case eMigr:
            list = {eMigr, eEnvelo, eAmpEq, eReduc, eSlice};
            break;
        case eEnvelo:
            list = {eEnvelo, eAmpEq, eReduc, eSlice};
            break;
        case eAmpEq:
            list = {eAmpEq, eReduc, eSlice};
            break;
        case eReduc:
            list = {eReduc, eSlice};
            break;
        case eSlice:
            list = {eSlice};
            break;
        case eSecGain:
            list = {eSecGain};
            break;
    }
    for (EProcessLevel l : list) {
        // The buffer is not freed here, so pointers handed out earlier stay readable until the
        // level is computed again.
        cacheValid_[l] = false;
        RemoveLevelFile(l);
    }
    // The reduced readings follow the slice resolution, which may be what changed. BuildReducedPcd
    // returns at once when the number of reduced traces is still the same.
    if (std::find(list.begin(), list.end(), eSlice) != list.end() && HasPcdData() &&
        Params().sliceResolution.value > 0)
        BuildReducedPcd();
}

}  // namespace Orlo::Kordel
