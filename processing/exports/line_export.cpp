// The shared part of the line exports: the export folder, the file name and the atomic save.
#include "processing/exports/line_export.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <new>
#include <system_error>
#include <vector>

#include "utils/core/units/numeric.h"
#include "utils/files/orlo_file.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/text/text_mode.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace fs = std::filesystem;

namespace Orlo::Corvel4 {

namespace {

// Threshold in bytes, 1,048,576: the writer holds its text until this much is pending, so many
// short rows cost one write.
constexpr std::size_t kWriteChunk = std::size_t(1) << 20;

// Callers may pass a null `info`; the failure then shows only in their return value.
void ReportParameter(ProcessParameterErrorInfo* info, const std::string& parameter,
                     const std::string& description) {
    if (!info) return;
    info->Parameter(parameter);
    info->Description(description);
    info->Severity(SEVERITY_ERROR);
}

/// Whether `file` is a regular file (a link to one included) whose first bytes are `prefix`. Anything
/// else (a device, a pipe, a folder) is never opened for reading.
bool BeginsWith(const fs::path& file, std::string_view prefix) {
    std::error_code ec;
    // An empty prefix counts as no match. Without that test every regular file would match it, and
    // an export that never called ShareName would see a foreign table everywhere.
    if (prefix.empty() || !fs::is_regular_file(file, ec)) return false;
    std::ifstream in(file, std::ios::binary);
    std::string head(prefix.size(), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the prefix gives a smaller gcount and so no match.
    return static_cast<std::size_t>(in.gcount()) == head.size() && head == prefix;
}

}  // namespace

// --- writer -------------------------------------------------------------------------------------------

bool CExportWriter::Put(std::string_view text) {
    if (!good_) return false;
    if (binary_)
        pending_.append(text);
    else
        pending_.append(ToTextModeBytes(text));
    // Text is never split: a piece longer than the chunk goes out whole with what was pending
    // before it.
    if (pending_.size() >= kWriteChunk) return Flush();
    return true;
}

// Sends what is pending and gives the state of the whole export so far, so an empty buffer after
// an earlier failure still gives false. The buffer is cleared even when the write fails, as
// nothing is retried.
bool CExportWriter::Flush() {
    if (good_ && !pending_.empty()) good_ = file_.Write(pending_.data(), pending_.size());
    pending_.clear();
    return good_;
}

// --- export base --------------------------------------------------------------------------------------

const char* const CLineExport::EXPORT_DIRECTORY = "Export directory";

CLineExport::CLineExport(bool binary, std::string extension)
    : ExportFile(binary), extension_(std::move(extension)), binary_(binary) {}

int CLineExport::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo* info) {
    const std::string& process = ProcessDef().name;
    fs::path folder;
    if (ParamIsDefault(descriptor, EXPORT_DIRECTORY)) {
        folder = cfile::document_save_dir();
    } else {
        std::string value;
        // A parameter that can't be read and one that is empty end in the same error.
        if (!descriptor.GetParameterValue(EXPORT_DIRECTORY, value) || value.empty()) {
            ReportParameter(info, EXPORT_DIRECTORY, process + ": No export directory is given.");
            return -1;
        }
        folder = fs::path(value);
    }
    std::error_code ec;
    // Without this check the file would go to whatever folder the export had before (the documents
    // folder at first), where the user never asked for it.
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        ReportParameter(info, EXPORT_DIRECTORY,
                        process + ": The export directory \"" + folder.string() + "\" does not exist.");
        return -1;
    }
    Directory(folder);
    return 1;
}

int CLineExport::SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                                  IProcessDescriptor& descriptor, bool validateOnly,
                                  ProcessParameterErrorInfo* info) {
    const int result = ICorvelProcess::SetRunParameters(src, extent, descriptor, validateOnly, info);
    if (result < 1) return result;
    // "LINE07.HD" becomes "LINE07.csv" for a ".csv" export. Setting the name afresh here also
    // undoes the suffixed name that WriteExportFile may have stored in an earlier run.
    fs::path name = fs::path(src.Filename()).filename();
    name.replace_extension(extension_);
    Filename(name);
    return result;
}

int CLineExport::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const fs::path name = fs::path(src.Filename()).filename();
    // A path ending in a separator has an empty last part, and "." or ".." names a folder; none of
    // them can name a file.
    if (name.empty() || name == "." || name == "..") {
        ReportParameter(info, "Data",
                        ProcessDef().name + ": The line has no file name to name the export after.");
        return BAD_SOURCE_DATA;
    }
    return 0;
}

int CLineExport::CheckHeaderAndName(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    // The qualified call is needed: the exports override CheckSourceData to call this method, so a
    // virtual call would come straight back here without end.
    const int named = CLineExport::CheckSourceData(src, info);
    if (named != 0) return named;
    const auto header = src.LegacyGprParam();
    if (!header || !header->GetGprParam()) {
        ReportParameter(info, "Data", ProcessDef().name + ": The line has no header to export.");
        return BAD_SOURCE_DATA;
    }
    return 0;
}

std::shared_ptr<const SGprParam> CLineExport::SourceHeader() const {
    if (!Src()) return nullptr;
    const std::shared_ptr<const GprParam> header = Src()->LegacyGprParam();
    return header ? header->GetGprParam() : nullptr;
}

std::string CLineExport::UnitLabel(Enum<UNIT_TYPE> unit) {
    // Only the length units a header can name; a position in a time or speed unit is not one.
    const std::string symbol = CMeasure::IsDistanceUnit(unit) ? CMeasure::UnitToString(unit) : std::string();
    return symbol.empty() ? "?" : symbol;
}

EResult CLineExport::Run(IGprLineData& dst, IStats* stats, void* auxData, unsigned auxSize) {
    failure_.clear();
    // Parameters that did not validate are left to the base run; nothing is exported here.
    if (!IsValid()) return ICorvelProcess::Run(dst, stats, auxData, auxSize);
    EResult result = RESULT_FAILED;
    try {
        if (!DstSrcValidate(&dst, Src())) return RESULT_FAILED;
        dst.InitializeDestination(*Src());
        CExtent range = DstRange();
        // The extent only shapes the destination. ApplyProcess runs whatever this check gives,
        // because the exports read the source and not the requested range.
        if (ValidateDataExtents(range, *Src()) > RESULT_FAILED) dst.Extent(range);
        ApplyProcess(dst, result, stats, auxData, auxSize);
    } catch (const std::bad_alloc&) {
        // Running out of memory is passed on to the caller; every other exception becomes a failed
        // run with its text kept for GetNoDataExplain.
        throw;
    } catch (const std::exception& e) {
        failure_ = e.what();
        result = RESULT_FAILED;
    } catch (...) {
        failure_ = "Unknown failure";
        result = RESULT_FAILED;
    }
    return result;
}

std::string CLineExport::GetNoDataExplain() {
    std::string explain = ICorvelProcess::GetNoDataExplain();
    return explain.empty() ? failure_ : explain;
}

// Meant to be called once, from the constructor of the export that shares its name; Target reads
// both strings at each save.
void CLineExport::ShareName(std::string other, std::string suffix) {
    otherSignature_ = std::move(other);
    sharedSuffix_ = std::move(suffix);
}

// Looks at the file on disk at each call, so the answer can change between calls. With
// "LINE07.csv" and the suffix "_trace_headers" the parts join to "LINE07_trace_headers.csv".
fs::path CLineExport::Target() const {
    const fs::path plain = Directory() / Filename();
    if (Filename().empty() || !BeginsWith(plain, otherSignature_)) return plain;
    fs::path own = Filename().stem();
    own += sharedSuffix_;
    own += Filename().extension();
    return Directory() / own;
}

bool CLineExport::WriteExportFile(const std::function<void(CExportWriter&)>& body) {
    failure_.clear();
    const fs::path target = Target();
    // The name written is the name the export reports afterwards.
    if (target.filename() != Filename()) Filename(target.filename());
    std::error_code ec;
    if (Filename().empty() || !fs::is_directory(Directory(), ec)) {
        failure_ = "The export directory \"" + Directory().string() + "\" does not exist.";
        return false;
    }
    CAtomicFile file(target);
    bool ok = file.Open();
    if (ok) {
        CExportWriter writer(file, binary_);
        body(writer);
        // The order matters: the last partial chunk is still in the writer, and Commit runs only
        // when it and all earlier writes succeeded. A body can therefore simply return after a
        // failed Put; the writer remembers the failure and the file is not put in place.
        ok = writer.Flush() && file.Commit();
    }
    if (!ok) {
        failure_ = "Could not write \"" + target.string() + "\": " + file.Error().message();
        file.Abort();
    }
    return ok;
}

// Turns trace order into row order with a buffer of at most 64 rows: 100 samples of 3 traces use a
// buffer of 192 counts, filled with rows 0 to 63 and then 64 to 99.
bool CLineExport::ForEachCountRow(const std::function<bool(long long, const short*)>& row) const {
    constexpr long long kRowBlock = 64;
    const IGprLineData& src = *Src();
    const long long traces = src.TraceCount(), samples = src.SampleCount();
    // An empty line is a success without a single call of `row`.
    if (traces <= 0 || samples <= 0) return true;
    const long long firstTrace = src.TraceIdxBegin(), firstSample = src.SampleIdxBegin();
    const auto data = src.data();
    std::vector<short> counts(static_cast<std::size_t>(traces * std::min(samples, kRowBlock)));
    for (long long j0 = 0; j0 < samples; j0 += kRowBlock) {
        const long long rows = std::min(kRowBlock, samples - j0);
        for (long long i = 0; i < traces; ++i) {
            // Indices of the view start at the line's own first trace and sample, not at zero; the
            // pointer then runs along the consecutive samples of one trace.
            const float* trace = &(*data)[firstTrace + i][firstSample + j0];
            for (long long r = 0; r < rows; ++r)
                counts[static_cast<std::size_t>(r * traces + i)] = mv_to_ad(trace[r]);
        }
        // The next block overwrites the buffer, so `row` must use or copy its counts before it
        // returns.
        for (long long r = 0; r < rows; ++r)
            if (!row(j0 + r, counts.data() + r * traces)) return false;
    }
    return true;
}

}  // namespace Orlo::Corvel4
