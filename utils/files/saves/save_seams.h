#pragma once
// Test seams of the atomic saves. A test installs one for the scope of a block, on its own thread:
// saves made on other threads (another test, a worker) never see it, and the seam is gone when the
// block ends, whether by its last line, a failed assertion or an exception. Seams nest: an inner one
// stands in for the outer one while it lives, and the outer one is back, with what it had left, after.

#include <cstddef>
#include <functional>

namespace Orlo {

/// While it lives, the next `n` saves on this thread fail where the file is put in place (the rename,
/// or the link of a create-only save) with `err`, as a full or failing disk would make them. Counts
/// `CAtomicFile::Commit`, `ReplaceFileWith` and each rename of a group commit alike.
class CScopedSaveFaults {
public:
    CScopedSaveFaults(int n, int err);
    ~CScopedSaveFaults();
    CScopedSaveFaults(const CScopedSaveFaults&) = delete;
    CScopedSaveFaults& operator=(const CScopedSaveFaults&) = delete;

private:
    friend bool SaveMustFail(int& err);

    int left_;
    int error_;
    CScopedSaveFaults* outer_;
};

/// While it lives, `hook` is called on this thread before every rename of every group commit with the
/// member's index. A test's child process stops itself there to leave what a kill at that moment leaves.
class CScopedGroupRenameHook {
public:
    explicit CScopedGroupRenameHook(std::function<void(std::size_t)> hook);
    ~CScopedGroupRenameHook();
    CScopedGroupRenameHook(const CScopedGroupRenameHook&) = delete;
    CScopedGroupRenameHook& operator=(const CScopedGroupRenameHook&) = delete;

private:
    friend void CallGroupRenameHook(std::size_t member);

    std::function<void(std::size_t)> hook_;
    CScopedGroupRenameHook* outer_;
};

/// The steps of a save that put something on disk or take it away, in the order a save makes them.
enum class ESaveStep {
    kRename,  ///< rename(2): a file goes in place
    kLink,    ///< link(2): a second name (an old file kept aside, a record, a create-only save)
    kUnlink,  ///< unlink(2): a name goes (a temporary, an old file, a record)
    kFsync,   ///< fsync(2) of a file or a folder
};

/// While it lives, `hook` is called on this thread before every rename, link, unlink and fsync of every
/// atomic save, group commit and settling of what a dead save left. A test stops its child there, or
/// takes what the disk holds at that moment, to see what a kill at each step leaves.
class CScopedSaveStepHook {
public:
    explicit CScopedSaveStepHook(std::function<void(ESaveStep)> hook);
    ~CScopedSaveStepHook();
    CScopedSaveStepHook(const CScopedSaveStepHook&) = delete;
    CScopedSaveStepHook& operator=(const CScopedSaveStepHook&) = delete;

private:
    friend void CallSaveStepHook(ESaveStep step);

    std::function<void(ESaveStep)> hook_;
    CScopedSaveStepHook* outer_;
};

}  // namespace Orlo
