/*
 * Lets the processing library read, change and run a recipe node without depending on the class
 * behind it. Parameters are reached by name, by a walk from FirstParameter through NextParameter,
 * or as the property tree, and Run takes the source and destination lines together with the extent
 * to process.
 */
#pragma once
// A process node of a recipe as the processing library sees it (the recipe library implements it).

#include <memory>
#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

#include "processing/framework/corvel_types.h"
#include "processing/framework/parameter_definition.h"
#include "processing/framework/parameter_error_info.h"
#include "utils/core/units/measure.h"
#include "utils/gpr/extent.h"

namespace Orlo {
// Forward declarations suffice because the interface uses these types only through references and
// a shared_ptr.
class IGprLineData;
class IMessenger;
}  // namespace Orlo

namespace Orlo::Corvel4 {

// The destructor of IParameter is protected, so callers cannot delete the pointers handed out
// below.
class IParameter;

/// One process of a recipe with its parameters.
class IProcessDescriptor {
public:
    virtual ~IProcessDescriptor() = default;

    virtual void Id(long long id) = 0;
    virtual void Id(const std::string& id) = 0;
    virtual std::string Id() const = 0;
    virtual void Name(const std::string& name) = 0;
    virtual std::string Name() const = 0;
    virtual void Shortname(const std::string& shortname) = 0;
    virtual std::string Shortname(bool withValues, Enum<UNIT_TYPE> units) const = 0;
    virtual void Category(const std::string& category) = 0;
    virtual std::string Category() const = 0;
    virtual void Description(const std::string& description) = 0;
    virtual std::string Description() const = 0;
    virtual void ShowProcessInfo(int depth) const = 0;
    virtual std::string ParameterType(const std::string& name) const = 0;
    // Both success results are greater than zero and RESULT_NO_OVERLAP is -1, so test for a
    // positive result, not for a non-zero one.
    virtual EResult Run(IGprLineData& dst, const IGprLineData& src, const IExtent<long long>& extent,
                        std::shared_ptr<IMessenger> messenger, IStats* stats, void* data, unsigned count) = 0;
    virtual const IParameter* FirstParameter() const = 0;
    // The call takes no position, so the caller cannot hold its own place in the walk; begin with
    // FirstParameter.
    virtual const IParameter* NextParameter() const = 0;
    /// The parameter of that name (exact match), or null.
    virtual const IParameter* GetParameter(const std::string& name) const = 0;
    virtual IParameter* GetParameter(const std::string& name) = 0;
    /// True when the parameter exists and its value converts.
    virtual bool GetParameterValue(const std::string& name, std::string& value) const = 0;
    // The type of the variable selects the overload. It must be exactly string, long or double, as
    // an int does not bind to these references.
    virtual bool GetParameterValue(const std::string& name, long& value) const = 0;
    virtual bool GetParameterValue(const std::string& name, double& value) const = 0;
    virtual void SetParameterValue(const std::string& name, const std::string& value) = 0;
    virtual void SetParameterDefinition(const ParameterDefinition& definition) = 0;
    virtual bool ValidateParameter(const std::string& name, const std::string& value,
                                   ParameterErrorInfo& info, const double* extra) const = 0;
    // Only the forward header of the tree is included here; code that works with the tree needs
    // the full Boost header.
    virtual const boost::property_tree::ptree& Tree() const = 0;
    virtual boost::property_tree::ptree& Tree() = 0;
    virtual void Hidden(bool hidden) = 0;
    virtual bool Hidden() const = 0;
};

}  // namespace Orlo::Corvel4
