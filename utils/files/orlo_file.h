#pragma once
// File and folder helpers: names, the project work folder, unique item names, copies, backups, deletion
// and the scoped change of the current folder.

#include <cstdint>
#include <filesystem>
#include <list>
#include <string>

namespace Orlo {

/// Answers whether a name is taken, for callers that keep names of their own (a null pointer: the disk).
class IExists {
public:
    virtual ~IExists() = default;
    virtual bool _exists(const std::filesystem::path& path) const = 0;
};

/// What a copy does when its target exists.
enum CopyBehaviour : std::int32_t {
    CB_DONT_OVERWRITE = 0,  ///< the target stays, nothing is copied
    CB_OVERWRITE = 1,       ///< the target is made writable and removed, then the copy is made
    CB_RENAME_NEW = 2,      ///< the copy gets the next free numbered name
};

/// Static helpers for names, paths, folders and file copies. Errors raised carry the source "orlo_file".
class cfile {
public:
    enum NEXT_ITEM_STRATEGY : std::int32_t { NIS_AFTER_HIGHEST = 0, NIS_FIRST_FREE = 1 };

    /// Trims, replaces characters that no file name may hold with "_", cuts to 258 characters; false for
    /// a reserved device name (unless allowed) and for "." and "..".
    static bool SanitizeName(std::string& name, bool allow_device_names);
    static bool IsLegalFilename(const std::string& name, bool relaxed);
    static void fnsplit(const char* path, char* drive, char* folder, char* name, char* extension);
    static void fnmerge(char* output, const char* drive, const char* folder, const char* name,
                        const char* extension);

    /// A new work folder "xxxx-xxxx-xxxx-xxxx" (random hexadecimal) under the temporary folder joined with
    /// `sub_folder`. With `create`, the sub-folder is made private (0700, a real folder owned by this
    /// user) and the work folder is created atomically with mode 0700; it is never an existing folder.
    /// A work folder that a later start must tell apart from one left by a dead process is made by
    /// `CWorkFolder::Make` instead, which holds its lock.
    static std::filesystem::path tempdir(const std::filesystem::path& sub_folder, bool create);
    /// The user's roaming application-data folder ($XDG_CONFIG_HOME, else ~/.config), created if missing.
    static std::filesystem::path app_shared_data_dir();
    /// The user's documents folder (XDG documents folder, else ~/Documents); not created.
    static std::filesystem::path document_save_dir();

    /// A name for a new item that collides with no existing one: "base (N)suffix". Throws CError -1900
    /// when the numbers run out.
    static std::filesystem::path next_item_name(const std::filesystem::path& wanted, const IExists* checker,
                                                NEXT_ITEM_STRATEGY strategy);
    /// Returns the current folder and makes `folder` current; throws CError when the change fails.
    static std::string cwd_and_cd(const std::string& folder);
    /// Whether a copy may be made to `path` (renamed in place for CB_RENAME_NEW).
    static bool FixName(std::filesystem::path& path, const IExists* checker, CopyBehaviour behaviour);
    /// Copies (or moves) a file; the path of the copy, or an empty path when nothing was copied.
    static std::filesystem::path copy_file(const std::filesystem::path& source,
                                           const std::filesystem::path& target, const IExists* checker,
                                           CopyBehaviour behaviour, bool remove_source, bool make_writable);
    /// Copies a folder tree; the number of files copied. `copies` (may be null) receives their paths less
    /// their first element.
    static std::uint64_t copy_dir(const std::filesystem::path& source, const std::filesystem::path& target,
                                  bool make_writable, std::list<std::filesystem::path>* copies);
    static std::string SingleFolderFromPath(const std::string& text);
    static bool IsImage(const char* name);
    /// Mode 128 makes the path writable, 256 read-only; a missing path gives true.
    static bool chmod(const std::filesystem::path& path, int mode);
    static std::filesystem::path RemovePrefixFromPath(const std::filesystem::path& path,
                                                      const std::filesystem::path& prefix);
    /// Removes a file, a link or a whole folder tree; links are removed themselves, never followed.
    static bool Delete(const std::filesystem::path& path);
    /// Splits "collection/line.dt1": `first` gets the first element, `second` the second one when the path
    /// has three or more (the line's own name is never taken for a collection); returns the rest.
    static std::string DecomposeLine(const std::string& line_path, std::string* first, std::string* second);
    static std::uint64_t GetLikeFiles(const std::filesystem::path& file,
                                      std::list<std::filesystem::path>& files,
                                      const std::filesystem::path* prefix);
    /// Copies `file` to its backup (extension + suffix) and makes the backup read-only.
    static bool Backup(const std::filesystem::path& file, const std::string& suffix, CopyBehaviour behaviour);
    static bool Restore(const std::filesystem::path& file, const std::string& suffix);
    /// The first entry of the pattern's folder whose whole name matches the pattern's file name, taken as
    /// a regular expression (callers pass fixed patterns or escape literal text).
    static std::filesystem::path FindFile(const std::filesystem::path& pattern);
    static bool RenameBase(const std::filesystem::path& file, const std::filesystem::path& new_stem);
    static std::filesystem::path FindFileOfTypeInList(const std::list<std::filesystem::path>& files,
                                                      const std::filesystem::path& extension);
    static void RemoveWhitespacesFromFileName(std::filesystem::path& path, bool trailing, bool leading);
};

/// Makes a folder current for the life of the object and then restores the previous one. A change that
/// fails throws CError, so work never goes on in the wrong folder. Destroy in reverse order of creation.
class change_directory {
public:
    explicit change_directory(const std::filesystem::path& folder);
    ~change_directory();
    change_directory(const change_directory&) = default;
    change_directory& operator=(const change_directory&) = default;

    const std::filesystem::path& old_directory() const { return old_; }

private:
    std::filesystem::path old_;
};

}  // namespace Orlo
