/*
 * Holds a trace file as one reference-counted block in which each record is a 64-word header
 * followed by 16-bit samples, with negative sample positions for the header words. Load drops the
 * old buffer, lets ReadTraceRecords fill a new block through BlockSink, then scans the headers for
 * fiducials and skipped traces. Header and sample access moves the one cursor in buffer_, even in
 * const methods, so two threads must not read the same object at once. Copies share the block, so
 * a header edited through one copy changes in the others.
 */
#include "utils/gpr/dt1_file.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "utils/core/chelper.h"
#include "utils/files/path_lookup.h"
#include "utils/gpr/line_pair.h"

static_assert(std::endian::native == std::endian::little, "trace files are little-endian and read in place");

namespace {

constexpr int32_t kHeaderWords = 64;

// Nearest integer as floor(value + 0.5); false for values no trace or sample index can have.
bool NearestIndex(double value, int32_t& out) {
    double r = std::floor(value + 0.5);
    // The range test is negated so that NaN, which fails both comparisons, is rejected too;
    // converting it, or a value outside int32_t, would be undefined. Halves go up: 2.5 gives 3 and
    // -0.5 gives 0.
    if (!(r >= double(std::numeric_limits<int32_t>::min()) &&
          r <= double(std::numeric_limits<int32_t>::max())))
        return false;
    out = int32_t(r);
    return true;
}

}  // namespace

CDT1File::CDT1File() {
    CdpClear(&buffer_);
}

CDT1File::~CDT1File() {
    CdpRelease(&buffer_);
    fiducials_.clear();
    skipped_.clear();
}

CDT1File::CDT1File(const CDT1File& other)
    : fiducials_(other.fiducials_),
      skipped_(other.skipped_),
      param_(other.param_),
      fileName_(other.fileName_),
      loadWarning_(other.loadWarning_) {
    CdpClear(&buffer_);
    if (other.buffer_.block) CdpShare(&buffer_, &other.buffer_);
}

CDT1File::CDT1File(CDT1File&& other) noexcept
    : fiducials_(std::move(other.fiducials_)),
      skipped_(std::move(other.skipped_)),
      param_(other.param_),
      buffer_(other.buffer_),
      fileName_(std::move(other.fileName_)),
      loadWarning_(std::move(other.loadWarning_)) {
    // The reference moved over with the pointer, so the source is cleared, not released; releasing
    // it would drop the block the new object now uses.
    CdpClear(&other.buffer_);
}

CDT1File& CDT1File::operator=(CDT1File&& other) noexcept {
    if (this == &other) return *this;
    fiducials_ = std::move(other.fiducials_);
    skipped_ = std::move(other.skipped_);
    param_ = other.param_;
    fileName_ = std::move(other.fileName_);
    loadWarning_ = std::move(other.loadWarning_);
    CdpRelease(&buffer_);
    buffer_ = other.buffer_;
    CdpClear(&other.buffer_);
    return *this;
}

CDT1File& CDT1File::operator=(const CDT1File& other) {
    if (this == &other) return *this;
    fiducials_ = other.fiducials_;
    skipped_ = other.skipped_;
    param_ = other.param_;
    fileName_ = other.fileName_;
    loadWarning_ = other.loadWarning_;
    if (other.buffer_.block)
        CdpShare(&buffer_, &other.buffer_);
    else
        CdpRelease(&buffer_);
    return *this;
}

bool CDT1File::GetDataCdp(ClvrDataPtr& out, ECdpType type) const {
    char kind;
    switch (type) {
        case CDP_ALL:
            kind = 'A';
            break;
        case CDP_HEADERS:
            kind = 'H';
            break;
        case CDP_SAMPLES:
            kind = 'T';
            break;
        default:
            return false;
    }
    return CdpSelectDT1(&out, kind, &buffer_) == 1;
}

const SDT1TraceHeader* CDT1File::GetTraceHdrPtr(int32_t trace) const {
    // The sample axis starts at -64 in 16-bit elements, so position (-64, trace) is the first byte
    // of that trace's header and the cursor can be handed out as the header itself. The pointer is
    // good only while the block lives.
    if (!CdpSetPos(&buffer_, -kHeaderWords, trace, 0)) return nullptr;
    return static_cast<const SDT1TraceHeader*>(buffer_.cursor);
}

SDT1TraceHeader* CDT1File::GetTraceHdrPtr(int32_t trace) {
    if (!CdpSetPos(&buffer_, -kHeaderWords, trace, 0)) return nullptr;
    return static_cast<SDT1TraceHeader*>(buffer_.cursor);
}

SDT1TraceHeader* CDT1File::GetTraceHdrPtr(double trace) {
    int32_t t;
    return NearestIndex(trace, t) ? GetTraceHdrPtr(t) : nullptr;
}

int CDT1File::Save(const char* path, bool overwrite) {
    if (!path) return -1;
    // An existing file is replaced under the spelling it has on disk.
    const auto existing = Orlo::FindExistingPath(path);
    if (existing && !overwrite) return -1;
    return CdpWriteFile(&buffer_, existing ? existing->c_str() : path, 0);
}

namespace {

/// Reads every record at once into a new block of the file's layout.
class BlockSink : public Orlo::ITraceRecordSink {
public:
    BlockSink(ClvrDataPtr& buffer, int32_t samples) : buffer_(buffer), samples_(samples) {}
    char* Place(int64_t first, int64_t& count) override {
        // All records go into one block in a single read, so a start other than 0 or a count
        // beyond the 32-bit trace axis is refused.
        if (first != 0 || count > std::numeric_limits<int32_t>::max()) return nullptr;
        // Two-byte elements with positions -64 to samples - 1: 512 samples make a record of 576
        // elements, or 1152 bytes.
        if (!CdpAllocate(&buffer_, 2, -kHeaderWords, samples_ - 1, 0, int32_t(count) - 1, 0, 0, 0))
            return nullptr;
        return static_cast<char*>(buffer_.block->memory);
    }
    void Filled(int64_t, int64_t) override {}

private:
    ClvrDataPtr& buffer_;
    int32_t samples_;
};

}  // namespace

int CDT1File::Load(const char* path, int64_t traces, int64_t samples) {
    if (traces <= 0 || samples <= 0) return -2;
    // The counts are tested first, so bad counts leave a loaded buffer alone while a null path
    // empties it.
    if (!path) {
        loadWarning_.clear();
        fileName_.clear();
        CdpRelease(&buffer_);
        return -2;
    }
    const std::string file = Orlo::ResolveExistingPath(path).string();
    Orlo::CByteSource source = Orlo::CByteSource::OpenFile(file);
    return Load(source, traces, samples, file);
}

int CDT1File::Load(Orlo::CByteSource& source, int64_t traces, int64_t samples, const std::string& name) {
    if (traces <= 0 || samples <= 0) return -2;
    loadWarning_.clear();
    fileName_.clear();
    CdpRelease(&buffer_);
    BlockSink sink(buffer_, samples > std::numeric_limits<int32_t>::max() ? 0 : int32_t(samples));
    std::string warning;
    const int r = Orlo::ReadTraceRecords(source, traces, samples, sink, &warning);
    if (r != 0) {
        // The block may already be allocated when a read fails; releasing it keeps a half-filled
        // buffer from staying behind.
        CdpRelease(&buffer_);
        return r;
    }
    loadWarning_ = warning;
    fileName_ = name;
    ImportFiducials();
    return 0;
}

int32_t CDT1File::TrcCnt() {
    return buffer_.view.axes[1].last - buffer_.view.axes[1].first + 1;
}

int32_t CDT1File::SmpCnt() {
    // This is last - first + 1 less the 64 header elements: positions -64 to 511 give 511 + 64 -
    // 63 = 512. It holds for 16-bit elements only.
    return buffer_.view.axes[0].last - buffer_.view.axes[0].first - 63;
}

bool CDT1File::GetRawData(int16_t& out, int32_t trace, int32_t sample) const {
    if (trace < 0 || !CdpSetPos(&buffer_, sample, trace, 0)) return false;
    std::memcpy(&out, buffer_.cursor, sizeof out);
    return true;
}

bool CDT1File::GetRawData(int16_t& out, double trace, double sample) const {
    int32_t t, s;
    return NearestIndex(trace, t) && NearestIndex(sample, s) && GetRawData(out, t, s);
}

bool CDT1File::AllocateBuffer(int32_t elementSize, int32_t traces, int32_t samples) {
    if (elementSize <= 0) return false;
    const int32_t h = TRACEHDR_BYTESIZE / elementSize;
    if (int64_t(samples) + h > std::numeric_limits<int32_t>::max()) return false;
    if (!CdpAllocateCounts(&buffer_, elementSize, samples + h, traces, 1, 1)) return false;
    // The allocation took plain counts, so the axes are labelled here: header elements get -h to
    // -1 and samples start at 0. With 2-byte elements and 512 samples the first axis runs from -64
    // to 511 and the trace step is 1152 bytes. The position is set to match.
    ClvrDataView& v = buffer_.view;
    v.axes[0] = {elementSize, -h, samples - 1};
    v.axes[1] = {elementSize * (samples + h), 0, traces - 1};
    v.axes[2] = {int32_t(int64_t(traces) * (samples + h) * elementSize), 0, 0};
    buffer_.block->allocatedView = v;
    buffer_.position[0] = -h;
    buffer_.position[1] = 0;
    buffer_.position[2] = 0;
    return buffer_.block && buffer_.cursor;
}

void CDT1File::ReleaseBuffer() {
    CdpRelease(&buffer_);
}

bool CDT1File::CopyBufferFrom(const CDT1File& other) {
    if (!other.buffer_.block) {
        CdpRelease(&buffer_);
        return true;
    }
    // The copy is made before the old buffer goes, so refused memory leaves the present buffer as
    // it was, and copying from itself works.
    ClvrDataPtr copy;
    CdpClear(&copy);
    if (!CdpDuplicate(&copy, &other.buffer_)) return false;
    CdpRelease(&buffer_);
    buffer_ = copy;  // the buffer takes over the new block's only reference
    return true;
}

Orlo::SFiducialData CDT1File::GetFiducial(int32_t index) const {
    if (index < 0 || index >= GetFiducialCount()) return {};
    return fiducials_[size_t(index)];
}

int32_t CDT1File::GetSkipTraceIndex(int index) const {
    if (index < 0 || index >= GetSkipTraceCount()) return -1;
    return skipped_[size_t(index)];
}

bool Orlo::TraceHeaderFiducial(const char* h, int32_t trace, SFiducialData& fiducial, bool& skipped) {
    uint32_t flags;
    float mark;
    std::memcpy(&flags, h + 88, sizeof flags);
    std::memcpy(&mark, h + 96, sizeof mark);
    // One zero byte more than the field, so a comment that fills all 28 bytes is still terminated
    // for strlen.
    char text[29] = {};
    std::memcpy(text, h + 100, 28);
    const size_t len = std::strlen(text);
    skipped = (flags & 4u) != 0;
    // Truncation toward zero: only values in [1, 2) mark a comment.
    const bool marked = mark >= 1.0f && mark < 2.0f;
    // SKIP counts as skip text only with the flag bit set, SKIPPED with or without it. So "skip"
    // with flags 4 gives no fiducial but reports the trace as skipped, while "SKIP" with flags 0
    // and mark 1 becomes a fiducial.
    const bool skipText = (len == 4 && Orlo::EqualsIgnoringAsciiCase(text, "SKIP") && skipped) ||
                          (len == 7 && Orlo::EqualsIgnoringAsciiCase(text, "SKIPPED"));
    if (!marked || skipText) return false;
    fiducial = SFiducialData();
    std::memcpy(fiducial.name, text, len);
    fiducial.trace = trace;
    return true;
}

void CDT1File::ImportFiducials() {
    fiducials_.clear();
    skipped_.clear();
    const Clvr3DDataAxis& traces = buffer_.view.axes[1];
    for (int32_t t = traces.first; t <= traces.last; ++t) {
        if (!CdpSetPos(&buffer_, -kHeaderWords, t, 0)) continue;
        Orlo::SFiducialData f;
        bool skipped = false;
        if (Orlo::TraceHeaderFiducial(static_cast<const char*>(buffer_.cursor), t, f, skipped))
            fiducials_.push_back(f);
        // Independent of the fiducial: a flagged trace with an ordinary comment enters both lists.
        if (skipped) skipped_.push_back(t);
    }
}
