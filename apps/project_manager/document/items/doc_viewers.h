#pragma once
// What the line and slice viewers are started with, and their start: each a program of its own, given one
// argument per option (never one command line to split), that the project manager waits for with its
// window hidden, the viewer working on the same work folder and database. The document owns one of these
// (CVADRO_ProjectDoc::Viewers).

#include <string>
#include <vector>

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;

/// The viewers of one document's project (doc_viewers.cpp).
class CDocViewers {
public:
    explicit CDocViewers(CVADRO_ProjectDoc& doc) : doc_(doc) {}
    CDocViewers(const CDocViewers&) = delete;
    CDocViewers& operator=(const CDocViewers&) = delete;

    /// What every viewer is started with, one argument per option: "-units=m" (or "-units=ft"),
    /// "-project=<container>", "-workdir=<work folder>".
    std::vector<std::string> ViewerCommonArguments() const;
    /// The line viewer's arguments: for the current line (`currentLine`), else the common ones and
    /// `lines` (the explorer's selection as a viewer's argument list).
    std::vector<std::string> TrevanArguments(bool currentLine,
                                             const std::vector<std::string>& lines = {}) const;
    /// The slice viewer's arguments for the current collection: the common ones, then the grid file's path.
    std::vector<std::string> KordelArguments() const;
    /// Starts `program` (a file name in the program folder) with `arguments` and waits for its end; true
    /// when it was started and waited for, else false with the reason in `failure`.
    bool RunViewer(const std::vector<std::string>& arguments, const std::string& program,
                   std::string& failure);
    /// Readies the current grid for the slice viewer (its grid file written, its slices cleared) and
    /// gives the viewer's arguments; false when the grid could not be prepared, `why` then saying why.
    bool PrepareSliceViewer(std::vector<std::string>& arguments, std::string& why);
    /// The current grid's slices and settings read again from beside its grid file.
    void ReloadGridSettings();

private:
    CVADRO_ProjectDoc& doc_;
};

}  // namespace Orlo::ProjectManager
