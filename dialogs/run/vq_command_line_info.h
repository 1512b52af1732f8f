#pragma once
// The viewers' command-line parser: the options with which the project manager starts a viewer on one
// project, collection and line, and the plain argument (a file to open). The project manager runs the
// same parser over argument lists of its own to walk lists of lines.

#include <cstdint>
#include <memory>
#include <string>

#include "utils/core/orlo_enum.h"
#include "utils/core/units/measure.h"

namespace Orlo {

/// Parses viewer options ("-project=", "-workdir=", "-collection=", "-coldir=", "-line=", "-lf=",
/// "-units=") and plain arguments. A derived parser overrides ParseParam, calls this one first, and
/// reacts to `lastOption_` (then sets it back to 0).
class CVQCommandLineInfo {
public:
    /// Values of `lastOption_`: which option the last call parsed that a derived parser may act on.
    enum Option : int32_t {
        OPT_NONE = 0,
        OPT_WORKDIR = 1,
        OPT_COLLECTION = 2,
        OPT_COLDIR = 3,
        OPT_LINE = 4,
        OPT_LF = 5
    };

    CVQCommandLineInfo() = default;
    virtual ~CVQCommandLineInfo() = default;
    CVQCommandLineInfo(const CVQCommandLineInfo&) = delete;
    CVQCommandLineInfo& operator=(const CVQCommandLineInfo&) = delete;

    /// Walks a program's argument vector from argv[1] on: an argument starting with "-" loses it and is
    /// parsed as an option, any other argument (an absolute path "/home/u/p.qrb" among them) as a plain
    /// argument; the final one is flagged as last. Throws what ParseParam throws, at the argument that
    /// fails (the earlier ones stay parsed).
    void ParseCommandLine(int argc, const char* const* argv);

    /// One argument, the option prefix already removed when `isFlag`. A plain argument before any
    /// "-project=" throws `CError` -1600 (it is stored as `Param` first). Unknown options are ignored.
    virtual void ParseParam(const char* param, bool isFlag, bool isLast);

    /// The option values; an empty string when the option never came.
    std::string Project() const { return Value(project_); }
    std::string Workdir() const { return Value(workdir_); }
    std::string Collection() const { return Value(collection_); }
    std::string ColDir() const { return Value(colDir_); }
    std::string Line() const { return Value(line_); }
    std::string LF() const { return Value(lf_); }
    /// The last plain argument.
    std::string Param() const { return Value(param_); }
    /// The file to open: the first plain argument accepted (the one a viewer opens at start-up).
    std::string FileName() const { return fileName_; }
    /// 1 (metres) after "-units=m", 5 (feet) after any other "-units=" value, 0 without one.
    Enum<UNIT_TYPE> Units() const { return units_; }
    int32_t LastOption() const { return lastOption_; }

protected:
    int32_t lastOption_ = OPT_NONE;

private:
    static std::string Value(const std::shared_ptr<std::string>& text) {
        return text ? *text : std::string();
    }

    std::shared_ptr<std::string> project_;
    std::shared_ptr<std::string> workdir_;
    std::shared_ptr<std::string> collection_;
    std::shared_ptr<std::string> colDir_;
    std::shared_ptr<std::string> line_;
    std::shared_ptr<std::string> lf_;
    std::shared_ptr<std::string> param_;
    Enum<UNIT_TYPE> units_;
    std::string fileName_;
};

}  // namespace Orlo
