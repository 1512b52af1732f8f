/*
 * Runs the dialog that lists one line's fiducials and carries the accepted edits to the line's
 * trace headers, a backup file and the project database. The constructor collects the
 * observations, and fiducials_, rows_ and changed_ then run in parallel, one index per list row. A
 * closed cell editor leaves a pending edit, which EditCell judges before rows_ takes it;
 * fiducials_ keeps the stored state until OK. accept then works in a fixed order: backup, line
 * file, database, so that a failure in one step stops the later ones. Positions are held in the
 * display unit and turned back into 1-based traces only on saving.
 */
#include "apps/project_manager/views/edit_fids.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <system_error>

#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/interp/observation.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/modal_run.h"
#include "processing/framework/process_parameter_error_info.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/number_text.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/stored_path.h"

namespace Orlo::ProjectManager {

namespace fs = std::filesystem;

namespace {

// Where the marker and the comment sit in a 128-byte trace header.
constexpr std::size_t kMarkerOffset = 96;
// The marker is a 4-byte float in bytes 96 to 99, so the comment starts at 100 and its 28 bytes
// end exactly at the header's last byte, 127.
constexpr std::size_t kCommentOffset = 100;
/// The most characters the comment column takes (the field's 28 bytes hold fewer when some take more).
constexpr std::size_t kCommentCharacters = 28;

// A null title becomes an empty string, because a std::string must not be built from a null
// pointer.
std::string TitleOf(const DB::CObservation& observation) {
    const char* title = observation.Get().title.get();
    return title ? title : "";
}

/// The row of the trace-header view for a 1-based trace (rounded to the nearest trace, the same for
/// clearing and for setting a marker), or none when the line has no such trace.
std::optional<long long> HeaderRow(const TraceHeaderView& view, double trace) {
    // The rows count from the view's own index base, which need not be 0, while trace 1 is always
    // looked up as row 0. With base 0 and 100 rows, trace 15.5 gives floor(16.0) - 1 = row 15,
    // trace 100.4 still gives row 99, and trace 100.5 gives row 100, which does not exist.
    const long long lo = static_cast<long long>(view.index_bases()[0]);
    const long long hi = lo + static_cast<long long>(view.shape()[0]) - 1;
    const double rounded = std::floor(trace + 0.5) - 1;
    // Written as a negated "inside" test so that NaN, which fails both comparisons, also yields no
    // row. The test must come before the cast, since converting an out-of-range double to an
    // integer is undefined.
    if (!(rounded >= static_cast<double>(lo) && rounded <= static_cast<double>(hi))) return std::nullopt;
    return static_cast<long long>(rounded);
}

// The row must come from HeaderRow, as nothing here checks it. The float's bytes are copied as
// they lie in memory, so no alignment is needed at the target.
void SetMarker(TraceHeaderView& view, long long row, float marker) {
    std::memcpy(&view[row][kMarkerOffset], &marker, sizeof marker);
}

// The whole field is written, zero-filled behind the text, so a short title leaves nothing of a
// longer one before it. A title that fills all 28 bytes has no terminating zero.
void SetComment(TraceHeaderView& view, long long row, const std::string& title) {
    const std::string_view cut = CutUtf8(title, kFidCommentBytes);
    std::array<char, kFidCommentBytes> field{};
    std::copy(cut.begin(), cut.end(), field.begin());
    std::copy(field.begin(), field.end(), &view[row][kCommentOffset]);
}

/// The in-place edit of the list: the position column takes digits, one decimal point and a leading
/// minus; the dialog judges the text.
class CFidDelegate : public QStyledItemDelegate {
public:
    // The dialog is also the delegate's QObject parent and deletes it, so the reference stays
    // valid for as long as the delegate is used.
    explicit CFidDelegate(CEditFids& dialog) : QStyledItemDelegate(&dialog), dialog_(dialog) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* edit = new QLineEdit(parent);
        // The pattern also matches unfinished input such as "-" or an empty text, so passing the
        // validator does not make the text a number; EditCell still has to refuse it.
        if (index.column() == CEditFids::kPositionColumn) {
            static const QRegularExpression kNumber(QStringLiteral(R"(-?[0-9]*\.?[0-9]*)"));
            edit->setValidator(new QRegularExpressionValidator(kNumber, edit));
        }
        return edit;
    }
    // Nothing is written to the model here. The cell keeps its old text until EditCell accepts the
    // new one, so a refused edit needs no undoing.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        if (const auto* edit = qobject_cast<QLineEdit*>(editor))
            dialog_.EditorClosed(index.row(), index.column(), edit->text());
    }

private:
    CEditFids& dialog_;
};

}  // namespace

std::string FidBackupLine(double trace, const std::string& title) {
    std::array<char, 64> text{};
    // Fixed notation, as few digits as read back the same number: 1000000 stays "1000000", 15.5 "15.5".
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), trace, std::chars_format::fixed);
    // The title goes in unescaped and may hold commas, because ReadFidBackup splits at the first
    // comma only.
    return std::string(text.data(), result.ptr) + "," + title;
}

std::vector<SFidBackupEntry> ReadFidBackup(std::istream& in) {
    std::vector<SFidBackupEntry> entries;
    std::string line;
    while (std::getline(in, line)) {
        // Reset opens the file in binary mode, so the '\r' of a "\r\n" line end arrives here and
        // would otherwise become part of the title.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos) continue;
        // The whole number the text before the comma starts with ("15.5" is trace 15), 0 for none.
        const std::string number = line.substr(0, comma);
        // For "12,pipe, old" this stores trace 12 and the title "pipe, old". A line whose number
        // cannot be read still becomes an entry, with trace 0: dropping it would shift the later
        // entries, which Reset matches to fiducials by order.
        entries.push_back({static_cast<long>(NumberText::ToInteger(number)), line.substr(comma + 1)});
    }
    return entries;
}

// The result points into the caller's text, which must outlive it. For 27 ASCII letters followed
// by a two-byte character and a limit of 28, text[28] is a continuation byte, so the cut moves
// back to 27 and the character is dropped whole.
std::string_view CutUtf8(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    // Reading text[end] stays in bounds because the text is longer than the limit at this point.
    std::size_t end = bytes;
    // Back over continuation bytes (10xxxxxx) to the start of the character the cut would split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

CEditFids::CEditFids(CVADRO_ProjectDoc& document, QWidget* parent)
    : QDialog(parent),
      project_(document.GetProject()),
      line_(document.CurrentLine()),
      list_(new QTableWidget(this)) {
    setWindowTitle(QStringLiteral("Edit Flags/Fiducials"));
    // Everything below dereferences both pointers, so this check has to stay first.
    if (!project_ || !line_) throw CError(-1600, "No line is current", 5, "CEditFids");
    collection_ = project_->Collection(line_->CollectionID());
    units_ = static_cast<int>(project_->DisplayUnits());
    start_m_ = line_->GprStartingPos_m();
    step_m_ = line_->GprStepSize_m();
    traceCount_ = static_cast<long>(line_->TraceCount());
    // The last trace lies count - 1 steps from the start: 21 traces from 10 m at 0.5 m end at 20
    // m.
    const double end_m = start_m_ + step_m_ * static_cast<double>(traceCount_ - 1);
    // A negative step puts the last trace below the first, hence the min and max. The limits are
    // kept in the display unit because EditCell compares typed positions with them directly.
    lowest_ = Convert(std::min(start_m_, end_m), UNIT_TYPE::METER, units_);
    highest_ = Convert(std::max(start_m_, end_m), UNIT_TYPE::METER, units_);
    // The names come from the project's database: the files must lie below the work folder.
    if (collection_) {
        const std::string stored = (collection_->Folder() / line_->FileName()).string();
        linePath_ = CheckedJoin(project_->WorkDir(), stored);
        backupPath_ = CheckedJoin(project_->WorkDir(), stored + ".fid");
        const int fid = project_->DB() ? project_->DB()->GetFIDId() : 0;
        // The order found here becomes the row order and also the order of the backup's lines,
        // which is the only link between a backup entry and its fiducial.
        for (auto it = collection_->observation_begin(nullptr); it != collection_->observation_end(); ++it) {
            const auto& observation = it->second;
            if (observation && observation->InterpID() == fid && observation->LineId() == line_->Id())
                fiducials_.push_back(observation);
        }
    }
    std::error_code ec;
    // With the error_code overload a failing lookup does not throw and counts as no backup. The
    // flag also tells accept whether it has to write one.
    noBackup_ = !backupPath_ || !fs::exists(*backupPath_, ec);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Edit position and/or comment:"), this));
    list_->setObjectName(QStringLiteral("fiducials"));
    list_->setColumnCount(3);
    list_->setHorizontalHeaderLabels(
        {QStringLiteral("#"),
         QStringLiteral("Position (%1)")
             .arg(units_ == UNIT_TYPE::METER ? QStringLiteral("m") : QStringLiteral("ft")),
         QStringLiteral("Comment(Max 28 characters)")});
    list_->verticalHeader()->hide();
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setShowGrid(true);
    list_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed);
    list_->setItemDelegate(new CFidDelegate(*this));
    QHeaderView* header = list_->horizontalHeader();
    header->setSectionResizeMode(kNumberColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(kPositionColumn, QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QFontMetrics metrics = fontMetrics();
    list_->setMinimumSize(metrics.horizontalAdvance(QLatin1Char('x')) * 70, metrics.height() * 12);
    layout->addWidget(list_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    reset_ = buttons->addButton(QStringLiteral("Reset"), QDialogButtonBox::ResetRole);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEditFids::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEditFids::reject);
    connect(reset_, &QPushButton::clicked, this, &CEditFids::Reset);
    layout->addWidget(buttons);

    FillRows();
    reset_->setEnabled(!noBackup_);
}

CEditFids::~CEditFids() = default;

// Trace 1 lies at the start position, hence the - 1: with a start of 10 m and a step of 0.5 m,
// trace 21 is at 20 m.
double CEditFids::PositionOf(double trace) const {
    return Convert(start_m_ + step_m_ * (trace - 1), UNIT_TYPE::METER, units_);
}

// Inverse of PositionOf, and it may return a fraction: at a start of 10 m and a step of 0.5 m,
// 12.25 m is trace 5.5, which HeaderRow then rounds to trace 6. The step must not be 0.
double CEditFids::TraceOf(double position) const {
    return (Convert(position, units_, UNIT_TYPE::METER) - start_m_) / step_m_ + 1;
}

// Discards the edits by rebuilding rows_, changed_ and the cells together from fiducials_, so that
// their indexes keep matching. The observations themselves are not touched.
void CEditFids::FillRows() {
    const int count = static_cast<int>(fiducials_.size());
    changed_.assign(fiducials_.size(), 0);
    rows_.clear();
    list_->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const DB::CObservation& fiducial = *fiducials_[static_cast<std::size_t>(row)];
        // The entry has to be in rows_ before ShowRow runs, which reads it back by index.
        rows_.push_back({PositionOf(fiducial.Get().trace_num), TitleOf(fiducial)});
        auto* number = new QTableWidgetItem(QString::number(row + 1));
        number->setFlags(number->flags() & ~Qt::ItemIsEditable);
        list_->setItem(row, kNumberColumn, number);
        ShowRow(row);
    }
    // Rows were selected in turn as the even ones went in, so the last even row is the one left selected.
    if (count > 0) list_->selectRow((count - 1) / 2 * 2);
}

// The cell shows two decimals while rows_ keeps the full value, and saving reads rows_. setItem
// takes ownership of the new item and deletes the one it replaces.
void CEditFids::ShowRow(int row) {
    const SRow& entry = rows_[static_cast<std::size_t>(row)];
    list_->setItem(row, kPositionColumn, new QTableWidgetItem(QString::asprintf("%.2f", entry.position)));
    list_->setItem(row, kCommentColumn, new QTableWidgetItem(QString::fromStdString(entry.comment)));
}

void CEditFids::Refuse(bool error, const QString& text) {
    if (error)
        ShowMessageBox(this, QMessageBox::Critical, QStringLiteral("Error"), text);
    else
        ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("Warning"), text);
}

// Changes rows_, the cell and changed_ only after all checks have passed, so false means that the
// row is as it was. False covers unchanged text as well as refused text.
bool CEditFids::EditCell(int row, int column, const QString& text) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
    if (column != kPositionColumn && column != kCommentColumn) return false;
    const QTableWidgetItem* cell = list_->item(row, column);
    if (text.isEmpty()) {
        Refuse(false, QStringLiteral("Input can not be blank!"));
        return false;
    }
    // Retyping the shown text must not count as a change: the cell holds a position rounded to two
    // decimals, and taking it would replace the exact one in rows_.
    if (cell && text == cell->text()) return false;
    SRow& entry = rows_[static_cast<std::size_t>(row)];
    QString shown = text;
    if (column == kCommentColumn) {
        // At most 28 characters, a surrogate pair counting as one.
        qsizetype end = 0;
        // Each pass steps over one character, two units for a surrogate pair. 27 letters and an
        // emoji are 28 characters in 29 units and are kept here, though in UTF-8 they take 31
        // bytes, so SetComment later leaves the emoji out of the header field.
        for (std::size_t characters = 0; end < text.size() && characters < kCommentCharacters; ++characters)
            end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        shown = text.left(end);
        entry.comment = shown.toStdString();
    } else {
        bool number = false;
        // The limits are inclusive, so the first and the last trace can both be reached.
        const double position = text.toDouble(&number);
        // A line without a step has every trace at one position: no position names another trace.
        if (!number || position < lowest_ || position > highest_ || step_m_ == 0) {
            Refuse(true, QStringLiteral("The new position is not valid for current line!"));
            return false;
        }
        entry.position = position;
    }
    list_->setItem(row, column, new QTableWidgetItem(shown));
    changed_[static_cast<std::size_t>(row)] = 1;
    // The rows are no longer purely what the backup held, so accept must keep the backup file
    // instead of removing it.
    resetDone_ = false;
    return true;
}

void CEditFids::EditorClosed(int row, int column, const QString& text) {
    pending_ = SPendingEdit{row, column, text};
    // Passing the dialog as the context object drops the queued call if the dialog is destroyed
    // first.
    QMetaObject::invokeMethod(
        this, [this] { ApplyPendingEdit(); }, Qt::QueuedConnection);
}

bool CEditFids::ApplyPendingEdit() {
    if (!pending_) return true;
    const SPendingEdit edit = *pending_;
    // Cleared before EditCell runs, so that another call arriving while a message is open finds
    // nothing and does not judge the same edit twice.
    pending_.reset();
    const QTableWidgetItem* cell = list_->item(edit.row, edit.column);
    // EditCell returns false for unchanged text, which accept would take for a refusal, so opening
    // and closing an editor without a change is answered with true here.
    if (cell && cell->text() == edit.text) return true;
    return EditCell(edit.row, edit.column, edit.text);
}

void CEditFids::Reset() {
    std::error_code ec;
    // Looked up again because the file can disappear while the dialog is open.
    if (!backupPath_ || !fs::exists(*backupPath_, ec)) {
        reset_->setEnabled(false);
        return;
    }
    // Goes first so that rows without a usable backup entry show their stored state and not an
    // earlier edit.
    FillRows();
    std::ifstream in(*backupPath_, std::ios::binary);
    const std::vector<SFidBackupEntry> entries = ReadFidBackup(in);
    QStringList skipped;
    // One entry a fiducial: lines past the line's fiducials have no row to restore and are left out.
    const std::size_t count = std::min(entries.size(), fiducials_.size());
    // Entry k belongs to fiducial k. A skipped entry still uses up its index, which keeps the
    // following ones aligned.
    for (std::size_t k = 0; k < count; ++k) {
        const SFidBackupEntry& entry = entries[k];
        if (entry.trace < 1 || entry.trace > traceCount_) {
            skipped << QString::number(entry.trace);
            continue;
        }
        rows_[k] = {PositionOf(static_cast<double>(entry.trace)), entry.title};
        changed_[k] = 1;
        ShowRow(static_cast<int>(k));
    }
    // Lets accept remove the backup file once the restored state has been saved, unless a later
    // edit clears the flag.
    resetDone_ = true;
    if (!skipped.isEmpty())
        Refuse(false, QStringLiteral(
                          "The backup names traces that the line does not have (%1); those fiducials keep "
                          "their place.")
                          .arg(skipped.join(QStringLiteral(", "))));
}

bool CEditFids::WriteBackup() const {
    std::string text;
    // Takes the stored traces and titles, not rows_, so it has to run before WriteObservations
    // changes the observations.
    for (const auto& fiducial : fiducials_)
        text += FidBackupLine(fiducial->Get().trace_num, TitleOf(*fiducial)) + "\r\n";
    CAtomicFile out(*backupPath_);
    // The steps short-circuit, so Commit is reached only after a complete write. The caller must
    // have checked that backupPath_ is set.
    return out.Open() && out.Write(text.data(), text.size()) && out.Commit();
}

// Expects one trace per fiducial, in the order of fiducials_; only the changed rows are used.
std::string CEditFids::WriteObservations(const std::vector<double>& traces) {
    DB::CInterpDatabase* db = project_->DB();
    if (!db) return "The project has no database.";
    try {
        DB::CSavePoint savepoint(*db, "edit_fiducials");
        for (std::size_t i = 0; i < fiducials_.size(); ++i) {
            if (!changed_[i]) continue;
            DB::CObservation& fiducial = *fiducials_[i];
            fiducial.SetTitle(rows_[i].comment.c_str(), nullptr);
            // The move is relative: from trace 15 to 18.5 it passes +3.5, and 0 leaves the sample
            // alone.
            fiducial.MoveByTraceAndSample(traces[i] - fiducial.Get().trace_num, 0);
            fiducial.Write(false);
        }
        // Reached only when each changed fiducial has been written; an exception skips it, and the
        // savepoint ends unreleased.
        savepoint.Release();
    } catch (const std::exception& error) {
        // The rows went back; the cached observations must too.
        if (collection_) collection_->FlushObservationCache();
        return error.what();
    }
    // Comes after the release, so listeners are not told of a change that was taken back.
    db->NotifyAll(0, -1, nullptr, -1, nullptr);
    for (std::size_t i = 0; i < fiducials_.size(); ++i) {
        if (!changed_[i] || !collection_) continue;
        try {
            collection_->UpdateObsPosCache(project_.get(), fiducials_[i]);
        } catch (const CError&) {
            // A fiducial without positions keeps none in the cache; the map draws it once it has some.
        }
    }
    return {};
}

void CEditFids::accept() {
    // An editor closed just before OK may still have its queued call waiting, so its edit is
    // judged now. If it is refused, the dialog stays open.
    if (!ApplyPendingEdit()) return;
    if (fiducials_.empty() || std::none_of(changed_.begin(), changed_.end(), [](char c) { return c != 0; })) {
        QDialog::accept();
        return;
    }
    if (!linePath_ || !backupPath_) {
        Refuse(true, QStringLiteral("The line's files are not in the project's folder."));
        return;
    }
    std::shared_ptr<GprLineData> data;
    try {
        data = std::dynamic_pointer_cast<GprLineData>(GprLineData::MakeGprLine(project_, *linePath_));
    } catch (const CError& error) {
        Refuse(true, QString::fromStdString(error.what()));
        return;
    }
    // A line that is not a GprLineData leaves data null after the cast and ends in the same
    // message as unreadable headers.
    auto headers = data ? data->TraceHeaders(nullptr) : std::nullopt;
    if (!headers) {
        Refuse(true, QStringLiteral("The line's trace headers could not be read."));
        return;
    }
    TraceHeaderView& view = *headers;

    // Each fiducial's trace after the edit: a changed row's position, otherwise where it is.
    std::vector<double> traces;
    // Unchanged rows take the stored trace itself, which avoids rounding errors from converting to
    // a position and back.
    for (std::size_t i = 0; i < fiducials_.size(); ++i)
        traces.push_back(changed_[i] ? TraceOf(rows_[i].position) : fiducials_[i]->Get().trace_num);
    // All old markers are cleared before any new one is set. If one fiducial moves from trace 10
    // to 20 and the next from 20 to 30, a single loop would set the marker at 20 and then clear it
    // again.
    for (const auto& fiducial : fiducials_)
        if (const auto row = HeaderRow(view, fiducial->Get().trace_num)) SetMarker(view, *row, 0.0F);
    // Unchanged fiducials are written too, since the loop above cleared their markers. When two
    // share a trace, the comment of the later one stays.
    for (std::size_t i = 0; i < fiducials_.size(); ++i) {
        const auto row = HeaderRow(view, traces[i]);
        if (!row) continue;
        SetMarker(view, *row, 1.0F);
        SetComment(view, *row, changed_[i] ? rows_[i].comment : TitleOf(*fiducials_[i]));
    }

    // The first state is kept before the line changes; a save that fails takes this backup away again.
    const bool newBackup = noBackup_;
    // Without the backup, Reset could never bring the first state back: the line is not touched.
    if (newBackup && !WriteBackup()) {
        Refuse(true, QStringLiteral("The fiducial backup could not be written; the line was not changed."));
        return;
    }
    std::error_code ec;
    Corvel4::ProcessParameterErrorInfo saveError;
    if (data->Save(linePath_->string(), &saveError, saveFault_) != 0) {
        // Only a backup made by this call is removed; an older one holds the state from before
        // earlier saves.
        if (newBackup) fs::remove(*backupPath_, ec);
        Refuse(true, QStringLiteral("The line could not be saved: %1")
                         .arg(QString::fromStdString(saveError.Description())));
        return;
    }
    // If the database step below fails, the dialog stays open, and a second OK must not write the
    // backup again.
    noBackup_ = false;
    const std::string failure = WriteObservations(traces);
    if (!failure.empty()) {
        Refuse(true,
               QStringLiteral("The line was saved, but its fiducials could not be written to the project: %1")
                   .arg(QString::fromStdString(failure)));
        return;
    }
    // The state restored from the backup is the line's own again: a later edit makes a new backup.
    if (resetDone_) fs::remove(*backupPath_, ec);
    QDialog::accept();
}

}  // namespace Orlo::ProjectManager
