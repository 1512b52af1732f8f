#pragma once
// The fiducial editor: the flags of one line listed with their positions along the line and their
// comments, which the user moves and retitles. OK writes the markers and comments into the line's trace
// headers, saves the line and then moves the fiducial observations of the project database; the first
// state of the fiducials is kept in a backup file beside the line ("<line file>.fid") from which Reset
// restores them.

#include <QDialog>
#include <QString>
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/gpr/line_pair.h"

class QPushButton;
class QTableWidget;

namespace Orlo {
class Project;
namespace DB {
class CDBCollection;
class CDBGprLine;
class CObservation;
}  // namespace DB
}  // namespace Orlo

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;

/// The bytes a trace header's comment field holds.
inline constexpr std::size_t kFidCommentBytes = 28;

/// One line of a fiducial backup file, without its line end: the trace as the shortest text that reads
/// back as the same number (so an integer is written in full), a comma and the title.
std::string FidBackupLine(double trace, const std::string& title);

/// One entry of a backup file: the whole trace number before the first comma and the text after it.
struct SFidBackupEntry {
    long trace = 0;
    std::string title;
};
/// The lines of a backup file that hold a comma, in order (a line end "\r\n" or "\n"); others are skipped.
std::vector<SFidBackupEntry> ReadFidBackup(std::istream& in);

/// `text` cut to at most `bytes` bytes without splitting a UTF-8 character.
std::string_view CutUtf8(std::string_view text, std::size_t bytes);

/// The "Edit Flags/Fiducials" dialog on the document's current line.
class CEditFids : public QDialog {
public:
    /// Reads the current line of `document`: its fiducials, the position limits and the paths of its
    /// files and backup. CError when the line's header cannot be read.
    explicit CEditFids(CVADRO_ProjectDoc& document, QWidget* parent = nullptr);
    ~CEditFids() override;
    CEditFids(const CEditFids&) = delete;
    CEditFids& operator=(const CEditFids&) = delete;

    /// The column of the positions and the column of the comments.
    enum EColumn { kNumberColumn = 0, kPositionColumn = 1, kCommentColumn = 2 };

    /// Takes `text` as the new content of a cell, as the in-place edit does when it closes: a blank text
    /// or a position off the line is refused with a message; a comment keeps its first 28 characters.
    /// True when the row took it.
    bool EditCell(int row, int column, const QString& text);
    /// The in-place edit closed with `text`: judged (EditCell) once the editor is gone, or by OK when that
    /// comes first, so that neither a message opens while the editor loses the focus nor OK loses the edit.
    void EditorClosed(int row, int column, const QString& text);
    /// Fills the list from the backup file: every restored row counts as changed.
    void Reset();
    /// Writes the changes (see the file's comment) and closes; stays open after a message when the line
    /// cannot be read or saved, or the database refused the change.
    void accept() override;

    QTableWidget* List() const { return list_; }
    QPushButton* ResetButton() const { return reset_; }
    /// The backup file's path (none when the line's stored names lead out of the work folder).
    const std::optional<std::filesystem::path>& BackupPath() const { return backupPath_; }
    /// A seam that fails chosen steps of the line's save.
    void SetSaveFault(LinePairFault fault) { saveFault_ = std::move(fault); }

private:
    struct SRow {
        double position = 0;  ///< display unit
        std::string comment;
    };
    /// The row's position of 1-based `trace`, in the display unit.
    double PositionOf(double trace) const;
    /// The 1-based trace of a position in the display unit.
    double TraceOf(double position) const;
    /// Every row back to its fiducial's stored state, none changed.
    void FillRows();
    void ShowRow(int row);
    /// A message box: "Error" (`error`) or "Warning".
    void Refuse(bool error, const QString& text);
    /// Judges the edit EditorClosed left, if any; false when it was refused.
    bool ApplyPendingEdit();
    /// Writes the backup of the stored state; false when it could not be written.
    bool WriteBackup() const;
    /// Moves and retitles the changed observations in one savepoint; the failure's text, empty when done.
    std::string WriteObservations(const std::vector<double>& traces);

    std::shared_ptr<Project> project_;
    std::shared_ptr<DB::CDBGprLine> line_;
    std::shared_ptr<DB::CDBCollection> collection_;
    std::vector<std::shared_ptr<DB::CObservation>> fiducials_;
    std::vector<char> changed_;
    std::vector<SRow> rows_;
    int units_ = 0;
    double start_m_ = 0, step_m_ = 0;
    double lowest_ = 0, highest_ = 0;
    long traceCount_ = 0;
    std::optional<std::filesystem::path> linePath_, backupPath_;
    bool noBackup_ = true;
    bool resetDone_ = false;
    LinePairFault saveFault_;
    struct SPendingEdit {
        int row = 0, column = 0;
        QString text;
    };
    std::optional<SPendingEdit> pending_;
    QTableWidget* list_;
    QPushButton* reset_ = nullptr;
};

}  // namespace Orlo::ProjectManager
