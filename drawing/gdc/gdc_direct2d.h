#pragma once
// The drawing context of the screen back end: the shared context on the screen resource.

#include <string>

#include "drawing/gdc/gdc.h"

namespace Orlo::Gdc::WinDirect2D {

class D2DResource;

/// The screen's drawing context: transforms, styles and drawing are those of the shared context.
class GdcDirect2D : public Orlo::Gdc::IGdc {
public:
    explicit GdcDirect2D(D2DResource& resource);
    ~GdcDirect2D() override;

    /// Clears the resource's bound area to the colour, exactly as `D2DResource::Clear`.
    void Clear(const float& red, const float& green, const float& blue, const float& alpha);
    /// The screen has no layers.
    bool SetActiveLayer(std::string layer) override;

private:
    void init() override {}
    D2DResource& screen_;
};

}  // namespace Orlo::Gdc::WinDirect2D
