#pragma once
// A project container may arrive wrapped in an envelope: a short header in front of the archive, which is
// either plain or enciphered. Unwrapping replaces the file by the bare archive before it is opened or
// imported; a file without the envelope passes through untouched.

#include <filesystem>
#include <string>
#include <system_error>

namespace Orlo {

/// What unwrapping a container did. Every outcome but `Unwrapped` leaves the file with its bytes.
enum class EContainerUnwrap {
    NotWrapped,      ///< no envelope (a bare archive, or a file shorter than the envelope's mark)
    Unwrapped,       ///< the file now holds the bare archive
    CannotRead,      ///< the file could not be opened or read
    Truncated,       ///< the envelope ends before its header does, or the cipher text is cut short
    CannotDecipher,  ///< the cipher text's final padding is wrong: a wrong pass phrase or damaged data
    NotAnArchive,    ///< what the envelope holds is not one whole ZIP archive
    CannotWrite,     ///< the bare archive could not be written or put in place
};

struct SContainerUnwrapResult {
    EContainerUnwrap outcome = EContainerUnwrap::NotWrapped;
    std::error_code error;  ///< the system's error, for `CannotRead` and `CannotWrite`

    bool Failed() const {
        return outcome != EContainerUnwrap::NotWrapped && outcome != EContainerUnwrap::Unwrapped;
    }
};

/// A short English text for an outcome, for the caller's log or message (never holds the pass phrase).
const char* ContainerUnwrapText(EContainerUnwrap outcome);

/// Replaces a wrapped container by the bare archive it holds, deciphering it with the key made from
/// `passPhrase` when the envelope says it is enciphered. The archive is written to a new temporary file
/// beside the container and put in its place in one rename only when it is whole; on any failure the
/// container keeps its bytes and no temporary file is left. Throws nothing.
SContainerUnwrapResult UnwrapProjectContainer(const std::filesystem::path& container,
                                              const std::string& passPhrase) noexcept;

}  // namespace Orlo
