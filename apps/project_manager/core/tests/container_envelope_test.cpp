#include "apps/project_manager/core/container_envelope.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "utils/files/saves/save_seams.h"

namespace {

namespace fs = std::filesystem;
using Orlo::EContainerUnwrap;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

const std::string kPhrase = "K7Q2M9X4T1B8R5W3";
const std::string kMark("\x00\x00\x00\xF0\x08\x8A\x80\x41", 8);

std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

std::string Sha256(const fs::path& file) {
    return RunCommand("sha256sum < " + Quoted(file));
}

// Names in the folder, so a test sees a temporary file left behind under any name.
std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Bytes that do not repeat, so a stored archive of them does not shrink and a misplaced block shows.
std::string Noise(std::size_t size, std::uint32_t seed) {
    std::string s(size, '\0');
    for (auto& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

// The envelopes and archives of one test, made by the system's own tools in a scratch folder.
class ContainerEnvelope : public ::testing::Test {
protected:
    // A real ZIP of a text file and `noise` bytes of noise, made by zip, stored (not compressed), with
    // zip's further `options`; with `size` it is grown to exactly that many bytes by its comment.
    std::string Zip(std::size_t noise, std::size_t size = 0, const std::string& options = "") {
        const fs::path src = dir_ / "src";
        fs::create_directories(src);
        WriteFileBytes(src / "notes.txt", "line 1\nline 2\n");
        WriteFileBytes(src / "traces.bin", Noise(noise, 7));
        fs::remove(dir_ / "made.zip");
        EXPECT_EQ(RunCommand("cd " + Quoted(src) + " && zip -q -0 -X " + options +
                             " ../made.zip notes.txt traces.bin"),
                  "");
        std::string zip = ReadFileBytes(dir_ / "made.zip");
        if (size > 0) {
            EXPECT_GE(size, zip.size());
            const std::size_t comment = size - zip.size();
            EXPECT_LE(comment, 0xFFFFu);
            zip[zip.size() - 2] = static_cast<char>(comment & 0xFF);
            zip[zip.size() - 1] = static_cast<char>(comment >> 8);
            zip += std::string(comment, 'c');
        }
        return zip;
    }

    // Enciphers `plain` as the envelopes' makers do: AES-256-CBC, key the SHA-256 of the phrase, zero IV.
    std::string Encipher(const std::string& plain, const std::string& phrase) {
        WriteFileBytes(dir_ / "plain.in", plain);
        WriteFileBytes(dir_ / "phrase", phrase);
        std::string key = RunCommand("sha256sum < " + Quoted(dir_ / "phrase") + " | cut -c1-64");
        if (!key.empty() && key.back() == '\n') key.pop_back();
        EXPECT_EQ(key.size(), 64u) << key;
        EXPECT_EQ(
            RunCommand("openssl enc -aes-256-cbc -K " + key + " -iv 00000000000000000000000000000000 -in " +
                       Quoted(dir_ / "plain.in") + " -out " + Quoted(dir_ / "cipher.out")),
            "");
        const std::string cipher = ReadFileBytes(dir_ / "cipher.out");
        fs::remove(dir_ / "plain.in");
        fs::remove(dir_ / "phrase");
        fs::remove(dir_ / "cipher.out");
        return cipher;
    }

    static std::string Header(char flag) { return kMark + flag + std::string(15, '\x5A'); }

    // An enciphered envelope of `zip`, behind the 16 bytes that are not part of the archive.
    std::string Enciphered(const std::string& zip, const std::string& phrase = kPhrase, char flag = 1) {
        return Header(flag) + std::string(8, '\x11') + Encipher(Noise(16, 99) + zip, phrase);
    }
    static std::string Plain(const std::string& zip) { return Header(0) + zip; }

    // Unwraps `bytes` written as the container, and checks that a failure left it as it was.
    Orlo::SContainerUnwrapResult Unwrap(const std::string& bytes, const std::string& phrase = kPhrase) {
        WriteFileBytes(container_, bytes);
        const std::string before = Sha256(container_);
        const auto names = NamesIn(dir_.path());
        const auto result = Orlo::UnwrapProjectContainer(container_, phrase);
        if (result.outcome != EContainerUnwrap::Unwrapped) {
            EXPECT_EQ(Sha256(container_), before);
            EXPECT_EQ(NamesIn(dir_.path()), names);
        }
        return result;
    }

    ScratchDir dir_{"container-envelope"};
    fs::path container_ = dir_ / "survey.qrb";
};

TEST_F(ContainerEnvelope, UnwrapsToExactlyTheArchive) {
    struct Case {
        const char* what;
        std::string zip;
        bool enciphered;
        char flag;
    };
    const Case cases[] = {
        {"enciphered, small", Zip(300), true, 1},
        {"any flag but 0 means enciphered", Zip(300), true, '\x80'},
        {"plain", Zip(300), false, 0},
        {"enciphered, several chunks and a part", Zip(70000), true, 1},
        {"plain, several chunks and a part", Zip(70000), false, 0},
        // The cipher text (16 leading bytes, the archive, a whole block of padding) is two chunks exactly.
        {"enciphered, cipher text a multiple of a chunk", Zip(40000, 2 * 0x6000 - 32), true, 1},
        {"plain, archive a multiple of a chunk", Zip(40000, 2 * 0x6000), false, 0},
        // Padding of a single byte: the archive ends one byte short of a block.
        {"enciphered, one byte of padding", Zip(500, 2 * 0x6000 - 17), true, 1},
        {"enciphered, an archive with 64-bit end records", Zip(300, 0, "-fz"), true, 1},
        {"enciphered, an empty archive", std::string("PK\5\6", 4) + std::string(18, '\0'), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(dir_ / "expected.zip", c.zip);
        const std::string bytes = c.enciphered ? Enciphered(c.zip, kPhrase, c.flag) : Plain(c.zip);
        auto names = NamesIn(dir_.path());
        names.insert(container_.filename().string());
        const auto result = Unwrap(bytes);
        EXPECT_EQ(result.outcome, EContainerUnwrap::Unwrapped) << Orlo::ContainerUnwrapText(result.outcome);
        EXPECT_EQ(RunCommand("cmp " + Quoted(container_) + " " + Quoted(dir_ / "expected.zip")), "");
        EXPECT_EQ(NamesIn(dir_.path()), names);
    }
    // The sizes the chunk cases meant.
    EXPECT_EQ(Enciphered(cases[5].zip).size() - 32, 2u * 0x6000);
    EXPECT_EQ(Plain(cases[6].zip).size() - 24, 2u * 0x6000);
}

TEST_F(ContainerEnvelope, KeepsTheFileWhenItCannotUnwrapIt) {
    const std::string zip = Zip(3000);
    const std::string sealed = Enciphered(zip);
    const std::string sealedLong = Enciphered(Zip(60000));
    const std::set<EContainerUnwrap> badCipher = {EContainerUnwrap::CannotDecipher,
                                                  EContainerUnwrap::NotAnArchive};
    struct Case {
        const char* what;
        std::string bytes;
        std::set<EContainerUnwrap> outcomes;
        std::string phrase = kPhrase;
    };
    const Case cases[] = {
        {"a normal archive", zip, {EContainerUnwrap::NotWrapped}},
        {"shorter than the mark", kMark.substr(0, 7), {EContainerUnwrap::NotWrapped}},
        {"empty", "", {EContainerUnwrap::NotWrapped}},
        {"a mark in the wrong place", "x" + Plain(zip), {EContainerUnwrap::NotWrapped}},
        {"header cut short", Header(1).substr(0, 20), {EContainerUnwrap::Truncated}},
        {"enciphered header cut short", Header(1) + "1234", {EContainerUnwrap::Truncated}},
        {"enciphered with no cipher text", Header(1) + std::string(8, 'x'), {EContainerUnwrap::Truncated}},
        {"cipher text cut inside a block",
         sealed.substr(0, sealed.size() - 5),
         {EContainerUnwrap::Truncated}},
        {"cipher text cut at a block", sealed.substr(0, sealed.size() - 16), badCipher},
        {"cipher text cut at a chunk", sealedLong.substr(0, 32 + 0x6000), badCipher},
        {"a wrong pass phrase", sealed, badCipher, "K7Q2M9X4T1B8R5W4"},
        {"an empty pass phrase", sealed, badCipher, ""},
        {"plain archive cut short",
         Plain(zip).substr(0, Plain(zip).size() - 10),
         {EContainerUnwrap::NotAnArchive}},
        {"plain archive with bytes after it", Plain(zip) + "trailing", {EContainerUnwrap::NotAnArchive}},
        {"plain envelope of no archive", Plain(Noise(5000, 3)), {EContainerUnwrap::NotAnArchive}},
        {"plain envelope of nothing", Header(0), {EContainerUnwrap::NotAnArchive}},
        {"enciphered envelope of no archive", Enciphered(Noise(5000, 4)), {EContainerUnwrap::NotAnArchive}},
        // The deciphered stream holds less than the leading bytes that are dropped.
        {"enciphered envelope of 10 bytes",
         Header(1) + std::string(8, 'x') + Encipher(Noise(10, 5), kPhrase),
         {EContainerUnwrap::NotAnArchive}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = Unwrap(c.bytes, c.phrase);
        EXPECT_TRUE(c.outcomes.count(result.outcome)) << Orlo::ContainerUnwrapText(result.outcome);
        EXPECT_EQ(result.Failed(), result.outcome != EContainerUnwrap::NotWrapped);
    }
}

TEST_F(ContainerEnvelope, AFailedSaveKeepsTheFile) {
    const std::string zip = Zip(3000);
    for (const std::string& bytes : {Enciphered(zip), Plain(zip)}) {
        Orlo::CScopedSaveFaults faults(1, ENOSPC);
        const auto result = Unwrap(bytes);
        EXPECT_EQ(result.outcome, EContainerUnwrap::CannotWrite);
        EXPECT_EQ(result.error, std::errc::no_space_on_device);
    }
}

// Nothing is made in place of a missing file, and a pipe or a folder at the name is refused at once.
TEST_F(ContainerEnvelope, RefusesWhatIsNoFile) {
    auto result = Orlo::UnwrapProjectContainer(container_, kPhrase);
    EXPECT_EQ(result.outcome, EContainerUnwrap::CannotRead);
    EXPECT_EQ(result.error, std::errc::no_such_file_or_directory);
    EXPECT_TRUE(NamesIn(dir_.path()).empty());

    ASSERT_EQ(::mkfifo(container_.c_str(), 0600), 0);
    result = Orlo::UnwrapProjectContainer(container_, kPhrase);
    EXPECT_EQ(result.outcome, EContainerUnwrap::CannotRead);
    EXPECT_TRUE(fs::is_fifo(container_));
    fs::remove(container_);

    fs::create_directory(container_);
    result = Orlo::UnwrapProjectContainer(container_, kPhrase);
    EXPECT_EQ(result.outcome, EContainerUnwrap::CannotRead);
    EXPECT_EQ(result.error, std::errc::is_a_directory);
    EXPECT_EQ(NamesIn(dir_.path()), std::set<std::string>{"survey.qrb"});
}

// A file or link already at the name the temporary file once had is neither written through nor
// replaced, and the unwrapped archive keeps the container's permission bits.
TEST_F(ContainerEnvelope, LeavesWhatLiesAtTheOldTemporaryNameAlone) {
    const std::string zip = Zip(3000);
    WriteFileBytes(dir_ / "expected.zip", zip);
    WriteFileBytes(dir_ / "victim", "keep me");
    fs::create_symlink(dir_ / "victim", dir_ / "survey.qrb.tmp");
    WriteFileBytes(container_, Enciphered(zip));
    ASSERT_EQ(::chmod(container_.c_str(), 0640), 0);
    EXPECT_EQ(Orlo::UnwrapProjectContainer(container_, kPhrase).outcome, EContainerUnwrap::Unwrapped);
    EXPECT_EQ(RunCommand("cmp " + Quoted(container_) + " " + Quoted(dir_ / "expected.zip")), "");
    EXPECT_EQ(ReadFileBytes(dir_ / "victim"), "keep me");
    EXPECT_TRUE(fs::is_symlink(dir_ / "survey.qrb.tmp"));
    EXPECT_EQ(fs::status(container_).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
