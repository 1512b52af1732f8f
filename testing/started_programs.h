#pragma once
// The programs a test started, ended with the test. A viewer that a test starts through the launch
// manager is no child of the test (the manager's double fork hands it to init), and one that a failed
// assertion leaves running outlives the test program and fails other tests on the machine. Every program
// a test process starts carries a mark in its environment (ORLO_TEST_OWNERS, the test process's own
// mark added to its parent's), and hands it on to the programs it starts in turn.

#include <sys/types.h>

#include <cstdint>
#include <vector>

namespace Orlo::Testing {

/// Ends, when it goes out of scope (at a test's end, after a failed assertion, during an exception), every
/// program started while it lived that still runs: this process's own children (spawned programs,
/// forked copies) and every process that carries this process's mark, wherever it hangs in the process
/// tree. Each is killed (SIGKILL) and reaped: a child of ours by waiting for it, any other by waiting
/// until its parent (or init) has reaped it.
class CStartedPrograms {
public:
    CStartedPrograms();
    ~CStartedPrograms();
    CStartedPrograms(const CStartedPrograms&) = delete;
    CStartedPrograms& operator=(const CStartedPrograms&) = delete;

    /// The processes started since this guard was made that still run (zombies not counted), by id.
    std::vector<pid_t> Running() const;
    /// Kills and reaps them now; the number ended.
    int EndAll();

private:
    /// Clock ticks since boot, as /proc gives a process's start.
    std::uint64_t since_ = 0;
};

/// The mark of this test process, as its programs carry it in ORLO_TEST_OWNERS.
const char* OwnMark();

}  // namespace Orlo::Testing
