// Export files and the row writer.

#include "utils/files/text/data_export.h"

#include "utils/files/orlo_file.h"
#include "utils/files/text/csv_file.h"
#include "utils/files/text/text_mode.h"

namespace fs = std::filesystem;

namespace Orlo {

// The stream is built without a buffer, which leaves it bad; rdbuf attaches the real one and
// clears that state. In text mode bytes pass through text_ into file_. Both are declared before
// stream_, so they outlive it.
ExportFile::ExportFile(bool binary)
    : directory_(cfile::document_save_dir()), stream_(nullptr), binary_(binary) {
    if (binary_) {
        stream_.rdbuf(&file_);
    } else {
        text_ = std::make_unique<TextModeWriteBuf>(&file_);
        stream_.rdbuf(text_.get());
    }
}

ExportFile::~ExportFile() {
    if (file_.is_open()) Close();
}

bool ExportFile::Directory(const fs::path& folder) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) return false;
    directory_ = folder;
    return true;
}

// The name is stored even when the result is false, and a later Open truncates the existing file.
bool ExportFile::Filename(const fs::path& name) {
    filename_ = name;
    std::error_code ec;
    return !fs::exists(directory_ / filename_, ec);
}

std::int32_t ExportFile::Open() {
    return Open(filename_);
}

std::int32_t ExportFile::Open(const fs::path& name) {
    const fs::path folder = directory_;
    std::error_code ec;
    std::int32_t result = 0;
    if (!fs::exists(folder, ec)) {
        result = -1;
    } else {
        const auto mode =
            std::ios::out | std::ios::trunc | (binary_ ? std::ios::binary : std::ios::openmode{});
        // A failure left from an earlier file would otherwise block every write to the new one.
        stream_.clear();
        if (!file_.open(folder / name, mode)) {
            stream_.setstate(std::ios::failbit);
            result = -2;
        }
    }
    // filebuf refuses to open twice, so an Open on an open exporter gives -2. Closing here means a
    // failed Open leaves no file open.
    if (result != 0 && file_.is_open()) file_.close();
    return result;
}

std::int32_t ExportFile::Write(const void* bytes, std::uint64_t count) {
    if (stream_.bad()) return -1;
    if (!file_.is_open()) {
        stream_.setstate(std::ios::badbit);  // the buffers in front of a closed file would take it silently
        return -2;
    }
    // A result of 0 means the stream took the bytes; buffered data can still fail to reach the
    // disk, which shows in Close.
    stream_.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    return stream_.fail() ? -2 : 0;
}

std::int32_t ExportFile::Close() {
    if (!file_.is_open()) {
        stream_.setstate(std::ios::failbit);
    } else {
        // The flush must come before the close, while file_ can still take what the buffers hold.
        stream_.flush();
        if (!file_.close()) stream_.setstate(std::ios::failbit);
    }
    return stream_.fail() ? -1 : 0;
}

DataExport::~DataExport() {
    Close();
}

std::int32_t DataExport::Export(AnyValueIterator first, AnyValueIterator last) {
    std::ostream& out = Stream();
    if (out.good() && !IsOpen()) out.setstate(std::ios::badbit);
    if (!out.good()) return StreamStateOf(out);
    if (format_ != TAB && format_ != COMMA) return StreamStateOf(out);
    const char separator = format_ == TAB ? '\t' : ',';
    // The iterator advances before the test, so the last value gets the line feed: the long 1 and
    // the double 2.5 give "1,2.5" and a line end. An empty range writes nothing.
    for (AnyValueIterator it = first; it != last;) {
        out << CSV::CsvItem(*it);
        ++it;
        out << (it != last ? separator : '\n');
    }
    return StreamStateOf(out);
}

std::shared_ptr<IAnyDataExport> DataExport::MakeDataExport() {
    return std::make_shared<DataExport>();
}

}  // namespace Orlo
