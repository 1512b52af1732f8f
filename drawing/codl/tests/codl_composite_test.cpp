/*
 * Drives the composer against a recording resource, which keeps a log of the calls made on its
 * drawables, and checks the order and device coordinates of what was drawn. The fixture builds a
 * context with a known mapping, then the composer on it, and empties the log so that a test sees
 * only its own calls. Tests that draw several times clear the log between cases, because they
 * index it from the start. AttachRectToPointer is static and is tested without a context.
 */
#include "drawing/codl/codl_composite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testing/gdc_recorder/recording_gdc.h"
#include "utils/core/geometry/position.h"

namespace {

using Orlo::CODL::CODLComposite;
using Orlo::Gdc::IGdcDrawable;
using Orlo::Testing::CRecordingResource;
using Orlo::Testing::SGdcCall;
using P = Orlo::Position<double>;
constexpr Orlo::UNIT_TYPE::type kMetre = Orlo::UNIT_TYPE::METER;

// Reduces the log to "kind.operation". The part of the object name from '#' on is cut off, so the
// expected lists don't depend on which instance drew; a name without '#' is kept whole.
std::vector<std::string> Ops(const std::vector<SGdcCall>& calls) {
    std::vector<std::string> ops;
    for (const auto& c : calls) ops.push_back(c.object.substr(0, c.object.find('#')) + "." + c.op);
    return ops;
}

class ComposerTest : public ::testing::Test {
protected:
    // The view runs from y 100 to y 0 while the device runs from 0 to 200, so the y factor is 200
    // / (0 - 100) = -2 and the offset 200. Expected values in the tests below are worked out with
    // this mapping.
    void SetUp() override {
        gdc_ = resource_->CreateGdc();
        // Data y up, device y down: device = (2 x, 200 - 2 y).
        ASSERT_TRUE(gdc_->ViewToDeviceRelationship({0, 100, 100, 0}, {0, 0, 200, 200}));
        composer_ = std::make_unique<CODLComposite>(gdc_);
        resource_->calls.clear();
    }
    // Declared first so that it is destroyed last: the context is made by this resource, and the
    // composer holds the context.
    std::shared_ptr<CRecordingResource> resource_ = std::make_shared<CRecordingResource>();
    std::shared_ptr<Orlo::Gdc::IGdc> gdc_;
    std::unique_ptr<CODLComposite> composer_;
};

// 101 and -1 lie just outside the accepted range and must leave the initial 1.0, while 0 is a
// valid value and must reach all four drawables. The overload with an id sets the drawables
// registered under it, which the composer only shows after ChooseDrawStyleByID has taken them
// over.
TEST_F(ComposerTest, Opacity) {
    composer_->SetOpacity(101);
    composer_->SetOpacity(-1);
    EXPECT_EQ(composer_->Line()->Opacity(), 1.0f);
    composer_->SetOpacity(0);
    for (auto* d : std::initializer_list<IGdcDrawable*>{composer_->Line().get(), composer_->Marker().get(),
                                                        composer_->Text().get(), composer_->Bitmap().get()})
        EXPECT_EQ(d->Opacity(), 0.0f);
    composer_->SetOpacity(40, 3);
    composer_->ChooseDrawStyleByID(3);
    EXPECT_FLOAT_EQ(composer_->Line()->Opacity(), 0.4f);
    EXPECT_FLOAT_EQ(composer_->Bitmap()->Opacity(), 0.4f);
}

// Three vertices give two DrawLine calls, since the first vertex only sets the start, but three
// markers. The arrow head is a separate line pass of three strokes after the markers.
TEST_F(ComposerTest, PolylineThenMarkersThenArrow) {
    const std::vector<P> path{P(0, 0, 0, kMetre), P(10, 0, 0, kMetre), P(10, 10, 0, kMetre)};
    composer_->PlotPolyLine(Orlo::PathIterator(path.cbegin()), Orlo::PathIterator(path.cend()), true, false,
                            false, true);
    EXPECT_EQ(Ops(resource_->calls),
              (std::vector<std::string>{"line.BeginDraw", "line.DrawLine", "line.DrawLine", "line.EndDraw",
                                        "marker.BeginDraw", "marker.DrawMarker", "marker.DrawMarker",
                                        "marker.DrawMarker", "marker.EndDraw", "line.BeginDraw",
                                        "line.DrawLine", "line.DrawLine", "line.DrawLine", "line.EndDraw"}));
    resource_->calls.clear();
    const std::vector<P> none;
    composer_->PlotPolyLine(Orlo::PathIterator(none.cbegin()), Orlo::PathIterator(none.cend()), true, false,
                            false, true);
    // Nothing drawn, but the arrow head is still asked for (on the last stroke).
    EXPECT_EQ(resource_->Calls("DrawLine").size(), 3u);
}

// The larger corner is passed first, so the outline has to sort the coordinates itself. A recorded
// line holds start x, y, z and then end x, y, z: data y 0 is device y 200, and the fourth line
// must end where the first began. The NaN belongs to the first corner alone; the second has depth
// 0.
TEST_F(ComposerTest, BoxStartsAtMinimumWithFillMark) {
    for (bool fill : {false, true}) {
        resource_->calls.clear();
        composer_->DrawBox(P(10, 20, 5, kMetre), P(0, 0, 5, kMetre), fill);
        const auto lines = resource_->Calls("DrawLine");
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0].values[0], 0);    // xmin
        EXPECT_EQ(lines[0].values[1], 200);  // ymin on the device
        EXPECT_EQ(std::isnan(lines[0].values[2]), fill);
        EXPECT_EQ(lines[1].values[2], 0);
        EXPECT_EQ(lines[3].values[3], 0);
        EXPECT_EQ(lines[3].values[4], 200);
    }
}

TEST_F(ComposerTest, HandleArms) {
    struct Case {
        int size;
        double half, arm;
    };
    // Size 0 still has to give brackets one can see, with half width 2 and arm 2. For size 10 the
    // first stroke runs from (13, 173) to (13, 176).
    for (const Case c : {Case{10, 7, 3}, Case{0, 2, 2}, Case{20, 12, 6}}) {
        resource_->calls.clear();
        composer_->Marker()->Size(c.size, c.size);
        composer_->Line()->Weight(4);
        composer_->PlotMarker(P(10, 10, 1, kMetre), false, true);
        const auto lines = resource_->Calls("DrawLine");
        // Four corners with two strokes each.
        ASSERT_EQ(lines.size(), 8u);
        // Device point (20, 180); the first bracket leaves the top-left corner downwards, then right.
        EXPECT_EQ(lines[0].values,
                  (std::vector<double>{20 - c.half, 180 - c.half, 1, 20 - c.half, 180 - c.half + c.arm, 1}));
        EXPECT_EQ(lines[7].values,
                  (std::vector<double>{20 - c.half, 180 + c.half, 1, 20 - c.half + c.arm, 180 + c.half, 1}));
        // The weight set before the call must be back afterwards, whatever the brackets were drawn
        // with.
        EXPECT_EQ(composer_->Line()->Weight(), 4.0f);
    }
}

TEST_F(ComposerTest, FiducialLabel) {
    composer_->Marker()->Size(6, 10);
    composer_->DrawFIDObservation("F1", P(10, 10, 0, kMetre), true);
    auto texts = resource_->Calls("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    // Bound of "F1": 8 x 2 + 10 = 26 wide, 12 high; label towards minus y: 180 - 10 - 6.
    EXPECT_EQ(texts[0].values, (std::vector<double>{20, 164, 0, 1}));
    EXPECT_EQ(texts[0].text, "F1");

    resource_->calls.clear();
    // Rotation is switched on after the mapping was set, so the matrix stays as it was and only x
    // and y are exchanged when a point is drawn. Data (10, 90) is device (20, 20); the label moves
    // left by the marker width 6 and half the text width 13.
    gdc_->SetRotate();
    composer_->DrawFIDObservation("F1", P(90, 10, 0, kMetre), false);  // drawn at data (10, 90)
    texts = resource_->Calls("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].values, (std::vector<double>{20 - 6 - 13, 20, 0, 0}));
}

TEST_F(ComposerTest, AnnotationSides) {
    struct Case {
        double dx, dy;
        int side;
    };
    // The text is drawn at the centre of its box: its device offset from `to` tells the side.
    for (const Case c : {Case{0, 10, 1}, Case{0, -10, 3}, Case{10, 0, 0}, Case{-10, 0, 2}, Case{0, 0, 0}}) {
        resource_->calls.clear();
        const P from(50, 50, 0, kMetre), to(50 + c.dx, 50 + c.dy, 0, kMetre);
        composer_->DrawAnnotation("note", from, to);
        const auto texts = resource_->Calls("DrawText");
        ASSERT_EQ(texts.size(), 1u);
        const double u = texts[0].values[0] - 2 * to.X(kMetre),
                     v = texts[0].values[1] - (200 - 2 * to.Y(kMetre));
        // Stays -1 when the text is centred on `to` or lies off both axes, which matches no case.
        int side = -1;
        if (u > 0 && std::fabs(v) < 1e-9) side = 0;
        // Sides are device directions: side 1 lies towards plus device y.
        if (v > 0 && std::fabs(u) < 1e-9) side = 1;
        if (u < 0 && std::fabs(v) < 1e-9) side = 2;
        if (v < 0 && std::fabs(u) < 1e-9) side = 3;
        EXPECT_EQ(side, c.side) << c.dx << "," << c.dy;
        EXPECT_EQ(resource_->Calls("DrawMarker").size(), 1u);
        // Leader (1 segment) and the filled box (4 segments).
        const auto lines = resource_->Calls("DrawLine");
        ASSERT_EQ(lines.size(), 5u);
        // The NaN depth on the box's first corner is the fill mark; the leader is drawn before it.
        EXPECT_TRUE(std::isnan(lines[1].values[2]));
    }
}

TEST_F(ComposerTest, TextBoxOutsideSidesDrawsNothing) {
    // The nearest values on either side of the valid 0 to 3. The text is still handed to the
    // drawable, which logs nothing by itself.
    for (int side : {4, -1}) {
        resource_->calls.clear();
        composer_->DrawTxtBox("x", P(1, 1, 0, kMetre), side);
        EXPECT_TRUE(resource_->calls.empty());
        EXPECT_STREQ(composer_->Text()->Text(), "x");
    }
}

TEST_F(ComposerTest, ImageBetweenCorners) {
    composer_->DrawImage("slice.png", P(1, 2, 9, kMetre), P(3, 4, 9, kMetre));
    const auto draws = resource_->Calls("DrawBitmap");
    // Each corner is one draw call, and the first is recorded with depth -1, not with the 9 passed
    // in.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].values[2], -1.0);
    EXPECT_EQ(resource_->Calls("LoadBitmapA").at(0).values, std::vector<double>{-1});
}

TEST(AttachRectToPointer, Sides) {
    struct Case {
        double dx, dy, x1, y1;
    };
    // Rectangle 4 x 2 at pointer (10, 10).
    const Case cases[] = {{0, 5, 8, 8},   {5, 0, 10, 9}, {5, 5, 10, 9},
                          {0, -5, 8, 10}, {-5, 0, 6, 9}, {0, 0, 6, 9}};
    // The offsets are pointer minus anchor. Equal distances are decided by x, so (5, 5) gives the
    // same box as (5, 0), and no offset at all gives the same box as (-5, 0). The start at (100,
    // 100) shows that the old position has no influence.
    for (const auto& c : cases) {
        Orlo::SDRect r{100, 100, 104, 102};
        CODLComposite::AttachRectToPointer(P(10 - c.dx, 10 - c.dy, 0, kMetre), P(10, 10, 0, kMetre), r);
        EXPECT_EQ(r.x1, c.x1) << c.dx << "," << c.dy;
        EXPECT_EQ(r.y1, c.y1) << c.dx << "," << c.dy;
        EXPECT_EQ(r.x2 - r.x1, 4);
        EXPECT_EQ(r.y2 - r.y1, 2);
    }
}

}  // namespace
