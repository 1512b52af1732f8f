// The PCD bar: the readings of a line's trace headers, their full scale and legend, the strip it takes,
// and the innermost area's range of the view.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/bars/pcd_bar.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"

namespace Orlo {
namespace {

using Testing::ScratchDir;

constexpr uint32_t kSamples = 16;
constexpr std::size_t kRecord = 128 + 2 * kSamples;

// A synthetic line whose .HD carries `definition` and whose trace headers hold `bytes` in the word
// `word` of trace i (cycling through the list).
std::string WritePcdLine(const ScratchDir& dir, uint32_t traces, const std::string& definition, int word,
                         const std::vector<std::array<uint8_t, 4>>& bytes) {
    Testing::SyntheticLineOptions o;
    o.traces = traces;
    o.samples = kSamples;
    if (!definition.empty()) o.keyedLines = {definition};
    const auto line = Testing::WriteSyntheticLine(dir / "line", o);
    std::fstream dt1(line.dt1, std::ios::in | std::ios::out | std::ios::binary);
    for (uint32_t t = 0; t < traces && !bytes.empty(); ++t) {
        dt1.seekp(std::streamoff(t * kRecord + 4 * std::size_t(word)));
        dt1.write(reinterpret_cast<const char*>(bytes[t % bytes.size()].data()), 4);
    }
    return (dir / "line").string();
}

TEST(PCDBar, FieldStrengthOfHeaderBytes) {
    const struct {
        std::array<uint8_t, 4> b;
        double reading;
    } cases[] = {
        {{10, 250, 251, 255}, 10 / 3.0 * 463.68},
        {{0, 0, 0, 200}, 200 / 375.0 * 463.68},
        {{0, 0, 40, 250}, 40 / 75.0 * 463.68},
        {{0, 12, 255, 255}, 12 / 15.0 * 463.68},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CPCDBar::CalcFieldStrength(c.b[0], c.b[1], c.b[2], c.b[3]), c.reading)
            << int(c.b[0]) << " " << int(c.b[1]) << " " << int(c.b[2]) << " " << int(c.b[3]);
}

TEST(PCDBar, FullScaleAndLegend) {
    const struct {
        int reading, full;
        const char* legend;
    } cases[] = {{260, 500, "PCD: 500"},  {1200, 2000, "PCD: 2K"},   {50000, 40000, "PCD: 40K"},
                 {0, 100, "PCD: 100"},    {100, 100, "PCD: 100"},    {101, 250, "PCD: 250"},
                 {1000, 1000, "PCD: 1K"}, {40000, 40000, "PCD: 40K"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CPCDBar::GetPCDSetValue(c.reading), c.full) << c.reading;
        EXPECT_EQ(CPCDBar::GetLegendStr(c.reading).toStdString(), c.legend) << c.reading;
    }
}

// The readings of a line come from the header word its definition names; a definition outside the
// trace header's 32 words, or the first word (definition 1), gives none, as do missing files.
TEST(PCDBar, LoadDataReadsTheNamedWordOnly) {
    const std::vector<std::array<uint8_t, 4>> bytes = {{0, 0, 0, 200}, {10, 250, 251, 255}, {0, 0, 40, 250}};
    {
        const ScratchDir dir("orlo-pcd");
        const std::string stem = WritePcdLine(dir, 7, "TRACEHEADERDEF_25=PCD field", 24, bytes);
        std::vector<double> readings = {1, 2};
        CPCDBar::LoadData(stem, readings);
        ASSERT_EQ(readings.size(), 7u);
        for (std::size_t i = 0; i < readings.size(); ++i) {
            const auto& b = bytes[i % bytes.size()];
            EXPECT_DOUBLE_EQ(readings[i], CPCDBar::CalcFieldStrength(b[0], b[1], b[2], b[3])) << i;
        }
        // The file names are found whatever their case.
        std::filesystem::rename(dir / "line.HD", dir / "line.hd");
        CPCDBar::LoadData(stem, readings);
        EXPECT_EQ(readings.size(), 7u);
        std::filesystem::remove(dir / "line.DT1");
        CPCDBar::LoadData(stem, readings);
        EXPECT_TRUE(readings.empty());
    }
    for (const char* definition :
         {"TRACEHEADERDEF_1=PCD", "TRACEHEADERDEF_33=PCD", "TRACEHEADERDEF_40=PCD", "TRACEHEADERDEF_-3=PCD",
          "TRACEHEADERDEF_2147483647=PCD", "TRACEHEADERDEF_25=GPS", ""}) {
        SCOPED_TRACE(definition);
        const ScratchDir dir("orlo-pcd");
        const std::string stem = WritePcdLine(dir, 3, definition, 24, bytes);
        std::vector<double> readings = {1};
        CPCDBar::LoadData(stem, readings);
        EXPECT_TRUE(readings.empty());
    }
    std::vector<double> readings = {1};
    CPCDBar::LoadData("/nonexistent/line", readings);
    EXPECT_TRUE(readings.empty());
}

TEST(PCDBar, ALineShorterThanItsHeaderGivesNoReadings) {
    const ScratchDir dir("orlo-pcd");
    const std::string stem = WritePcdLine(dir, 5, "TRACEHEADERDEF_25=PCD", 24, {{0, 0, 0, 9}});
    std::filesystem::resize_file(dir / "line.DT1", 4 * kRecord + 10);
    std::vector<double> readings;
    CPCDBar::LoadData(stem, readings);
    EXPECT_TRUE(readings.empty());
}

TEST(TrevanArea, RangeOfTheView) {
    SAreaRect rect{0, 0, 100, 100};
    CTrevanArea area(&rect);
    const struct {
        double viewStart, viewEnd;
        double first, last;
    } cases[] = {
        {5, 5, 0, 99},    // no view width: the whole line
        {-2, 3, 0, 30},   // a view starting before the line
        {1, 20, 10, 99},  // a view ending after it
        {2.05, 4, 20.5, 40},
    };
    for (const auto& c : cases) {
        area.SetRange(c.viewStart, c.viewEnd, 0, 10, 0.1);
        const auto* r = area.GetRange();
        EXPECT_NEAR(r->traces, 100, 1e-9);
        EXPECT_NEAR(r->firstVisible, c.first, 1e-9) << c.viewStart;
        EXPECT_NEAR(r->lastVisible, c.last, 1e-9) << c.viewEnd;
    }
}

// Readings fewer than the traces the range claims draw only what there is (the sanitizers watch).
TEST(PCDBar, ARangeLongerThanTheReadingsIsKeptToThem) {
    SAreaRect rect{0, 0, 300, 100};
    const std::vector<double> readings = {100, 200, 300};
    CPCDBar bar(std::make_unique<CTrevanArea>(&rect));
    bar.SetRange(-10, 110, 0, 100, 1);
    bar.SetParams(&readings);
    EXPECT_GT(bar.MarginBefore(), 0);
    EXPECT_GT(bar.MarginAfter(), 0);
    QImage image(300, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    bar.Draw(&painter);
    EXPECT_EQ(rect.bottom, 70);

    const std::vector<double> none;
    SAreaRect other{0, 0, 300, 100};
    CPCDBar empty(std::make_unique<CTrevanArea>(&other));
    empty.SetParams(&none);
    empty.Draw(&painter);
    EXPECT_EQ(other.bottom, 100);  // nothing drawn, no strip taken
}

}  // namespace
}  // namespace Orlo
