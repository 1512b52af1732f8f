#include "dialogs/run/vq_command_line_info.h"

#include <cstring>
#include <string_view>

#include "utils/core/orlo_error.h"

namespace Orlo {

namespace {

// The option name followed at once by "="; a ":" or blank in its place is no match.
bool MatchOption(std::string_view arg, std::string_view name, std::string_view* value) {
    if (arg.size() <= name.size() || arg.substr(0, name.size()) != name || arg[name.size()] != '=')
        return false;
    *value = arg.substr(name.size() + 1);
    return true;
}

}  // namespace

void CVQCommandLineInfo::ParseCommandLine(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        // "-" alone marks an option: "/" would turn an absolute path into an option and lose it.
        const bool isFlag = arg[0] == '-';
        ParseParam(isFlag ? arg + 1 : arg, isFlag, i == argc - 1);
    }
}

void CVQCommandLineInfo::ParseParam(const char* param, bool isFlag, bool /*isLast*/) {
    const std::string_view arg = param ? param : "";
    if (!isFlag) {
        param_ = std::make_shared<std::string>(arg);
        if (!project_)
            throw CError(-1600, "Project must be defined in command line parameters", 5, "VQCommandLineInfo");
        // The first plain argument is the file a viewer opens; later ones only replace Param.
        if (fileName_.empty()) fileName_ = *param_;
        return;
    }
    std::string_view value;
    auto store = [&value](std::shared_ptr<std::string>& slot) {
        slot = std::make_shared<std::string>(value);
    };
    if (MatchOption(arg, "workdir", &value)) {
        store(workdir_);
        lastOption_ = OPT_WORKDIR;
    } else if (MatchOption(arg, "project", &value)) {
        store(project_);
    } else if (MatchOption(arg, "collection", &value)) {
        store(collection_);
        line_.reset();
        lf_.reset();
        lastOption_ = OPT_COLLECTION;
    } else if (MatchOption(arg, "coldir", &value)) {
        store(colDir_);
        lastOption_ = OPT_COLDIR;
    } else if (MatchOption(arg, "line", &value)) {
        store(line_);
        lastOption_ = OPT_LINE;
    } else if (MatchOption(arg, "lf", &value)) {
        store(lf_);
        lastOption_ = OPT_LF;
    } else if (MatchOption(arg, "units", &value)) {
        units_ = value == "m" ? UNIT_TYPE::METER : UNIT_TYPE::FOOT;
    }
    // Anything else is ignored: the viewers have no other options.
}

}  // namespace Orlo
