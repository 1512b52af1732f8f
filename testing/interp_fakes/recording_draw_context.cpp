/*
 * Turns each drawing call into one line of text in `calls`, built from small formatters for
 * points, point lists and flags, and joins the lines for comparison. Measuring is the one call
 * that also hands something back: it fills in the caller's box from fixed character and line
 * sizes, so layouts do not depend on a font.
 */
#include "testing/interp_fakes/recording_draw_context.h"

#include <cstring>

#include "database/records/lines/line_settings.h"

namespace Orlo::DB::Testing {

namespace {

std::string Pt(const POINT& p) {
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

// Points follow one another with no separator, as in "(1,2)(3,4)"; an empty list gives an empty
// string, which leaves two blanks in a row in the recorded line.
std::string Pts(const std::vector<POINT>& points) {
    std::string out;
    for (const POINT& p : points) out += Pt(p);
    return out;
}

std::string Flag(bool b) {
    return b ? "1" : "0";
}

}  // namespace

void RecordingDrawContext::SetLineSettings(const SLineSettings* settings) {
    // Only the colour and the marker type are printed, so settings that differ elsewhere record
    // the same line.
    calls.push_back(settings ? "SetLineSettings colour=" + std::to_string(settings->line_color) +
                                   " marker_type=" + std::to_string(settings->marker_type)
                             : std::string("SetLineSettings null"));
}

void RecordingDrawContext::DrawMarker(const POINT& point, bool highlighted, bool active) {
    calls.push_back("DrawMarker " + Pt(point) + " " + Flag(highlighted) + " " + Flag(active));
}

void RecordingDrawContext::DrawPolyline(const std::vector<POINT>& points, bool highlighted, int unused,
                                        bool active, bool unused2) {
    calls.push_back("DrawPolyline " + Pts(points) + " " + Flag(highlighted) + " " + std::to_string(unused) +
                    " " + Flag(active) + " " + Flag(unused2));
}

void RecordingDrawContext::DrawTextBox(const std::vector<POINT>& pointer, const Rect& box, const char* text,
                                       bool highlighted, bool active) {
    calls.push_back("DrawTextBox " + Pts(pointer) + " [" + std::to_string(box.X) + "," +
                    std::to_string(box.Y) + "," + std::to_string(box.Width) + "," +
                    std::to_string(box.Height) + "] \"" + (text ? text : "(null)") + "\" " +
                    Flag(highlighted) + " " + Flag(active));
}

void RecordingDrawContext::DrawRect(const std::vector<POINT>& corners, bool highlighted, bool active) {
    calls.push_back("DrawRect " + Pts(corners) + " " + Flag(highlighted) + " " + Flag(active));
}

void RecordingDrawContext::MeasureTextBox(const char* text, const std::vector<POINT>& pointer, Rect& box) {
    // "abc" at the default sizes gives 6 x 3 + 4 = 22 wide and 12 + 4 = 16 high; a null text
    // counts as empty and gives a width of 4.
    box.Width = charWidth * static_cast<int>(text ? std::strlen(text) : 0) + 4;
    box.Height = lineHeight + 4;
    AttachRectToPointer(pointer, box);
    // The resulting box is not part of the line; it shows up only when the caller passes it to
    // DrawTextBox.
    calls.push_back("MeasureTextBox \"" + std::string(text ? text : "(null)") + "\" " + Pts(pointer));
}

void RecordingDrawContext::DrawHandle(const POINT& point, int highlighted) {
    // `highlighted` is a number here, so it is printed as it is and not reduced to 0 or 1.
    calls.push_back("DrawHandle " + Pt(point) + " " + std::to_string(highlighted));
}

std::string RecordingDrawContext::Text() const {
    std::string out;
    for (const auto& c : calls) out += c + "\n";
    return out;
}

}  // namespace Orlo::DB::Testing
