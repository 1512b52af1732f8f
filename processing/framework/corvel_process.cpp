/*
 * Configures a trace process, checks it against its source line and runs it over part of that
 * line. SetRunParameters stores the source pointer, the extent and a state number; a negative
 * state makes IsValid false, and Run then refuses to work. Run cuts the stored extent to the
 * source, prepares the destination and hands over to the derived class through ApplyProcess.
 * Exceptions from either path pass through CurrentFailure, which turns them into text but lets
 * std::bad_alloc go on. Creation by name goes through one shared factory, which also supplies the
 * processes that are described to a recipe.
 */
#include "processing/framework/corvel_process.h"

#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/exception.hpp>

#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

// The header's extern declaration gives this const array external linkage; without that include it
// would be local to this source file.
const char* const PRCCAT[7] = {"Attributes",  "Filters - 2D", "Filters - Spatial", "Filters - Time",
                               "First Break", "Gains",        "Line Editing"};

const char* const ICorvelProcess::TYPE_DOUBLE = "double";
const char* const ICorvelProcess::TYPE_LONG = "long";
const char* const ICorvelProcess::TYPE_SHORT = "short";
const char* const ICorvelProcess::TYPE_TEXT = "text";
const char* const ICorvelProcess::TYPE_FILENAME = "filename";
const char* const ICorvelProcess::TYPE_DIRECTORY = "directory";
const char* const ICorvelProcess::TYPE_SELECTOR = "selector";
// The limits are kept as text, and each numeric minimum mirrors its maximum. The integer ranges
// therefore stop one short of the two's complement minimum: -32767, not -32768.
const char* const ICorvelProcess::MAX_DOUBLE = "3.402823466e+37";
const char* const ICorvelProcess::MIN_DOUBLE = "-3.402823466e+37";
const char* const ICorvelProcess::MAX_LONG = "2147483647";
const char* const ICorvelProcess::MIN_LONG = "-2147483647";
const char* const ICorvelProcess::MAX_SHORT = "32767";
const char* const ICorvelProcess::MIN_SHORT = "-32767";
const char* const ICorvelProcess::MIN_DIST = "-100000";
const char* const ICorvelProcess::MAX_DIST = "100000";
const char* const ICorvelProcess::MIN_TRCOFFSET = "-10000000";
const char* const ICorvelProcess::MAX_TRCNUM = "10000000";
const char* const ICorvelProcess::MIN_SAMPLE = "-150000";
const char* const ICorvelProcess::MAX_SAMPLE = "150000";
const char* const ICorvelProcess::MIN_TIME = "-30000";
const char* const ICorvelProcess::MAX_TIME = "30000";

namespace {

/// The message of the exception being handled; std::bad_alloc goes on to the caller.
std::string CurrentFailure() {
    // Rethrows the active exception to sort it by type, so this may only be called inside a catch
    // block; with no active exception, the bare throw ends the program. An exception derived from
    // both std::exception and boost::exception gives its what() text, because that handler comes
    // first.
    try {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const CError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return e.what();
    } catch (const boost::exception& e) {
        return boost::diagnostic_information(e);
    } catch (...) {
        return "Unknown failure";
    }
}

void Report(ProcessParameterErrorInfo* info, const std::string& description) {
    if (!info) return;
    info->Parameter("Data");
    info->Description(description);
    info->Severity(SEVERITY_ERROR);
}

}  // namespace

// The factory is built on the first call, so a registration made during static initialisation of
// another source file finds it ready whatever the load order.
CProcessFactory& ICorvelProcess::get_factory() {
    static CProcessFactory factory;
    return factory;
}

std::shared_ptr<ICorvelProcess> ICorvelProcess::CreateCorvelProcess(const std::string& name) {
    // An unknown name and a failing constructor look the same to the caller: an empty pointer,
    // which must be tested before use.
    try {
        return get_factory().Create(name);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return {};
    }
}

int ICorvelProcess::GetAllProcessDescriptions(IRecipe& recipe) {
    int count = 0;
    for (const auto& [name, creator] : get_factory().Creators()) {
        // An instance is needed because the description comes from virtual methods; it lives only
        // for this pass of the loop.
        const auto process = creator();
        process->GetProcessDescription(recipe);
        ++count;
    }
    return count;
}

void ICorvelProcess::GetProcessDescription(IRecipe& recipe) const {
    // The process is made first because the rows are then attached to it by name. The loop relies
    // on the row with an empty name to stop; a table without one would be read past its end. A
    // null table adds no rows.
    recipe.MakeProcess(ProcessDef());
    for (const ParameterDefinition* row = ParamDefPtr(); row && !row->name.empty(); ++row)
        recipe.SetParameterDefinition(ProcessDef().name, *row);
}

// --- parameters ---------------------------------------------------------------------------------------

int ICorvelProcess::SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                                     IProcessDescriptor& descriptor, bool validateOnly,
                                     ProcessParameterErrorInfo* info) {
    // Kept so that a rejected validation can put the earlier configuration back.
    const IGprLineData* oldSrc = src_;
    const int oldState = paramState_;
    const CExtent oldRange = range_;
    if (info) {
        info->Description(std::string());
        info->Severity(SEVERITY_NONE);
    }
    range_ = CExtent(extent);
    // Only the address is kept, so the line must outlive every later use of this process. It is
    // set before SetParams so that a derived class can already consult the source there.
    src_ = &src;
    srcParams_.reset();
    int result = BAD_SOURCE_DATA;
    try {
        result = SetParams(descriptor, validateOnly, info);
        // The data check runs only after accepted parameters and can replace the result only with
        // a rejection: with 3 parameters read, a check of 0 leaves 3, while -999 becomes the
        // result.
        if (result >= 0) {
            const int check = CheckSourceData(src, info);
            if (check < 0) result = check;
        }
    } catch (...) {
        Report(info, CurrentFailure());
        result = BAD_SOURCE_DATA;
    }
    paramState_ = result;
    // Without validateOnly a rejection stays in place: the new source is kept with a negative
    // state, so IsValid is false until a later call succeeds.
    if (validateOnly && result < 0) {
        src_ = oldSrc;
        paramState_ = oldState;
        range_ = oldRange;
    }
    return result;
}

int ICorvelProcess::Validate(const IGprLineData& src, const IExtent<long long>& extent,
                             IProcessDescriptor& descriptor, ProcessParameterErrorInfo& info) {
    return SetRunParameters(src, extent, descriptor, true, &info);
}

bool ICorvelProcess::IsValid() const {
    return src_ != nullptr && paramState_ >= 0;
}

int ICorvelProcess::CheckSourceData(const IGprLineData&, ProcessParameterErrorInfo*) {
    return 0;
}

int ICorvelProcess::CheckSampleTiming(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    SGprProcessingParam p;
    try {
        // Only CError is read as a missing header; other exceptions go on to the caller.
        p = src.GprProcessingParam();
    } catch (const CError&) {
        Report(info, "Invalid input data. The line has no header.");
        return BAD_SOURCE_DATA;
    }
    // The negated comparison also rejects NaN, which a plain "<= 0" would let through; isfinite
    // then rejects infinity.
    if (!(p.SampleDeltaT_ns > 0) || !std::isfinite(p.SampleDeltaT_ns)) {
        Report(info, "Invalid input data. The sample interval must be greater than 0.");
        return BAD_SOURCE_DATA;
    }
    if (!(p.Freq_MHz > 0) || !std::isfinite(p.Freq_MHz)) {
        Report(info, "Invalid input data. The frequency must be greater than 0.");
        return BAD_SOURCE_DATA;
    }
    // Zero and negative values are accepted here; whether the time zero lies inside the samples is
    // the question of ValidateSrcFirstBreak.
    if (!std::isfinite(p.TimeZeroIdx)) {
        Report(info, "Invalid input data. The time zero is not a number.");
        return BAD_SOURCE_DATA;
    }
    return 0;
}

bool ICorvelProcess::ParamIsDefault(const IProcessDescriptor& descriptor, const std::string& name) {
    const IParameter* parameter = descriptor.GetParameter(name);
    if (!parameter) return false;
    std::string value;
    if (!descriptor.GetParameterValue(name, value)) return false;
    // This compares text, not numbers: with a default of "1", the value "1.0" does not count as
    // default and is read as an ordinary value.
    return CStr::CompareNoCase(value, parameter->MetaParameter("default")) == 0;
}

template <>
double ICorvelProcess::ParamDefaultValue<double>(const IProcessDescriptor& descriptor,
                                                 const std::string& name) {
    // The pointer is not tested; ReadParamAs gets here only after ParamIsDefault has found the
    // parameter.
    return descriptor.GetParameter(name)->DefaultDouble();
}
template <>
long ICorvelProcess::ParamDefaultValue<long>(const IProcessDescriptor& descriptor, const std::string& name) {
    return descriptor.GetParameter(name)->DefaultLong();
}
template <>
std::string ICorvelProcess::ParamDefaultValue<std::string>(const IProcessDescriptor& descriptor,
                                                           const std::string& name) {
    return descriptor.GetParameter(name)->DefaultString();
}

namespace {
template <class T>
bool ReadParamAs(IProcessDescriptor& descriptor, const std::string& name, T& value) {
    if (ICorvelProcess::ParamIsDefault(descriptor, name)) {
        value = ICorvelProcess::ParamDefaultValue<T>(descriptor, name);
        return true;
    }
    // Reading into a local leaves the caller's value untouched when the read fails, so a preset
    // value survives.
    T read{};
    if (!descriptor.GetParameterValue(name, read)) return false;
    value = read;
    return true;
}
}  // namespace

bool ICorvelProcess::ReadParam(IProcessDescriptor& descriptor, const std::string& name, double& value) {
    return ReadParamAs(descriptor, name, value);
}
bool ICorvelProcess::ReadParam(IProcessDescriptor& descriptor, const std::string& name, long& value) {
    return ReadParamAs(descriptor, name, value);
}
bool ICorvelProcess::ReadParam(IProcessDescriptor& descriptor, const std::string& name, std::string& value) {
    return ReadParamAs(descriptor, name, value);
}

// --- processing parameters ------------------------------------------------------------------------------

const SGprProcessingParam* ICorvelProcess::GprProcessingParams() const {
    if (override_) return override_.get();
    if (!src_) return nullptr;
    // Each call without an override makes a fresh copy and releases the previous one, which ends
    // the life of pointers returned earlier.
    srcParams_ = std::make_shared<SGprProcessingParam>(src_->GprProcessingParam());
    return srcParams_.get();
}

void ICorvelProcess::SetGprProcessingParams(const SGprProcessingParam& params) {
    // A new object is made instead of writing into the old one, because copies of a process share
    // the pointer and must keep their own override.
    override_ = std::make_shared<SGprProcessingParam>(params);
}

bool ICorvelProcess::ValidateSrcFirstBreak(ProcessParameterErrorInfo* info, const std::string* prefix) const {
    if (src_) {
        // Uses the source's own time zero, even when an override is set. Both bounds are
        // inclusive, and NaN fails the comparisons.
        const double t0 = src_->GprProcessingParam().TimeZeroIdx;
        if (double(src_->SampleIdxBegin()) <= t0 && double(src_->SampleIdxEnd()) >= t0) return true;
    }
    if (info) {
        info->Parameter("Data");
        info->Description((prefix ? *prefix + ": " : std::string()) +
                          "Invalid input data. First break must be within data for process to work.");
        info->Severity(SEVERITY_ERROR);
    }
    return false;
}

// --- running ------------------------------------------------------------------------------------------

EResult ICorvelProcess::ValidateDataExtents(IExtent<long long>& extent, const IExtent<long long>& source) {
    CExtent intersection;
    const EStatus status = intersection.SetIntersect(extent, source);
    if (status == EMPTY_INTERSECTION) return RESULT_NO_OVERLAP;
    if (status == OPPOSITE_DIRECTIONS) return RESULT_FAILED;
    // If the intersection equals the request, nothing was cut. Requested traces 10 to 50 on a
    // source holding 0 to 30 give 10 to 30, so the extent is rewritten and reported as clipped.
    if (intersection.TraceIdxBegin() == extent.TraceIdxBegin() &&
        intersection.TraceIdxLast() == extent.TraceIdxLast() &&
        intersection.SampleIdxBegin() == extent.SampleIdxBegin() &&
        intersection.SampleIdxLast() == extent.SampleIdxLast())
        return RESULT_WHOLE;
    extent.Set(intersection);
    return RESULT_CLIPPED;
}

bool ICorvelProcess::DstSrcValidate(IGprLineData* dst, const IGprLineData* src) {
    if (!dst || !src) return false;
    const auto source = src->data();
    if (!source) return false;  // a line without samples has nothing to process
    const IGprLineData& constDst = *dst;
    // Compares the addresses of the sample buffers, not their contents; working in place would
    // overwrite source samples still to be read.
    return constDst.data().get() != source.get();
}

EResult ICorvelProcess::Run(IGprLineData& dst, IStats* stats, void* auxData, unsigned auxSize) {
    // Cleared first so that an explanation from an earlier run can't be taken for this one;
    // refusals that throw nothing leave it empty.
    noData_.clear();
    if (!IsValid()) return RESULT_FAILED;
    EResult result = RESULT_FAILED;
    try {
        // The cut is written into range_ itself, so the destination extent and DstRange both give
        // the narrowed range afterwards.
        result = ValidateDataExtents(range_, *src_);
        if (result <= RESULT_FAILED) return result;
        if (!DstSrcValidate(&dst, src_)) return RESULT_FAILED;
        dst.InitializeDestination(*src_);
        dst.Extent(range_);
        // The result goes in as whole or clipped and is passed by reference, so the derived class
        // can replace it.
        ApplyProcess(dst, result, stats, auxData, auxSize);
    } catch (...) {
        noData_ = CurrentFailure();
        result = RESULT_FAILED;
    }
    return result;
}

}  // namespace Orlo::Corvel4
