// The viewers' colour map: table sizes and blends from files of a few colour lines, the values of a
// colour line, the failures, the mapping of sample values for the percentages and ranges, and the maps
// of a single entry or none.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/viewer_common/paint/colour_map.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"

namespace {

namespace fs = std::filesystem;
using Orlo::ORLOCBitmap;
using Trevan::CColourMap;

constexpr uint32_t kWhite = 0xFFFFFF;

// Gives each test its own scratch folder and helpers that write colour files into it. A map file
// here is a description line followed by one line per colour.
class TrevanColourMapTest : public ::testing::Test {
protected:
    // The running number keeps files of one test apart, so a case can hold several paths at once.
    // Binary mode stores the line ends as written, and the temporary stream is closed before the
    // path is returned.
    std::string Write(const std::string& text) {
        const fs::path path = dir_.path() / ("map" + std::to_string(++files_) + ".cmp");
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    /// A file of `n` colour lines shading from black to white.
    std::string Ramp(int n) {
        std::string text = "ramp\n";
        for (int i = 0; i < n; ++i) {
            // A single line has no ramp, and i / (n - 1) would divide by zero, so it gets the
            // middle grey 0.5.
            const double v = n == 1 ? 0.5 : static_cast<double>(i) / (n - 1);
            text += std::to_string(v) + ", " + std::to_string(v) + ", " + std::to_string(v) + "\r\n";
        }
        return Write(text);
    }

    /// A named pipe that nobody writes.
    std::string Fifo() {
        // The name is fixed, so a test can call this once; a second mkfifo on the same path would
        // fail.
        const fs::path path = dir_.path() / "pipe.cmp";
        EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
        return path.string();
    }
    static std::string Repeated(const std::string& line, std::size_t times) {
        std::string text;
        // Reserving matters for the case of five million lines of 14 characters, about 70 MB.
        text.reserve(line.size() * times);
        for (std::size_t i = 0; i < times; ++i) text += line;
        return text;
    }

    Orlo::Testing::ScratchDir dir_{"trevan-colour-map"};
    int files_ = 0;
};

TEST_F(TrevanColourMapTest, FewColourLinesSpreadOverTheWantedEntries) {
    struct SCase {
        int lines;
        int entries;
        int spacing;
    };
    // The spacing is 63 / (lines - 1) rounded up and the size is (lines - 1) * spacing + 1. For 11
    // lines, 6.3 becomes 7 and 10 * 7 + 1 = 71 entries; with 300 lines the spacing stays 1 and no
    // colour is dropped.
    for (const SCase c : {SCase{2, 64, 63}, SCase{10, 64, 7}, SCase{11, 71, 7}, SCase{12, 67, 6},
                          SCase{64, 64, 1}, SCase{300, 300, 1}}) {
        CColourMap map;
        ASSERT_EQ(map.LoadColourMap(Ramp(c.lines)), 0) << c.lines;
        ASSERT_EQ(map.LastIndex() + 1, c.entries) << c.lines;
        EXPECT_EQ(map.Description(), "ramp");
        const auto& table = map.Table();
        // Each file colour at its spacing, the entries between blended linearly, channel by channel.
        for (int i = 0; i < c.entries; ++i) {
            const int file = i / c.spacing, j = i % c.spacing;
            const double from = CColourMap::Channel(static_cast<double>(file) / (c.lines - 1));
            // The last entry falls exactly on the last file colour, with j == 0. Computing `to`
            // there would ask for a colour past the end of the ramp.
            const double to =
                j == 0 ? from : CColourMap::Channel(static_cast<double>(file + 1) / (c.lines - 1));
            // Adding 0.5 before floor rounds the blend to the nearest channel value, halves
            // upwards.
            const auto grey = static_cast<uint32_t>(
                std::floor(from + static_cast<double>(j) / c.spacing * (to - from) + 0.5));
            ASSERT_EQ(table[static_cast<std::size_t>(i)], grey | grey << 8 | grey << 16)
                << c.lines << " entry " << i;
        }
        EXPECT_EQ(table.back(), kWhite);
    }
    // Another wanted size.
    CColourMap map;
    // Three lines leave two gaps of 4, so 2 * 4 + 1 = 9 entries come out, one more than asked for.
    ASSERT_EQ(map.LoadColourMap(Ramp(3), 8), 0);
    EXPECT_EQ(map.LastIndex() + 1, 9);  // spacing ceil(7 / 2) = 4
}

TEST_F(TrevanColourMapTest, ColourLinesReadLikeNumbersOnZeroToOne) {
    CColourMap map;
    // Five colour lines for five wanted entries give spacing 1, so the table shows each line
    // unblended. A lone number is a grey (0.5 * 255 = 127.5, rounded to 128), values outside 0..1
    // are clamped, and the blank line counts as black. Text after a number is skipped, and the
    // blue missing from the last line is 0.
    ASSERT_EQ(map.LoadColourMap(Write("d\n0.5\n1.5, -0.2, 0.25\n\n0.1x,  0.2 junk ,0.3\n1e0,0\n"), 5), 0);
    const std::vector<uint32_t> expected{128 | 128 << 8 | 128 << 16, 255 | 0 << 8 | 64 << 16, 0,
                                         26 | 51 << 8 | 77 << 16, 255};
    EXPECT_EQ(map.Table(), expected);
}

TEST_F(TrevanColourMapTest, FailuresReportTheirTextAndEmptyTheName) {
    struct SCase {
        std::string path;
        int code;
        std::vector<std::string> texts;
    };
    // The texts are matched letter for letter, spelling included, so changing a message means
    // changing it here as well.
    const std::vector<SCase> cases{
        {Write("only a description\n"),
         -203,
         {"No RGB triplets found", "red, gree, and blue", "seperatred by commas"}},
        {Write(""), -203, {"No RGB triplets found"}},
        {(dir_.path() / "none.cmp").string(),
         -201,
         {"An error occurred opening colour map file: \n", "none.cmp"}},
        // A pipe nobody writes is not waited on; a folder is no map either.
        {Fifo(), -201, {"An error occurred opening colour map file: \n", "Error = 22"}},
        {dir_.path().string(), -201, {"Error = 22"}},
        // Five million colour lines, refused before they are read.
        {Write("huge\n" + Repeated("0.5, 0.5, 0.5\n", 5000000)),
         -204,
         {"Too large: a colour map holds at most 65536 colours", "seperatred"}},
        // One line more than a map may hold, in a file within the size bound.
        {Write("long\n" + Repeated("0,0,0\n", 65537)), -204, {"65536"}}};
    for (const SCase& c : cases) {
        CColourMap map;
        const std::string good = Ramp(2);
        // A good map is loaded first so that the empty name checked below proves the failure
        // cleared it, and not that it was never set.
        ASSERT_EQ(map.LoadColourMap(good), 0);
        EXPECT_EQ(map.GetMapName(), good);
        // The prefix shows that the message is appended to the caller's string, which may already
        // hold earlier errors.
        std::string errors = "before:";
        std::vector<std::string> shown;
        EXPECT_EQ(map.LoadColourMap(c.path, 0, &errors, [&](const std::string& t) { shown.push_back(t); }),
                  c.code);
        EXPECT_TRUE(map.GetMapName().empty());
        // An assertion, because the lines below index shown[0]. The callback has to be called
        // exactly once, with the same text that was appended.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(errors, "before:" + shown[0]);
        for (const std::string& t : c.texts) EXPECT_NE(shown[0].find(t), std::string::npos) << t;
    }
}

TEST_F(TrevanColourMapTest, ValuesMapThroughThePercentagesAndTheRange) {
    CColourMap map;
    ASSERT_EQ(map.LoadColourMap(Ramp(64)), 0);
    map.SetDataValueRange(-32768, 32767);
    // With sensitivity 100 and contrast 0, -16384 lies halfway down the lower ramp and takes entry
    // 16 of 0..32. At sensitivity 0 the centre band spans the whole range, so even both extremes
    // take entry 32.
    struct SCase {
        int sensitivity;
        int contrast;
        int value;
        int index;
    };
    // Sensitivity 100, contrast 0: the ramps span the range, 0 is the middle entry 32.
    // Sensitivity 50: -16384..16384 is the centre band.
    // Contrast 100: the ramps collapse onto the band's edges.
    const SCase cases[] = {
        {100, 0, 0, 32},      {100, 0, -32768, 0},  {100, 0, 32767, 63}, {100, 0, -1, 31},
        {100, 0, 1, 32},      {100, 0, -16384, 16}, {50, 0, -16384, 32}, {50, 0, 16384, 32},
        {50, 0, 0, 32},       {50, 0, -16385, 31},  {50, 0, 16385, 32},  {50, 0, -32768, 0},
        {50, 100, -16385, 0}, {50, 100, 16385, 63}, {0, 0, 32767, 32},   {0, 0, -32768, 32}};
    for (const SCase& c : cases) {
        // AdjustPercentages takes pointers and may write back through them, so it gets copies and
        // not the constant case.
        int s = c.sensitivity, k = c.contrast;
        map.AdjustPercentages(&s, &k, false);
        EXPECT_EQ(map.MapIndex(c.value), c.index) << c.sensitivity << "/" << c.contrast << " " << c.value;
    }

    // Unipolar: 0 and every negative value take the first entry.
    map.AdjustPercentages(nullptr, nullptr, false);
    int s = 100, k = 0;
    map.AdjustPercentages(&s, &k, false);
    // The range changes after the percentages, so the mapping has to follow a new range without
    // another AdjustPercentages call.
    map.SetDataValueRange(0, 32767);
    EXPECT_EQ(map.ZeroIndex(), 0);
    for (const int v : {0, -1, -32768}) EXPECT_EQ(map.MapIndex(v), 0) << v;
    EXPECT_EQ(map.MapIndex(32767), 63);
    EXPECT_EQ(map.MapColour(32767), kWhite);
}

TEST_F(TrevanColourMapTest, SymmetricSliceRangeMapsOntoSixtyFourEntries) {
    CColourMap map;
    ASSERT_EQ(map.LoadColourMap(Ramp(2)), 0);
    // This range is one value shorter at the bottom than -32768..32767, which moves the entry of
    // zero from 32 to 31.
    map.SetDataValueRange(-32767, 32767);
    struct SCase {
        int sensitivity;
        int contrast;
        int value;
        int index;
    };
    // At 50/50 the band -16383..16384 takes the zero entry, and the ramps end at -24575 and 24576.
    const SCase cases[] = {{100, 0, -32767, 0},  {100, 0, -16000, 16}, {100, 0, 0, 31},
                           {100, 0, 16000, 47},  {100, 0, 32767, 63},  {100, 0, 1, 32},
                           {50, 50, -16383, 31}, {50, 50, 16384, 31},  {50, 50, -20000, 17},
                           {50, 50, 16385, 32},  {50, 50, -24575, 0},  {50, 50, 24576, 63},
                           {50, 50, -24574, 0},  {50, 50, 24575, 63}};
    // As an example at 50/50, the lower ramp runs from -24575 to -16383, 8192 values. -20000 lies
    // 4575 values up, 0.56 of the way from entry 0 to 31, which gives 17.
    for (const SCase& c : cases) {
        map.AdjustPercentages(c.sensitivity, c.contrast, false);
        EXPECT_EQ(map.MapIndex(c.value), c.index) << c.sensitivity << "/" << c.contrast << " " << c.value;
    }
}

TEST_F(TrevanColourMapTest, NamedMapIsFoundInItsFolderOrFallsBack) {
    const fs::path folder = dir_.path() / "COLMAP";
    fs::create_directories(folder);
    const auto put = [&](const std::string& file, const std::string& text) {
        std::ofstream(folder / file, std::ios::binary) << text;
    };
    // The mixed case of the names is deliberate test data: Ocean.CMP is asked for as ocean.cmp,
    // and Alpha.cmp comes first in the folder whether or not the sorting minds case.
    put("Ocean.CMP", "ocean\n0,0,1\n0,1,1\n");
    put("jet.cmp", "jet\n0,0,0.5\n1,0,0\n");
    put("Alpha.cmp", "first\n1,1,1\n0,0,0\n");
    put("single.cmp", "single\n0.5\n");
    // A valid map, so that reading jet.cmp instead shows the path was refused and not that the
    // file was unusable.
    std::ofstream(dir_.path() / "outside.cmp") << "outside\n0,0,0\n1,1,1\n";
    struct SCase {
        std::string name;
        std::string fallback;
        std::string read;
    };
    const SCase cases[] = {
        {"ocean.cmp", "jet.cmp", "Ocean.CMP"},     // found ignoring case
        {"missing.cmp", "jet.cmp", "jet.cmp"},     // the fallback
        {"../outside.cmp", "jet.cmp", "jet.cmp"},  // never outside the folder
        {"ocean", "JET.cmp", "jet.cmp"},           // not a map name
        {"missing.cmp", "none.cmp", "Alpha.cmp"}   // the first map by name
    };
    // Falling back still counts as success: the result is 0 and only GetMapName tells which file
    // was read. Each of these maps has two colours, hence 64 entries.
    for (const SCase& c : cases) {
        CColourMap map;
        EXPECT_EQ(map.LoadColourMapFrom(folder.string(), c.name, c.fallback), 0) << c.name;
        EXPECT_EQ(map.GetMapName(), (folder / c.read).string()) << c.name;
        EXPECT_EQ(map.LastIndex() + 1, 64) << c.name;
    }

    // One colour has no ramp: refused, the table kept.
    CColourMap map;
    // Loaded first so there is a table to keep. LoadColourMap itself accepts a one-colour file, as
    // OneEntryOrNoneStaysInsideTheTable shows; the refusal belongs to loading from a folder.
    ASSERT_EQ(map.LoadColourMapFrom(folder.string(), "jet.cmp", "jet.cmp"), 0);
    const std::vector<uint32_t> before = map.Table();
    std::string errors;
    EXPECT_EQ(map.LoadColourMapFrom(folder.string(), "single.cmp", "jet.cmp", 0, &errors), -203);
    EXPECT_EQ(map.Table(), before);
    // The table survives but the name does not, so an empty name does not mean an empty table.
    EXPECT_TRUE(map.GetMapName().empty());
    EXPECT_NE(errors.find("No RGB triplets found"), std::string::npos);

    // A folder without maps and a folder that does not exist return the same code, -201; only the
    // message tells them apart. The null error string shows that the callback works without one.
    const fs::path empty = dir_.path() / "empty";
    fs::create_directories(empty);
    std::vector<std::string> shown;
    const auto show = [&](const std::string& t) { shown.push_back(t); };
    EXPECT_EQ(map.LoadColourMapFrom(empty.string(), "jet.cmp", "jet.cmp", 0, nullptr, show), -201);
    EXPECT_EQ(
        map.LoadColourMapFrom((dir_.path() / "nowhere").string(), "jet.cmp", "jet.cmp", 0, nullptr, show),
        -201);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("Error = 2"), std::string::npos);
    EXPECT_NE(shown[1].find("could not open directory"), std::string::npos);
}

TEST_F(TrevanColourMapTest, PercentagesClampAndAreWrittenBack) {
    CColourMap map;
    int s = 90, k = 20;
    map.AdjustPercentages(&s, &k, false);
    // With true as the last argument the values are changes, not new settings: 90 + 30 = 120 is
    // clamped to 100 and 20 - 50 = -30 to 0. The clamped results, not the changes, come back in s
    // and k.
    s = 30;
    k = -50;
    map.AdjustPercentages(&s, &k, true);
    EXPECT_EQ(s, 100);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(map.Sensitivity(), 100);
    EXPECT_EQ(map.Contrast(), 0);
    // With false the value is taken as it is, and -5 is clamped to 0. A null pointer is accepted
    // for the percentage the caller does not want to set.
    int only = -5;
    map.AdjustPercentages(&only, nullptr, false);
    EXPECT_EQ(only, 0);
    EXPECT_EQ(map.Contrast(), 0);
}

TEST_F(TrevanColourMapTest, OneEntryOrNoneStaysInsideTheTable) {
    // A map that was never loaded answers -1 as the index, which must not be used on the table,
    // and black as the colour.
    CColourMap empty;
    EXPECT_EQ(empty.MapIndex(0), -1);
    EXPECT_EQ(empty.MapColour(1234), 0u);

    CColourMap one;
    ASSERT_EQ(one.LoadColourMap(Write("one\n0, 1, 0\n")), 0);
    ASSERT_EQ(one.LastIndex(), 0);
    // One entry has no middle, so ZeroIndex is -1 here, yet MapColour must still give the single
    // colour for negative, zero and positive values.
    EXPECT_EQ(one.ZeroIndex(), -1);
    one.SetDataValueRange(-32768, 32767);
    for (const int v : {-32768, -1, 0, 1, 32767}) EXPECT_EQ(one.MapColour(v), 0xFF00u) << v;

    // The bar of a one-entry map is that colour; a bar of one pixel is left as it was.
    ORLOCBitmap bar;
    ASSERT_EQ(bar.Create(nullptr, 4, 2), 0);
    one.DrawColourBar(&bar);
    // The mask drops the alpha byte. Green sits in the middle byte of both a colour word and a
    // QRgb, so no channel swap is needed.
    EXPECT_EQ(bar.GetBitmap()->pixel(3, 1) & 0xFFFFFFu, 0x00FF00u);
    ORLOCBitmap thin;
    ASSERT_EQ(thin.Create(nullptr, 1, 3), 0);
    one.DrawColourBar(&thin);
    // White is what Create filled in, which shows that nothing was drawn.
    EXPECT_EQ(thin.GetBitmap()->pixel(0, 0) & 0xFFFFFFu, 0xFFFFFFu);
    one.DrawColourBar(nullptr);
}

TEST_F(TrevanColourMapTest, ColourBarRunsFromMinimumToMaximum) {
    CColourMap map;
    ASSERT_EQ(map.LoadColourMap(Ramp(2)), 0);
    map.SetDataValueRange(-32768, 32767);
    ORLOCBitmap bar;
    // As many columns as the map has entries. The ramp is grey, so the order of red and blue does
    // not matter in the comparisons.
    ASSERT_EQ(bar.Create(nullptr, 64, 3), 0);
    map.DrawColourBar(&bar);
    const QImage& image = *bar.GetBitmap();
    EXPECT_EQ(image.pixel(0, 2) & 0xFFFFFFu, 0u);
    EXPECT_EQ(image.pixel(63, 0) & 0xFFFFFFu, 0xFFFFFFu);
    for (int x = 1; x < 64; ++x) EXPECT_GE(qGray(image.pixel(x, 1)), qGray(image.pixel(x - 1, 1))) << x;
}

TEST_F(TrevanColourMapTest, VerticalColourBarRunsDownFromMinimum) {
    CColourMap map;
    ASSERT_EQ(map.LoadColourMap(Ramp(2)), 0);
    map.SetDataValueRange(-32767, 32767);
    ORLOCBitmap bar;
    ASSERT_EQ(bar.Create(nullptr, 3, 64), 0);
    map.DrawColourBar(&bar, true);
    const QImage& image = *bar.GetBitmap();
    for (int y = 0; y < 64; ++y) {
        // Spreads the 64 rows evenly over the range and rounds to the nearest value: row 0 gives
        // floor(-32766.5) = -32767, row 63 gives floor(32767.5) = 32767.
        const int value = static_cast<int>(std::floor(-32767 + 0.5 + y * 65534.0 / 63));
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(image.pixel(x, y) & 0xFFFFFFu, map.MapColour(value)) << x << "," << y;
    }
    // Guards the loop above, which would also pass if every value had the same colour.
    EXPECT_NE(map.MapColour(-32767), map.MapColour(32767));
}

TEST_F(TrevanColourMapTest, TheProgramsMapsLoad) {
    // Reads the maps installed with the program, not scratch files, so the test needs that folder
    // in place. Each map must give 256 entries.
    const fs::path folder = Orlo::Testing::ProgramDir() / "COLMAP";
    for (const char* name : {"bone.cmp", "gray.cmp", "bwr.cmp", "seismic.cmp", "jet.cmp"}) {
        CColourMap map;
        ASSERT_EQ(map.LoadColourMap((folder / name).string()), 0) << name;
        EXPECT_EQ(map.LastIndex(), 255) << name;
    }
}

}  // namespace

namespace {

/// A buffer of `traces` x `samples` (traces on axis 0, a trace's samples side by side) filled by f.
template <class F>
ClvrDataPtr Buffer(int traces, int samples, F f) {
    // The caller owns the buffer and hands it to CdpRelease when done. Sample s of trace t is at t
    // * samples + s, so with 4 samples, sample 3 of trace 2 is element 11.
    ClvrDataPtr p;
    CdpClear(&p);
    CdpAllocate(&p, 2, 0, samples - 1, 0, traces - 1, 0, 0, 1);
    CdpSwapAxes(&p, 0, 1);
    auto* d = static_cast<int16_t*>(p.view.data);
    for (int t = 0; t < traces; ++t)
        for (int s = 0; s < samples; ++s) d[t * samples + s] = f(t, s);
    return p;
}

// Reorders a QRgb, which holds blue lowest, into the colour word with red lowest that MapColour
// returns. A pure blue pixel thus reads 0xFF0000.
uint32_t Pixel(const ORLOCBitmap& b, int x, int y) {
    const QRgb p = b.GetBitmap()->pixel(x, y);
    return uint32_t(qRed(p)) | (uint32_t(qGreen(p)) << 8) | (uint32_t(qBlue(p)) << 16);
}

TEST_F(TrevanColourMapTest, DataIsDrawnColumnByColumnWithinTheBuffer) {
    CColourMap map;
    ASSERT_EQ(map.LoadColourMap(Ramp(2)), 0);
    map.SetDataValueRange(-32768, 32767);
    // The values run from -20000 to 20003, inside int16_t, and rise with the trace, so a swapped
    // axis or a shifted column shows up as a wrong colour.
    ClvrDataPtr data = Buffer(5, 4, [](int t, int s) { return int16_t((t - 2) * 10000 + s); });

    // No rectangle: a column per trace and a row per sample, the first sample on top.
    ORLOCBitmap all;
    // The bitmap has no picture yet, so the call has to create one of 5 x 4 itself.
    map.DrawData(nullptr, nullptr, &all, data, nullptr);
    ASSERT_EQ(all.GetBitmap()->size(), QSize(5, 4));
    for (int t = 0; t < 5; ++t)
        for (int s = 0; s < 4; ++s) EXPECT_EQ(Pixel(all, t, s), map.MapColour((t - 2) * 10000 + s)) << t << s;

    // Columns 3 .. 6 of the data: the two past its last trace are left as they were.
    ORLOCBitmap part;
    ASSERT_EQ(part.Create(nullptr, 4, 4), 0);
    const Trevan::SImageRect rect{3, 0, 3, 3};
    map.DrawData(&rect, nullptr, &part, data, nullptr);
    // Column 0 shows trace 3, whose row 1 holds (3 - 2) * 10000 + 1 = 10001; column 1 shows trace
    // 4, the last one.
    EXPECT_EQ(Pixel(part, 0, 1), map.MapColour(10001));
    EXPECT_EQ(Pixel(part, 1, 3), map.MapColour(20003));
    EXPECT_EQ(Pixel(part, 2, 0), kWhite);
    EXPECT_EQ(Pixel(part, 3, 3), kWhite);

    // A one-entry map draws everything in its colour without reading past its table.
    CColourMap one;
    ASSERT_EQ(one.LoadColourMap(Write("one\n0, 0, 1\n")), 0);
    // The range covers negative and positive samples, so both sides of zero are drawn with a table
    // of one entry.
    one.SetDataValueRange(-32768, 32767);
    ORLOCBitmap single;
    one.DrawData(nullptr, nullptr, &single, data, nullptr);
    for (int t = 0; t < 5; ++t) EXPECT_EQ(Pixel(single, t, 2), 0xFF0000u);
    // No table: black; no bitmap or no data: nothing happens.
    CColourMap none;
    ORLOCBitmap black;
    none.DrawData(nullptr, nullptr, &black, data, nullptr);
    EXPECT_EQ(Pixel(black, 4, 3), 0u);
    none.DrawData(nullptr, nullptr, nullptr, data, nullptr);
    ClvrDataPtr empty;
    CdpClear(&empty);
    ORLOCBitmap untouched;
    map.DrawData(nullptr, nullptr, &untouched, empty, nullptr);
    // Still null: without data the bitmap is not even created.
    EXPECT_EQ(untouched.GetBitmap(), nullptr);
    // Comes last because the drawings above read this buffer; the cleared one was never allocated.
    CdpRelease(&data);
}

}  // namespace
