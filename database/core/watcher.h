#pragma once
// The observer through which the project database tells a line view that interpretation data changed.

#include <cstdint>
#include <string>

#include "database/core/db_fwd.h"

namespace Orlo::DB {

/// Change bits passed to `CInterpDatabase::NotifyAll`; 0 asks for a plain redraw.
enum EInterpChange : int32_t {
    INTERP_NONE = 0x000,
    INTERP_DELETE = 0x001,
    INTERP_ADD = 0x002,
    INTERP_ADD_OBSERVATION = 0x004,
    INTERP_DELETE_OBSERVATION = 0x008,
    INTERP_LINE_SETTINGS = 0x010,
    INTERP_INFO = 0x020,
    INTERP_REPORT = 0x040,
    INTERP_HIDE = 0x080,
    INTERP_ACTIVATE = 0x100,
};

/// Told when interpretation data change; the int is the interpretation's global index.
class IWatcher {
public:
    IWatcher() = default;
    IWatcher(const IWatcher&) = default;
    IWatcher& operator=(const IWatcher&) = default;
    virtual ~IWatcher() = default;

    virtual void Redraw() = 0;
    virtual void InterpActivate(int index) = 0;
    virtual void InterpDelete(int index) = 0;
    virtual void InterpAdd(int index, CObservation* observation) = 0;
    virtual void InterpAdd(int index, int observationIndex) = 0;
    virtual void ObservationDelete(int index, int observationIndex) = 0;
    virtual void InterpHide(int index) = 0;
    virtual void InterpReport(int index) = 0;
    virtual void InterpSetLineSettings(int index) = 0;
    virtual void InterpSetInfo(int index, const char* text) = 0;
};

/// One registration: a watcher under a name (the line file it shows) and its unsaved-changes mark.
class CWatchItem {
public:
    CWatchItem(const char* name, IWatcher* watcher, bool dirty)
        : name(name ? name : ""), watcher(watcher), dirty(dirty) {}

    std::string name;
    IWatcher* watcher;  // not owned
    bool dirty;
};

}  // namespace Orlo::DB
