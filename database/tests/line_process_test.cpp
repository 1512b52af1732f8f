// Processing a line and taking it back, pointing it at other data, renaming and deleting it: the files on
// disk and the rows move together, a failure leaves the line with its data, and no stored or typed name
// reaches outside the collection folder.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "database/tests/line_process_test.h"
#include "database/tests/project_fixture.h"
#include "testing/kill_points.h"
#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_gps.h"
#include "utils/core/orlo_error.h"
#include "utils/files/saves/save_seams.h"
#include "utils/gpr/line_pair.h"

namespace fs = std::filesystem;
using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::WriteFileBytes;

namespace {

/// A line LINE01 in Coll with its processed pair LINE01_p beside it.
struct ProcessFixture : WorkFolder {
    std::shared_ptr<CDBGprLine> line = AddLine("LINE01");
    fs::path folder = work / "Coll" / "LINE01";
    std::string hd = ReadFileBytes(folder / "LINE01.HD");
    std::string dt1 = ReadFileBytes(folder / "LINE01.DT1");
    Orlo::Testing::SyntheticLine processed = WriteProcessed(folder / "LINE01_p", 7);
    std::string processedHd = ReadFileBytes(processed.hd);
    std::string processedDt1 = ReadFileBytes(processed.dt1);

    std::string Rows() { return Testing::Rows(*db, "SELECT * FROM file ORDER BY file_id;"); }
};

}  // namespace

// --- processing ---

TEST(LineProcess, FirstProcessingKeepsReadOnlyRawBackupsAndLaterOnesReplaceOnlyThePair) {
    ProcessFixture f;
    EXPECT_FALSE(f.line->Processed());
    f.line->ProcessLine("LINE01\\LINE01_p.HD");

    EXPECT_EQ(ReadFileBytes(f.folder / "LINE01.HD"), f.processedHd);
    EXPECT_TRUE(ReadFileBytes(f.folder / "LINE01.DT1") == f.processedDt1);
    EXPECT_FALSE(fs::exists(f.processed.hd));
    EXPECT_FALSE(fs::exists(f.processed.dt1));
    EXPECT_EQ(ReadFileBytes(f.folder / "LINE01.HDraw"), f.hd);
    EXPECT_TRUE(ReadFileBytes(f.folder / "LINE01.DT1raw") == f.dt1);
    EXPECT_EQ(Mode(f.folder / "LINE01.HDraw"), "444");
    EXPECT_EQ(Mode(f.folder / "LINE01.DT1raw"), "444");
    // Nothing is left behind from keeping the header aside.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.folder), fs::directory_iterator()), 4);

    // The cached header still answers until it is read again.
    EXPECT_FALSE(f.line->Processed());
    f.line->ReloadGprParam();
    EXPECT_TRUE(f.line->Processed());

    // A second processing replaces the processed pair; the raw backups stay those of the raw data.
    auto second = f.WriteProcessed(f.folder / "second", 9);
    const std::string secondDt1 = ReadFileBytes(second.dt1);
    f.line->ProcessLine("LINE01\\second.HD");
    EXPECT_TRUE(ReadFileBytes(f.folder / "LINE01.DT1") == secondDt1);
    EXPECT_EQ(ReadFileBytes(f.folder / "LINE01.HDraw"), f.hd);
    EXPECT_TRUE(ReadFileBytes(f.folder / "LINE01.DT1raw") == f.dt1);
    EXPECT_EQ(std::distance(fs::directory_iterator(f.folder), fs::directory_iterator()), 4);
}

TEST(LineProcess, AFailedMoveLeavesTheLineWithItsOwnPair) {
    ProcessFixture f;
    // A missing processed trace file is found out before anything changes: no backups either.
    const fs::path real = f.work / "elsewhere.DT1";
    fs::rename(f.processed.dt1, real);
    Raised([&] { f.line->ProcessLine("LINE01\\LINE01_p.HD"); });
    EXPECT_EQ(std::distance(fs::directory_iterator(f.folder), fs::directory_iterator()), 3);

    // The first move fails, as a failing disk would make it.
    fs::copy_file(real, f.processed.dt1);
    const Orlo::CError first = [&] {
        const Orlo::CScopedSaveFaults faults(1, EIO);
        return Raised([&] { f.line->ProcessLine("LINE01\\LINE01_p.HD"); });
    }();
    EXPECT_EQ(first.Code(), -1600);
    EXPECT_NE(std::string(first.what()).find(std::error_code(EIO, std::generic_category()).message()),
              std::string::npos);
    EXPECT_EQ(ReadFileBytes(f.folder / "LINE01.HD"), f.hd);
    EXPECT_TRUE(ReadFileBytes(f.folder / "LINE01.DT1") == f.dt1);
    EXPECT_EQ(ReadFileBytes(f.processed.hd), f.processedHd);
    EXPECT_TRUE(ReadFileBytes(f.processed.dt1) == f.processedDt1);

    // The second move fails (the processed trace file is a link, which a move never takes): the header
    // that had already moved goes back, and so does the processed one.
    fs::remove(f.processed.dt1);
    fs::create_symlink(real, f.processed.dt1);
    Raised([&] { f.line->ProcessLine("LINE01\\LINE01_p.HD"); });
    EXPECT_EQ(ReadFileBytes(f.folder / "LINE01.HD"), f.hd);
    EXPECT_TRUE(ReadFileBytes(f.folder / "LINE01.DT1") == f.dt1);
    EXPECT_EQ(ReadFileBytes(f.processed.hd), f.processedHd);
    EXPECT_FALSE(fs::exists(f.folder / ".LINE01.HD.keep"));
    // The backups made on the way are copies of the raw data.
    EXPECT_EQ(ReadFileBytes(f.folder / "LINE01.HDraw"), f.hd);
}

// A processing killed just before either move, or at a random moment: the next load of the line finds its
// own pair or the processed one whole, and nothing of the move is left beside it.
TEST(LineProcess, AKilledProcessingLeavesOneWholePair) {
    ProcessFixture f;
    const std::string stem = (f.folder / "LINE01").string();
    auto reset = [&] {
        // Removed first: after a kill a processed file may still share its data with the line's.
        for (const fs::path& file :
             {f.folder / "LINE01.HD", f.folder / "LINE01.DT1", f.processed.hd, f.processed.dt1})
            fs::remove(file);
        WriteFileBytes(f.folder / "LINE01.HD", f.hd);
        WriteFileBytes(f.folder / "LINE01.DT1", f.dt1);
        WriteFileBytes(f.processed.hd, f.processedHd);
        WriteFileBytes(f.processed.dt1, f.processedDt1);
    };
    auto loaded = [&]() -> std::string {
        const Orlo::CLinePair pair(stem);  // what a reader does first
        const std::string hd = ReadFileBytes(pair.HeaderPath()), dt1 = ReadFileBytes(pair.TracePath());
        if (hd == f.hd && dt1 == f.dt1) return "own";
        if (hd == f.processedHd && dt1 == f.processedDt1) return "processed";
        return "torn";
    };
    auto hidden = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(f.folder))
            if (e.path().filename().string()[0] == '.') names.insert(e.path().filename().string());
        return names;
    };
    auto process = [&] {
        try {
            f.line->ProcessLine("LINE01\\LINE01_p.HD");
        } catch (const Orlo::CError&) {
        }
    };

    for (const std::size_t member : {std::size_t(0), std::size_t(1)}) {
        SCOPED_TRACE(member);
        reset();
        ASSERT_TRUE(Orlo::Testing::KilledAtGroupRename(process, member));
        EXPECT_EQ(loaded(), "processed");
        EXPECT_FALSE(fs::exists(f.processed.hd) || fs::exists(f.processed.dt1));
        EXPECT_EQ(hidden(), std::set<std::string>{});
    }

    reset();
    const long took = long(Orlo::Testing::TimeOf(process).count());
    std::mt19937 random(20261215);
    for (int k = 0; k < 30; ++k) {
        reset();
        Orlo::Testing::KilledAfter(process, std::chrono::microseconds(random() % (2 * took + 200)), false);
        ASSERT_NE(loaded(), "torn") << "after kill " << k;
        ASSERT_EQ(hidden(), std::set<std::string>{}) << "after kill " << k;
    }
}

TEST(LineProcess, ProcessedPathsOutsideTheCollectionFolderAreRefused) {
    ProcessFixture f;
    const std::string before = Manifest(f.outer.path());
    for (const std::string bad : {"..\\..\\beside\\keep.txt", "/tmp/x.HD", "..\\interp.sdb"}) {
        Orlo::CError e = Raised([&] { f.line->ProcessLine(bad); });
        EXPECT_EQ(e.Code(), -1600) << bad;
    }
    EXPECT_EQ(Manifest(f.outer.path()), before);
}

TEST(LineProcess, UndoingBringsTheRawPairBackAndImportsTheGpsAgain) {
    ProcessFixture f;
    Orlo::Testing::SyntheticGpsOptions o;
    o.fixes = 4;
    o.tracesPerFix = 5;
    const fs::path track = f.outer / "track.gp2";
    Orlo::Testing::WriteSyntheticFile(track, Orlo::Testing::SyntheticGp2Bytes(o));
    {
        Orlo::change_directory inCollection(f.work / "Coll");
        // With a messenger the elevations go into the traces too, as the undo imports them.
        auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>();
        ASSERT_GT(f.line->AddItem(track, {}, true, messenger, true, 0, 0, 0, 0, 0), 0);
    }
    auto gpsRows = [&] {
        return Rows(
            *f.db,
            "SELECT name, trace, x, y, z FROM line_position JOIN position_set USING (position_set_id) "
            "WHERE type = 'GPS' ORDER BY trace;");
    };
    const std::string gps = gpsRows();
    ASSERT_FALSE(gps.empty());
    const std::string hd = ReadFileBytes(f.folder / "LINE01.HD");
    const std::string dt1 = ReadFileBytes(f.folder / "LINE01.DT1");

    f.line->ProcessLine("LINE01\\LINE01_p.HD");
    EXPECT_TRUE(ReadFileBytes(f.folder / "LINE01.DT1") == f.processedDt1);
    f.line->ReloadGprParam();
    ASSERT_TRUE(f.line->Processed());
    // The GPS rows are emptied, so that only a new import can bring them back.
    f.db->Exec(
        "DELETE FROM line_position WHERE position_set_id IN (SELECT position_set_id FROM position_set WHERE "
        "type = 'GPS');");

    f.line->UndoProcessing();
    EXPECT_EQ(ReadFileBytes(f.folder / "LINE01.HD"), hd);
    EXPECT_TRUE(ReadFileBytes(f.folder / "LINE01.DT1") == dt1);
    EXPECT_EQ(Mode(f.folder / "LINE01.DT1"), "644");
    EXPECT_EQ(Mode(f.folder / "LINE01.DT1raw"), "444");
    EXPECT_FALSE(f.line->Processed());
    EXPECT_EQ(gpsRows(), gps);

    // Undoing an unprocessed line changes nothing.
    const std::string tree = Manifest(f.work / "Coll");
    const std::string rows = f.Rows();
    f.line->UndoProcessing();
    EXPECT_EQ(Manifest(f.work / "Coll"), tree);
    EXPECT_EQ(f.Rows(), rows);
}

// Processing, undoing and processing again keeps the one raw backup of each file; a raw pair changed
// since its backup was made is not lost either: it is kept beside the backup.
TEST(LineProcess, ProcessingAgainAfterAnUndoKeepsTheOneRawBackup) {
    ProcessFixture f;
    auto names = [&] {
        std::set<std::string> all;
        for (const auto& e : fs::directory_iterator(f.folder)) all.insert(e.path().filename().string());
        return all;
    };
    const std::set<std::string> pairAndBackups = {"LINE01.DT1", "LINE01.DT1raw", "LINE01.HD", "LINE01.HDraw"};
    f.line->ProcessLine("LINE01\\LINE01_p.HD");
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        f.line->ReloadGprParam();
        f.line->UndoProcessing();
        f.line->ReloadGprParam();
        ASSERT_FALSE(f.line->Processed());
        f.WriteProcessed(f.folder / "again", 11 + cycle);
        f.line->ProcessLine("LINE01\\again.HD");
        EXPECT_EQ(names(), pairAndBackups);
        EXPECT_EQ(ReadFileBytes(f.folder / "LINE01.HDraw"), f.hd);
        EXPECT_TRUE(ReadFileBytes(f.folder / "LINE01.DT1raw") == f.dt1);
        EXPECT_EQ(Mode(f.folder / "LINE01.DT1raw"), "444");
    }

    // Traces changed after the undo are kept aside under a free name before the processed pair comes.
    f.line->ReloadGprParam();
    f.line->UndoProcessing();
    f.line->ReloadGprParam();
    std::string changed = f.dt1;
    changed.back() = char(changed.back() ^ 1);
    WriteFileBytes(f.folder / "LINE01.DT1", changed);
    f.WriteProcessed(f.folder / "again", 21);
    f.line->ProcessLine("LINE01\\again.HD");
    std::set<std::string> expected = pairAndBackups;
    expected.insert("LINE01 (2).DT1raw");
    ASSERT_EQ(names(), expected);
    EXPECT_TRUE(ReadFileBytes(f.folder / "LINE01 (2).DT1raw") == changed);
    EXPECT_TRUE(ReadFileBytes(f.folder / "LINE01.DT1raw") == f.dt1);
}

// An undo killed just before either rename of its group, or at a random moment while it copies the
// backups: the next reader finds the processed pair or the raw one whole, nothing of the undo is left
// beside it, the raw backups are still there, and a later undo finishes the work.
TEST(LineProcess, AKilledUndoLeavesOneWholePair) {
    ProcessFixture f;
    f.line->ProcessLine("LINE01\\LINE01_p.HD");
    const std::string stem = (f.folder / "LINE01").string();
    auto reset = [&] {
        for (const fs::path& file : {f.folder / "LINE01.HD", f.folder / "LINE01.DT1"}) fs::remove(file);
        WriteFileBytes(f.folder / "LINE01.HD", f.processedHd);
        WriteFileBytes(f.folder / "LINE01.DT1", f.processedDt1);
        f.line->ReloadGprParam();
        ASSERT_TRUE(f.line->Processed());
    };
    auto loaded = [&]() -> std::string {
        const Orlo::CLinePair pair(stem);  // what a reader does first
        const std::string hd = ReadFileBytes(pair.HeaderPath()), dt1 = ReadFileBytes(pair.TracePath());
        if (hd == f.hd && dt1 == f.dt1) return "raw";
        if (hd == f.processedHd && dt1 == f.processedDt1) return "processed";
        return "torn";
    };
    auto hidden = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(f.folder))
            if (e.path().filename().string()[0] == '.') names.insert(e.path().filename().string());
        return names;
    };
    auto backupsKept = [&] {
        return ReadFileBytes(f.folder / "LINE01.HDraw") == f.hd &&
               ReadFileBytes(f.folder / "LINE01.DT1raw") == f.dt1;
    };
    auto undo = [&] {
        try {
            f.line->UndoProcessing();
        } catch (const Orlo::CError&) {
        }
    };

    for (const std::size_t member : {std::size_t(0), std::size_t(1)}) {
        SCOPED_TRACE(member);
        reset();
        ASSERT_TRUE(Orlo::Testing::KilledAtGroupRename(undo, member));
        // The line's record, reading its header afresh, finishes the undo first: it reads the raw header,
        // and the traces beside it are raw too.
        EXPECT_FALSE(CDBGprLine(*f.db, f.line->Id()).Processed());
        EXPECT_TRUE(ReadFileBytes(f.folder / "LINE01.DT1") == f.dt1);
        EXPECT_EQ(loaded(), "raw");
        EXPECT_EQ(hidden(), std::set<std::string>{});
        EXPECT_TRUE(backupsKept());
    }

    // A rename that fails leaves the processed pair whole and says so.
    reset();
    {
        const Orlo::CScopedSaveFaults faults(1, EIO);
        const Orlo::CError e = Raised([&] { f.line->UndoProcessing(); });
        EXPECT_EQ(e.Code(), -1600);
    }
    EXPECT_EQ(loaded(), "processed");
    EXPECT_EQ(hidden(), std::set<std::string>{});

    reset();
    const long took = long(Orlo::Testing::TimeOf(undo).count());
    std::mt19937 random(20261217);
    for (int k = 0; k < 30; ++k) {
        reset();
        Orlo::Testing::KilledAfter(undo, std::chrono::microseconds(random() % (2 * took + 200)), false);
        const std::string state = loaded();
        ASSERT_NE(state, "torn") << "after kill " << k;
        ASSERT_EQ(hidden(), std::set<std::string>{}) << "after kill " << k;
        ASSERT_TRUE(backupsKept()) << "after kill " << k;
        // Whatever the kill left, an undo run afterwards brings the raw pair back.
        f.line->ReloadGprParam();
        f.line->UndoProcessing();
        ASSERT_EQ(loaded(), "raw") << "after kill " << k;
    }
}

// --- other data ---

TEST(LineProcess, ReplaceDataPointsTheLineAtAnotherHeader) {
    ProcessFixture f;
    const std::string rows = f.Rows();
    Orlo::CError missing = Raised([&] { f.line->ReplaceData("LINE01\\nothing"); });
    EXPECT_EQ(missing.Code(), -1600);
    EXPECT_EQ(std::string(missing.what()), "File not found - LINE01\\nothing.hd");
    Raised([&] { f.line->ReplaceData("..\\..\\beside\\keep"); });
    EXPECT_EQ(f.line->FileName(), "LINE01/LINE01.HD");
    EXPECT_EQ(f.Rows(), rows);

    // The header's extension is ".hd" whatever case the file has on disk.
    EXPECT_EQ(f.line->ReplaceData("LINE01\\LINE01_p"), "LINE01/LINE01.HD");
    EXPECT_EQ(f.line->FileName(), "LINE01/LINE01_p.hd");
    f.line->Write();
    EXPECT_EQ(
        Rows(*f.db, "SELECT owner_type, owner_id, pathname FROM file, gpr_line WHERE file_id = gpr_file_id;"),
        "2|" + std::to_string(f.coll->Id()) + "|LINE01\\LINE01_p.hd|\n");
}

// --- renaming ---

namespace {

/// LINE01 with GPS, topography, a photo and unrecorded settings and fiducial files.
struct RenameFixture : WorkFolder {
    std::shared_ptr<CDBGprLine> line = AddLine("LINE01");
    fs::path folder = work / "Coll" / "LINE01";

    RenameFixture() {
        AddLine("LINE02");
        for (const char* name : {"LINE01.GP2", "line01.top", "photo.jpg", "LINE01.ini", "LINE01.fid"})
            Orlo::Testing::WriteFileBytes(folder / name, std::string("content of ") + name);
        AddRow(*line, "LINE01\\LINE01.GP2");
        AddRow(*line, "LINE01\\line01.top");
        AddRow(*line, "LINE01\\photo.jpg");
    }

    std::string Dump() {
        return Rows(*db, "SELECT * FROM file ORDER BY file_id;") +
               Rows(*db, "SELECT * FROM gpr_line ORDER BY gpr_line_id;");
    }
    /// The contents of the collection folder, names aside.
    std::string Contents() {
        std::string sums;
        std::multiset<std::string> all;
        for (auto& e : fs::recursive_directory_iterator(work / "Coll"))
            if (e.is_regular_file()) all.insert(ReadFileBytes(e.path()));
        for (auto& s : all) sums += std::to_string(std::hash<std::string>()(s)) + "\n";
        return sums;
    }
};

}  // namespace

TEST(LineRename, FilesAndRowsTakeTheNewName) {
    RenameFixture f;
    const std::string contents = f.Contents();
    const std::string line02 = Manifest(f.work / "Coll" / "LINE02");
    f.line->Rename(f.work / "Coll", "North 1");

    EXPECT_FALSE(fs::exists(f.folder));
    const fs::path moved = f.work / "Coll" / "North 1";
    for (const char* name : {"North 1.HD", "North 1.DT1", "North 1.GP2", "North 1.top", "photo.jpg",
                             "North 1.ini", "North 1.fid"})
        EXPECT_TRUE(fs::exists(moved / name)) << name;
    EXPECT_EQ(std::distance(fs::directory_iterator(moved), fs::directory_iterator()), 7);
    EXPECT_EQ(f.Contents(), contents);
    EXPECT_EQ(Manifest(f.work / "Coll" / "LINE02"), line02);
    EXPECT_EQ(fs::current_path(), f.work);

    const std::string id = std::to_string(f.line->Id());
    EXPECT_EQ(Rows(*f.db, "SELECT pathname FROM file WHERE owner_type = 1 AND owner_id = " + id +
                              " ORDER BY file_id;"),
              "North 1\\North 1.HD|\nNorth 1\\North 1.DT1|\nNorth 1\\North 1.GP2|\nNorth 1\\North 1.top|\n"
              "North 1\\photo.jpg|\n");
    EXPECT_EQ(
        Rows(*f.db, "SELECT title FROM file, gpr_line WHERE file_id = gpr_file_id AND gpr_line_id = " + id),
        "North 1|\n");
    EXPECT_EQ(f.line->Name(), "North 1");

    // A fresh line object finds its header where it now is.
    CDBGprLine again(*f.db, f.line->Id());
    EXPECT_EQ(again.FileName(), "North 1/North 1.HD");
    EXPECT_EQ(again.TraceCount(), 20);
}

TEST(LineRename, RawBackupsAndAnUnrecordedTraceFileFollow) {
    RenameFixture f;
    f.WriteProcessed(f.folder / "p", 3);
    f.line->ProcessLine("LINE01\\p.HD");
    f.line->ReloadGprParam();
    // The trace file follows the header even when it has no row of its own.
    f.db->Exec("DELETE FROM file WHERE pathname = 'LINE01\\LINE01.DT1';");
    f.line->Rename(f.work / "Coll", "L9");
    const fs::path moved = f.work / "Coll" / "L9";
    EXPECT_TRUE(fs::exists(moved / "L9.DT1"));
    EXPECT_EQ(Count(*f.db, "SELECT COUNT(*) FROM file WHERE pathname LIKE '%.DT1';"), 1);  // LINE02's
    EXPECT_TRUE(fs::exists(moved / "L9.HDraw"));
    EXPECT_TRUE(fs::exists(moved / "L9.DT1raw"));
    EXPECT_EQ(Mode(moved / "L9.DT1raw"), "444");
    EXPECT_FALSE(fs::exists(moved / "LINE01.HDraw"));
}

TEST(LineRename, ClashesAndBadNamesChangeNothing) {
    RenameFixture f;
    fs::create_directories(f.work / "Coll" / "LINE03");  // an empty folder is taken all the same
    const std::string dump = f.Dump();
    const std::string tree = Manifest(f.outer.path());

    Orlo::CError clash = Raised([&] { f.line->Rename(f.work / "Coll", "LINE02"); });
    EXPECT_EQ(clash.Code(), -1600);
    EXPECT_EQ(clash.Severity(), 5);
    Raised([&] { f.line->Rename(f.work / "Coll", "LINE03"); });
    for (const std::string bad : {"../x", "a/b", "", "..", ".", "..\\x", "/tmp/x"}) {
        Orlo::CError e = Raised([&] { f.line->Rename(f.work / "Coll", bad); });
        EXPECT_EQ(e.Code(), -1600) << bad;
    }
    EXPECT_EQ(f.Dump(), dump);
    EXPECT_EQ(Manifest(f.outer.path()), tree);
    EXPECT_EQ(f.line->FileName(), "LINE01/LINE01.HD");
    EXPECT_EQ(fs::current_path(), f.work);
}

TEST(LineRename, AFailureAfterTheFolderMovedPutsEverythingBack) {
    RenameFixture f;
    const std::string dump = f.Dump();
    const std::string tree = Manifest(f.outer.path());
    // The row of the GPS file refuses its update, after the header and trace file have moved.
    AllowPlantedTriggers(*f.db);
    f.db->Exec(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON file WHEN NEW.pathname LIKE '%.GP2' "
        "BEGIN SELECT RAISE(ABORT, 'planted failure'); END;");
    Orlo::CError e = Raised([&] { f.line->Rename(f.work / "Coll", "NEW"); });
    EXPECT_NE(std::string(e.what()).find("planted failure"), std::string::npos) << e.what();
    f.db->Exec("DROP TRIGGER refuse;");
    EXPECT_EQ(f.Dump(), dump);
    EXPECT_EQ(Manifest(f.outer.path()), tree);
    EXPECT_EQ(f.line->FileName(), "LINE01/LINE01.HD");
    EXPECT_EQ(f.line->Name(), "LINE01");
}

TEST(LineRename, StoredPathsThatLeaveTheCollectionAreRefused) {
    RenameFixture f;
    f.db->Exec(
        "UPDATE file SET pathname = '..\\beside\\keep.HD' WHERE file_id = (SELECT gpr_file_id FROM gpr_line "
        "WHERE gpr_line_id = " +
        std::to_string(f.line->Id()) + ");");
    CDBGprLine stored(*f.db, f.line->Id());
    const std::string tree = Manifest(f.outer.path());
    Raised([&] { stored.Rename(f.work / "Coll", "NEW"); });
    EXPECT_EQ(Manifest(f.outer.path()), tree);
}

// --- deletion ---

TEST(LineDelete, AProcessedLineGoesWithItsFolderRowsAndRawBackups) {
    ProcessFixture f;
    f.AddLine("LINE02");
    f.line->ProcessLine("LINE01\\LINE01_p.HD");
    const std::string other = Manifest(f.work / "Coll" / "LINE02");
    const std::string otherRows = Rows(*f.db, "SELECT * FROM file WHERE pathname LIKE 'LINE02%';");
    const std::string id = std::to_string(f.line->Id());
    ASSERT_EQ(Count(*f.db, "SELECT COUNT(*) FROM observation WHERE gpr_line_id = " + id), 1);

    DeletableLine line(*f.db, f.line->Id());
    line.Delete(f.work / "Coll");
    EXPECT_EQ(Count(*f.db, "SELECT COUNT(*) FROM observation WHERE gpr_line_id = " + id), 0);
    EXPECT_FALSE(fs::exists(f.folder));
    EXPECT_EQ(Count(*f.db, "SELECT COUNT(*) FROM gpr_line WHERE gpr_line_id = " + id), 0);
    EXPECT_EQ(Count(*f.db, "SELECT COUNT(*) FROM file WHERE owner_type = 1 AND owner_id = " + id), 0);
    EXPECT_EQ(Count(*f.db, "SELECT COUNT(*) FROM position_set WHERE gpr_line_id = " + id), 0);
    EXPECT_EQ(Manifest(f.work / "Coll" / "LINE02"), other);
    EXPECT_EQ(Rows(*f.db, "SELECT * FROM file WHERE pathname LIKE 'LINE02%';"), otherRows);
}

TEST(LineDelete, ALineWithoutAFolderOfItsOwnTakesOnlyItsOwnFiles) {
    WorkFolder f;
    Orlo::Testing::WriteSyntheticLine(f.work / "Coll" / "FLAT", WorkFolder::Options(2));
    Orlo::Testing::WriteFileBytes(f.work / "Coll" / "other.txt", "stays");
    DeletableLine line(*f.db, f.coll->Id(), fs::path("FLAT.HD"));
    line.Delete(f.work / "Coll");
    EXPECT_FALSE(fs::exists(f.work / "Coll" / "FLAT.HD"));
    EXPECT_FALSE(fs::exists(f.work / "Coll" / "FLAT.DT1"));
    EXPECT_TRUE(fs::exists(f.work / "Coll" / "other.txt"));
    EXPECT_EQ(Count(*f.db, "SELECT COUNT(*) FROM gpr_line;"), 0);
}

TEST(LineDelete, AStoredFolderOutsideTheCollectionIsRefused) {
    ProcessFixture f;
    const std::string tree = Manifest(f.outer.path());
    for (const std::string& stored : {std::string("..\\..\\beside\\keep.HD"), std::string("\\tmp\\x\\x.HD"),
                                      std::string("a\\..\\..\\x.HD")}) {
        f.db->Exec("UPDATE file SET pathname = '" + stored +
                   "' WHERE file_id = (SELECT gpr_file_id FROM gpr_line WHERE gpr_line_id = " +
                   std::to_string(f.line->Id()) + ");");
        const std::string rows = f.Rows();
        DeletableLine line(*f.db, f.line->Id());
        Orlo::CError e = Raised([&] { line.Delete(f.work / "Coll"); });
        EXPECT_EQ(e.Code(), -1600) << stored;
        EXPECT_EQ(f.Rows(), rows) << stored;
    }
    EXPECT_EQ(Manifest(f.outer.path()), tree);
}
