#pragma once
// "Export Trace Headers": the per-trace headers of a line as a CSV table, one row per trace, with the
// column names the line's header gives its own words and PCD words shown as a field strength.

#include <array>
#include <string>

#include "processing/exports/line_export.h"
#include "processing/framework/registered_process.h"

namespace Orlo {
class GprParam;
}

namespace Orlo::Corvel4 {

class CTraceHdr_Export : public CRegisteredProcess<CTraceHdr_Export, "Export Trace Headers", CLineExport> {
public:
    /// The names of the 26 words of a trace header (index = word number); empty for words not exported.
    static const std::array<const char*, 26> TraceHeaderFieldNames;

    CTraceHdr_Export();

    /// How every file of this export begins: the first name of its header row, which no
    /// "TRACEHEADERDEF_" comment can rename.
    static constexpr const char* SIGNATURE = "\"Trace Number\",";
    /// Put before the extension when the line's name holds a sample table of the CSV export
    /// ("LINE07_trace_headers.csv").
    static constexpr const char* SHARED_SUFFIX = "_trace_headers";

    /// The header row of the line's `.HD` record (names and commas, then a line feed): one name for every
    /// column a row has, "Comments" last; sets the PCD word index from its "TRACEHEADERDEF_" comments.
    std::string WriteHeader(const GprParam* header, bool transillumination);
    /// One trace's row before its line feed: every field followed by a comma, the comment last (empty
    /// when the trace has none).
    static std::string TraceRow(const char (&header)[128], bool transillumination);
    /// Replaces the field at the PCD position of the row (before its line feed) by the field strength of
    /// the word at `word`; a row with fewer fields stays as it was.
    void ReplacePCDField(const char* word, std::string& row) const;
    /// The field strength of the four bytes of a PCD word.
    static double CalcFieldStrength(const char* word);

    /// The index of the trace-header word that holds PCD data, -1 when none.
    int PcdIndex() const { return pcdIndex_; }

protected:
    /// Writes the file; the result becomes -1 once it is complete, 0 when nothing could be written.
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

private:
    int pcdIndex_ = -1;
};

}  // namespace Orlo::Corvel4
