#include "apps/project_manager/core/container_envelope.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "utils/files/saves/atomic_file.h"

namespace Orlo {

namespace {

// The envelope's mark: the 32-bit values 0xF0000000 and 0x41808A08, little-endian.
constexpr std::array<unsigned char, 8> kMark = {0x00, 0x00, 0x00, 0xF0, 0x08, 0x8A, 0x80, 0x41};
constexpr std::size_t kHeader = 24;      // mark, enciphered flag, bytes not read
constexpr std::size_t kCipherExtra = 8;  // present only when enciphered, read and ignored
constexpr std::size_t kChunk = 0x6000;
// The deciphered stream starts with one block that is not part of the archive.
constexpr std::size_t kLeadingBytes = 16;

class CFd {
public:
    explicit CFd(int fd) : fd_(fd) {}
    ~CFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

struct CipherFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// Reads up to `size` bytes, going on after short reads; -1 (errno set) on a failure.
ssize_t ReadFull(int fd, unsigned char* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

bool PreadFull(int fd, unsigned char* data, std::size_t size, std::uint64_t at) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint64_t Le(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

bool HasSignature(int fd, std::uint64_t at, const char* signature) {
    unsigned char got[4];
    return PreadFull(fd, got, 4, at) && std::memcmp(got, signature, 4) == 0;
}

// Whether the `size` bytes of `fd` are one whole ZIP archive and nothing after it: the end record closes
// the file exactly (its comment reaching the last byte), and the central directory it names (through the
// 64-bit end record when the archive needs one) ends where the end records begin and starts with a
// directory entry whose local header is where it says.
bool IsWholeZipArchive(int fd, std::uint64_t size) {
    constexpr std::size_t kEnd = 22;
    if (size < kEnd) return false;
    const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEnd + 0xFFFF));
    std::vector<unsigned char> buf(tail);
    if (!PreadFull(fd, buf.data(), tail, size - tail)) return false;
    std::size_t end = tail;  // position of the end record within buf
    for (std::size_t p = tail - kEnd + 1; p-- > 0;) {
        if (std::memcmp(&buf[p], "PK\5\6", 4) == 0 && p + kEnd + Le(&buf[p + 20], 2) == tail) {
            end = p;
            break;
        }
    }
    if (end == tail) return false;
    const unsigned char* e = &buf[end];
    const std::uint64_t endAt = size - tail + end;
    std::uint64_t disk = Le(e + 4, 2), cdDisk = Le(e + 6, 2), onDisk = Le(e + 8, 2), total = Le(e + 10, 2);
    std::uint64_t cdSize = Le(e + 12, 4), cdOffset = Le(e + 16, 4);
    std::uint64_t cdEnd = endAt;  // where the central directory must end
    if (onDisk == 0xFFFF || total == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) {
        // The 64-bit end record, found through its locator just before the end record.
        constexpr std::size_t kLocator = 20, kEnd64 = 56;
        unsigned char loc[kLocator];
        if (endAt < kLocator || !PreadFull(fd, loc, kLocator, endAt - kLocator)) return false;
        if (std::memcmp(loc, "PK\6\7", 4) != 0 || Le(loc + 4, 4) != 0 || Le(loc + 16, 4) != 1) return false;
        const std::uint64_t at = Le(loc + 8, 8);
        unsigned char r[kEnd64];
        if (at > endAt - kLocator || endAt - kLocator - at < kEnd64 || !PreadFull(fd, r, kEnd64, at))
            return false;
        if (std::memcmp(r, "PK\6\6", 4) != 0 || at + 12 + Le(r + 4, 8) != endAt - kLocator) return false;
        disk = Le(r + 16, 4);
        cdDisk = Le(r + 20, 4);
        onDisk = Le(r + 24, 8);
        total = Le(r + 32, 8);
        cdSize = Le(r + 40, 8);
        cdOffset = Le(r + 48, 8);
        cdEnd = at;
    }
    if (disk != 0 || cdDisk != 0 || onDisk != total) return false;
    if (cdOffset > cdEnd || cdEnd - cdOffset != cdSize) return false;
    constexpr std::uint64_t kEntry = 46;  // fixed part of a directory entry
    if (total == 0) return cdSize == 0;
    if (cdSize / kEntry < total) return false;
    unsigned char first[kEntry];
    if (!PreadFull(fd, first, kEntry, cdOffset) || std::memcmp(first, "PK\1\2", 4) != 0) return false;
    const std::uint64_t local = Le(first + 42, 4);
    return local == 0xFFFFFFFF || (local < cdOffset && HasSignature(fd, local, "PK\3\4"));
}

}  // namespace

const char* ContainerUnwrapText(EContainerUnwrap outcome) {
    switch (outcome) {
        case EContainerUnwrap::NotWrapped:
            return "The file is not wrapped.";
        case EContainerUnwrap::Unwrapped:
            return "The file was unwrapped.";
        case EContainerUnwrap::CannotRead:
            return "The file could not be read.";
        case EContainerUnwrap::Truncated:
            return "The wrapped file is cut short.";
        case EContainerUnwrap::CannotDecipher:
            return "The wrapped file could not be deciphered: the pass phrase is wrong or the file is "
                   "damaged.";
        case EContainerUnwrap::NotAnArchive:
            return "The wrapped file does not hold a whole archive.";
        case EContainerUnwrap::CannotWrite:
            return "The unwrapped archive could not be saved.";
    }
    return "";
}

SContainerUnwrapResult UnwrapProjectContainer(const std::filesystem::path& container,
                                              const std::string& passPhrase) noexcept {
    using R = SContainerUnwrapResult;
    const auto fail = [](EContainerUnwrap outcome, int err = 0) {
        return R{outcome, err ? std::error_code(err, std::generic_category()) : std::error_code()};
    };
    try {
        // Not blocking, so that a pipe at the container's name is refused instead of waited on.
        const CFd in(::open(container.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (in.Get() < 0) return fail(EContainerUnwrap::CannotRead, errno);
        struct stat st {};
        if (::fstat(in.Get(), &st) != 0) return fail(EContainerUnwrap::CannotRead, errno);
        if (!S_ISREG(st.st_mode))
            return fail(EContainerUnwrap::CannotRead, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);

        (void)::posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);

        std::array<unsigned char, kHeader + kCipherExtra> header{};
        const ssize_t got = ReadFull(in.Get(), header.data(), kHeader);
        if (got < 0) return fail(EContainerUnwrap::CannotRead, errno);
        if (static_cast<std::size_t>(got) < kMark.size() ||
            !std::equal(kMark.begin(), kMark.end(), header.begin()))
            return R{EContainerUnwrap::NotWrapped, {}};
        if (static_cast<std::size_t>(got) < kHeader) return fail(EContainerUnwrap::Truncated);
        const bool enciphered = header[8] != 0;

        CipherPtr cipher;
        if (enciphered) {
            const ssize_t extra = ReadFull(in.Get(), header.data() + kHeader, kCipherExtra);
            if (extra < 0) return fail(EContainerUnwrap::CannotRead, errno);
            if (static_cast<std::size_t>(extra) < kCipherExtra) return fail(EContainerUnwrap::Truncated);
            // The key is the SHA-256 hash of the phrase's bytes; the cipher is AES-256 in CBC mode with a
            // zero initialisation vector and PKCS#7 padding, as the key derivation of the files' makers
            // gives.
            std::array<unsigned char, SHA256_DIGEST_LENGTH> key{};
            const std::array<unsigned char, 16> iv{};
            unsigned int keyLength = 0;
            cipher.reset(EVP_CIPHER_CTX_new());
            const bool ready =
                cipher &&
                EVP_Digest(passPhrase.data(), passPhrase.size(), key.data(), &keyLength, EVP_sha256(),
                           nullptr) == 1 &&
                EVP_DecryptInit_ex(cipher.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) == 1;
            OPENSSL_cleanse(key.data(), key.size());
            if (!ready) return fail(EContainerUnwrap::CannotDecipher);
        }

        CAtomicFile out(container);
        if (!out.Open()) return fail(EContainerUnwrap::CannotWrite, out.Error().value());

        std::vector<unsigned char> chunk(kChunk);
        std::vector<unsigned char> plain(enciphered ? kChunk + 2 * EVP_MAX_BLOCK_LENGTH : 0);
        std::size_t leading = enciphered ? kLeadingBytes : 0;  // deciphered bytes still to drop
        std::uint64_t cipherBytes = 0;
        // Drops what is left of the leading block, then appends the rest.
        const auto emit = [&](const unsigned char* data, std::size_t size) {
            const std::size_t drop = std::min(leading, size);
            leading -= drop;
            return out.Write(data + drop, size - drop);
        };
        for (;;) {
            const ssize_t n = ReadFull(in.Get(), chunk.data(), kChunk);
            if (n < 0) return fail(EContainerUnwrap::CannotRead, errno);
            if (n == 0) break;
            bool written = true;
            if (enciphered) {
                int produced = 0;
                if (EVP_DecryptUpdate(cipher.get(), plain.data(), &produced, chunk.data(),
                                      static_cast<int>(n)) != 1)
                    return fail(EContainerUnwrap::CannotDecipher);
                cipherBytes += static_cast<std::uint64_t>(n);
                written = emit(plain.data(), static_cast<std::size_t>(produced));
            } else {
                written = emit(chunk.data(), static_cast<std::size_t>(n));
            }
            if (!written) return fail(EContainerUnwrap::CannotWrite, out.Error().value());
            if (static_cast<std::size_t>(n) < kChunk) break;
        }
        if (enciphered) {
            if (cipherBytes == 0 || cipherBytes % 16 != 0) return fail(EContainerUnwrap::Truncated);
            int produced = 0;
            // Checks and strips the final block's padding.
            if (EVP_DecryptFinal_ex(cipher.get(), plain.data(), &produced) != 1)
                return fail(EContainerUnwrap::CannotDecipher);
            if (!emit(plain.data(), static_cast<std::size_t>(produced)))
                return fail(EContainerUnwrap::CannotWrite, out.Error().value());
        }
        if (leading > 0 || !IsWholeZipArchive(out.Descriptor(), out.Written()))
            return fail(EContainerUnwrap::NotAnArchive);
        if (!out.Commit()) return fail(EContainerUnwrap::CannotWrite, out.Error().value());
        return R{EContainerUnwrap::Unwrapped, {}};
    } catch (const std::bad_alloc&) {
        return fail(EContainerUnwrap::CannotWrite, ENOMEM);
    } catch (...) {
        return fail(EContainerUnwrap::CannotWrite, EIO);
    }
}

}  // namespace Orlo
