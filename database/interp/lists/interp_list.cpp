// The interpretation list of one line: construction, the bookkeeping between the project's interpretations
// and the local copies, the answers to the watch notices, activation, display, show level, drawing and
// writing.

#include "database/interp/lists/interp_list.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/stored_path.h"

namespace Orlo::DB {

namespace {

constexpr const char* kSource = "interp_list";

bool SameName(const CInterpretation& a, const char* name) {
    return sq_stricmp(a.Get().name.get(), name) == 0;
}

bool NameLess(const std::shared_ptr<CInterpretation>& a, const std::shared_ptr<CInterpretation>& b) {
    return sq_stricmp(a->Get().name.get(), b->Get().name.get()) < 0;
}

/// Drawing rank: boxes, polylines, points, text boxes; any other kind ranks with the boxes.
int DrawRank(const CInterpretation& interp) {
    switch (interp.ShapeType()) {
        case CShapeType::Polyline:
            return 1;
        case CShapeType::Point:
            return 2;
        case CShapeType::TextBox:
            return 3;
        default:
            return 0;
    }
}

/// The divisor of a screen scale: a window of zero extent (one trace wide on the trace axis, where one
/// is taken off) maps as if it were one unit wide instead of dividing by zero.
double Extent(double extent) {
    return extent == 0 ? 1.0 : extent;
}

}  // namespace

// ======================================================================================================
// Construction
// ======================================================================================================

void CInterpList::CheckLinePath(const std::string& linePath) {
    // The collection is the first part of the path, or the second after "linesets" or "grids"; the
    // line's own path is everything from the second part on.
    const std::vector<std::string> parts = StoredPathParts(linePath);
    const size_t first = !parts.empty() && (parts[0] == "linesets" || parts[0] == "grids") ? 1 : 0;
    if (parts.size() < first + 2)
        throw CError(-1, "The line path names no collection and line: " + linePath, 5, kSource);
}

CInterpList::CInterpList(CInterpDatabase& db, const char* linePath, IWatcher* watcher, int dpi)
    : dpi_(dpi), watcher_(watcher), database_(&db), line_path_(linePath ? linePath : "") {
    CheckLinePath(line_path_);
    const std::vector<std::string> parts = StoredPathParts(line_path_);
    const size_t first = parts[0] == "linesets" || parts[0] == "grids" ? 1 : 0;
    const std::string collectionName = parts[first];

    // Stored with the separator the project already uses for this line, backslashes for a new one.
    std::string backslashed, slashed;
    for (size_t i = 1; i < parts.size(); ++i) {
        backslashed = i == 1 ? parts[i] : backslashed + '\\' + parts[i];
        slashed = i == 1 ? parts[i] : slashed + '/' + parts[i];
    }

    CDBCollection collection(db, 1, collectionName.c_str(), COLLECTION_LINESET);
    if (collection.Id() == 0) collection.Write();
    std::string own = backslashed;
    CDBGprLine::FindByName(db, collection.Id(), backslashed);
    if (db.Status() != DB_ROW) {
        CDBGprLine::FindByName(db, collection.Id(), slashed);
        if (db.Status() == DB_ROW) own = slashed;
    }
    // The line's row first: should it fail, no watcher has been registered yet that a destructor would
    // have to drop.
    line_ = std::make_unique<CDBGprLine>(db, collection.Id(), own, nullptr, nullptr, nullptr,
                                         Enum<UNIT_TYPE>(UNIT_TYPE::METER));
    db.GetInterpsInLine(local_interps_, local_anchors_, line_path_.c_str(), watcher_);
}

CInterpList::~CInterpList() {
    if (watcher_) database_->DropWatcher(watcher_);
    local_interps_.clear();
    line_.reset();
    local_anchors_.reset();
}

void CInterpList::Reload(IWatcher* watcher) {
    local_interps_.clear();
    local_anchors_.reset();
    // The text the list was made with: the watcher is registered under it, and a second name would
    // bring every notice twice.
    database_->GetInterpsInLine(local_interps_, local_anchors_, line_path_.c_str(), watcher);
}

// ======================================================================================================
// Global interpretations and levels
// ======================================================================================================

int CInterpList::InterpCount() const {
    return static_cast<int>(database_->Interpretations().size());
}

std::shared_ptr<CInterpretation> CInterpList::operator[](int index) {
    return database_->Interpretations()[static_cast<size_t>(index)];
}

const char* CInterpList::InterpNameAt(int index) const {
    return database_->Interpretations()[static_cast<size_t>(index)]->Get().name.get();
}

CShapeType::EShapeType CInterpList::InterpShapeAt(int index) {
    return database_->Interpretations()[static_cast<size_t>(index)]->ShapeType();
}

int CInterpList::GlobalInterpIdx(const std::shared_ptr<CInterpretation>& interp) const {
    const auto& globals = database_->Interpretations();
    auto it = std::find(globals.begin(), globals.end(), interp);
    return it == globals.end() ? -1 : static_cast<int>(it - globals.begin());
}

std::filesystem::path CInterpList::GprLinename() {
    return line_->FileName();
}

void CInterpList::SetTranslation(const RECT& screen, const SDRect& data) {
    const double left = screen.left, right = screen.right, top = screen.top, bottom = screen.bottom;
    if (left > right) {
        scale_.x_scale = (left - right) / Extent(std::fabs(data.x2 - data.x1) - 1);
        scale_.x_origin = right - data.x2 * scale_.x_scale;
    } else {
        scale_.x_scale = (right - left) / Extent(data.x2 - data.x1 - 1);
        scale_.x_origin = left - data.x1 * scale_.x_scale;
    }
    scale_.y_scale = (bottom - top) / Extent(data.y2 - data.y1);
    scale_.y_origin = top - scale_.y_scale * data.y1;
}

int CInterpList::PointsToPixelsHalved(double points) const {
    return static_cast<int>(points * dpi_ / 144.0 + 0.5);
}

ESelectLevel CInterpList::SelectionLevel() const {
    return static_cast<ESelectLevel>(database_->SelectLevel());
}

void CInterpList::SelectionLevel(ESelectLevel level) {
    database_->SelectLevel(level);
}

int CInterpList::ShowLevel(int bits) {
    show_level_ = bits;
    database_->NotifyAll(INTERP_NONE, -1);
    return show_level_;
}

// ======================================================================================================
// Local and global bookkeeping
// ======================================================================================================

int CInterpList::GlobalIdxByName(const char* name) const {
    const auto& globals = database_->Interpretations();
    for (size_t i = 0; i < globals.size(); ++i)
        if (globals[i] && SameName(*globals[i], name)) return static_cast<int>(i);
    return -1;
}

int CInterpList::LocalIdxByName(const char* name) const {
    for (size_t i = 0; i < local_interps_.size(); ++i)
        if (SameName(*local_interps_[i], name)) return static_cast<int>(i);
    return -1;
}

void CInterpList::LocalAppend(CInterpretation& copy, CObservation* observation) {
    // Not `AddObservation`: that would link the observation to the copy and renumber it, while it
    // stays the project's interpretation's.
    copy.Share(*observation);
}

bool CInterpList::LocalRemove(CInterpretation& copy, const CObservation* observation) {
    auto& list = copy.observations_;
    const auto end =
        std::remove_if(list.begin(), list.end(), [&](const auto& held) { return held.get() == observation; });
    const bool found = end != list.end();
    list.erase(end, list.end());
    return found;
}

bool CInterpList::IsOnLine(const CObservation& observation) const {
    // By the line's row: a line file of the same name in another collection is another line.
    return line_ && line_->Id() != 0 && observation.LineId() == line_->Id();
}

int CInterpList::InterpIdxLocal2Global(int& index, int& observation) const {
    const auto& local = local_interps_[static_cast<size_t>(index)];
    const int global = GlobalIdxByName(local->Get().name.get());
    if (global < 0) return -1;
    if (observation != -1 && observation >= 0 && observation < local->CountObservations()) {
        const CObservation* object = local->Observations()[static_cast<size_t>(observation)];
        const auto& owned = database_->Interpretations()[static_cast<size_t>(global)]->Observations();
        auto it = std::find(owned.begin(), owned.end(), object);
        if (it != owned.end()) observation = static_cast<int>(it - owned.begin());
    }
    index = global;
    return -1;
}

bool CInterpList::CheckAddLocalInterp(std::shared_ptr<CInterpretation> global, bool create,
                                      CObservation* observation) {
    const int local = LocalIdxByName(global->Get().name.get());
    if (local < 0) {
        if (create) {
            auto copy = std::make_shared<CInterpretation>(*global);
            if (observation) LocalAppend(*copy, observation);
            local_interps_.push_back(std::move(copy));
            SortLocal();
        }
        return false;
    }
    if (observation) LocalAppend(*local_interps_[static_cast<size_t>(local)], observation);
    return true;
}

bool CInterpList::CheckAddLocalInterp(int index, bool create, CObservation* observation) {
    return CheckAddLocalInterp(database_->Interpretations()[static_cast<size_t>(index)], create, observation);
}

void CInterpList::AddLocalInterp(int index, CObservation* observation) {
    if (index < 0 || index >= InterpCount()) return;
    if (!observation || IsOnLine(*observation)) CheckAddLocalInterp(index, true, observation);
}

void CInterpList::AddLocalInterp(int index, int observationIndex) {
    if (index < 0 || index >= InterpCount()) return;
    const auto& owned = database_->Interpretations()[static_cast<size_t>(index)]->Observations();
    if (observationIndex < 0 || static_cast<size_t>(observationIndex) >= owned.size()) return;
    AddLocalInterp(index, owned[static_cast<size_t>(observationIndex)]);
}

bool CInterpList::ObservationAddToGlobal(std::shared_ptr<CInterpretation> interp,
                                         std::unique_ptr<CObservation>&& observation) {
    const int global = GlobalIdxByName(interp->Get().name.get());
    if (global < 0) return false;
    database_->Interpretations()[static_cast<size_t>(global)]->AddObservation(std::move(observation), false);
    return true;
}

void CInterpList::DeleteLocalInterp(int index) {
    if (index < 0 || index >= InterpCount()) return;
    DeleteLocalInterp(database_->Interpretations()[static_cast<size_t>(index)]);
}

void CInterpList::DeleteLocalInterp(const std::shared_ptr<CInterpretation>& interp) {
    const int local = LocalIdxByName(interp->Get().name.get());
    if (local >= 0) local_interps_.erase(local_interps_.begin() + local);
}

void CInterpList::DeleteLocalObs(int index, int observationIndex) {
    if (index < 0 || index >= InterpCount()) return;
    const auto& global = database_->Interpretations()[static_cast<size_t>(index)];
    const auto& owned = global->Observations();
    if (observationIndex < 0 || static_cast<size_t>(observationIndex) >= owned.size()) return;
    DeleteLocalObs(global, owned[static_cast<size_t>(observationIndex)]);
}

void CInterpList::DeleteLocalObs(std::shared_ptr<CInterpretation> /*interp*/, CObservation* observation) {
    // The object is about to be destroyed: no copy may keep a pointer to it, whatever its name has become
    // meanwhile or however often it was added, so every copy lets go of every pointer to it.
    for (const auto& copy : local_interps_) LocalRemove(*copy, observation);
}

void CInterpList::DeleteGlobalObs(std::shared_ptr<CInterpretation> interp, CObservation* observation) {
    const char* name = interp->Get().name.get();
    const auto& globals = database_->Interpretations();
    for (size_t g = 0; g < globals.size(); ++g) {
        if (!globals[g] || !SameName(*globals[g], name)) continue;
        const auto& owned = globals[g]->Observations();
        auto it = std::find(owned.begin(), owned.end(), observation);
        if (it == owned.end()) continue;
        DeleteGlobalObs(static_cast<unsigned>(g), static_cast<unsigned>(it - owned.begin()));
        return;
    }
}

void CInterpList::DeleteGlobalObs(unsigned index, unsigned observationIndex) {
    const auto global = database_->Interpretations()[index];
    // This list lets go itself too: a list without a watcher hears no notice.
    DeleteLocalObs(global, global->Observations()[observationIndex]);
    global->DeleteObservation(observationIndex, true);
}

void CInterpList::LocalInterpActivate(int index) {
    if (index < 0 || index >= InterpCount()) return;
    const auto& global = database_->Interpretations()[static_cast<size_t>(index)];
    const int local = LocalIdxByName(global->Get().name.get());
    if (local >= 0) local_interps_[static_cast<size_t>(local)]->SetActive(global->Active());
}

void CInterpList::LocalInterpHide(int index) {
    if (index < 0 || index >= InterpCount()) return;
    const auto& global = database_->Interpretations()[static_cast<size_t>(index)];
    const int local = LocalIdxByName(global->Get().name.get());
    if (local >= 0) local_interps_[static_cast<size_t>(local)]->SetDisplay(global->Get().display, false);
}

void CInterpList::LocalInterpReport(int index) {
    if (index < 0 || index >= InterpCount()) return;
    const auto& global = database_->Interpretations()[static_cast<size_t>(index)];
    const int local = LocalIdxByName(global->Get().name.get());
    if (local >= 0) local_interps_[static_cast<size_t>(local)]->SetReport(global->IsReportable(), false);
}

void CInterpList::LocalInterpSetLineSettings(int index) {
    if (index < 0 || index >= InterpCount()) return;
    const auto& global = database_->Interpretations()[static_cast<size_t>(index)];
    const int local = LocalIdxByName(global->Get().name.get());
    if (local < 0) return;
    const CLineSettings* inactive = global->InactiveLineSettings();
    local_interps_[static_cast<size_t>(local)]->SetLineSettings(global->LineSettings(),
                                                                inactive ? &inactive->Get() : nullptr, false);
}

void CInterpList::LocalInterpSetInfo(int index, const char* oldName) {
    if (index < 0 || index >= InterpCount()) return;
    const auto& global = database_->Interpretations()[static_cast<size_t>(index)];
    const int local = LocalIdxByName(oldName);
    if (local < 0) return;
    const SInterpretation& values = global->Get();
    local_interps_[static_cast<size_t>(local)]->SetName(values.name.get(), values.description.get(),
                                                        values.layer.get(), false);
}

void CInterpList::SortGlobals() {
    auto& globals = database_->Interpretations();
    std::stable_sort(globals.begin(), globals.end(), NameLess);
}

void CInterpList::SortLocal() {
    std::stable_sort(local_interps_.begin(), local_interps_.end(), NameLess);
}

int CInterpList::ObservationsCount() const {
    int count = 0;
    for (const auto& copy : local_interps_) count += copy->CountObservations();
    return count;
}

// ======================================================================================================
// Activation, display and report
// ======================================================================================================

void CInterpList::InterpActivate(int index, bool active) {
    DeActivateAll();
    database_->Interpretations()[static_cast<size_t>(index)]->SetActive(active);
    database_->NotifyAll(INTERP_ACTIVATE, index);
}

void CInterpList::DeActivateAll() {
    // By index, afresh each time: a watcher's answer may not change the list, but it must not be able
    // to invalidate an iterator either.
    for (int i = 0; i < InterpCount(); ++i) {
        database_->Interpretations()[static_cast<size_t>(i)]->SetActive(false);
        database_->NotifyAll(INTERP_ACTIVATE, i);
    }
}

int CInterpList::InterpActiveIdx() const {
    int found = -1;
    int count = 0;
    const auto& globals = database_->Interpretations();
    for (size_t i = 0; i < globals.size(); ++i) {
        if (!globals[i]->Active()) continue;
        if (count == 0) found = static_cast<int>(i);
        ++count;
    }
    if (count == 0) return -1;
    return count == 1 ? found : -count;
}

void CInterpList::SetDisplay(int index, bool display) {
    database_->Interpretations()[static_cast<size_t>(index)]->SetDisplay(display, false);
    database_->NotifyAll(INTERP_HIDE, index);
}

void CInterpList::SetReport(int index, bool report) {
    database_->Interpretations()[static_cast<size_t>(index)]->SetReport(report, false);
    database_->NotifyAll(INTERP_REPORT, index);
}

void CInterpList::InterpSetLineSettings(int index, const SLineSettings& active,
                                        const SLineSettings* inactive) {
    const auto& globals = database_->Interpretations();
    if (index >= 0 && static_cast<size_t>(index) < globals.size() && globals[static_cast<size_t>(index)])
        globals[static_cast<size_t>(index)]->SetLineSettings(active, inactive, false);
    database_->NotifyAll(INTERP_LINE_SETTINGS, index);
}

bool CInterpList::InterpDelete(std::shared_ptr<CInterpretation> interp) {
    const int index = GlobalInterpIdx(interp);
    if (index < 0) return false;
    database_->NotifyAll(INTERP_DELETE, index);
    if (interp->Id() != 0) interp->DeleteRow(true);
    auto& globals = database_->Interpretations();
    globals.erase(globals.begin() + index);
    // The observations go with their interpretation (they hold it alive through their back links), so
    // this list lets go of them itself as well; a list without a watcher hears no notice.
    for (const CObservation* observation : interp->Observations())
        for (const auto& copy : local_interps_) LocalRemove(*copy, observation);
    if (!watcher_) DeleteLocalInterp(interp);
    interp->DeleteAllObservations();
    return true;
}

// ======================================================================================================
// New interpretations
// ======================================================================================================

std::shared_ptr<CInterpretation> CInterpList::NewInterpretation(const char* shapeName,
                                                                const SLineSettings& active,
                                                                const SLineSettings* inactive,
                                                                const char* name, const char* description) {
    // Names are looked up without regard to case, as everywhere else: a second interpretation whose name
    // differs only in case could never be reached by name.
    auto& globals = database_->Interpretations();
    for (const auto& global : globals) {
        if (!global || !SameName(*global, name)) continue;
        const char* kind = nullptr;
        try {
            kind = global->GetShapeType();
        } catch (const CError&) {
            continue;  // an interpretation without a kind matches no kind
        }
        if (sq_stricmp(kind, shapeName) == 0) return global;
    }
    auto interp = std::make_shared<CInterpretation>(*database_, 0);
    interp->SetName(name, description, nullptr, false);
    interp->SetShapeType(shapeName, true);
    interp->SetLineSettings(active, inactive, false);
    interp->SetActive(true);
    globals.push_back(interp);
    SortGlobals();
    database_->SetDirty(nullptr);
    return interp;
}

// ======================================================================================================
// Drawing and writing
// ======================================================================================================

bool CInterpList::MeetsShowCriterion(const CInterpretation& interp, CShapeType::EShapeType filter) const {
    const bool active = interp.Active();
    const int bits = show_level_;
    if (!(interp.Get().display || (bits & 0x10) || active)) return false;
    if (!((bits & 0x04) || active)) return false;
    const CShapeType::EShapeType kind = interp.ShapeType();
    if (filter != 0 && filter != kind) return false;
    if ((bits & 0x20) || active) return true;
    return (kind != CShapeType::ExtraKind || (bits & 0x08)) && (kind != CShapeType::TextBox || (bits & 0x02));
}

void CInterpList::Draw(IDrawContext& context) {
    if (show_level_ & 0x01) return;
    std::stable_sort(local_interps_.begin(), local_interps_.end(),
                     [](const std::shared_ptr<CInterpretation>& a,
                        const std::shared_ptr<CInterpretation>& b) { return DrawRank(*a) < DrawRank(*b); });
    std::vector<const CInterpretation*> onTop;
    for (const auto& copy : local_interps_) {
        if (!MeetsShowCriterion(*copy, static_cast<CShapeType::EShapeType>(0))) continue;
        if (copy->Active())
            onTop.push_back(copy.get());
        else
            copy->Draw(scale_, context);
    }
    for (const CInterpretation* copy : onTop) copy->Draw(scale_, context);
    if (local_anchors_) local_anchors_->Draw(scale_, context);
}

void CInterpList::Write(bool notify) {
    // A local copy holds only this line's observations, and writing an interpretation replaces all its
    // observation rows: writing the copies would drop every other line's. The project's own
    // interpretations hold them all.
    std::set<const CInterpretation*> written;
    const auto& globals = database_->Interpretations();
    for (const auto& copy : local_interps_) {
        const int global = GlobalIdxByName(copy->Get().name.get());
        if (global < 0) continue;
        const CInterpretation* target = globals[static_cast<size_t>(global)].get();
        if (written.insert(target).second) target->Write(notify);
    }
    if (auto anchors = database_->GetAnchor()) anchors->Write(notify);
}

}  // namespace Orlo::DB
