#pragma once
// The drawing context and the resource factory of a back end: eight transforms from data through project
// and view to device coordinates, styles from the project's line-settings records, and a registry of
// drawables by style id.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "database/records/lines/line_settings.h"
#include "drawing/gdc/gdc_drawable.h"
#include "drawing/gdc/gdc_transform_matrix.h"
#include "drawing/gdc/sd_rect.h"
#include "transform/coordinate_relationship.h"
#include "utils/gps/interpolation.h"

namespace Orlo {

/// The matrices of a drawing context, shared by the context and its copies.
struct SGdcMatrixMemberData {
    SGdcMatrixMemberData();

    /// Indexed by `Gdc::IGdc::EMatricies`.
    Gdc::CGdcTransformMatrix matrices[8];
    /// The last data-to-project relationship, so that an unchanged one costs nothing.
    Orlo::Transform::CCoordinateRelationship relationship;
    double x_scale = 1.0;
    double y_scale = 1.0;
};

}  // namespace Orlo

namespace Orlo::Gdc {

class IGdcResource;

/// A drawing context: draws drawables at data points through its data-to-device matrix.
class IGdc : public IGdcObject {
public:
    enum EMatricies {
        DataToProject = 0,
        ViewToProject = 1,
        ProjectToView = 2,
        DataToView = 3,
        ViewToData = 4,
        ViewToDevice = 5,
        DeviceToView = 6,
        DataToDevice = 7,
    };

    explicit IGdc(IGdcResource& resource);
    /// Shares the source's matrices; rectangles and the rotated flag are copied.
    IGdc(const IGdc& other);
    IGdc& operator=(const IGdc&) = delete;
    virtual ~IGdc();

    virtual std::shared_ptr<IGdcLine> CreateLineStyle() const;
    virtual std::shared_ptr<IGdcBitmap> CreateBitmap(const char* name) const;
    virtual std::shared_ptr<IGdcBitmap> CreateBitmap() const;
    virtual std::shared_ptr<IGdcMarker> CreateMarkerStyle() const;
    virtual std::shared_ptr<IGdcText> CreateText() const;
    /// Styles the line, marker and text of the id (made when missing); no bitmap.
    virtual void SetStyle(int id, const Orlo::DB::SLineSettings& settings);
    virtual void SetStyle(const std::shared_ptr<IGdcText>& text, const Orlo::DB::SLineSettings& settings);
    virtual void SetStyle(const std::shared_ptr<IGdcMarker>& marker, const Orlo::DB::SLineSettings& settings);
    virtual void SetStyle(const std::shared_ptr<IGdcLine>& line, const Orlo::DB::SLineSettings& settings);
    virtual void SetOpacity(int id, float opacity);
    virtual void SetOpacity(const std::shared_ptr<IGdcDrawable>& drawable, float opacity);
    /// Draws at a data point (x and y exchanged on a rotated context) through the data-to-device matrix.
    virtual void Draw(IGdcDrawable& drawable, double x, double y, double z);
    virtual void Draw(IGdcDrawable& drawable, const Orlo::IPosition& p);
    /// The back end's layer switch; false when it has no such layer.
    virtual bool SetActiveLayer(std::string layer) = 0;

    /// One polyline (or one marker per point) through the range, bracketed by BeginDraw and EndDraw;
    /// an empty range draws nothing.
    void Draw(IGdcDrawable& drawable, Orlo::PathIterator begin, Orlo::PathIterator end);
    void Draw(IGdcDrawable& drawable, Orlo::PositionIterator begin, Orlo::PositionIterator end);
    /// One polyline through `count` data points (in metres), bracketed by BeginDraw and EndDraw as the
    /// ranges above and drawn as they draw it, the whole array handed to the line at once; no points draw
    /// nothing.
    void DrawPolyline(IGdcLine& line, const IGdcDrawable::DPoint* points, std::size_t count);
    /// The same for points drawn again unchanged, with what the line kept of them the last time (see
    /// IGdcLine::DrawPoints); `kept` must be dropped when the points change.
    void DrawPolyline(IGdcLine& line, const IGdcDrawable::DPoint* points, std::size_t count,
                      GdcKeptRun& kept);

    const CGdcTransformMatrix& GetMatrix(EMatricies which) const { return data_->matrices[which]; }
    std::shared_ptr<IGdcLine> GetLineStyle(const int id) const;
    std::shared_ptr<IGdcMarker> GetMarkerStyle(const int id) const;
    std::shared_ptr<IGdcText> GetTextStyle(const int id) const;
    std::shared_ptr<IGdcBitmap> GetBitmap(const int id) const;
    void DeleteIDs(int id);

    bool DataToProjectRelationship(const Orlo::Transform::CCoordinateRelationship& relationship,
                                   double xScale, double yScale);
    bool DataToProjectRelationship(const Orlo::Transform::CCoordinateRelationship& relationship);
    void ScaleData(const double xScale, const double yScale);
    void ScaleData(const double scale) { ScaleData(scale, scale); }
    bool ViewToProjectRelationship(const Orlo::Transform::CCoordinateRelationship& relationship);
    bool ViewToDeviceRelationship(const SDRect& view, const SDRect& device);
    bool DataToDeviceRelationship(const Orlo::Transform::CCoordinateRelationship& dataToProject,
                                  const Orlo::Transform::CCoordinateRelationship& viewToProject,
                                  const SDRect& a, const SDRect& b);
    /// From then on view rectangles are stored turned and every drawn point has x and y exchanged.
    void SetRotate() { rotated_ = true; }
    bool IsRotated() const { return rotated_; }
    const SDRect& ViewRect() const { return view_; }
    const SDRect& DeviceRect() const { return device_; }

protected:
    /// Recomputes the derived matrices after a relationship or a rectangle changed.
    virtual void MatrixCalc();
    bool IsZeroRange(const SDRect& r) const;

    std::shared_ptr<SGdcMatrixMemberData> data_;
    SDRect view_{0, 10, 10, 0};
    SDRect device_{0, 10, 10, 0};
    bool rotated_ = false;

private:
    virtual void init() = 0;
};

/// A back end's factory of contexts and drawables, and its registry of styles by id: one line, marker,
/// bitmap and text per id. Drawables and contexts keep a plain reference to it, so it must outlive them.
class IGdcResource : public std::enable_shared_from_this<IGdcResource> {
public:
    virtual void Release(const int id);
    virtual void Release();
    virtual std::shared_ptr<IGdc> CreateGdc() = 0;
    virtual std::shared_ptr<IGdcLine> CreateLine() = 0;
    virtual std::shared_ptr<IGdcMarker> CreateMarker() = 0;
    virtual std::shared_ptr<IGdcBitmap> CreateBitmap(const char* name) = 0;
    virtual std::shared_ptr<IGdcBitmap> CreateBitmap() = 0;
    virtual std::shared_ptr<IGdcText> CreateText() = 0;
    /// The drawable registered under the id, made and registered when missing.
    virtual std::shared_ptr<IGdcLine> Line(const int id);
    virtual std::shared_ptr<IGdcMarker> Marker(const int id);
    virtual std::shared_ptr<IGdcBitmap> Bitmap(const int id);
    virtual std::shared_ptr<IGdcText> Text(const int id);
    virtual bool SetActiveLayer(std::string layer) = 0;

    /// Whether anything is registered under the id, per kind (for inspection).
    bool HasLine(int id) const { return lines_.count(id) != 0; }
    bool HasMarker(int id) const { return markers_.count(id) != 0; }
    bool HasBitmap(int id) const { return bitmaps_.count(id) != 0; }
    bool HasText(int id) const { return texts_.count(id) != 0; }
    /// The extent of what this resource's drawables drew since the extent was last reset: each drawing
    /// that wants its own extent resets it before it starts.
    SGdcExtent& DrawExtent() { return extent_; }
    const SGdcExtent& DrawExtent() const { return extent_; }

protected:
    IGdcResource();
    IGdcResource(const IGdcResource& other);
    IGdcResource& operator=(const IGdcResource& other);
    virtual ~IGdcResource();

    std::map<int32_t, std::shared_ptr<IGdcLine>> lines_;
    std::map<int32_t, std::shared_ptr<IGdcMarker>> markers_;
    std::map<int32_t, std::shared_ptr<IGdcBitmap>> bitmaps_;
    std::map<int32_t, std::shared_ptr<IGdcText>> texts_;
    SGdcExtent extent_;
};

/// Supplies `CreateGdc` to a back end: TResource derives from GdcResource<TGdc, TResource> and TGdc is
/// constructed from a TResource reference.
template <class TGdc, class TResource>
class GdcResource : public IGdcResource {
public:
    std::shared_ptr<IGdc> CreateGdc() override {
        return std::make_shared<TGdc>(static_cast<TResource&>(*this));
    }

protected:
    GdcResource() = default;
    GdcResource(const GdcResource& other) = default;
    GdcResource& operator=(const GdcResource& other) = default;
    ~GdcResource() override = default;
};

/// The red, green and blue bytes (0, 1, 2) of a style colour as 0..1.
void ColourBytes(uint32_t colour, float& red, float& green, float& blue);

}  // namespace Orlo::Gdc
