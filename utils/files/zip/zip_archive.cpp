// The archive layer over minizip and zlib. Every archive, in a file, a caller's descriptor or memory, is
// reached through one small byte-stream interface handed to minizip as its I/O functions.

#include "utils/files/zip/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "utils/core/chelper.h"
#include "utils/files/text/encoding.h"

namespace Orlo {

namespace {

// One mebibyte, used both as the stdio buffer of a FileStream that writes and as the size of the
// archive's shared copy buffer. Each chunk must fit an int, because unzReadCurrentFile reports its
// byte count as one.
constexpr std::size_t kCopyBuffer = 1 << 20;
constexpr std::size_t kReadBuffer = 64 << 10;
constexpr int kLevel = Z_DEFAULT_COMPRESSION;  // 6, as Info-ZIP's default
// The largest value a 32-bit size field can hold, which zip reserves to mean "see the zip64
// record". AddEntry asks for zip64 fields from this size upwards, so an item of 4,294,967,295
// bytes already gets them.
constexpr std::uint64_t kZip64Threshold = 0xffffffffULL;

// The writing operations' most recent result, looked up for ZR_RECENT.
ZRESULT g_last_write_result = ZR_OK;

// Returns its argument so that a writing function can record and return in one expression. The
// reading functions don't pass through here, so ZR_RECENT gives the last recorded writing result
// even when a reader's message is formatted.
ZRESULT RecordWrite(ZRESULT r) {
    g_last_write_result = r;
    return r;
}

// ---------------------------------------------------------------------------------------------------------
// Byte streams under minizip.

class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Returns the bytes actually read; a short count may mean the end or an error, and Failed
    // tells the two apart.
    virtual std::size_t Read(void* data, std::size_t size) = 0;
    virtual std::size_t Write(const void* data, std::size_t size) = 0;
    virtual std::uint64_t Tell() = 0;
    // The origin is one of the stdio SEEK_ values, not minizip's own constants; StreamSeek
    // translates before calling.
    virtual bool Seek(std::int64_t offset, int origin) = 0;
    /// Ends the stream; false when data may not have reached its destination.
    virtual bool Finish() = 0;
    virtual bool Failed() const = 0;
};

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

class FileStream final : public ByteStream {
public:
    // A reader seeks to every item it unpacks and refills the buffer there, so its buffer stays small;
    // a megabyte per item made archives of many small items crawl.
    FileStream(std::FILE* file, bool writing)
        : buffer_(writing ? kCopyBuffer : kReadBuffer), file_(file), writing_(writing) {
        // setvbuf must come before any other operation on the FILE, so it is done in the
        // constructor while the file is still untouched.
        std::setvbuf(file_.get(), buffer_.data(), _IOFBF, buffer_.size());
    }
    std::size_t Read(void* data, std::size_t size) override {
        return file_ ? std::fread(data, 1, size, file_.get()) : 0;
    }
    std::size_t Write(const void* data, std::size_t size) override {
        return file_ ? std::fwrite(data, 1, size, file_.get()) : 0;
    }
    std::uint64_t Tell() override { return file_ ? static_cast<std::uint64_t>(ftello(file_.get())) : 0; }
    bool Seek(std::int64_t offset, int origin) override {
        return file_ && fseeko(file_.get(), offset, origin) == 0;
    }
    // Flush, sync and close each run even when an earlier step failed, because the call stands to
    // the left of "&& ok"; one failure is enough to make the result false. A second call finds no
    // file and returns true.
    bool Finish() override {
        if (!file_) return true;
        bool ok = !std::ferror(file_.get());
        if (writing_) {
            ok = std::fflush(file_.get()) == 0 && ok;
            // The archive replaces a project file afterwards: its bytes must be on the disk first.
            ok = ::fsync(fileno(file_.get())) == 0 && ok;
        }
        // The pointer is released before closing because fclose ends the FILE even when it reports
        // an error, and the deleter must not close it again.
        ok = std::fclose(file_.release()) == 0 && ok;
        return ok;
    }
    bool Failed() const override { return file_ && std::ferror(file_.get()); }

private:
    std::vector<char> buffer_;  // the FILE's buffer: declared first so that it outlives the FILE
    std::unique_ptr<std::FILE, FileCloser> file_;
    bool writing_;
};

// A byte stream over a block whose size never changes. When writing, capacity_ is the room
// available and size_ the furthest byte written; when reading, both equal the length of the copied
// input.
class MemoryStream final : public ByteStream {
public:
    // Writing into a fixed block (the caller's, or owned when `data` is null).
    MemoryStream(void* data, std::size_t capacity) : capacity_(capacity) {
        // With a null block the stream allocates its own. The vector is sized once here and not
        // resized later, so data_ stays valid for the life of the stream.
        if (!data) {
            owned_.resize(capacity);
            data = owned_.data();
        }
        data_ = static_cast<unsigned char*>(data);
    }
    // Reading a copy of the caller's bytes.
    MemoryStream(const void* data, std::size_t size, bool)
        : owned_(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size),
          data_(owned_.data()),
          capacity_(size),
          size_(size) {}

    std::size_t Read(void* out, std::size_t n) override {
        // Seek lets pos_ go as far as capacity_, which may lie beyond size_ in a block being
        // written, so a read from there has to give 0 bytes instead of a wrapped-around
        // difference.
        const std::size_t k = pos_ < size_ ? std::min(n, size_ - pos_) : 0;
        std::memcpy(out, data_ + pos_, k);
        pos_ += k;
        return k;
    }
    std::size_t Write(const void* in, std::size_t n) override {
        // A write is taken whole or not at all. With a capacity of 100 and pos_ at 90, a write of
        // 20 is refused since 20 > 10. Comparing with the room left, rather than adding pos_ and
        // n, keeps the test clear of integer overflow.
        if (pos_ > capacity_ || n > capacity_ - pos_) {
            // Stays set for the rest of the stream's life. It is how AddEntry, ZipGetMemory and
            // CloseZipZ turn minizip's general write error into ZR_MEMSIZE.
            overflow_ = true;
            return 0;
        }
        std::memcpy(data_ + pos_, in, n);
        pos_ += n;
        // minizip goes back to fill in an item's header after writing its data. If 500 bytes are
        // written and 12 are then rewritten at offset 14, pos_ becomes 26 but size_ must remain
        // 500.
        size_ = std::max(size_, pos_);
        return n;
    }
    std::uint64_t Tell() override { return pos_; }
    bool Seek(std::int64_t offset, int origin) override {
        // SEEK_END counts from the last byte written (size_), not from the end of the block.
        std::int64_t base = origin == SEEK_SET   ? 0
                            : origin == SEEK_CUR ? static_cast<std::int64_t>(pos_)
                                                 : static_cast<std::int64_t>(size_);
        const std::int64_t target = base + offset;
        // Landing exactly on capacity_ is allowed: it is the position after a block has been
        // filled completely.
        if (target < 0 || static_cast<std::uint64_t>(target) > capacity_) return false;
        pos_ = static_cast<std::size_t>(target);
        return true;
    }
    bool Finish() override { return !overflow_; }
    bool Failed() const override { return overflow_; }
    bool Overflowed() const { return overflow_; }
    void* Data() { return data_; }
    std::size_t Size() const { return size_; }

private:
    std::vector<unsigned char> owned_;
    unsigned char* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    bool overflow_ = false;
};

// minizip's I/O functions: the "file name" minizip opens is the ByteStream itself.
extern "C" {
// Returns the stream pointer unchanged as minizip's file handle, so the other callbacks receive it
// as their second argument. The open mode is ignored because the stream was already set up for
// reading or writing.
static voidpf StreamOpen(voidpf, const void* stream, int) {
    return const_cast<void*>(stream);
}
static uLong StreamRead(voidpf, voidpf s, void* buf, uLong size) {
    return static_cast<uLong>(static_cast<ByteStream*>(s)->Read(buf, size));
}
static uLong StreamWrite(voidpf, voidpf s, const void* buf, uLong size) {
    return static_cast<uLong>(static_cast<ByteStream*>(s)->Write(buf, size));
}
static ZPOS64_T StreamTell(voidpf, voidpf s) {
    return static_cast<ByteStream*>(s)->Tell();
}
// minizip passes the offset as unsigned; the cast to a signed 64-bit value turns a wrapped
// negative offset back into a negative one. The result is 0 for success, as with fseek.
static long StreamSeek(voidpf, voidpf s, ZPOS64_T offset, int origin) {
    const int whence = origin == ZLIB_FILEFUNC_SEEK_SET   ? SEEK_SET
                       : origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR
                                                          : SEEK_END;
    return static_cast<ByteStream*>(s)->Seek(static_cast<std::int64_t>(offset), whence) ? 0 : -1;
}
// Finishes the stream but does not delete it: the ZipArchive owns the object and may still need
// its bytes or its overflow flag after minizip has closed.
static int StreamClose(voidpf, voidpf s) {
    return static_cast<ByteStream*>(s)->Finish() ? 0 : -1;
}
// minizip asks this after a short read to tell an I/O error from the plain end of the data.
static int StreamError(voidpf, voidpf s) {
    return static_cast<ByteStream*>(s)->Failed() ? 1 : 0;
}
}

zlib_filefunc64_def StreamFunctions() {
    zlib_filefunc64_def f{};
    f.zopen64_file = StreamOpen;
    f.zread_file = StreamRead;
    f.zwrite_file = StreamWrite;
    f.ztell64_file = StreamTell;
    f.zseek64_file = StreamSeek;
    f.zclose_file = StreamClose;
    f.zerror_file = StreamError;
    f.opaque = nullptr;
    return f;
}

// An owned file descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    // Swapping hands the old descriptor to the moved-from object, whose destructor closes it. With
    // a temporary on the right, as in OpenFolderBelow, that happens at the end of the statement.
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Opens a FILE on a duplicate of the caller's descriptor, so that closing the archive leaves theirs open.
std::FILE* DupFile(int fd, const char* mode) {
    // The duplicate gets its own number and close-on-exec flag but shares the file offset with the
    // caller's descriptor, so work on the archive also moves the caller's position.
    Fd copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (copy.get() < 0) return nullptr;
    std::FILE* f = ::fdopen(copy.get(), mode);
    // After a successful fdopen the FILE owns the descriptor. On failure the Fd keeps it and
    // closes it on return.
    if (f) copy.release();
    return f;
}

// Windows file time (100 ns since 1601) of a local broken-down time.
std::uint64_t FileTimeOf(const tm_unz& t) {
    std::tm tm{};
    // minizip gives the full year, such as 2024, while std::tm counts from 1900. The month is
    // zero-based in both.
    tm.tm_year = static_cast<int>(t.tm_year) - 1900;
    tm.tm_mon = static_cast<int>(t.tm_mon);
    tm.tm_mday = static_cast<int>(t.tm_mday);
    tm.tm_hour = static_cast<int>(t.tm_hour);
    tm.tm_min = static_cast<int>(t.tm_min);
    tm.tm_sec = static_cast<int>(t.tm_sec);
    // Zip times carry no daylight-saving mark; -1 makes mktime work it out for that date. A 0
    // would shift summer times by an hour.
    tm.tm_isdst = -1;
    const std::time_t s = std::mktime(&tm);
    // A time that can't be converted becomes 0, which SetTimes takes as "leave the file's times
    // alone".
    if (s == static_cast<std::time_t>(-1)) return 0;
    // 11644473600 is the number of seconds from 1601 to 1970, and each second holds 10,000,000
    // units of 100 ns. For 1980-01-01 UTC, 315532800 seconds become 11960006400 and then
    // 119600064000000000. SetTimes reverses this.
    return (static_cast<std::uint64_t>(s) + 11644473600ULL) * 10000000ULL;
}

tm_zip ZipTimeOf(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    tm_zip z{};
    z.tm_sec = static_cast<uInt>(tm.tm_sec);
    z.tm_min = static_cast<uInt>(tm.tm_min);
    z.tm_hour = static_cast<uInt>(tm.tm_hour);
    z.tm_mday = static_cast<uInt>(tm.tm_mday);
    z.tm_mon = static_cast<uInt>(tm.tm_mon);
    // Zip dates can't go below 1980, so an earlier year is raised to it while month, day and time
    // are kept: May 1975 is stored as May 1980.
    z.tm_year = static_cast<uInt>(std::max(tm.tm_year + 1900, 1980));
    return z;
}

// Used for names on their way in and out, so items are held and compared with forward slashes
// whichever kind the caller or the archive used. A null name becomes an empty one.
std::string StoredName(const char* name) {
    std::string s(name ? name : "");
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

ZRESULT FromZipError(int err) {
    switch (err) {
        case ZIP_OK:
            return ZR_OK;
        case ZIP_ERRNO:
            return ZR_WRITE;
        case ZIP_PARAMERROR:
            return ZR_ARGS;
        case ZIP_INTERNALERROR:
            return ZR_NOTINITED;
        default:
            return ZR_FLATE;
    }
}

// The end of the item list counts as corruption because IndexItems handles the normal end itself
// before asking for a translation.
ZRESULT FromUnzipError(int err) {
    switch (err) {
        case UNZ_OK:
            return ZR_OK;
        case UNZ_ERRNO:
            return ZR_READ;
        case UNZ_PARAMERROR:
            return ZR_ARGS;
        case UNZ_BADZIPFILE:
        case UNZ_CRCERROR:
        case UNZ_END_OF_LIST_OF_FILE:
            return ZR_CORRUPT;
        case UNZ_INTERNALERROR:
            return ZR_NOTINITED;
        default:
            return ZR_FLATE;  // inflate's own failures (data, memory, stream errors)
    }
}

// Writes all bytes to a descriptor; false on any failure.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Handles.

struct ZipArchive {
    // Writing
    zipFile writer = nullptr;
    // Set by ZipGetMemory once the archive's directory has been written; from then on CheckWriter
    // refuses further items with ZR_ENDED.
    bool ended = false;
    // Set by AddEntry when an item goes wrong and not cleared again: later additions get
    // ZR_FAILED, and CloseZipZ reports it even if the closing itself succeeds.
    bool failed = false;
    std::optional<std::string> password;
    // Reading
    bool reading = false;
    unzFile reader = nullptr;  // null for an archive without items
    struct Item {
        // minizip's position of the item in the archive's directory, which lets OpenItem jump
        // straight to it instead of walking the list from the start.
        unz64_file_pos pos{};
        ZIPENTRY entry;
    };
    std::vector<Item> items;
    bool indexed = false;
    // Starts as the number the archive's end record claims and is replaced by the number of items
    // found once IndexItems has run.
    std::uint64_t count = 0;
    // Empty, or ending in '/', as SetUnzipBaseDir leaves it; UnzipItem relies on this when it
    // joins a path by plain concatenation.
    std::string base_dir;
    int open_item = -1;  // item opened for a partial memory unpack, or -1
    // The buffer every item's bytes pass through, inflated or read to be packed: made on first use,
    // never cleared, and kept for every later item. Filling a fresh one for each of many small items
    // costs more than unpacking or packing them.
    std::unique_ptr<char[]> copy_buffer;

    // minizip holds a raw pointer to this object from opening to closing, so it must not be
    // replaced or freed in between.
    std::unique_ptr<ByteStream> stream;

    // Covers handles given up before a regular close. The body runs before the members are
    // destroyed, so the stream still exists while minizip writes and closes through it. The
    // closing functions set writer or reader to null so that nothing is closed twice.
    ~ZipArchive() {
        if (writer) zipClose(writer, nullptr);
        if (reader) {
            if (open_item >= 0) unzCloseCurrentFile(reader);
            unzClose(reader);
        }
    }
    // Null when the archive is in a file or a descriptor, which is also how ZipGetMemory knows
    // there is no memory to hand out.
    MemoryStream* Memory() { return dynamic_cast<MemoryStream*>(stream.get()); }
    char* CopyBuffer() {
        if (!copy_buffer) copy_buffer = std::make_unique_for_overwrite<char[]>(kCopyBuffer);
        return copy_buffer.get();
    }
};

namespace {

// Takes over the stream and puts a new, empty archive on it. On failure the ZipArchive is dropped
// together with the stream. On success the caller owns the raw handle until CloseZipZ.
HZIP MakeWriter(std::unique_ptr<ByteStream> stream, const char* password) {
    if (!stream) return nullptr;
    auto z = std::make_unique<ZipArchive>();
    z->stream = std::move(stream);
    zlib_filefunc64_def f = StreamFunctions();
    z->writer = zipOpen2_64(z->stream.get(), APPEND_STATUS_CREATE, nullptr, &f);
    if (!z->writer) {
        RecordWrite(ZR_NOFILE);
        return nullptr;
    }
    if (password) z->password = password;
    RecordWrite(ZR_OK);
    return z.release();
}

HZIP MakeReader(std::unique_ptr<ByteStream> stream, const char* password) {
    if (!stream) return nullptr;
    auto z = std::make_unique<ZipArchive>();
    z->stream = std::move(stream);
    zlib_filefunc64_def f = StreamFunctions();
    // minizip cannot open an archive that holds nothing but its end record, a valid and empty one.
    char head[4] = {};
    const bool only_end_record = z->stream->Read(head, 4) == 4 && std::memcmp(head, "PK\5\6", 4) == 0;
    // The four bytes just looked at moved the position, so the stream is rewound. A source that
    // can't seek fails here, and the archive is not opened.
    if (!z->stream->Seek(0, SEEK_SET)) return nullptr;
    z->reader = unzOpen2_64(z->stream.get(), &f);
    z->reading = true;
    if (!z->reader) {
        if (!only_end_record) return nullptr;
        // Marked as indexed with no items and a null reader. CheckReader then rejects any index
        // for this handle, so the functions behind it don't reach minizip with a null reader.
        z->indexed = true;
        return z.release();
    }
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(z->reader, &info) != UNZ_OK) return nullptr;
    z->count = info.number_entry;
    if (password) z->password = password;
    return z.release();
}

// The order of the tests decides which result is given: a reading handle is always a mode error,
// and an archive that is both ended and failed reports ZR_ENDED.
ZRESULT CheckWriter(HZIP z) {
    if (!z) return ZR_ARGS;
    if (z->reading) return ZR_ZMODE;
    if (z->ended) return ZR_ENDED;
    if (z->failed) return ZR_FAILED;
    return ZR_OK;
}

// One entry: open, feed by `produce` (returns bytes, 0 at the end, -1 on a read failure), close.
template <typename Producer>
ZRESULT AddEntry(HZIP z, const std::string& name, std::uint64_t size, std::time_t when, std::uint32_t mode,
                 std::optional<uLong> crc, Producer produce) {
    zip_fileinfo info{};
    info.tmz_date = ZipTimeOf(when);
    // The upper 16 bits hold the Unix mode and the lower ones the DOS attributes. A plain file
    // with mode 0100644 gives 0x81A4 in the upper half, with ZA_ARCHIVE below it.
    info.external_fa =
        (static_cast<uLong>(mode) << 16) | ((mode & S_IFMT) == S_IFDIR ? ZA_FOLDER : ZA_ARCHIVE);
    // The size only selects the method and the zip64 fields; it does not limit what is read. If it
    // is given as 0 and the producer still delivers bytes, they are written without compression.
    const bool store = size == 0;
    // The high byte 3 stands for Unix and the low byte 20 for version 2.0 of the format.
    // IndexItems looks at the same high byte when it reads an archive.
    const uLong made_by = (3u << 8) | 20u;  // Unix, so the modes in the external attributes are read
    // Bit 11 marks a UTF-8 name; other non-ASCII names are in the Windows code page, as older archivers
    // wrote.
    const uLong flags = !IsAscii(name) && IsValidUtf8(name) ? (1u << 11) : 0;
    const char* pw = z->password ? z->password->c_str() : nullptr;
    // The negative window size asks for raw deflate data without a zlib header, as zip items
    // require. The checksum matters only with a password: it goes into the encryption header,
    // which is written ahead of the data, so it has to be known beforehand.
    int err = zipOpenNewFileInZip4_64(z->writer, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      store ? 0 : Z_DEFLATED, store ? 0 : kLevel, 0, -MAX_WBITS,
                                      DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, pw, crc.value_or(0), made_by, flags,
                                      size >= kZip64Threshold ? 1 : 0);
    if (err != ZIP_OK) {
        z->failed = true;
        return FromZipError(err);
    }
    ZRESULT result = ZR_OK;
    for (;;) {
        const char* data = nullptr;
        const long n = produce(data);
        if (n < 0) {
            result = ZR_READ;
            break;
        }
        if (n == 0) break;
        err = zipWriteInFileInZip(z->writer, data, static_cast<unsigned>(n));
        if (err != ZIP_OK) {
            result = FromZipError(err);
            break;
        }
    }
    // The entry is closed even after a failure, so that minizip doesn't keep it open. The first
    // error is the one returned; the closing error counts only when all went well before.
    err = zipCloseFileInZip(z->writer);
    if (result == ZR_OK && err != ZIP_OK) result = FromZipError(err);
    if (result != ZR_OK) {
        // minizip reports a refused write only as a general I/O error; a full memory block gets
        // its own result so the caller can try again with a larger one.
        if (z->Memory() && z->Memory()->Overflowed()) result = ZR_MEMSIZE;
        z->failed = true;
    }
    return result;
}

// Reads a descriptor to its end (or `limit` bytes, 0 for no limit) in chunks for AddEntry, through the
// archive's copy buffer.
class FdProducer {
public:
    // The buffer belongs to the archive, so a chunk is valid only until the next call or until
    // something else uses CopyBuffer.
    FdProducer(HZIP z, int fd, std::uint64_t limit) : fd_(fd), limit_(limit), buffer_(z->CopyBuffer()) {}
    long operator()(const char*& data) {
        std::size_t want = kCopyBuffer;
        if (limit_ != 0) {
            if (done_ >= limit_) return 0;
            // Keeps the last read from going past the limit. With a limit of 1,500,000 the first
            // read asks for 1,048,576 bytes and the next for at most 451,424. If the descriptor
            // ends sooner, read returns 0 and the item just ends there.
            want = static_cast<std::size_t>(std::min<std::uint64_t>(want, limit_ - done_));
        }
        ssize_t n;
        do {
            n = ::read(fd_, buffer_, want);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return -1;
        done_ += static_cast<std::uint64_t>(n);
        data = buffer_;
        return static_cast<long>(n);
    }

private:
    int fd_;
    std::uint64_t limit_;
    std::uint64_t done_ = 0;
    char* buffer_;
};

// Reads with pread from offset 0, which leaves the descriptor's own position alone, so the
// FdProducer that follows still starts where the file was opened. Returns no value when a read
// fails.
std::optional<uLong> CrcOfFd(HZIP z, int fd) {
    char* const buffer = z->CopyBuffer();
    uLong crc = crc32(0L, Z_NULL, 0);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, kCopyBuffer, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(n));
        at += n;
    }
    return crc;
}

// Reads the archive's directory once, on first need, into z->items; later calls return at once. An
// item's place in the vector is the index callers use.
ZRESULT IndexItems(HZIP z) {
    if (z->indexed) return ZR_OK;
    z->items.clear();
    // The count is only the archive's own claim, so the reservation stops at 1,048,576 entries;
    // the vector still grows beyond that if more are really there.
    z->items.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(z->count, 1u << 20)));
    int err = unzGoToFirstFile(z->reader);
    // A zip name is at most 65,535 bytes long, as its length is a 16-bit field, so this leaves
    // room for minizip's closing NUL.
    std::vector<char> name(65536);
    while (err == UNZ_OK) {
        ZipArchive::Item item;
        unz_file_info64 info{};
        err = unzGetCurrentFileInfo64(z->reader, &info, name.data(), static_cast<uLong>(name.size()), nullptr,
                                      0, nullptr, 0);
        if (err != UNZ_OK) break;
        unzGetFilePos64(z->reader, &item.pos);
        ZIPENTRY& e = item.entry;
        e.item_index = static_cast<std::int32_t>(z->items.size());
        // Names without the UTF-8 flag were written in the Windows code page; held in memory as UTF-8.
        e.item_name =
            StoredName((info.flag & (1u << 11)) ? name.data() : StoredTextToUtf8(name.data()).c_str());
        // The stored length counts; a NUL inside the name stays in it (and makes it unsafe to unpack)
        // instead of cutting it to another, harmless-looking name.
        const std::size_t stored = std::min<std::size_t>(info.size_filename, name.size() - 1);
        const std::size_t cut = std::strlen(name.data());
        // For the 7 stored bytes "a.txt", NUL, "b", strlen stops at 5 and the remaining 2 bytes
        // are appended. ZipSafeParts refuses a name with a NUL in it.
        if (cut < stored) e.item_name.append(name.data() + cut, stored - cut);
        const unsigned host = static_cast<unsigned>(info.version >> 8);
        const std::uint32_t mode = static_cast<std::uint32_t>(info.external_fa >> 16);
        std::uint32_t attr = static_cast<std::uint32_t>(info.external_fa & 0xffff);
        // The upper half is taken as a Unix mode only when the archive says it was made on Unix.
        // Otherwise the low 16 bits stand as the DOS attributes they are.
        if (host == 3 && mode != 0) {
            attr = 0;
            if ((mode & S_IFMT) == S_IFDIR) attr |= ZA_FOLDER;
            if ((mode & S_IFMT) == S_IFLNK) attr |= ZA_LINK;
            if ((mode & S_IFMT) != S_IFDIR) attr |= ZA_ARCHIVE;
            // Read-only means that nobody may write: mode 0444 sets it, while 0644 does not
            // because the owner's write bit is there.
            if ((mode & 0222) == 0) attr |= ZA_READONLY;
        }
        // A trailing slash marks a folder whatever the attributes say, as some archives give
        // folders no usable mode.
        if (!e.item_name.empty() && e.item_name.back() == '/') attr |= ZA_FOLDER;
        e.attributes = attr;
        e.modify_time = e.access_time = e.create_time = FileTimeOf(info.tmu_date);
        e.compressed_size = static_cast<std::int64_t>(info.compressed_size);
        e.uncompressed_size = static_cast<std::int64_t>(info.uncompressed_size);
        z->items.push_back(std::move(item));
        err = unzGoToNextFile(z->reader);
    }
    // Reaching the end of the list is the one normal way out of the loop. After any other error
    // the partial list is dropped and indexed stays false, so the next call reads the directory
    // again.
    if (err != UNZ_END_OF_LIST_OF_FILE) {
        z->items.clear();
        return FromUnzipError(err);
    }
    z->count = z->items.size();
    z->indexed = true;
    return ZR_OK;
}

// Common entry check of the functions that take an index. It builds the item list first, since the
// range can't be checked without it.
ZRESULT CheckReader(HZIP z, int index) {
    if (!z) return ZR_ARGS;
    if (!z->reading) return ZR_ZMODE;
    if (const ZRESULT r = IndexItems(z); r != ZR_OK) return r;
    if (index < 0 || static_cast<std::size_t>(index) >= z->items.size()) return ZR_ARGS;
    return ZR_OK;
}

// minizip has one current item per reader, so an item left half read by the memory version of
// UnzipItem is closed first and its progress is lost.
ZRESULT OpenItem(HZIP z, int index) {
    if (z->open_item >= 0) {
        unzCloseCurrentFile(z->reader);
        z->open_item = -1;
    }
    int err = unzGoToFilePos64(z->reader, &z->items[static_cast<std::size_t>(index)].pos);
    if (err == UNZ_OK) {
        err = unzOpenCurrentFilePassword(z->reader, z->password ? z->password->c_str() : nullptr);
    }
    if (err != UNZ_OK) return FromUnzipError(err);
    z->open_item = index;
    return ZR_OK;
}

ZRESULT CloseItem(HZIP z) {
    if (z->open_item < 0) return ZR_OK;
    // Cleared before the call so the item counts as closed even when closing reports an error,
    // such as a checksum mismatch that turns into ZR_CORRUPT.
    z->open_item = -1;
    return FromUnzipError(unzCloseCurrentFile(z->reader));
}

// Inflates the item into a descriptor.
ZRESULT InflateTo(HZIP z, int index, int fd) {
    if (const ZRESULT r = OpenItem(z, index); r != ZR_OK) return r;
    char* const buffer = z->CopyBuffer();
    std::uint64_t total = 0;
    for (;;) {
        const int n = unzReadCurrentFile(z->reader, buffer, static_cast<unsigned>(kCopyBuffer));
        if (n < 0) {
            CloseItem(z);
            return FromUnzipError(n);
        }
        if (n == 0) break;
        if (!WriteAll(fd, buffer, static_cast<std::size_t>(n))) {
            CloseItem(z);
            return ZR_WRITE;
        }
        total += static_cast<std::uint64_t>(n);
    }
    // The checksum is compared when the item is closed, so this result decides whether the bytes
    // already written are good.
    const ZRESULT closed = CloseItem(z);
    // A stream that ends before the size its directory gives is never checked against its checksum by
    // the inflater: the item is damaged, not complete.
    const auto declared = z->items[static_cast<std::size_t>(index)].entry.uncompressed_size;
    if (closed == ZR_OK && total != static_cast<std::uint64_t>(declared)) return ZR_CORRUPT;
    return closed;
}

// Opens (creating when needed) the folder `parts` below `dir`, never through a symbolic link.
Fd OpenFolderBelow(int dir, const std::vector<std::string>& parts, std::size_t count) {
    // Works on a duplicate so the caller keeps its own descriptor. With a count of 0 the result is
    // simply that duplicate of `dir`.
    Fd current(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
    for (std::size_t i = 0; i < count && current.get() >= 0; ++i) {
        // An existing entry is accepted here whatever it is. The open that follows then fails for
        // a file or a link, which leaves current at -1 and ends the loop.
        if (::mkdirat(current.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST) return Fd();
        current =
            Fd(::openat(current.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return current;
}

// Creates a new file named `name` in the folder, replacing a file or link of that name.
Fd CreateFileIn(int dir, const std::string& name) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_EXCL makes the call create the file itself or fail, so an existing file is not
        // truncated and an existing link is not written through.
        Fd fd(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.get() >= 0 || errno != EEXIST) return fd;
        // Removes the name and tries once more. This also leaves other hard links to the old file
        // unchanged. A folder can't be removed this way, so it ends in failure.
        if (::unlinkat(dir, name.c_str(), 0) != 0) return Fd();
    }
    return Fd();
}

void SetTimes(int fd, std::uint64_t file_time) {
    if (file_time == 0) return;
    const std::uint64_t s = file_time / 10000000ULL - 11644473600ULL;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(s);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::futimens(fd, times);
}

std::string_view MessageOf(ZRESULT code, bool reader) {
    if (code == ZR_RECENT) code = g_last_write_result;
    switch (code) {
        case ZR_OK:
            return "Success";
        case ZR_NODUPH:
            return "Culdn't duplicate handle";
        case ZR_NOFILE:
            return "Couldn't create/open file";
        case ZR_NOALLOC:
            return "Failed to allocate memory";
        case ZR_WRITE:
            return "Error writing to file";
        case ZR_NOTFOUND:
            return "File not found in the zipfile";
        case ZR_MORE:
            return "Still more data to unzip";
        case ZR_CORRUPT:
            return "Zipfile is corrupt or not a zipfile";
        case ZR_READ:
            return "Error reading file";
        // Only the reading side has a text for this code; the writing side falls through to the
        // unknown-code message.
        case ZR_PASSWORD:
            if (reader) return "Correct password required";
            break;
        case ZR_MISSIZE:
            return "Zip-bug: the anticipated size turned out wrong";
        case ZR_ARGS:
            return "Caller: faulty arguments";
        case ZR_NOTMMAP:
            return "Caller: can only get memory of a memory zipfile";
        case ZR_MEMSIZE:
            return "Caller: not enough space allocated for memory zipfile";
        case ZR_FAILED:
            return "Caller: there was a previous error";
        case ZR_ENDED:
            return "Caller: additions to the zip have already been ended";
        case ZR_PARTIALUNZ:
            return "Caller: the file had already been partially unzipped";
        case ZR_ZMODE:
            return "Caller: mixing creation and opening of zip";
        case ZR_NOTINITED:
            return "Zip-bug: internal initialisation not completed";
        case ZR_SEEK:
            return "Zip-bug: trying to seek the unseekable";
        case ZR_NOCHANGE:
            return "Zip-bug: tried to change mind, but not allowed";
        case ZR_FLATE:
            return "Zip-bug: an internal error during flation";
        default:
            break;
    }
    return "unknown zip result code";
}

// Returns the full length of the message without the NUL, even when the buffer is missing or too
// small, so a caller can ask for the length first. Whatever is copied is cut to size - 1
// characters and terminated.
unsigned FormatMessage(ZRESULT code, char* buffer, unsigned size, bool reader) {
    const std::string_view m = MessageOf(code, reader);
    if (buffer && size > 0) {
        const std::size_t n = std::min<std::size_t>(m.size(), size - 1);
        std::memcpy(buffer, m.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<unsigned>(m.size());
}

}  // namespace

// Splits a relative path into its folder and file names. "./a//b" gives {a, b}, while "../a",
// "a/../b", "/a" and "C:a" are refused. The name "." is accepted but gives no parts, so callers
// must handle an empty list.
bool ZipSafeParts(std::string_view name, std::vector<std::string>& parts) {
    parts.clear();
    std::string s(name);
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s.empty() || s[0] == '/' || s.find('\0') != std::string::npos) return false;
    if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    std::size_t start = 0;
    // The loop also runs with start equal to the size, as after the slash in "a/"; the empty last
    // part found there is skipped.
    while (start <= s.size()) {
        std::size_t end = s.find('/', start);
        if (end == std::string::npos) end = s.size();
        const std::string part = s.substr(start, end - start);
        // Refused even where it would stay inside, as in "a/../b", and the parts gathered so far
        // are cleared so that no half result is left.
        if (part == "..") {
            parts.clear();
            return false;
        }
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Writing

HZIP CreateZip(const char* file, const char* password) {
    if (!file) return nullptr;
    std::FILE* f = std::fopen(file, "wbe");
    if (!f) {
        RecordWrite(ZR_NOFILE);
        return nullptr;
    }
    return MakeWriter(std::make_unique<FileStream>(f, true), password);
}

HZIP CreateZip(void* buffer, std::uint32_t length, const char* password) {
    // An empty block is turned down without recording a result, so ZR_RECENT keeps its earlier
    // value. A null buffer with a length is valid and makes the stream allocate the block.
    if (length == 0) return nullptr;
    return MakeWriter(std::make_unique<MemoryStream>(buffer, length), password);
}

HZIP CreateZipHandle(int fd, const char* password) {
    std::FILE* f = DupFile(fd, "wb");
    if (!f) {
        RecordWrite(ZR_NODUPH);
        return nullptr;
    }
    return MakeWriter(std::make_unique<FileStream>(f, true), password);
}

ZRESULT ZipAdd(HZIP z, const char* name, const char* source_file) {
    if (const ZRESULT r = CheckWriter(z); r != ZR_OK) return RecordWrite(r);
    if (!name || !source_file) return RecordWrite(ZR_ARGS);
    Fd fd(::open(source_file, O_RDONLY | O_CLOEXEC));
    struct stat st {};
    // open succeeds on a folder for reading, so folders are turned away here; ZipAddFolder is the
    // way to add one. The details come from the open descriptor, so they belong to the same file
    // that is read.
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return RecordWrite(ZR_NOFILE);
    std::optional<uLong> crc;
    if (z->password) {
        // With a password the file is read twice, once for the checksum and once for the data,
        // both through the archive's one copy buffer. The first pass has to be finished before the
        // producer starts.
        crc = CrcOfFd(z, fd.get());
        if (!crc) return RecordWrite(ZR_READ);
    }
    return RecordWrite(AddEntry(z, StoredName(name), static_cast<std::uint64_t>(st.st_size), st.st_mtime,
                                st.st_mode, crc, FdProducer(z, fd.get(), 0)));
}

ZRESULT ZipAdd(HZIP z, const char* name, const void* buffer, std::uint32_t length) {
    if (const ZRESULT r = CheckWriter(z); r != ZR_OK) return RecordWrite(r);
    if (!name || (!buffer && length != 0)) return RecordWrite(ZR_ARGS);
    std::optional<uLong> crc;
    if (z->password) crc = crc32(crc32(0L, Z_NULL, 0), static_cast<const Bytef*>(buffer), length);
    // Hands over the whole buffer in one piece and then reports the end. With a length of 0 the
    // first call already returns 0, and the item is empty.
    bool given = false;
    auto produce = [&](const char*& data) -> long {
        if (given) return 0;
        given = true;
        data = static_cast<const char*>(buffer);
        return static_cast<long>(length);
    };
    return RecordWrite(
        AddEntry(z, StoredName(name), length, std::time(nullptr), S_IFREG | 0644, crc, produce));
}

ZRESULT ZipAddHandle(HZIP z, const char* name, int fd, std::uint32_t length) {
    if (const ZRESULT r = CheckWriter(z); r != ZR_OK) return RecordWrite(r);
    struct stat st {};
    if (!name || ::fstat(fd, &st) != 0) return RecordWrite(ZR_ARGS);
    std::uint64_t size = length;
    if (length == 0) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        // Without a length, the item runs from the current position to the end: a file of 1000
        // bytes at position 400 gives 600. For a pipe lseek fails and the size becomes 0, so the
        // data is stored uncompressed but still read to its end.
        size = at >= 0 && st.st_size >= at ? static_cast<std::uint64_t>(st.st_size - at) : 0;
    }
    std::optional<uLong> crc;
    if (z->password) {
        // Read once for the check sum; the descriptor may not be seekable, so keep the bytes.
        std::vector<char> all;
        FdProducer read(z, fd, length);
        for (const char* d = nullptr;;) {
            const long n = read(d);
            if (n < 0) return RecordWrite(ZR_READ);
            if (n == 0) break;
            all.insert(all.end(), d, d + n);
        }
        return RecordWrite(ZipAdd(z, name, all.data(), static_cast<std::uint32_t>(all.size())));
    }
    return RecordWrite(AddEntry(z, StoredName(name), size, std::time(nullptr), S_IFREG | 0644, crc,
                                FdProducer(z, fd, length)));
}

ZRESULT ZipAddFolder(HZIP z, const char* name) {
    if (const ZRESULT r = CheckWriter(z); r != ZR_OK) return RecordWrite(r);
    if (!name) return RecordWrite(ZR_ARGS);
    std::string stored = StoredName(name);
    // The trailing slash is what marks a folder in a zip directory, so "docs" is stored as
    // "docs/".
    if (stored.empty() || stored.back() != '/') stored += '/';
    auto nothing = [](const char*&) -> long { return 0; };
    return RecordWrite(AddEntry(z, stored, 0, std::time(nullptr), S_IFDIR | 0755, std::nullopt, nothing));
}

ZRESULT ZipGetMemory(HZIP z, void** buffer, unsigned long* length) {
    if (!z) return RecordWrite(ZR_ARGS);
    MemoryStream* m = z->Memory();
    if (!m || z->reading) return RecordWrite(ZR_NOTMMAP);
    // The first call ends the archive, because the block is a complete zip only once minizip has
    // written the directory. Later calls skip this and return the same block.
    if (!z->ended) {
        const int err = zipClose(z->writer, nullptr);
        z->writer = nullptr;
        z->ended = true;
        if (err != ZIP_OK) return RecordWrite(m->Overflowed() ? ZR_MEMSIZE : FromZipError(err));
    }
    // The memory belongs to the caller's own block or to the stream. In the second case the
    // pointer is valid only until CloseZipZ, so the bytes must be used or copied before that.
    if (buffer) *buffer = m->Data();
    if (length) *length = static_cast<unsigned long>(m->Size());
    return RecordWrite(ZR_OK);
}

ZRESULT CloseZipZ(HZIP z) {
    if (!z) return RecordWrite(ZR_ARGS);
    if (z->reading) return RecordWrite(ZR_ZMODE);
    // From here the handle is freed on each way out, even when closing fails. The two checks above
    // return before this, so a wrong kind of handle stays open.
    std::unique_ptr<ZipArchive> owned(z);
    ZRESULT result = ZR_OK;
    // The writer is already null when ZipGetMemory has ended the archive, and then there is
    // nothing left to close.
    if (z->writer) {
        const int err = zipClose(z->writer, nullptr);
        z->writer = nullptr;
        if (err != ZIP_OK)
            result = (z->Memory() && z->Memory()->Overflowed()) ? ZR_MEMSIZE : FromZipError(err);
    }
    if (result == ZR_OK && z->failed) result = ZR_FAILED;
    return RecordWrite(result);
}

bool IsZipHandleZ(HZIP z) {
    return z && !z->reading;
}

// ---------------------------------------------------------------------------------------------------------
// Reading

HZIP OpenZip(const char* file, const char* password) {
    if (!file) return nullptr;
    std::FILE* f = std::fopen(file, "rbe");
    if (!f) return nullptr;
    return MakeReader(std::make_unique<FileStream>(f, false), password);
}

HZIP OpenZip(const void* buffer, std::uint32_t length, const char* password) {
    if (!buffer || length == 0) return nullptr;
    // The bytes are copied into the stream, so the caller may free or change its buffer once this
    // returns.
    return MakeReader(std::make_unique<MemoryStream>(buffer, length, true), password);
}

HZIP OpenZipHandle(int fd, const char* password) {
    std::FILE* f = DupFile(fd, "rb");
    if (!f) return nullptr;
    return MakeReader(std::make_unique<FileStream>(f, false), password);
}

ZRESULT GetZipItem(HZIP z, int index, ZIPENTRY* entry) {
    if (!entry) return ZR_ARGS;
    entry->item_index = 0;
    entry->item_name.clear();
    entry->uncompressed_size = 0;
    if (!z) return ZR_ARGS;
    if (!z->reading) return ZR_ZMODE;
    // Index -1 asks for the number of items, returned in item_index and capped to what its 32-bit
    // type can hold.
    if (index == -1) {
        // The count comes from the archive's directory; the items are read only when one is asked for.
        entry->item_index = static_cast<std::int32_t>(std::min<std::uint64_t>(z->count, INT32_MAX));
        return ZR_OK;
    }
    if (const ZRESULT r = CheckReader(z, index); r != ZR_OK) return r;
    *entry = z->items[static_cast<std::size_t>(index)].entry;
    return ZR_OK;
}

ZRESULT FindZipItem(HZIP z, const char* name, bool ignore_case, int* index, ZIPENTRY* entry) {
    if (index) *index = -1;
    if (entry) {
        *entry = ZIPENTRY{};
        entry->item_index = -1;
    }
    if (!z || !name) return ZR_ARGS;
    if (!z->reading) return ZR_ZMODE;
    if (const ZRESULT r = IndexItems(z); r != ZR_OK) return r;
    const std::string wanted = StoredName(name);
    auto same = [&](const std::string& stored) {
        if (stored.size() != wanted.size()) return false;
        return ignore_case ? CStr::CompareNoCase(stored, wanted) == 0 : stored == wanted;
    };
    // When an archive holds the same name more than once, the first one in directory order is
    // returned.
    for (const auto& item : z->items) {
        if (same(item.entry.item_name)) {
            if (index) *index = item.entry.item_index;
            if (entry) *entry = item.entry;
            return ZR_OK;
        }
    }
    return ZR_NOTFOUND;
}

ZRESULT UnzipItem(HZIP z, int index, const char* file) {
    if (const ZRESULT r = CheckReader(z, index); r != ZR_OK) return r;
    if (!file) return ZR_ARGS;
    const ZIPENTRY& e = z->items[static_cast<std::size_t>(index)].entry;
    const bool folder = (e.attributes & ZA_FOLDER) != 0;

    std::vector<std::string> parts;
    Fd base;
    // Only relative names that split cleanly go this way. The base folder must already exist, as
    // it is opened and not created; the folders below it are made by OpenFolderBelow.
    if (file[0] != '/' && ZipSafeParts(file, parts)) {
        // A relative target: every folder on the way is opened below the base, never through a link.
        base =
            Fd(::open(z->base_dir.empty() ? "." : z->base_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (base.get() < 0) return ZR_NOFILE;
    } else {
        // A target the caller spelled out in full (absolute, or climbing out with ".."): taken as given.
        std::string path = file;
        if (path[0] != '/' && !z->base_dir.empty()) path = z->base_dir + path;
        const auto slash = path.find_last_of('/');
        // For "/out/a/b.txt" the folder path is "/out/a/" and the single part is "b.txt". The
        // folders are created by path, so links on the way are followed here, but the last name is
        // still handled by OpenFolderBelow or CreateFileIn.
        parts = {path.substr(slash == std::string::npos ? 0 : slash + 1)};
        const std::string folder_path = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        std::error_code ec;
        std::filesystem::create_directories(folder_path, ec);
        base = Fd(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (base.get() < 0) return ZR_NOFILE;
        // The path ended in a slash or was empty. For a folder item create_directories has done
        // the work already; a file item has no name to be written under.
        if (parts[0].empty()) return folder ? ZR_OK : ZR_ARGS;
    }
    if (parts.empty()) return folder ? ZR_OK : ZR_ARGS;
    // A folder item needs every part made as a folder; for a file the last part is left out, since
    // CreateFileIn creates it.
    Fd dir = OpenFolderBelow(base.get(), parts, folder ? parts.size() : parts.size() - 1);
    if (dir.get() < 0) return ZR_NOFILE;
    if (folder) return ZR_OK;
    Fd out = CreateFileIn(dir.get(), parts.back());
    if (out.get() < 0) return ZR_NOFILE;
    const ZRESULT r = InflateTo(z, index, out.get());
    // Done after the last write, because writing would set the modification time to now again.
    if (r == ZR_OK) SetTimes(out.get(), e.modify_time);
    // Closed by hand so that a late write error is noticed, which the Fd destructor would drop. An
    // earlier error takes precedence.
    if (::close(out.release()) != 0 && r == ZR_OK) return ZR_WRITE;
    return r;
}

ZRESULT UnzipItem(HZIP z, int index, void* buffer, std::uint32_t length) {
    if (const ZRESULT r = CheckReader(z, index); r != ZR_OK) return r;
    if (!buffer && length != 0) return ZR_ARGS;
    // The item stays open between calls, so calling again with the same index continues where the
    // last block stopped. For a 250-byte item and blocks of 100, the calls return ZR_MORE, ZR_MORE
    // and then the closing result. Unpacking another item in between makes it start from the
    // beginning.
    if (z->open_item != index) {
        if (const ZRESULT r = OpenItem(z, index); r != ZR_OK) return r;
    }
    std::uint32_t filled = 0;
    while (filled < length) {
        const int n = unzReadCurrentFile(z->reader, static_cast<char*>(buffer) + filled, length - filled);
        if (n < 0) {
            CloseItem(z);
            return FromUnzipError(n);
        }
        // The item ended before the block was full. The number of bytes filled is not returned, so
        // the caller has to take it from the item's uncompressed size.
        if (n == 0) return CloseItem(z);
        filled += static_cast<std::uint32_t>(n);
    }
    // The block is full: finished only when nothing is left.
    if (unzeof(z->reader) == 1) return CloseItem(z);
    return ZR_MORE;
}

ZRESULT UnzipItemHandle(HZIP z, int index, int fd) {
    if (const ZRESULT r = CheckReader(z, index); r != ZR_OK) return r;
    return InflateTo(z, index, fd);
}

ZRESULT SetUnzipBaseDir(HZIP z, const char* folder) {
    if (!z || !folder) return ZR_ARGS;
    if (!z->reading) return ZR_ZMODE;
    z->base_dir = folder;
    // Adds the separator that UnzipItem counts on when joining paths. A trailing backslash counts
    // as one, since the next line turns it into a slash.
    if (!z->base_dir.empty() && z->base_dir.back() != '/' && z->base_dir.back() != '\\') z->base_dir += '/';
    std::replace(z->base_dir.begin(), z->base_dir.end(), '\\', '/');
    return ZR_OK;
}

ZRESULT CloseZipU(HZIP z) {
    if (!z) return ZR_ARGS;
    if (!z->reading) return ZR_ZMODE;
    std::unique_ptr<ZipArchive> owned(z);
    // A valid archive without items has no minizip reader, so freeing the handle is all there is
    // to do.
    if (!z->reader) return ZR_OK;
    // unzClose expects no item to be open, so one left over from a partial unpack is closed first
    // and its checksum result is ignored.
    if (z->open_item >= 0) {
        unzCloseCurrentFile(z->reader);
        z->open_item = -1;
    }
    const int err = unzClose(z->reader);
    z->reader = nullptr;
    return FromUnzipError(err);
}

bool IsZipHandleU(HZIP z) {
    return z && z->reading;
}

unsigned FormatZipMessageZ(ZRESULT code, char* buffer, unsigned size) {
    return FormatMessage(code, buffer, size, false);
}

unsigned FormatZipMessageU(ZRESULT code, char* buffer, unsigned size) {
    return FormatMessage(code, buffer, size, true);
}

}  // namespace Orlo
