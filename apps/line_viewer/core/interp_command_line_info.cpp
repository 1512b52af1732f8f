#include "apps/line_viewer/core/interp_command_line_info.h"

#include <optional>
#include <string_view>

#include "utils/core/orlo_error.h"
#include "utils/files/stored_path.h"

namespace Trevan {

namespace {

bool IsCollectionMark(std::string_view arg) {
    const std::string_view mark = CInterpCommandLineInfo::kAllCheckedMark;
    return arg.size() > mark.size() && arg.substr(arg.size() - mark.size()) == mark;
}

}  // namespace

void CInterpCommandLineInfo::ParseParam(const char* param, bool isFlag, bool isLast) {
    const std::string_view arg = param ? param : "";
    if (!isFlag && IsCollectionMark(arg)) {
        // Only the missing project makes it an error, as for any plain argument.
        if (Project().empty())
            throw Orlo::CError(-1600, "Project must be defined in command line parameters", 5,
                               "InterpCommandLineInfo");
        return;
    }
    CVQCommandLineInfo::ParseParam(param, isFlag, isLast);
    if (!actOnOptions_ || !host_) return;
    if (lastOption_ == OPT_WORKDIR) {
        lastOption_ = OPT_NONE;
        host_->OpenProject(Workdir());
    } else if (lastOption_ == OPT_LF) {
        lastOption_ = OPT_NONE;
        if (!host_->MemoryLimitReached()) OpenLine();
    }
}

void CInterpCommandLineInfo::OpenLine() {
    // The names come from the command line: they must stay below the work folder. Without a collection
    // folder the line file lies in the work folder itself.
    const std::string given = ColDir().empty() ? LF() : ColDir() + "/" + LF();
    std::filesystem::path base = host_->WorkFolder();
    if (base.empty()) {
        std::error_code ec;
        base = std::filesystem::current_path(ec);
    }
    const std::optional<std::filesystem::path> joined = Orlo::CheckedJoin(base, given);
    if (!joined) {
        host_->RefuseLine(given);
        return;
    }
    host_->OpenLineFile(*joined);
}

}  // namespace Trevan
