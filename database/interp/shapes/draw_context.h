#pragma once
// The drawing sink through which interpretations and observations draw themselves in screen pixels.
// The line viewer implements it.

#include <cstdint>
#include <vector>

#include "database/core/db_fwd.h"
#include "utils/core/geometry/screen_plane.h"

namespace Orlo::DB {

/// A box on the screen: position of its top-left corner and its size, in pixels.
struct Rect {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

/// Draws markers, lines, boxes and text boxes in screen pixels with the style last set.
class IDrawContext {
public:
    IDrawContext() = default;
    IDrawContext(const IDrawContext&) = default;
    IDrawContext& operator=(const IDrawContext&) = default;
    virtual ~IDrawContext() = default;

    virtual void SetLineSettings(const SLineSettings* settings) = 0;
    virtual void DrawMarker(const POINT& point, bool highlighted, bool active) = 0;
    virtual void DrawPolyline(const std::vector<POINT>& points, bool highlighted, int unused, bool active,
                              bool unused2) = 0;
    virtual void DrawTextBox(const std::vector<POINT>& pointer, const Rect& box, const char* text,
                             bool highlighted, bool active) = 0;
    virtual void DrawRect(const std::vector<POINT>& corners, bool highlighted, bool active) = 0;
    /// Sets the box's size to the text's extent plus 4 pixels each way and places it with
    /// `AttachRectToPointer`; draws nothing.
    virtual void MeasureTextBox(const char* text, const std::vector<POINT>& pointer, Rect& box) = 0;
    virtual void DrawHandle(const POINT& point, int highlighted) = 0;

    /// Places the box at the end of the pointer p0 → p1, on the side away from p0; keeps its size.
    static void AttachRectToPointer(std::vector<POINT> points, Rect& rect);
};

}  // namespace Orlo::DB
