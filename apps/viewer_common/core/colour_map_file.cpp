#include "apps/viewer_common/core/colour_map_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <vector>

#include "utils/core/units/number_text.h"

namespace Orlo {

namespace {

/// Splits the bytes into text-mode lines as getline would: a carriage return before a line's end is
/// dropped, and a last line feed ends the last line rather than starting another.
std::vector<std::string> SplitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < bytes.size()) {
        std::size_t end = bytes.find('\n', from);
        const bool last = end == std::string::npos;
        if (last) end = bytes.size();
        std::string line = bytes.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        from = last ? end : end + 1;
    }
    return lines;
}

}  // namespace

int ReadColourMapText(const std::string& path, SColourMapText& text, int* cause) {
    text = {};
    const auto fail = [cause](int code, int error) {
        if (cause) *cause = error;
        return code;
    };
    // Opened without waiting, and only a regular file is read: a pipe at the name would hold the
    // program for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(-201, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(-201, EINVAL);
    }
    // At most one byte past the bound is read, whatever the file grew to since it was looked at.
    std::string bytes;
    int error = 0;
    if (static_cast<std::uintmax_t>(st.st_size) <= kMaxColourMapBytes) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno ? errno : EIO;
            if (n <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(n));
            if (bytes.size() > kMaxColourMapBytes) break;
        }
    }
    ::close(fd);
    if (error) return fail(-202, error);
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxColourMapBytes || bytes.size() > kMaxColourMapBytes)
        return fail(-204, EFBIG);
    std::vector<std::string> lines = SplitLines(bytes);
    if (lines.size() > kMaxColourLines + 1) return fail(-204, EFBIG);
    if (!lines.empty()) {
        text.description = std::move(lines.front());
        text.lines.assign(std::make_move_iterator(lines.begin() + 1), std::make_move_iterator(lines.end()));
    }
    return 0;
}

SColourValues ParseColourLine(std::string_view text) {
    const std::size_t firstComma = text.find(',');
    const std::string_view greenText =
        firstComma == std::string_view::npos ? text : text.substr(firstComma + 1);
    const std::size_t secondComma =
        firstComma == std::string_view::npos ? std::string_view::npos : greenText.find(',');
    const std::string_view blueText =
        secondComma == std::string_view::npos ? greenText : greenText.substr(secondComma + 1);
    return {NumberText::ToDouble(text), NumberText::ToDouble(greenText), NumberText::ToDouble(blueText)};
}

}  // namespace Orlo
