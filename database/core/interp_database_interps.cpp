// The project database's interpretations: the cache of the user's interpretations with their
// observations, the three standard interpretations, loading and writing them all, and the lookups of a
// line's or a box's interpretations.

#include <sys/stat.h>

#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/shapes/scale_info.h"
#include "database/interp/template.h"
#include "database/records/collections/collection.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

const char* const kSource = "interp_database";

/// An interpretation and its observations hold each other; dropping one from a cache first deletes its
/// observations so that neither keeps the other alive.
void Release(const std::shared_ptr<CInterpretation>& interp) {
    if (interp) interp->DeleteAllObservations();
}

void Release(std::vector<std::shared_ptr<CInterpretation>>& interps) {
    for (const auto& i : interps) Release(i);
    interps.clear();
}

/// Answers whether paths name one existing file, by device and inode. The line's own file is looked at
/// once, and each other path once however many observations name it.
class SameFile {
public:
    explicit SameFile(const char* path) {
        struct stat st {};
        if (path && ::stat(path, &st) == 0) {
            dev_ = st.st_dev;
            ino_ = st.st_ino;
            exists_ = true;
        }
    }
    bool operator()(const fs::path& other) {
        if (!exists_) return false;
        const std::string key = other.string();
        auto known = answers_.find(key);
        if (known != answers_.end()) return known->second;
        struct stat st {};
        const bool same = ::stat(key.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
        answers_.emplace(key, same);
        return same;
    }

private:
    bool exists_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::unordered_map<std::string, bool> answers_;
};

}  // namespace

CInterpDatabase::~CInterpDatabase() {
    Release(interps_);
    Release(fidItem_);
    Release(anchorItem_);
    Release(lineItem_);
    Release(retired_);
}

void CInterpDatabase::Retire(std::shared_ptr<CInterpretation> interp) {
    if (interp) retired_.push_back(std::move(interp));
}

// --- loading and writing everything ---

void CInterpDatabase::LoadGlobalData() {
    GetInterps();
    GetColours();
    GetProjectSettings();
    GetShapeList();
    GetTemplates();
    GetVelocities();
    MakeFids();
}

void CInterpDatabase::Write() {
    // Each interpretation writes itself as one unit: one that fails leaves its rows and the ids it
    // holds as they were, and those written before it stay written.
    for (const auto& interp : interps_) interp->Write(false);
    if (anchorItem_) anchorItem_->Write(false);
    WriteProjectSettings();
}

// --- the interpretations ---

void CInterpDatabase::GetInterps() {
    for (auto& interp : interps_) Retire(std::move(interp));
    interps_.clear();
    auto stmt = Prepare("SELECT * FROM interpretation WHERE user_edit = 1 ORDER BY name");
    interps_ = GetInterpsByStmt(stmt);
}

std::vector<std::shared_ptr<CInterpretation>> CInterpDatabase::GetInterpsByStmt(const StmtPtr& stmt) {
    std::vector<std::shared_ptr<CInterpretation>> out;
    std::set<int32_t> seen;
    try {
        while (Step(stmt) == DB_ROW) {
            int32_t id = 0;
            GetColumn(stmt, &id, "interpretation_id");
            if (!seen.insert(id).second) continue;
            auto interp = std::make_shared<CInterpretation>(*this, id, false);
            // Observations link back to the interpretation's shared pointer, so they are read once it
            // has one.
            out.push_back(interp);
            interp->ReadObservations();
        }
    } catch (...) {
        Release(out);
        throw;
    }
    return out;
}

std::vector<std::shared_ptr<CInterpretation>> CInterpDatabase::GetInterpsInCube(const S3DPoint& low,
                                                                                const S3DPoint& high) {
    // An observation's vertices are those of its shape; an observation without a shape (id 0) has none,
    // whatever loose vertex rows carry shape id 0.
    auto stmt = Prepare(
        "SELECT DISTINCT m.interpretation_id AS interpretation_id FROM observation AS m "
        "JOIN vertice AS v ON v.shape_id = m.shape_id "
        "JOIN interpretation AS g ON g.interpretation_id = m.interpretation_id "
        "WHERE m.shape_id != 0 AND v.x >= ?1 AND v.x <= ?2 AND v.y >= ?3 AND v.y <= ?4 AND v.z >= ?5 AND "
        "v.z <= ?6 ORDER BY m.interpretation_id");
    Bind(stmt, 1, low.x);
    Bind(stmt, 2, high.x);
    Bind(stmt, 3, low.y);
    Bind(stmt, 4, high.y);
    Bind(stmt, 5, low.z);
    Bind(stmt, 6, high.z);
    return GetInterpsByStmt(stmt);
}

void CInterpDatabase::AddObservations(std::vector<std::unique_ptr<CObservation>>& observations) {
    GetInterps();
    for (std::unique_ptr<CObservation>& observation : observations) {
        if (!observation) continue;
        const auto owner = observation->GetInterp();
        const char* name = owner ? owner->Get().name.get() : nullptr;
        int index = -1;
        for (size_t i = 0; name && i < interps_.size(); ++i)
            if (sq_stricmp(interps_[i]->Get().name.get(), name) == 0) {
                index = static_cast<int>(i);
                break;
            }
        if (index < 0) {
            Log() << "Interpretation " << (name ? name : "(none)") << " is not in the project, observation "
                  << (observation->Get().title ? observation->Get().title.get() : "") << " skipped."
                  << std::endl;
            continue;
        }
        interps_[static_cast<size_t>(index)]->AddObservation(std::move(observation), true);
    }
}

int CInterpDatabase::ObservationsCount() const {
    int count = 0;
    for (const auto& interp : interps_) count += interp->CountObservations();
    return count;
}

std::vector<std::shared_ptr<CInterpretation>> CInterpDatabase::GetEmptyInterps(const char* name,
                                                                               IWatcher* watcher) {
    std::vector<std::shared_ptr<CInterpretation>> out;
    for (const auto& interp : interps_)
        if (interp->CountObservations() == 0) out.push_back(interp);
    if (!out.empty()) AddWatcher(name, watcher);
    return out;
}

int CInterpDatabase::GetInterpsInLine(std::vector<std::shared_ptr<CInterpretation>>& out,
                                      std::shared_ptr<CInterpretation>& anchors, const char* linePath,
                                      IWatcher* watcher) {
    SameFile onLine(linePath);
    std::unordered_map<int32_t, fs::path> folders;
    // The observation's line file: its collection's folder joined with the line's file name.
    auto isOnLine = [&](const CObservation& observation) {
        if (!observation.Line()) return false;
        const int32_t collection = observation.CollectionID();
        auto folder = folders.find(collection);
        if (folder == folders.end())
            folder = folders.emplace(collection, CDBCollection(*this, collection).Folder()).first;
        fs::path file;
        try {
            file = folder->second / observation.GprFilename();
        } catch (const CError&) {
            return false;  // a line without its header file names no file
        }
        return onLine(file);
    };

    int count = 0;
    for (const auto& interp : interps_) {
        if (!interp->UserEdit()) continue;
        std::shared_ptr<CInterpretation> copy;
        for (const std::shared_ptr<CObservation>& observation : interp->observations_) {
            if (!isOnLine(*observation)) continue;
            if (!copy) {
                // A copy is found by row id. Interpretations not yet written all have id 0, so those
                // are told apart by name, as the list tells copies apart.
                for (const auto& local : out)
                    if (local->Id() == interp->Id() &&
                        (interp->Id() != 0 ||
                         sq_stricmp(local->Get().name.get(), interp->Get().name.get()) == 0)) {
                        copy = local;
                        break;
                    }
                if (!copy) {
                    copy = std::make_shared<CInterpretation>(*interp);
                    out.push_back(copy);
                }
            }
            // Shared with the project's interpretation, which keeps owning it.
            copy->observations_.push_back(observation);
            ++count;
        }
    }
    AddWatcher(linePath, watcher);

    anchors.reset();
    if (anchorItem_) {
        anchors = std::make_shared<CInterpretation>(*anchorItem_);
        for (const std::shared_ptr<CObservation>& observation : anchorItem_->observations_)
            if (isOnLine(*observation)) anchors->observations_.push_back(observation);
    }
    return count;
}

std::vector<std::string> CInterpDatabase::GprLinesWithInterps() const {
    std::vector<std::string> files;
    std::set<std::string, NoCaseLess> seen;
    for (const auto& interp : interps_) {
        if (!interp->IsReportable()) continue;
        for (const CObservation* observation : interp->Observations()) {
            if (!observation->Line()) continue;
            std::string file = observation->GprFilename().string();
            if (seen.insert(file).second) files.push_back(std::move(file));
        }
    }
    return files;
}

bool CInterpDatabase::LineHasInterps(int32_t lineId) {
    auto stmt = Prepare(
        "SELECT * FROM observation WHERE observation.interpretation_id != ?1 AND observation.gpr_line_id = "
        "?2;");
    Bind(stmt, 1, static_cast<int32_t>(GetFIDId()));
    Bind(stmt, 2, lineId);
    return Step(stmt) == DB_ROW;
}

bool CInterpDatabase::LineHasFIDs(int32_t lineId) {
    auto stmt = Prepare(
        "SELECT * FROM observation WHERE observation.interpretation_id = ?1 AND observation.gpr_line_id = "
        "?2;");
    Bind(stmt, 1, static_cast<int32_t>(GetFIDId()));
    Bind(stmt, 2, lineId);
    return Step(stmt) == DB_ROW;
}

// --- the standard interpretations ---

void CInterpDatabase::MakeFids() {
    // The items a project lacks are made from their templates all together or not at all.
    CSavePoint make(*this, "make_fids");
    std::shared_ptr<CInterpretation> items[3];
    try {
        items[0] = ReadStandardItem("Fiducial", 15);
        items[1] = ReadStandardItem("GPR Line", 16);
        items[2] = ReadStandardItem("Anchor", 18);
        make.Release();
    } catch (...) {
        for (const auto& item : items) Release(item);
        throw;
    }
    Retire(std::move(fidItem_));
    Retire(std::move(lineItem_));
    Retire(std::move(anchorItem_));
    fidItem_ = std::move(items[0]);
    lineItem_ = std::move(items[1]);
    anchorItem_ = std::move(items[2]);
}

std::shared_ptr<CInterpretation> CInterpDatabase::ReadStandardItem(const char* name, int32_t templateId) {
    auto stmt = Prepare("SELECT * FROM interpretation WHERE name = ?1");
    Bind(stmt, 1, name);
    if (Step(stmt) == DB_ROW) {
        auto interp = std::make_shared<CInterpretation>(*this, stmt, false);
        try {
            interp->ReadObservations();
        } catch (...) {
            Release(interp);
            throw;
        }
        return interp;
    }
    const CTemplate pattern(*this, templateId);
    if (pattern.Id() == 0)
        throw CError(-1600,
                     std::string("The project has no interpretation \"") + name + "\" and no template " +
                         std::to_string(templateId) + " to make it from",
                     5, kSource);
    auto interp = std::make_shared<CInterpretation>(pattern);
    interp->Write(false);
    return interp;
}

int CInterpDatabase::GetFIDId() const {
    return fidItem_ ? fidItem_->Id() : 0;
}

int CInterpDatabase::GetAnchorId() const {
    return anchorItem_ ? anchorItem_->Id() : 0;
}

}  // namespace Orlo::DB
