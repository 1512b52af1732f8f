// Trace-header views.
#include <cstring>

#include "project/tests/line_fixture.h"

using namespace LineTest;
using Orlo::CExtent;
using Orlo::GprLineData;
using Orlo::Testing::SyntheticLineOptions;

namespace {
float Word(const char* header, int word) {
    float f;
    std::memcpy(&f, header + 4 * word, 4);
    return f;
}
}  // namespace

TEST_F(LineDataTest, ViewsAddressTheHeadersByTraceIndex) {
    SyntheticLineOptions o;
    o.traces = 100;
    o.samples = 50;
    Write("L", o);
    const auto line = Loaded("L");
    const GprLineData& reader = *line;

    const auto all = reader.TraceHeaders(nullptr);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->shape()[0], 100u);
    EXPECT_EQ(all->shape()[1], 128u);
    EXPECT_EQ(Word(&(*all)[0][0], 0), 1.0f);
    EXPECT_EQ(Word(&(*all)[99][0], 0), 100.0f);

    const CExtent some(10, 19, 0, 0);
    const auto part = reader.TraceHeaders(&some);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->shape()[0], 10u);
    EXPECT_EQ(part->index_bases()[0], 10);
    EXPECT_EQ(Word(&(*part)[10][0], 0), 11.0f);

    const CExtent beyond(90, 120, 0, 0);
    EXPECT_FALSE(reader.TraceHeaders(&beyond));
    EXPECT_FALSE(line->TraceHeaders(&beyond));
}

// Widening the extent past the buffer: the read-only view stops at the buffer, the writable one gets a
// buffer of the new extent that keeps the old headers and the file name.
TEST_F(LineDataTest, WideningKeepsHeadersAndName) {
    SyntheticLineOptions o;
    o.traces = 100;
    o.samples = 50;
    Write("L", o);
    const auto line = Loaded("L");
    line->TraceIdxLast(149);
    const CExtent wide(0, 149, 0, 49);
    const auto shown = std::as_const(*line).TraceHeaders(&wide);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->shape()[0], 100u);
    const float position42 = Word(&(*shown)[42][0], 1);  // the view dies with the buffer it points into

    const auto writable = line->TraceHeaders(&wide);
    ASSERT_TRUE(writable);
    EXPECT_EQ(writable->shape()[0], 150u);
    EXPECT_EQ(Word(&(*writable)[42][0], 0), 43.0f);
    EXPECT_EQ(Word(&(*writable)[42][0], 1), position42);
    EXPECT_EQ(Word(&(*writable)[120][0], 0), 0.0f);
    EXPECT_EQ(line->Filename(), "L");

    GprLineData bare(nullptr, std::make_shared<Orlo::SampleArray>(boost::extents[3][3]));
    EXPECT_FALSE(bare.TraceHeaders(nullptr));
    EXPECT_FALSE(std::as_const(bare).TraceHeaders(nullptr));
}

// A line padded in front of trace 0 has headers for its traces before 0 too: the writable view reaches
// them, they are saved in their place, and copies and destinations keep them.
TEST_F(LineDataTest, TracesBeforeZeroHaveHeadersOfTheirOwn) {
    SyntheticLineOptions o;
    o.traces = 10;
    o.samples = 20;
    Write("L", o);
    const auto line = Loaded("L");
    ASSERT_TRUE(line->Extent(CExtent(-5, 9, 0, 19)));

    // Before a writable request the buffer still holds only the loaded traces.
    const auto shown = std::as_const(*line).TraceHeaders(nullptr);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->index_bases()[0], 0);
    EXPECT_EQ(shown->shape()[0], 10u);
    const float position7 = Word(&(*shown)[7][0], 1);

    auto view = line->TraceHeaders(nullptr);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->index_bases()[0], -5);
    EXPECT_EQ(view->shape()[0], 15u);
    EXPECT_EQ(Word(&(*view)[0][0], 0), 1.0f);  // the loaded headers keep their trace numbers
    EXPECT_EQ(Word(&(*view)[7][0], 1), position7);
    EXPECT_EQ(Word(&(*view)[-5][0], 0), 0.0f);  // the new ones start empty
    EXPECT_EQ(line->Filename(), "L");
    for (long long t = -5; t <= 9; ++t) {
        const float position = -1.0f + 0.25f * float(t + 5);
        std::memcpy(&(*view)[t][4], &position, 4);
    }
    const CExtent front(-3, -2, 0, 0);
    const auto part = std::as_const(*line).TraceHeaders(&front);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->index_bases()[0], -3);
    EXPECT_EQ(Word(&(*part)[-2][0], 1), -0.25f);

    // Saved: every record holds its own trace's header, renumbered from 1.
    ASSERT_EQ(line->Save((scratch_ / "P").string(), nullptr), 0);
    const std::string bytes = Orlo::Testing::ReadFileBytes(scratch_ / "P.DT1");
    const std::size_t record = 128 + 2 * 20;
    ASSERT_EQ(bytes.size(), 15 * record);
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(Word(bytes.data() + i * record, 0), float(i + 1)) << i;
        EXPECT_EQ(Word(bytes.data() + i * record, 1), -1.0f + 0.25f * float(i)) << i;
    }

    // A destination, a copy and a line that took the data over see the same headers at the same traces.
    const GprLineData destination(nullptr, *line, false);
    GprLineData moved(nullptr);
    moved.MoveData(*line);
    for (const GprLineData* other : std::initializer_list<const GprLineData*>{&destination, &moved}) {
        const auto seen = other->TraceHeaders(nullptr);
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->index_bases()[0], -5);
        EXPECT_EQ(Word(&(*seen)[-4][0], 1), -0.75f);
        EXPECT_EQ(Word(&(*seen)[9][0], 1), 2.5f);
    }
    const GprLineData copy(*line);
    EXPECT_EQ(Word(&(*copy.TraceHeaders(nullptr))[-2][0], 1), -0.25f);
}

// A line that starts after trace 0 and gets a fresh buffer has a header for each of its traces.
TEST_F(LineDataTest, AFreshBufferCoversTheLinesOwnTraces) {
    using range = Orlo::SampleArray::extent_range;
    const GprLineData bare(nullptr, std::make_shared<Orlo::SampleArray>(boost::extents[range(10, 20)][3]));
    const GprLineData dst(nullptr, bare, false);
    const auto view = dst.TraceHeaders(nullptr);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->index_bases()[0], 10);
    EXPECT_EQ(view->shape()[0], 10u);
}
