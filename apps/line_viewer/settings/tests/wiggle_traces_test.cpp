// Wiggle traces: lobes filled on the shaded side only, the amplitude scale from the number of curves
// drawn, the thinning to one curve every 3 pixels, the render of a generated line against a stored
// picture, and ranges that give no pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>
#include <vector>

#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/settings/tests/render_compare.h"
#include "apps/line_viewer/settings/view_conversions.h"
#include "apps/line_viewer/settings/wiggle_traces.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"

namespace {

using Trevan::SWigglePlot;

/// A buffer of traces (axis 0) of the given samples (axis 1).
class CBuffer {
public:
    explicit CBuffer(const std::vector<std::vector<int16_t>>& traces) {
        CdpClear(&p_);
        const int n = static_cast<int>(traces.size()), m = static_cast<int>(traces[0].size());
        CdpAllocate(&p_, 2, 0, m - 1, 0, n - 1, 0, 0, 1);
        CdpSwapAxes(&p_, 0, 1);
        auto* d = static_cast<int16_t*>(p_.view.data);
        for (int t = 0; t < n; ++t)
            for (int s = 0; s < m; ++s)
                d[t * m + s] = traces[static_cast<std::size_t>(t)][static_cast<std::size_t>(s)];
    }
    ~CBuffer() { CdpRelease(&p_); }
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;
    const ClvrDataPtr& Get() const { return p_; }

private:
    ClvrDataPtr p_;
};

/// The plot of every trace and sample of the buffer, sample s on row 10 s.
SWigglePlot Plot(const CBuffer& buffer, std::vector<double> x, int left, int right, int shade) {
    SWigglePlot plot;
    plot.data = &buffer.Get();
    plot.firstTrace = 0;
    plot.lastTrace = static_cast<int32_t>(x.size()) - 1;
    plot.firstSample = 0;
    plot.lastSample = buffer.Get().view.axes[1].last;
    plot.x = std::move(x);
    for (int s = 0; s <= plot.lastSample; ++s) plot.y.push_back(10 * s);
    plot.left = left;
    plot.right = right;
    plot.shade = shade;
    plot.colour = 0x0000FF;  // red
    return plot;
}

struct SDrawn {
    QImage image;
    int traces = 0;
};

SDrawn Draw(const SWigglePlot& plot, int width, int height) {
    SDrawn d{QImage(width, height, QImage::Format_RGB32), 0};
    d.image.fill(Qt::white);
    QPainter painter(&d.image);
    d.traces = Trevan::DrawWigglePlot(painter, plot);
    return d;
}

bool Inked(const QImage& image, int x, int y) {
    return image.pixel(x, y) != QColor(Qt::white).rgb();
}

TEST(WiggleTraces, OnlyTheShadedSidesLobesAreFilled) {
    // One trace over 100 pixels at factor 1.5: full scale is 150 pixels either side.
    const CBuffer one({{0, 0, 0, 8000, 16000, 8000, 0, -8000, -16000, -8000, 0, 0}});
    struct SCase {
        int shade;
        bool rightFilled, leftFilled;
    };
    for (const SCase c : {SCase{1, true, false}, SCase{0, false, true}, SCase{2, false, false}}) {
        const SDrawn d = Draw(Plot(one, {100.0}, 0, 100, c.shade), 200, 120);
        EXPECT_EQ(d.traces, 1);
        // The positive lobe reaches 100 + 16000 / 32767 x 150 = 173 at row 40 and closes on the zero
        // line at row 60; the negative one reaches 26 at row 80 and closes at row 100.
        EXPECT_TRUE(Inked(d.image, 173, 40)) << c.shade;
        EXPECT_TRUE(Inked(d.image, 26, 80)) << c.shade;
        EXPECT_EQ(Inked(d.image, 130, 40), c.rightFilled) << c.shade;
        EXPECT_EQ(Inked(d.image, 70, 80), c.leftFilled) << c.shade;
        EXPECT_FALSE(Inked(d.image, 180, 40)) << c.shade;
    }
}

TEST(WiggleTraces, AQuietTraceIsItsZeroLine) {
    const CBuffer quiet({std::vector<int16_t>(8, 0)});
    const SDrawn d = Draw(Plot(quiet, {10.0}, 0, 20, 1), 20, 80);
    for (int y = 0; y <= 70; ++y) EXPECT_TRUE(Inked(d.image, 10, y)) << y;
    for (int x : {9, 11}) EXPECT_FALSE(Inked(d.image, x, 35)) << x;
}

TEST(WiggleTraces, TheScaleFollowsTheCurvesDrawn) {
    // 100 traces 5 pixels apart over 500 pixels at factor 1.5: full scale is 7.5 pixels.
    std::vector<std::vector<int16_t>> traces(100, std::vector<int16_t>(6, 32767));
    const CBuffer full(traces);
    std::vector<double> x;
    for (int i = 0; i < 100; ++i) x.push_back(5 * i + 2.3);
    const SDrawn d = Draw(Plot(full, x, 0, 500, 2), 520, 60);
    EXPECT_EQ(d.traces, 100);
    // Trace 10 at 52.3 swings to floor(52.3 + 7.5) = 59.
    EXPECT_TRUE(Inked(d.image, 59, 25));
    EXPECT_FALSE(Inked(d.image, 58, 25));
    EXPECT_FALSE(Inked(d.image, 60, 25));

    // Traces a pixel apart: every fourth is drawn.
    std::vector<double> dense;
    for (int i = 0; i < 40; ++i) dense.push_back(i);
    const CBuffer forty(std::vector<std::vector<int16_t>>(40, std::vector<int16_t>(6, 0)));
    const SDrawn thin = Draw(Plot(forty, dense, 0, 40, 2), 40, 60);
    EXPECT_EQ(thin.traces, 10);
    EXPECT_TRUE(Inked(thin.image, 3, 25));
    EXPECT_FALSE(Inked(thin.image, 4, 25));
    EXPECT_TRUE(Inked(thin.image, 7, 25));
}

class WiggleLineTest : public ::testing::Test {
protected:
    void Open(uint32_t traces) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = 256;
        o.noise = 0;
        Orlo::Testing::WriteSyntheticLine(dir_ / "LINE", o);
        ASSERT_EQ(line_.Load((dir_ / "LINE").string()), 0);
        proc_.SetDataSource(&line_);
        params_.settings.currentVelocity.Set(0.1, Orlo::UNIT_TYPE::METER);
        params_.settings.wiggleTraceFactor = 1.5;
        params_.settings.wiggleTraceShade = 1;
        params_.processing.dewow = 1;
        params_.processing.processEntry = "AGC@@@";
        params_.processing.entries = {{"AGC@@@", {"WINDOW=1.5\nMAXGN@=500"}, 0}};
    }
    /// The whole line over 800 x 600: positions 0 .. (traces - 1) x 0.05 m, times 0 .. 90 ns.
    Trevan::SWiggleArea Whole(uint32_t traces) const {
        Trevan::SWiggleArea a;
        a.right = 800;
        a.bottom = 600;
        a.horizontal.Set(0, (traces - 1) * 0.05, Orlo::UNIT_TYPE::METER);
        a.line = a.horizontal;
        a.vertical.Set(0, 90, Orlo::UNIT_TYPE::METER);
        a.timeWindow = a.vertical;
        return a;
    }
    int Draw(QImage& image, const Trevan::SWiggleArea& area) {
        image = QImage(800, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        return Trevan::DrawWiggleTraces(painter, params_, proc_, conv_, area);
    }

    Orlo::Testing::ScratchDir dir_{"trevan-wiggles"};
    Trevan::CRawGprLine line_;
    Trevan::SDisplayProcessing proc_;
    Trevan::CViewParam params_;
    Trevan::CViewConversions conv_{params_, proc_};
};

TEST_F(WiggleLineTest, TheGeneratedLineRendersAsStored) {
    Open(100);
    QImage image;
    // 100 traces about 8 pixels apart: all drawn but the first, which lies within 3 pixels of the start.
    EXPECT_EQ(Draw(image, Whole(100)), 99);
    const long long error = Trevan::Testing::CompareWithReference(image, "wiggles_shade_right.png", 8);
    EXPECT_GE(error, 0) << "no stored picture";
    EXPECT_LE(error, 800 * 600 / 200);
}

TEST_F(WiggleLineTest, AfterAReducedColourImageTheReducedTracesAreDrawn) {
    Open(100);
    // Ten quiet reduced traces spread over the line's 4.95 m: one every 800 / 9 pixels.
    ClvrDataPtr& reduced = proc_.ReducedBuffer();
    CdpRelease(&reduced);
    ASSERT_TRUE(CdpAllocate(&reduced, 2, 0, 255, 0, 9, 0, 0, 1));
    CdpSwapAxes(&reduced, 0, 1);
    proc_.SetReducedImage(true);
    QImage image;
    // The first lies within 3 pixels of the start and is not drawn.
    EXPECT_EQ(Draw(image, Whole(100)), 9);
    for (const int trace : {1, 5, 8}) {
        const int x = static_cast<int>(trace * 800.0 / 9);
        EXPECT_TRUE(Inked(image, x, 300)) << trace;
        EXPECT_FALSE(Inked(image, x - 2, 300)) << trace;
    }
}

TEST_F(WiggleLineTest, RangesWithoutPixelsDrawNothing) {
    Open(100);
    const QImage blank = [] {
        QImage i(800, 600, QImage::Format_RGB32);
        i.fill(Qt::white);
        return i;
    }();
    struct SCase {
        const char* what;
        std::function<void(Trevan::SWiggleArea&)> change;
    };
    const SCase cases[] = {
        {"a time window after the last sample",
         [](Trevan::SWiggleArea& a) { a.timeWindow.Set(500, 600, Orlo::UNIT_TYPE::METER); }},
        {"a zero time range", [](Trevan::SWiggleArea& a) { a.vertical.Set(20, 20, Orlo::UNIT_TYPE::METER); }},
        {"a zero position range",
         [](Trevan::SWiggleArea& a) { a.horizontal.Set(1, 1, Orlo::UNIT_TYPE::METER); }},
    };
    for (const SCase& c : cases) {
        Trevan::SWiggleArea area = Whole(100);
        c.change(area);
        QImage image;
        EXPECT_EQ(Draw(image, area), 0) << c.what;
        EXPECT_EQ(image, blank) << c.what;
    }
}

TEST_F(WiggleLineTest, AOneTraceLineIsOneCurve) {
    Open(1);
    Trevan::SWiggleArea area = Whole(1);
    area.horizontal.Set(-0.5, 0.5, Orlo::UNIT_TYPE::METER);
    QImage image;
    EXPECT_EQ(Draw(image, area), 1);
}

}  // namespace
