#pragma once
// The line viewer's command-line parser: the shared viewer parser, plus the viewer's reactions. The
// project opens the moment its work folder is parsed and each line the moment its file name is parsed,
// so the order of the project manager's arguments matters ("-workdir=" before the lines).

#include <filesystem>
#include <string>

#include "dialogs/run/vq_command_line_info.h"

namespace Trevan {

/// What the parser acts on: the application, or a test's stand-in.
class ICommandLineHost {
public:
    virtual ~ICommandLineHost() = default;
    /// Opens the project whose work folder is `path`; false when it could not be opened.
    virtual bool OpenProject(const std::string& path) = 0;
    /// True after a line was refused for want of memory: later lines of the command line are skipped.
    virtual bool MemoryLimitReached() const = 0;
    /// The folder the "-coldir=" and "-lf=" names lie below: the open project's work folder.
    virtual std::filesystem::path WorkFolder() const = 0;
    /// Opens the line whose file is `path` (a joined path below the work folder).
    virtual void OpenLineFile(const std::filesystem::path& path) = 0;
    /// A line name that would lead out of the work folder, as given: not opened.
    virtual void RefuseLine(const std::string& given) = 0;
};

/// The viewer's parser. With acting switched off (a second command line that a running viewer receives)
/// it only collects the values.
class CInterpCommandLineInfo : public Orlo::CVQCommandLineInfo {
public:
    /// The argument the project manager adds after a collection whose every line is checked; the lines
    /// themselves follow as options, so it names no file.
    static constexpr const char* kAllCheckedMark = "_all_checked ";

    explicit CInterpCommandLineInfo(ICommandLineHost* host) : host_(host) {}

    void ParseParam(const char* param, bool isFlag, bool isLast) override;

    bool ActOnOptions() const { return actOnOptions_; }
    void ActOnOptions(bool act) { actOnOptions_ = act; }

private:
    void OpenLine();

    ICommandLineHost* host_;
    bool actOnOptions_ = true;
};

}  // namespace Trevan
