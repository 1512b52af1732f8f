#include "apps/viewer_common/core/profile_text_p.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "utils/files/path_lookup.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/text/encoding.h"

namespace Orlo {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

/// The name as the look-up keeps it: ASCII letters in lower case, as the files' names were compared.
std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return folded;
}

/// The name of a section header line, nothing for any other line.
std::optional<std::string_view> SectionOf(std::string_view line) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    const auto close = t.find(']');
    return Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

/// The key and raw value of a key line, nothing for a line without "=" or a comment.
std::optional<std::pair<std::string_view, std::string_view>> KeyOf(std::string_view line) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    const auto eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return std::pair{Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

/// A value as read: a pair of matching quotes around it is dropped.
std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

CProfileText::SStamp CProfileText::StampOf(const std::filesystem::path& file) {
    SStamp s;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = std::uintmax_t(st.st_size);
    s.seconds = st.st_mtim.tv_sec;
    s.nanoseconds = st.st_mtim.tv_nsec;
    return s;
}

void CProfileText::Refresh(const std::filesystem::path& file, bool verify) {
    if (file != requested_) {
        requested_ = file;
        stamp_.reset();
    }
    if (stamp_ && !verify) return;
    if (stamp_) {
        // The file we read is still the one on disk: nothing to read again.
        if (stamp_->exists && StampOf(file_) == *stamp_) return;
    }
    file_ = FindExistingPath(requested_).value_or(requested_);
    const SStamp now = StampOf(file_);
    if (stamp_ && *stamp_ == now) return;
    lines_.clear();
    sections_.clear();
    if (now.exists) {
        std::ifstream in(file_, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Parse(bytes);
    }
    stamp_ = now;
}

void CProfileText::Parse(std::string_view bytes) {
    std::size_t start = 0;
    while (start < bytes.size()) {
        auto end = bytes.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines_.emplace_back(line);
        start = last ? bytes.size() : end + 1;
    }
    Reindex();
}

void CProfileText::Reindex() {
    sections_.clear();
    SSection* current = nullptr;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (const auto name = SectionOf(lines_[i])) {
            const auto [it, added] = sections_.try_emplace(Folded(*name));
            if (added) it->second.header = i;
            // The keys of a later section of the same name are never found, as before.
            current = added ? &it->second : nullptr;
        } else if (current) {
            if (const auto kv = KeyOf(lines_[i])) current->keys.try_emplace(Folded(kv->first), i);
        }
    }
}

std::optional<std::size_t> CProfileText::FindSection(std::string_view section) const {
    const auto it = sections_.find(Folded(Trim(section)));
    if (it == sections_.end()) return std::nullopt;
    return it->second.header;
}

std::optional<std::size_t> CProfileText::FindKey(std::size_t header, std::string_view key) const {
    const auto name = SectionOf(lines_[header]);
    const auto section = sections_.find(Folded(*name));
    if (section == sections_.end()) return std::nullopt;
    const auto it = section->second.keys.find(Folded(Trim(key)));
    if (it == section->second.keys.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> CProfileText::Value(std::string_view section, std::string_view key) const {
    const auto header = FindSection(section);
    if (!header) return std::nullopt;
    const auto line = FindKey(*header, key);
    if (!line) return std::nullopt;
    return StoredTextToUtf8(Unquoted(KeyOf(lines_[*line])->second));
}

bool CProfileText::Holds(std::string_view section, std::string_view key, std::string_view value) const {
    const auto header = FindSection(section);
    if (!header) return false;
    const auto line = FindKey(*header, key);
    if (!line) return false;
    const auto kv = KeyOf(lines_[*line]);
    return kv->second == value || StoredTextToUtf8(kv->second) == value;
}

bool CProfileText::Set(std::string_view section, std::string_view key, std::string_view value) {
    const auto header = FindSection(section);
    if (!header) {
        lines_.push_back("[" + std::string(Trim(section)) + "]");
        lines_.push_back(std::string(Trim(key)) + "=" + std::string(value));
        Reindex();
        return true;
    }
    if (const auto line = FindKey(*header, key)) {
        const auto kv = KeyOf(lines_[*line]);
        // What a read gives back is what the file holds already: the file stays as it is.
        if (kv->second == value || StoredTextToUtf8(kv->second) == value) return false;
        lines_[*line] = std::string(kv->first) + "=" + std::string(value);
        return true;
    }
    // A new key goes after the last line of its section that is not blank.
    std::size_t at = *header + 1;
    for (std::size_t i = *header + 1; i < lines_.size() && !SectionOf(lines_[i]); ++i)
        if (!Trim(lines_[i]).empty()) at = i + 1;
    lines_.insert(lines_.begin() + std::ptrdiff_t(at), std::string(Trim(key)) + "=" + std::string(value));
    Reindex();
    return true;
}

bool CProfileText::Remove(std::string_view section, std::string_view key) {
    const auto header = FindSection(section);
    if (!header) return false;
    const auto line = FindKey(*header, key);
    if (!line) return false;
    lines_.erase(lines_.begin() + std::ptrdiff_t(*line));
    Reindex();
    return true;
}

std::vector<std::string> CProfileText::SectionNames() const {
    std::vector<std::string> names;
    for (const std::string& line : lines_)
        if (const auto name = SectionOf(line)) names.emplace_back(*name);
    return names;
}

bool CProfileText::Save(std::error_code& error) {
    std::string bytes;
    for (const std::string& line : lines_) {
        bytes += line;
        bytes += "\r\n";
    }
    if (!WriteFileAtomically(file_, bytes, &error)) {
        // The file is as it was: forget the change, so the next look reads the file again.
        stamp_.reset();
        return false;
    }
    stamp_ = StampOf(file_);
    return true;
}

}  // namespace Orlo
