// The version block compiled into a program, the program font and its font file, and the string values
// kept for the maker in the user's settings.
#include <gtest/gtest.h>

#include <QFontDialog>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "apps/viewer_common/core/file_version_info.h"
#include "apps/viewer_common/paint/prg_font.h"
#include "apps/viewer_common/widgets/font_dialog.h"
#include "apps/viewer_common/widgets/registry_profile.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

// The tests below compare against these values, and one searches the program's own bytes for the
// TRANSLATION text, so a change here needs the same change there. The strings are filed under the
// translation's key, 040904b0.
ORLO_VERSION_BLOCK(
    "FILEVERSION=3,3,0,0\n"
    "PRODUCTVERSION=3,3,0,7\n"
    "TRANSLATION=040904b0\n"
    "040904b0\\CompanyName=Halvex Inc.\n"
    "040904b0\\FileVersion=3, 3, 0, 0\n"
    "040904b0\\InternalName=VQ_Trevan\n"
    "040904b0\\PartNumber=PN-1138\n"
    "040904b0\\ProductVersion=3, 3, 0, 7\n");

namespace fs = std::filesystem;

namespace {

// Reads in binary mode, so line ends and NULs arrive unchanged; a file that cannot be opened gives
// an empty string.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FileVersionInfo, TheRunningProgramsBlockIsReadBack) {
    Orlo::CFileVersionInfo info;
    std::string value;
    EXPECT_FALSE(info.GetStringValue(4, value));  // nothing loaded
    EXPECT_EQ(info.GetFilePath(), "");
    ASSERT_EQ(info.Open(), 0);
    // Strings can be asked for by number as well as by name: 4 gives InternalName and 11 gives
    // PartNumber, while 0, 13 and -1 are refused.
    ASSERT_TRUE(info.GetStringValue(4, value));
    EXPECT_EQ(value, "VQ_Trevan");
    ASSERT_TRUE(info.GetStringValue(11, value));
    EXPECT_EQ(value, "PN-1138");
    ASSERT_TRUE(info.GetString("CompanyName", value));
    EXPECT_EQ(value, "Halvex Inc.");
    EXPECT_FALSE(info.GetStringValue(0, value));
    EXPECT_FALSE(info.GetStringValue(13, value));
    EXPECT_FALSE(info.GetStringValue(-1, value));
    EXPECT_EQ(info.ProductVersion(), (std::array<uint16_t, 4>{3, 3, 0, 7}));
    ASSERT_NE(info.GetFixedInfo(), nullptr);
    // The major number sits in the high 16 bits and the minor in the low ones: 3,3 becomes 3 *
    // 65536 + 3 = 0x00030003.
    EXPECT_EQ(info.GetFixedInfo()->fileVersionMS, 0x00030003u);
    std::string key;
    uint16_t language = 0, codePage = 0;
    // The key is eight hex digits, the language first and the code page after it: 040904b0 splits
    // into 0x0409 and 0x04b0. The block lists one translation, so index 1 fails.
    ASSERT_TRUE(info.GetTranslation(0, key, &language, &codePage));
    EXPECT_EQ(key, "040904b0");
    EXPECT_EQ(language, 0x0409);
    EXPECT_EQ(codePage, 0x04b0);
    EXPECT_FALSE(info.GetTranslation(1, key));
    EXPECT_EQ(info.GetFilePath(), fs::read_symlink("/proc/self/exe").string());
}

TEST(FileVersionInfo, AnotherFilesBlockKeepsTheChosenTranslationAndFilesWithoutOneFail) {
    Orlo::Testing::ScratchDir dir{"version-info"};
    // A copy of this program whose block names another string table first.
    std::string program = Bytes(fs::read_symlink("/proc/self/exe"));
    // Both texts have the same length, so replacing one by the other moves nothing else in the
    // executable. Only the translation entry changes; the strings stay filed under 040904b0.
    const std::string from = "TRANSLATION=040904b0", to = "TRANSLATION=040704b0";
    int replaced = 0;
    for (auto at = program.find(from); at != std::string::npos; at = program.find(from, at + 1), ++replaced)
        program.replace(at, from.size(), to);
    ASSERT_GT(replaced, 0);
    const fs::path copy = dir / "other.program";
    std::ofstream(copy, std::ios::binary) << program;
    Orlo::CFileVersionInfo info;
    ASSERT_EQ(info.Open(), 0);
    // The first Open settled on 040904b0, which the copy no longer lists. The result reports that,
    // yet the key is kept, and with it the copy's strings can still be read.
    EXPECT_EQ(info.Open(copy), Orlo::CFileVersionInfo::kNoMatchingTranslation);
    EXPECT_EQ(info.TranslationKey(), "040904b0");
    std::string value;
    EXPECT_TRUE(info.GetStringValue(4, value));
    EXPECT_EQ(info.GetFilePath(true, true), "other");

    const fs::path plain = dir / "plain.txt";
    std::ofstream(plain) << "no program";
    // A failed Open also drops what was loaded before: the fixed info becomes null and the strings
    // are gone, rather than those of the previous file remaining.
    EXPECT_EQ(info.Open(plain), -1);
    EXPECT_EQ(info.GetFixedInfo(), nullptr);
    EXPECT_FALSE(info.GetStringValue(4, value));
    EXPECT_EQ(info.Open(dir / "missing"), -1);
}

TEST(FileVersionInfo, FilePathsAreStrippedOfFolderAndExtension) {
    Orlo::Testing::ScratchDir dir{"version-path"};
    // The dot in the folder's name must not be taken for the start of an extension, as the program
    // itself has none.
    const fs::path program = dir / "bin.v2" / "VQ_Trevan";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "x";
    Orlo::CFileVersionInfo info;
    // The result is not checked, because a file holding just "x" has no version block; the path is
    // reported all the same.
    info.Open(program);
    EXPECT_EQ(info.GetFilePath(true, true), "VQ_Trevan");
    EXPECT_EQ(info.GetFilePath(false, true), program.string());
    EXPECT_EQ(info.GetFilePath(true, false), "VQ_Trevan");
}

class ProgramFont : public Orlo::Testing::ApplicationTest {
protected:
    Orlo::Testing::ScratchDir dir_{"prg-font"};
};

TEST_F(ProgramFont, FontFilesHoldSixtyBytesAndShortOnesAreRefused) {
    Orlo::CPrgFont font;
    EXPECT_FALSE(font.IsCreated());
    // The first argument gives the direction: -1 saves and 1 loads.
    EXPECT_FALSE(font.LoadOrSave(-1, dir_ / "none.fnt"));  // nothing to save yet
    Orlo::SLogFont description = Orlo::DefaultLogFont();
    description.weight = 700;
    // Longer than the face name's field, which takes 32 bytes from offset 28 to the end at 60. Of
    // the 35 letters 31 are stored, and byte 59 stays the closing NUL.
    description.faceName = std::string(35, 'Q');
    ASSERT_TRUE(font.CreateFromLogFont(description));
    const fs::path file = dir_ / "program.fnt";
    ASSERT_TRUE(font.LoadOrSave(-1, file));
    const std::string bytes = Bytes(file);
    ASSERT_EQ(bytes.size(), 60u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xF5\xFF\xFF\xFF", 4));  // -11, little-endian
    EXPECT_EQ(bytes.substr(28, 31), std::string(31, 'Q'));
    EXPECT_EQ(bytes[59], '\0');

    Orlo::CPrgFont loaded;
    ASSERT_TRUE(loaded.LoadOrSave(1, file));
    // The name comes back cut to the 31 letters that fitted; all other fields must survive the
    // round trip.
    description.faceName.resize(31);
    EXPECT_EQ(*loaded.Description(), description);
    EXPECT_EQ(loaded.Font().weight(), QFont::Bold);

    // One byte short of a full record. The load is refused and the font keeps its earlier
    // description.
    std::ofstream(dir_ / "short.fnt", std::ios::binary) << bytes.substr(0, 59);
    EXPECT_FALSE(loaded.LoadOrSave(1, dir_ / "short.fnt"));
    EXPECT_EQ(*loaded.Description(), description);
    Orlo::SLogFont system;
    EXPECT_TRUE(Orlo::CPrgFont::GetSystemFontDescription(system));
    EXPECT_FALSE(system.faceName.empty());
}

TEST_F(ProgramFont, TheFontDialogChoosesOnlyOnOk) {
    Orlo::CPrgFont font;
    ASSERT_TRUE(font.CreateFromLogFont(Orlo::DefaultLogFont()));
    {
        Orlo::CScopedModalAnswer answer([](QDialog& dialog) { dialog.reject(); });
        EXPECT_FALSE(Orlo::ChooseFont(font));
    }
    EXPECT_EQ(font.Description()->faceName, "Arial");
    {
        Orlo::CScopedModalAnswer answer([](QDialog& dialog) {
            auto* fonts = qobject_cast<QFontDialog*>(&dialog);
            ASSERT_NE(fonts, nullptr);
            QFont chosen("DejaVu Sans");
            chosen.setPixelSize(20);
            chosen.setItalic(true);
            // The choice is put into the dialog before it is accepted, as a user would do it;
            // ChooseFont then carries it into the font's description.
            fonts->setCurrentFont(chosen);
            dialog.accept();
        });
        EXPECT_TRUE(Orlo::ChooseFont(font));
    }
    EXPECT_EQ(font.Description()->italic, 1);
    EXPECT_TRUE(font.Font().italic());
}

TEST(RegistryProfile, ValuesAreKeptInTheUsersSettings) {
    Orlo::Testing::PrivateHome home;
    // The length 15 is the 14 characters of the path and a NUL, which the explicit string length
    // keeps in the data. The file must show the value without it.
    EXPECT_TRUE(
        Orlo::WriteRegistryString("Halvex Inc.", "Last Save", std::string("/data/grid.jql\0", 15), 15));
    // The name is found whatever its case, while the file keeps the spelling it was written with.
    EXPECT_EQ(Orlo::ReadRegistryString("Halvex Inc.", "last save", 100), "/data/grid.jql");
    EXPECT_EQ(Bytes(home / "config" / "Halvex Inc." / "registry.ini"),
              "[Values]\r\nLast Save=/data/grid.jql\r\n");
    EXPECT_EQ(Orlo::ReadRegistryString("Halvex Inc.", "Last Save", 5), "");  // longer than asked for
    // Only the first 8 bytes are stored, which cuts the text to "/usr/bin".
    EXPECT_TRUE(Orlo::WriteRegistryString("Halvex Inc.", "Editor", "/usr/bin/editor", 8));
    EXPECT_EQ(Orlo::ReadRegistryString("Halvex Inc.", "Editor", 100), "/usr/bin");
    EXPECT_TRUE(Orlo::DeleteRegistryValue("Halvex Inc.", "Last Save"));
    EXPECT_EQ(Orlo::ReadRegistryString("Halvex Inc.", "Last Save", 100), "");
    EXPECT_EQ(Orlo::ReadRegistryString("Nobody", "Last Save", 100), "");
    // From the configuration folder this name would lead to "elsewhere" in the home folder, which
    // the last check shows was not created.
    EXPECT_FALSE(Orlo::WriteRegistryString("../elsewhere", "Value", "x", 1));
    // Each value takes one line of the file, so a text with a line break is refused.
    EXPECT_FALSE(Orlo::WriteRegistryString("Halvex Inc.", "Two", "line\nbreak", 10));
    EXPECT_FALSE(fs::exists(home / "elsewhere"));
}

}  // namespace
