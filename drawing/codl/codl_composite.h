#pragma once
// The overlay composer: draws project overlays (polylines, point and fiducial observations, boxes,
// annotations, tracks, selection handles, images) through the drawables of any drawing context.

#include <memory>

#include "database/records/lines/line_settings.h"
#include "drawing/gdc/gdc.h"
#include "drawing/gdc/sd_rect.h"
#include "utils/gps/interpolation.h"

namespace Orlo::CODL {

/// One drawable of each kind on one drawing context, restyled by style id or from a style record. The
/// drawables belong to the context's resource; the composer only shares them.
class CODLComposite {
public:
    explicit CODLComposite(std::shared_ptr<Orlo::Gdc::IGdc> gdc);

    /// Replaces the context only; the drawables stay.
    void SetGDC(std::shared_ptr<Orlo::Gdc::IGdc> gdc) { gdc_ = std::move(gdc); }
    /// Styles the composer's own line, marker and text.
    void SetDrawStyle(const Orlo::DB::SLineSettings& settings);
    /// Registers the settings under the style id in the context.
    void SetDrawStyle(const Orlo::DB::SLineSettings& settings, const int& id);
    /// Takes the line, marker, text and bitmap registered under the id.
    void ChooseDrawStyleByID(int id);
    void SetBitmap(const char* file, int id);
    /// Percent 0 to 100 on the four drawables; other values are ignored.
    void SetOpacity(int percent);
    void SetOpacity(int percent, int id);

    /// The line over the range, then a marker at every vertex (markers), then the arrow head (arrow).
    void PlotPolyLine(Orlo::PathIterator begin, Orlo::PathIterator end, bool arrow, bool, bool, bool markers);
    void PlotPolyLineP(Orlo::PositionIterator begin, Orlo::PositionIterator end, bool arrow);
    void DrawPointObservations(Orlo::PathIterator begin, Orlo::PathIterator end);
    /// A marker with its label one marker size away (towards minus y, or minus x when rotated).
    void DrawFIDObservation(const char* label, const Orlo::IPosition& p, bool filled);
    void PlotMarker(const Orlo::IPosition& p, bool selected, bool handle);
    void DrawTextA(const char* text, const Orlo::IPosition& p);
    void DrawImage(const char* file, const Orlo::IPosition& p);
    /// The image stretched between two corners.
    void DrawImage(const char* file, const Orlo::IPosition& c1, const Orlo::IPosition& c2);
    /// Four corner brackets around the marker at p.
    void PlotHandle(const Orlo::IPosition& p, bool selected) const;
    /// An axis-aligned outline; `fill` marks the figure for filling (a NaN depth on its first corner).
    void DrawBox(const Orlo::IPosition& a, const Orlo::IPosition& b, bool fill);
    /// A filled box holding the text on side 0 (plus x), 1 (plus y), 2 (minus x) or 3 (minus y) of p.
    void DrawTxtBox(const char* text, const Orlo::IPosition& p, int side);
    /// A leader from `from` to `to`, a marker at `from` and a text box beside `to`.
    void DrawAnnotation(const char* text, const Orlo::IPosition& from, const Orlo::IPosition& to);
    void GetTextRect(const char* text, const Orlo::IPosition& anchor, const Orlo::IPosition& pointer,
                     Orlo::SDRect& r);
    /// Moves r beside the pointer, on the side away from the anchor; its size is kept.
    static void AttachRectToPointer(const Orlo::IPosition& anchor, const Orlo::IPosition& pointer,
                                    Orlo::SDRect& r);

    const std::shared_ptr<Orlo::Gdc::IGdc>& Gdc() const { return gdc_; }
    const std::shared_ptr<Orlo::Gdc::IGdcLine>& Line() const { return line_; }
    const std::shared_ptr<Orlo::Gdc::IGdcMarker>& Marker() const { return marker_; }
    const std::shared_ptr<Orlo::Gdc::IGdcText>& Text() const { return text_; }
    const std::shared_ptr<Orlo::Gdc::IGdcBitmap>& Bitmap() const { return bitmap_; }

private:
    std::shared_ptr<Orlo::Gdc::IGdc> gdc_;
    std::shared_ptr<Orlo::Gdc::IGdcMarker> marker_;
    std::shared_ptr<Orlo::Gdc::IGdcLine> line_;
    std::shared_ptr<Orlo::Gdc::IGdcText> text_;
    std::shared_ptr<Orlo::Gdc::IGdcBitmap> bitmap_;
};

}  // namespace Orlo::CODL
