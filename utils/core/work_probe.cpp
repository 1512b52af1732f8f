#include "utils/core/work_probe.h"

namespace Orlo {
namespace {
thread_local CScopedWorkProbe* tProbe = nullptr;
}

void NoteWork(EWork work) {
    // Every probe of the thread counts, so a test's probe sees the steps under an inner one too.
    for (CScopedWorkProbe* probe = tProbe; probe; probe = probe->outer_) {
        if (work == EWork::kStatement)
            ++probe->statements_;
        else
            ++probe->levels_;
    }
}

CScopedWorkProbe::CScopedWorkProbe() : outer_(tProbe) {
    tProbe = this;
}

CScopedWorkProbe::~CScopedWorkProbe() {
    tProbe = outer_;
}

}  // namespace Orlo
