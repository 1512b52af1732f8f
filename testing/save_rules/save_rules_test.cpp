// Every file the suite rewrites, saved by its own writer: the line header (.HD), the traces (.DT1), the
// positions (.gp2), the grid file (.jql, through the XML document), a CSV table, the project database and
// the project container.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "database/core/interp_database.h"
#include "platform/xml/xml_dom.h"
#include "testing/child_process.h"
#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"
#include "testing/small_disk.h"
#include "testing/synthetic/synthetic_gps.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/files/text/csv_file.h"
#include "utils/files/zip/orlo_zip.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/line_pair.h"
#include "utils/gps/gps_file_v2.h"

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

/// One writer: `save` writes version `n` (0 or 1) of its file at the path and says whether it worked.
/// Errors the writer throws count as a failed save. `content` gives what two saves of one version share
/// (the bytes, unless the format stamps the time of the save into them).
struct Writer {
    const char* name;
    const char* file;
    std::function<bool(const fs::path&, int)> save;
    std::function<std::string(const fs::path&)> content = ReadFileBytes;
};

// Where the database's defaults and the container's work folders live: beside the saved files, unless a
// test puts them elsewhere (off the small disk of the full-disk case).
fs::path g_helpers;

fs::path Helpers(const fs::path& path) {
    return g_helpers.empty() ? path.parent_path().parent_path() : g_helpers;
}

bool SaveHd(const fs::path& path, int n) {
    Orlo::Testing::SyntheticLineOptions options;
    options.descriptions = {n ? "second version" : "first version"};
    Orlo::GprParam header;
    if (header.LoadBytes(Orlo::Testing::SyntheticHdText(options), path.string()) != 0) return false;
    return header.Save(path.string()) == 0;
}

bool SaveDt1(const fs::path& path, int n) {
    Orlo::Testing::SyntheticLineOptions options;
    std::string traces;
    for (uint32_t t = 0; t < 40u + 10u * static_cast<uint32_t>(n); ++t)
        traces += Orlo::Testing::SyntheticTraceRecord(options, t);
    fs::path hd = path;
    hd.replace_extension(".HD");
    Orlo::CLinePairWriter writer(hd, path);
    return writer.Open() && writer.WriteTraces(traces.data(), traces.size()) &&
           writer.Commit(Orlo::Testing::SyntheticHdText(options)) == Orlo::CLinePairWriter::OK;
}

bool SaveGp2(const fs::path& path, int n) {
    Orlo::Testing::SyntheticGpsOptions options;
    options.fixes = 4 + static_cast<uint32_t>(n);
    std::istringstream in(Orlo::Testing::SyntheticGp2Bytes(options));
    Orlo::GpsFileV2 gps;
    return gps.Load(in, true) && gps.Save(path.c_str(), true);
}

bool SaveJql(const fs::path& path, int n) {
    Orlo::CXmlDom dom;
    dom.InitializeNewXmlFile(n ? "second version" : "first version", "ORLO_JQL");
    return dom.SaveFile(path.c_str()) == Orlo::kXmlSaved;
}

bool SaveCsv(const fs::path& path, int n) {
    Orlo::CSVFileDB table;
    if (table.Create(path.string(), false, {{"A", "long", 0}}, {}) != 0) return false;
    for (long row = 0; row < 100 + 50 * n; ++row) table.AppendRow(Orlo::CsvRow{row});
    return table.Close() == 0;
}

bool SaveDatabase(const fs::path& path, int n) {
    using namespace Orlo::DB;
    std::ostringstream log;
    const fs::path defaults = Helpers(path) / "GlobalDefaults.sqlite";
    if (!fs::exists(path)) {
        // A new project database is made in place; the save proper replaces it.
        CInterpDatabase made(path, defaults, DB_OPEN_READ | DB_OPEN_CREATE, log);
    }
    CInterpDatabase db(path, defaults, DB_OPEN_READ | DB_OPEN_WRITE, log, true);
    db.Exec(n ? "DELETE FROM settings; INSERT INTO settings (colour_map_name) VALUES ('second');"
              : "DELETE FROM settings; INSERT INTO settings (colour_map_name) VALUES ('first');");
    db.Close();
    return true;
}

bool SaveContainer(const fs::path& path, int n) {
    const fs::path work = Helpers(path) / ("work" + std::to_string(n));
    if (!fs::exists(work)) {
        fs::create_directories(work / "Linesets");
        WriteFileBytes(work / "Linesets" / "LINE1.HD", std::string(100 + 100 * n, 'h'));
        WriteFileBytes(work / "interp.sdb", std::string(300, 'd'));
    }
    Orlo::Zip zip;
    return zip.ZipAll(path.c_str(), work.c_str(), nullptr) == 0;
}

// An archive's items with their names and unpacked bytes, without the times the pack stamps in.
std::string ArchiveContent(const fs::path& path) {
    Orlo::Zip zip;
    zip.Open(path.c_str(), nullptr);
    if (!zip.Handle()) return "not an archive";
    Orlo::ZIPENTRY entry;
    zip.GetItemInfo(-1, &entry);
    std::string content;
    for (int i = 0, count = entry.item_index; i < count; ++i) {
        if (zip.GetItemInfo(i, &entry) != Orlo::ZR_OK) return "unreadable item";
        std::string bytes(static_cast<std::size_t>(entry.uncompressed_size), '\0');
        if (!bytes.empty() && zip.UnzipItem(i, bytes.data(), static_cast<std::uint32_t>(bytes.size())) != 0)
            return "damaged item";
        content += entry.item_name + "=" + bytes + ";";
    }
    zip.Close();
    return content;
}

const Writer kWriters[] = {
    {"HD", "LINE1.HD", SaveHd},
    {"DT1", "LINE1.DT1", SaveDt1},
    {"gp2", "LINE1.gp2", SaveGp2},
    {"jql", "grid.jql", SaveJql},
    {"CSV", "table.csv", SaveCsv},
    {"database", "interp.sdb", SaveDatabase},
    {"container", "project.qrb", SaveContainer, ArchiveContent},
};

bool Save(const Writer& w, const fs::path& path, int n) {
    try {
        return w.save(path, n);
    } catch (const Orlo::CError& e) {
        if (std::getenv("ORLO_SAVE_VERBOSE")) std::fprintf(stderr, "%s: %s\n", w.name, e.what());
        return false;
    }
}

struct stat Stat(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// The names in a folder, hidden ones (temporaries) included.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// The hidden names in a folder: temporaries of saves.
std::set<std::string> Temporaries(const fs::path& folder) {
    std::set<std::string> names;
    for (const std::string& name : Names(folder))
        if (name[0] == '.') names.insert(name);
    return names;
}

// Each writer gets a folder of its own ("files") below the scratch folder; helpers live beside it.
struct Place {
    ScratchDir dir{"orlo-save"};
    fs::path files = dir / "files";
    Place() { fs::create_directories(files); }
};

}  // namespace

// A 0640 file owned by someone else stays 0640 with its owner and group.
TEST(SaveRules, ModeAndOwnerAreKept) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        Place place;
        const fs::path target = place.files / w.file;
        ASSERT_TRUE(Save(w, target, 0));
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        const bool root = ::geteuid() == 0;
        if (root) {
            ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
        }
        const ino_t before = Stat(target).st_ino;
        ASSERT_TRUE(Save(w, target, 1));
        const struct stat after = Stat(target);
        EXPECT_NE(after.st_ino, before);  // replaced by a new file
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        if (root) {
            EXPECT_EQ(after.st_uid, 4321u);
            EXPECT_EQ(after.st_gid, 4322u);
        }
    }
}

// A file without its owner's write bit, or in a folder without it, is refused and stays byte for byte,
// whoever saves (the mode bits decide, not the saving user's privileges).
TEST(SaveRules, ReadOnlyTargetsAreRefusedAndKept) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        Place place;
        const fs::path target = place.files / w.file;
        ASSERT_TRUE(Save(w, target, 0));
        const std::string bytes = ReadFileBytes(target);
        const std::set<std::string> names = Names(place.files);
        ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
        EXPECT_FALSE(Save(w, target, 1));
        EXPECT_EQ(ReadFileBytes(target), bytes);
        EXPECT_EQ(Stat(target).st_mode & 07777, 0444u);
        EXPECT_EQ(Names(place.files), names);

        ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
        ASSERT_EQ(::chmod(place.files.c_str(), 0555), 0);
        EXPECT_FALSE(Save(w, target, 1));
        ::chmod(place.files.c_str(), 0755);
        EXPECT_EQ(ReadFileBytes(target), bytes);
        EXPECT_EQ(Names(place.files), names);
    }
}

// A save through a link replaces the file the link finally points to and keeps the link (and a link to
// that link).
TEST(SaveRules, LinksAreKeptAndTheirTargetReplaced) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        Place place;
        fs::create_directories(place.dir / "real");
        const fs::path real = place.dir / "real" / w.file;
        ASSERT_TRUE(Save(w, real, 0));
        const fs::path link = place.files / w.file;
        const fs::path second = place.files / (std::string("via-") + w.file);
        fs::create_symlink(fs::path("..") / "real" / w.file, link);
        fs::create_symlink(w.file, second);
        const std::string old_bytes = ReadFileBytes(real);
        ASSERT_TRUE(Save(w, second, 1));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_symlink(second));
        EXPECT_NE(ReadFileBytes(real), old_bytes);
        EXPECT_EQ(ReadFileBytes(link), ReadFileBytes(real));
        EXPECT_EQ(Temporaries(place.files), std::set<std::string>{});
        EXPECT_EQ(Temporaries(place.dir / "real"), std::set<std::string>{});
    }
}

// A save that runs out of disk keeps the old file and leaves no temporary at once.
TEST(SaveRules, FullDiskKeepsTheOldFileAndLeavesNoTemporary) {
    for (const Writer& w : kWriters) {
        // The disk runs full at once, or a little way into the save.
        for (const std::size_t left : {std::size_t(0), std::size_t(8) << 10, std::size_t(48) << 10}) {
            SCOPED_TRACE(std::string(w.name) + " with " + std::to_string(left) + " bytes left");
            Place place;
            Orlo::Testing::SmallDisk disk(1 << 20);
            if (!disk.Mounted()) GTEST_SKIP() << "no memory disk can be mounted here";
            g_helpers = place.dir.path();
            struct Restore {
                ~Restore() { g_helpers.clear(); }
            } restore;
            const fs::path files = disk / "files";
            fs::create_directories(files);
            const fs::path target = files / w.file;
            ASSERT_TRUE(Save(w, place.files / w.file, 0));
            fs::copy_file(place.files / w.file, target);
            const std::string bytes = ReadFileBytes(target);
            {
                std::ofstream filler(disk / "filler", std::ios::binary);
                const std::string block(4096, 'f');
                while (filler.write(block.data(), block.size())) {
                }
            }
            const auto size = fs::file_size(disk / "filler");
            fs::resize_file(disk / "filler", size > left ? size - left : 0);
            const std::set<std::string> names = Names(files);
            // A small save may still fit; whatever the outcome, nothing but the file is left.
            if (!Save(w, target, 1)) {
                EXPECT_EQ(ReadFileBytes(target), bytes);
            }
            EXPECT_EQ(Names(files), names);
        }
    }
}

// A save killed at any moment leaves the old or the new file whole, and the next save of the file leaves
// no temporary of it behind. ORLO_SAVE_KILLS sets the kills per writer (default 10 to keep the suite quick;
// 200 for a full run).
TEST(SaveRules, KilledSavesLeaveAWholeFileAndTheNextSaveCleansUp) {
    const char* knob = std::getenv("ORLO_SAVE_KILLS");
    const int kills = knob ? std::atoi(knob) : 10;
    std::mt19937 random(20261214);
    // On a memory disk, where flushing costs nothing, a save takes a few milliseconds instead of tens.
    ScratchDir scratch{"orlo-kill"};
    Orlo::Testing::SmallDisk disk(256 << 20);
    const fs::path root = disk.Mounted() ? disk.path() : scratch.path();
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        const fs::path files = root / w.name / "files";
        fs::create_directories(files);
        const fs::path target = files / w.file;
        // The two versions the file may hold, and how long a save takes.
        ASSERT_TRUE(Save(w, target, 1));
        const std::string second = w.content(target);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(Save(w, target, 0));
        const auto took = std::chrono::steady_clock::now() - start;
        const std::string first = w.content(target);
        const std::set<std::string> names = Names(files);
        const long window_us =
            std::max<long>(200, 2 * std::chrono::duration_cast<std::chrono::microseconds>(took).count());

        int torn = 0;
        int left_behind = 0;  // kills that left a temporary for the next save to remove
        for (int k = 0; k < kills; ++k) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                for (int n = 0;; n ^= 1) Save(w, target, n);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % window_us));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            const std::string now = w.content(target);
            if (now != first && now != second) ++torn;
            if (!Temporaries(files).empty()) ++left_behind;
        }
        EXPECT_EQ(torn, 0);
        if (std::getenv("ORLO_SAVE_VERBOSE"))
            std::fprintf(stderr, "%s: %d kills (%d left a temporary), a save takes %ld us\n", w.name, kills,
                         left_behind, window_us / 2);
        ASSERT_TRUE(Save(w, target, 0));
        EXPECT_EQ(Names(files), names);
    }
}

namespace {

// The temporaries of saves of `file` that lie in the folder now (".NAME.tmp-" and six characters).
std::vector<fs::path> TemporariesOf(const fs::path& folder, const std::string& file) {
    std::vector<fs::path> found;
    const std::string prefix = "." + file + ".tmp-";
    for (const std::string& name : Names(folder))
        if (name.rfind(prefix, 0) == 0 && name.size() == prefix.size() + 6) found.push_back(folder / name);
    return found;
}

// Puts a link to `victim` in place of every temporary of `file` in the folder, as someone able to write
// there could between the moment a temporary is made and the moment it is renamed.
void PlantLinks(const fs::path& folder, const std::string& file, const fs::path& victim) {
    const std::vector<fs::path> temporaries = TemporariesOf(folder, file);
    ASSERT_FALSE(temporaries.empty());
    for (const fs::path& temporary : temporaries) {
        fs::remove(temporary);
        fs::create_symlink(victim, temporary);
    }
}

const Writer& WriterNamed(const std::string& name) {
    for (const Writer& w : kWriters)
        if (name == w.name) return w;
    throw std::invalid_argument("no writer " + name);
}

/// Calls `plant` once, at the first progress step of an archive call.
struct Planter : Orlo::Testing::RecordingMessenger {
    std::function<void()> plant;
    void SetProgress(std::uint64_t done, std::uint64_t total) override {
        RecordingMessenger::SetProgress(done, total);
        if (plant) std::exchange(plant, nullptr)();
    }
};

}  // namespace

// The child's half of the test below: saves version 1 of the file a writer named by the environment
// writes.
TEST(SaveRulesChild, DISABLED_SaveOneFile) {
    const char* writer = std::getenv("ORLO_SAVE_CHILD_WRITER");
    const char* path = std::getenv("ORLO_SAVE_CHILD_PATH");
    if (!writer || !path) GTEST_SKIP() << "started by SaveRules.TemporariesAreOpenedOnceWhenMade";
    EXPECT_TRUE(Save(WriterNamed(writer), path, 1));
}

// A temporary is opened once, when it is made (exclusively, never through a link), and written through
// that descriptor: never opened again by name, where something else may lie by then. Seen by strace in a
// child that saves one file. The database is left out: SQLite writes its copy by name, into a fixed
// scratch name that the next test covers.
TEST(SaveRules, TemporariesAreOpenedOnceWhenMade) {
    if (Orlo::Testing::RunCommand("strace -o /dev/null true && echo ok") != "ok\n")
        GTEST_SKIP() << "strace cannot run here";
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(quiet, 0);
    for (const Writer& w : kWriters) {
        if (std::string(w.name) == "database") continue;
        SCOPED_TRACE(w.name);
        Place place;
        const fs::path target = place.files / w.file;
        ASSERT_TRUE(Save(w, target, 0));  // the save proper replaces a file
        const std::string first = w.content(target);
        const fs::path log = place.dir / "opens.log";
        const pid_t child = Orlo::Testing::SpawnProgram(
            {"/usr/bin/strace", "-f", "-qq", "-s", "4096", "-e", "trace=open,openat,openat2,creat", "-o",
             log.string(), self.string(), "--gtest_filter=SaveRulesChild.DISABLED_SaveOneFile",
             "--gtest_also_run_disabled_tests"},
            -1, quiet, quiet,
            // The leak check cannot run under a tracer.
            {"ORLO_SAVE_CHILD_WRITER=" + std::string(w.name), "ORLO_SAVE_CHILD_PATH=" + target.string(),
             "ASAN_OPTIONS=detect_leaks=0"});
        ASSERT_EQ(Orlo::Testing::WaitForExit(child), 0);
        // Each temporary name is opened once. The file written is made there (exclusively, never through
        // a link); a save of several files together also gives it a second name, and makes its commit
        // record, beside the target: those second names are only opened to be locked, never to write.
        std::istringstream calls(ReadFileBytes(log));
        const std::string prefix = "/." + std::string(w.file) + ".tmp-";
        std::map<std::string, std::vector<std::string>> opens;
        for (std::string line; std::getline(calls, line);) {
            const std::size_t at = line.find(prefix);
            if (at == std::string::npos) continue;
            opens[line.substr(at, line.find('"', at) - at)].push_back(line);
        }
        int made = 0;
        for (const auto& [name, lines] : opens) {
            ASSERT_EQ(lines.size(), 1u) << name << " opened again: " << lines.back();
            const std::string& open = lines[0];
            EXPECT_NE(open.find("O_NOFOLLOW"), std::string::npos) << open;
            if (open.find("O_RDONLY") != std::string::npos) continue;
            EXPECT_NE(open.find("O_CREAT"), std::string::npos) << open;
            EXPECT_NE(open.find("O_EXCL"), std::string::npos) << open;
            ++made;
        }
        EXPECT_GE(made, 1) << "no temporary was made";
        EXPECT_NE(w.content(target), first) << "the child's save did not replace the file";
    }
    ::close(quiet);
}

// A link planted at a temporary's name, while the save runs or before it starts at a fixed scratch name,
// is never followed: the file it leads to keeps its bytes (or is never made), and the saved file never
// becomes the link. A save whose temporary was replaced fails and keeps the old file.
TEST(SaveRules, LinksPlantedAtTemporaryNamesAreNeverFollowed) {
    struct Case {
        const char* name;
        const char* file;
        // Saves version 1, calling `plant` (folder, victim) at its moment.
        std::function<bool(const fs::path&, const std::function<void()>&)> save;
        bool saved;  // whether the save still succeeds
    };
    const Case cases[] = {
        {"CSV", "table.csv",
         [](const fs::path& path, const std::function<void()>& plant) {
             Orlo::CSVFileDB table;
             if (table.Create(path.string(), false, {{"A", "long", 0}}, {}) != 0) return false;
             plant();
             for (long row = 0; row < 150; ++row) table.AppendRow(Orlo::CsvRow{row});
             return table.Close() == 0;
         },
         false},
        {"container", "project.qrb",
         [](const fs::path& path, const std::function<void()>& plant) {
             const fs::path work = path.parent_path().parent_path() / "work1";
             fs::create_directories(work);
             WriteFileBytes(work / "interp.sdb", "new");
             auto planter = std::make_shared<Planter>();
             planter->plant = plant;
             Orlo::Zip zip;
             try {
                 return zip.ZipAll(path.c_str(), work.c_str(), planter) == 0;
             } catch (const Orlo::CError&) {
                 return false;
             }
         },
         false},
        // SQLite's copy and its journal go to fixed names beside the database; links found there go
        // before the copy is written.
        {"database", "interp.sdb",
         [](const fs::path& path, const std::function<void()>& plant) {
             plant();
             return Save(WriterNamed("database"), path, 1);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place place;
        const fs::path target = place.files / c.file;
        ASSERT_TRUE(Save(WriterNamed(c.name), target, 0));
        const std::string old_bytes = ReadFileBytes(target);
        const fs::path victim = place.dir / "victim";
        WriteFileBytes(victim, "victim's bytes");
        const fs::path absent = place.dir / "never-made";
        auto plant = [&] {
            if (std::string(c.name) == "database") {
                fs::create_symlink(absent, place.files / "interp.sdb-save");
                fs::create_symlink(victim, place.files / "interp.sdb-save-journal");
            } else {
                PlantLinks(place.files, c.file, victim);
            }
        };
        EXPECT_EQ(c.save(target, plant), c.saved);
        EXPECT_EQ(ReadFileBytes(victim), "victim's bytes");
        EXPECT_FALSE(fs::exists(fs::symlink_status(absent)));
        EXPECT_FALSE(fs::is_symlink(target));
        if (!c.saved) {
            EXPECT_EQ(ReadFileBytes(target), old_bytes);
        }
    }
}
