#pragma once
// A recording drawing back end: every painting call of its drawables is appended to the resource's call
// log, in device coordinates, so tests can compare what a caller asked to draw.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "drawing/gdc/gdc.h"

namespace Orlo::Testing {

/// One recorded call: the drawable's kind and serial number ("line#1"), the operation and its numbers.
struct SGdcCall {
    std::string object;
    std::string op;
    std::vector<double> values;
    std::string text;
};
std::ostream& operator<<(std::ostream& s, const SGdcCall& c);

class CRecordingResource;

/// The context of the recording back end; it adds nothing to the base context.
class CRecordingGdc : public Orlo::Gdc::IGdc {
public:
    explicit CRecordingGdc(CRecordingResource& resource);
    bool SetActiveLayer(std::string layer) override;

private:
    void init() override {}
};

class CRecordingResource : public Orlo::Gdc::GdcResource<CRecordingGdc, CRecordingResource> {
public:
    CRecordingResource() = default;
    ~CRecordingResource() override = default;

    std::shared_ptr<Orlo::Gdc::IGdcLine> CreateLine() override;
    std::shared_ptr<Orlo::Gdc::IGdcMarker> CreateMarker() override;
    std::shared_ptr<Orlo::Gdc::IGdcBitmap> CreateBitmap(const char* name) override;
    std::shared_ptr<Orlo::Gdc::IGdcBitmap> CreateBitmap() override;
    std::shared_ptr<Orlo::Gdc::IGdcText> CreateText() override;
    /// Records the switch and accepts any name.
    bool SetActiveLayer(std::string layer) override;

    void Record(SGdcCall call) { calls.push_back(std::move(call)); }
    /// Recorded calls whose operation is `op` (all when empty).
    std::vector<SGdcCall> Calls(const std::string& op = "") const;
    int NextSerial() { return ++serial_; }

    std::vector<SGdcCall> calls;
    /// Length, in device units, that a line's SetVectorMagnitude scales to; 0 gives `size` itself.
    double arrow_length = 0;
    /// Size of a text's bound: width per character plus the fixed part, and the height.
    float text_char_width = 8, text_extra_width = 10, text_height = 12;

private:
    int serial_ = 0;
};

}  // namespace Orlo::Testing
