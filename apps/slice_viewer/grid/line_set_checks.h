#pragma once
// Which line set of a grid file can be turned into slices: each set's faults as flag bits, the choice
// among several sets with the reasons a set cannot be used, the fiducial check and the spread of the
// data files' time zeros.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gridfile/blocks/jql_data_block_interface.h"

namespace Orlo::Kordel {

/// Faults of a line set.
enum ELineSetFlags : uint32_t {
    eSetOutside = 0x0001,        ///< no such set, or a line of it belongs to no set
    eSetPlaced = 0x0002,         ///< rotated or offset
    eSetMixedSettings = 0x0004,  ///< with one of the four bits below
    eSetOffAxis = 0x0008,        ///< a line along neither axis
    eSetHasLines = 0x0010,       ///< a line along X or Y
    eSetMalformed = 0x0020,
    eSetInterval = 0x0100,
    eSetFrequency = 0x0200,
    eSetSeparation = 0x1000,
    eSetSurveyMode = 0x2000,
};

/// The faults of line set `set`; its name goes to `name` when given, and the largest difference of the
/// data files' time zeros (samples) to `timeZeroSpread`.
uint32_t EvaluateJQLLineSet(const CJqlDataBlockInterface_V110& block, int set, std::string* name,
                            double& timeZeroSpread);

/// What the selection needs of the program: its message box and the grid chooser.
struct SLineSetSelection {
    /// Shows a message; `error` chooses the error icon over the information icon.
    std::function<void(const std::string& text, bool error)> show;
    /// Lets the user choose among the sets (names and flags); false when cancelled.
    std::function<bool(const std::vector<std::string>& names, const std::vector<uint32_t>& flags,
                       int& chosen)>
        choose;
};

/// The line set to use, or -1 when the grid cannot be used or the user cancelled. `timeZeroSpread`
/// gets the largest time-zero difference found over the sets evaluated.
int GetSelectedJQLLineSet(const CJqlDataBlockInterface_V110& block, const SLineSetSelection& ui,
                          double& timeZeroSpread);

/// True when a data file of a line of the set has a fiducial comment.
bool CheckFiducialsPresent(const CJqlDataBlockInterface_V110* block, int set);

/// True when the time zeros differ by a sample or more.
inline bool HasTimeZeroSpread(double timeZeroSpread) {
    return timeZeroSpread >= 1.0;
}

}  // namespace Orlo::Kordel
