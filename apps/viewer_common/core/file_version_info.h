#pragma once
// The version block a program carries: its version numbers and string values (internal name, product
// version, part number), compiled into the program file's ".orlo_version" section by
// ORLO_VERSION_BLOCK and read back from the file, so that what "About" and the version checks show is
// what the file itself says.
//
// The block is text, one "name=value" a line:
//   FILEVERSION=3,3,0,0            the fixed file version (four numbers)
//   PRODUCTVERSION=3,3,0,0         the fixed product version
//   TRANSLATION=040904b0           the string tables, language then code page, in order
//   040904b0\InternalName=VQ_Trevan a string value of a table

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

/// Puts the block `text` (a string literal in the form above) into the program file. Use once, in the
/// program's own sources.
#define ORLO_VERSION_BLOCK(text) \
    extern "C" __attribute__((used, section(".orlo_version"))) const char orlo_version_block[] = text

namespace Orlo {

/// The fixed version information of a block: thirteen 32-bit words, 52 bytes.
struct SFixedFileInfo {
    uint32_t signature = 0xFEEF04BDu;
    uint32_t structVersion = 0x00010000u;
    uint32_t fileVersionMS = 0, fileVersionLS = 0;
    uint32_t productVersionMS = 0, productVersionLS = 0;
    uint32_t fileFlagsMask = 0x3Fu, fileFlags = 0;
    uint32_t fileOS = 0, fileType = 1, fileSubtype = 0;
    uint32_t fileDateMS = 0, fileDateLS = 0;
};
static_assert(sizeof(SFixedFileInfo) == 52);

/// Reads the version block of a program file.
class CFileVersionInfo {
public:
    /// The string names by number, for GetStringValue (11: the part-number key).
    static constexpr std::array<const char*, 13> kStringNames = {
        "Comments",       "CompanyName",     "FileDescription",  "FileVersion",  "InternalName",
        "LegalCopyright", "LegalTradeMarks", "OriginalFilename", "PrivateBuild", "ProductName",
        "ProductVersion", "PartNumber",      "SpecialBuild"};
    /// Warning bits of Open.
    enum : int16_t {
        kNoMatchingTranslation = 1,
        kNoPartNumber = 2,
        kFileVersionDiffers = 4,
        kProductVersionDiffers = 8
    };

    CFileVersionInfo() = default;

    /// Loads the block of `file` (nothing: the running program): negative on failure (-1 no block or no
    /// fixed information, -2 the program's own file cannot be named), else the warning bits (0: the
    /// block is consistent). The translation chosen by an earlier Open is kept when this file has it.
    int16_t Open(const std::optional<std::filesystem::path>& file = std::nullopt);

    /// The string value by number (see kStringNames); false above 12, below 0, with no block, or when
    /// the chosen table lacks it.
    bool GetStringValue(int number, std::string& value) const;
    /// The same by name.
    bool GetString(const std::string& name, std::string& value) const;
    /// The key of translation `index` ("040904b0"), and its language and code page where asked.
    bool GetTranslation(int index, std::string& key, uint16_t* language = nullptr,
                        uint16_t* codePage = nullptr) const;
    /// The fixed information, null with no block.
    const SFixedFileInfo* GetFixedInfo() const { return fixed_ ? &*fixed_ : nullptr; }
    /// The loaded file's path; only its last part with `stripFolder`, without the extension after the
    /// last "." of its last part with `stripExtension`. Empty before a load.
    std::string GetFilePath(bool stripFolder = false, bool stripExtension = false) const;
    /// The product version: major, minor, build, revision.
    const std::array<uint16_t, 4>& ProductVersion() const { return product_; }
    /// The translation key look-ups use.
    const std::string& TranslationKey() const { return key_; }

    /// The block of a file's ".orlo_version" section, nothing when it has none.
    static std::optional<std::string> ReadBlock(const std::filesystem::path& file);

private:
    std::string key_;
    std::string path_;
    std::optional<std::string> block_;
    std::optional<SFixedFileInfo> fixed_;
    std::vector<std::string> translations_;
    std::array<uint16_t, 4> product_{};
};

}  // namespace Orlo
