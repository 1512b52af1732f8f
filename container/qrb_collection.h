#pragma once
// Collections inside a project's work folder: a lineset (a folder with one sub-folder per line) or a grid
// (a folder that also holds a grid project file describing its lines), and the interface through which
// the grid import hands each line of a grid to the container or to the project that extends it.

#include <cstddef>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include "gridfile/qrb_jql.h"
#include "utils/core/data_kinds.h"
#include "utils/core/interfaces/i_collection.h"
#include "utils/files/orlo_file.h"

namespace Orlo {

class QRB;
class QrbJql120;

/// Receives the lines of a grid, one at a time, during a grid import.
class IGridLineImporter {
public:
    IGridLineImporter() = default;
    IGridLineImporter(const IGridLineImporter&) = default;
    IGridLineImporter& operator=(const IGridLineImporter&) = default;
    virtual ~IGridLineImporter() = default;

    /// Copies the line's data files and companions from `source` into `destination` (relative to the
    /// work folder), lists them in `files` and fills the line's first and last positions in `unit`.
    /// Returns the line's header inside the destination, or an empty path when the line has none.
    virtual std::filesystem::path ImportGridLine(QrbJql120& document, std::shared_ptr<ICollection> collection,
                                                 QrbJql::LineMap::const_iterator line, JqlLinePos& first,
                                                 JqlLinePos& last, const std::filesystem::path& source,
                                                 const std::filesystem::path& destination,
                                                 std::list<std::filesystem::path>& files,
                                                 Enum<UNIT_TYPE> unit, std::pair<int, char>* zone,
                                                 const std::string* lineset) = 0;
};

/// A folder of the work folder that groups lines. Paths are relative to the work folder, which is the
/// current folder while a collection is used. The container that made it must outlive it.
class QRBCollection : public ICollection {
public:
    ~QRBCollection() override = default;
    QRBCollection& operator=(const QRBCollection&) = delete;

    /// The collection's folder as given.
    std::filesystem::path Name() const override;
    /// The folder that holds the lines.
    std::filesystem::path Folder() const override;
    /// The file that describes the collection: the folder itself for a lineset.
    std::filesystem::path Filename() const override;
    /// Copies each listed file into Folder / name / line (a folder the caller made), each under a free
    /// name; the number of files copied. The other arguments belong to the database collections.
    int AddLine(const std::filesystem::path& line, const std::string& name,
                std::list<std::filesystem::path>& files, MessengerPtr messenger, std::pair<int, char>* status,
                const IPosition* start, const IPosition* end, bool flag1, bool flag2,
                Enum<UNIT_TYPE> unit) const override;

    /// Gives the collection a new name, a single folder name beside the old one.
    virtual void Rename(const std::string& new_name) = 0;
    virtual bool IsGrid() const = 0;
    virtual bool IsLineset() const = 0;
    /// Creates the empty file Folder / name; false when it exists (it is left alone).
    virtual bool CreateFile(const std::string& name);
    /// Imports every line header found at any depth below the folder, each into its own line folder
    /// (free names, all companion files; moved with `move`). The number of lines imported.
    virtual std::size_t ImportLines(const std::filesystem::path& folder, bool move);
    /// Moves the file into Folder under a free name; the new path.
    virtual std::filesystem::path ImportItem(const std::filesystem::path& path);
    /// Copies one line into a folder of its own in the collection; the copied header relative to Folder
    /// (empty when nothing was copied). `files` receives the copies relative to Folder.
    virtual std::filesystem::path ImportLine(const std::filesystem::path& header,
                                             std::list<std::filesystem::path>* files, CopyBehaviour behaviour,
                                             bool all_files, bool move);
    /// The number of line headers at any depth below Folder.
    virtual std::size_t LineCount() const;

    /// Name ordering of items: alphabetic part first, then the number in the name.
    bool operator<(const std::string& name) const;
    bool operator<(const QRBCollection& other) const;

protected:
    QRBCollection(QRB& owner, const std::filesystem::path& folder);
    QRBCollection(const QRBCollection&) = default;

    /// Throws "Error opening grid: ..." unless the folder exists (made first when `create`).
    void Open(bool create) const;

    QRB& owner_;
    std::filesystem::path folder_;
};

/// A plain folder of lines, one sub-folder per line.
class QRBLineset : public QRBCollection {
public:
    /// Throws CError (source "qrb_collection") when the folder does not exist (after creating it when
    /// `create`).
    QRBLineset(QRB& owner, const std::filesystem::path& folder, bool create);
    QRBLineset(const QRBLineset&) = default;

    /// Renames the folder; throws when it is missing or the new name is taken or not a plain name.
    void Rename(const std::string& new_name) override;
    bool IsGrid() const override { return false; }
    bool IsLineset() const override { return true; }
};

/// A folder of lines described by the grid project file folder / folder.jql.
class QRBGrid : public QRBCollection {
public:
    /// Throws CError (source "qrb_collection") when the folder does not exist (after creating it when
    /// `create`).
    QRBGrid(QRB& owner, const std::filesystem::path& folder, bool create);
    QRBGrid(const QRBGrid&) = default;

    std::filesystem::path Folder() const override;
    /// folder / folder.jql.
    std::filesystem::path Filename() const override;
    /// Writes new_name.jql beside the grid folder, holding this grid's lineset renamed to the new name;
    /// the folder and its grid file stay as they are (the caller moves them).
    void Rename(const std::string& new_name) override;
    bool IsGrid() const override { return true; }
    bool IsLineset() const override { return false; }

    /// The grid project file's name: the folder's name with the extension ".jql".
    const std::filesystem::path& GridFile() const { return grid_file_; }

private:
    std::filesystem::path grid_file_;
};

}  // namespace Orlo
