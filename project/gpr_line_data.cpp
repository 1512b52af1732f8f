// Construction, copying, the extent and its resizing, destinations and the operations that move whole
// members between lines.
#include "project/gpr_line_data.h"

#include <algorithm>
#include <typeinfo>

#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"
#include "utils/files/orlo_file.h"

namespace Orlo {

GprLineData::GprLineData(std::shared_ptr<Project> project) : _project(std::move(project)) {}

// Shares the caller's array instead of copying it. The line starts without header or trace buffer,
// so it has no file name and no fiducials.
GprLineData::GprLineData(std::shared_ptr<Project> project, std::shared_ptr<SampleArray> data)
    : _data(std::move(data)), _project(std::move(project)) {}

// _copyName must be set before InitializeDestination runs, which reads it to choose the new line's
// file name.
GprLineData::GprLineData(std::shared_ptr<Project> project, const IGprLineData& source, bool copyName)
    : _project(std::move(project)), _copyName(copyName) {
    InitializeDestination(source);
}

GprLineData::~GprLineData() {
    _project.reset();
    _params.reset();
    _data.reset();
    _dt1File.reset();
}

// --- extent -------------------------------------------------------------------------------------------

long long GprLineData::TraceIdxBegin() const { return _data ? _data->index_bases()[0] : 0; }
long long GprLineData::SampleIdxBegin() const { return _data ? _data->index_bases()[1] : 0; }
// The last index is inclusive: 30 traces from 0 give 29, and an array with no traces gives one
// less than its first index. Without an array both bounds read 0, which looks the same as a single
// trace.
long long GprLineData::TraceIdxLast() const {
    return _data ? TraceIdxBegin() + static_cast<long long>(_data->shape()[0]) - 1 : 0;
}
long long GprLineData::SampleIdxLast() const {
    return _data ? SampleIdxBegin() + static_cast<long long>(_data->shape()[1]) - 1 : 0;
}

bool GprLineData::SetArraySize(long long traceBegin, long long traceLast, long long sampleBegin,
                               long long sampleLast) {
    // A range that ends more than one before it starts holds nothing; it can arise half-way through
    // moving both bounds of a range and is taken as empty.
    traceLast = std::max(traceLast, traceBegin - 1);
    // For example, samples 10 to 4 become 10 to 9, which is an extent of zero samples starting at
    // 10.
    sampleLast = std::max(sampleLast, sampleBegin - 1);
    using range = SampleArray::extent_range;
    // Boost ranges exclude their end, hence the + 1 on both inclusive last indices.
    const auto shape = boost::extents[range(traceBegin, traceLast + 1)][range(sampleBegin, sampleLast + 1)];
    if (!_data) {
        _data = std::make_shared<SampleArray>(shape);
        return true;
    }
    // An unchanged extent skips the reallocation and copy. A real change resizes the shared array
    // object itself, so another line holding the same array sees the new extent too.
    if (traceBegin != TraceIdxBegin() || traceLast != TraceIdxLast() || sampleBegin != SampleIdxBegin() ||
        sampleLast != SampleIdxLast()) {
        // The array's own resize: elements are kept by position from each first index, new ones are 0.
        _data->resize(shape);
    }
    return true;
}

// Samples move with the first index: setting 10 on samples 0 to 511 leaves 502 samples, the old
// sample 0 now sits at index 10, and the last ten are dropped.
void GprLineData::SampleIdxBegin(long long value) {
    if (_data && value == SampleIdxBegin()) return;
    if (!_data && value == 0) return;
    SetArraySize(TraceIdxBegin(), TraceIdxLast(), value, SampleIdxLast());
}

// Without an array the other bounds read 0, so setting 511 creates one trace of 512 zero samples.
// Setting 0 creates nothing.
void GprLineData::SampleIdxLast(long long value) {
    if (_data && value == SampleIdxLast()) return;
    if (!_data && value == 0) return;
    SetArraySize(TraceIdxBegin(), TraceIdxLast(), SampleIdxBegin(), value);
}

// When shifting a range upwards, set the last index first. Going from 0..29 to 100..129, a first
// index of 100 set first empties the array and loses the samples; with 129 set first, the 30
// traces are kept.
void GprLineData::TraceIdxBegin(long long value) {
    if (_data && value == TraceIdxBegin()) return;
    if (!_data && value == 0) return;
    SetArraySize(value, TraceIdxLast(), SampleIdxBegin(), SampleIdxLast());
}

void GprLineData::TraceIdxLast(long long value) {
    if (_data && value == TraceIdxLast()) return;
    if (!_data && value == 0) return;
    SetArraySize(TraceIdxBegin(), value, SampleIdxBegin(), SampleIdxLast());
}

// Resizes the array and then brings the header's extents into line, which the single-bound setters
// do not do. The header may be shared with the line this one was initialised from. The trace
// buffer keeps its old shape here; saving compares the shapes and builds a new buffer when they
// differ.
bool GprLineData::Extent(const IExtent<long long>& extent) {
    const CExtent e(extent);  // the extent may be this line itself
    SetArraySize(e.TraceIdxBegin(), e.TraceIdxLast(), e.SampleIdxBegin(), e.SampleIdxLast());
    if (_params) {
        if (const auto record = _params->GetGprParam()) FixLegacyExtents(*record, e);
    }
    Reset2PointPositions();
    return true;
}

// Takes over the bounds of the array, not its samples. The cast selects the overload above.
bool GprLineData::Extent(const SampleArray& array) {
    const long long trace = array.index_bases()[0], sample = array.index_bases()[1];
    const CExtent e(trace, trace + static_cast<long long>(array.shape()[0]) - 1, sample,
                    sample + static_cast<long long>(array.shape()[1]) - 1);
    return Extent(static_cast<const IExtent<long long>&>(e));
}

// --- destinations and shared data -----------------------------------------------------------------------

bool GprLineData::InitializeDestination(const IGprLineData& source) {
    // The header is shared with the source, not copied, so a change made through one line shows in
    // the other.
    _params = source.LegacyGprParam();
    // Just the extent is taken over: a new array starts with zeros. This has to come before
    // SetupCDP, which sizes its buffer from the line's trace and sample counts.
    SetArraySize(source.TraceIdxBegin(), source.TraceIdxLast(), source.SampleIdxBegin(), source.SampleIdxLast());
    GprProcessingParam(source.GprProcessingParam());
    // Throws std::bad_cast if the source is another implementation of the interface; by then the
    // header and extent have already been replaced.
    const auto& src = dynamic_cast<const GprLineData&>(source);
    if (src._dt1File) {
        // A byte copy of the source's buffer (its headers and samples), with its fiducials.
        auto copy = std::make_shared<CDT1File>(*src._dt1File);
        ClvrDataPtr duplicate{};
        if (!CdpDuplicate(&duplicate, &src._dt1File->GetCDP())) return false;
        // Drops the block that came with the copied object before the assignment overwrites its
        // handle; otherwise that reference would be lost. The duplicate is made first, so a
        // failure leaves this line's own buffer as it was.
        CdpRelease(copy->GetRawDataCdpPtr());
        *copy->GetRawDataCdpPtr() = duplicate;  // the record takes over the new block's reference
        _dt1File = std::move(copy);
    } else if (!SetupCDP()) {
        return false;
    }
    // The name is stored in the trace buffer object, so it can be set once either branch has
    // supplied one.
    Filename(_copyName ? src.Filename() : std::string());
    return true;
}

bool GprLineData::MoveData(IGprLineData& source) {
    _params = source.LegacyGprParam();
    auto& src = dynamic_cast<GprLineData&>(source);
    // The source's array itself becomes this line's: its extent is the source's, and nothing is resized.
    _data = src.data();
    GprProcessingParam(source.GprProcessingParam());
    // A false result does not mean that nothing moved: the array and header have already been
    // taken, and the line gets a new buffer of matching size.
    if (!src._dt1File) {
        SetupCDP();
        return false;
    }
    auto view = std::make_shared<CDT1File>();
    // The view refers to the source's block, headers and samples together, instead of duplicating
    // it. Saving rewrites a buffer in place only when its block has a single reference, so a
    // shared one is replaced by a new buffer.
    if (!src._dt1File->GetDataCdp(*view->GetRawDataCdpPtr(), IDT1File::CDP_ALL)) return false;
    // Both lines now carry the same name, so they compare equal, and saving this one without a
    // path writes to the source's files.
    view->SetFileName(src.Filename());
    _dt1File = std::move(view);
    return true;
}

// --- names, comparison, fiducials ----------------------------------------------------------------------

void GprLineData::Filename(const std::string& name) {
    // Without a trace buffer there is nowhere to keep the name, and it is dropped.
    if (_dt1File) _dt1File->SetFileName(name);
}

std::string GprLineData::Filename() const { return _dt1File ? _dt1File->GetFileName() : std::string(); }

std::shared_ptr<Project> GprLineData::GetProject() const { return _project; }

std::string GprLineData::DecomposeLine(std::string* first, std::string* second) const {
    return cfile::DecomposeLine(Filename(), first, second);
}

// Compares file names, not samples. A line without a trace buffer equals every other, so equality
// is not transitive: "a" and "b" can both equal such a line and still differ from each other.
bool GprLineData::operator==(const IGprLineData& other) const {
    if (!_dt1File) return true;
    const auto& line = dynamic_cast<const GprLineData&>(other);
    if (!line._dt1File) return true;
    return Filename() == line.Filename();
}

long GprLineData::NumFiducials() const { return _dt1File ? _dt1File->GetFiducialCount() : 0; }

SFiducialData GprLineData::GetFiducialIdx(long index) const {
    return _dt1File ? _dt1File->GetFiducial(static_cast<int32_t>(index)) : SFiducialData{};
}

// --- positions in the project database ------------------------------------------------------------------

bool GprLineData::ResetPositions(double, double, bool) { return false; }

void GprLineData::Reset2PointPositions() {}

PositionSetIterator GprLineData::PositionSetBegin() const { return PositionSetIterator(); }
PositionSetIterator GprLineData::PositionSetEnd() const { return PositionSetIterator(); }

// --- factories ---------------------------------------------------------------------------------------

std::shared_ptr<IGprLineData> GprLineData::MakeGprLine(std::shared_ptr<Project> project) {
    return std::make_shared<GprLineData>(std::move(project));
}

std::shared_ptr<IGprLineData> GprLineData::MakeGprLine(std::shared_ptr<Project> project,
                                                       const std::filesystem::path& path) {
    auto line = std::make_shared<GprLineData>(std::move(project));
    // Load reports failure by a non-zero code, such as -1 for a missing header file. The code is
    // not passed on; the half-made line is discarded with the exception.
    if (line->Load(path.string()) != 0) throw std::runtime_error("HD or DT1 file error!");
    return line;
}

std::shared_ptr<IGprLineData> GprLineData::MakeGprLine(std::shared_ptr<Project> project, const IGprLineData& source,
                                                       bool copyName) {
    return std::make_shared<GprLineData>(std::move(project), source, copyName);
}

}  // namespace Orlo
