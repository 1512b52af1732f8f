// Attaching files to the project, a collection or a line.

#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "container/qrb.h"
#include "database/core/file.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "utils/core/chelper.h"
#include "utils/core/interfaces/i_messenger.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

/// What a file becomes when it is attached to a line.
enum EAttachKind { kPlainFile = 0, kTopography = 1, kGps = 2, kOlderGps = 3 };

EAttachKind KindOf(const fs::path& file) {
    const std::string extension = file.extension().string();
    if (EqualsIgnoringAsciiCase(extension, ".gp2")) return kGps;
    if (EqualsIgnoringAsciiCase(extension, ".gps")) return kOlderGps;
    if (EqualsIgnoringAsciiCase(extension, ".top")) return kTopography;
    return kPlainFile;
}

bool IsGpsKind(EAttachKind kind) {
    return kind == kGps || kind == kOlderGps;
}

/// The extension the line's own position file of that kind carries (none for a plain file).
std::string PositionExtension(EAttachKind kind) {
    if (kind == kTopography) return ".TOP";
    return IsGpsKind(kind) ? ".GP2" : "";
}

/// The files that make up lines and grids, and settings files: never attachments.
bool IsRefused(const fs::path& file) {
    return QRB::is_hd(file) || QRB::is_dt(file) || QRB::is_jql(file) ||
           EqualsIgnoringAsciiCase(file.extension().string(), ".ini");
}

/// The line's own file with `extension` beside its header, below the work folder; none when the
/// names the project's database holds for the collection or the line lead elsewhere.
std::optional<fs::path> LinePositionFile(const fs::path& workFolder, const DB::CDBCollection& collection,
                                         const DB::CDBGprLine& line, const std::string& extension) {
    const fs::path stored =
        collection.Folder() / line.FileName().parent_path() / (line.Name().string() + extension);
    return CheckedJoin(workFolder, stored.generic_string());
}

/// What attaching to a line did besides attaching.
struct SLineAttach {
    bool attached = false;
    bool positionsReplaced = false;  ///< the user agreed to replace (or nothing was to be replaced)
    bool cacheFilled = false;        ///< the collection cache was filled again: the records held are stale
    bool placedByGps = false;        ///< the project's GPS relationship was derived again
};

class CAttacher {
public:
    CAttacher(Project& project, fs::path source, const CVADRO_ProjectDoc::AttachQuestion& ask,
              std::shared_ptr<IMessenger> messenger, IDocumentHost& host)
        : project_(project),
          source_(std::move(source)),
          ask_(ask),
          messenger_(std::move(messenger)),
          host_(host) {}

    /// The refusal: nothing outside the work folder is touched.
    void RefuseOutside(const std::string& stored) const {
        host_.ShowMessage(QStringLiteral("\"%1\" is not a folder of the project: the file is not attached.")
                              .arg(QString::fromStdString(stored))
                              .toStdString(),
                          Ui::EBoxIcon::kWarning);
    }

    SLineAttach ToLine(const std::shared_ptr<DB::CDBCollection>& collection, DB::CDBGprLine& line,
                       const fs::path& collectionFolder) const {
        SLineAttach result;
        const EAttachKind kind = KindOf(source_);
        const fs::path workFolder = project_.WorkDir();
        const auto gp2 = LinePositionFile(workFolder, *collection, line, ".GP2");
        const auto top = LinePositionFile(workFolder, *collection, line, ".TOP");
        if (!gp2 || !top) {
            RefuseOutside((collection->Folder() / line.FileName()).generic_string());
            return result;
        }
        const QString lineName = QString::fromStdString(line.Name().string());
        const QString chosen = QString::fromStdString(source_.string());

        bool answer = true;
        bool asked = true;
        if ((IsGpsKind(kind) && ExistsIgnoringCase(*gp2)) ||
            (kind == kTopography && ExistsIgnoringCase(*top)))
            answer = Ask(QString::fromUtf8(AppString(119))
                             .arg(lineName + QString::fromStdString(PositionExtension(kind)), chosen));
        else if (kind == kTopography && ExistsIgnoringCase(*gp2))
            answer = Ask(QString::fromUtf8(AppString(120)).arg(chosen));
        else
            asked = false;
        if (asked && !answer) return result;
        if (IsGpsKind(kind) && line.HasTopo())
            answer = Ask(QString::fromUtf8(AppString(119)).arg(lineName + QStringLiteral(".TOP"), chosen));

        const bool hadGps = collection->HasGps();
        const std::shared_ptr<IMessenger> messenger = answer ? messenger_ : nullptr;
        result.attached = line.AddItem(source_, collectionFolder, true, messenger, true, 0, 0, 0, 0, 0) >= 1;
        if (!result.attached) {
            host_.ShowMessage(
                QStringLiteral(
                    "%1 cannot be read by VADRO_Project, please check the file format and try again.")
                    .arg(QString::fromStdString(source_.filename().string()).toUpper())
                    .toStdString(),
                Ui::EBoxIcon::kCritical);
            return result;
        }
        result.positionsReplaced = answer;
        if (kind != kPlainFile) {
            const std::string extension = PositionExtension(kind);
            const std::string renamed = fs::path(source_.filename()).replace_extension(extension).string();
            if (renamed != line.Name().string() + extension)
                host_.ShowMessage(QString::fromUtf8(AppString(127))
                                      .arg(QString::fromStdString(extension.substr(1)),
                                           QString::fromStdString(source_.filename().string()),
                                           lineName + QString::fromStdString(extension))
                                      .toStdString(),
                                  Ui::EBoxIcon::kInformation);
        }
        if (IsGpsKind(kind)) {
            result.cacheFilled = true;
            result.placedByGps = PlaceProjectByGps(collection->Id(), hadGps);
        }
        return result;
    }

private:
    /// No question is asked without someone to answer it: it reads as No.
    bool Ask(const QString& text) const { return ask_ && ask_(text); }

    /// The first GPS of a collection (or of its only line) gives the project its place on the globe again:
    /// the collection becomes the project's frame and the global system takes the relationship from the
    /// fit. Fills the collection cache again first; true when the project was placed.
    bool PlaceProjectByGps(int collectionId, bool hadGps) const {
        project_.FillCollectionCache();
        const std::shared_ptr<DB::CDBCollection> collection = project_.Collection(collectionId);
        if (!collection || (hadGps && collection->LineCount() != 1)) return false;
        std::pair<int, char> zone(0, 0);
        const bool zoned = collection->Zone(&zone);
        const std::shared_ptr<DB::CDBGlobalCoordinateSystem> global = project_.GetGlobalCoordinateSystem(1);
        if (!global) return false;
        global->TransformDefined(false);
        // A fit that placed nothing leaves the stored relationship alone.
        if (collection->SetRelationshipUsingGpsAutoFit(global, nullptr) ==
            DB::CDBCollection::RELATIONSHIP_SET_GLOBAL)
            project_.SetGlobalCoordinateSystem(global->GetTransformation(UNIT_TYPE::METER),
                                               zoned ? &zone : nullptr);
        collection->Write();
        return true;
    }

    Project& project_;
    fs::path source_;
    const CVADRO_ProjectDoc::AttachQuestion& ask_;
    std::shared_ptr<IMessenger> messenger_;
    IDocumentHost& host_;
};

}  // namespace

CVADRO_ProjectDoc::SAttachResult CVADRO_ProjectDoc::AttachFiles(const std::string& path,
                                                                const AttachQuestion& ask,
                                                                std::shared_ptr<IMessenger> messenger) {
    SAttachResult result;
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) return result;
    if (IsRefused(path)) {
        host_.ShowMessage("Cannot attach hd, dt1, jql or ini files.", Ui::EBoxIcon::kNone);
        return result;
    }
    if (!project_) return result;
    // Named from where the user was: the work folder becomes current below.
    fs::path source = fs::absolute(path, ec);
    if (ec) source = path;

    Project& project = *project_;
    const fs::path workFolder = project.WorkDir();
    const std::shared_ptr<DB::CDBCollection> collection = currentCollection_;
    const std::shared_ptr<DB::CDBGprLine> line = currentLine_;
    CAttacher attacher(project, source, ask, std::move(messenger), host_);
    SLineAttach done;
    try {
        const change_directory inWorkFolder(workFolder);
        if (!collection) {
            done.attached = project.AddItem(source.string()) != nullptr;
        } else {
            // The collection's folder comes from the project's database: it must lead below the work folder.
            const std::string stored = collection->Folder().generic_string();
            const std::optional<fs::path> folder = CheckedJoin(workFolder, stored);
            if (!folder) {
                attacher.RefuseOutside(stored);
                return result;
            }
            if (!line)
                done.attached = collection->AddItem(source, nullptr, nullptr) != nullptr;
            else
                done = attacher.ToLine(collection, *line, *folder);
        }
    } catch (const CError& error) {
        host_.ShowError(error);
    }
    if (!done.attached) return result;

    // The records of the selection came from the cache that was filled again.
    if (done.cacheFilled) SelectCollectionOrLine(collection->Id(), line->Id());
    if (done.placedByGps) UpdateAllViews(kHintContents);
    if (done.positionsReplaced) RefreshPanes(false);
    result.attached = true;
    RefreshTree(collection ? collection->Id() : 0);
    SetModifiedFlag(true);
    return result;
}

}  // namespace Orlo::ProjectManager
