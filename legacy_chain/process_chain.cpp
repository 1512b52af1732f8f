/*
 * Keeps the order of the stages as plain pointers into the toolbox and rewires their data sources
 * after each insertion or removal, so that result_ ends at the last stage.
 */
#include "legacy_chain/process_chain.h"

#include <new>

#include "legacy_chain/cdp_process.h"

CProcessChain::CProcessChain(const ICdpDataSource* source)
    : base_(source), result_(source), stages_(std::make_unique<std::vector<CCdpProcess*>>()) {}

CProcessChain::~CProcessChain() = default;

bool CProcessChain::AddProcess(uint32_t uid, int position, bool) {
    CCdpProcess* stage = toolbox_.GetProcess(uid);
    if (!stage) return false;
    const int size = static_cast<int>(stages_->size());
    if (position > size) {
        toolbox_.ReleaseProcess(stage);
        return false;
    }
    try {
        if (position < 0 || position == size) {
            stages_->push_back(stage);
        } else {
            stages_->insert(stages_->begin() + position, stage);
        }
    } catch (const std::bad_alloc&) {
        // The stage never entered the chain, so it is given back at once instead of staying in the
        // toolbox.
        toolbox_.ReleaseProcess(stage);
        return false;
    }
    LinkSources();
    return true;
}

bool CProcessChain::RemoveProcess(unsigned int index) {
    if (index >= stages_->size()) return false;
    stages_->erase(stages_->begin() + index);
    LinkSources();
    return true;
}

CCdpProcess* CProcessChain::GetProcessPtr(unsigned int index) {
    return index < stages_->size() ? (*stages_)[index] : nullptr;
}

unsigned int CProcessChain::Size() const {
    return static_cast<unsigned int>(stages_->size());
}

// Has to run after each change of stages_, or a stage would go on reading its former neighbour.
// With no stages the result is the base source itself.
void CProcessChain::LinkSources() {
    const ICdpDataSource* s = base_;
    for (CCdpProcess* stage : *stages_) {
        stage->SetDataSource(s);
        s = stage;
    }
    result_ = s;
}
