#pragma once
// A count of the heavy steps a paint must never take (a database statement, a processing level worked
// out), for the tests that hold a view's paint to showing what was prepared. Production code notes each
// step; while a probe lives on the thread, it counts them, and without one a note costs a thread-local
// read. The probe is gone with the block that made it.

namespace Orlo {

enum class EWork { kStatement, kLevelComputation };

/// Tells this thread's probe, if any, that a step of `work` ran.
void NoteWork(EWork work);

class CScopedWorkProbe {
public:
    CScopedWorkProbe();
    ~CScopedWorkProbe();
    CScopedWorkProbe(const CScopedWorkProbe&) = delete;
    CScopedWorkProbe& operator=(const CScopedWorkProbe&) = delete;

    int Statements() const { return statements_; }
    int LevelComputations() const { return levels_; }

private:
    friend void NoteWork(EWork work);
    int statements_ = 0;
    int levels_ = 0;
    CScopedWorkProbe* outer_;
};

}  // namespace Orlo
