#pragma once
// A row of the `file` table: a file that belongs to the project, a GPR line or a collection.

#include <cstdint>
#include <filesystem>
#include <list>
#include <optional>
#include <string>

#include "database/core/db_fwd.h"
#include "database/core/record.h"

namespace Orlo::DB {

/// The texts of a file row; each may be absent (NULL in the table).
struct SFile {
    std::optional<std::string> pathname;
    std::optional<std::string> title;
    std::optional<std::string> description;
};

/// One row of `file`: who owns the file and its stored path, title and description.
class CFile : public IteratableRecord, public IRFactory<CFile, CDatabase> {
public:
    /// Takes over the owner's row with the same pathname (without regard to case) when there is one,
    /// else prepares a new record; writes nothing.
    CFile(CDatabase& db, const std::filesystem::path& path, EFileOwnerType ownerType, int32_t ownerId,
          const char* title = nullptr, const char* description = nullptr);
    /// Reads the statement's current row; "CFile object not found" without one.
    CFile(CDatabase& db, StmtPtr stmt);
    /// Reads the row with that id (0: an empty record); "CFile object not found" when there is none.
    explicit CFile(CDatabase& db, int32_t id = 0);
    CFile(const CFile&) = default;
    CFile& operator=(const CFile&) = default;
    ~CFile() override = default;

    int Write() const override;
    /// Same owner and the same pathname without regard to case; title and description do not count.
    bool operator==(const IteratableRecord& other) const override;

    CFile& SetTitle(const char* title);
    CFile& SetDescription(const char* description);
    CFile& SetPathname(const std::filesystem::path& path);
    void SetOwner(EFileOwnerType type, int32_t id);
    void GetOwner(EFileOwnerType& type, int32_t& id) const;
    /// The stored pathname as a path (the whole stored text).
    std::filesystem::path FileName() const;
    const SFile& Get() const { return file_; }
    bool IsType(const char* extension) const { return IsType(FileName(), extension); }
    /// Deletes the row, then the file `folder`/pathname on disk (a missing file is no error). A stored
    /// pathname that is absolute or climbs out with ".." is refused before anything is deleted.
    void Delete(const std::filesystem::path& folder);

    static StmtPtr FindByType(CDatabase& db, int32_t ownerId, EFileOwnerType ownerType);
    /// Parent 0: the project's files; below 0: collection -parent; above 0: line parent.
    static StmtPtr FindByParentId(CDatabase& db, int32_t parent);
    static StmtPtr FindImages(CDatabase& db);
    /// Whether the path's text ends in "." and the extension (a regular-expression fragment), any case.
    static bool IsType(const std::filesystem::path& path, const char* extension);
    /// Equal paths, or two names of the same file on disk.
    static bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);
    /// Appends every file that shares the path's base name.
    static void GetLikeFiles(const std::filesystem::path& path, std::list<std::filesystem::path>& files);
    static std::string AlphaPart(const char* text);
    static int32_t NumPart(const char* text);

protected:
    int Read(StmtPtr stmt) override;

private:
    static StmtPtr Find(CDatabase& db, int32_t id);

    int32_t ownerId_ = 0;
    EFileOwnerType ownerType_ = FILE_OWNER_PROJECT;
    SFile file_;
};

}  // namespace Orlo::DB
