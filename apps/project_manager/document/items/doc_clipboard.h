#pragma once
// The project's lines and collections on the clipboard: what this document cut or copied, read back and
// pasted into the current collection (the payload is described in doc_items.cpp). The document owns one of
// these (CVADRO_ProjectDoc::Clipboard).

#include <cstdint>
#include <memory>
#include <vector>

class QMimeData;

namespace Orlo::DB {
class CDBCollection;
}  // namespace Orlo::DB

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;

/// The clipboard work of one document (doc_items.cpp).
class CDocClipboard {
public:
    explicit CDocClipboard(CVADRO_ProjectDoc& doc) : doc_(doc) {}
    CDocClipboard(const CDocClipboard&) = delete;
    CDocClipboard& operator=(const CDocClipboard&) = delete;

    /// One item of the payload: a line of a collection, or (line 0) the whole collection.
    struct SRecord {
        int32_t collection;
        int32_t line;
    };
    /// The current item onto the clipboard.
    void CopySelection(bool cut);
    /// The item onto the clipboard; false without a collection or a project.
    bool PutItem(int collectionId, int lineId, bool cut);
    /// The records onto the clipboard, as one payload of this project.
    void PutRecords(const std::vector<SRecord>& records, bool cut);
    /// Pastes what this project put on the clipboard into the current collection (`data`: a dropped
    /// object, read like the clipboard's).
    void Paste(const QMimeData* data);
    bool PasteItem(int collectionId, int lineId, bool cut);
    /// Copies (or moves, `cut`) a line into `target`; true when the copy got a new id.
    bool CopyLineToCollection(int lineId, std::shared_ptr<DB::CDBCollection> target, bool cut);
    /// Empties the clipboard when it holds a payload of this program.
    void ClearOwn();

    /// The number of items this document last put on the clipboard; 0 once a cut was pasted.
    int itemCount = 0;

private:
    CVADRO_ProjectDoc& doc_;
};

}  // namespace Orlo::ProjectManager
