#pragma once
// The DXF text writer of the library: dxflib's writer interface with numbers formatted without the
// user's locale, and the bytes saved through an atomic file so a failed export never damages the file it
// was meant to replace.

#include <dxflib/dl_writer_ascii.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "utils/files/saves/atomic_file.h"

namespace Orlo {

/// Writes group codes and values exactly as dxflib's ASCII writer does, but into a temporary file beside
/// the target that `Commit` puts in place. Nothing reaches the target before `Commit`.
class CadWriter : public DL_WriterA {
public:
    CadWriter(const std::filesystem::path& target, DL_Codes::version version);
    ~CadWriter() override;
    CadWriter(const CadWriter&) = delete;
    CadWriter& operator=(const CadWriter&) = delete;

    /// Creates the temporary file; false when it cannot.
    bool Open();
    /// Writes what is buffered and puts the file in place of the target; false (target untouched) when
    /// any write failed.
    bool Commit();
    /// Drops the temporary file; the target stays as it was.
    void Abort();
    bool Failed() const { return failed_; }
    std::string ErrorText() const;
    /// From here on each object gets the owner handle (group 330) that dxflib's objects leave out: the
    /// dictionary that lists it, or 0 for the root.
    void BeginObjects() { objects_ = true; }
    /// Fails every write once this many bytes were written (a seam for tests of failed saves).
    void FailAfter(std::size_t bytes) { failAfter_ = bytes; }

    void dxfReal(int gc, double value) const override;
    void dxfInt(int gc, int value) const override;
    void dxfHex(int gc, int value) const override;
    void dxfString(int gc, const char* value) const override;
    void dxfString(int gc, const std::string& value) const override;

private:
    void Code(int gc) const;
    void AfterString(int gc, const char* value, std::size_t size) const;
    void Put(const char* text, std::size_t size) const;
    void Flush() const;

    mutable CAtomicFile file_;
    mutable std::string buffer_;
    mutable bool failed_ = false;
    mutable std::size_t written_ = 0;
    std::size_t failAfter_ = static_cast<std::size_t>(-1);
    bool objects_ = false;
    mutable std::string object_;
    mutable std::map<std::string, std::string> owners_;
};

}  // namespace Orlo
