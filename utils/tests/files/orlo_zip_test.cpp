#include "utils/files/zip/orlo_zip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>

#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"
#include "testing/small_disk.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

using FakeMessenger = Orlo::Testing::RecordingMessenger;

int Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string Q(const fs::path& p) {
    return "'" + p.string() + "'";
}

// A small project-like tree: trace-like binary files in nested folders, an empty file and an empty folder.
void MakeTree(const fs::path& root) {
    std::mt19937 rng(7);
    fs::create_directories(root / "Linesets" / "grid A");
    fs::create_directories(root / "empty");
    for (int i = 0; i < 5; ++i) {
        std::string bytes(20000 + i * 997, '\0');
        for (std::size_t k = 0; k < bytes.size(); ++k) {
            bytes[k] = static_cast<char>((k / 64 % 17) * 3 + rng() % 4);
        }
        WriteFileBytes(root / "Linesets" / ("line" + std::to_string(i) + ".dt1"), bytes);
    }
    WriteFileBytes(root / "Linesets" / "grid A" / "notes.txt", "a grid\r\n");
    WriteFileBytes(root / "manifest", "manifest text");
    WriteFileBytes(root / "empty.txt", "");
}

// The names in a folder, hidden ones (temporaries) included.
std::set<std::string> FolderNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

std::vector<std::string> ItemNames(Orlo::Zip& zip) {
    Orlo::ZIPENTRY e;
    zip.GetItemInfo(-1, &e);
    std::vector<std::string> names;
    for (int i = 0, n = e.item_index; i < n; ++i) {
        zip.GetItemInfo(i, &e);
        names.push_back(e.item_name);
    }
    return names;
}

}  // namespace

TEST(ZipAllTest, PacksWorkFolderThatInfoZipAcceptsAndUnpacksIdentically) {
    ScratchDir dir;
    MakeTree(dir / "work");
    const fs::path archive = dir / "project.qrb";
    auto messenger = std::make_shared<FakeMessenger>();
    {
        Orlo::change_directory in(dir / "work");
        Orlo::Zip zip;
        EXPECT_EQ(zip.ZipAll(archive.c_str(), ".", messenger), 0u);
    }
    EXPECT_EQ(Shell("unzip -t " + Q(archive)), 0);
    EXPECT_FALSE(fs::exists(archive.string() + ".tmp"));
    // One cancel question and one progress step per file, counting up to the number of files.
    EXPECT_EQ(messenger->cancel_checks, 8);
    ASSERT_EQ(messenger->progress.size(), 8u);
    EXPECT_EQ(messenger->progress.back(), std::make_pair(std::uint64_t{7}, std::uint64_t{8}));

    Orlo::Zip reader;
    reader.Open(archive.c_str(), nullptr);
    const auto names = ItemNames(reader);
    EXPECT_THAT(names, testing::Contains("Linesets/line0.dt1"));
    EXPECT_THAT(names, testing::Contains("./Linesets/"));
    EXPECT_THAT(names, testing::Contains("manifest"));
    EXPECT_TRUE(reader.ItemExists("LINESETS/LINE3.DT1"));
    EXPECT_EQ(reader.Close(), 0u);

    fs::create_directory(dir / "out");
    {
        Orlo::change_directory in(dir / "out");
        Orlo::Zip zip;
        EXPECT_EQ(zip.UnzipAll(archive.c_str(), nullptr, messenger), 0u);
    }
    EXPECT_EQ(Shell("diff -r " + Q(dir / "work") + " " + Q(dir / "out")), 0);
}

// Links inside the folder are neither followed nor stored: what they point to stays out of the archive,
// and the archive unpacks again (an unpack refuses links).
TEST(ZipAllTest, LinksAreNeitherFollowedNorStored) {
    ScratchDir dir;
    MakeTree(dir / "work");
    WriteFileBytes(dir / "secret.txt", "outside the folder");
    fs::create_directories(dir / "elsewhere");
    WriteFileBytes(dir / "elsewhere" / "inner.txt", "outside too");
    fs::create_symlink(dir / "secret.txt", dir / "work" / "Linesets" / "link.dt1");
    fs::create_directory_symlink(dir / "elsewhere", dir / "work" / "linked");
    const fs::path archive = dir / "project.qrb";
    Orlo::Zip zip;
    ASSERT_EQ(zip.ZipAll(archive.c_str(), ".", nullptr, (dir / "work").c_str()), 0u);
    Orlo::Zip reader;
    reader.Open(archive.c_str(), nullptr);
    for (const std::string& name : ItemNames(reader)) {
        EXPECT_EQ(name.find("link"), std::string::npos) << name;
        EXPECT_EQ(name.find("inner.txt"), std::string::npos) << name;
    }
    EXPECT_TRUE(reader.ItemExists("manifest"));
    EXPECT_EQ(reader.Close(), 0u);
    fs::create_directory(dir / "out");
    Orlo::Zip unpack;
    EXPECT_EQ(unpack.UnzipAll(archive.c_str(), nullptr, nullptr, (dir / "out").c_str()), 0u);
    EXPECT_EQ(ReadFileBytes(dir / "secret.txt"), "outside the folder");
}

TEST(ZipAllTest, InfoZipArchiveUnpacksIdentically) {
    ScratchDir dir;
    MakeTree(dir / "work");
    const fs::path archive = dir / "infozip.zip";
    ASSERT_EQ(Shell("cd " + Q(dir / "work") + " && zip -r -q " + Q(archive) + " ."), 0);
    fs::create_directory(dir / "out");
    Orlo::change_directory in(dir / "out");
    Orlo::Zip zip;
    EXPECT_EQ(zip.UnzipAll(archive.c_str(), nullptr, nullptr), 0u);
    EXPECT_EQ(Shell("diff -r " + Q(dir / "work") + " " + Q(dir / "out")), 0);
}

// However a pack ends short of success, the old archive stays byte for byte and no temporary is left;
// failures of the file system leave as the library's own error.
TEST(ZipAllTest, CancelledOrFailedPackLeavesOldArchiveByteIdenticalAndNoTemporary) {
    ScratchDir dir;
    MakeTree(dir / "work");
    const fs::path archive = dir / "project.qrb";
    WriteFileBytes(archive, "the old archive");
    const std::set<std::string> before = FolderNames(dir.path());
    Orlo::Zip zip;
    EXPECT_EQ(
        zip.ZipAll(archive.c_str(), (dir / "work").c_str(), std::make_shared<FakeMessenger>(true, true)),
        0x200u);
    EXPECT_EQ(ReadFileBytes(archive), "the old archive");
    EXPECT_EQ(FolderNames(dir.path()), before);
    EXPECT_EQ(zip.Handle(), nullptr);

    // A temporary left by a pack that died is removed by the next pack of the same archive; a file of
    // the old fixed temporary name is somebody else's and stays.
    WriteFileBytes(dir / ".project.qrb.tmp-Ab12Cd", "stale");
    WriteFileBytes(archive.string() + ".tmp", "not ours");
    EXPECT_EQ(
        zip.ZipAll(archive.c_str(), (dir / "work").c_str(), std::make_shared<FakeMessenger>(true, true)),
        0x200u);
    EXPECT_FALSE(fs::exists(dir / ".project.qrb.tmp-Ab12Cd"));
    EXPECT_EQ(ReadFileBytes(archive.string() + ".tmp"), "not ours");
    fs::remove(archive.string() + ".tmp");

    // A folder that cannot be walked (here a missing one) fails the pack.
    try {
        zip.ZipAll(archive.c_str(), (dir / "missing").c_str(), nullptr);
        ADD_FAILURE() << "no error";
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), -1600);
        EXPECT_STREQ(e.Source(), "orlo_zip");
    }
    EXPECT_EQ(ReadFileBytes(archive), "the old archive");
    EXPECT_EQ(FolderNames(dir.path()), before);
    EXPECT_EQ(zip.Handle(), nullptr);

    // A read-only archive is refused before anything is written, whoever runs the pack.
    fs::permissions(archive, fs::perms(0444));
    try {
        zip.ZipAll(archive.c_str(), (dir / "work").c_str(), nullptr);
        ADD_FAILURE() << "no error";
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), -1600);
        EXPECT_EQ(std::string(e.what()), "Access Denied: " + archive.string());
    }
    EXPECT_EQ(ReadFileBytes(archive), "the old archive");
    EXPECT_EQ(fs::status(archive).permissions(), fs::perms(0444));
    EXPECT_EQ(FolderNames(dir.path()), before);
}

TEST(ZipAllTest, ArchiveThatCannotBeReplacedIsReported) {
    ScratchDir dir;
    MakeTree(dir / "work");
    const fs::path archive = dir / "project.qrb";
    fs::create_directories(archive / "inside");  // a folder in the way of the rename
    Orlo::Zip zip;
    try {
        zip.ZipAll(archive.c_str(), (dir / "work").c_str(), nullptr);
        FAIL() << "no error";
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), -1600);
        EXPECT_EQ(std::string(e.what()), "Access Denied: " + archive.string());
        EXPECT_STREQ(e.Source(), "orlo_zip");
    }
    EXPECT_TRUE(fs::exists(archive / "inside"));
    EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"project.qrb", "work"}));
}

// With a base folder the archive functions read and write there and leave the current folder alone; the
// archive is the one a walk from inside the folder would give, and unpacks to the same tree.
TEST(ZipAllTest, BaseFolderGivesTheSameArchiveWithoutChangingTheCurrentFolder) {
    ScratchDir dir;
    MakeTree(dir / "work");
    const fs::path from_inside = dir / "inside.qrb";
    {
        Orlo::change_directory in(dir / "work");
        Orlo::Zip zip;
        ASSERT_EQ(zip.ZipAll(from_inside.c_str(), ".", nullptr), 0u);
    }
    fs::create_directories(dir / "elsewhere");
    Orlo::change_directory in(dir / "elsewhere");
    const fs::path with_base = dir / "base.qrb";
    auto messenger = std::make_shared<FakeMessenger>();
    Orlo::Zip zip;
    ASSERT_EQ(zip.ZipAll(with_base.c_str(), ".", messenger, (dir / "work").c_str()), 0u);
    EXPECT_EQ(fs::current_path(), dir / "elsewhere");
    EXPECT_EQ(messenger->progress.size(), 8u);

    Orlo::Zip a, b;
    a.Open(from_inside.c_str(), nullptr);
    b.Open(with_base.c_str(), nullptr);
    const auto names = ItemNames(b);
    EXPECT_EQ(names, ItemNames(a));
    EXPECT_THAT(names, testing::Contains("Linesets/grid A/notes.txt"));
    EXPECT_THAT(names, testing::Contains("./Linesets/"));
    a.Close();
    b.Close();

    fs::create_directory(dir / "out");
    EXPECT_EQ(zip.UnzipAll(with_base.c_str(), nullptr, nullptr, (dir / "out").c_str()), 0u);
    EXPECT_EQ(fs::current_path(), dir / "elsewhere");
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
    EXPECT_EQ(Shell("diff -r " + Q(dir / "work") + " " + Q(dir / "out")), 0);
}

TEST(ZipAllTest, EmptyFolderGivesArchiveWithoutItems) {
    ScratchDir dir;
    fs::create_directory(dir / "work");
    const fs::path archive = dir / "a.zip";
    Orlo::Zip zip;
    EXPECT_EQ(zip.ZipAll(archive.c_str(), (dir / "work").c_str(), nullptr), 0u);
    zip.Open(archive.c_str(), nullptr);
    EXPECT_TRUE(ItemNames(zip).empty());
    EXPECT_EQ(zip.Close(), 0u);
    EXPECT_EQ(zip.Close(), Orlo::ZR_ARGS);  // a second close is refused, not a crash
}

TEST(ZipAllTest, ArchiveInsideThePackedFolderIsNotPackedIntoItself) {
    ScratchDir dir;
    MakeTree(dir / "work");
    Orlo::change_directory in(dir / "work");
    Orlo::Zip zip;
    EXPECT_EQ(zip.ZipAll("self.zip", ".", nullptr), 0u);
    zip.Open("self.zip", nullptr);
    EXPECT_THAT(ItemNames(zip), testing::Not(testing::Contains(testing::HasSubstr("self.zip"))));
    zip.Close();
}

// Archives written by Python's zipfile with names that reach outside the target.
TEST(UnzipAllTest, RefusesItemsOutsideTheTargetAndWritesNothing) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../x", "z.writestr('../x', 'evil')"},
        {"/abs", "z.writestr('/abs', 'evil')"},
        {"a\\..\\..\\x", "z.writestr('a\\\\..\\\\..\\\\x', 'evil')"},
        {"C:drive", "z.writestr('C:/x', 'evil')"},
        {"link",
         "i = zipfile.ZipInfo('link'); i.create_system = 3; i.external_attr = 0o120777 << 16; "
         "z.writestr(i, '../../outside')"},
    };
    for (const auto& [label, statement] : cases) {
        SCOPED_TRACE(label);
        ScratchDir dir;
        fs::create_directories(dir / "target");
        const fs::path archive = dir / "evil.zip";
        const std::string script = "import zipfile\nz = zipfile.ZipFile('" + archive.string() +
                                   "', 'w')\nz.writestr('first.txt', 'ok')\n" + statement + "\nz.close()\n";
        WriteFileBytes(dir / "make.py", script);
        ASSERT_EQ(Shell("/usr/bin/python3 " + Q(dir / "make.py")), 0);

        Orlo::change_directory in(dir / "target");
        Orlo::Zip zip;
        try {
            zip.UnzipAll(archive.c_str(), nullptr, nullptr);
            ADD_FAILURE() << "not refused";
        } catch (const Orlo::CError& e) {
            EXPECT_EQ(e.Code(), static_cast<int>(Orlo::ZR_CORRUPT));
            EXPECT_EQ(e.Severity(), 2);
            EXPECT_THAT(e.what(), testing::HasSubstr("refused"));
        }
        EXPECT_TRUE(fs::is_empty(dir / "target"));
        EXPECT_FALSE(fs::exists(dir / "x"));
        EXPECT_FALSE(fs::exists("/abs"));
        EXPECT_EQ(zip.Handle(), nullptr);  // closed on the way out
    }
}

// An archive of `items` one-byte items whose directory claims `claimed` bytes for each.
void MakeLyingArchive(const fs::path& archive, int items, std::uint32_t claimed) {
    const fs::path script = archive.string() + ".py";
    WriteFileBytes(script, "import zipfile, struct\nz = zipfile.ZipFile('" + archive.string() +
                               "', 'w')\nfor i in range(" + std::to_string(items) +
                               "): z.writestr('f%d' % i, 'x')\nz.close()\n"
                               "b = bytearray(open('" +
                               archive.string() +
                               "', 'rb').read())\n"
                               "i = b.find(b'PK\\x01\\x02')\nwhile i >= 0:\n"
                               "    b[i + 24:i + 28] = struct.pack('<I', " +
                               std::to_string(claimed) +
                               ")\n    i = b.find(b'PK\\x01\\x02', i + 4)\n"
                               "open('" +
                               archive.string() + "', 'wb').write(b)\n");
    ASSERT_EQ(Shell("/usr/bin/python3 " + Q(script)), 0);
    fs::remove(script);
}

std::string UnzipAllRefusal(const fs::path& archive, const fs::path& folder) {
    Orlo::Zip zip;
    try {
        zip.UnzipAll(archive.c_str(), nullptr, nullptr, folder.c_str());
    } catch (const Orlo::CError& e) {
        return e.what();
    }
    return "not refused";
}

// The unpacked total is capped by the archive's size, and must leave a twentieth of the disk free; both
// are checked before the first byte is written.
TEST(UnzipAllTest, RefusesArchivesThatUnpackLargerThanTheDisk) {
    ScratchDir dir;
    fs::create_directory(dir / "out");
    // 300 small items whose directory claims nearly 4 GB each: far above a hundred times the archive.
    MakeLyingArchive(dir / "bomb.zip", 300, 0xFFFFFFF0u);
    EXPECT_THAT(UnzipAllRefusal(dir / "bomb.zip", dir / "out"), testing::HasSubstr("unpacked size above"));
    EXPECT_TRUE(fs::is_empty(dir / "out"));

    Orlo::Testing::SmallDisk disk(8 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << "no memory disk can be mounted here";
    // Below every cap, but more than the small disk holds.
    MakeLyingArchive(dir / "big.zip", 30, 1 << 20);
    EXPECT_THAT(UnzipAllRefusal(dir / "big.zip", disk.path()), testing::HasSubstr("exceeds the free space"));
    EXPECT_TRUE(fs::is_empty(disk.path()));
    // Fits, but would leave less than a twentieth of the disk free.
    const std::uint64_t free_bytes = disk.FreeBytes();
    MakeLyingArchive(dir / "tight.zip", 1, static_cast<std::uint32_t>(free_bytes - free_bytes / 50));
    EXPECT_THAT(UnzipAllRefusal(dir / "tight.zip", disk.path()),
                testing::HasSubstr("exceeds the free space"));
    EXPECT_TRUE(fs::is_empty(disk.path()));
}

// Names that would unpack as another name, two items of one name and an item that inflates to more than
// its directory says are refused, and leave nothing behind.
TEST(UnzipAllTest, RefusesNulNamesDuplicatesAndLyingItemsLeavingNothing) {
    ScratchDir dir;
    fs::create_directory(dir / "out");
    WriteFileBytes(dir / "make.py",
                   "import zipfile, zlib, struct, sys\n"
                   "d = sys.argv[1]\n"
                   "z = zipfile.ZipFile(d + '/nul.zip', 'w')\n"
                   "z.writestr('ok', 'fine')\n"
                   "z.writestr('nulXevil', 'x')\nz.close()\n"
                   "b = open(d + '/nul.zip', 'rb').read().replace(b'nulXevil', b'nul\\x00evil')\n"
                   "open(d + '/nul.zip', 'wb').write(b)\n"
                   "z = zipfile.ZipFile(d + '/twice.zip', 'w')\n"
                   "z.writestr('dir/a', 'one')\n"
                   "z.writestr('dir/b', 'other')\nz.close()\n"
                   "b = open(d + '/twice.zip', 'rb').read().replace(b'dir/b', b'dir/a')\n"
                   "open(d + '/twice.zip', 'wb').write(b)\n"
                   // The second item says 1024 bytes but inflates to a megabyte.
                   "z = zipfile.ZipFile(d + '/liar.zip', 'w', zipfile.ZIP_DEFLATED)\n"
                   "z.writestr('first/ok', 'fine')\n"
                   "z.writestr('second/bomb', b'\\0' * (1 << 20))\nz.close()\n"
                   "b = bytearray(open(d + '/liar.zip', 'rb').read())\n"
                   "i = b.find(b'PK\\x01\\x02')\nwhile i >= 0:\n"
                   "    if b[i + 46:i + 57] == b'second/bomb': b[i + 24:i + 28] = struct.pack('<I', 1024)\n"
                   "    i = b.find(b'PK\\x01\\x02', i + 4)\n"
                   "open(d + '/liar.zip', 'wb').write(b)\n"
                   // And one that says 4096 bytes but its stream ends after 1024.
                   "z = zipfile.ZipFile(d + '/short.zip', 'w', zipfile.ZIP_DEFLATED)\n"
                   "z.writestr('first/ok', 'fine')\nz.writestr('second/short', b'\\0' * 1024)\nz.close()\n"
                   "b = bytearray(open(d + '/short.zip', 'rb').read())\n"
                   "i = b.find(b'PK\\x01\\x02')\nwhile i >= 0:\n"
                   "    if b[i + 46:i + 58] == b'second/short': b[i + 24:i + 28] = struct.pack('<I', 4096)\n"
                   "    i = b.find(b'PK\\x01\\x02', i + 4)\n"
                   "open(d + '/short.zip', 'wb').write(b)\n");
    ASSERT_EQ(Shell("/usr/bin/python3 " + Q(dir / "make.py") + " " + Q(dir.path())), 0);
    EXPECT_THAT(UnzipAllRefusal(dir / "nul.zip", dir / "out"), testing::HasSubstr("NUL byte"));
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    EXPECT_THAT(UnzipAllRefusal(dir / "twice.zip", dir / "out"), testing::HasSubstr("two items named"));
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    // The liar is found out only while it is inflated: what was made by then goes again, while a
    // file that was there before stays.
    WriteFileBytes(dir / "out" / "keep", "mine");
    EXPECT_NE(UnzipAllRefusal(dir / "liar.zip", dir / "out"), "not refused");
    EXPECT_EQ(FolderNames(dir / "out"), (std::set<std::string>{"keep"}));
    // An item whose stream ends short of its size is damaged, not a shorter file.
    EXPECT_NE(UnzipAllRefusal(dir / "short.zip", dir / "out"), "not refused");
    EXPECT_EQ(FolderNames(dir / "out"), (std::set<std::string>{"keep"}));
}

// Many tiny items unpack quickly: the inflation buffer is made once, not once per item.
TEST(UnzipAllTest, TwentyThousandTinyItemsUnpackQuickly) {
    ScratchDir dir;
    WriteFileBytes(dir / "make.py",
                   "import zipfile, sys\nz = zipfile.ZipFile(sys.argv[1], 'w')\nfor i in range(20000):\n"
                   "    z.writestr('d%d/f%d' % (i % 50, i), 'x')\nz.close()\n");
    ASSERT_EQ(Shell("/usr/bin/python3 " + Q(dir / "make.py") + " " + Q(dir / "many.zip")), 0);
    fs::create_directory(dir / "out");
    Orlo::Zip zip;
    EXPECT_EQ(zip.UnzipAll((dir / "many.zip").c_str(), nullptr, nullptr, (dir / "out").c_str()), 0u);
    EXPECT_EQ(ReadFileBytes(dir / "out" / "d7" / "f19957"), "x");
}

TEST(UnzipAllTest, CodePageAndUtf8NamesUnpackAsUtf8) {
    ScratchDir dir;
    const fs::path archive = dir / "names.zip";
    // One name in code page 1252 (no UTF-8 flag, as Windows archivers wrote it), one in UTF-8.
    Orlo::HZIP z = Orlo::CreateZip(archive.c_str(), nullptr);
    ASSERT_EQ(Orlo::ZipAdd(z, "Mesure\xb0.txt", "deg", 3), 0u);
    ASSERT_EQ(Orlo::ZipAdd(z,
                           "Gr\xc3\xb6\xc3\x9f"
                           "e.txt",
                           "size", 4),
              0u);
    ASSERT_EQ(Orlo::CloseZipZ(z), 0u);
    fs::create_directory(dir / "out");
    Orlo::change_directory in(dir / "out");
    Orlo::Zip zip;
    EXPECT_EQ(zip.UnzipAll(archive.c_str(), nullptr, nullptr), 0u);
    EXPECT_EQ(ReadFileBytes(dir / "out" / "Mesure\xc2\xb0.txt"), "deg");
    EXPECT_EQ(ReadFileBytes(dir / "out" /
                            "Gr\xc3\xb6\xc3\x9f"
                            "e.txt"),
              "size");
    EXPECT_EQ(Shell("unzip -t " + Q(archive)), 0);
}

TEST(UnzipAllTest, NotAnArchiveReturnsArgsWithoutProgress) {
    ScratchDir dir;
    WriteFileBytes(dir / "plain.qrb", "not an archive at all");
    auto messenger = std::make_shared<FakeMessenger>();
    Orlo::Zip zip;
    EXPECT_EQ(zip.UnzipAll((dir / "plain.qrb").c_str(), nullptr, messenger), Orlo::ZR_ARGS);
    EXPECT_TRUE(messenger->progress.empty());
}

TEST(UnzipAllTest, CorruptItemThrowsFlationError) {
    ScratchDir dir;
    const fs::path archive = dir / "bad.zip";
    // Deflated data of an item that inflates wrongly: valid headers, garbage stream.
    WriteFileBytes(
        dir / "make.py",
        "import zipfile\nz = zipfile.ZipFile('" + archive.string() +
            "', 'w', zipfile.ZIP_DEFLATED)\nz.writestr('data.bin', bytes(range(256)) * 64)\nz.close()\n"
            "b = bytearray(open('" +
            archive.string() +
            "', 'rb').read())\n"
            "for k in range(40, 60): b[k] = 0xff\nopen('" +
            archive.string() + "', 'wb').write(b)\n");
    ASSERT_EQ(Shell("/usr/bin/python3 " + Q(dir / "make.py")), 0);
    fs::create_directory(dir / "out");
    Orlo::change_directory in(dir / "out");
    Orlo::Zip zip;
    try {
        zip.UnzipAll(archive.c_str(), nullptr, nullptr);
        FAIL() << "no error";
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), 0x5000000);
        EXPECT_STREQ(e.what(), "Zip-bug: an internal error during flation");
        EXPECT_EQ(e.Severity(), 2);
    }
}

TEST(ZipTest, NamesMessagesAndMemoryArchives) {
    ScratchDir dir;
    WriteFileBytes(dir / "b.txt", "bee");
    Orlo::Zip zip;
    EXPECT_EQ(zip.ErrorMessage(), "Success");
    zip.Create(nullptr, 1 << 16, nullptr);
    ASSERT_NE(zip.Handle(), nullptr);
    {
        Orlo::change_directory in(dir.path());
        EXPECT_EQ(zip.Add("./a/b.txt", "./b.txt"), 0u);
        EXPECT_EQ(zip.Add(".\\c\\d.txt", ".\\b.txt"), 0u);
        EXPECT_EQ(zip.Add("e.txt", "missing.txt"), Orlo::ZR_NOFILE);
    }
    EXPECT_EQ(zip.AddFolder("sub"), 0u);
    EXPECT_EQ(zip.Add("mem.bin", "xyz", 3), 0u);
    void* bytes = nullptr;
    unsigned long length = 0;
    EXPECT_EQ(zip.GetMemory(&bytes, &length), 0u);
    EXPECT_EQ(zip.Add("late", "x", 1), Orlo::ZR_ENDED);
    const std::string copy(static_cast<const char*>(bytes), length);
    EXPECT_EQ(zip.Close(), 0u);

    Orlo::Zip reader;
    reader.Open(copy.data(), static_cast<std::uint32_t>(copy.size()), nullptr);
    EXPECT_THAT(ItemNames(reader), testing::ElementsAre("a/b.txt", "c/d.txt", "sub/", "mem.bin"));
    int index = 0;
    Orlo::ZIPENTRY e;
    EXPECT_EQ(reader.FindItemInfo("missing", false, &index, &e), Orlo::ZR_NOTFOUND);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(reader.ErrorMessage(), "File not found in the zipfile");
    EXPECT_EQ(reader.FindItemInfo("A/B.TXT", false, &index, &e), Orlo::ZR_NOTFOUND);
    EXPECT_EQ(reader.FindItemInfo("A/B.TXT", true, &index, &e), 0u);
    char two[2];
    EXPECT_EQ(reader.UnzipItem(index, two, 2), Orlo::ZR_MORE);
    EXPECT_EQ(std::string(two, 2), "be");
    EXPECT_EQ(reader.UnzipItem(index, two, 2), 0u);
    EXPECT_EQ(two[0], 'e');
    EXPECT_EQ(reader.GetItemInfo(4, &e), Orlo::ZR_ARGS);
    EXPECT_EQ(reader.Add("x", "y", 1), Orlo::ZR_ZMODE);
    EXPECT_EQ(reader.Close(), 0u);

    // A memory block too small for the archive.
    zip.Create(nullptr, 64, nullptr);
    std::string big(4000, 'q');
    std::mt19937 rng(1);
    for (char& c : big) c = static_cast<char>(rng());
    EXPECT_NE(zip.Add("big", big.data(), static_cast<std::uint32_t>(big.size())), 0u);
    EXPECT_NE(zip.Close(), 0u);
}

TEST(ZipTest, MessagesOfTheResultTable) {
    char buffer[8];
    EXPECT_EQ(Orlo::FormatZipMessageZ(Orlo::ZR_NOFILE, buffer, sizeof buffer), 25u);
    EXPECT_STREQ(buffer, "Couldn'");
    std::string text(511, '\0');
    Orlo::FormatZipMessageZ(0x1234567, text.data(), 511);
    EXPECT_STREQ(text.c_str(), "unknown zip result code");
    Orlo::FormatZipMessageZ(Orlo::ZR_PASSWORD, text.data(), 511);
    EXPECT_STREQ(text.c_str(), "unknown zip result code");
    Orlo::FormatZipMessageU(Orlo::ZR_PASSWORD, text.data(), 511);
    EXPECT_STREQ(text.c_str(), "Correct password required");
}
