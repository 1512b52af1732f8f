#pragma once
// The walk over a line argument list: the options the project tree (or a command, for the current line)
// writes to name collections and lines, "-collection=", "-coldir=", "-line=" and "-lf=" (one argument
// per option, whatever its value holds), read with the viewers' parser. Every multi-line command of the
// document walks its lines this way.

#include <cstddef>
#include <string>
#include <vector>

#include "dialogs/run/vq_command_line_info.h"

namespace Orlo::ProjectManager {

class CLineArgumentWalker {
public:
    /// What the argument just read changed, the first that differs from what was seen before, in this
    /// order: a plain argument (one without "-"), the collection folder, the collection name, the line
    /// name, the line's header file name. kNone for an argument that changed nothing.
    enum EChange { kNone, kPlain, kFolder, kCollection, kLineName, kLineFile };

    explicit CLineArgumentWalker(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    /// Reads the next argument; false at the end. Throws what the parser throws.
    bool Next();
    EChange Change() const { return change_; }
    /// The argument just read (0 based) and how many there are.
    std::size_t Index() const { return index_ - 1; }
    std::size_t Count() const { return arguments_.size(); }

    /// What has been seen so far: a new folder forgets the line name and file, and so does a new
    /// collection name (a line is always named after its collection).
    const std::string& Folder() const { return folder_; }
    const std::string& Collection() const { return collection_; }
    const std::string& Line() const { return line_; }
    const std::string& LineFile() const { return lineFile_; }
    /// The plain argument just read (kPlain).
    const std::string& Plain() const { return plain_; }

private:
    const std::vector<std::string>& arguments_;
    std::size_t index_ = 0;
    CVQCommandLineInfo parser_;
    EChange change_ = kNone;
    std::string folder_, collection_, line_, lineFile_, plain_;
};

}  // namespace Orlo::ProjectManager
