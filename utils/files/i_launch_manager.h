#pragma once
// Starting other programs: the launch-manager interface and the parts every implementation shares.
// Programs are started with an argument vector, never through a shell or a joined command line.

#include <string>
#include <vector>

namespace Orlo {

class IProjectObserver;

/// Starts programs and opens files in the program associated with their type. The bookkeeping of
/// started programs (register, switch to, ask to save or close) belongs to the implementation.
class ILaunchManager {
public:
    virtual ~ILaunchManager() = default;

    /// Starts `program` (searched along PATH) with the arguments that `arguments` stands for (see
    /// SplitArguments); true when a process was started. Throws CError (errno - 1600) when it cannot be.
    virtual bool LaunchApp(const std::string& program, const std::string& arguments);
    /// Opens the file in the program associated with its type (through xdg-open); false, starting
    /// nothing, when the type has no associated program.
    virtual bool LaunchAssociatedApp(const std::string& file);
    virtual bool RegisterApp(IProjectObserver* observer, const std::string& name) = 0;
    virtual bool CloseAll() = 0;
    virtual bool SaveAll() = 0;
    virtual bool SwitchToWindow(const std::string& name) = 0;

    /// The text with a double quote added at each end; nothing inside is escaped.
    static std::string Quote(const std::string& text);
    /// The desktop entry associated with the file's type (xdg-mime), or an empty text.
    static std::string AssociatedApp(const std::string& file);

    /// The arguments an argument text stands for: blanks separate arguments, a double-quoted stretch keeps
    /// its blanks, and a back-tick escapes a back-tick, blank or double quote ("`n" is a line feed). Two
    /// blanks in a row give an empty argument; an empty text gives none. A malformed escape throws
    /// CError -1 (source "i_launch_manager") with the tokenizer's text.
    static std::vector<std::string> SplitArguments(const std::string& arguments);
    /// An argument text that SplitArguments turns back into exactly these arguments.
    static std::string JoinArguments(const std::vector<std::string>& arguments);

protected:
    /// The start proper. This default ignores both flags (remember the program; wait for it to end).
    virtual bool launch_app(const std::string& program, const std::string& arguments, bool remember,
                            bool wait);
};

/// A launch manager that starts programs and opens files only: it keeps no children, so there is nothing
/// to register, switch to, save or close.
class CAssociationLauncher : public ILaunchManager {
public:
    bool RegisterApp(IProjectObserver* /*observer*/, const std::string& /*name*/) override { return false; }
    bool CloseAll() override { return true; }
    bool SaveAll() override { return true; }
    bool SwitchToWindow(const std::string& /*name*/) override { return false; }
};

}  // namespace Orlo
