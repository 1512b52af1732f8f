/*
 * Writes each interpretation notice as one line of text and then passes it to the matching local
 * member of the list, when one is set. The text is stored before the list acts, so a notice that
 * the list raises in turn lands after the one that caused it. Redraws only raise a counter and
 * never reach the list.
 */
#include "testing/interp_fakes/list_watcher.h"

#include "database/interp/lists/interp_list.h"

namespace Orlo::DB::Testing {

void ListWatcher::Redraw() {
    ++redraws;
}

void ListWatcher::InterpActivate(int index) {
    notices.push_back("Activate " + std::to_string(index));
    if (list) list->LocalInterpActivate(index);
}

void ListWatcher::InterpDelete(int index) {
    notices.push_back("Delete " + std::to_string(index));
    if (list) list->DeleteLocalInterp(index);
}

void ListWatcher::InterpAdd(int index, CObservation* observation) {
    notices.push_back("Add " + std::to_string(index) + (observation ? " obs" : " -"));
    if (list) list->AddLocalInterp(index, observation);
}

void ListWatcher::InterpAdd(int index, int observationIndex) {
    // The tag differs from the pointer overload's, so the text shows which InterpAdd was called.
    notices.push_back("AddIdx " + std::to_string(index) + " " + std::to_string(observationIndex));
    if (list) list->AddLocalInterp(index, observationIndex);
}

void ListWatcher::ObservationDelete(int index, int observationIndex) {
    notices.push_back("ObsDelete " + std::to_string(index) + " " + std::to_string(observationIndex));
    if (list) list->DeleteLocalObs(index, observationIndex);
}

void ListWatcher::InterpHide(int index) {
    notices.push_back("Hide " + std::to_string(index));
    if (list) list->LocalInterpHide(index);
}

void ListWatcher::InterpReport(int index) {
    notices.push_back("Report " + std::to_string(index));
    if (list) list->LocalInterpReport(index);
}

void ListWatcher::InterpSetLineSettings(int index) {
    notices.push_back("LineSettings " + std::to_string(index));
    if (list) list->LocalInterpSetLineSettings(index);
}

void ListWatcher::InterpSetInfo(int index, const char* text) {
    // A null text is recorded as "-", because a std::string cannot be built from a null pointer;
    // the list still receives the null itself.
    notices.push_back("Info " + std::to_string(index) + " " + (text ? text : "-"));
    if (list) list->LocalInterpSetInfo(index, text);
}

std::string ListWatcher::Text() const {
    std::string out;
    for (const auto& notice : notices) {
        // Separates from the second notice on, so no notices give an empty text.
        if (!out.empty()) out += "; ";
        out += notice;
    }
    return out;
}

}  // namespace Orlo::DB::Testing
