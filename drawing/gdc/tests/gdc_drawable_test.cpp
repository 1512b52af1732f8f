/*
 * Exercises markers, lines, texts and bitmaps directly, without a drawing context, by passing a
 * matrix to each Draw call. A recording resource creates the drawables, and the tests compare the
 * calls it logged and the extent it gathered with numbers worked out by hand. Since both calls and
 * extent build up during a test, they are cleared wherever only the next step is to be judged.
 */
#include "drawing/gdc/gdc_drawable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drawing/gdc/gdc.h"
#include "testing/gdc_recorder/recording_gdc.h"
#include "utils/core/geometry/position.h"

namespace {

using Orlo::Gdc::CGdcTransformMatrix;
using Orlo::Gdc::IGdcDrawable;
using Orlo::Testing::CRecordingResource;
using Orlo::Testing::SGdcCall;
constexpr Orlo::UNIT_TYPE::type kMetre = Orlo::UNIT_TYPE::METER;

std::vector<std::vector<double>> Values(const std::vector<SGdcCall>& calls) {
    std::vector<std::vector<double>> v;
    for (const auto& c : calls) v.push_back(c.values);
    return v;
}

class DrawableTest : public ::testing::Test {
protected:
    CRecordingResource resource_;
    CGdcTransformMatrix identity_;
};

TEST_F(DrawableTest, ExtentFollowsDrawnPoints) {
    auto marker = resource_.CreateMarker();
    marker->Draw(identity_, 5, 7, 2);
    EXPECT_TRUE(resource_.DrawExtent().Valid());
    EXPECT_EQ(resource_.DrawExtent().min.x, 5);
    EXPECT_EQ(resource_.DrawExtent().max.y, 7);
    EXPECT_EQ(resource_.DrawExtent().max.z, 2);
    // The NAN is passed as z only, so x and y must still widen the extent while z stays at 2.
    marker->Draw(identity_, -1, 9, NAN);
    EXPECT_EQ(resource_.DrawExtent().min.x, -1);
    EXPECT_EQ(resource_.DrawExtent().max.y, 9);
    EXPECT_EQ(resource_.DrawExtent().min.z, 2);  // NaN never replaces a value
    resource_.DrawExtent().Reset();
    EXPECT_FALSE(resource_.DrawExtent().Valid());
    EXPECT_EQ(resource_.DrawExtent().min.x, -1);  // old values stay readable
    // Texts collect nothing.
    auto text = resource_.CreateText();
    text->Draw(identity_, 100, 100, 0);
    EXPECT_FALSE(resource_.DrawExtent().Valid());
    // The extent is the resource's: what another resource draws meanwhile is not in it.
    CRecordingResource other;
    resource_.CreateMarker()->Draw(identity_, 5, 7, 2);
    other.CreateMarker()->Draw(identity_, 50, 70, 20);
    EXPECT_EQ(resource_.DrawExtent().max.x, 5);
    EXPECT_EQ(other.DrawExtent().min.x, 50);
}

TEST_F(DrawableTest, LineRunPaintsSegmentsInDeviceCoordinates) {
    auto line = resource_.CreateLine();
    // With these two elements changed the matrix maps (x, y) to (2x, y + 10), so (1, 1) is drawn
    // at (2, 11).
    CGdcTransformMatrix m;
    m(0, 0) = 2;
    m(1, 2) = 10;
    float x = 42, y = 42, z = 42;
    // Before the first point of a run the outputs are left as they were, hence the 42s.
    line->GetCurrentDrawPoint(x, y, z);
    EXPECT_EQ(x, 42);
    line->BeginDraw();
    line->Draw(m, 0, 0, 1);
    line->Draw(m, Orlo::Position<double>(1, 0, 2, kMetre));
    line->Draw(m, 1, 1, 3);
    line->EndDraw();
    // Three points give two segments: the first point only sets the start, and each later one
    // draws from its predecessor. z passes through unchanged.
    EXPECT_EQ(Values(resource_.Calls("DrawLine")),
              (std::vector<std::vector<double>>{{0, 10, 1, 2, 10, 2}, {2, 10, 2, 2, 11, 3}}));
    line->GetCurrentDrawPoint(x, y, z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({2, 11, 3}));
    // The extent of a line is gathered after the transform: the largest y passed in was 1, and 1 +
    // 10 = 11.
    EXPECT_EQ(resource_.DrawExtent().max.y, 11);
}

TEST_F(DrawableTest, ArrowHead) {
    auto line = resource_.CreateLine();
    resource_.arrow_length = 4;
    line->DrawLine(0, 0, 5, 10, 0, 5);
    // Drops the record of the stroke itself, leaving only the three sides of the head to compare.
    resource_.calls.clear();
    line->DrawArrowHead(8);
    // The base lies 4 back from the tip, at x = 10 - 4 = 6, with its corners 2 to either side. The
    // corners take z 0 and the tip keeps z 5.
    EXPECT_EQ(
        Values(resource_.Calls("DrawLine")),
        (std::vector<std::vector<double>>{{6, 2, 0, 6, -2, 0}, {6, -2, 0, 10, 0, 5}, {10, 0, 5, 6, 2, 0}}));
    // The sides of the head must not count as strokes; otherwise the last stroke would now end at
    // (6, 2).
    EXPECT_EQ(line->LastStrokeP1().x, 0);
    EXPECT_EQ(line->LastStrokeP2().x, 10);
    EXPECT_EQ(line->LastStrokeP2().z, 5);
    // A stroke of no length cannot be scaled: nothing is painted.
    line->DrawLine(3, 3, 0, 3, 3, 0);
    resource_.calls.clear();
    line->DrawArrowHead(8);
    EXPECT_TRUE(resource_.calls.empty());
}

TEST_F(DrawableTest, LineOpacityAndColour) {
    auto line = resource_.CreateLine();
    line->Opacity(0.5f);
    EXPECT_EQ(line->Opacity(), 0.5f);
    EXPECT_EQ(line->Alpha(), 0.5f);
    line->Color(1, 0, 0, 0.25f);
    EXPECT_EQ(line->Opacity(), 0.25f);
    EXPECT_EQ(line->Alpha(), 0.25f);
    EXPECT_EQ(line->Red(), 1.0f);
}

TEST_F(DrawableTest, TextSizeAndContent) {
    auto text = resource_.CreateText();
    text->Size(10.0f);
    // Zero and negative sizes are ignored, so the 10 set before them survives.
    text->Size(0.0f);
    text->Size(-3.0f);
    EXPECT_EQ(text->Size(), 10.0f);
    text->Text("abc");
    EXPECT_STREQ(text->Text(), "abc");
    text->Text(nullptr);
    EXPECT_STREQ(text->Text(), "");
    // A text records its point but never starts a run.
    text->Draw(identity_, 1, 2, 3);
    EXPECT_FALSE(text->HasPreviousPoint());
    EXPECT_EQ(text->PreviousPoint().y, 2);
}

TEST_F(DrawableTest, BitmapPlacement) {
    auto bitmap = resource_.CreateBitmap();
    bitmap->BitmapToDataRelationship(CGdcTransformMatrix());
    EXPECT_EQ(bitmap->BitmapToData()(1, 1), -1);
    // The zero has become -0.0, which compares equal to 0, so only the sign bit can show the
    // change.
    EXPECT_TRUE(std::signbit(bitmap->BitmapToData()(1, 0)));
    // The flipped matrix sends y = 10 to -10 in the recorded call.
    bitmap->Draw(identity_, 0, 10, 4);
    EXPECT_EQ(Values(resource_.Calls("DrawBitmap")), (std::vector<std::vector<double>>{{0, -10, 4}}));
    EXPECT_EQ(resource_.DrawExtent().max.y, 10);  // untransformed point
    CGdcTransformMatrix toDevice, scale;
    scale(0, 0) = 3;
    // The scale acts on x and the flip on y, so (1, 1) ends at (3, -1).
    bitmap->GetBmpToDeviceMatrix(toDevice, scale);
    EXPECT_EQ(toDevice.X(1, 1), 3);
    EXPECT_EQ(toDevice.Y(1, 1), -1);
}

}  // namespace
