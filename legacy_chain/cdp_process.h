#pragma once
// A process stage of the legacy chain: a data source stacked on another data source. Pulling data from
// a stage pulls the same range from its source and returns the stage's own processing of it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "utils/gpr/clvr_data.h"
#include "utils/gpr/raw_gpr_line.h"

class CCharBuffer;

/// The base of every stage: linking, pulling, requester tracking and the printing of texts. A stage
/// adds its type code, parameters, parser, printers and processing routine.
class CCdpProcess : public ICdpDataSource {
public:
    CCdpProcess();
    ~CCdpProcess() override;
    CCdpProcess(const CCdpProcess&) = delete;
    CCdpProcess& operator=(const CCdpProcess&) = delete;

    /// The source's header record; null without a source.
    const SGprParam* GprParamPtr() const override;
    /// The source's answer; false without a source.
    bool GetAvailableRange(Clvr3DDataAxis* axis, int which) const override;
    /// Pulls the range from the source and processes it into out: the source's result, the stage's
    /// negative code, or -200 without a source, -1 when the output cannot be allocated.
    int GetDataCdp(ClvrDataPtr& out, const Clvr3DDataAxis* axis, const void* requester) const override;
    /// What GetDataCdp does once it has pulled `in` from the source (its code `pulled`): the stage's
    /// processing of it into out, in place where the stage can and `in` is not shared. For a caller that
    /// needed the source's output itself first (statistics for the parameters, say), so the source is
    /// not pulled twice; `in` is released.
    int ProcessPulled(ClvrDataPtr& out, ClvrDataPtr& in, int pulled, const void* requester) const;
    /// True when requester has pulled from this stage since its parameters were set or it was relinked.
    bool SourceChanged(const void* requester) const override;
    unsigned int EdgeEffect(bool recursive) const override;

    /// The packed six-letter type code.
    virtual uint32_t GetTypeUID() const = 0;
    /// Empties the requester list and returns 0; every stage calls this first, then parses the text.
    virtual int SetParams(const char* text) = 0;
    virtual int GetParamCount() const = 0;
    /// out receives GetDeclaration(index); true when that is not empty.
    virtual bool GetDeclaration(std::string& out, int index) const;
    /// -1 the display name, -2 the description, 0.. a parameter's declaration with its current value.
    virtual std::string GetDeclaration(int index) const;
    /// The parameter text.
    virtual std::string GetParams() const;
    /// Links the stage and empties its requester list (parameters stay).
    virtual void SetDataSource(const ICdpDataSource* source);
    virtual const ICdpDataSource* GetDataSource() const { return source_; }
    /// Prints the parameter text into buffer (truncated to size - 1 characters); its full length.
    virtual int PrintParams(char* buffer, int size) const = 0;
    /// Prints a declaration (truncated to size - 1); the full length. currentValue receives the
    /// parameter's value as text for a parameter index.
    virtual int PrintDeclaration(std::string& currentValue, char* buffer, int size, int index) const = 0;
    /// The stage's routine over the common range of in and out: 0, 1 when out was narrowed, or negative.
    virtual int Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr* extra) const = 0;
    /// True for a stage whose routine reads each sample only to write the same sample: a pull then
    /// works in the buffer its source handed over when nothing else holds that buffer (the output of
    /// the stage before it), instead of a fresh buffer of the same size. The values are the same.
    virtual bool WorksInPlace() const { return false; }

    ClvrDataPtr* GetAuxDataCdp() { return &aux_; }
    /// With data, the auxiliary buffer shares it; with null it is released. 0.
    int SetAuxDataCdp(ClvrDataPtr* data);

private:
    virtual unsigned int MyEdgeEffect() const { return 0; }

    const ICdpDataSource* source_ = nullptr;
    std::unique_ptr<CCharBuffer> text_;
    ClvrDataPtr aux_;
    mutable std::vector<const void*> requesters_;
};
