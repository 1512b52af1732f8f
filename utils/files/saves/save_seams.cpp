/*
 * Keeps a per-thread stack for each of three kinds of seam: a pointer to the innermost live
 * object, which itself remembers the one it displaced. Constructors push and destructors pop, so
 * seams of a kind must be destroyed in reverse order, on the thread that made them.
 */
#include "utils/files/saves/save_seams.h"

#include "utils/files/saves/atomic_file_p.h"

#include <utility>

namespace Orlo {

namespace {

// Only the thread that installed a seam sees it: a seam is test state, never the library's.
thread_local CScopedSaveFaults* t_save_faults = nullptr;
thread_local CScopedGroupRenameHook* t_rename_hook = nullptr;
thread_local CScopedSaveStepHook* t_step_hook = nullptr;

}  // namespace

CScopedSaveFaults::CScopedSaveFaults(int n, int err) : left_(n), error_(err), outer_(t_save_faults) {
    t_save_faults = this;
}

CScopedSaveFaults::~CScopedSaveFaults() {
    t_save_faults = outer_;
}

bool SaveMustFail(int& err) {
    CScopedSaveFaults* faults = t_save_faults;
    // Only the innermost seam is asked, so a spent inner one hides failures the outer still has.
    // With n = 2, two calls return true; the third returns false and leaves err untouched.
    if (!faults || faults->left_ <= 0) return false;
    --faults->left_;
    err = faults->error_;
    return true;
}

CScopedGroupRenameHook::CScopedGroupRenameHook(std::function<void(std::size_t)> hook)
    : hook_(std::move(hook)), outer_(t_rename_hook) {
    t_rename_hook = this;
}

CScopedGroupRenameHook::~CScopedGroupRenameHook() {
    t_rename_hook = outer_;
}

void CallGroupRenameHook(std::size_t member) {
    // An empty hook is skipped, since calling it would throw std::bad_function_call, yet it still
    // masks the outer one.
    if (CScopedGroupRenameHook* hook = t_rename_hook; hook && hook->hook_) hook->hook_(member);
}

CScopedSaveStepHook::CScopedSaveStepHook(std::function<void(ESaveStep)> hook)
    : hook_(std::move(hook)), outer_(t_step_hook) {
    t_step_hook = this;
}

CScopedSaveStepHook::~CScopedSaveStepHook() {
    t_step_hook = outer_;
}

void CallSaveStepHook(ESaveStep step) {
    if (CScopedSaveStepHook* hook = t_step_hook; hook && hook->hook_) hook->hook_(step);
}

}  // namespace Orlo
