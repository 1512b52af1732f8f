// Records and their iteration, shown on the file rows: finding, reading, writing back only what changed.

#include <gtest/gtest.h>

#include <fstream>

#include "database/core/file.h"
#include "database/core/record.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using Orlo::CError;
using Orlo::Testing::ScratchDir;
namespace fs = std::filesystem;

namespace {

/// The file table alone, with a trigger that counts the UPDATEs the iterator runs.
struct FileDb {
    CDatabase db{":memory:", DB_OPEN_READ};
    FileDb() {
        db.Exec(
            "CREATE TABLE file (file_id INTEGER PRIMARY KEY, owner_type INTEGER, owner_id INTEGER, pathname "
            "TEXT, "
            "title TEXT, description TEXT);"
            "CREATE TABLE updates (n INTEGER); INSERT INTO updates VALUES (0);"
            "CREATE TRIGGER count_updates AFTER UPDATE ON file BEGIN UPDATE updates SET n = n + 1; END;"
            "CREATE TABLE layer (layer_id INTEGER PRIMARY KEY, name TEXT);");
    }
    int32_t Updates() {
        auto stmt = db.Prepare("SELECT n FROM updates");
        db.Step(stmt);
        int32_t n = 0;
        db.GetSingleColumn(stmt, &n);
        return n;
    }
    int32_t Add(const char* path, EFileOwnerType type, int32_t owner, const char* title = nullptr) {
        CFile f(db, fs::path(path), type, owner, title);
        f.Write();
        return f.Id();
    }
};

std::string Walk(CDatabase& db, int32_t parent) {
    std::string names;
    for (record_iter<CFile> it(db, parent), end(db, 0); it != end; ++it)
        names += it->Get().pathname.value_or("?") + " ";
    return names;
}

}  // namespace

TEST(Record, ParentIdsSelectTheOwner) {
    FileDb f;
    f.Add("project.txt", FILE_OWNER_PROJECT, 1);
    f.Add("LINE7.DT1", FILE_OWNER_GPR_LINE, 7);
    f.Add("grid7.jql", FILE_OWNER_COLLECTION, 7);
    EXPECT_EQ(Walk(f.db, -7), "grid7.jql ");
    EXPECT_EQ(Walk(f.db, 7), "LINE7.DT1 ");
    // Parent 0 is the end iterator of every walk; the project's files come from the finder.
    EXPECT_EQ(Walk(f.db, 0), "");
    auto project = CFile::FindByParentId(f.db, 0);
    ASSERT_EQ(f.db.Status(), DB_ROW);
    EXPECT_EQ(CFile(f.db, project).Get().pathname, "project.txt");
    record_iter<CFile> empty(f.db, 99), end(f.db, 0);
    EXPECT_TRUE(empty == end);
}

TEST(Record, IteratorWritesBackOnlyChangedRecords) {
    FileDb f;
    for (const char* name : {"A.DT1", "B.DT1", "C.DT1"}) f.Add(name, FILE_OWNER_GPR_LINE, 3);
    for (record_iter<CFile> it(f.db, 3), end(f.db, 0); it != end; ++it) (void)it->Get();
    EXPECT_EQ(f.Updates(), 0);
    {
        record_iter<CFile> it(f.db, 3);
        ++it;
        it->SetPathname("b2.dt1");  // a pathname change makes the record differ
        ++it;
        it->SetTitle("only a title");  // titles are not compared: not written back
    }
    EXPECT_EQ(f.Updates(), 1);
    EXPECT_EQ(Walk(f.db, 3), "A.DT1 b2.dt1 C.DT1 ");
    // Changed and left on the last row: written when the iterator goes.
    {
        record_iter<CFile> it(f.db, 3);
        it->SetPathname("a2.dt1");
    }
    EXPECT_EQ(Walk(f.db, 3), "a2.dt1 b2.dt1 C.DT1 ");
    // Const records can only be read.
    int count = 0;
    for (record_iter<const CFile> it(f.db, 3), end(f.db, 0); it != end; ++it) count += it->Id() > 0;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(f.Updates(), 2);
}

TEST(Record, FailedWriteBackInDestructorIsKeptOnTheDatabase) {
    FileDb f;
    f.Add("A.DT1", FILE_OWNER_GPR_LINE, 4);
    f.db.Exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON file BEGIN SELECT RAISE(ABORT, 'read-only rows'); END;");
    testing::internal::CaptureStderr();
    {
        record_iter<CFile> it(f.db, 4);
        it->SetPathname("changed.dt1");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const auto error = f.db.TakeDeferredError();
    ASSERT_TRUE(error);
    EXPECT_NE(std::string(error->what()).find("read-only rows"), std::string::npos) << error->what();
    EXPECT_EQ(Walk(f.db, 4), "A.DT1 ");
    // Flushing first shows the failure where it happens.
    record_iter<CFile> it(f.db, 4);
    it->SetPathname("changed.dt1");
    EXPECT_THROW(it.WriteBack(), CError);
}

TEST(Record, IteratorsOnEqualRowsCompareEqual) {
    FileDb f;
    // Two rows of one owner whose names differ only in case (the constructor would merge them).
    f.db.Exec(
        "INSERT INTO file (owner_type, owner_id, pathname) VALUES (1, 1, 'same.dt1'), (1, 1, 'SAME.DT1')");
    record_iter<CFile> a(f.db, 1), b(f.db, 1), end(f.db, 0);
    ++b;
    EXPECT_TRUE(a == b);  // different rows, equal content
    EXPECT_FALSE(a == end);
}

TEST(Record, DeleteAndLastId) {
    FileDb f;
    f.db.Exec("INSERT INTO layer (layer_id, name) VALUES (5, 'x'), (6, 'y')");
    EXPECT_EQ(CRecord::Delete(f.db, "layer", 0), 0);
    CRecord::Delete(f.db, "layer", 5);
    auto stmt = f.db.Prepare("SELECT group_concat(layer_id) AS ids FROM layer");
    f.db.Step(stmt);
    const char* ids = nullptr;
    f.db.GetColumn(stmt, &ids, "ids");
    EXPECT_STREQ(ids, "6");
    EXPECT_THROW(CRecord::Delete(f.db, "layer WHERE 1; --", 1), CError);

    f.db.Exec("INSERT INTO layer (name) VALUES ('z')");
    CFile fresh(f.db);
    EXPECT_EQ(fresh.LastId(), f.db.LastRowId());  // whatever table the row was in
}

TEST(File, ReadWriteAndTakeOver) {
    FileDb f;
    f.db.Exec("INSERT INTO file (owner_type, owner_id, pathname, title) VALUES (1, 2, 'LINE01.DT1', NULL)");
    CFile read(f.db, 1);
    EXPECT_EQ(read.Get().title, "LINE01");  // a NULL title reads as the stem
    EXPECT_FALSE(read.Get().description);

    CFile same(f.db, fs::path("line01.dt1"), FILE_OWNER_GPR_LINE, 2, "T");
    EXPECT_EQ(same.Id(), 1);
    same.Write();
    auto stmt = f.db.Prepare("SELECT COUNT(*) FROM file");
    f.db.Step(stmt);
    int32_t rows = 0;
    f.db.GetSingleColumn(stmt, &rows);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(CFile(f.db, 1).Get().pathname, "line01.dt1");
    EXPECT_EQ(CFile(f.db, 1).Get().title, "T");

    CFile fresh(f.db, fs::path("new.txt"), FILE_OWNER_PROJECT, 1);
    EXPECT_EQ(fresh.Id(), 0);
    fresh.Write();
    const int32_t id = fresh.Id();
    EXPECT_NE(id, 0);
    fresh.SetDescription("d").Write();  // the second write updates
    EXPECT_EQ(fresh.Id(), id);
    EXPECT_EQ(CFile(f.db, id).Get().description, "d");

    try {
        CFile missing(f.db, 99);
        FAIL();
    } catch (const CError& e) {
        EXPECT_STREQ(e.what(), "CFile object not found");
        EXPECT_EQ(e.Severity(), 3);
    }
    EXPECT_TRUE(CFile(f.db, 1) == CFile(f.db, 1).SetTitle("other"));
}

TEST(File, FindImagesAndNameTests) {
    FileDb f;
    int32_t owner = 0;
    for (const char* name : {"SITE.PNG", "site.png", "a.jpeg", "b.tiff", "c.tif"})
        f.Add(name, FILE_OWNER_GPR_LINE, ++owner);
    std::string found;
    for (record_iter<CFile> it(f.db, CFile::FindImages(f.db)), end(f.db, 0); it != end; ++it)
        found += it->Get().pathname.value_or("") + " ";
    EXPECT_EQ(found, "SITE.PNG site.png c.tif ");

    struct Case {
        const char* path;
        const char* ext;
        bool match;
    } cases[] = {{"LINE01.HD", "hd", true},
                 {"a\\b\\line01.hd", "hd", true},
                 {"LINE01.HD2", "hd", false},
                 {"LINE01.HD.bak", "hd", false},
                 {"x.DT1", "dt[12]", true},
                 // A plain extension is compared without a pattern, to the same answers.
                 {"line01.hd", "HD", true},
                 {".hd", "hd", true},
                 {"hd", "hd", false},
                 {"LINE01xHD", "hd", false},
                 {"a\nb.hd", "hd", false},  // the pattern's wildcard stops at a line end
                 {"x.h", "hd?", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CFile::IsType(fs::path(c.path), c.ext), c.match);
    }
    EXPECT_EQ(CFile::NumPart("LINE12A3"), 12);
    EXPECT_EQ(CFile::AlphaPart("LINE12A3"), "LINE");
    EXPECT_EQ(CFile::NumPart("LINE"), 0);
    EXPECT_EQ(CFile::AlphaPart("123"), "");
}

// The pattern and file-system libraries underneath report through the library's own error type.
TEST(File, PatternAndFileSystemFailuresAreCError) {
    try {
        CFile::IsType("LINE01.HD", "hd[");  // not a valid pattern fragment
        FAIL() << "matched an invalid pattern";
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), -1600);
        EXPECT_STREQ(e.Source(), "Orlo::DB::CFile::IsType");
    }
    ScratchDir dir;
    EXPECT_TRUE(CFile::SameFile(dir / "gone.dt1", dir / "gone.dt1"));            // equal paths need no file
    EXPECT_THROW(CFile::SameFile(dir / "gone.dt1", dir / "other.dt1"), CError);  // nothing to compare
    std::ofstream(dir / "here.dt1") << "x";
    EXPECT_FALSE(CFile::SameFile(dir / "here.dt1", dir / "other.dt1"));
    EXPECT_TRUE(CFile::SameFile(dir / "here.dt1", dir / "." / "here.dt1"));
}

TEST(File, DeleteRemovesRowThenFileAndStaysInItsFolder) {
    FileDb f;
    ScratchDir dir;
    std::ofstream(dir / "keep.txt") << "x";
    std::ofstream(dir / "GONE.TXT") << "x";
    fs::permissions(dir / "GONE.TXT", fs::perms::owner_read);
    CFile gone(f.db, fs::path("gone.txt"), FILE_OWNER_PROJECT, 1);  // stored name differs in case
    gone.Write();
    gone.Delete(dir.path());
    EXPECT_FALSE(fs::exists(dir / "GONE.TXT"));
    EXPECT_THROW(CFile(f.db, gone.Id()), CError);

    CFile unsaved(f.db, fs::path("keep.txt"), FILE_OWNER_PROJECT, 1);
    unsaved.Delete(dir.path());  // no row: still removes the file
    EXPECT_FALSE(fs::exists(dir / "keep.txt"));

    fs::create_directories(dir / "inner");
    std::ofstream(dir / "outside.txt") << "x";
    for (const char* evil : {"..\\outside.txt", "/etc/passwd", "C:\\x"}) {
        SCOPED_TRACE(evil);
        CFile bad(f.db, fs::path(evil), FILE_OWNER_PROJECT, 1);
        bad.Write();
        EXPECT_THROW(bad.Delete(dir / "inner"), CError);
        EXPECT_NO_THROW(CFile(f.db, bad.Id()));  // the row stays
    }
    EXPECT_TRUE(fs::exists(dir / "outside.txt"));
}
