/*
 * Finds the version section in a 64-bit ELF file, keeps its text up to the first NUL and answers
 * look-ups from it. `Open` drives the work: it drops the previous block, reads the new one, parses
 * the two fixed versions, settles which translation key to use and then compares the string values
 * with the numbers. The look-ups scan the stored text again on each call and depend on the block
 * and key that `Open` left behind, so they return false until a load has succeeded.
 */
#include "apps/viewer_common/core/file_version_info.h"

#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "utils/core/units/number_text.h"

namespace Orlo {

namespace {

constexpr const char* kSection = ".orlo_version";

// Copies raw file bytes over `out`, so `T` must be a plain structure laid out as in the file, in
// the machine's own byte order. A failed read leaves the stream failed, which is why the callers
// give up at once.
template <class T>
bool ReadAt(std::ifstream& in, std::uint64_t offset, T& out) {
    in.seekg(std::streamoff(offset));
    in.read(reinterpret_cast<char*>(&out), sizeof out);
    return bool(in);
}

std::optional<std::string> ReadBytes(std::ifstream& in, std::uint64_t offset, std::uint64_t size) {
    // Sizes come from the file's own headers. The limit of 16 MiB (2^24 bytes) keeps a damaged
    // header from causing a huge allocation.
    if (size > (std::uint64_t(1) << 24)) return std::nullopt;
    std::string bytes(std::size_t(size), '\0');
    in.seekg(std::streamoff(offset));
    in.read(bytes.data(), std::streamsize(size));
    if (!in) return std::nullopt;
    return bytes;
}

/// The value of a "name=value" line of the block, nothing when it has none.
std::optional<std::string> BlockValue(const std::string& block, const std::string& name) {
    std::istringstream lines(block);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The "=" must follow the name directly, so a longer name with the same beginning does not
        // match. The length test comes first to keep the index in range. With duplicate lines, the
        // first one wins.
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == '=')
            return line.substr(name.size() + 1);
    }
    return std::nullopt;
}

/// Four numbers separated by commas (or dots) as the two words of a fixed version; nothing otherwise.
std::optional<std::pair<uint32_t, uint32_t>> VersionWords(const std::string& text) {
    uint32_t v[4] = {0, 0, 0, 0};
    std::string_view rest = text;
    for (int i = 0; i < 4; ++i) {
        std::size_t used = 0;
        const long long x = NumberText::ToInteger(rest, &used);
        // Each number has to fit in half of a 32-bit word, hence the upper limit of 65535. `used`
        // is 0 when no number was found.
        if (used == 0 || x < 0 || x > 0xFFFF) return std::nullopt;
        v[i] = uint32_t(x);
        rest.remove_prefix(used);
        // Text after the fourth number is ignored.
        if (i == 3) break;
        // Any one character parts the numbers, with white space around it.
        while (!rest.empty() && (rest.front() == ' ' || (rest.front() >= '\t' && rest.front() <= '\r')))
            rest.remove_prefix(1);
        // Too few numbers end here: "3,3,0" is used up after the third, so the result is nothing.
        if (rest.empty()) return std::nullopt;
        rest.remove_prefix(1);
    }
    // "3,4,5,6" becomes 0x00030004 and 0x00050006.
    return std::pair{(v[0] << 16) | v[1], (v[2] << 16) | v[3]};
}

// `Open` compares this text exactly with the string values, so the comma and the blank both
// matter: "3, 3, 0, 0" matches, while "3,3,0,0" raises a warning.
std::string VersionText(uint32_t ms, uint32_t ls) {
    char text[64];
    std::snprintf(text, sizeof text, "%i, %i, %i, %i", int(ms >> 16), int(ms & 0xFFFFu), int(ls >> 16),
                  int(ls & 0xFFFFu));
    return text;
}

}  // namespace

std::optional<std::string> CFileVersionInfo::ReadBlock(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in || !ReadAt(in, 0, header)) return std::nullopt;
    // The section headers are addressed in steps of `sizeof(Elf64_Shdr)`, so the file's entry size
    // must agree. The last test makes sure that the section holding the names exists, and also
    // rejects a file with no sections.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return std::nullopt;
    Elf64_Shdr names{};
    if (!ReadAt(in, header.e_shoff + std::uint64_t(header.e_shstrndx) * sizeof(Elf64_Shdr), names))
        return std::nullopt;
    // Sections store their names as offsets into this table, so it has to be loaded before any
    // name can be compared.
    const auto table = ReadBytes(in, names.sh_offset, names.sh_size);
    if (!table) return std::nullopt;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        if (!ReadAt(in, header.e_shoff + std::uint64_t(i) * sizeof(Elf64_Shdr), section)) return std::nullopt;
        // The offset is checked before it is used. The terminator that `std::string` keeps after
        // its data stops the comparison even if the last name in the table has none.
        if (section.sh_name >= table->size() || std::strcmp(table->c_str() + section.sh_name, kSection) != 0)
            continue;
        // A section of this type occupies no bytes in the file, so there is nothing to read at its
        // offset.
        if (section.sh_type == SHT_NOBITS) return std::nullopt;
        auto bytes = ReadBytes(in, section.sh_offset, section.sh_size);
        if (!bytes) return std::nullopt;
        // Cuts at the first NUL, so that the literal's terminator does not become part of the last
        // value.
        bytes->resize(std::strlen(bytes->c_str()));
        if (bytes->empty()) return std::nullopt;
        return bytes;
    }
    return std::nullopt;
}

int16_t CFileVersionInfo::Open(const std::optional<std::filesystem::path>& file) {
    block_.reset();
    fixed_.reset();
    translations_.clear();
    std::filesystem::path path;
    if (file) {
        path = *file;
    } else {
        std::error_code error;
        path = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) return -2;
    }
    // Stored before the block is read, so `GetFilePath` names the file even when the load then
    // fails with -1.
    path_ = path.string();
    auto block = ReadBlock(path);
    if (!block) return -1;
    const auto fileVersion = VersionWords(BlockValue(*block, "FILEVERSION").value_or(""));
    const auto productVersion = VersionWords(BlockValue(*block, "PRODUCTVERSION").value_or(""));
    // Nothing is stored until both versions have parsed, so a failed load leaves `block_` and
    // `fixed_` empty.
    if (!fileVersion || !productVersion) return -1;
    SFixedFileInfo fixed;
    fixed.fileVersionMS = fileVersion->first;
    fixed.fileVersionLS = fileVersion->second;
    fixed.productVersionMS = productVersion->first;
    fixed.productVersionLS = productVersion->second;
    block_ = std::move(block);
    fixed_ = fixed;
    product_ = {uint16_t(fixed.productVersionMS >> 16), uint16_t(fixed.productVersionMS & 0xFFFFu),
                uint16_t(fixed.productVersionLS >> 16), uint16_t(fixed.productVersionLS & 0xFFFFu)};
    // Keys are separated by white space, so one TRANSLATION line can list several string tables.
    std::istringstream keys(BlockValue(*block_, "TRANSLATION").value_or(""));
    for (std::string key; keys >> key;) translations_.push_back(key);

    int16_t warnings = 0;
    bool found = false;
    for (const std::string& key : translations_) {
        // Only an empty `key_` takes the first key listed; one left by an earlier load is looked
        // for in the list.
        if (key_.empty()) key_ = key;
        if (key_ == key) {
            found = true;
            break;
        }
    }
    if (!found) warnings |= kNoMatchingTranslation;
    std::string value;
    if (!GetStringValue(11, value)) warnings |= kNoPartNumber;
    // The look-up runs first, so a `value` left over from the previous check is never compared.
    if (!GetString("FileVersion", value) || value != VersionText(fixed.fileVersionMS, fixed.fileVersionLS))
        warnings |= kFileVersionDiffers;
    if (!GetString("ProductVersion", value) ||
        value != VersionText(fixed.productVersionMS, fixed.productVersionLS))
        warnings |= kProductVersionDiffers;
    return warnings;
}

bool CFileVersionInfo::GetStringValue(int number, std::string& value) const {
    if (number < 0 || number >= int(kStringNames.size())) return false;
    return GetString(kStringNames[std::size_t(number)], value);
}

bool CFileVersionInfo::GetString(const std::string& name, std::string& value) const {
    if (!block_ || key_.empty()) return false;
    // String entries carry their table's key, as in "040904b0\InternalName". `value` is left
    // untouched when the entry is absent.
    const auto found = BlockValue(*block_, key_ + "\\" + name);
    if (!found) return false;
    value = *found;
    return true;
}

bool CFileVersionInfo::GetTranslation(int index, std::string& key, uint16_t* language,
                                      uint16_t* codePage) const {
    if (!block_ || index < 0 || std::size_t(index) >= translations_.size()) return false;
    key = translations_[std::size_t(index)];
    // The key is eight hexadecimal digits: "040904b0" gives language 0x0409 and code page 0x04b0.
    unsigned long both = std::strtoul(key.c_str(), nullptr, 16);
    if (language) *language = uint16_t(both >> 16);
    if (codePage) *codePage = uint16_t(both & 0xFFFFu);
    return true;
}

std::string CFileVersionInfo::GetFilePath(bool stripFolder, bool stripExtension) const {
    std::string path = path_;
    const auto slash = path.find_last_of("\\/");
    if (stripFolder && slash != std::string::npos) path = path.substr(slash + 1);
    // Searched again because removing the folder shifts the positions. A dot counts only after the
    // last separator: "/opt/v1.2/tool" stays whole, while "/opt/v1.2/tool.bin" loses ".bin".
    const auto lastSlash = path.find_last_of("\\/");
    const auto dot = path.rfind('.');
    if (stripExtension && dot != std::string::npos && (lastSlash == std::string::npos || dot > lastSlash))
        path.resize(dot);
    return path;
}

}  // namespace Orlo
