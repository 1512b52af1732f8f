// The colour image of a line view: the render of a generated line against a stored picture, the
// reduction of long ranges to about the display's width, the colour map read again only when it
// changed, and the names and files that give no map.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/line_viewer/settings/colour_map_rep.h"
#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/settings/tests/render_compare.h"
#include "apps/line_viewer/settings/view_param.h"
#include "apps/viewer_common/core/colour_map_file.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "legacy_chain/process_toolbox.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/test_paths.h"

namespace {

namespace fs = std::filesystem;
using Orlo::ORLOCBitmap;
using Trevan::CColourMapRep;
using Trevan::CViewParam;
using Trevan::SImageRect;

/// Dewow and AGC over a line shown in bone.cmp, bipolar, sensitivity 100 and contrast 20.
CViewParam Settings() {
    CViewParam p;
    p.settings.colourMap = "bone.cmp";
    p.settings.bipolarMode = true;
    p.settings.sensitivity = 100;
    p.settings.contrast = 20;
    p.settings.currentVelocity.Set(0.1, Orlo::UNIT_TYPE::METER);
    p.processing.dewow = 1;
    p.processing.processEntry = "AGC@@@";
    p.processing.entries = {{"AGC@@@", {"WINDOW=1.5\nMAXGN@=500"}, 0}};
    return p;
}

class ColourMapRepTest : public ::testing::Test {
protected:
    void Open(uint32_t traces, uint32_t samples) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = traces;
        o.samples = samples;
        o.noise = 0;
        Orlo::Testing::WriteSyntheticLine(dir_ / "LINE", o);
        ASSERT_EQ(line_.Load((dir_ / "LINE").string()), 0);
        proc_.SetDataSource(&line_);
    }
    CColourMapRep Rep(const fs::path& folder) {
        return CColourMapRep(proc_, folder, [this](const Trevan::SBox& box) {
            messages_.push_back(box.text);
            return Trevan::kBoxOk;
        });
    }
    static fs::path ProgramData() { return Orlo::Testing::SourceDir() / "apps" / "project_manager" / "data"; }

    Orlo::Testing::ScratchDir dir_{"trevan-colour-image"};
    Trevan::CRawGprLine line_;
    Trevan::SDisplayProcessing proc_;
    std::vector<std::string> messages_;
};

TEST_F(ColourMapRepTest, TheGeneratedLineRendersAsStored) {
    Open(200, 256);
    CViewParam params = Settings();
    CColourMapRep rep = Rep(ProgramData());
    ORLOCBitmap bitmap;
    SImageRect rect{0, 800, 199, 255};
    ASSERT_TRUE(rep.GetImage(&bitmap, &params, &rect));
    ASSERT_EQ(bitmap.GetBitmap()->size(), QSize(200, 256));
    EXPECT_FALSE(proc_.ReducedImage());
    const QImage shown = bitmap.GetBitmap()->scaled(800, 600, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Within a fuzz of 8 in each channel, at most one pixel in 200 may differ.
    const long long error = Trevan::Testing::CompareWithReference(shown, "colour_image_bone.png", 8);
    EXPECT_GE(error, 0) << "no stored picture";
    EXPECT_LE(error, 800 * 600 / 200);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(ColourMapRepTest, LongRangesAreAveragedToAboutTheDisplayWidth) {
    struct SCase {
        int traces, pixels, m;
    };
    for (const SCase c : {SCase{40000, 1000, 2000}, SCase{40000, 20000, 20000}, SCase{40000, 6000, 10000},
                          SCase{12001, 800, 1600}, SCase{4, 0, 1}})
        EXPECT_EQ(CColourMapRep::ReducedWidth(c.traces, c.pixels), c.m) << c.traces << " " << c.pixels;

    Open(12002, 8);
    CViewParam params = Settings();
    CColourMapRep rep = Rep(ProgramData());
    ORLOCBitmap direct;
    SImageRect rect{0, 800, 12000, 7};
    ASSERT_TRUE(rep.GetImage(&direct, &params, &rect));
    EXPECT_EQ(direct.GetBitmap()->width(), 12001);
    EXPECT_FALSE(proc_.ReducedImage());
    const auto colourAt = [](const ORLOCBitmap& b, int x, int y) {
        const QRgb p = b.GetBitmap()->pixel(x, y);
        return uint32_t(qRed(p)) | uint32_t(qGreen(p)) << 8 | uint32_t(qBlue(p)) << 16;
    };
    int16_t value = 0;
    for (const int t : {0, 5000, 12000})
        for (const int s : {0, 4, 7}) {
            ASSERT_TRUE(proc_.GetDisplaySample(value, params, t, s));
            EXPECT_EQ(colourAt(direct, t, s), rep.ColourMap()->MapColour(value)) << t << " " << s;
        }

    ORLOCBitmap reduced;
    rect = {0, 800, 12001, 7};
    ASSERT_TRUE(rep.GetImage(&reduced, &params, &rect));
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.width, 1600);
    EXPECT_EQ(reduced.GetBitmap()->size(), QSize(1601, 8));
    EXPECT_TRUE(proc_.ReducedImage());
    // Each reduced trace is the mean of its group of about 7.5 traces, drawn through the same map.
    const ClvrDataView& d = proc_.GetDisplayData(params, false)->view;
    const ClvrDataView& r = proc_.ReducedBuffer().view;
    ASSERT_EQ(r.axes[0].last, 1600);
    const auto at = [](const ClvrDataView& v, int t, int s) {
        return *reinterpret_cast<const int16_t*>(static_cast<const char*>(v.data) +
                                                 intptr_t(t) * v.axes[0].stride +
                                                 intptr_t(s) * v.axes[1].stride);
    };
    for (const int s : {0, 3, 7}) {
        double sum = 0;
        for (int t = 0; t < 7; ++t) sum += at(d, t, s);
        EXPECT_NEAR(at(r, 0, s), sum / 7, 1.0) << s;
        EXPECT_EQ(colourAt(reduced, 0, s), rep.ColourMap()->MapColour(at(r, 0, s)));
    }
    // The next reduction of the same shape keeps the buffer's storage.
    const void* storage = r.data;
    rect = {0, 800, 12001, 7};
    ASSERT_TRUE(rep.GetImage(&reduced, &params, &rect));
    EXPECT_EQ(proc_.ReducedBuffer().view.data, storage);
    // The chain ran once for all of these; the map was read once.
    EXPECT_EQ(proc_.RunCount(), 1);
    EXPECT_EQ(rep.MapReads(), 1);
}

TEST(ColourMapRepAverage, TracesAverageAsTheChainsReductionDoes) {
    // Traces on axis 0 with their samples side by side, values spread over the whole 16-bit range.
    const auto buffer = [](int traces, int samples, bool fill) {
        ClvrDataPtr p;
        CdpClear(&p);
        CdpAllocate(&p, 2, 0, samples - 1, 0, traces - 1, 0, 0, 1);
        CdpSwapAxes(&p, 0, 1);
        auto* d = static_cast<int16_t*>(p.view.data);
        for (int i = 0; fill && i < traces * samples; ++i)
            d[i] = int16_t((int64_t(i) * 7919 + int64_t(i / 3) * 104729) % 65535 - 32767);
        return p;
    };
    struct SCase {
        int in, out;
    };
    for (const SCase c : {SCase{12002, 1601}, SCase{100, 7}, SCase{101, 100}, SCase{64, 64}, SCase{50, 13}}) {
        ClvrDataPtr in = buffer(c.in, 9, true), ours = buffer(c.out, 9, false),
                    chains = buffer(c.out, 9, false);
        ASSERT_EQ(CColourMapRep::AverageTraces(ours, in), 0) << c.in;
        ASSERT_GE(CCdpProcessToolbox::CdpAverageReduction(chains, in, 0), 0) << c.in;
        EXPECT_EQ(std::memcmp(ours.view.data, chains.view.data, size_t(c.out) * 9 * 2), 0)
            << c.in << " " << c.out;
        CdpRelease(&in);
        CdpRelease(&ours);
        CdpRelease(&chains);
    }
    ClvrDataPtr small = buffer(5, 9, true), large = buffer(6, 9, false);
    EXPECT_EQ(CColourMapRep::AverageTraces(large, small), -1);
    CdpRelease(&small);
    CdpRelease(&large);
}

TEST_F(ColourMapRepTest, TheMapIsReadAgainOnlyWhenItChanged) {
    Open(20, 32);
    fs::create_directories(dir_ / "program" / "COLMAP");
    const fs::path file = dir_ / "program" / "COLMAP" / "two.cmp";
    std::ofstream(file) << "two\n0,0,0\n1,1,1\n";
    CViewParam params = Settings();
    params.settings.colourMap = "two.cmp";
    CColourMapRep rep = Rep(dir_ / "program");
    ORLOCBitmap bitmap;
    SImageRect rect{0, 100, 19, 31};
    ASSERT_TRUE(rep.GetImage(&bitmap, &params, &rect));
    // A sensitivity step draws again with the same map and the same processed line.
    params.settings.sensitivity = 50;
    ASSERT_TRUE(rep.GetImage(&bitmap, &params, &rect));
    EXPECT_EQ(rep.ColourMap()->Sensitivity(), 50);
    EXPECT_EQ(rep.MapReads(), 1);
    EXPECT_EQ(proc_.RunCount(), 1);
    std::ofstream(file) << "three\n0,0,0\n0,1,0\n1,1,1\n";
    ASSERT_TRUE(rep.GetImage(&bitmap, &params, &rect));
    EXPECT_EQ(rep.MapReads(), 2);
    EXPECT_EQ(rep.ColourMap()->Description(), "three");
    // Unipolar: every sample at or below 0 is the first colour.
    params.settings.bipolarMode = false;
    params.settings.sensitivity = 100;
    ASSERT_TRUE(rep.LoadColourSettings(params) == false);
    EXPECT_EQ(rep.ColourMap()->MapColour(0), 0u);
    EXPECT_EQ(rep.ColourMap()->MapColour(-20000), 0u);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(ColourMapRepTest, NamesOutsideTheFolderAndMissingFilesGiveNoImageAndOneMessage) {
    Open(20, 32);
    fs::create_directories(dir_ / "program" / "COLMAP");
    std::ofstream(dir_ / "outside.cmp") << "outside\n0,0,0\n1,1,1\n";
    CColourMapRep rep = Rep(dir_ / "program");
    for (const char* name : {"../../outside.cmp", "missing.cmp"}) {
        CViewParam params = Settings();
        params.settings.colourMap = name;
        messages_.clear();
        ORLOCBitmap bitmap;
        SImageRect rect{0, 100, 19, 31};
        EXPECT_FALSE(rep.GetImage(&bitmap, &params, &rect)) << name;
        EXPECT_FALSE(rep.GetImage(&bitmap, &params, &rect)) << name;
        EXPECT_EQ(bitmap.GetBitmap(), nullptr);
        ASSERT_EQ(messages_.size(), 1u) << name;
        EXPECT_EQ(messages_[0].rfind("Unable to load colour map.\nFile ", 0), 0u) << messages_[0];
    }
    EXPECT_EQ(rep.MapReads(), 0);
}

// A map refused for its size (more colours than a map may hold) says why, once, and the section is
// drawn with the default map instead of with no colours at all.
TEST_F(ColourMapRepTest, AMapRefusedForItsSizeSaysWhyAndTheDefaultMapDraws) {
    Open(20, 32);
    const fs::path folder = dir_ / "program" / "COLMAP";
    fs::create_directories(folder);
    fs::copy_file(ProgramData() / "COLMAP" / Trevan::kDefaultColourMapName,
                  folder / Trevan::kDefaultColourMapName);
    {
        std::ofstream big(folder / "big.cmp");
        big << "too many colours\n";
        for (std::size_t i = 0; i <= Orlo::kMaxColourLines; ++i) big << "0.5,0.25,1\n";
    }
    CColourMapRep rep = Rep(dir_ / "program");
    CViewParam params = Settings();
    params.settings.colourMap = "big.cmp";
    ORLOCBitmap bitmap;
    SImageRect rect{0, 100, 19, 31};
    ASSERT_TRUE(rep.GetImage(&bitmap, &params, &rect));
    ASSERT_NE(bitmap.GetBitmap(), nullptr);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("a colour map holds at most 65536 colours"), std::string::npos)
        << messages_[0];
    // The default map's colours, the same as a line that names it draws with.
    CColourMapRep reference = Rep(dir_ / "program");
    CViewParam plain = Settings();
    plain.settings.colourMap = Trevan::kDefaultColourMapName;
    ORLOCBitmap expected;
    SImageRect same{0, 100, 19, 31};
    ASSERT_TRUE(reference.GetImage(&expected, &plain, &same));
    EXPECT_EQ(*bitmap.GetBitmap(), *expected.GetBitmap());
    // Drawn again: nothing more is said, and the file is not read again.
    ASSERT_TRUE(rep.GetImage(&bitmap, &params, &rect));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(rep.MapReads(), 1);
}

}  // namespace
