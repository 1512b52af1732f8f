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

}  // namespace Orlo
