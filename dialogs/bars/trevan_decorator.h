#pragma once
// The bars along the edges of a line's section picture (a legend, the PCD bar) as a chain of decorators
// around one innermost area. Each bar, when drawn, first lets the area it wraps draw, then takes its strip
// from the shared rectangle; what is left is where the caller draws the section.

#include <cstdint>
#include <memory>

class QPainter;

namespace Orlo {

/// A rectangle as the bars shrink it: right and bottom lie one past the last pixel.
struct SAreaRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

/// One area of the chain.
class CGraphicArea {
public:
    /// The line's position range and the part of it in view.
    struct SLineRange {
        double lineStart = 0, lineEnd = 0;
        double viewStart = 0, viewEnd = 0;
        double firstVisible = 0, lastVisible = 0;  ///< fractional trace indexes
        double step = 0;                           ///< position units per trace
        double traces = 0;
    };

    virtual ~CGraphicArea() = default;
    virtual void Draw(QPainter* painter) = 0;
    virtual void SetParams(const void* params) = 0;
    /// The shared rectangle, shrunk by every bar drawn so far.
    virtual SAreaRect* GetAvailableRect() = 0;
    virtual SLineRange* GetRange() = 0;
    /// View start and end, line start and end, step.
    virtual void SetRange(double viewStart, double viewEnd, double lineStart, double lineEnd,
                          double step) = 0;
};

/// The innermost area: the caller's rectangle and the line's range. Draws nothing.
class CTrevanArea : public CGraphicArea {
public:
    /// `rect` stays the caller's and must outlive the chain.
    explicit CTrevanArea(SAreaRect* rect) : rect_(rect) {}

    void Draw(QPainter*) override {}
    void SetParams(const void*) override {}
    SAreaRect* GetAvailableRect() override { return rect_; }
    SLineRange* GetRange() override { return &range_; }
    /// Equal view start and end show the whole line; the visible traces are kept within the line.
    void SetRange(double viewStart, double viewEnd, double lineStart, double lineEnd, double step) override;

private:
    SLineRange range_;
    SAreaRect* rect_;
};

/// The base of every bar: owns the area it wraps, so the outermost bar owns the whole chain. A chain has
/// one owner: bars move, they are not copied.
class CTrevanDecorator : public CGraphicArea {
public:
    explicit CTrevanDecorator(std::unique_ptr<CGraphicArea> wrapped);
    CTrevanDecorator(CTrevanDecorator&&) noexcept = default;
    CTrevanDecorator& operator=(CTrevanDecorator&&) noexcept = default;

    void Draw(QPainter* painter) override;
    SAreaRect* GetAvailableRect() override;
    SLineRange* GetRange() override;
    void SetRange(double viewStart, double viewEnd, double lineStart, double lineEnd, double step) override;

    /// The strip this bar took when it was last drawn.
    const SAreaRect& Strip() const { return strip_; }

protected:
    std::unique_ptr<CGraphicArea> wrapped_;
    SAreaRect strip_;
    SLineRange* range_ = nullptr;
};

}  // namespace Orlo
