// The watch list of the project database and its dirty state.

#include <algorithm>
#include <vector>

#include "database/core/interp_database.h"
#include "utils/core/chelper.h"

namespace Orlo::DB {

namespace {
// A null name matches no entry, not even one whose name is empty.
bool SameName(const std::string& a, const char* b) {
    return b && EqualsIgnoringAsciiCase(a, b);
}
}  // namespace

// One watcher may stand under several names and one name may have several watchers; only the same
// pair, compared without regard to case, is refused. A new entry starts clean.
bool CInterpDatabase::AddWatcher(const char* name, IWatcher* watcher) {
    const std::string key = name ? name : "";
    for (const auto& item : watchers_)
        if (item->watcher == watcher && sq_stricmp(item->name.c_str(), key.c_str()) == 0) return false;
    watchers_.push_back(std::make_shared<CWatchItem>(name, watcher, false));
    return true;
}

// The pointer is nulled before the entry leaves the list because a running NotifyAll still holds
// the entry in its snapshot; the null is what tells it to skip.
void CInterpDatabase::DropWatcher(IWatcher* watcher) {
    // A watcher registered under several names must not stay reachable under any of them once gone.
    for (auto& item : watchers_)
        if (item->watcher == watcher) item->watcher = nullptr;
    watchers_.remove_if([](const std::shared_ptr<CWatchItem>& item) { return item->watcher == nullptr; });
}

void CInterpDatabase::NotifyAll(int32_t bits, int index, CObservation* observation, int obsIndex,
                                const char* text) {
    // A watcher may drop itself (or others) while it is told; walk a snapshot and skip dropped items.
    const std::vector<std::shared_ptr<CWatchItem>> items(watchers_.begin(), watchers_.end());
    for (const auto& item : items) {
        if (!item->watcher) continue;
        // An index of -1 names no line: the bits are ignored and only the redraw below remains.
        // Each call tests the pointer afresh, as the one before it may have dropped the watcher.
        if (index != -1) {
            if (bits & INTERP_LINE_SETTINGS && item->watcher) item->watcher->InterpSetLineSettings(index);
            if (bits & INTERP_INFO && item->watcher) item->watcher->InterpSetInfo(index, text);
            if (bits & INTERP_DELETE && item->watcher) item->watcher->InterpDelete(index);
            if (bits & INTERP_ADD && item->watcher) item->watcher->InterpAdd(index, observation);
            if (bits & INTERP_ADD_OBSERVATION && item->watcher) item->watcher->InterpAdd(index, observation);
            if (bits & INTERP_DELETE_OBSERVATION && item->watcher)
                item->watcher->ObservationDelete(index, obsIndex);
            if (bits & INTERP_ACTIVATE && item->watcher) item->watcher->InterpActivate(index);
            if (bits & INTERP_HIDE && item->watcher) item->watcher->InterpHide(index);
            if (bits & INTERP_REPORT && item->watcher) item->watcher->InterpReport(index);
        }
        if (item->watcher && (index != -1 || item->dirty || changed_)) item->watcher->Redraw();
    }
}

// Marks the first entry of that name only, yet changed_ is set even for a null or unknown name.
void CInterpDatabase::SetDirty(const char* name) {
    if (name) {
        auto it = std::find_if(
            watchers_.begin(), watchers_.end(),
            [name](const std::shared_ptr<CWatchItem>& item) { return SameName(item->name, name); });
        if (it != watchers_.end()) {
            (*it)->dirty = true;
            if ((*it)->watcher) (*it)->watcher->Redraw();
        }
    }
    changed_ = true;
}

// Recomputes changed_ from the entries that stay dirty: with two dirty names, cleaning the first
// keeps it true and cleaning the second makes it false.
void CInterpDatabase::SetClean(const char* name) {
    bool otherDirty = false;
    for (const auto& item : watchers_) {
        if (SameName(item->name, name))
            item->dirty = false;
        else if (item->dirty)
            otherDirty = true;
    }
    changed_ = otherDirty;
}

}  // namespace Orlo::DB
