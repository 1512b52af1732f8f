// The document's current selection, the item operations it allows and the enable rules that follow, the
// project explorer's context menu, the display units and the small services the panes use.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <optional>
#include <string_view>

#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/doc_progress_p.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/run/win_launch_manager.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::ProjectManager {

namespace {

/// True when one of the two records is missing and the other is not, or both are there with other ids.
template <class Record>
bool Differs(const std::shared_ptr<Record>& a, const std::shared_ptr<Record>& b) {
    if (!a != !b) return true;
    return a && a->Id() != b->Id();
}

/// Extensions of files that run something when opened: programs, scripts and desktop entries.
constexpr std::array<std::string_view, 32> kRunnableExtensions = {
    ".desktop", ".sh",  ".bash", ".zsh", ".ksh", ".csh",      ".tcsh", ".fish", ".py",  ".pyw",    ".pl",
    ".pm",      ".rb",  ".php",  ".lua", ".tcl", ".js",       ".mjs",  ".jar",  ".exe", ".com",    ".bat",
    ".cmd",     ".ps1", ".vbs",  ".msi", ".run", ".appimage", ".bin",  ".deb",  ".rpm", ".command"};

/// A program or a script: an execute bit, an extension of the list above, or a first line that names
/// an interpreter ("#!") or the start of a program image.
bool IsRunnable(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return true;
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (std::find(kRunnableExtensions.begin(), kRunnableExtensions.end(), extension) !=
        kRunnableExtensions.end())
        return true;
    std::ifstream in(file, std::ios::binary);
    char start[4] = {};
    in.read(start, sizeof start);
    const std::string_view head(start, static_cast<size_t>(in.gcount()));
    return head.starts_with("#!") || head == std::string_view(
                                                 "\x7f"
                                                 "ELF",
                                                 4);
}

}  // namespace

void CVADRO_ProjectDoc::SelectItem(int itemId, bool refreshPanes) {
    const Ui::CBusy busy = host_.ShowBusy();
    currentIsGrid_ = false;
    try {
        std::shared_ptr<DB::CDBCollection> collection;
        std::shared_ptr<DB::CDBGprLine> line;
        if (ProjectPtr().FindItem(collection, line, itemId) && collection) {
            currentLine_ = line;
            // The open previews follow the item chosen: the line preview a line, the 3D preview a grid.
            if (line) host_.RetargetLinePreview(line);
            currentCollection_ = collection;
            currentIsGrid_ = collection->IsGrid();
            if (!line && currentIsGrid_ && host_.SlicePreviewShown())
                host_.ShowSlicePreview(*this, false, collection);
        } else {
            currentCollection_.reset();
            currentLine_.reset();
            ShowMapView();
        }
    } catch (const CError& error) {
        if (const auto messenger = MessengerOf(host_))
            messenger->ErrorMessage(error.what());
        else
            host_.ShowMessage(error.what(), Ui::EBoxIcon::kCritical);
    }
    if (SelectionChanged()) {
        if (refreshPanes) RefreshPanes(false);
        UpdateAllViews(kHintRedraw);
        RememberSelection();
    }
    // The commands' states follow the selection at once: a toolbar button or menu item shown before any
    // context menu opens must not keep the state of the item selected before.
    host_.UpdateCommands();
}

void CVADRO_ProjectDoc::SelectCollectionOrLine(int collectionId, int lineId) {
    SelectItem(lineId != 0 ? lineId : -collectionId, false);
}

unsigned CVADRO_ProjectDoc::AllowedItemOperations() const {
    // The project node: nothing to copy, cut or delete.
    if (!currentCollection_) return kOpPaste | kOpRename | kOpAdd | kOpExport;
    unsigned mask = 0x7F;
    if (currentIsGrid_) {
        mask &= ~unsigned{kOpPaste};  // nothing can be pasted into a grid
        if (currentLine_) mask &= ~unsigned{kOpCut | kOpDelete | kOpRename};  // a grid keeps its lines
    }
    return mask;
}

void CVADRO_ProjectDoc::RememberSelection() {
    shownProject_ = project_;
    if (!currentCollection_)
        shownCollection_.reset();
    else if (Differs(currentCollection_, shownCollection_))
        shownCollection_ = currentCollection_;
    if (!currentLine_)
        shownLine_.reset();
    else if (Differs(currentLine_, shownLine_))
        shownLine_ = currentLine_;
}

bool CVADRO_ProjectDoc::SelectionChanged() const {
    return Differs(currentLine_, shownLine_) || Differs(currentCollection_, shownCollection_);
}

SLineSelection CVADRO_ProjectDoc::Selection(const SSelectionOptions& options) const {
    return host_.ExplorerSelection(options);
}

void CVADRO_ProjectDoc::ShowTreeContextMenu(const QPoint& screenPoint) {
    host_.ShowTreeContextMenu(*this, screenPoint);
}

bool CVADRO_ProjectDoc::LoadCurrentLineParams(GprParam& param) const {
    if (!currentLine_ || !currentCollection_ || !project_) return false;
    try {
        // Names from the project's database: the header read must stay inside the work folder.
        const auto header = CheckedJoin(project_->WorkDir(),
                                        (currentCollection_->Folder() / currentLine_->FileName()).string());
        return header && param.Load(header->string(), STORAGE_FILE) == 0;
    } catch (const CError&) {
        return false;
    }
}

void CVADRO_ProjectDoc::SetDrawPositionSet(const std::string& name) {
    try {
        Project& project = ProjectPtr();
        const auto draw = [&name](DB::CDBCollection& collection) {
            collection.DrawPositionSet(name.c_str());
            collection.Write();
        };
        if (currentCollection_) {
            if (const auto collection = project.Collection(currentCollection_->Id())) draw(*collection);
        } else {
            if (project.collection_begin() == project.collection_end()) project.FillCollectionCache();
            for (auto it = project.collection_begin(); it != project.collection_end(); ++it)
                draw(*it->second);
        }
    } catch (const CError& error) {
        if (const auto messenger = MessengerOf(host_)) messenger->ErrorMessage(error.what());
    }
    UpdateAllViews(kHintRedraw);
}

bool CVADRO_ProjectDoc::OpenWorkFile(const std::string& relativePath) {
    const QString name = QString::fromStdString(relativePath);
    const auto refuse = [this](const QString& text) {
        host_.ShowMessage(text.toStdString(), Ui::EBoxIcon::kWarning);
        return false;
    };
    // Attachments come with projects from anywhere: only a file of this work folder (the current one),
    // links resolved, is ever handed on, and never anything that would run.
    std::error_code ec;
    const std::filesystem::path workFolder = std::filesystem::current_path(ec);
    const auto joined = ec ? std::nullopt : CheckedJoin(workFolder, relativePath);
    if (!joined)
        return refuse(QStringLiteral("\"%1\" is not a file of the project and is not opened.").arg(name));
    const std::filesystem::path file = std::filesystem::canonical(*joined, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec))
        return refuse(QStringLiteral("The file \"%1\" was not found in the project.").arg(name));
    if (IsRunnable(file))
        return refuse(QStringLiteral("\"%1\" is a program or a script. Files of a project are not run from "
                                     "VADRO_Project.")
                          .arg(name));
    try {
        if (LaunchManager().LaunchAssociatedApp(file.string())) return true;
        return refuse(QStringLiteral("No program is set to open \"%1\".").arg(name));
    } catch (const CError& error) {
        return refuse(QStringLiteral("\"%1\" could not be opened:\n%2")
                          .arg(name, QString::fromStdString(error.what())));
    }
}

void CVADRO_ProjectDoc::SetDisplayUnits(int unit) {
    if (unit != UNIT_TYPE::METER && unit != UNIT_TYPE::FOOT) return;
    try {
        Project& project = ProjectPtr();
        if (project.DisplayUnits().Value() == unit) return;
        project.DisplayUnits(Enum<UNIT_TYPE>(unit));
    } catch (const CError& error) {
        if (const auto messenger = MessengerOf(host_)) messenger->ErrorMessage(error.what());
        return;
    }
    UpdateAllViews(kHintUnits, unit);
    host_.UnitsChanged();
}

}  // namespace Orlo::ProjectManager
