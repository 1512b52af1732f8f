// Deleting, renaming, cutting, copying and pasting the project's lines and collections.
//
// What goes on the clipboard is read back by whatever instance pastes it, so the payload says whose it
// is: "VPI1", the length and bytes of the project's identity (its work folder and this process's id),
// the record count, then per record the collection id and the line id (0 for the whole collection), all
// integers 32-bit little-endian. Only a payload of this open project, exactly as long as its count says,
// is pasted; anything else on the clipboard is left alone.

#include <unistd.h>

#include <QMimeData>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/doc_progress_p.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/items/doc_clipboard.h"
#include "apps/project_manager/document/program_names.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "project/project_buffer.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kSource = "VADRO_ProjectDoc";
// No terminating zero is stored, so `sizeof kMagic` is exactly the four bytes that are written,
// read back and compared.
constexpr char kMagic[4] = {'V', 'P', 'I', '1'};

using SRecord = CDocClipboard::SRecord;

// Shifting fixes the byte order whatever the host's own is: 0x01020304 is appended as 04 03 02 01.
// WordAt() reverses it, so the two must change together.
void PutWord(QByteArray& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.append(static_cast<char>((value >> shift) & 0xFFu));
}

// Reads four bytes without a length check: the caller must already know that they are there, which
// DecodePayload() ensures by going through `take`.
uint32_t WordAt(const char* bytes) {
    uint32_t value = 0;
    // The step through `unsigned char` matters where `char` is signed: a byte 0x80 would otherwise
    // widen to 0xFFFFFF80 and set bits belonging to the bytes above it.
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value;
}

/// Tells this open project apart from any other, in this process or another: its work folder is its
/// own while it is open, and the process id keeps two instances apart.
std::string ClipboardIdentity(const Project& project) {
    return project.WorkDir().string() + '|' + std::to_string(::getpid());
}

// The size follows from the parts: an identity of 20 bytes and 3 records give 4 + 4 + 20 + 4 + 3 *
// 8 = 56 bytes. DecodePayload() relies on exactly this layout, so a change here needs the same
// change there and a new magic.
QByteArray EncodePayload(const std::string& identity, const std::vector<SRecord>& records) {
    QByteArray bytes(kMagic, sizeof kMagic);
    PutWord(bytes, static_cast<uint32_t>(identity.size()));
    bytes.append(identity.data(), static_cast<qsizetype>(identity.size()));
    PutWord(bytes, static_cast<uint32_t>(records.size()));
    for (const SRecord& record : records) {
        // Ids are signed; the cast to unsigned and the one back in DecodePayload() keep their 32
        // bits as they are.
        PutWord(bytes, static_cast<uint32_t>(record.collection));
        PutWord(bytes, static_cast<uint32_t>(record.line));
    }
    return bytes;
}

/// The records of a payload this project wrote; nothing for another's, or one cut short or padded.
std::optional<std::vector<SRecord>> DecodePayload(const QByteArray& bytes, const std::string& identity) {
    const auto size = static_cast<size_t>(bytes.size());
    size_t at = 0;
    // Every read of the payload goes through here, and a null result means that too few bytes are
    // left. `at` never passes `size`, so the subtraction cannot wrap, whereas `at + count` could
    // with a huge length taken from the clipboard.
    const auto take = [&](size_t count) -> const char* {
        if (size - at < count) return nullptr;
        const char* start = bytes.constData() + at;
        at += count;
        return start;
    };
    const char* magic = take(sizeof kMagic);
    if (!magic || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return std::nullopt;
    const char* length = take(4);
    // The length is itself clipboard data: `take` checks it against the bytes that remain before
    // anything is compared, and a missing length makes `owner` null as well.
    const char* owner = length ? take(WordAt(length)) : nullptr;
    if (!owner || std::string_view(owner, WordAt(length)) != identity) return std::nullopt;
    const char* count = take(4);
    // What is left must be whole records, as many as announced: a count of 3 needs exactly 24
    // bytes. Dividing the remainder avoids multiplying the count by 8, which would wrap in 32
    // bits. A count of 0 with nothing after it passes and yields an empty list, not a refusal.
    if (!count || (size - at) % 8 != 0 || (size - at) / 8 != WordAt(count)) return std::nullopt;
    std::vector<SRecord> records;
    // The count has just been matched against the bytes present, so a false number cannot ask for
    // a huge allocation here.
    records.reserve(WordAt(count));
    // Ends when `take` finds no further 8 bytes; after the check above that is exactly the end of
    // the payload.
    while (const char* record = take(8))
        records.push_back({static_cast<int32_t>(WordAt(record)), static_cast<int32_t>(WordAt(record + 4))});
    return records;
}

// Whether the data was cut or copied is told by the format name alone; the payload is the same for
// both. Paste() reads the operation back from it.
QString FormatOf(bool cut) {
    return QString::fromLatin1(cut ? kClipboardCutFormat : kClipboardCopyFormat);
}

// Sets only one of the two formats, so that Paste() cannot find both on data written here.
// Ownership of the data passes to the host.
void PutOnClipboard(IDocumentHost& host, const Project& project, const std::vector<SRecord>& records,
                    bool cut) {
    auto data = std::make_unique<QMimeData>();
    data->setData(FormatOf(cut), EncodePayload(ClipboardIdentity(project), records));
    host.SetClipboard(std::move(data));
}

/// The item to keep selected once items went: the current line or collection while it is there, else
/// what held it (0: the project).
int SurvivingItem(const Project& project, const std::shared_ptr<DB::CDBCollection>& collection,
                  const std::shared_ptr<DB::CDBGprLine>& line) {
    if (!collection || !project.Exists(collection->Id(), 0)) return 0;
    if (line && project.Exists(collection->Id(), line->Id())) return line->Id();
    return -collection->Id();
}

/// Every collection's items refreshed (gone ones dropped); the whole tree when the project has none.
void RefreshWholeTree(CVADRO_ProjectDoc& document) {
    // RefreshAllCollections() has nothing to go through in an empty project, so the entries of the
    // last deleted collection are cleared by refreshing from the root instead.
    const Project& project = document.ProjectPtr();
    if (project.collection_begin() == project.collection_end())
        document.RefreshTree(0);
    else
        document.RefreshAllCollections();
}

}  // namespace

// ------------------------------------------------------------------------------------------ deleting

void CVADRO_ProjectDoc::ProcessCheckedItems(ItemOperation operation) {
    // The Edit menu's commands take a grid's lines one by one too: no whole-grid rule here.
    ProcessCheckedItems(operation, Selection({}));
}

// Works in two ways. Without checked entries it acts on the current line or collection; otherwise
// it walks the checked collections and their lines. A cut only notes ids here: the source is
// removed by the clipboard's Paste(), not by this method.
void CVADRO_ProjectDoc::ProcessCheckedItems(ItemOperation operation, const SLineSelection& lines) {
    Project& project = ProjectPtr();
    const bool remove = operation == ItemOperation::RemoveObservations;
    const bool erase = operation == ItemOperation::Delete;
    const bool clip = !remove && !erase;

    if (lines.Empty()) {
        if (clip) {
            clipboard_->CopySelection(operation == ItemOperation::Cut);
        } else if (erase) {
            // DeleteSelection() puts its own question and refreshes the tree, so only the flag and
            // a redraw are left, and those only when something was really deleted.
            if (DeleteSelection()) {
                SetModifiedFlag();
                UpdateAllViews(kHintRedraw);
            }
        } else if (currentLine_ && currentCollection_) {
            const QString question =
                QStringLiteral("Are you sure you want to remove all observations from line: %1?")
                    .arg(QString::fromStdString(currentLine_->Name().string()));
            // The order of the two conditions counts: DeleteObservations() does the removal, so it
            // may run only after the answer was yes.
            if (host_.AskYesNo(question.toStdString(), Ui::EBoxIcon::kWarning, false) &&
                currentLine_->DeleteObservations(false)) {
                RefreshTree(currentCollection_->Id());
                SetModifiedFlag();
                UpdateAllViews(kHintRedraw);
            }
        }
        return;
    }

    // Cut and copy change no record at this point, so they ask nothing.
    if (!clip && !host_.AskYesNo(AppString(erase ? 114 : 115), Ui::EBoxIcon::kWarning, true)) return;

    const Ui::CBusy busy = host_.ShowBusy();
    // Only PutRecords() sets the count again, so a run that gathers no record leaves it at 0.
    if (clip) clipboard_->itemCount = 0;
    std::vector<SRecord> records;
    // Stays empty for cut and copy. Each use below therefore tests it first, and `cancelled` is
    // always false for those two.
    std::optional<CProgress> progress;
    if (erase) SetModifiedFlag();
    if (!clip) progress.emplace(host_, erase ? "Deleting..." : "Removing Observations...", false);

    // The collection whose tree entries still need a refresh, 0 for none. It is refreshed when the
    // next entry starts, and the last one after the loop, so a collection's lines are handled
    // before its entries are rebuilt.
    int collectionId = 0;
    const std::size_t steps = lines.Entries();
    std::size_t step = 0;
    const auto cancelled = [&progress] { return progress && progress->Cancelled(); };
    try {
        for (const SSelectedCollection& entry : lines.collections) {
            if (collectionId != 0 && operation != ItemOperation::Copy) RefreshTree(collectionId);
            if (progress) {
                progress->SetProgress(step, steps);
                progress->SetLine(1, entry.collection->Name().string());
            }
            ++step;
            // The record as the project holds it now: one gone since the checks were read is passed over.
            const auto collection = project.Collection(entry.collection->Id());
            collectionId = collection ? collection->Id() : 0;
            if (collection && erase && entry.whole) {
                // A delete takes a collection checked whole with everything in it.
                project.DeleteCollection(collection->Name().string().c_str());
                // The deleted collection must not be refreshed by the next pass or after the loop;
                // the whole tree is brought up to date right here.
                collectionId = 0;
                RefreshWholeTree(*this);
            } else if (collection) {
                // Cut and copy come this way for a collection checked whole too: its listed lines
                // go on the clipboard one by one, each with its own id, not as one record for the
                // collection.
                for (const auto& selected : entry.lines) {
                    if (progress) progress->SetProgress(step, steps);
                    ++step;
                    // An error on one line is shown and the loop goes on with the next line.
                    // Errors outside this block, such as from deleting a whole collection, reach
                    // the outer handler and end the run.
                    try {
                        // A line gone since the checks were read is passed over.
                        if (const auto line = collection->Line(selected->Id())) {
                            if (progress) progress->SetLine(2, line->Name().string());
                            if (erase) {
                                project.DeleteLine(collection->Name().string(), line->Name().string());
                            } else if (remove) {
                                if (line->DeleteObservations(false)) RefreshTree(collectionId);
                            } else {
                                records.push_back({collectionId, line->Id()});
                            }
                        }
                    } catch (const CError& error) {
                        host_.ShowError(error);
                    }
                    // Leaves only the loop over the lines; the same test after it leaves the loop
                    // over the collections.
                    if (cancelled()) break;
                }
            }
            if (cancelled()) break;
        }
        // The last collection had no following pass to refresh it. It is looked up again because
        // it may no longer exist, and a copy changed nothing in the tree.
        if (collectionId != 0 && operation != ItemOperation::Copy && project.Exists(collectionId, 0))
            RefreshTree(collectionId);
    } catch (const CError& error) {
        // Cut and copy have no progress window to show the error in, so theirs goes to the host's
        // messenger, if it has one.
        if (progress)
            progress->Fail(error);
        else if (const auto messenger = MessengerOf(host_))
            messenger->ErrorMessage(error.what());
    }
    if (progress) progress->Stop();

    // With no records the clipboard keeps what it held before.
    if (clip && !records.empty()) {
        clipboard_->PutRecords(records, operation == ItemOperation::Cut);
    }
    if (!clip) {
        // The current line or collection may be among the deleted ones, so the selection moves to
        // what is left of it before the views are redrawn. A cancelled run comes here as well,
        // since the lines deleted before the cancel are not put back.
        if (erase) SelectItem(SurvivingItem(project, currentCollection_, currentLine_), true);
        SetModifiedFlag();
        UpdateAllViews(kHintRedraw);
    }
}

// Returns true only when the records were deleted. A single line of a grid is refused, as is an
// empty selection. The tree, views and panes are refreshed even after a no or an error, because a
// delete that threw may have done part of its work.
bool CVADRO_ProjectDoc::DeleteSelection() {
    // Own references to the records: the selection changes below, while the collection's id and
    // the kind of item are still needed for the refresh.
    const auto collection = currentCollection_;
    const auto line = currentLine_;
    if (!collection || (line && currentIsGrid_)) return false;
    const std::string name = line ? line->Name().string() : collection->Name().string();
    const QString question =
        QStringLiteral("Are you sure you want to delete %1 \"%2\"?")
            .arg(QLatin1String(line ? "line" : "collection"), QString::fromStdString(name));
    bool deleted = false;
    if (host_.AskYesNo(question.toStdString(), Ui::EBoxIcon::kWarning, true)) {
        // The 3D preview shows a grid: it must not outlive the grid's files.
        if (!line && currentIsGrid_ && host_.SlicePreviewShown()) host_.CloseSlicePreview();
        const Ui::CBusy busy = host_.ShowBusy();
        try {
            DeleteItemRecords(collection, line);
            deleted = true;
        } catch (const CError& error) {
            host_.ShowError(error);
        }
    }
    host_.RedrawLinePreview();
    // Selects what held the deleted item: after a line of collection 5 that is -5, the collection,
    // and after a collection 0, the project. After a no or an error the selection stays.
    if (deleted) SelectItem(line ? -collection->Id() : 0, false);
    if (line)
        RefreshTree(collection->Id());
    else
        RefreshWholeTree(*this);
    UpdateAllViews(kHintRedraw);
    RefreshPanes(false);
    return deleted;
}

// Deletes by name; a null line means the whole collection. Errors are not caught here: they reach
// the caller, and the modified flag is then not set by this method.
void CVADRO_ProjectDoc::DeleteItemRecords(std::shared_ptr<DB::CDBCollection> collection,
                                          std::shared_ptr<DB::CDBGprLine> line) {
    if (!collection) return;
    // The names are copied first because DeleteItem() gets plain pointers to their text, which
    // must stay valid while the records they came from are being deleted.
    const std::string collectionName = collection->Name().string();
    const std::string lineName = line ? line->Name().string() : std::string();
    {
        CProgress progress(host_, "Deleting...", true);
        ProjectPtr().DeleteItem(collectionName.c_str(), line ? lineName.c_str() : nullptr);
    }
    SetModifiedFlag();
}

// ------------------------------------------------------------------------------------------ renaming

bool CVADRO_ProjectDoc::RenameItem(const std::string& newName) {
    if (newName.empty()) return false;
    bool renamed = false;
    // What gets renamed depends on the selection: the project without a collection, else the
    // current line, else the current collection. Each branch sets `renamed` as its last step, so
    // an error on the way leaves it false and skips the refresh and the modified flag below.
    try {
        Project& project = ProjectPtr();
        std::string name = newName;
        if (!cfile::SanitizeName(name, false))
            throw CError(-1600, "That filename contains illegal characters.", 5, kSource);
        // Dots would read as the start of a file extension: "run.2" becomes "run_2". The name is
        // changed before the checks for duplicates, so those compare the name that will really be
        // used.
        for (char& c : name)
            if (c == '.') c = '_';
        if (name.empty()) return false;

        if (!currentCollection_) {
            // The old path has to be read before Name() is called, since the buffer is told both
            // the old and the new one.
            const std::string previous = project.ProjectPath().string();
            project.Name(name);
            const std::string path = project.ProjectPath().string();
            Buffer().RenameObject(BufferObserver(), path, previous.c_str(), nullptr, nullptr);
            SetPathName(QString::fromStdString(path));
            RefreshTree(0);
            RefreshPanes(false);
            renamed = true;
        } else if (currentLine_) {
            const std::string collectionName = currentCollection_->Name().string();
            // Giving a line the name it already has does nothing and shows no message; only
            // another line's name is reported. A grid's lines are not renamed at all, and the
            // method then returns false.
            if (project.Exists(collectionName.c_str(), name.c_str())) {
                if (name != currentLine_->Name().string())
                    if (const auto messenger = MessengerOf(host_))
                        messenger->ErrorMessage("A line with that name already exists.");
            } else if (!currentIsGrid_) {
                // The folder comes from the project's database: only a folder of the work folder.
                const auto folder = CheckedJoin(project.WorkDir(), currentCollection_->Folder().string());
                if (!folder)
                    throw CError(-1600,
                                 "The lineset's folder is not a folder of the project: " +
                                     currentCollection_->Folder().string(),
                                 5, kSource);
                currentLine_->Rename(*folder, name);
                RefreshPanes(false);
                renamed = true;
            }
        } else if (!project.FindCollection(name)) {
            project.RenameCollection(currentCollection_->Name().string().c_str(), name.c_str());
            RefreshPanes(false);
            renamed = true;
        } else if (name != currentCollection_->Name().string()) {
            if (const auto messenger = MessengerOf(host_))
                messenger->ErrorMessage("A collection with that name already exists.");
        }
    } catch (const CError& error) {
        if (const auto messenger = MessengerOf(host_)) messenger->ErrorMessage(error.what());
    }
    if (renamed) {
        RefreshCaches();
        // The records were read again: the selection follows them.
        SelectItem(SurvivingItem(ProjectPtr(), currentCollection_, currentLine_), false);
        SetModifiedFlag();
    }
    return renamed;
}

// ------------------------------------------------------------------------------ clipboard and pasting

void CDocClipboard::CopySelection(bool cut) {
    // Id 0 stands for "nothing": without a collection PutItem() refuses, and a collection with
    // line id 0 means the collection as a whole.
    const int collectionId = doc_.CurrentCollection() ? doc_.CurrentCollection()->Id() : 0;
    const int lineId = doc_.CurrentLine() ? doc_.CurrentLine()->Id() : 0;
    PutItem(collectionId, lineId, cut);
}

// When it returns false, both the clipboard and `itemCount` are as they were before.
bool CDocClipboard::PutItem(int collectionId, int lineId, bool cut) {
    if (collectionId == 0 || !doc_.GetProject()) return false;
    PutOnClipboard(doc_.Host(), *doc_.GetProject(), {{collectionId, lineId}}, cut);
    itemCount = 1;
    return true;
}

void CDocClipboard::PutRecords(const std::vector<SRecord>& records, bool cut) {
    PutOnClipboard(doc_.Host(), doc_.ProjectPtr(), records, cut);
    itemCount = static_cast<int>(records.size());
}

// With null the host's clipboard is pasted; otherwise the data handed in is used and the clipboard
// is not cleared afterwards. Data in neither format, or with a payload that DecodePayload()
// refuses, ends the method before the project is touched.
void CDocClipboard::Paste(const QMimeData* data) {
    const Ui::CBusy busy = doc_.Host().ShowBusy();
    Project& project = doc_.ProjectPtr();
    const bool fromClipboard = data == nullptr;
    if (fromClipboard) data = doc_.Host().Clipboard();
    if (!data) return;
    // The copy format is looked for first. "Cut" is only an assumption until the next line has
    // found that format, so data holding both would be pasted as a copy and its source kept.
    const bool cut = !data->hasFormat(FormatOf(false));
    if (!data->hasFormat(FormatOf(cut))) return;
    // Another project's records name other lines under the same ids: they are never pasted.
    const auto records = DecodePayload(data->data(FormatOf(cut)), ClipboardIdentity(project));
    if (!records) return;

    bool pasted = false;
    bool missed = false;
    bool failed = false;
    {
        CProgress progress(doc_.Host(), "Pasting...", false);
        try {
            int previous = 0;
            bool collectionPasted = false;
            uint64_t count = 0;
            for (const SRecord& record : *records) {
                if (previous > 0 && previous != record.collection) {
                    collectionPasted = false;
                    if (const auto collection = project.Collection(record.collection))
                        progress.SetLine(1, collection->Name().string());
                }
                previous = record.collection;
                if (record.collection == 0 && record.line == 0) break;
                if (record.line == 0) {
                    collectionPasted = true;
                } else if (collectionPasted) {
                    continue;  // the whole collection went already
                } else if (project.Exists(record.collection, record.line)) {
                    progress.SetProgress(count++, records->size());
                    if (const auto collection = project.Collection(record.collection))
                        if (const auto line = collection->Line(record.line))
                            progress.SetLine(2, line->Name().string());
                }
                // An item that could not be pasted does not stop the others; one message after the
                // loop covers them all.
                if (PasteItem(record.collection, record.line, cut))
                    pasted = true;
                else
                    missed = true;
                // A cut also takes the item from its source, so the source's entries are refreshed
                // at once: one collection for a line, all of them for a whole collection.
                if (cut) {
                    if (record.line != 0)
                        doc_.RefreshTree(record.collection);
                    else
                        doc_.RefreshAllCollections();
                }
                if (progress.Cancelled()) break;
            }
        } catch (const CError& error) {
            failed = true;
            progress.Fail(error);
        }
    }

    // A cut may have removed the current line or collection, so the selection is settled before
    // the tree is refreshed from it.
    doc_.SelectItem(SurvivingItem(project, doc_.CurrentCollection(), doc_.CurrentLine()), false);
    doc_.RefreshTree(doc_.CurrentCollection() ? doc_.CurrentCollection()->Id() : 0);
    if (cut) doc_.Host().RedrawLinePreview();
    doc_.UpdateAllViews(kHintContents);
    // What was moved is gone from its place: the cut data would name nothing any more. A failed paste
    // keeps it, so the user can try again.
    if (cut && !failed && fromClipboard) {
        ClearOwn();
        itemCount = 0;
        doc_.Host().UpdateExplorerChecks();
    }
    // Independent of `failed`: items pasted before an error remain in the project and have to be
    // saved.
    if (pasted) doc_.SetModifiedFlag();
    if (missed)
        doc_.Host().ShowMessage(
            "Some objects were note pasted from the clipboard because they no "
            "longer exist in your project.",
            Ui::EBoxIcon::kNone);
}

// Returns false when nothing was pasted. The caller reports that, so a missing source is no error
// here. For a cut, the source is deleted only after its copy was made.
bool CDocClipboard::PasteItem(int collectionId, int lineId, bool cut) {
    if (collectionId == 0) return false;
    Project& project = doc_.ProjectPtr();
    // Has to be a named object: it lives until the method returns and so covers the copy and the
    // delete, while a temporary would be gone at the end of this statement.
    const change_directory here(project.WorkDir());
    if (lineId != 0) {
        if (!project.Exists(collectionId, lineId)) return false;
        std::shared_ptr<DB::CDBCollection> target = doc_.CurrentCollection();
        if (!target) {
            // Lines need a collection to go into. The new one is made current below, so the
            // following line records of the same paste find it and do not each make another.
            const int made = project.NewCollection(COLLECTION_LINESET, "New Lineset", CB_RENAME_NEW);
            target = made != 0 ? project.Collection(made) : nullptr;
            if (!target) return false;
            doc_.SelectItem(-made, true);
        }
        return CopyLineToCollection(lineId, target, cut);
    }
    if (!project.Exists(collectionId, 0)) return false;
    const auto source = project.Collection(collectionId);
    if (!source) return false;
    // Read before the copy is made: for a cut, this name picks out the source to delete.
    const std::string name = source->Name().string();
    bool observations = false;
    const int copyId = project.CopyCollection(collectionId, name, observations, CB_RENAME_NEW, false);
    if (copyId <= 0) return false;
    doc_.RefreshTree(copyId);
    // A copy stopped part way (cancelled) holds fewer lines: the source keeps what was not moved.
    const auto copy = project.Collection(copyId);
    if (cut && copy && copy->LineCount() == source->LineCount()) project.DeleteItem(name.c_str(), nullptr);
    return true;
}

// Finds the source by the line id alone, without a collection id. Nothing is deleted unless the
// copy succeeded, so a failed move leaves the source line in place.
bool CDocClipboard::CopyLineToCollection(int lineId, std::shared_ptr<DB::CDBCollection> target, bool cut) {
    if (!target) return false;
    Project& project = doc_.ProjectPtr();
    // The source's names are read before the copy changes the collections.
    std::shared_ptr<DB::CDBCollection> sourceCollection;
    std::shared_ptr<DB::CDBGprLine> sourceLine;
    if (!project.FindItem(sourceCollection, sourceLine, lineId) || !sourceCollection || !sourceLine)
        return false;
    const std::string collectionName = sourceCollection->Name().string();
    const std::string lineName = sourceLine->Name().string();
    bool observations = false;
    const int copyId = project.CopyLine(lineId, target->Id(), observations, CB_RENAME_NEW, false);
    // Only a copy that got its own id may stand for the source.
    if (copyId <= 0) return false;
    if (cut) project.DeleteLine(collectionName, lineName);
    return true;
}

// Clears the clipboard only if it holds one of the two formats used here; text or other content
// put there meanwhile stays.
void CDocClipboard::ClearOwn() {
    const QMimeData* data = doc_.Host().Clipboard();
    if (data && (data->hasFormat(FormatOf(false)) || data->hasFormat(FormatOf(true))))
        doc_.Host().SetClipboard(nullptr);
}

}  // namespace Orlo::ProjectManager
