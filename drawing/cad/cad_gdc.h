#pragma once
// The DXF drawing back end: a resource that owns one DXF writer and an active layer, its drawing
// context, and drawables that turn line segments into LINE entities and markers into POINT entities on
// the active layer. Texts and bitmaps produce nothing in the file.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "drawing/cad/cad.h"
#include "drawing/gdc/gdc.h"

namespace Orlo {

class CadResource;

/// The drawing context of a DXF drawing.
class CadGdc : public Orlo::Gdc::IGdc {
public:
    explicit CadGdc(CadResource& resource);
    CadGdc(const CadGdc& other) = default;
    ~CadGdc() override;

    bool SetActiveLayer(std::string layer) override;
    int BeginDraw();
    int EndDraw();

private:
    void init() override {}
    CadResource& cad_;
};

/// The DXF back end's resource: one export at a time, from `Open` to `Close`.
class CadResource : public Orlo::Gdc::GdcResource<CadGdc, CadResource> {
public:
    CadResource();
    CadResource(const CadResource&) = delete;
    CadResource& operator=(const CadResource&) = delete;
    ~CadResource() override;

    /// Starts a new drawing at the path; the active layer becomes "0". True.
    bool Open(std::filesystem::path path);
    void SetUTMZone(std::pair<int, char> zone, bool latLong);
    void SetDimensionUnits(Orlo::Enum<Orlo::UNIT_TYPE> units);
    void SetProjectCoordinateSystem(const Orlo::Transform::SCoordinateRelationship& r);
    void SetBoundingCube(double x1, double y1, double x2, double y2);
    /// Adds the layer unless one of that name exists.
    void AddLayer(std::string name, Orlo::DB::SLineSettings settings, bool flatten);
    /// 0 when HEADER, TABLES and BLOCKS were written; -1 when no output could be started.
    int WriteHeader();
    int BeginDraw();
    int EndDraw();
    /// True when the file was completed and put in place.
    bool Close();

    std::shared_ptr<Orlo::Gdc::IGdcLine> CreateLine() override;
    std::shared_ptr<Orlo::Gdc::IGdcMarker> CreateMarker() override;
    /// The DXF back end has no bitmaps: both give null.
    std::shared_ptr<Orlo::Gdc::IGdcBitmap> CreateBitmap(const char* name) override;
    std::shared_ptr<Orlo::Gdc::IGdcBitmap> CreateBitmap() override;
    std::shared_ptr<Orlo::Gdc::IGdcText> CreateText() override;
    /// False, nothing changed, for a name that is no layer of the current drawing.
    bool SetActiveLayer(std::string layer) override;

    const std::string& ActiveLayer() const { return activeLayer_; }
    Cad& Writer() { return writer_; }
    const Cad& Writer() const { return writer_; }

    /// For the drawables: entities on the active layer.
    int DrawLine(const Orlo::IPosition& p1, const Orlo::IPosition& p2);
    int DrawMarker(const Orlo::IPosition& p);
    int DrawTextLayout(const Orlo::IPosition& p, std::string text, bool framed);

private:
    Cad writer_;
    std::string activeLayer_;
};

/// Line segments as LINE entities.
class CadLine : public Orlo::Gdc::IGdcLine {
public:
    explicit CadLine(CadResource& resource);
    CadLine(const CadLine& other) = default;
    ~CadLine() override;
    void DrawLine(const Orlo::IPosition& p1, const Orlo::IPosition& p2) override;
    void DrawLine(double x1, double y1, double z1, double x2, double y2, double z2) override;
    /// A drawing has no arrow heads: false, nothing changed.
    bool SetVectorMagnitude(double& dx, double& dy, int size) override;

private:
    CadResource& cad_;
};

/// Markers as POINT entities, whatever their shape, size or colours.
class CadMarker : public Orlo::Gdc::IGdcMarker {
public:
    explicit CadMarker(CadResource& resource);
    CadMarker(const CadMarker& other) = default;
    ~CadMarker() override;
    void DrawMarker(const Orlo::IPosition& p) override;
    void DrawMarker(const double& x, const double& y, const double& z) override;
    virtual bool SetVectorMagnitude(float& dx, float& dy, int size);

private:
    CadResource& cad_;
};

/// Texts reach no entity; their bound is estimated from the character count.
class CadText : public Orlo::Gdc::IGdcText {
public:
    explicit CadText(CadResource& resource);
    CadText(const CadText& other) = default;
    ~CadText() override;
    using IGdcText::Draw;
    void Font(const Orlo::DB::LOGFONTA& font) override;
    void Draw(const Orlo::IPosition& p, bool framed, bool filled) override;
    void Draw(double x, double y, bool framed, bool filled) override;
    void DrawAnnotation(const Orlo::IPosition& from, const Orlo::IPosition& to) override;
    void DrawAnnotation(const double x1, const double y1, const double x2, const double y2) override;
    /// 8 per character plus 10 wide, 12 high.
    void TextBound(float& width, float& height) override;

private:
    CadResource& cad_;
};

}  // namespace Orlo
