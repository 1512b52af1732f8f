#pragma once
// The attachments pane: the files of the item selected in the project explorer (the current line's
// attachments and positioning files, else the current collection's attachments and grid file, else the
// project's own files), one grid row each whose value offers "Open" and, for attachments, "Delete";
// a last row "Add a file"; a toolbar with the same actions.
//
// Attachments come with projects received from anyone, so a row acts on exactly its own file record:
// opening goes through the document's OpenWorkFile (files of the work folder only, never a program),
// and deleting removes that record and its one regular file, which must lie inside the work folder.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "apps/project_manager/panes/properties_wnd.h"

class QAction;

namespace Orlo::DB {
class CFile;
}

namespace Orlo::ProjectManager {

class CAttachmentWnd : public CPropertiesWnd {
    Q_OBJECT
public:
    explicit CAttachmentWnd(QWidget* parent = nullptr);
    ~CAttachmentWnd() override;

    /// Makes the grid and the pane's toolbar and fills the pane; false when the grid could not be made.
    bool Create();
    void Populate(int flag) override;

    /// Command 32881 "Delete File": deletes the selected row's file (after the question).
    void OnDeleteFile();
    /// Enabled on a row of a file that is not a positioning file (nor "Add a file").
    bool CanDeleteFile() const;
    /// Command 32882 "Open File": opens the selected row's file with its program.
    void OnOpenFile();
    /// Enabled on a row of a file that is not a grid file (nor "Add a file").
    bool CanOpenFile() const;
    /// The grid's report of a changed value: "Add a file" hands the picked file to the document's attach
    /// operation (the answer is its result); a row's "Open" or "Delete" runs that action (answer 0).
    int OnPropertyChanged(Ui::PropertyGridProperty* property);
    /// Sets the toolbar's buttons enabled by the document and the selected row.
    void UpdateToolBar();

    QAction* AttachAction() const { return attach_; }
    QAction* DeleteAction() const { return delete_; }
    QAction* OpenAction() const { return open_; }

    static constexpr const char* kPositioningGroup = "Positioning Files";
    static constexpr const char* kAttachmentsGroup = "Attachments";
    static constexpr const char* kAddFileRow = "Add a file";

private:
    /// The record a row shows, when it still belongs to the current item; none otherwise.
    std::optional<DB::CFile> RowRecord(const Ui::PropertyGridProperty& row) const;
    /// The stored name of a record as a path relative to the work folder (stored form): below the current
    /// collection's folder while a collection is current.
    std::string WorkPath(const std::string& stored) const;
    /// A stored name that names a folder, from the work folder or from the current item's folder.
    bool IsFolder(const std::string& stored) const;
    std::unique_ptr<Ui::PropertyGridProperty> MakeRow(const DB::CFile& file, bool deletable) const;
    void OpenRow(const Ui::PropertyGridProperty& row);
    void DeleteRow(const Ui::PropertyGridProperty& row);
    /// The selected row (a sub-item that is not "Add a file"), or none.
    Ui::PropertyGridProperty* SelectedRow() const;

    QAction* attach_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* open_ = nullptr;
};

}  // namespace Orlo::ProjectManager
