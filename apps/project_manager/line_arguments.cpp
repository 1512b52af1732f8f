#include "apps/project_manager/line_arguments.h"

namespace Orlo::ProjectManager {

bool CLineArgumentWalker::Next() {
    change_ = kNone;
    if (index_ >= arguments_.size()) return false;
    const std::string& argument = arguments_[index_++];
    if (argument.empty() || argument[0] != '-') {
        // Plain arguments are the caller's (the tree's whole-collection mark); the parser would want a
        // project before them, which a list built for one line does not have.
        plain_ = argument;
        change_ = kPlain;
        return true;
    }
    parser_.ParseParam(argument.c_str() + 1, true, index_ == arguments_.size());
    // A value counts only when it is not empty.
    const auto changed = [](const std::string& value, const std::string& seen) {
        return !value.empty() && value != seen;
    };
    if (const std::string folder = parser_.ColDir(); changed(folder, folder_)) {
        folder_ = folder;
        line_.clear();
        lineFile_.clear();
        change_ = kFolder;
    } else if (const std::string collection = parser_.Collection(); changed(collection, collection_)) {
        collection_ = collection;
        line_.clear();
        lineFile_.clear();
        change_ = kCollection;
    } else if (const std::string line = parser_.Line(); changed(line, line_)) {
        line_ = line;
        change_ = kLineName;
    } else if (const std::string file = parser_.LF(); changed(file, lineFile_)) {
        lineFile_ = file;
        change_ = kLineFile;
    }
    return true;
}

}  // namespace Orlo::ProjectManager
