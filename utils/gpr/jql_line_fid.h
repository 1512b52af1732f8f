#pragma once
// The fiducial record of the grid project document. It lives with the line files so that the project
// database can list a line's fiducials for a grid without depending on the grid-file library.

#include <string>

namespace Orlo {

/// One fiducial: kind (0 "D", 1 "C", 2 "I", other "N"), distance along the line in metres, comment.
struct JqlLineFid {
    int kind = 0;
    double distance = 0.0;
    std::string comment;
};

}  // namespace Orlo
