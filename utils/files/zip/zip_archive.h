#pragma once
// The archive layer: ZIP archives written and read through opaque handles, numbered items and 32-bit
// result codes. `Orlo::Zip` wraps it; the KMZ writers call CreateZip, ZipAdd and CloseZipZ directly.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orlo {

struct ZipArchive;
/// An archive being written (from CreateZip) or read (from OpenZip); null when none.
using HZIP = ZipArchive*;

/// The archive layer's result code; 0 is success.
using ZRESULT = std::uint32_t;

constexpr ZRESULT ZR_OK = 0x00000000;
constexpr ZRESULT ZR_RECENT = 0x00000001;  // the writing operations' most recent result
constexpr ZRESULT ZR_NODUPH = 0x00000100;
constexpr ZRESULT ZR_NOFILE = 0x00000200;
constexpr ZRESULT ZR_NOALLOC = 0x00000300;
constexpr ZRESULT ZR_WRITE = 0x00000400;
constexpr ZRESULT ZR_NOTFOUND = 0x00000500;
constexpr ZRESULT ZR_MORE = 0x00000600;
constexpr ZRESULT ZR_CORRUPT = 0x00000700;
constexpr ZRESULT ZR_READ = 0x00000800;
constexpr ZRESULT ZR_PASSWORD = 0x00001000;
constexpr ZRESULT ZR_MISSIZE = 0x00006000;
constexpr ZRESULT ZR_ARGS = 0x00010000;
constexpr ZRESULT ZR_NOTMMAP = 0x00020000;
constexpr ZRESULT ZR_MEMSIZE = 0x00030000;
constexpr ZRESULT ZR_FAILED = 0x00040000;
constexpr ZRESULT ZR_ENDED = 0x00050000;
constexpr ZRESULT ZR_PARTIALUNZ = 0x00070000;
constexpr ZRESULT ZR_ZMODE = 0x00080000;
constexpr ZRESULT ZR_NOTINITED = 0x01000000;
constexpr ZRESULT ZR_SEEK = 0x02000000;
constexpr ZRESULT ZR_NOCHANGE = 0x04000000;
constexpr ZRESULT ZR_FLATE = 0x05000000;

/// Windows file attributes of an item.
constexpr std::uint32_t ZA_READONLY = 0x1;
constexpr std::uint32_t ZA_HIDDEN = 0x2;
constexpr std::uint32_t ZA_SYSTEM = 0x4;
constexpr std::uint32_t ZA_FOLDER = 0x10;
constexpr std::uint32_t ZA_ARCHIVE = 0x20;
/// A symbolic link stored by a Unix archiver; never unpacked as a link.
constexpr std::uint32_t ZA_LINK = 0x400;

/// One item of an archive. Sizes are 64-bit so that large trace files are described correctly.
struct ZIPENTRY {
    std::int32_t item_index = 0;  ///< the item's index; after a request for index -1, the item count
    std::string item_name;        ///< as stored, "\" turned into "/"; folders end in "/"
    std::uint32_t attributes = 0;
    std::uint64_t access_time = 0;  ///< Windows file times (100 ns since 1601)
    std::uint64_t create_time = 0;
    std::uint64_t modify_time = 0;
    std::int64_t compressed_size = 0;
    std::int64_t uncompressed_size = 0;
};

// Writing. A handle is made by CreateZip and freed by CloseZipZ.
HZIP CreateZip(const char* file, const char* password);
/// Writes into the caller's block of `length` bytes (a null block: one of that size owned by the handle).
HZIP CreateZip(void* buffer, std::uint32_t length, const char* password);
/// Writes to an open, seekable file descriptor; the descriptor stays the caller's.
HZIP CreateZipHandle(int fd, const char* password);
ZRESULT ZipAdd(HZIP zip, const char* name, const char* source_file);
ZRESULT ZipAdd(HZIP zip, const char* name, const void* buffer, std::uint32_t length);
/// Adds `length` bytes read from the descriptor (0: up to its end).
ZRESULT ZipAddHandle(HZIP zip, const char* name, int fd, std::uint32_t length);
ZRESULT ZipAddFolder(HZIP zip, const char* name);
/// Ends a memory archive and gives its bytes, valid until CloseZipZ.
ZRESULT ZipGetMemory(HZIP zip, void** buffer, unsigned long* length);
ZRESULT CloseZipZ(HZIP zip);
bool IsZipHandleZ(HZIP zip);

// Reading. A handle is made by OpenZip and freed by CloseZipU.
HZIP OpenZip(const char* file, const char* password);
HZIP OpenZip(const void* buffer, std::uint32_t length, const char* password);
HZIP OpenZipHandle(int fd, const char* password);
ZRESULT GetZipItem(HZIP zip, int index, ZIPENTRY* entry);
ZRESULT FindZipItem(HZIP zip, const char* name, bool ignore_case, int* index, ZIPENTRY* entry);
/// Writes item `index` to `file`, relative to the base folder (or the current folder). A relative target
/// is reached without following symbolic links; an existing file is replaced; a folder item only makes
/// the folder.
ZRESULT UnzipItem(HZIP zip, int index, const char* file);
/// Unpacks into memory; ZR_MORE when the block was filled and more remains (call again to go on).
ZRESULT UnzipItem(HZIP zip, int index, void* buffer, std::uint32_t length);
ZRESULT UnzipItemHandle(HZIP zip, int index, int fd);
ZRESULT SetUnzipBaseDir(HZIP zip, const char* folder);
ZRESULT CloseZipU(HZIP zip);
bool IsZipHandleU(HZIP zip);

/// Copies the message of `code` into `buffer` (cut to size-1 characters); returns its full length.
unsigned FormatZipMessageZ(ZRESULT code, char* buffer, unsigned size);
/// The reader-side table: the same messages plus the one for a missing password.
unsigned FormatZipMessageU(ZRESULT code, char* buffer, unsigned size);

/// Splits a stored item name into the folder parts and name it unpacks to below a target folder ("\" and
/// "/" both separate; "." and empty parts are dropped). False, with no parts, for a name that would reach
/// outside the target: an absolute name, a drive letter or a ".." part.
bool ZipSafeParts(std::string_view name, std::vector<std::string>& parts);

}  // namespace Orlo
