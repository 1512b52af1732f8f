#pragma once
// An ordered stack of process stages over one base data source; pulling the result source runs every
// stage in order. The chain's own toolbox creates and owns the stages.

#include <cstdint>
#include <memory>
#include <vector>

#include "legacy_chain/process_toolbox.h"

class CCdpProcess;

/// Stage 0 reads the base source, stage i reads stage i-1, the result source is the last stage.
class CProcessChain {
public:
    explicit CProcessChain(const ICdpDataSource* source);
    virtual ~CProcessChain();
    CProcessChain(const CProcessChain&) = delete;
    CProcessChain& operator=(const CProcessChain&) = delete;

    /// Creates a stage of that type and appends it (position negative or Size) or inserts it before
    /// position; false for an unknown type or a position beyond the end. flag is not used.
    bool AddProcess(uint32_t uid, int position, bool flag);
    /// Takes the stage out of the chain (the toolbox keeps it until the chain goes); false out of range.
    bool RemoveProcess(unsigned int index);
    CCdpProcess* GetProcessPtr(unsigned int index);
    unsigned int Size() const;
    const ICdpDataSource* ResultData() const { return result_; }
    CCdpProcessToolbox* GetToolboxPtr() { return &toolbox_; }

private:
    void LinkSources();

    const ICdpDataSource* base_;
    const ICdpDataSource* result_;
    std::unique_ptr<std::vector<CCdpProcess*>> stages_;
    CCdpProcessToolbox toolbox_;
};
