#pragma once
// The line viewer's light project model beside the project database: the list of project records, each
// naming a project folder and the GPR lines found in it, and every file operation on them (scanning,
// ordering, importing, removing and exporting lines). A line is every file that shares its name before
// the extension (.DT1, .HD, the view settings .ini, ...); copies and deletions work on the whole set.
// Line names are kept in the stored form, "\" between parts (".\set1\LINE01.DT1"); record paths are
// native paths.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/line_viewer/core/box_request.h"

namespace Trevan {

/// One line of a project.
struct CPrjLineItem {
    bool exported = false;
    int32_t useCount = 0;
    bool flag = false;
    /// The .DT1 path relative to the project root, stored form.
    std::shared_ptr<std::string> name;
    std::shared_ptr<void> extra;

    std::string Name() const { return name ? *name : std::string(); }
    void Reset();
};

/// The file-system attributes a record keeps of its path.
enum EPrjAttributes : uint32_t {
    kAttrReadOnly = 0x1,
    kAttrDirectory = 0x10,
    kAttrNormal = 0x80,
    kAttrMissing = 0xFFFFFFFFu,
};

/// One project record.
struct CPrj {
    uint32_t attributes = kAttrMissing;
    int32_t status = 0;
    std::string path;
    /// The folder that holds the project's lines (the work folder of an opened project).
    std::string root;
    int32_t key = 0;
    std::vector<std::shared_ptr<CPrjLineItem>> lines;
};

/// The application's list of project records.
struct CPrjList {
    bool open = false;
    int32_t error = 0;
    bool modified = false;
    bool scanned = false;
    std::vector<std::shared_ptr<CPrj>> records;

    /// The text of an error code (empty for 0 and unknown codes).
    static const char* ErrorText(int32_t code);
};

/// The attributes of a path as a record keeps them: missing, a folder (read-only when its owner may not
/// write it) or a file (read-only, else normal).
uint32_t PrjPathAttributes(const std::filesystem::path& path);

std::shared_ptr<CPrj> PrjOpen(const std::string& path, CPrjList& list);
bool PrjScanFolder(CPrj& record, bool scan);
void PrjSortLines(CPrj& record);
std::string PrjGetRootFolder(const CPrjList& list);
std::string PrjGetFolder(const CPrj& record);
std::string PrjGetName(const CPrj& record, bool keepExtension);
std::string PathFolderPart(const std::string& path);
/// The entry's name cut before its last "."; empty when the index lies outside.
std::string PrjLineStem(const std::vector<std::shared_ptr<CPrjLineItem>>& lines, int index);
/// The index of the entry of the line at the full path `path` (compared without extension, ignoring
/// case), else -1.
int PrjFindLine(const std::string& path, const CPrjList& list,
                const std::vector<std::shared_ptr<CPrjLineItem>>& lines);
bool IsTopLevelLineName(const std::string& name);
bool PrjContainsFile(const std::string& file, const CPrj& record);
/// Copies the line's files below the project root. True when the import FAILED; `outPath` receives the
/// line's path in the project.
bool PrjImportLine(std::string& outPath, const std::string& linePath, CPrjList& list, CPrj& record,
                   const BoxShower& boxes);
void PrjRemoveLine(int index, CPrjList& list, CPrj& record, const BoxShower& boxes);
/// Copies the line's files (the project's "exceptions.log" with `log`) into `destination`. False when
/// the user stopped the copy.
bool PrjExportLineFiles(int& promptState, bool log, int index, const std::string& destination, CPrj& record,
                        const BoxShower& boxes);
bool PrjLineFilesExist(int index, bool log, const std::string& destination, const CPrj& record);
/// Gives the owner the right to write the files of the line at `linePath` (the path without its
/// extension: every regular file of that stem) and the folder holding them, as the project manager's
/// unpacking may have left them read-only. A link is never followed, and files of another user or of
/// another kind are left as they are. The caller decides whose files these are.
void PrjResetLineAttributes(const std::string& linePath);
/// A free project name "PROJECT<n>" in the folder, skipping `instances` numbers past the first free one.
std::string PrjMakeNewName(const std::string& folder, int instances);
void PrjAddRecord(CPrjList& list, const std::string& path, const std::string& root);
void PrjCloseRecord(CPrjList& list, int32_t key, const std::string& path);

}  // namespace Trevan
