#pragma once
// The in-memory GPR line as the libraries share it: its extent, samples, trace headers, header parameters,
// positions and file name, with debugging dumps of trace headers and samples. The project library's line
// data class implements it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/multi_array.hpp>

#include "utils/core/any_iterator.h"
#include "utils/gpr/extent.h"
#include "utils/gpr/huge_page_allocator.h"

struct SDT1TraceHeader;

namespace Orlo {

class GprParam;
class IPositionSet;
class IProcessParameterErrorInfo;
class Project;
struct SFiducialData;
struct SGprProcessingParam;

/// The samples of a line: [trace][sample], index bases at the line's first trace and sample. New elements
/// are 0; large arrays live on huge pages.
using SampleArray = boost::multi_array<float, 2, CHugePageAllocator<float>>;
/// Writable view of trace headers: rows indexed by trace number, columns the 128 header bytes.
using TraceHeaderView = boost::multi_array_ref<char, 2>::array_view<2>::type;
/// Read-only view of trace headers.
using ConstTraceHeaderView = boost::const_multi_array_ref<char, 2>::const_array_view<2>::type;
/// Forward iterator over a line's position sets.
using PositionSetIterator =
    IteratorTypeErasure::any_iterator<IPositionSet, std::forward_iterator_tag, IPositionSet&, std::int64_t>;

/// A GPR line in memory. Lines are owned through shared pointers made for the concrete class and hand out
/// shared pointers to themselves.
class IGprLineData : public IExtent<long long>, public std::enable_shared_from_this<IGprLineData> {
public:
    IGprLineData() = default;
    IGprLineData(const IGprLineData&) : IExtent<long long>(), std::enable_shared_from_this<IGprLineData>() {}
    /// Copies the other line's extent values.
    IGprLineData& operator=(const IGprLineData& other) {
        Set(other);
        return *this;
    }
    ~IGprLineData() override = default;

    /// Prepares this line to receive the result of processing `source`.
    virtual bool InitializeDestination(const IGprLineData& source) = 0;
    virtual void GprProcessingParam(const SGprProcessingParam& params) = 0;
    virtual SGprProcessingParam GprProcessingParam() const = 0;
    virtual void LegacyGprParam(const GprParam& params) = 0;
    /// The line's ".HD" parameters, shared with every holder.
    virtual std::shared_ptr<GprParam> LegacyGprParam() const = 0;
    virtual bool ResetPositions(double a, double b, bool flag) = 0;
    virtual void Filename(const std::string& name) = 0;
    virtual std::string Filename() const = 0;
    virtual std::shared_ptr<Project> GetProject() const = 0;
    virtual int Load(const std::string& path) = 0;
    virtual int Save(const std::string& path, IProcessParameterErrorInfo* errors) const = 0;
    /// Copies the four values into this line's extent.
    virtual bool Extent(const IExtent<long long>& extent) {
        Set(extent);
        return true;
    }
    /// This line viewed as its extent.
    virtual const IExtent<long long>& Extent() const { return *this; }
    virtual std::shared_ptr<SampleArray> data() = 0;
    virtual std::shared_ptr<const SampleArray> data() const = 0;
    virtual bool MoveData(IGprLineData& other) = 0;
    /// The line's file name split into its elements (collection kind, collection, rest).
    virtual std::string DecomposeLine(std::string* first, std::string* second) const = 0;
    /// The line's name, with its collection in front when asked.
    virtual std::string Name(bool with_collection) const;
    /// The headers of the extent's trace range (null: the line's own); empty when out of the line.
    virtual std::optional<ConstTraceHeaderView> TraceHeaders(const IExtent<long long>* extent) const = 0;
    virtual std::optional<TraceHeaderView> TraceHeaders(const IExtent<long long>* extent) = 0;
    virtual bool operator==(const IGprLineData& other) const = 0;
    virtual long NumFiducials() const = 0;
    virtual SFiducialData GetFiducialIdx(long index) const = 0;
    virtual bool IsMux() const = 0;
    virtual void IsDewowed(bool dewowed) = 0;
    virtual bool IsDewowed() const = 0;
    /// Time from the first sample to time zero.
    virtual double TimeToTZFromFirstSample() const = 0;
    virtual PositionSetIterator PositionSetBegin() const = 0;
    virtual PositionSetIterator PositionSetEnd() const = 0;

    // Debugging dumps, written to the diagnostic stream. Trace numbers must lie within the headers.
    static void DumpTraceHeader(const SDT1TraceHeader& header, const std::string& title);
    static void DumpTraceHeader(const ConstTraceHeaderView& headers, long long trace,
                                const std::string& title);
    static void DumpTraceHeader(const IGprLineData& line, long long trace, const std::string& title);
    void DumpTraceHeader(long long trace, const std::string& title) const;
    /// Dumps the first, middle and last trace headers of the line.
    void TripleDumpTraceHeaders(const std::string& title) const;
    /// Prints one trace of several lines side by side, sample by sample.
    static void DumpTrace(const std::vector<const IGprLineData*>& lines, long long trace,
                          const std::string& title);
    static void DumpTrace(const IGprLineData& a, const IGprLineData& b, long long trace,
                          const std::string& title);
    void DumpTrace(long long trace, const std::string& title) const;
};

}  // namespace Orlo
