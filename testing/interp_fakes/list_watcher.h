#pragma once
// A watcher wired to an interpretation list as the line viewer wires its view: each notice is answered
// by the list's matching local member, and recorded.

#include <string>
#include <vector>

#include "database/core/watcher.h"

namespace Orlo::DB::Testing {

/// Forwards every notice to `list` (when set) and records it as one line: "Activate 3", "Delete 1",
/// "Add 2 obs" (with an observation) or "Add 2 -" (without), "AddIdx 2 4", "ObsDelete 2 0", "Hide 1",
/// "Report 1", "LineSettings 1", "Info 1 old-name". Redraws are only counted.
class ListWatcher : public IWatcher {
public:
    CInterpList* list = nullptr;
    std::vector<std::string> notices;
    int redraws = 0;

    void Redraw() override;
    void InterpActivate(int index) override;
    void InterpDelete(int index) override;
    void InterpAdd(int index, CObservation* observation) override;
    void InterpAdd(int index, int observationIndex) override;
    void ObservationDelete(int index, int observationIndex) override;
    void InterpHide(int index) override;
    void InterpReport(int index) override;
    void InterpSetLineSettings(int index) override;
    void InterpSetInfo(int index, const char* text) override;

    /// The notices joined by blanks and "; ".
    std::string Text() const;
    void Clear() {
        notices.clear();
        redraws = 0;
    }
};

}  // namespace Orlo::DB::Testing
