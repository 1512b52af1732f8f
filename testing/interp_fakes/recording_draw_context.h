#pragma once
// A drawing context that draws nothing and records each call as one line of text, so that tests can
// compare the calls an interpretation or an observation makes.

#include <string>
#include <vector>

#include "database/interp/shapes/draw_context.h"

namespace Orlo::DB::Testing {

/// Records every call, in order. Points print as "(x,y)", flags as 0 or 1, boxes as "[x,y,w,h]".
/// `MeasureTextBox` gives each text a box of `charWidth` pixels per byte by `lineHeight`, placed at
/// the pointer as the real contexts place it.
class RecordingDrawContext : public IDrawContext {
public:
    int charWidth = 6;
    int lineHeight = 12;
    std::vector<std::string> calls;

    void SetLineSettings(const SLineSettings* settings) override;
    void DrawMarker(const POINT& point, bool highlighted, bool active) override;
    void DrawPolyline(const std::vector<POINT>& points, bool highlighted, int unused, bool active,
                      bool unused2) override;
    void DrawTextBox(const std::vector<POINT>& pointer, const Rect& box, const char* text, bool highlighted,
                     bool active) override;
    void DrawRect(const std::vector<POINT>& corners, bool highlighted, bool active) override;
    void MeasureTextBox(const char* text, const std::vector<POINT>& pointer, Rect& box) override;
    void DrawHandle(const POINT& point, int highlighted) override;

    /// The calls joined by line ends.
    std::string Text() const;
    void Clear() { calls.clear(); }
};

}  // namespace Orlo::DB::Testing
