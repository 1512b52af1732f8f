// The grid's lines: data bounds per limit type, the average separation in any line order and naming, the
// focus list and its notice, and the lines drawn on an image with their fiducials, hit test and positions.
#include "apps/slice_viewer/grid/grid_lines.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "apps/slice_viewer/grid/tests/grid_fixture.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel::Testing {
namespace {

// Writes small generated grids to a scratch directory, opens them as JQL files and compares what
// CJqlGprLines and CFocusEntryList make of them with values worked out by hand. OpenedGrid holds
// the directory and the opened file; a test checks `loaded`, then hands the data block to the
// calculations or to DrawLines. Drawing is judged by single pixels of an in-memory image, at
// points derived from the scale and the painter's offset. The focus list needs its data files set
// before it accepts entries, and the hit tests use the rectangles that DrawLines filled in.
struct OpenedGrid {
    explicit OpenedGrid(const std::vector<FxSet>& sets) {
        const std::string path = WriteFxGrid(dir, sets).string();
        loaded = files.LoadJqlXmlFile(&path) == 1;
    }
    Orlo::Testing::ScratchDir dir;
    CJqlGprDataFiles files;
    bool loaded = false;
};

// Only the lines are set; the other fields keep the defaults of FxSet.
FxSet Set(std::vector<FxLine> lines) {
    FxSet s;
    s.lines = std::move(lines);
    return s;
}

TEST(KordelGridLines, GridFileOpensWithItsDataBlockOrNotAtAll) {
    Orlo::Testing::ScratchDir dir;
    CJqlGprDataFiles files;
    EXPECT_EQ(files.LoadJqlXmlFile(nullptr), 0);
    const std::string missing = (dir / "none.jql").string();
    EXPECT_EQ(files.LoadJqlXmlFile(&missing), 0);
    EXPECT_EQ(files.File(), nullptr);
    EXPECT_EQ(files.Block(), nullptr);
    EXPECT_EQ(files.GetFilePathName(), "");
    const std::string noData = (dir / "bare.jql").string();
    // Well-formed XML with the right root but no data block inside is refused just like a missing
    // file.
    Orlo::Testing::WriteFileBytes(noData,
                                  "<?xml version=\"1.0\"?>\n<ORLO_JQL version=\"1.1.0\"></ORLO_JQL>\n");
    EXPECT_EQ(files.LoadJqlXmlFile(&noData), 0);
    EXPECT_EQ(files.Block(), nullptr);

    const std::string path = WriteFxGrid(dir, {Set({AlongX(0), AlongY(0)})}).string();
    // The object that refused three loads is used again here, so a failed load must not block a
    // later good one.
    ASSERT_EQ(files.LoadJqlXmlFile(&path), 1);
    EXPECT_EQ(files.GetFilePathName(), path);
    // Counts the line along X and the line along Y together.
    EXPECT_EQ(files.Block()->GetNumLines(0, -1), 2);
    EXPECT_EQ(files.UpdateJqlDataBlockPtr(), 1);
    EXPECT_EQ(files.SaveJqlXmlFile(nullptr), 0);
    const std::string copy = (dir / "copy.jql").string();
    // The call returns 0 here as it does for the null path, so the proof that the copy was written
    // is that a second object can open it below.
    EXPECT_EQ(files.SaveJqlXmlFile(&copy), 0);
    CJqlGprDataFiles again;
    ASSERT_EQ(again.LoadJqlXmlFile(&copy), 1);
    EXPECT_EQ(again.Block()->GetNumLines(0, -1), 2);
}

TEST(KordelGridLines, BoundsPerLimitType) {
    // 41 traces a file: a line along Y reaches one trace step (its length / 41) past its last position.
    const double step = 4.0 / 41;
    struct Case {
        const char* what;
        FxSet set;
        CJqlGprLines::EDataLimitType type;
        bool ok;
        double left, right, bottom, top;
    };
    const FxSet crossed = Set({AlongX(0), AlongX(4), AlongY(0), AlongY(4)});
    // The lines have unequal reach, so each limit type gives another rectangle. Outer takes the
    // furthest ends, x -1 to 5. Clipped takes the places of the crossing lines, x 0 to 4 from the
    // Y lines and y 1 to 3 from the X lines. Inner takes the stretch shared by parallel lines: y
    // starts at the larger of 0.5 and 0, and ends at the smaller of 3.5 + 3/41 and 4 + 4/41.
    const FxSet wide = Set({AlongX(1, -1, 5), AlongX(3, 0, 4), AlongY(0, 0.5, 3.5), AlongY(4)});
    // Without Y lines the y range comes from the places of the X lines, 0 to 2. Inner still has
    // the shared stretch x 1 to 3, while clipped has no crossing lines to cut at and is refused.
    const FxSet xOnly = Set({AlongX(0), AlongX(2, 1, 3)});
    const Case cases[] = {
        {"crossed outer", crossed, CJqlGprLines::eOuter, true, 0, 4, 0, 4 + step},
        {"crossed clipped", crossed, CJqlGprLines::eClipped, true, 0, 4, 0, 4},
        {"crossed inner", crossed, CJqlGprLines::eInner, true, 0, 4, 0, 4 + step},
        {"wide outer", wide, CJqlGprLines::eOuter, true, -1, 5, 0, 4 + step},
        {"wide clipped", wide, CJqlGprLines::eClipped, true, 0, 4, 1, 3},
        {"wide inner", wide, CJqlGprLines::eInner, true, 0, 4, 0.5, 3.5 + 3.0 / 41},
        {"x only outer", xOnly, CJqlGprLines::eOuter, true, 0, 4, 0, 2},
        {"x only clipped", xOnly, CJqlGprLines::eClipped, false, 0, 0, 0, 0},
        {"x only inner", xOnly, CJqlGprLines::eInner, true, 1, 3, 0, 2},
        {"user", crossed, CJqlGprLines::eUser, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenedGrid g({c.set});
        ASSERT_TRUE(g.loaded);
        CJqlGprLines lines;
        SRectMeasure r;
        ASSERT_EQ(lines.GetDataBounds(r, g.files.Block(), c.type, 0), c.ok);
        // After a refusal the rectangle has no expected values, so only the return value counts.
        if (!c.ok) continue;
        EXPECT_NEAR(r.left, c.left, 1e-9);
        EXPECT_NEAR(r.right, c.right, 1e-9);
        EXPECT_NEAR(r.bottom, c.bottom, 1e-9);
        EXPECT_NEAR(r.top, c.top, 1e-9);
        EXPECT_EQ(r.units, UNIT_TYPE::METER);
    }
    CJqlGprLines lines;
    SRectMeasure r;
    EXPECT_FALSE(lines.GetDataBounds(r, nullptr, CJqlGprLines::eOuter, 0));
}

TEST(KordelGridLines, AverageSeparationInEitherOrder) {
    // The single Y line of the first two sets has no neighbour and adds no gap. In the last set
    // the gaps of both directions are pooled: 1 and 2 between the X lines, 1 between the Y lines.
    for (const FxSet& set : {Set({AlongX(0), AlongX(2), AlongY(1)}), Set({AlongX(2), AlongX(0), AlongY(1)}),
                             Set({AlongX(0), AlongX(1), AlongX(3), AlongY(1), AlongY(0)})}) {
        OpenedGrid g({set});
        ASSERT_TRUE(g.loaded);
        CJqlGprLines lines;
        SMeasure separation;
        ASSERT_TRUE(lines.GetAvgLineSeparation(separation, g.files.Block(), 0));
        // (2) or (1 + 2 + 1) / 3 for the last set.
        EXPECT_NEAR(separation.value, set.lines.size() == 3 ? 2.0 : 4.0 / 3, 1e-12);
        EXPECT_EQ(separation.units, UNIT_TYPE::METER);
        // The grid holds one set, so set 1 is refused.
        EXPECT_FALSE(lines.GetAvgLineSeparation(separation, g.files.Block(), 1));
    }
}

TEST(KordelGridLines, AverageSeparationFollowsThePlacesNotTheNames) {
    // 200 lines Line1..Line200 0.5 m apart. The grid import lists them by name (Line1, Line10, Line100,
    // ...), which is no order across the grid; reversed or shuffled lists name the same lines.
    std::vector<FxLine> byPlace;
    for (int k = 1; k <= 200; ++k) {
        FxLine l = AlongX(0.5 * (k - 1));
        l.name = "Line" + std::to_string(k);
        byPlace.push_back(l);
    }
    std::vector<FxLine> byName = byPlace;
    // Compares names as text, so the list begins with Line1 at 0 m, Line10 at 4.5 m and Line100 at
    // 49.5 m. Gaps taken between list neighbours would be 4.5 m and 45 m instead of 0.5 m.
    std::sort(byName.begin(), byName.end(), [](const FxLine& a, const FxLine& b) { return a.name < b.name; });
    std::vector<FxLine> reversed(byPlace.rbegin(), byPlace.rend());
    std::vector<FxLine> shuffled = byPlace;
    // A fixed seed keeps the shuffled order the same from run to run with the same standard
    // library.
    std::mt19937 random(121);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // A line recorded twice at one place adds no distance and no count.
    std::vector<FxLine> repeated = byName;
    // Line21 already lies at 0.5 * 20 = 10 m. The 199 real gaps add up to 99.5 m; counting the
    // zero gap as well would give 99.5 / 200 = 0.4975, far outside the tolerance.
    repeated.push_back(AlongX(10.0));
    for (const auto& [what, list] : {std::pair{"by name", byName}, std::pair{"reversed", reversed},
                                     std::pair{"shuffled", shuffled}, std::pair{"repeated", repeated}}) {
        SCOPED_TRACE(what);
        OpenedGrid g({Set(list)});
        ASSERT_TRUE(g.loaded);
        CJqlGprLines lines;
        SMeasure separation;
        ASSERT_TRUE(lines.GetAvgLineSeparation(separation, g.files.Block(), 0));
        EXPECT_NEAR(separation.value, 0.5, 1e-9);
        EXPECT_EQ(separation.units, UNIT_TYPE::METER);
    }
}

TEST(KordelGridLines, FocusEntries) {
    OpenedGrid g({Set({AlongX(0), AlongX(4), AlongY(0)})});
    ASSERT_TRUE(g.loaded);
    CFocusEntryList focus;
    std::vector<std::pair<const void*, int>> notices;
    focus.SetNotify([&](const void* view, int hint) { notices.emplace_back(view, hint); });
    // Only the address matters: it must come back unchanged in the notice.
    const int view = 0;
    focus.AddFocusEntry(0, 1, &view, true);  // no grid yet: nothing
    EXPECT_EQ(focus.Count(), 0u);
    focus.SetDataFiles(&g.files);
    focus.AddFocusEntry(0, 1, &view, true);
    // The entry is already there and no notice is asked for. A single delete below has to leave
    // the list empty, so the repeat must not be stored twice.
    focus.AddFocusEntry(0, 1, &view, false);
    focus.AddFocusEntry(0, 7, &view, true);  // no such line
    EXPECT_TRUE(focus.IsSelected(0, 1));
    EXPECT_FALSE(focus.IsSelected(0, 0));
    focus.DeleteFocusEntry(0, 1, &view, true);
    EXPECT_FALSE(focus.IsSelected(0, 1));
    EXPECT_EQ(focus.Count(), 0u);
    // One notice comes from the first accepted add and one from the delete; the ignored adds and
    // the add with `false` send none.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], std::make_pair(static_cast<const void*>(&view), kFocusChangedHint));
    EXPECT_EQ(kFocusChangedHint, 7737);
}

QImage Blank() {
    // A new QImage has undefined contents, so it must be filled before pixels can be compared.
    QImage image(220, 220, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TEST(KordelGridLines, DrawingHitTestAndPositions) {
    FxSet set = Set({AlongX(0), AlongX(4), AlongY(0), AlongY(4)});
    // Puts the fiducial on the line at y = 4 m. At 40 pixels a metre and an offset of 20 it lands
    // at x = 20 + 2 * 40 = 100, y = 20 + 4 * 40 = 180.
    set.lines[1].files[0].fiducials = {{2.0, "pipe"}};
    OpenedGrid g({set});
    ASSERT_TRUE(g.loaded);
    CFocusEntryList focus;
    focus.SetDataFiles(&g.files);
    focus.AddFocusEntry(0, 1, nullptr, false);
    CJqlGprLines lines;
    lines.SetFocusList(&focus);
    lines.SetFiducialDisplay(true, false, nullptr);
    const SMeasure scale(40.0, UNIT_TYPE::METER);  // 40 pixels a metre

    QImage image = Blank();
    std::vector<QRect> rects;
    {
        QPainter painter(&image);
        // The 4 m grid covers 160 pixels, so the offset puts its edges at 20 and 180, clear of the
        // image border. Here y grows downwards.
        painter.translate(20, 20);
        ASSERT_TRUE(lines.DrawLines(g.files.Block(), painter, scale, 0, &rects, nullptr, 2));
    }
    EXPECT_EQ(image.pixelColor(100, 20), QColor(0, 0, 255));   // line 0 along y = 0 in the lines' blue
    EXPECT_EQ(image.pixelColor(20, 100), QColor(0, 0, 255));   // line 2 along x = 0
    EXPECT_EQ(image.pixelColor(60, 180), QColor(255, 0, 0));   // line 1, focused, in red
    EXPECT_EQ(image.pixelColor(100, 180), QColor(0, 0, 128));  // its fiducial at 2 m, navy
    EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::white));
    ASSERT_EQ(lines.GetLineCount(), 4);
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_TRUE(rects[0].contains(QPoint(100, 20)));
    // The point is one pixel off the line: the hit rectangles include the painter's offset and
    // reach a little beyond the line itself.
    EXPECT_EQ(CJqlGprLines::HitTestLines(QPoint(100, 21), rects).first, 0);
    EXPECT_EQ(CJqlGprLines::HitTestLines(QPoint(21, 100), rects).first, 2);
    EXPECT_EQ(CJqlGprLines::HitTestLines(QPoint(100, 100), rects), std::make_pair(-1, -1.0));
    EXPECT_EQ(lines.GetTracePoint(2, 1), QPoint(0, 160));

    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(lines.GetPosition(x, y, z, 0, 0.25));
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_DOUBLE_EQ(y, 0.0);
    ASSERT_TRUE(lines.GetPosition(x, y, z, 3, 1.5));  // past the last position: extended
    EXPECT_DOUBLE_EQ(y, 6.0);
    EXPECT_FALSE(lines.GetPosition(x, y, z, 4, 0.5));

    // Without a pen no line is drawn, while the fiducial marks still are.
    const int none = 5;
    lines.SetPenStyle(0xFF0000, &none, nullptr);
    focus.DeleteFocusArray();
    QImage bare = Blank();
    {
        QPainter painter(&bare);
        painter.translate(20, 20);
        ASSERT_TRUE(lines.DrawLines(g.files.Block(), painter, scale, 0, nullptr, nullptr, 2));
    }
    EXPECT_EQ(bare.pixelColor(100, 20), QColor(Qt::white));
    EXPECT_EQ(bare.pixelColor(100, 180), QColor(0, 0, 128));
    // Qt allows one active painter on a device, so the painter above must have gone out of scope
    // first. The temporary one lives until the end of this statement.
    EXPECT_FALSE(lines.DrawLines(nullptr, *std::make_unique<QPainter>(&bare), scale, 0, nullptr, nullptr, 2));
}

// Qt needs a running QGuiApplication to draw text; the tests above draw only lines and marks and
// do without the fixture.
class KordelGridLinesText : public Orlo::Testing::ApplicationTest {};

TEST_F(KordelGridLinesText, FiducialCommentsReadUprightOnAPlanWithYUp) {
    FxSet set = Set({AlongX(0), AlongX(4), AlongY(0), AlongY(4)});
    // The widest row of a T is its bar at the top, so the position of that row tells upright text
    // from text mirrored by the flipped y axis.
    set.lines[0].files[0].fiducials = {{2.0, "TTT"}};
    OpenedGrid g({set});
    ASSERT_TRUE(g.loaded);
    CJqlGprLines lines;
    QFont font;
    font.setPixelSize(40);
    // Marks off and comments on; with the pen also switched off below, every dark pixel belongs to
    // the text.
    lines.SetFiducialDisplay(false, true, &font);
    const int none = 5;
    lines.SetPenStyle(0xFF0000, &none, nullptr);
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The plan's drawing: metres with y up.
        QPainter painter(&image);
        painter.translate(40, 360);
        // Image row is 360 - 80 * y, so the comment's line at y = 0 lies at row 360 and a larger y
        // is higher up.
        painter.scale(1, -1);
        ASSERT_TRUE(lines.DrawLines(g.files.Block(), painter, SMeasure(80.0, UNIT_TYPE::METER), 0, nullptr,
                                    nullptr, 2));
    }
    // The text's pixels: its rows from top to bottom, and the row where the bars of the T's lie.
    int top = -1, bottom = -1, barRow = -1, barCount = 0;
    for (int y = 0; y < image.height(); ++y) {
        int count = 0;
        // The threshold of 200 also counts the darker part of the smoothed glyph edges, but not
        // the white ground.
        for (int x = 0; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < 200;
        if (count == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        // The strict comparison keeps the topmost of equally wide rows, which matters because a
        // bar is several rows thick.
        if (count > barCount) {
            barCount = count;
            barRow = y;
        }
    }
    ASSERT_GE(top, 0) << "no comment drawn";
    // With at least 11 rows of difference the integer quarter below is 2 or more, so a bar in the
    // first row can pass.
    ASSERT_GT(bottom - top, 10);
    // Upright: the bars (the glyphs' tops) lie in the upper part of the text, above its baseline.
    EXPECT_LT(barRow - top, (bottom - top) / 4) << top << " " << barRow << " " << bottom;
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
