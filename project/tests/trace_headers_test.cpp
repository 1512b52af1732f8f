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
