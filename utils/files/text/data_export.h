#pragma once
// Export files: a target folder and file name, one output stream in text or binary mode, and a row
// writer that puts a range of values on one tab- or comma-separated line.

#include <any>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

#include "utils/core/any_iterator.h"

namespace Orlo {

class TextModeWriteBuf;

/// The type-erased forward iterator over values that exporters take.
using AnyValueIterator =
    IteratorTypeErasure::any_iterator<std::any, std::forward_iterator_tag, std::any&, std::int64_t>;

/// The base of exporters that write one file into a folder the user chose. Failures are small negative
/// codes.
class ExportFile {
public:
    /// The folder starts as the user's documents folder; `binary` chooses the mode of the file (text
    /// mode writes CR LF for each line feed).
    explicit ExportFile(bool binary = false);
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;
    virtual ~ExportFile();

    /// Takes an existing folder; false, changing nothing, for one that does not exist.
    bool Directory(const std::filesystem::path& folder);
    const std::filesystem::path& Directory() const { return directory_; }
    /// Stores the name; false when a file of that name already exists in the folder.
    bool Filename(const std::filesystem::path& name);
    const std::filesystem::path& Filename() const { return filename_; }

    std::int32_t Open();
    /// 0, -1 when the folder does not exist, -2 when the file cannot be created.
    std::int32_t Open(const std::filesystem::path& name);
    /// -1 when the stream was already broken (nothing written), -2 when this write failed, else 0.
    std::int32_t Write(const void* bytes, std::uint64_t count);
    /// -1 when the stream is in the failed state afterwards (also when it was never opened).
    std::int32_t Close();

protected:
    std::ostream& Stream() { return stream_; }
    bool IsOpen() const { return file_.is_open(); }

private:
    std::filesystem::path directory_;
    std::filesystem::path filename_;
    std::filebuf file_;
    std::unique_ptr<TextModeWriteBuf> text_;
    std::ostream stream_;
    bool binary_;
};

/// Writes a range of values as one line.
class IAnyDataExport : public ExportFile {
public:
    IAnyDataExport() : ExportFile(false) {}
    /// The stream state afterwards (0 good; end of file 1, failure 2, loss of integrity 4).
    virtual std::int32_t Export(AnyValueIterator first, AnyValueIterator last) = 0;
};

/// Values formatted as CSV cells, separated by a tab (format 0) or a comma (format 1, the default).
class DataExport : public IAnyDataExport {
public:
    enum EExportFormat : std::int32_t { TAB = 0, COMMA = 1 };

    DataExport() = default;
    ~DataExport() override;

    void ExportFormat(EExportFormat format) { format_ = format; }
    EExportFormat ExportFormat() const { return format_; }
    std::int32_t Export(AnyValueIterator first, AnyValueIterator last) override;

    static std::shared_ptr<IAnyDataExport> MakeDataExport();

private:
    EExportFormat format_ = COMMA;
};

}  // namespace Orlo
