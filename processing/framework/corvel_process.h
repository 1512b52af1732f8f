#pragma once
// The process contract that every trace process of the library follows: how it receives its source
// line, the part of the line to work on and its parameters, how it checks them, and the run sequence by
// which it fills a destination line. Processes are created by name from the process-wide factory.

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include "processing/framework/corvel_types.h"
#include "processing/framework/i_parameter.h"
#include "processing/framework/i_process_descriptor.h"
#include "processing/framework/i_recipe.h"
#include "processing/framework/parameter_definition.h"
#include "processing/framework/process_definition.h"
#include "processing/framework/process_factory.h"
#include "processing/framework/process_parameter_error_info.h"
#include "utils/gpr/extent.h"
#include "utils/gpr/gpr_processing_param.h"

namespace Orlo {
class IGprLineData;
}

namespace Orlo::Corvel4 {

class ICorvelProcess;

/// The seven category names of the catalogue, in this order.
extern const char* const PRCCAT[7];

/// Base of every trace process. A process is configured by SetRunParameters (or Validate), then run any
/// number of times. It never writes into its source.
class ICorvelProcess {
public:
    static const char* const TYPE_DOUBLE;
    static const char* const TYPE_LONG;
    static const char* const TYPE_SHORT;
    static const char* const TYPE_TEXT;
    static const char* const TYPE_FILENAME;
    static const char* const TYPE_DIRECTORY;
    static const char* const TYPE_SELECTOR;
    static const char* const MAX_DOUBLE;
    static const char* const MIN_DOUBLE;
    static const char* const MAX_LONG;
    static const char* const MIN_LONG;
    static const char* const MAX_SHORT;
    static const char* const MIN_SHORT;
    static const char* const MIN_DIST;
    static const char* const MAX_DIST;
    static const char* const MIN_TRCOFFSET;
    static const char* const MAX_TRCNUM;
    static const char* const MIN_SAMPLE;
    static const char* const MAX_SAMPLE;
    static const char* const MIN_TIME;
    static const char* const MAX_TIME;
    static constexpr int BAD_SOURCE_DATA = -999;

    ICorvelProcess() = default;
    ICorvelProcess(const ICorvelProcess&) = default;
    ICorvelProcess& operator=(const ICorvelProcess&) = default;
    virtual ~ICorvelProcess() = default;

    /// Adds this process and its parameter definitions to the recipe.
    virtual void GetProcessDescription(IRecipe& recipe) const;
    virtual bool DescriptionFormatString(std::string*) const { return false; }
    virtual bool EdgeEffect(IExtent<long long>*) const { return false; }
    /// Processes whose destination differs in extent from the source say how.
    virtual bool DestExtentChange(const IGprLineData&, IExtent<long long>*) const { return false; }
    virtual void* AuxData() { return nullptr; }
    virtual int AuxData(std::istream*) { return -1; }
    /// Takes the source, the extent and the parameters; the parameter state (negative: rejected, with a
    /// description in `info`). With `validateOnly`, a rejection puts back the previous configuration.
    /// Failures of the libraries underneath become BAD_SOURCE_DATA with their message; only
    /// std::bad_alloc passes.
    virtual int SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                                 IProcessDescriptor& descriptor, bool validateOnly,
                                 ProcessParameterErrorInfo* info);
    /// A source is set and the parameters were accepted.
    virtual bool IsValid() const;
    /// Checks the parameters alone, before any line is chosen (a recipe checks all its steps so): the
    /// number read, or a negative value with the rejection described in `info`. The previous
    /// configuration stays.
    int CheckParameters(IProcessDescriptor& descriptor, ProcessParameterErrorInfo& info) {
        return SetParams(descriptor, true, &info);
    }
    /// SetRunParameters that keeps the old configuration when the new one is rejected.
    virtual int Validate(const IGprLineData& src, const IExtent<long long>& extent,
                         IProcessDescriptor& descriptor, ProcessParameterErrorInfo& info);
    /// Fills `dst` from the source over the requested extent (cut to the source). A failure of the
    /// libraries underneath gives 0, explained by GetNoDataExplain; only std::bad_alloc passes.
    virtual EResult Run(IGprLineData& dst, IStats* stats, void* auxData, unsigned auxSize);
    virtual const SProcessDef& ProcessDef() const = 0;
    /// Why the last run produced no data; empty when nothing is known.
    virtual std::string GetNoDataExplain() { return noData_; }

    const IGprLineData* Src() const { return src_; }
    const CExtent& DstRange() const { return range_; }
    /// The override when set, else a copy of the source's parameters (valid until the next call); null
    /// without either. CError when the source has no header.
    const SGprProcessingParam* GprProcessingParams() const;

    /// Narrows `extent` to `source`: -1 no overlap, 0 malformed, 1 narrowed, 2 already within.
    static EResult ValidateDataExtents(IExtent<long long>& extent, const IExtent<long long>& source);
    /// The parameter exists and its value equals its default, letter case aside.
    static bool ParamIsDefault(const IProcessDescriptor& descriptor, const std::string& name);
    /// The parameter's default as double, long or std::string. The parameter must exist.
    template <class T>
    static T ParamDefaultValue(const IProcessDescriptor& descriptor, const std::string& name);

    /// A new process of that exact name, or an empty pointer. Never throws but std::bad_alloc.
    static std::shared_ptr<ICorvelProcess> CreateCorvelProcess(const std::string& name);
    /// Describes every registered process to the recipe, in name order; the number described.
    static int GetAllProcessDescriptions(IRecipe& recipe);

protected:
    /// Reads the parameters; the number read, or a negative value on rejection.
    virtual int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                          ProcessParameterErrorInfo* info) = 0;
    virtual const ParameterDefinition* ParamDefPtr() const = 0;
    virtual void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                              unsigned auxSize) = 0;
    /// False when either is null or both hand out the same samples.
    virtual bool DstSrcValidate(IGprLineData* dst, const IGprLineData* src);
    /// The check of the source's data after accepted parameters: 0, or a negative result with `info`
    /// filled. Processes that read the line's timing call CheckSampleTiming from here.
    virtual int CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info);

    /// The shared check of a line's timing: a header, a sample interval and a frequency above 0 (and
    /// finite). 0, or BAD_SOURCE_DATA with parameter "Data" and severity 3.
    static int CheckSampleTiming(const IGprLineData& src, ProcessParameterErrorInfo* info);
    void SetGprProcessingParams(const SGprProcessingParam& params);
    bool ValidateSrcFirstBreak(ProcessParameterErrorInfo* info, const std::string* prefix) const;

    /// Reads a double parameter the usual way: its default when it holds the default, else its value.
    /// True when a value was taken.
    static bool ReadParam(IProcessDescriptor& descriptor, const std::string& name, double& value);
    static bool ReadParam(IProcessDescriptor& descriptor, const std::string& name, long& value);
    static bool ReadParam(IProcessDescriptor& descriptor, const std::string& name, std::string& value);

    static CProcessFactory& get_factory();
    /// Registers C under C::Name(); the result of the registration.
    template <class C>
    static bool Register() {
        return get_factory().Register(
            C::Name(), []() -> std::shared_ptr<ICorvelProcess> { return std::make_shared<C>(); });
    }

private:
    const IGprLineData* src_ = nullptr;
    CExtent range_;
    int paramState_ = -1;
    std::shared_ptr<SGprProcessingParam> override_;
    mutable std::shared_ptr<SGprProcessingParam> srcParams_;
    std::string noData_;
};

template <>
double ICorvelProcess::ParamDefaultValue<double>(const IProcessDescriptor& descriptor,
                                                 const std::string& name);
template <>
long ICorvelProcess::ParamDefaultValue<long>(const IProcessDescriptor& descriptor, const std::string& name);
template <>
std::string ICorvelProcess::ParamDefaultValue<std::string>(const IProcessDescriptor& descriptor,
                                                           const std::string& name);

}  // namespace Orlo::Corvel4
