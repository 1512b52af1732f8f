/*
 * Checks the naming, extent, assignment and text dumps that IGprLineData offers on top of a small
 * in-memory line. FakeLine fills samples and trace headers with values computed from their
 * indexes, so an expected number in a test can be worked out by hand. The dump tests go through
 * DebugOutputOf, which redirects the library's debug output to a string for the length of one
 * call, and then search that string for expected fragments.
 */
#include "utils/gpr/i_gpr_line_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "utils/core/orlo_error.h"
#include "utils/files/orlo_log.h"
#include "utils/gpr/dt1_file.h"

// The processing parameters belong to the line data library; the interface only names them. A stand-in
// record lets this test's line be complete.
struct Orlo::SGprProcessingParam {
    double values[7];
};

using Orlo::CExtent;
using Orlo::IGprLineData;

namespace {

/// A line held in memory: samples, a block of 128-byte headers per trace, and a file name.
class FakeLine : public IGprLineData {
public:
    // Both ends of each range are inclusive, so traces 0 to 9 make 10 rows and 10 header blocks.
    FakeLine(long long first_trace, long long last_trace, long long first_sample, long long last_sample)
        : extent_(first_trace, last_trace, first_sample, last_sample),
          samples_(std::make_shared<Orlo::SampleArray>(
              boost::extents[last_trace - first_trace + 1][last_sample - first_sample + 1])),
          headers_((last_trace - first_trace + 1) * 128, 0) {
        // Boost arrays start at index 0; shifting the bases lets the loop below, and readers of
        // data(), use the line's own trace and sample numbers even when a line starts at trace 10.
        samples_->reindex(std::vector<long long>{first_trace, first_sample});
        for (long long t = first_trace; t <= last_trace; ++t) {
            // The value encodes its position: trace 2, sample 1 holds 2001.
            for (long long s = first_sample; s <= last_sample; ++s) (*samples_)[t][s] = float(t * 1000 + s);
            SDT1TraceHeader h{};
            // Trace numbers are one above the index and ticks ten times it, so trace 20 carries 21
            // and 200 and a dump shows which trace it read.
            h.TraceNumber = float(t + 1);
            h.OdoTick = uint32_t(t * 10);
            std::strcpy(h.Comment, "mark");
            // Header blocks are packed from zero, unlike the samples: in a line starting at 10,
            // trace 12 lies at byte 256.
            std::memcpy(&headers_[(t - first_trace) * 128], &h, 128);
        }
    }

    // The index setters move only extent_; the sample array keeps the bounds it was built with.
    void SampleIdxBegin(long long v) override { extent_.SampleIdxBegin(v); }
    long long SampleIdxBegin() const override { return extent_.SampleIdxBegin(); }
    void SampleIdxLast(long long v) override { extent_.SampleIdxLast(v); }
    long long SampleIdxLast() const override { return extent_.SampleIdxLast(); }
    void TraceIdxBegin(long long v) override { extent_.TraceIdxBegin(v); }
    long long TraceIdxBegin() const override { return extent_.TraceIdxBegin(); }
    void TraceIdxLast(long long v) override { extent_.TraceIdxLast(v); }
    long long TraceIdxLast() const override { return extent_.TraceIdxLast(); }

    bool InitializeDestination(const IGprLineData&) override { return false; }
    void GprProcessingParam(const Orlo::SGprProcessingParam&) override {}
    Orlo::SGprProcessingParam GprProcessingParam() const override { return {}; }
    void LegacyGprParam(const Orlo::GprParam&) override {}
    std::shared_ptr<Orlo::GprParam> LegacyGprParam() const override { return nullptr; }
    bool ResetPositions(double, double, bool) override { return false; }
    void Filename(const std::string& name) override { name_ = name; }
    std::string Filename() const override { return name_; }
    std::shared_ptr<Orlo::Project> GetProject() const override { return nullptr; }
    int Load(const std::string&) override { return -1; }
    int Save(const std::string&, Orlo::IProcessParameterErrorInfo*) const override { return -1; }
    std::shared_ptr<Orlo::SampleArray> data() override { return samples_; }
    std::shared_ptr<const Orlo::SampleArray> data() const override { return samples_; }
    bool MoveData(IGprLineData&) override { return false; }
    // "grids/site/line/line.dt1": first "grids", second "site", remainder "line/line.dt1".
    std::string DecomposeLine(std::string* first, std::string* second) const override {
        // Either pointer may be null when the caller does not want that part. Filename affects
        // only the returned remainder.
        if (first) *first = "grids";
        if (second) *second = "site";
        return name_;
    }
    std::optional<Orlo::ConstTraceHeaderView> TraceHeaders(const Orlo::IExtent<long long>*) const override {
        // The array refers to the bytes in headers_ without copying them, so the returned view
        // must not outlive the line.
        boost::const_multi_array_ref<char, 2> all(headers_.data(), boost::extents[extent_.TraceCount()][128]);
        using range = boost::multi_array_types::index_range;
        auto view = all[boost::indices[range(0, extent_.TraceCount())][range(0, 128)]];
        // Rows are renumbered to start at the line's first trace, while the 128 byte columns still
        // count from 0.
        view.reindex(std::vector<long long>{extent_.TraceIdxBegin(), 0});
        return view;
    }
    // Overload resolution picks this one for a non-const line, so headers are reachable only
    // through a const reference.
    std::optional<Orlo::TraceHeaderView> TraceHeaders(const Orlo::IExtent<long long>*) override {
        return std::nullopt;
    }
    bool operator==(const IGprLineData&) const override { return false; }
    long NumFiducials() const override { return 0; }
    Orlo::SFiducialData GetFiducialIdx(long) const override { return {}; }
    bool IsMux() const override { return false; }
    void IsDewowed(bool) override {}
    bool IsDewowed() const override { return false; }
    double TimeToTZFromFirstSample() const override { return 0; }
    Orlo::PositionSetIterator PositionSetBegin() const override { return {}; }
    Orlo::PositionSetIterator PositionSetEnd() const override { return {}; }

private:
    CExtent extent_;
    std::shared_ptr<Orlo::SampleArray> samples_;
    std::vector<char> headers_;
    std::string name_ = "line/line.dt1";
};

/// What `dump` writes to the debug output; nothing of it may reach stderr, where a library never writes.
std::string DebugOutputOf(const std::function<void()>& dump) {
    std::ostringstream out;
    Orlo::SetDebugOutput(&out);
    testing::internal::CaptureStderr();
    try {
        dump();
    } catch (...) {
        // The stream is a local, so the global pointer to it must be cleared before the exception
        // leaves.
        Orlo::SetDebugOutput(nullptr);
        // Ends the capture and drops its text; GoogleTest allows one stderr capture at a time, so
        // one left open would break the next.
        testing::internal::GetCapturedStderr();
        throw;
    }
    Orlo::SetDebugOutput(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    return out.str();
}

}  // namespace

TEST(GprLineData, NameAndExtent) {
    FakeLine line(0, 9, 0, 3);
    EXPECT_EQ(line.Name(false), "line");
    EXPECT_EQ(line.Name(true), "site/line");
    // Arguments run first trace, last trace, first sample, last sample; traces 2 to 5 inclusive
    // give the count of 4 below.
    EXPECT_TRUE(line.Extent(CExtent(2, 5, 1, 2)));
    EXPECT_EQ(line.Extent().TraceCount(), 4);
    FakeLine other(0, 1, 0, 1);
    // Memberwise assignment replaces the extent and shares the sample array instead of duplicating
    // it.
    other = line;
    EXPECT_EQ(other.TraceIdxBegin(), 2);
    EXPECT_EQ(other.SampleIdxLast(), 2);
}

TEST(GprLineData, TripleDumpNamesFirstMiddleAndLast) {
    // The middle of 10 to 30 is trace 20, hence number 21 and tick 200; the ends give 11 and 31.
    FakeLine line(10, 30, 0, 3);
    const std::string out = DebugOutputOf([&] { line.TripleDumpTraceHeaders("T"); });
    for (const char* expected :
         {"\nT - first\n", "\nT - middle\n", "\nT - last\n", "Trace#       11\n", "Trace#       21\n",
          "Trace#       31\n", "Odo tick:\t200\n", "Comment:\t\t                        mark\n"}) {
        EXPECT_NE(out.find(expected), std::string::npos) << expected;
    }
}

TEST(GprLineData, DumpTraceSideBySide) {
    // The second line lacks samples 0 and 3, so its column must read n/a there, while sample 1 of
    // trace 2 shows 2001 in both.
    FakeLine a(0, 4, 0, 3), b(0, 4, 1, 2);
    const std::string out = DebugOutputOf([&] { IGprLineData::DumpTrace(a, b, 2, "cmp"); });
    EXPECT_NE(out.find("\ncmp\n"), std::string::npos);
    EXPECT_NE(out.find("0\t2000\tn/a\n"), std::string::npos);
    EXPECT_NE(out.find("1\t2001\t2001\n"), std::string::npos);
    EXPECT_NE(out.find("3\t2003\tn/a\n"), std::string::npos);
    // Trace 7 lies outside 0 to 4 in both lines, which must raise an error.
    EXPECT_THROW(IGprLineData::DumpTrace(a, b, 7, "cmp"), Orlo::CError);
}
