#pragma once
// The grid project file as the project library, the project container and the project manager see it: one
// loaded grid document with an index of its linesets, lines, data files and positions, editing of line
// entries, renaming of the grid's data files on disk in step with the document, and saving.
//
// Paths inside a grid file come from outside. Every data-file path, data directory and rename target is
// resolved inside the grid file's own folder; a document never reaches, moves or renames anything outside it.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "gridfile/rename_log.h"
#include "utils/core/any_iterator.h"
#include "utils/core/geometry/position.h"
#include "utils/gpr/jql_line_fid.h"

namespace Orlo {

struct SGprParam;
class JqlVadroMapperSettings;
namespace Transform {
struct SCoordinateRelationship;
}

/// A position along a grid line's data file: X, Y, Z in the document's position unit (held in the slots
/// that Position calls metres) and how far along the file it lies (0 to 1).
class JqlLinePos : public Position<double> {
public:
    using Position<double>::Position;
    double normalized_file_pos = 0.0;
    /// Positions order by how far along the file they lie.
    bool operator<(const JqlLinePos& other) const { return normalized_file_pos < other.normalized_file_pos; }
};

/// The grid document over an abstract XML cursor; QrbJql120 implements the cursor. Not copyable.
class QrbJql {
public:
    /// How ChildNode reaches a child element.
    enum EJqlQrbCreate : int { Find = 0, FindOrAppend = 1, Append = 2 };

    using FileMap = std::map<std::filesystem::path, std::list<JqlLinePos>>;
    using LineKey = std::pair<std::string, std::string>;
    using LineMap = std::map<LineKey, FileMap>;
    using LinesetMap = std::map<std::string, LineMap>;
    using FidIterator =
        IteratorTypeErasure::any_iterator<JqlLineFid, std::forward_iterator_tag, JqlLineFid&, std::int64_t>;

    QrbJql();
    QrbJql(const QrbJql&) = delete;
    QrbJql& operator=(const QrbJql&) = delete;

    // Virtual operations, in their fixed order.
    virtual int Load(const std::filesystem::path& path);
    /// Loads the grid file: 1 when every data file is the first of its sequence, -1 otherwise; throws
    /// CError (source "qrb_jql") on every other outcome.
    virtual int Load(const char* file_name);
    /// Writes the document to the name, or over the loaded file when the name is null.
    virtual bool Save(const char* file_name) = 0;
    /// Puts the cursor on the named line of the named lineset (the first lineset when null or empty; the
    /// lines directly in Data when the grid has no LineSet).
    virtual bool GotoLineNode(const std::string* lineset, std::string line);
    virtual ~QrbJql();
    virtual bool LoadXmlJql(const std::filesystem::path& path) = 0;
    virtual bool NextNode(bool& first, const char* name) = 0;
    virtual bool ParentNode(const char* name) = 0;
    virtual bool ChildNode(const char* name, EJqlQrbCreate how) = 0;
    /// attribute null: node text; empty: node name; else the attribute's value. False when absent.
    virtual bool GetNodeTxt(std::string& out, const char* attribute) = 0;
    virtual bool SetNodeTxt(std::string value, const char* attribute) = 0;
    virtual bool SetNodeVal(float value, const char* attribute);
    virtual bool SetNodeVal(double value, const char* attribute);
    /// The current DataFile's path relative to the data directory, and its sequence number.
    virtual bool DataFileInfo(std::filesystem::path& out, int& seq) = 0;
    virtual bool ModifyFileDirPath(bool reset, std::string part) = 0;
    virtual bool PosInfo(JqlLinePos& out) = 0;
    virtual void DeleteNode() = 0;
    virtual void* GetNodeHandle() = 0;
    virtual void ReleaseNodeHandle(void* handle) = 0;
    virtual bool MoveToHandleNode(void* handle) = 0;
    virtual bool AppendNodeCopy(void* handle, bool deep) = 0;
    /// Puts the prefix before the FileDirPath text of every data file of the lines under the current node.
    virtual bool PrefixLinesDataFilePath(const char* prefix);

    // The index.
    LinesetMap::const_iterator Begin() const { return linesets_.begin(); }
    LinesetMap::const_iterator End() const { return linesets_.end(); }
    LineMap::const_iterator Begin(LinesetMap::const_iterator it) const { return it->second.begin(); }
    LineMap::const_iterator End(LinesetMap::const_iterator it) const { return it->second.end(); }
    FileMap::const_iterator Begin(LineMap::const_iterator it) const { return it->second.begin(); }
    FileMap::const_iterator End(LineMap::const_iterator it) const { return it->second.end(); }
    std::list<JqlLinePos>::const_iterator BeginPos(FileMap::const_iterator it) const {
        return it->second.begin();
    }
    std::list<JqlLinePos>::const_iterator EndPos(FileMap::const_iterator it) const {
        return it->second.end();
    }
    /// A copy of the data file's last position; a file without positions gives a position that is not
    /// valid (its coordinates are not numbers).
    JqlLinePos Last(FileMap::const_iterator it) const;

    std::filesystem::path JqlFilePathName() const { return jql_path_; }
    /// The folder the data-file paths are relative to. A DataDirPath that would lead out of the grid
    /// file's folder (absolute elsewhere, or climbing above it) is not followed: the grid's folder serves.
    std::filesystem::path DataDir() const;
    bool Empty() const;
    /// Copies the grid's GPS-to-data relationship when it has one.
    bool GetGpsToDataRelationship(Transform::SCoordinateRelationship& out) const;
    /// Writes the relationship into the mapper settings block (every other value at its default).
    bool SetGpsToDataRelationship(Transform::SCoordinateRelationship relationship);
    /// One line per data file: "[lineset][line][path]" and its positions "(X, Y, Z)".
    void Dump(std::ostream& out) const;

    // Paths of elements and sub-node values.
    bool GotoNode(const std::filesystem::path& path, bool create);
    bool FindSubnode(std::string element, std::string attribute, std::string value);
    bool IsNode(std::string name);
    bool GetSubNodeText(std::string& out, std::string child, const char* attribute);
    bool SetSubNodeText(std::string value, std::string child, const char* attribute);
    /// Whole-text conversion; text that does not convert throws CError -39, the grid file's own
    /// unreadable-value error.
    bool GetSubNodeValue(int& out, std::string child, const char* attribute);
    bool GetSubNodeValue(double& out, std::string child, const char* attribute);
    /// "Y", "y", "1" true; "N", "n", "0" false; other text: false and out unchanged.
    bool GetSubNodeValue(bool& out, std::string child, const char* attribute);
    bool SetSubNodeValue(int value, std::string child, const char* attribute);
    bool SetSubNodeValue(double value, std::string child, const char* attribute);
    bool SetSubNodeValue(float value, std::string child, const char* attribute);
    bool SetSubNodeValue(bool value, std::string child, const char* attribute);
    bool SetSubNodeValue(unsigned long value, std::string child, const char* attribute);

    // Editing (lineset level: throw on malformed documents and rebuild the index).
    void MakeSingleLineSet(const char* lineset);
    bool RenameLineSet(const char* old_name, const char* new_name);
    /// Moves the lines that stand directly in Data, in their order, into a new LineSet named `lineset`
    /// at the end of Data. False, and nothing changed, when the name is empty, Data holds a LineSet
    /// already or no line; false after a failed write (the document is then not to be saved).
    bool GatherLooseLines(const std::string& lineset);
    bool PrefixDataPath(const char* prefix);
    // Editing of the current Line element.
    bool SetPos(std::list<JqlLinePos>::const_iterator first, std::list<JqlLinePos>::const_iterator last);
    bool SetFids(FidIterator first, FidIterator last);
    bool SetGprParamSettings(const SGprParam& param);
    /// Replaces the line's GPS data files by one named `name` in `folder`; the old entries are removed only
    /// when the new one can be made from the line's positions and odometer.
    bool SetGpsFile(const std::string& name, std::string folder);

    // Renaming.
    /// A table from line name to new data-file name, kept by pointer until Modify returns.
    void SetNames(std::map<std::string, std::string>* table) { names_ = table; }
    /// Rebuilds the index while giving data files the line's name (1st), moving them into an absolute
    /// folder (2nd), a folder named after the line (3rd); the 4th is the rename mode (replace targets).
    bool Modify(bool legal_names, bool absolute_folder, bool line_folder, bool overwrite);

    /// The log of the moves made by the last rebuild.
    const RenameFiles& RenameLog() const { return rename_log_; }

protected:
    /// Builds the index, reading positions; options are the bits of Modify. False when a data file is not
    /// the first of its sequence.
    bool RebuildIndex(unsigned options);
    /// True when the path (after resolving links) lies strictly below the grid file's folder.
    bool InsideGridFolder(const std::filesystem::path& path) const;
    std::filesystem::path GridFolder() const;

    /// True: doubles are written in the short form (fewest digits that read back equal); false, while the
    /// mapper block writes: "%.17g".
    bool float_numbers_ = true;
    std::map<std::string, std::string>* names_ = nullptr;
    std::filesystem::path jql_path_;
    std::filesystem::path data_dir_text_;
    LinesetMap linesets_;
    RenameFiles rename_log_;
    std::unique_ptr<Transform::SCoordinateRelationship> gps_relationship_;

private:
    friend class JqlVadroMapperSettings;

    std::string NumberText(double value) const;
    void ReadLines(LineMap& lines, unsigned options, bool& later_sequence);
    void ReadLine(LineMap& lines, unsigned options, bool& later_sequence);
    void ReadPositions(std::list<JqlLinePos>& positions);
    void ClimbToData(int code);
    bool SetPos(const std::string& ext, std::list<JqlLinePos>::const_iterator first,
                std::list<JqlLinePos>::const_iterator last);
    bool SetSettings(const SGprParam& param);
    bool SetAntennaSeperation(double separation, std::string units);
    int CopyLinesetSettingsToLine();
    void RenameFile(const std::filesystem::path& new_name, RenameFiles* line_log, bool mode);
    void RenameDirectory(std::filesystem::path folder, bool relative, RenameFiles* line_log, bool mode);
    void AddPairs(const std::filesystem::path& old_path, const std::filesystem::path& new_path,
                  RenameFiles* line_log);
    void CarryOut(bool mode, int collision_code, int error_code);
    /// Undoes every move of the current rebuild, last first; a text for the message when that fails.
    std::string RestoreAll();
    [[noreturn]] void ThrowAfterRestore(int code, const std::string& message);
    void LoadGpsRelationship();
    bool HasGpsRelationship() const;

    /// The companion moves of the lines already handled in the current rebuild.
    std::list<RenameFiles> companion_logs_;
};

namespace Detail {
/// The error source of the grid document.
extern const char* const kQrbJqlSource;
}  // namespace Detail

}  // namespace Orlo
