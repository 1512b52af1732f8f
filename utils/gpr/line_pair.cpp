/*
 * Reads a line's header and trace files and saves them together. Bytes come through a source that
 * wraps either a descriptor or a view of the caller's memory, told apart by whether fd_ is
 * negative. A pair settles both names when built from a path; its header must be loaded before its
 * traces, since the trace and sample counts come from there. Streaming loads check those counts
 * against the source's size, then repeat Place, Read and Filled on the sink. A save runs Open,
 * WriteTraces as often as needed, then Commit, and its temporaries are dropped if a step fails.
 */
#include "utils/gpr/line_pair.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "utils/files/path_lookup.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/saves/group_commit.h"

namespace fs = std::filesystem;

namespace Orlo {

// --- byte source -----------------------------------------------------------------------------------------

CByteSource CByteSource::OpenFile(const fs::path& path) {
    CByteSource s;
    // Not waiting at the open: a pipe at the name would keep it waiting for a writer for ever. A regular
    // file never waits, so for one the flag is of no consequence.
    s.fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // The source stays not open, and every read tests that before it looks at fd_. Without that
    // test a failed open, whose descriptor is also negative, would pass for an empty memory
    // source.
    if (s.fd_ < 0) {
        s.error_ = errno;
        return s;
    }
    s.open_ = true;
    struct stat st {};
    // If the status cannot be read, the source keeps size 0 and counts as not regular, so the
    // header and trace loads refuse it.
    if (::fstat(s.fd_, &st) == 0) {
        s.regular_ = S_ISREG(st.st_mode);
        s.size_ = int64_t(st.st_size);
    }
    return s;
}

CByteSource CByteSource::FromMemory(std::string_view bytes) {
    CByteSource s;
    s.memory_ = bytes;
    s.size_ = int64_t(bytes.size());
    // Memory counts as regular so that the checks made for files hold for it too. Empty memory is
    // still open, but its size of 0 makes CheckTraceRecords answer -2.
    s.open_ = s.regular_ = true;
    return s;
}

// The descriptor and the open flag are taken from the other source, so just one object closes the
// file and the emptied one answers reads with -1.
CByteSource::CByteSource(CByteSource&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      memory_(other.memory_),
      position_(other.position_),
      size_(other.size_),
      error_(other.error_),
      open_(std::exchange(other.open_, false)),
      regular_(other.regular_) {}

CByteSource& CByteSource::operator=(CByteSource&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed before it is overwritten, or it would leak; the
        // self test above keeps a source from closing the file it is about to keep.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        memory_ = other.memory_;
        position_ = other.position_;
        size_ = other.size_;
        error_ = other.error_;
        open_ = std::exchange(other.open_, false);
        regular_ = other.regular_;
    }
    return *this;
}

CByteSource::~CByteSource() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t CByteSource::Read(void* to, std::size_t count) {
    if (!open_) return -1;
    if (fd_ < 0) {
        // The position never passes the end of the memory, so this is not negative. With 10 bytes,
        // position 8 and a count of 5, 2 bytes are copied and the position becomes 10.
        const int64_t left = int64_t(memory_.size()) - position_;
        const std::size_t n = std::size_t(std::min<int64_t>(left, int64_t(count)));
        if (n) std::memcpy(to, memory_.data() + position_, n);
        position_ += int64_t(n);
        return int64_t(n);
    }
    char* out = static_cast<char*>(to);
    std::size_t got = 0;
    // One read call may deliver less than asked for, so the loop goes on until the count is full
    // or the file ends. That is what lets callers take a short count as the end of the data.
    while (got < count) {
        const ssize_t n = ::read(fd_, out + got, count - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    position_ += int64_t(got);
    return int64_t(got);
}

int64_t CByteSource::ReadAt(int64_t offset, void* to, std::size_t count) const {
    if (!open_ || offset < 0) return -1;
    if (fd_ < 0) {
        // An offset beyond the end gives 0 bytes; without the lower bound the negative remainder
        // would turn into a huge unsigned count.
        const int64_t left = std::max<int64_t>(int64_t(memory_.size()) - offset, 0);
        const std::size_t n = std::size_t(std::min<int64_t>(left, int64_t(count)));
        if (n) std::memcpy(to, memory_.data() + offset, n);
        return int64_t(n);
    }
    char* out = static_cast<char*>(to);
    std::size_t got = 0;
    while (got < count) {
        // pread leaves the descriptor's own offset alone, which keeps this independent of Read and
        // of other threads.
        const ssize_t n = ::pread(fd_, out + got, count - got, off_t(offset + int64_t(got)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += std::size_t(n);
    }
    return int64_t(got);
}

int64_t CByteSource::ReadAt(int64_t offset, const iovec* pieces, int count) const {
    if (!open_ || offset < 0 || count < 0) return -1;
    // The entries are moved forward after a partial read, so the work is done on a copy and the
    // caller's array stays as it was.
    std::vector<iovec> left(pieces, pieces + count);
    std::size_t next = 0;
    int64_t got = 0;
    while (next < left.size()) {
        int64_t n = 0;
        if (fd_ < 0) {
            n = ReadAt(offset + got, left[next].iov_base, left[next].iov_len);
        } else {
            // One call accepts at most IOV_MAX pieces; the outer loop passes on the rest.
            n = ::preadv(fd_, left.data() + next, int(std::min<std::size_t>(left.size() - next, IOV_MAX)),
                         off_t(offset + got));
            if (n < 0 && errno == EINTR) continue;
        }
        if (n < 0) return -1;
        if (n == 0) break;
        // The total is taken before n is used up below. For pieces of 100 and 50 bytes and n =
        // 120, the first piece is passed, n drops to 20, and the second continues 20 bytes further
        // on with 30 left.
        got += n;
        // Past the pieces filled whole, into the one read in part.
        for (; next < left.size() && std::size_t(n) >= left[next].iov_len; ++next)
            n -= int64_t(left[next].iov_len);
        if (next < left.size()) {
            left[next].iov_base = static_cast<char*>(left[next].iov_base) + n;
            left[next].iov_len -= std::size_t(n);
        }
    }
    return got;
}

bool CByteSource::ReadAll(std::string& out) {
    out.clear();
    if (!open_) return false;
    if (fd_ < 0) {
        out.assign(memory_.substr(std::size_t(std::min<int64_t>(position_, int64_t(memory_.size())))));
        position_ = int64_t(memory_.size());
        return true;
    }
    char chunk[65536];
    for (;;) {
        const int64_t n = Read(chunk, sizeof chunk);
        if (n < 0) return false;
        out.append(chunk, std::size_t(n));
        // Read is short only at the end, so a short chunk finishes the job. A file of exactly
        // 65536 bytes takes one more round, which appends nothing.
        if (n < int64_t(sizeof chunk)) return true;
    }
}

// --- trace records ---------------------------------------------------------------------------------------

int CheckTraceRecords(const CByteSource& source, int64_t traces, int64_t samples) {
    if (traces <= 0 || samples <= 0) return -2;
    // The counts come from a text file that anyone may have edited; the size is what is really there.
    if (!source.IsOpen() || !source.IsRegular() || source.Size() == 0) return -2;
    // With 128 header bytes, 100 traces of 512 samples make records of 1152 bytes and 115200 in
    // all. The checked arithmetic keeps absurd counts from wrapping round to a small size that
    // would seem to fit.
    int64_t record = 0, expected = 0;
    const bool huge = __builtin_mul_overflow(samples, int64_t(2), &record) ||
                      __builtin_add_overflow(record, int64_t(CDT1File::TRACEHDR_BYTESIZE), &record) ||
                      __builtin_mul_overflow(traces, record, &expected);
    // Counts that overflow are more than a source can hold, so they rank as too short. This test
    // precedes the 2 GiB limit: -2 for size is given only when the bytes are really there.
    if (huge || source.Size() < expected) return -1;
    if (expected > std::numeric_limits<int32_t>::max()) return -2;
    return 0;
}

int ReadTraceRecords(CByteSource& source, int64_t traces, int64_t samples, ITraceRecordSink& sink,
                     std::string* warning) {
    if (warning) warning->clear();
    if (const int fit = CheckTraceRecords(source, traces, samples); fit != 0) return fit;
    // Neither product can overflow here, because the check above has already computed both.
    const int64_t record = 2 * samples + int64_t(CDT1File::TRACEHDR_BYTESIZE);
    const int64_t expected = traces * record;
    for (int64_t first = 0; first < traces;) {
        int64_t count = traces - first;
        char* to = sink.Place(first, count);
        if (!to || count <= 0) return -2;
        // A sink may lower the count but not raise it past the traces that remain. With 10 traces
        // and room for 4, the batches start at 0, 4 and 8 and hold 4, 4 and 2.
        count = std::min(count, traces - first);
        const int64_t bytes = count * record;
        const int64_t got = source.Read(to, std::size_t(bytes));
        if (got < 0) return -2;
        if (got < bytes) return -1;  // the file shrank under us
        // Called only for a batch read whole, and before the next Place, so a sink may use the
        // same buffer again for each batch.
        sink.Filled(first, count);
        first += count;
    }
    if (source.Size() > expected && warning) *warning = LongerTraceFileWarning(traces);
    return 0;
}

std::string LongerTraceFileWarning(int64_t traces) {
    return "Number of data points in .DT1 file exceeds \"Traces x Points per Trace\" defined in .HD "
           "file.\nOnly " +
           std::to_string(int(traces)) + " traces will be loaded\nNote: File maybe corrupted.";
}

// --- the pair ----------------------------------------------------------------------------------------------

std::string LineFileName(const std::string& path, const char* extension) {
    // Only the last component is searched for a dot, so dots in folder names survive.
    // "run.1/line.02.hd" with ".DT1" gives "run.1/line.02.DT1", and "run.1/line" gives
    // "run.1/line.DT1".
    fs::path p(path);
    std::string last = p.filename().string();
    if (last != "." && last != "..") {
        const std::size_t dot = last.rfind('.');
        if (dot != std::string::npos) last.erase(dot);
    }
    return (p.has_filename() ? p.parent_path() / (last + extension) : p / extension).string();
}

CLinePair::CLinePair(const std::string& path) {
    // A pair that does not exist yet gets the upper-case extensions field instruments write (some readers
    // open nothing else); an existing file is found, and so replaced, in its own case.
    hdPath_ = LineFileName(path, ".HD");
    dt1Path_ = LineFileName(path, ".DT1");
    Resolve();
    // A save of the pair that a kill cut short is finished or rolled back before anything reads or
    // writes it; rolling forward may bring a file that was not there yet.
    // Both files lie in one folder, which is listed once for the pair.
    RemoveStaleTemporaries(std::vector<fs::path>{SaveTargetOf(hdPath_), SaveTargetOf(dt1Path_)});
    if (!hdFound_ || !dt1Found_) Resolve();
}

// A name that is not found keeps its path and flag, so a second call can add a file but does not
// undo an earlier find.
void CLinePair::Resolve() {
    if (auto found = FindExistingPath(hdPath_)) {
        hdPath_ = std::move(*found);
        hdFound_ = true;
    }
    if (auto found = FindExistingPath(dt1Path_)) {
        dt1Path_ = std::move(*found);
        dt1Found_ = true;
    }
}

int CLinePair::LoadHeader() {
    CByteSource source = CByteSource::OpenFile(hdPath_);
    std::string bytes;
    // A folder can be opened for reading as well, so opening alone does not prove that there is a
    // header file.
    const bool read = source.IsOpen() && source.IsRegular() && source.ReadAll(bytes);
    if (read) return header_.LoadBytes(bytes, hdPath_.string());
    header_.LoadBytes({}, hdPath_.string());  // cleared and not loaded, under the header's name
    return -1;
}

int CLinePair::LoadHeader(std::string_view bytes) {
    return header_.LoadBytes(bytes, hdPath_.string());
}

void CLinePair::TraceCounts(int64_t& traces, int64_t& samples) const {
    const auto record = header_.GetGprParam();
    // Without a record both counts are 0, which the trace check refuses with -2.
    traces = record ? int64_t(record->NumTraces) : 0;
    samples = record ? int64_t(record->PtsPerTrace) : 0;
}

int CLinePair::ReadInto(CByteSource& source, ITraceRecordSink& sink) {
    int64_t traces = 0, samples = 0;
    TraceCounts(traces, samples);
    return ReadTraceRecords(source, traces, samples, sink, &warning_);
}

int CLinePair::LoadTraces(ITraceRecordSink& sink) {
    // The return below never reaches ReadTraceRecords, which clears the warning otherwise; an
    // earlier load's text would remain.
    warning_.clear();
    if (!dt1Found_) return -2;
    CByteSource source = CByteSource::OpenFile(dt1Path_);
    return ReadInto(source, sink);
}

int CLinePair::LoadTraces(std::string_view bytes, ITraceRecordSink& sink) {
    CByteSource source = CByteSource::FromMemory(bytes);
    return ReadInto(source, sink);
}

int CLinePair::LoadTraces() {
    warning_.clear();
    int64_t traces = 0, samples = 0;
    TraceCounts(traces, samples);
    // A missing file becomes an empty source, so Load still runs and its code covers this case
    // too.
    CByteSource source = dt1Found_ ? CByteSource::OpenFile(dt1Path_) : CByteSource::FromMemory({});
    const int r = traces_.Load(source, traces, samples, dt1Path_.string());
    warning_ = traces_.GetLoadWarning();
    return r;
}

int CLinePair::LoadTraces(std::string_view bytes) {
    int64_t traces = 0, samples = 0;
    TraceCounts(traces, samples);
    CByteSource source = CByteSource::FromMemory(bytes);
    const int r = traces_.Load(source, traces, samples, dt1Path_.string());
    warning_ = traces_.GetLoadWarning();
    return r;
}

// --- saving a pair ---------------------------------------------------------------------------------------

CLinePairWriter::CLinePairWriter(fs::path hd, fs::path dt1, LinePairFault fault)
    : hd_(std::move(hd)), dt1_(std::move(dt1)), fault_(std::move(fault)) {}

CLinePairWriter::~CLinePairWriter() {
    Discard();
}

// May run more than once in a save, after a failed step and again from the destructor, which calls
// it even after a successful Commit. It relies on Abort being harmless then.
void CLinePairWriter::Discard() {
    dt1_.Abort();
    hd_.Abort();
}

// Must come before WriteTraces. Only the trace temporary is created here; the header's is opened
// in Commit.
bool CLinePairWriter::Open() {
    std::error_code ec;
    // A folder in the way can never be replaced: fail before anything is written.
    failed_ = fs::is_directory(dt1_.Target(), ec) || !dt1_.Open();
    return !failed_;
}

bool CLinePairWriter::WriteTraces(const void* data, std::size_t size) {
    if (failed_) return false;
    // The failure is remembered: later writes are refused and Commit answers TRACE_FILE, so a
    // trace file with a gap never replaces a good one.
    if (Fails(ELinePairStep::WriteTraces) || !dt1_.Write(data, size)) {
        failed_ = true;
        Discard();
        return false;
    }
    return true;
}

CLinePairWriter::EResult CLinePairWriter::Commit(std::string_view headerBytes) {
    if (failed_) {
        Discard();
        return TRACE_FILE;
    }
    // The header is written in full before either file is replaced.
    std::error_code ec;
    const bool header_written = !fs::is_directory(hd_.Target(), ec) && hd_.Open() &&
                                !Fails(ELinePairStep::WriteHeader) &&
                                hd_.Write(headerBytes.data(), headerBytes.size());
    // The finished trace temporary is dropped along with the header's, as new traces must not
    // stand beside an old header.
    if (!header_written) {
        Discard();
        return HEADER_FILE;
    }
    // Both files go in as one group: after a kill at any moment the next reader finds the old pair or
    // the new one, never half of each.
    CFileGroupCommit group([this](std::size_t member) {
        return Fails(member == 0 ? ELinePairStep::ReplaceTraces : ELinePairStep::ReplaceHeader);
    });
    // The order of adding sets the member numbers: traces 0, header 1. The fault callback above
    // and the result below both depend on it.
    group.Add(dt1_);
    group.Add(hd_);
    if (!group.Commit()) {
        Discard();
        return group.FailedMember() == 1 ? HEADER_FILE : TRACE_FILE;
    }
    return OK;
}

}  // namespace Orlo
