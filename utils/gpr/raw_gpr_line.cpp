/*
 * Loads one raw line through a line pair and answers for its parameters, ranges, samples and trace
 * positions. LoadData comes first: a non-empty fileName_ marks that it has run, even with an
 * error, and the parameter, range and sample calls refuse until then. Later problems in a load
 * overwrite the result of earlier ones, so the caller gets the code of the last one found.
 */
#include "utils/gpr/raw_gpr_line.h"

#include <filesystem>
#include <system_error>

#include "utils/core/orlo_error.h"
#include "utils/files/path_lookup.h"
#include "utils/gpr/line_sample_server.h"

namespace fs = std::filesystem;

namespace {

void Report(Orlo::CCondition* condition, int code, const char* message) {
    if (!condition) return;
    condition->SetCode(code);
    condition->Message(message);
}

}  // namespace

int CRawGprLine::LoadData(const std::string& path, Orlo::CCondition* condition) {
    fileName_.clear();
    params_ = SGprParam();
    pair_ = Orlo::CLinePair(path);  // both names found once

    int result = pair_.LoadHeader();
    if (result == -2) Report(condition, result, "Error reading HD file.");
    if (result == -1) Report(condition, result, "Error opening HD file.");

    fs::path folder = fs::path(path).parent_path();
    // A bare name such as "line1" has no parent, so the current folder is checked.
    if (folder.empty()) folder = ".";
    const auto found = Orlo::FindExistingPath(folder);
    std::error_code ec;
    if (!found || !fs::is_directory(*found, ec)) {
        result = -4;
        Report(condition, result, "Cannot write to directory.");
    }

    const int loaded = pair_.LoadTraces();
    // The loader's codes are translated: -2 becomes -1, the code a header that cannot be opened
    // also has, and other failures become -3.
    if (loaded == -2) {
        result = -1;
        Report(condition, result, "Error opening .dt1 file.");
    } else if (loaded != 0) {
        result = -3;
        Report(condition, result, "Error reading .dt1 file.");
    } else if (result == 0 && !pair_.LoadWarning().empty()) {
        // Reported with code 0, since the traces the header promises were loaded and the call
        // still succeeds.
        Report(condition, 0, pair_.LoadWarning().c_str());
    }

    const std::shared_ptr<const Orlo::SGprParam> record = pair_.Header().GetGprParam();
    // After -1 the parameters keep their defaults; the other error codes still let a header record
    // fill them.
    if (result != -1 && record) {
        params_.step = record->StepSizeUsed.Meters();
        params_.timeZero = record->TimeZeroPt;
        params_.sampleInterval = record->SampleInterval_ns;
        params_.frequency = record->Freq_MHz;
        params_.traces = int32_t(record->NumTraces);
    }
    fileName_ = Orlo::LineFileName(path, ".dt1");  // the name as given, not as found
    return result;
}

const ICdpDataSource::SGprParam* CRawGprLine::GprParamPtr() const {
    return fileName_.empty() ? nullptr : &params_;
}

bool CRawGprLine::GetAvailableRange(Clvr3DDataAxis* axes, int which) const {
    return !fileName_.empty() && Orlo::LineAvailableRange(pair_.Traces(), axes, which);
}

int CRawGprLine::GetDataCdp(ClvrDataPtr& out, const Clvr3DDataAxis* requested, const void*) const {
    if (fileName_.empty()) return -1;
    return Orlo::ServeLineSamples(pair_.Traces(), out, requested);
}

bool CRawGprLine::SourceChanged(const void*) const {
    return fileName_.empty();
}

unsigned int CRawGprLine::EdgeEffect(bool) const {
    return 0;
}

bool CRawGprLine::GetGPSInformation(Orlo::GPSPos& pos, int32_t trace) {
    return FillGPS(pos, pair_.Traces().GetTraceHdrPtr(trace));
}

bool CRawGprLine::GetGPSInformation(Orlo::GPSPos& pos, double trace) {
    return FillGPS(pos, pair_.Traces().GetTraceHdrPtr(trace));
}

bool CRawGprLine::FillGPS(Orlo::GPSPos& pos, const SDT1TraceHeader* h) const {
    const std::shared_ptr<const Orlo::SGprParam> record = pair_.Header().GetGprParam();
    // Position comes from the trace header, kind and zone from the line header; if either is
    // absent, pos is left untouched.
    if (!h || !record) return false;
    pos.x = h->GpsX;
    pos.y = h->GpsY;
    pos.z = h->GpsZ;
    pos.kind = record->GpsType;
    pos.zone = record->UtmZone;
    return true;
}
