/*
 * Checks the drawing context against a recording resource: its coordinate matrices, its styles
 * kept by number, and its drawing of ranges of points. Setting a relationship changes the matrices
 * that depend on it, so the tests set one matrix and read others, such as the inverse or the
 * data-to-device matrix. Drawing and font changes are judged by the calls the resource recorded,
 * in order. Expected numbers come from simple shifts and scales that can be worked out by hand.
 */
#include "drawing/gdc/gdc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "testing/gdc_recorder/recording_gdc.h"
#include "utils/core/geometry/position.h"
#include "utils/files/orlo_log.h"

namespace {

using Orlo::Gdc::CGdcTransformMatrix;
using Orlo::Gdc::IGdc;
using Orlo::Gdc::IGdcDrawable;
using Orlo::Testing::CRecordingResource;
using Orlo::Testing::SGdcCall;
constexpr Orlo::UNIT_TYPE::type kMetre = Orlo::UNIT_TYPE::METER;

// Keeps the order of the calls but drops their names and texts, so callers filter by operation
// first.
std::vector<std::vector<double>> Values(const std::vector<SGdcCall>& calls) {
    std::vector<std::vector<double>> v;
    for (const auto& c : calls) v.push_back(c.values);
    return v;
}

class GdcTest : public ::testing::Test {
protected:
    // The context comes from the same resource whose recorded calls the tests read, and both are
    // new for each test.
    void SetUp() override { gdc_ = resource_->CreateGdc(); }
    std::shared_ptr<CRecordingResource> resource_ = std::make_shared<CRecordingResource>();
    std::shared_ptr<IGdc> gdc_;
};

TEST_F(GdcTest, NewContextHasIdentityMatrices) {
    // The values 0 to 7 are cast to the matrix enumeration; a failure prints i to tell which
    // matrix was wrong.
    for (int i = 0; i < 8; ++i) {
        const auto& m = gdc_->GetMatrix(IGdc::EMatricies(i));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(m(r, c), r == c ? 1.0 : 0.0) << i;
    }
    auto marker = gdc_->CreateMarkerStyle();
    gdc_->Draw(*marker, 3, 4, 5);
    EXPECT_EQ(Values(resource_->Calls("DrawMarker")), (std::vector<std::vector<double>>{{3, 4, 5}}));
}

TEST_F(GdcTest, ViewToDevice) {
    // The view rectangle runs from y 100 down to 0 while the device runs from 0 to 200, so y is
    // flipped. For (50, 25), x = 50 * 400 / 200 = 100 and y = (100 - 25) * 200 / 100 = 150.
    ASSERT_TRUE(gdc_->ViewToDeviceRelationship({0, 100, 200, 0}, {0, 0, 400, 200}));
    const auto& v2d = gdc_->GetMatrix(IGdc::ViewToDevice);
    EXPECT_DOUBLE_EQ(v2d.X(50, 25), 100);
    EXPECT_DOUBLE_EQ(v2d.Y(50, 25), 150);
    const auto& d2v = gdc_->GetMatrix(IGdc::DeviceToView);
    EXPECT_DOUBLE_EQ(d2v.X(100, 150), 50);
    EXPECT_DOUBLE_EQ(d2v.Y(100, 150), 25);
    // With the identity data relationship the data-to-device matrix is the same mapping.
    EXPECT_DOUBLE_EQ(gdc_->GetMatrix(IGdc::DataToDevice).Y(50, 25), 150);

    // Held by value, so that the comparison below is with the elements as they were before the two
    // refused calls.
    const CGdcTransformMatrix before = gdc_->GetMatrix(IGdc::ViewToDevice);
    // The view rectangle here has no width (5 to 5), and in the next call the device rectangle has
    // no height (3 to 3). Either would leave a scale undefined.
    EXPECT_FALSE(gdc_->ViewToDeviceRelationship({5, 0, 5, 10}, {0, 0, 400, 200}));
    EXPECT_FALSE(gdc_->ViewToDeviceRelationship({0, 0, 10, 10}, {0, 3, 400, 3}));
    EXPECT_EQ(gdc_->GetMatrix(IGdc::ViewToDevice).Dump(nullptr), before.Dump(nullptr));
}

TEST_F(GdcTest, RotateSwapsPointsAndViewRectangle) {
    gdc_->SetRotate();
    EXPECT_TRUE(gdc_->IsRotated());
    auto marker = gdc_->CreateMarkerStyle();
    // The drawn point has x and y exchanged, while z stays in place.
    gdc_->Draw(*marker, 1, 2, 3);
    EXPECT_EQ(Values(resource_->Calls("DrawMarker")), (std::vector<std::vector<double>>{{2, 1, 3}}));
    ASSERT_TRUE(gdc_->ViewToDeviceRelationship({0, 100, 200, 0}, {0, 0, 400, 200}));
    const auto& v = gdc_->ViewRect();
    // The x edges are now the old y edges, 100 and 0; the y edges are the old x edges in reverse
    // order, 200 and 0.
    EXPECT_EQ(std::vector<double>({v.x1, v.y1, v.x2, v.y2}), std::vector<double>({100, 200, 0, 0}));
}

TEST_F(GdcTest, DataRelationshipAndScale) {
    // The two point pairs, (0, 0) to (100, 50) and (10, 0) to (110, 50), keep their distance and
    // direction, so the relationship is a pure shift by (100, 50).
    const Orlo::Transform::CCoordinateRelationship shift(Orlo::S2DPoint(0, 0), Orlo::S2DPoint(100, 50),
                                                         Orlo::S2DPoint(10, 0), Orlo::S2DPoint(110, 50), 0.0,
                                                         Orlo::Transform::CCoordinateRelationship::EType(4));
    ASSERT_TRUE(gdc_->DataToProjectRelationship(shift));
    const auto& d2p = gdc_->GetMatrix(IGdc::DataToProject);
    EXPECT_NEAR(d2p.X(1, 1), 101, 1e-9);
    EXPECT_NEAR(gdc_->GetMatrix(IGdc::DataToDevice).Y(1, 1), 51, 1e-9);
    // Scaling keeps the relationship and multiplies the first two columns.
    gdc_->ScaleData(2);
    EXPECT_NEAR(gdc_->GetMatrix(IGdc::DataToProject)(0, 0), 2, 1e-12);
    EXPECT_NEAR(gdc_->GetMatrix(IGdc::DataToProject)(1, 1), 2, 1e-12);
    // The scale applies to the data before the shift: 2 * 1 + 100 = 102, not 2 * (1 + 100) = 202.
    EXPECT_NEAR(gdc_->GetMatrix(IGdc::DataToDevice).X(1, 1), 102, 1e-9);
}

/// Counts the recomputations of the matrices.
class CountingGdc : public Orlo::Testing::CRecordingGdc {
public:
    using CRecordingGdc::CRecordingGdc;
    int recomputed = 0;

protected:
    void MatrixCalc() override {
        ++recomputed;
        // The base version still has to run, because the test also reads the resulting matrices.
        CRecordingGdc::MatrixCalc();
    }
};

TEST_F(GdcTest, UnchangedRelationshipRecomputesNothing) {
    // Built directly on the resource instead of through CreateGdc, so that the counting override
    // is the one called.
    CountingGdc counting(*resource_);
    const Orlo::Transform::CCoordinateRelationship shift(Orlo::S2DPoint(0, 0), Orlo::S2DPoint(1, 2),
                                                         Orlo::S2DPoint(10, 0), Orlo::S2DPoint(11, 2), 0.0,
                                                         Orlo::Transform::CCoordinateRelationship::EType(4));
    EXPECT_TRUE(counting.DataToProjectRelationship(shift, 1, 1));
    // The same relationship with the same scales still succeeds, but must not add to the count.
    EXPECT_TRUE(counting.DataToProjectRelationship(shift, 1, 1));
    EXPECT_EQ(counting.recomputed, 1);
    counting.ScaleData(2);
    EXPECT_EQ(counting.recomputed, 2);
    // Shift 1 and scale 2 give 2 * 1 + 1 = 3, which shows that ScaleData kept the relationship set
    // earlier.
    EXPECT_NEAR(counting.GetMatrix(IGdc::DataToProject).X(1, 1), 3, 1e-12);
}

TEST_F(GdcTest, ViewAndDataToDeviceRelationships) {
    // View coordinates are project coordinates shifted by (100, 0).
    const Orlo::Transform::CCoordinateRelationship viewToProject(
        Orlo::S2DPoint(0, 0), Orlo::S2DPoint(100, 0), Orlo::S2DPoint(10, 0), Orlo::S2DPoint(110, 0), 0.0,
        Orlo::Transform::CCoordinateRelationship::EType(4));
    ASSERT_TRUE(gdc_->ViewToProjectRelationship(viewToProject));
    // Setting view-to-project also yields its inverse, and with data-to-project still the identity
    // both data-view matrices follow from it: data x 105 is view x 5, and back.
    EXPECT_NEAR(gdc_->GetMatrix(IGdc::ProjectToView).X(100, 0), 0, 1e-9);
    EXPECT_NEAR(gdc_->GetMatrix(IGdc::DataToView).X(105, 0), 5, 1e-9);
    EXPECT_NEAR(gdc_->GetMatrix(IGdc::ViewToData).X(5, 0), 105, 1e-9);

    const Orlo::Transform::CCoordinateRelationship identity;
    // The first rectangle has no width, so the call is refused even though both relationships are
    // valid.
    EXPECT_FALSE(gdc_->DataToDeviceRelationship(identity, identity, {0, 0, 0, 10}, {0, 0, 10, 10}));
    ASSERT_TRUE(gdc_->DataToDeviceRelationship(identity, identity, {0, 0, 5, 5}, {0, 0, 10, 10}));
    // The rectangles do not scale the result: 5 to 10 would send 7 to 14, but the two identity
    // relationships leave it at 7.
    EXPECT_NEAR(gdc_->GetMatrix(IGdc::DataToDevice).X(7, 0), 7, 1e-9);
    EXPECT_EQ(gdc_->DeviceRect().x2, 10);  // rectangles stay those of the last view-to-device call
}

TEST_F(GdcTest, ContextCopiesShareMatrices) {
    // Created from the same resource but not copied, this context shows that only copying shares
    // the matrices.
    auto second = resource_->CreateGdc();
    Orlo::Testing::CRecordingGdc copy(static_cast<const Orlo::Testing::CRecordingGdc&>(*gdc_));
    // Ten view units become twenty device units, so the shared data-to-device matrix now doubles
    // x.
    copy.ViewToDeviceRelationship({0, 0, 10, 10}, {0, 0, 20, 20});
    EXPECT_EQ(gdc_->GetMatrix(IGdc::DataToDevice).X(1, 0), 2);  // shared record
    // This context never had a view-to-device call of its own, so it still reports its starting
    // rectangle and not the copy's 20.
    EXPECT_EQ(gdc_->DeviceRect().x2, 10);                       // own rectangle
    EXPECT_EQ(second->GetMatrix(IGdc::DataToDevice).X(1, 0), 1);
}

TEST_F(GdcTest, LineCreationIsLoggedOnce) {
    std::ostringstream log;
    Orlo::SetDebugOutput(&log);
    auto a = resource_->Line(5);
    auto b = resource_->Line(5);
    EXPECT_EQ(a, b);
    // After the release the number is free again, so the next request creates a line anew and logs
    // a second time.
    resource_->Release(5);
    auto c = resource_->Line(5);
    // Detaches the stream while it still exists; log is local to this test and must not be written
    // to afterwards.
    Orlo::SetDebugOutput(nullptr);
    const std::string text = log.str();
    // Position 0 means that the log begins with this text, with nothing written ahead of it.
    EXPECT_EQ(text.find("Orlo::Gdc::IGdcResource::Line(5) CreateLine() = "), 0u);
    size_t lines = 0;
    for (char ch : text) lines += ch == '\n';
    EXPECT_EQ(lines, 2u);
}

TEST_F(GdcTest, SetStyleAndOpacityRegisterStyles) {
    Orlo::DB::SLineSettings s;
    s.line_style = 2;
    s.line_weight = 3;
    // The lowest byte is red, then green, blue and alpha, so this colour is pure blue with alpha
    // 128/255.
    s.line_color = 0x80FF0000;  // bytes 0, 0, 255, 128
    s.marker_style = 5;
    s.marker_size = 9;
    s.marker_color = 0x0000FF;
    // The sign is dropped and the value is taken in tenths: -120 gives a text size of 12.
    s.font_size = -120;
    s.font_style = 3;
    gdc_->SetStyle(7, s);
    EXPECT_TRUE(resource_->HasLine(7));
    EXPECT_TRUE(resource_->HasMarker(7));
    EXPECT_TRUE(resource_->HasText(7));
    // SetStyle registers a line, a marker and a text under the number, but no bitmap; that appears
    // only with SetOpacity below.
    EXPECT_FALSE(resource_->HasBitmap(7));
    auto line = gdc_->GetLineStyle(7);
    EXPECT_EQ(line->StrokeStyle(), Orlo::Gdc::StrokeDot);
    EXPECT_EQ(line->Weight(), 3.0f);
    EXPECT_EQ(line->Red(), 0.0f);
    EXPECT_EQ(line->Blue(), 1.0f);
    EXPECT_FLOAT_EQ(line->Alpha(), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(line->Opacity(), 128.0f / 255.0f);
    auto marker = gdc_->GetMarkerStyle(7);
    EXPECT_EQ(marker->MarkerStyle(), Orlo::DB::MarkerTriangleUp);
    EXPECT_EQ(marker->SizeX(), 9);
    EXPECT_EQ(marker->BorderColor()[0], 1.0f);
    EXPECT_EQ(gdc_->GetTextStyle(7)->Size(), 12.0f);
    const auto fonts = resource_->Calls("Font");
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].values, (std::vector<double>{0, 0, 0, 0, 0}));  // style 3: weight 0, no effects

    // A plain colour (fourth byte 0) is opaque; an unknown stroke style keeps the previous one.
    s.line_color = 0x00FF0000;
    s.line_style = 9;
    gdc_->SetStyle(line, s);
    EXPECT_EQ(line->Alpha(), 1.0f);
    EXPECT_EQ(line->StrokeStyle(), Orlo::Gdc::StrokeDot);

    gdc_->SetOpacity(7, 0.5f);
    EXPECT_TRUE(resource_->HasBitmap(7));
    EXPECT_EQ(gdc_->GetBitmap(7)->Opacity(), 0.5f);
    // The pointer fetched earlier sees the new opacity, so the number and the pointer refer to one
    // and the same line.
    EXPECT_EQ(line->Alpha(), 0.5f);
    gdc_->DeleteIDs(7);
    EXPECT_FALSE(resource_->HasLine(7));
}

TEST_F(GdcTest, FontStylesAndFaceName) {
    struct Case {
        int style;
        std::vector<double> expect;  // weight, italic, underline, strike-out, height
    };
    // The style is compared as a whole number, not as a set of bits: 12 is 4 + 8 but gives neither
    // underline nor strike-out. Styles other than 0 and 1 leave the weight at 0.
    const Case cases[] = {{0, {400, 0, 0, 0, 0}}, {1, {700, 0, 0, 0, 0}}, {2, {0, 1, 0, 0, 0}},
                          {4, {0, 0, 1, 0, 0}},   {8, {0, 0, 0, 1, 0}},   {12, {0, 0, 0, 0, 0}}};
    auto text = gdc_->CreateText();
    Orlo::DB::SLineSettings s;
    std::fill(std::begin(s.font_name), std::end(s.font_name) - 1, 'F');  // 127 characters
    for (const auto& c : cases) {
        s.font_style = c.style;
        // Each SetStyle records a Font call, so the earlier ones must go for the count of one to
        // hold.
        resource_->calls.clear();
        gdc_->SetStyle(text, s);
        const auto fonts = resource_->Calls("Font");
        ASSERT_EQ(fonts.size(), 1u);
        EXPECT_EQ(fonts[0].values, c.expect) << c.style;
        // Of the 127 characters only the first 31 reach the font.
        EXPECT_EQ(fonts[0].text, std::string(31, 'F'));
    }
}

TEST_F(GdcTest, RangeDraws) {
    auto line = gdc_->CreateLineStyle();
    std::vector<Orlo::Position<double>> none;
    // An empty range must not even open a run: neither BeginDraw nor EndDraw is recorded.
    gdc_->Draw(*line, Orlo::PathIterator(none.cbegin()), Orlo::PathIterator(none.cend()));
    EXPECT_TRUE(resource_->calls.empty());

    std::vector<Orlo::Position<double>> path{{0, 0, 1, kMetre}, {1, 0, 2, kMetre}, {1, 1, 3, kMetre}};
    gdc_->Draw(*line, Orlo::PathIterator(path.cbegin()), Orlo::PathIterator(path.cend()));
    std::vector<std::string> ops;
    for (const auto& c : resource_->calls) ops.push_back(c.op);
    EXPECT_EQ(ops, (std::vector<std::string>{"BeginDraw", "DrawLine", "DrawLine", "EndDraw"}));
    EXPECT_EQ(Values(resource_->Calls("DrawLine")),
              (std::vector<std::vector<double>>{{0, 0, 1, 1, 0, 2}, {1, 0, 2, 1, 1, 3}}));

    resource_->calls.clear();
    // The same points again, this time behind shared pointers to the position interface, to cover
    // the second kind of iterator.
    std::vector<std::shared_ptr<Orlo::IPosition>> shared;
    for (const auto& p : path) shared.push_back(std::make_shared<Orlo::Position<double>>(p));
    auto marker = gdc_->CreateMarkerStyle();
    gdc_->Draw(*marker, Orlo::PositionIterator(shared.cbegin()), Orlo::PositionIterator(shared.cend()));
    // A marker is drawn at each point, where the line made only two segments from the same three.
    EXPECT_EQ(resource_->Calls("DrawMarker").size(), 3u);
}

}  // namespace
