#pragma once
// The registration every process class of the catalogue shares: its name, its definition and parameter
// rows taken from the catalogue, and its creator in the factory, made while the library loads. A process
// class derives from CRegisteredProcess<itself, "its name"> (naming its own base third where it has one)
// and declares its parameters and its work, at least one function of which its source defines; adding a
// process takes that class and its catalogue row.

#include <algorithm>
#include <cstddef>
#include <string>

#include "processing/framework/catalogue.h"
#include "processing/framework/corvel_process.h"

namespace Orlo::Corvel4 {

/// A process name given as a template argument.
template <std::size_t N>
struct SProcessName {
    // Implicit, so that a string literal names the process.
    constexpr SProcessName(const char (&text)[N]) { std::copy_n(text, N, chars); }  // NOLINT
    char chars[N];
};

/// The statics and the forwarding overrides of process class C, registered under Name. The definition
/// and rows are those of the catalogue entry of that name; a name the catalogue lacks leaves them empty
/// (the catalogue test names it) instead of failing while the library loads.
template <class C, SProcessName ProcessName, class Base = ICorvelProcess>
class CRegisteredProcess : public Base {
public:
    using Base::Base;

    /// The process name, the factory's key.
    static const std::string& Name() {
        static const std::string name(ProcessName.chars);
        return name;
    }
    static const SProcessDef _processDef;
    static const ParameterDefinition* const _paramsDef;
    static const bool _dummy;

    const SProcessDef& ProcessDef() const override {
        // Naming the registration here ties it to the class's vtable, which the library holds where it
        // defines the class's first virtual function out of line: so the library registers every class
        // whose work it defines, when it loads.
        static_cast<void>(&_dummy);
        return _processDef;
    }

protected:
    const ParameterDefinition* ParamDefPtr() const override { return _paramsDef; }
};

template <class C, SProcessName ProcessName, class Base>
const SProcessDef CRegisteredProcess<C, ProcessName, Base>::_processDef =
    CatalogueEntryOrEmpty(Name()).definition;

template <class C, SProcessName ProcessName, class Base>
const ParameterDefinition* const CRegisteredProcess<C, ProcessName, Base>::_paramsDef =
    CatalogueEntryOrEmpty(Name()).parameters.data();

template <class C, SProcessName ProcessName, class Base>
const bool CRegisteredProcess<C, ProcessName, Base>::_dummy = ICorvelProcess::Register<C>();

}  // namespace Orlo::Corvel4
