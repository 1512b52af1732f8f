#pragma once
// One GPR line on disk: the `.HD` header and the `.DT1` trace records that belong together. The pair finds
// both files once, by one rule (the case-blind lookup), reads them from a byte source (the open file, or
// memory), and saves them so that either both new files stand or both old ones do.

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "utils/files/saves/atomic_file.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"

namespace Orlo {

/// The bytes of one file: the file opened once (its size taken from the open file), or a memory buffer.
class CByteSource {
public:
    /// Opens the file for reading; IsOpen() tells whether that worked.
    static CByteSource OpenFile(const std::filesystem::path& path);
    /// Reads from the caller's bytes, which must outlive the source.
    static CByteSource FromMemory(std::string_view bytes);

    CByteSource(CByteSource&& other) noexcept;
    CByteSource& operator=(CByteSource&& other) noexcept;
    CByteSource(const CByteSource&) = delete;
    CByteSource& operator=(const CByteSource&) = delete;
    ~CByteSource();

    bool IsOpen() const { return open_; }
    /// The open error (errno) of a file that did not open, else 0.
    int Error() const { return error_; }
    /// A regular file or memory (a folder or a device is not).
    bool IsRegular() const { return regular_; }
    int64_t Size() const { return size_; }
    /// Reads up to `count` bytes from the current position: the count read (short only at the end), or -1.
    int64_t Read(void* to, std::size_t count);
    /// Reads up to `count` bytes at `offset` without moving the position (so readers on several threads
    /// may share the source): the count read (short only at the end), or -1.
    int64_t ReadAt(int64_t offset, void* to, std::size_t count) const;
    /// The same into the pieces in turn, so a reader splits what it reads without copying it again.
    int64_t ReadAt(int64_t offset, const iovec* pieces, int count) const;
    /// The rest of the bytes; false on a read error.
    bool ReadAll(std::string& out);

private:
    CByteSource() = default;

    int fd_ = -1;
    std::string_view memory_;
    int64_t position_ = 0;
    int64_t size_ = 0;
    int error_ = 0;
    bool open_ = false;
    bool regular_ = false;
};

/// Receives the records of a trace file in order while they are read.
class ITraceRecordSink {
public:
    virtual ~ITraceRecordSink() = default;
    /// Where records first.. go: room for at most `count` records (the sink may lower it, never to 0).
    /// Null when there is no memory for them.
    virtual char* Place(int64_t first, int64_t& count) = 0;
    /// The records that Place gave room for are read.
    virtual void Filled(int64_t first, int64_t count) = 0;
};

/// Reads `traces` records of 128 + 2 x `samples` bytes. The counts are checked against the source's size
/// before the sink is asked for memory. 0 read (a longer source sets `warning`, else it is cleared); -1 the
/// source is shorter than the counts; -2 zero counts, a source that is missing, empty, not a regular file
/// or unreadable, records beyond 2 GiB, or no memory.
int ReadTraceRecords(CByteSource& source, int64_t traces, int64_t samples, ITraceRecordSink& sink,
                     std::string* warning);
/// The warning of a trace file longer than the header's counts: only `traces` traces are read.
std::string LongerTraceFileWarning(int64_t traces);
/// What ReadTraceRecords would give for these counts as far as the source's size tells it, without
/// reading a record: 0 the records are all there; -1 and -2 as ReadTraceRecords. A read failure or a
/// source that shrinks under the reader shows only when the records are read.
int CheckTraceRecords(const CByteSource& source, int64_t traces, int64_t samples);

/// The steps of a pair's save, for the seam that makes one fail on demand.
enum class ELinePairStep { WriteTraces, WriteHeader, ReplaceTraces, ReplaceHeader };
/// Asked before each step: true makes it fail there. Empty in normal use.
using LinePairFault = std::function<bool(ELinePairStep)>;

/// One line pair: its two file names, its header and its owned trace buffer.
class CLinePair {
public:
    CLinePair() = default;
    /// The pair that `path` names with any extension: each file is the existing one whatever the case of its
    /// name, else the name with the extension ".HD" or ".DT1". A save of the pair that a kill interrupted
    /// is finished or rolled back first, and the temporaries dead saves left are removed.
    explicit CLinePair(const std::string& path);
    /// Copies share the trace buffer; moves take it.
    CLinePair(const CLinePair&) = default;
    CLinePair& operator=(const CLinePair&) = default;
    CLinePair(CLinePair&&) noexcept = default;
    CLinePair& operator=(CLinePair&&) noexcept = default;

    const std::filesystem::path& HeaderPath() const { return hdPath_; }
    const std::filesystem::path& TracePath() const { return dt1Path_; }
    bool HeaderFound() const { return hdFound_; }
    bool TraceFound() const { return dt1Found_; }

    /// Reads the header file: 0; -1 it cannot be opened; -2 its leading lines cannot be read.
    int LoadHeader();
    /// Reads the header from memory under the pair's header name: 0 or -2.
    int LoadHeader(std::string_view bytes);
    /// Reads the trace file into the sink with the header's counts (codes of ReadTraceRecords).
    int LoadTraces(ITraceRecordSink& sink);
    /// The same from memory.
    int LoadTraces(std::string_view bytes, ITraceRecordSink& sink);
    /// Reads the trace file into the pair's own buffer (codes of CDT1File::Load).
    int LoadTraces();
    int LoadTraces(std::string_view bytes);
    /// The warning of the last trace load (a file longer than the header says), else empty.
    const std::string& LoadWarning() const { return warning_; }

    GprParam& Header() { return header_; }
    const GprParam& Header() const { return header_; }
    CDT1File& Traces() { return traces_; }
    const CDT1File& Traces() const { return traces_; }

private:
    void Resolve();
    void TraceCounts(int64_t& traces, int64_t& samples) const;
    int ReadInto(CByteSource& source, ITraceRecordSink& sink);

    std::filesystem::path hdPath_;
    std::filesystem::path dt1Path_;
    bool hdFound_ = false;
    bool dt1Found_ = false;
    GprParam header_;
    CDT1File traces_;
    std::string warning_;
};

/// Writes a new pair beside the old one. Nothing replaces an old file before both new files are complete;
/// then both replace theirs as one group (CFileGroupCommit): a failure puts the old pair back, and after
/// a kill the next reader finds the old pair or the new one. A writer destroyed without a successful
/// Commit removes what it wrote.
class CLinePairWriter {
public:
    /// Which file a failure concerns.
    enum EResult { OK = 0, TRACE_FILE = 1, HEADER_FILE = 2 };

    CLinePairWriter(std::filesystem::path hd, std::filesystem::path dt1, LinePairFault fault = {});
    ~CLinePairWriter();
    CLinePairWriter(const CLinePairWriter&) = delete;
    CLinePairWriter& operator=(const CLinePairWriter&) = delete;

    /// Creates the temporary trace file; false when that fails.
    bool Open();
    /// Appends trace records; false on any failure.
    bool WriteTraces(const void* data, std::size_t size);
    /// Writes the header and replaces both files.
    EResult Commit(std::string_view headerBytes);

private:
    bool Fails(ELinePairStep step) const { return fault_ && fault_(step); }
    void Discard();

    CAtomicFile hd_, dt1_;
    LinePairFault fault_;
    bool failed_ = false;
};

/// The path with its last component's extension (from its last ".") replaced by `extension`; "." and ".."
/// keep their dots.
std::string LineFileName(const std::string& path, const char* extension);

}  // namespace Orlo
