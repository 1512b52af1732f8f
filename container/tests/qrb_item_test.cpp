/*
 * Checks how a file name is turned into a type and a MIME string, how items are named and ordered,
 * and how a folder is judged to be a grid or a lineset. Most tests are pure text work on names
 * that need not exist on disk; the folder test builds a small tree in a scratch folder. Extensions
 * are judged in two separate ways, by the table behind ItemType and MimeType and by the is_ tests
 * of QRB, and the two do not agree on each extension.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "container/qrb.h"
#include "container/qrb_item.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;
using Orlo::QRB;
using Orlo::QRBItem;

namespace {

/// Reaches the protected table of types.
struct TableView : QRBItem {
    static int Size() { return MimeTableSize(); }
    // Column 0 holds the type, column 1 the pattern for the extension and column 2 the MIME
    // string. Nothing checks the indexes, so the row must be below Size().
    static const char* Cell(int row, int column) { return _mime_regex[row][column]; }
    // Several rows can share a type, so the count can exceed 1.
    static std::size_t CountOf(const std::string& type) { return _type_table.count(type); }
    static std::size_t Rows() { return _type_table.size(); }
};

}  // namespace

TEST(QrbItemTypes, EveryExtensionMapsToItsRowAndMime) {
    struct Case {
        const char* file;
        const char* type;
        const char* mime;
    };
    // Letter case is mixed on purpose, since matching must ignore it. The last rows are near
    // misses: ".hdraw" begins with ".hd" but must not match, so a pattern has to cover the whole
    // extension. A name without an extension and one ending in a bare dot are unknown too, with an
    // empty MIME string.
    const Case cases[] = {
        {"LINE01.GPS", "GPS", "text/vnd.orlo.gps"},
        {"a.top", "TOPO", "text/vnd.orlo.topo"},
        {"a.Wpt", "WPT", "text/vnd.orlo.wpt"},
        {"a.xyz", "XYZ", "text/vnd.orlo.xyz"},
        {"LINE01.HD", "HD", "text/vnd.orlo.hd"},
        {"line01.hd2", "HD", "text/vnd.orlo.hd"},
        {"x.Hd", "HD", "text/vnd.orlo.hd"},
        {"g/grid1.jql", "JQL", "text/vnd.orlo.jql"},
        {"LINE01.DT1", "DT", "application/vnd.orlo.dt"},
        {"line01.dt2", "DT", "application/vnd.orlo.dt"},
        {"p.qrb", "QRB", "application/vnd.orlo.qrb"},
        {"a.wav", "AUDIO", "audio/vnd.wave"},
        {"a.MP3", "AUDIO", "audio/mpeg"},
        {"a.ogg", "AUDIO", "audio/ogg"},
        {"a.gif", "IMAGE", "image/gif"},
        {"a.png", "IMAGE", "image/png"},
        {"a.jpg", "IMAGE", "image/jpeg"},
        {"a.JPEG", "IMAGE", "image/jpeg"},
        {"a.tif", "IMAGE", "image/tiff"},
        {"a.tiff", "IMAGE", "image/tiff"},
        {"a.mpg", "VIDEO", "video/mpeg"},
        {"a.mpeg", "VIDEO", "video/mpeg"},
        {"a.avi", "VIDEO", "video/x-msvideo"},
        {"a.ini", "INI", "text/plain"},
        {"notes.TXT", "TEXT", "text/plain"},
        {"a.doc", "DOC", "application/vnd.ms-word"},
        {"a.docx", "DOC", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"a.xls", "EXCEL", "application/vnd.ms-excel"},
        {"a.xlsx", "EXCEL", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"a.rtf", "RTF", "text/richtext"},
        {"a.htm", "HTML", "text/html"},
        {"a.html", "HTML", "text/html"},
        {"a.pdf", "PDF", "application/pdf"},
        // No row matches these.
        {"line01.hdraw", "unknown", ""},
        {"line01.hd3", "unknown", ""},
        {"a.GP2", "unknown", ""},
        {"a.dt3", "unknown", ""},
        {"README", "unknown", ""},
        {"a.", "unknown", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(QRBItem::ItemType(c.file), c.type);
        EXPECT_EQ(QRBItem::MimeType(c.file), c.mime);
    }
}

TEST(QrbItemTypes, TableHoldsTwentySixRowsInOrder) {
    // ASSERT, because the cells read below would lie outside a shorter table.
    ASSERT_EQ(TableView::Size(), 26);
    EXPECT_STREQ(TableView::Cell(0, 0), "GPS");
    // The optional 2 lets one row serve both .hd and .hd2.
    EXPECT_STREQ(TableView::Cell(4, 1), "\\.[Hh][Dd]2?");
    EXPECT_STREQ(TableView::Cell(25, 2), "application/pdf");
    EXPECT_EQ(TableView::Rows(), 26u);
    // The four image rows are gif, png, jpeg and tiff: .jpg shares a row with .jpeg, and .tif with
    // .tiff.
    EXPECT_EQ(TableView::CountOf("IMAGE"), 4u);
    EXPECT_EQ(TableView::CountOf("AUDIO"), 3u);
}

TEST(QrbItemTypes, PathTestsIgnoreCaseAndMatchTheWholeExtension) {
    struct Case {
        const char* path;
        // The initialisers below are positional and follow this order. In these cases gpr holds
        // for the files of a line (.gps, .dt1, .hd2, .top, .ini, .xyz), but not for .qrb, .jql or
        // .wpt.
        bool gps, qrb, dt, hd, jql, gpr;
    };
    // ".GP2" passes is_gps although the type table calls it unknown. The last entry has no dot and
    // so no extension, whatever its name spells.
    const Case cases[] = {
        {"a.GP2", true, false, false, false, false, true},
        {"a.gps", true, false, false, false, false, true},
        {"p.QRB", false, true, false, false, false, false},
        {"a.DT1", false, false, true, false, false, true},
        {"a.dt3", false, false, false, false, false, false},
        {"a.HD2", false, false, false, true, false, true},
        {"a.hdraw", false, false, false, false, false, false},
        {"g.Jql", false, false, false, false, true, false},
        {"a.TOP", false, false, false, false, false, true},
        {"a.ini", false, false, false, false, false, true},
        {"a.xyz", false, false, false, false, false, true},
        {"a.wpt", false, false, false, false, false, false},
        {"hd", false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(QRB::is_gps(c.path), c.gps);
        EXPECT_EQ(QRB::is_qrb(c.path), c.qrb);
        EXPECT_EQ(QRB::is_dt(c.path), c.dt);
        EXPECT_EQ(QRB::is_hd(c.path), c.hd);
        EXPECT_EQ(QRB::is_jql(c.path), c.jql);
        EXPECT_EQ(QRB::is_gpr(c.path), c.gpr);
    }
}

TEST(QrbItemNames, NumberAndAlphabeticPartsOrderNames) {
    // The first run of digits counts and the later 7 is ignored. The alphabetic part is the text
    // before that run.
    EXPECT_EQ(QRBItem::NumPart("L12b7"), 12);
    EXPECT_EQ(QRBItem::AlphaPart("L12b7"), "L");
    EXPECT_EQ(QRBItem::NumPart("abc"), 0);
    EXPECT_EQ(QRBItem::AlphaPart("abc"), "abc");
    // Too many digits for an int give the largest int and do not overflow.
    EXPECT_EQ(QRBItem::NumPart("x99999999999999999999"), 2147483647);

    // Compared as numbers, 2 is less than 10. Plain text order would put "line10" first.
    EXPECT_TRUE(QRBItem::NameLess("line2", "line10"));
    EXPECT_FALSE(QRBItem::NameLess("line10", "line2"));
    // The alphabetic parts are compared first and by letter case: "Line" sorts before "line", so
    // the numbers 9 and 1 do not matter.
    EXPECT_TRUE(QRBItem::NameLess("Line9", "line1"));
    // Both names split into "grid" and 0, so neither is less than the other. A sorted container
    // using this order would treat them as equal.
    EXPECT_FALSE(QRBItem::NameLess("grid", "grid0"));
    EXPECT_FALSE(QRBItem::NameLess("grid0", "grid"));

    const QRBItem a("grid2", "x/grid2"), b("grid10", "x/grid10");
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a < std::string("grid3"));
}

TEST(QrbItemNames, ItemRecordsAndHelpers) {
    QRBItem item("lines1/LINE01/LINE01.HD");
    // With a location alone, the name is taken from its stem.
    EXPECT_EQ(item.Name(), "LINE01");
    EXPECT_EQ(item.FileLocation(), "lines1/LINE01/LINE01.HD");
    EXPECT_EQ(item.Name("first"), "first");
    item.SetLocation("b.hd");
    EXPECT_EQ(item.FileLocation(), "b.hd");

    EXPECT_TRUE(QRBItem::IsImage("photo.JPEG"));
    EXPECT_TRUE(QRBItem::IsImage("scan.tif"));
    // Differs from "jpeg" by one letter, but is a video type.
    EXPECT_FALSE(QRBItem::IsImage("clip.mpeg"));
    EXPECT_FALSE(QRBItem::IsImage("noext"));

    // The leading folder is removed if it is the named collection. Otherwise the path comes back
    // unchanged, and the collection's own folder gives an empty path.
    EXPECT_EQ(QRBItem::CollectionRelative("grid1", "grid1/LINE01/LINE01.HD"), "LINE01/LINE01.HD");
    EXPECT_EQ(QRBItem::CollectionRelative("grid2", "grid1/LINE01/LINE01.HD"), "grid1/LINE01/LINE01.HD");
    EXPECT_EQ(QRBItem::CollectionRelative("grid1", "grid1"), "");
}

TEST(QrbItemTypes, FolderKinds) {
    Orlo::Testing::ScratchDir dir("qrb-kinds");
    fs::create_directories(dir / "grid1");
    Orlo::Testing::WriteFileBytes(dir / "grid1" / "grid1.jql", "<x/>");
    fs::create_directories(dir / "lines" / "L1");
    Orlo::Testing::WriteFileBytes(dir / "lines" / "L1" / "L1.HD", "h");
    fs::create_directories(dir / "flat");
    Orlo::Testing::WriteFileBytes(dir / "flat" / "L2.hd", "h");
    Orlo::Testing::WriteFileBytes(dir / "plain.txt", "t");
    // A folder whose name ends like a header. The last check uses it to show that is_lineset looks
    // at files.
    fs::create_directories(dir / "tricky.hd");

    EXPECT_EQ(QRB::Type(dir / "missing"), Orlo::COLLECTION_NONE);
    EXPECT_EQ(QRB::Type(dir / "grid1"), Orlo::COLLECTION_GRID);
    EXPECT_EQ(QRB::Type(dir / "lines"), Orlo::COLLECTION_LINESET);
    // Something that exists but is no grid counts as a lineset here, even a plain file. The
    // stricter is_lineset below says no to the same path.
    EXPECT_EQ(QRB::Type(dir / "plain.txt"), Orlo::COLLECTION_LINESET);

    fs::path grid_file;
    // The second argument receives the grid file's path and may be left out, as below.
    EXPECT_TRUE(QRB::IsLegacyGrid(dir / "grid1", &grid_file));
    EXPECT_EQ(grid_file, dir / "grid1" / "grid1.jql");
    EXPECT_FALSE(QRB::IsLegacyGrid(dir / "lines"));

    EXPECT_FALSE(QRB::is_lineset(dir / "lines"));  // lines only in sub-folders
    EXPECT_TRUE(QRB::is_lineset(dir / "lines" / "L1"));
    EXPECT_TRUE(QRB::is_lineset(dir / "flat"));
    EXPECT_FALSE(QRB::is_lineset(dir / "plain.txt"));
    EXPECT_FALSE(QRB::is_lineset(dir.path()));  // a folder named like a header is no header
}
