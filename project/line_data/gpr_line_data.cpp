// Construction, copying, the extent and its resizing, destinations and the operations that move whole
// members between lines.
#include "project/line_data/gpr_line_data.h"

#include <algorithm>
#include <typeinfo>

#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"

namespace Orlo {

GprLineData::GprLineData(std::shared_ptr<Project> project) : project_(std::move(project)) {}

GprLineData::GprLineData(std::shared_ptr<Project> project, std::shared_ptr<SampleArray> data)
    : data_(std::move(data)), project_(std::move(project)) {}

GprLineData::GprLineData(std::shared_ptr<Project> project, const IGprLineData& source, bool copyName)
    : project_(std::move(project)), copyName_(copyName) {
    InitializeDestination(source);
}

GprLineData::~GprLineData() {
    project_.reset();
    params_.reset();
    data_.reset();
    dt1File_.reset();
}

// --- extent -------------------------------------------------------------------------------------------

long long GprLineData::TraceIdxBegin() const {
    return data_ ? data_->index_bases()[0] : 0;
}
long long GprLineData::SampleIdxBegin() const {
    return data_ ? data_->index_bases()[1] : 0;
}
long long GprLineData::TraceIdxLast() const {
    return data_ ? TraceIdxBegin() + static_cast<long long>(data_->shape()[0]) - 1 : 0;
}
long long GprLineData::SampleIdxLast() const {
    return data_ ? SampleIdxBegin() + static_cast<long long>(data_->shape()[1]) - 1 : 0;
}

bool GprLineData::SetArraySize(long long traceBegin, long long traceLast, long long sampleBegin,
                               long long sampleLast) {
    // A range that ends more than one before it starts holds nothing; it can arise half-way through
    // moving both bounds of a range and is taken as empty.
    traceLast = std::max(traceLast, traceBegin - 1);
    sampleLast = std::max(sampleLast, sampleBegin - 1);
    using range = SampleArray::extent_range;
    const auto shape = boost::extents[range(traceBegin, traceLast + 1)][range(sampleBegin, sampleLast + 1)];
    if (!data_) {
        data_ = std::make_shared<SampleArray>(shape);
        return true;
    }
    if (traceBegin != TraceIdxBegin() || traceLast != TraceIdxLast() || sampleBegin != SampleIdxBegin() ||
        sampleLast != SampleIdxLast()) {
        // The array's own resize: elements are kept by position from each first index, new ones are 0.
        data_->resize(shape);
    }
    return true;
}

void GprLineData::SampleIdxBegin(long long value) {
    if (data_ && value == SampleIdxBegin()) return;
    if (!data_ && value == 0) return;
    SetArraySize(TraceIdxBegin(), TraceIdxLast(), value, SampleIdxLast());
}

void GprLineData::SampleIdxLast(long long value) {
    if (data_ && value == SampleIdxLast()) return;
    if (!data_ && value == 0) return;
    SetArraySize(TraceIdxBegin(), TraceIdxLast(), SampleIdxBegin(), value);
}

void GprLineData::TraceIdxBegin(long long value) {
    if (data_ && value == TraceIdxBegin()) return;
    if (!data_ && value == 0) return;
    SetArraySize(value, TraceIdxLast(), SampleIdxBegin(), SampleIdxLast());
}

void GprLineData::TraceIdxLast(long long value) {
    if (data_ && value == TraceIdxLast()) return;
    if (!data_ && value == 0) return;
    SetArraySize(TraceIdxBegin(), value, SampleIdxBegin(), SampleIdxLast());
}

bool GprLineData::Extent(const IExtent<long long>& extent) {
    const CExtent e(extent);  // the extent may be this line itself
    SetArraySize(e.TraceIdxBegin(), e.TraceIdxLast(), e.SampleIdxBegin(), e.SampleIdxLast());
    if (params_) {
        if (const auto record = params_->GetGprParam()) FixLegacyExtents(*record, e);
    }
    Reset2PointPositions();
    return true;
}

bool GprLineData::Extent(const SampleArray& array) {
    const long long trace = array.index_bases()[0], sample = array.index_bases()[1];
    const CExtent e(trace, trace + static_cast<long long>(array.shape()[0]) - 1, sample,
                    sample + static_cast<long long>(array.shape()[1]) - 1);
    return Extent(static_cast<const IExtent<long long>&>(e));
}

// --- destinations and shared data -----------------------------------------------------------------------

bool GprLineData::InitializeDestination(const IGprLineData& source) {
    const auto& src = dynamic_cast<const GprLineData&>(source);
    // The destination gets a header of its own: a crop, a time-zero change or a comment made while
    // processing must never reach the source.
    if (const auto header = source.LegacyGprParam()) {
        auto copy = std::make_shared<GprParam>();
        *copy = *header;  // the assignment keeps the header's position unit
        params_ = std::move(copy);
    } else {
        params_.reset();
    }
    // Fresh samples, never shared with another line. The allocator hands out memory the system has
    // zeroed, so nothing is written here: a process that writes every sample touches each page once.
    using range = SampleArray::extent_range;
    data_ = std::make_shared<SampleArray>(
        boost::extents[range(source.TraceIdxBegin(),
                             std::max(source.TraceIdxLast(), source.TraceIdxBegin() - 1) + 1)]
                      [range(source.SampleIdxBegin(),
                             std::max(source.SampleIdxLast(), source.SampleIdxBegin() - 1) + 1)]);
    // The processing parameters live in the header, so the copy carries them.
    if (src.dt1File_) {
        // A byte copy of the source's trace headers, with its fiducials.
        auto copy = std::make_shared<CDT1File>(*src.dt1File_);
        if (!copy->CopyBufferFrom(*src.dt1File_)) return false;
        dt1File_ = std::move(copy);
        firstRecordTrace_ = src.firstRecordTrace_;
    } else if (!SetupCDP()) {
        return false;
    }
    Filename(copyName_ ? src.Filename() : std::string());
    return true;
}

bool GprLineData::MoveData(IGprLineData& source) {
    params_ = source.LegacyGprParam();
    auto& src = dynamic_cast<GprLineData&>(source);
    // The source's array itself becomes this line's: its extent is the source's, and nothing is resized.
    data_ = src.data();
    GprProcessingParam(source.GprProcessingParam());
    if (!src.dt1File_) {
        SetupCDP();
        return false;
    }
    if (!src.dt1File_->GetCDP().block) return false;
    // A copy of the trace-header object shares its buffer.
    auto view = std::make_shared<CDT1File>(*src.dt1File_);
    view->SetFileName(src.Filename());
    dt1File_ = std::move(view);
    firstRecordTrace_ = src.firstRecordTrace_;
    return true;
}

// --- names, comparison, fiducials ----------------------------------------------------------------------

void GprLineData::Filename(const std::string& name) {
    if (dt1File_) dt1File_->SetFileName(name);
}

std::string GprLineData::Filename() const {
    return dt1File_ ? dt1File_->GetFileName() : std::string();
}

std::shared_ptr<Project> GprLineData::GetProject() const {
    return project_;
}

std::string GprLineData::DecomposeLine(std::string* first, std::string* second) const {
    return cfile::DecomposeLine(Filename(), first, second);
}

bool GprLineData::operator==(const IGprLineData& other) const {
    if (!dt1File_) return true;
    const auto& line = dynamic_cast<const GprLineData&>(other);
    if (!line.dt1File_) return true;
    return Filename() == line.Filename();
}

long GprLineData::NumFiducials() const {
    return dt1File_ ? dt1File_->GetFiducialCount() : 0;
}

SFiducialData GprLineData::GetFiducialIdx(long index) const {
    return dt1File_ ? dt1File_->GetFiducial(static_cast<int32_t>(index)) : SFiducialData{};
}

// --- factories ---------------------------------------------------------------------------------------

std::shared_ptr<IGprLineData> GprLineData::MakeGprLine(std::shared_ptr<Project> project) {
    return std::make_shared<GprLineData>(std::move(project));
}

std::shared_ptr<IGprLineData> GprLineData::MakeGprLine(std::shared_ptr<Project> project,
                                                       const std::filesystem::path& path) {
    auto line = std::make_shared<GprLineData>(std::move(project));
    if (line->Load(path.string()) != 0) throw CError(-1, "HD or DT1 file error!", 5, "gpr_line_data");
    return line;
}

std::shared_ptr<IGprLineData> GprLineData::MakeGprLine(std::shared_ptr<Project> project,
                                                       const IGprLineData& source, bool copyName) {
    return std::make_shared<GprLineData>(std::move(project), source, copyName);
}

}  // namespace Orlo
