#pragma once
// What every line export shares: the "Export directory" parameter, a file named after the line with the
// export's own extension, and a save that replaces an earlier file of that name only once the new one
// is complete. An export reads its source line and leaves the destination as the run made it.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "processing/framework/corvel_process.h"
#include "utils/core/units/measure.h"
#include "utils/files/text/data_export.h"

namespace Orlo {
class CAtomicFile;
struct SGprParam;
}  // namespace Orlo

namespace Orlo::Corvel4 {

/// Collects the bytes of one export file and hands them on to its atomic save in large pieces. In text
/// mode every line feed becomes CR LF.
class CExportWriter {
public:
    /// False once any write has failed; later puts are dropped.
    bool Put(std::string_view text);
    bool Good() const { return good_; }

private:
    friend class CLineExport;
    CExportWriter(CAtomicFile& file, bool binary) : file_(file), binary_(binary) {}
    bool Flush();

    CAtomicFile& file_;
    bool binary_;
    bool good_ = true;
    std::string pending_;
};

/// Base of the exports: the folder and the file name live in the `ExportFile` part, the source line in
/// the process part.
class CLineExport : public ExportFile, public ICorvelProcess {
public:
    static const char* const EXPORT_DIRECTORY;  ///< "Export directory"

    /// Base first; then the file name: the source's file name without its folder, its extension replaced
    /// by the export's.
    int SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                         IProcessDescriptor& descriptor, bool validateOnly,
                         ProcessParameterErrorInfo* info) override;
    /// Writes the whole source line, whatever extent was asked for: a line without traces still gets its
    /// file, and a requested extent outside the line never reads as the written result (-1). 0 when
    /// nothing could be written, with the reason in GetNoDataExplain.
    EResult Run(IGprLineData& dst, IStats* stats, void* auxData, unsigned auxSize) override;
    /// The failure underneath, else why the last export wrote nothing.
    std::string GetNoDataExplain() override;

    /// The extension given to exported files (".csv").
    const std::string& Extension() const { return extension_; }

    /// The file the export writes when it runs now: Directory() / Filename(), unless that file is the
    /// table of the other export that writes the same name (see ShareName): then this export's own name
    /// beside it, the suffix put before the extension ("LINE07_trace_headers.csv").
    std::filesystem::path Target() const;

    /// The symbol of a header unit for column labels ("m", "cm", "ft"); "?" for a unit without one.
    static std::string UnitLabel(Enum<UNIT_TYPE> unit);

protected:
    CLineExport(bool binary, std::string extension);

    /// The `.HD` record of the source line; null without a source or a header.
    std::shared_ptr<const SGprParam> SourceHeader() const;
    /// For exports that read the `.HD` record: a line without one is BAD_SOURCE_DATA, as is one without
    /// a file name.
    int CheckHeaderAndName(const IGprLineData& src, ProcessParameterErrorInfo* info);

    /// "Export directory": its keyword is the user's documents folder, any other value a folder path.
    /// A folder that is not there (or no value at all) is a parameter error of severity 3 (-1), so that
    /// nothing is ever written to a folder the user did not choose. 1 when the folder was taken.
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    /// A line without a file name has nothing to name the export after: BAD_SOURCE_DATA.
    int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) override;

    /// Saves Directory() / Filename(): `body` writes the content through the writer; the file replaces one
    /// of that name only when every byte was written and flushed. False (nothing changed on disk, the
    /// reason kept for GetNoDataExplain) when the folder, a write or the save failed.
    bool WriteExportFile(const std::function<void(CExportWriter&)>& body);

    /// For an export whose file name another export writes too: a file there that begins with `other`
    /// (the first bytes of the other export's files) is never replaced; this export then writes its file
    /// under the name with `suffix` before the extension. Any other file of the name is replaced, its own
    /// earlier export included, as the name is the export's.
    void ShareName(std::string other, std::string suffix);

    /// The source's samples as A/D counts, one sample row at a time: row(j, counts) gets row j (0 for the
    /// first sample) with one count per trace. The samples are read in blocks of rows, trace by trace, as
    /// they lie in memory. Stops early, and gives false, when `row` gives false.
    bool ForEachCountRow(const std::function<bool(long long, const short*)>& row) const;

private:
    std::string extension_;
    bool binary_;
    std::string otherSignature_, sharedSuffix_;
    std::string failure_;
};

}  // namespace Orlo::Corvel4
