// The views' output without windows: the formats and their filter order, the names "Save all Slices"
// writes, the title wrap of a printed page, the F8 read-out and Save View into a project.

#include "apps/slice_viewer/views/view_output.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <fstream>
#include <sstream>

#include "apps/viewer_common/paint/gif_writer.h"
#include "database/core/interp_database.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel {
namespace {

namespace fs = std::filesystem;

// The extension is matched without regard to case, so "PNG" finds entry 3. Anything not in the
// table, a missing extension and the spelling "tiff" included, falls back to entry 0, the JPG
// format.
TEST(ViewOutputFormats, PicksTheFormatAndPutsTheLastUsedFirst) {
    EXPECT_EQ(ImageFormatIndex("a/view.PNG"), 3);
    EXPECT_EQ(ImageFormatIndex("view.tif"), 4);
    EXPECT_EQ(ImageFormatIndex("view.tiff"), 0);
    EXPECT_EQ(ImageFormatIndex("view"), 0);

    CExportFilterOrder order;
    EXPECT_EQ(order.FilterText(),
              "JPG file |*.jpg|BMP file |*.bmp|GIF file |*.gif|PNG file |*.png|TIFF file |*.tif||");
    // Use moves the chosen format to the front and the others close up behind it in the order they
    // had; the numbers stay the table's indices, not positions in the list.
    order.Use(3);
    EXPECT_EQ(order.Order(), (std::array<int, 5>{3, 0, 1, 2, 4}));
    EXPECT_EQ(order.FilterText().rfind("PNG file |*.png|", 0), 0u);
    order.Use(3);
    EXPECT_EQ(order.Order(), (std::array<int, 5>{3, 0, 1, 2, 4}));
    order.Use(4);
    EXPECT_EQ(order.Order(), (std::array<int, 5>{4, 3, 0, 1, 2}));
}

TEST(ViewOutputFormats, WritesEachFormatAtThePicturesSize) {
    const Orlo::Testing::ScratchDir dir("kordel_formats");
    QImage picture(57, 31, QImage::Format_RGB32);
    picture.fill(QColor(20, 120, 220));
    for (const SImageFormat& format : ImageFormats()) {
        SCOPED_TRACE(format.extension);
        const fs::path file = dir.path() / (std::string("view.") + format.extension);
        ASSERT_TRUE(WriteImage(picture, file, format.writer));
        // ImageFormats() has to return the same array at both calls, since the entry's index comes
        // from subtracting its start from the entry's address.
        EXPECT_EQ(ImageFormatIndex(file), &format - ImageFormats().data());
        QImageReader reader(QString::fromStdString(file.string()));
        // Without this the reader could go by the extension, and a file with the wrong contents
        // would still pass.
        reader.setDecideFormatFromContent(true);
        // Qt calls two of the formats "jpeg" and "tiff", while the table holds the extensions
        // "jpg" and "tif".
        EXPECT_EQ(reader.format().toStdString(), format.extension == std::string("jpg")   ? "jpeg"
                                                 : format.extension == std::string("tif") ? "tiff"
                                                                                          : format.extension);
        EXPECT_EQ(reader.size(), picture.size());
    }
}

TEST(ViewOutputSlices, NamesEachSliceAndWritesPcdOnce) {
    std::vector<SSliceRange> slices;
    // Slice i runs from 0.15 + 0.05i to 0.20 + 0.05i, so index 2 gives 0.250 to 0.300. The file
    // name counts from 1 and writes the decimal point as an underscore, which leaves the dot to
    // the extension.
    for (int i = 0; i < 12; ++i) slices.push_back({i * 0.05 + 0.15, i * 0.05 + 0.2});
    const std::vector<SSliceImage> all = PlanImagesToSave("out/grid.png", 1, 4, slices, "m", false);
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all[2].slice, 2);
    EXPECT_EQ(all[2].file, fs::path("out/grid_3[0_250 to 0_300 m].png"));
    EXPECT_EQ(all[11].file, fs::path("out/grid_12[0_700 to 0_750 m].png"));

    // With the last argument true the plan shrinks to a single file whose name carries no slice
    // number or range.
    const std::vector<SSliceImage> pcd = PlanImagesToSave("out/grid.png", 1, 4, slices, "m", true);
    ASSERT_EQ(pcd.size(), 1u);
    EXPECT_EQ(pcd[0].file, fs::path("out/grid[PCD].png"));

    // The current slice alone is numbered 1 whichever it is; Save View keeps the name as it stands.
    const std::vector<SSliceImage> one = PlanImagesToSave("out/grid.png", 0, 4, slices, "m", false);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].slice, 4);
    EXPECT_EQ(one[0].file, fs::path("out/grid_1[0_350 to 0_400 m].png"));
    EXPECT_EQ(PlanImagesToSave("out/grid.png", -1, 4, slices, "m", false)[0].file, fs::path("out/grid.png"));
    // A dot in a folder's name is no extension.
    EXPECT_EQ(SliceImageName("a.b/grid", 2, {1, 2}, "ns", false), fs::path("a.b/grid_2[1_000 to 2_000 ns]"));
}

/// Fonts need the application.
class ViewOutputPrint : public Orlo::Testing::ApplicationTest {};

TEST_F(ViewOutputPrint, WrapsTheTitleAtLeastOneCharacterALine) {
    // Every character 10 units wide.
    const auto extent = [](const QString& text) { return int(text.size()) * 10; };
    EXPECT_EQ(WrapTitle("abcdefg", 100, extent), (std::vector<QString>{"abcdefg"}));
    // Five characters would measure exactly 50, the page's width, and the lines still break after
    // four: a line has to stay narrower than the page.
    EXPECT_EQ(WrapTitle("abcdefghijkl", 50, extent), (std::vector<QString>{"abcd", "efgh", "ijkl"}));
    // A page narrower than one character still gets every character, one a line.
    EXPECT_EQ(WrapTitle("abc", 5, extent), (std::vector<QString>{"a", "b", "c"}));
    EXPECT_TRUE(WrapTitle("", 5, extent).empty());

    // The decoration draws inside a narrow page without running away.
    QImage page(200, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // The rectangle is 60 units wide inside a 200 by 300 page, to try a title much longer than its
    // line; a fixed date keeps the printed text the same from run to run.
    PrintPageDecoration(painter, QRect(10, 10, 60, 200), 1, 1, QStringLiteral("grid.jql X1 [X Lines]"),
                        QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    painter.end();
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 0);
}

// The read-out is a list of label:value pairs parted by commas. Each value is followed by a tab,
// the last one too, and the row ends with CR LF. With the flag set a first row holds the labels,
// spelt out ("Amp" becomes "Amplitude") and with a unit in brackets kept.
TEST(ViewOutputReadout, CopiesValuesWithTabsAndTheirLabelsWithShift) {
    const std::string position = "Pos(m):1.500, Depth(m):0.250, Amp:120";
    EXPECT_EQ(ReadoutClipboardText(position, "", false), "1.500\t0.250\t120\t\r\n");
    EXPECT_EQ(ReadoutClipboardText(position, "GPS: N/A", true),
              "Position(m)\tDepth(m)\tAmplitude\t\r\n1.500\t0.250\t120\t\r\n");
    EXPECT_EQ(ReadoutClipboardText("Dist(m):2.000", "Lat:45.1, Long:-75.2", true),
              "Distance(m)\tLatitude\tLongitude\t\r\n2.000\t45.1\t-75.2\t\r\n");
    // An empty position gives an empty result even though the GPS text has a value.
    EXPECT_EQ(ReadoutClipboardText("", "Lat:45.1", false), "");
}

std::string Sha256(const fs::path& file) {
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex().toStdString();
}

/// A project folder with its database and a grid folder below it.
struct Project {
    Project() : dir("kordel_saveview") {
        fs::create_directories(dir.path() / "project" / "Grid1");
        std::ostringstream log;
        // Opening with the create flag makes the database file; the connection closes at the end
        // of the constructor, so the code under test opens the file on its own.
        DB::CInterpDatabase db(Database(), Defaults(),
                               DB::DB_OPEN_READ | DB::DB_OPEN_WRITE | DB::DB_OPEN_CREATE, log);
    }
    fs::path Folder() const { return dir.path() / "project"; }
    fs::path Database() const { return Folder() / "interp.sdb"; }
    fs::path Defaults() const { return dir.path() / "defaults.sqlite"; }
    fs::path Grid() const { return Folder() / "Grid1" / "Grid1.jql"; }
    // Reads through a new connection, so the rows are those that reached the file. Each comes back
    // as "path|owner type|owner id", in the order of the file ids.
    std::vector<std::string> Rows() const {
        std::ostringstream log;
        DB::CInterpDatabase db(Database(), Defaults(), DB::DB_OPEN_READ | DB::DB_OPEN_WRITE, log);
        std::vector<std::string> rows;
        // Declared after db, so the statement is released before the connection closes.
        DB::StmtPtr stmt = db.Prepare("SELECT pathname, owner_type, owner_id FROM file ORDER BY file_id");
        while (db.Step(stmt) == DB::DB_ROW) {
            const char* name = nullptr;
            int32_t type = -1, id = -1;
            db.GetColumn(stmt, &name, "pathname");
            db.GetColumn(stmt, &type, "owner_type");
            db.GetColumn(stmt, &id, "owner_id");
            rows.push_back(std::string(name ? name : "") + "|" + std::to_string(type) + "|" +
                           std::to_string(id));
        }
        return rows;
    }
    Orlo::Testing::ScratchDir dir;
};

QImage Picture() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    return image;
}

TEST(ViewOutputSaveView, AttachesThePictureToTheProject) {
    Project p;
    const fs::perms before = fs::status(p.Database()).permissions();
    // "X" carries no extension; ".png" is added and the bare file name, without a folder, goes
    // into the database with owner type 0 and owner id 1.
    const SSaveViewResult saved = SaveViewToProject(Picture(), "X", p.Grid(), p.Defaults());
    EXPECT_EQ(saved.status, SSaveViewResult::Saved) << saved.message;
    EXPECT_EQ(saved.storedName, "X.png");
    EXPECT_EQ(p.Rows(), (std::vector<std::string>{"X.png|0|1"}));
    EXPECT_EQ(QImage(QString::fromStdString((p.Folder() / "X.png").string())).size(), QSize(40, 30));
    EXPECT_EQ(fs::status(p.Database()).permissions(), before);

    // The same name again: a free name, a warning, and the first file as it was.
    const std::string first = Sha256(p.Folder() / "X.png");
    // A picture of another colour, so overwriting X.png would change its hash.
    QImage other = Picture();
    other.fill(Qt::red);
    const SSaveViewResult clash = SaveViewToProject(other, "X", p.Grid(), p.Defaults());
    EXPECT_EQ(clash.status, SSaveViewResult::Renamed) << clash.message;
    EXPECT_NE(clash.storedName, "X.png");
    EXPECT_EQ(clash.message,
              "File name has been changed to \"" + clash.storedName + "\" because of naming conflict.");
    EXPECT_EQ(Sha256(p.Folder() / "X.png"), first);
    EXPECT_TRUE(fs::exists(p.Folder() / clash.storedName));
    EXPECT_EQ(p.Rows(), (std::vector<std::string>{"X.png|0|1", clash.storedName + "|0|1"}));
}

// Each name either holds a folder separator of one platform or the other, or is no file name at
// all. The rows and the paths checked afterwards show that a refusal leaves nothing behind.
TEST(ViewOutputSaveView, RefusesNamesWithFoldersAndGridsOutsideAProject) {
    Project p;
    for (const char* name : {"a/b", "..", ".", "", "a\\b"}) {
        SCOPED_TRACE(name);
        const SSaveViewResult r = SaveViewToProject(Picture(), name, p.Grid(), p.Defaults());
        EXPECT_EQ(r.status, SSaveViewResult::Refused);
        EXPECT_FALSE(r.message.empty());
    }
    EXPECT_TRUE(p.Rows().empty());
    EXPECT_FALSE(fs::exists(p.Folder() / "a"));
    EXPECT_FALSE(fs::exists(p.dir.path() / "b.png"));

    // A grid whose folder two levels up holds no project database: nothing is made.
    const fs::path lone = p.dir.path() / "lone" / "Grid2" / "Grid2.jql";
    fs::create_directories(lone.parent_path());
    const SSaveViewResult r = SaveViewToProject(Picture(), "X", lone, p.Defaults());
    EXPECT_EQ(r.status, SSaveViewResult::Refused);
    EXPECT_FALSE(fs::exists(p.dir.path() / "lone" / "interp.sdb"));
    EXPECT_FALSE(fs::exists(p.dir.path() / "lone" / "X.png"));

    // A read-only database is reported, not made writable.
    fs::permissions(p.Database(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const fs::perms readOnly = fs::status(p.Database()).permissions();
    EXPECT_EQ(SaveViewToProject(Picture(), "X", p.Grid(), p.Defaults()).status, SSaveViewResult::Refused);
    EXPECT_EQ(fs::status(p.Database()).permissions(), readOnly);
    EXPECT_FALSE(fs::exists(p.Folder() / "X.png"));
}

TEST(ViewOutputSaveView, OpensWithTheSharedDefaultsOfAFreshUser) {
    // The private home is set up before DefaultsDatabasePath is asked, since the path expected
    // lies below it.
    const Orlo::Testing::PrivateHome home;
    Project p;
    const fs::path defaults = DefaultsDatabasePath();
    EXPECT_EQ(defaults, home / "config" / "Halvex" / "project_defaults_v3.sqlite");
    const SSaveViewResult saved = SaveViewToProject(Picture(), "Y.1", p.Grid(), defaults);
    EXPECT_EQ(saved.status, SSaveViewResult::Saved) << saved.message;
    // A dot in the name stays: ".png" is appended.
    EXPECT_EQ(saved.storedName, "Y.1.png");
}

TEST(ViewOutputSaveView, ProposesTheNameInTheFramesTitle) {
    // The name is what stands between the brackets of the title; without brackets nothing is
    // proposed.
    EXPECT_EQ(SaveViewDefaultName("grid.jql:1 [X3]"), "X3");
    EXPECT_EQ(SaveViewDefaultName("grid.jql"), "");
}

}  // namespace
}  // namespace Orlo::Kordel
