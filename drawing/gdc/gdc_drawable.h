#pragma once
// The drawables: reusable drawing styles that also carry the state of one run of points (a line, a
// marker, a text, a bitmap), shared by every back end. A back end derives one class from each kind and
// supplies the operations that really paint.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "database/records/lines/line_settings.h"
#include "drawing/gdc/gdc_transform_matrix.h"

namespace Orlo {
class IPosition;
}

namespace Orlo::Gdc {

class IGdcResource;

/// The root of drawables and drawing contexts: a reference to the resource that made the object, which
/// must outlive it.
class IGdcObject {
public:
    IGdcResource& Resource() const { return resource_; }

protected:
    explicit IGdcObject(IGdcResource& resource) : resource_(resource) {}
    IGdcObject(const IGdcObject& other) = default;
    IGdcObject& operator=(const IGdcObject&) = delete;
    ~IGdcObject() = default;

private:
    IGdcResource& resource_;
};

/// Stroke styles of a line; a style record's `line_style` 0 to 4 maps onto the same values.
enum EStrokeStyle : int32_t {
    StrokeSolid = 0,
    StrokeDash = 1,
    StrokeDot = 2,
    StrokeDashDot = 3,
    StrokeDashDotDot = 4,
};

/// What every drawable shares: the previous point of the current run, the opacity and the process-wide
/// drawing extent.
class IGdcDrawable : public IGdcObject {
public:
    struct DPoint {
        double x = 0;
        double y = 0;
        double z = 0;
        DPoint() = default;
        DPoint(double px, double py, double pz) : x(px), y(py), z(pz) {}
        /// X, Y and Z of the position in metres.
        explicit DPoint(const Orlo::IPosition& p);
    };

    /// The previous point (in metres), when there is one; otherwise the position is left alone.
    virtual void GetCurrentDrawPoint(Orlo::IPosition& p) const;
    /// The previous point narrowed to float, when there is one; otherwise nothing is written.
    virtual void GetCurrentDrawPoint(float& x, float& y, float& z) const;
    /// Draws one point through the matrix. The base body records (x, y, z) untransformed as the previous
    /// point and collects it into the extent.
    virtual void Draw(const CGdcTransformMatrix& m, const Orlo::IPosition& p) = 0;
    virtual void Draw(const CGdcTransformMatrix& m, double x, double y, double z) = 0;
    /// Starts a new run: the next point only records itself.
    virtual void BeginDraw();
    virtual void EndDraw();
    virtual void ClearPreviousPt();
    virtual ~IGdcDrawable();
    virtual void Opacity(const float opacity);
    float Opacity() const { return opacity_; }

    bool HasPreviousPoint() const { return hasPrevious_; }
    const DPoint& PreviousPoint() const { return previous_; }

protected:
    explicit IGdcDrawable(IGdcResource& resource);
    IGdcDrawable(const IGdcDrawable& other) = default;

    /// Collects one point into the drawing extent of the resource that made this drawable.
    void MinMax(const DPoint& p);
    void Remember(const DPoint& p) {
        previous_ = p;
        hasPrevious_ = true;
    }

    DPoint previous_;
    bool hasPrevious_ = false;
    float opacity_ = 1.0f;
};

/// The extent of the points drawn: kept by the resource that made the drawables, and started afresh by
/// whoever draws before a drawing whose extent it wants to read. A NaN component never replaces a stored
/// value; the first point after a reset records itself only.
struct SGdcExtent {
    bool reset = true;
    IGdcDrawable::DPoint min;
    IGdcDrawable::DPoint max;

    void Reset() { reset = true; }
    bool Valid() const { return !reset; }
    void Collect(const IGdcDrawable::DPoint& p);
};

/// What a back end keeps of one polyline's run between drawings of the same points, so that drawing them
/// again through the same matrix only strokes them. Its owner holds it beside the points and drops it
/// with them; the back end makes it afresh when the matrix is another.
class IGdcKeptRun {
public:
    virtual ~IGdcKeptRun();
};
using GdcKeptRun = std::unique_ptr<IGdcKeptRun>;

/// A polyline style: colour, weight, stroke style and arrow heads. Each point after the first of a run
/// paints the segment from the previous point.
class IGdcLine : public IGdcDrawable {
public:
    void Draw(const CGdcTransformMatrix& m, const Orlo::IPosition& p) override;
    void Draw(const CGdcTransformMatrix& m, double x, double y, double z) override;
    /// The points, in order, each as `Draw` takes it through the matrix: the same segments, previous
    /// point, last stroke and extent. The base body hands them to `Draw` one by one; a back end may take
    /// the whole array at once.
    virtual void DrawPoints(const CGdcTransformMatrix& m, const DPoint* points, std::size_t count);
    /// The same, for points that are drawn again unchanged: what the back end makes of them may be kept
    /// in `kept` for the next drawing. The base body ignores `kept`.
    virtual void DrawPoints(const CGdcTransformMatrix& m, const DPoint* points, std::size_t count,
                            GdcKeptRun& kept);
    void BeginDraw() override;
    void EndDraw() override;
    /// Also forgets the last stroke.
    void ClearPreviousPt() override;
    /// Sets both the drawable's opacity and the line's alpha.
    void Opacity(const float opacity) override;
    using IGdcDrawable::Opacity;

    /// Colour; alpha becomes the opacity through `Opacity`.
    virtual void Color(const float red, const float green, const float blue, const float alpha);
    virtual void StrokeStyle(EStrokeStyle style);
    EStrokeStyle StrokeStyle() const { return strokeStyle_; }
    /// Records the stroke; a back end that paints positions overrides it and calls this base.
    virtual void DrawLine(const Orlo::IPosition& p1, const Orlo::IPosition& p2);
    /// Device coordinates. The base body records the stroke and paints nothing.
    virtual void DrawLine(double x1, double y1, double z1, double x2, double y2, double z2) = 0;
    /// Rescales (dx, dy), device units, to `size` points in device units; false when it cannot.
    virtual bool SetVectorMagnitude(double& dx, double& dy, int size) = 0;
    /// A triangle at the end of the last stroke, as long and as wide as `size` points.
    virtual void DrawArrowHead(const int size);

    float Weight() const { return weight_; }
    void Weight(const float weight) { weight_ = weight; }
    float Red() const { return red_; }
    float Green() const { return green_; }
    float Blue() const { return blue_; }
    float Alpha() const { return alpha_; }
    bool LastStrokeValid() const { return lastStrokeValid_; }
    const DPoint& LastStrokeP1() const { return strokeP1_; }
    const DPoint& LastStrokeP2() const { return strokeP2_; }
    double& LastStrokeP1X() { return strokeP1_.x; }
    double& LastStrokeP1Y() { return strokeP1_.y; }
    double& LastStrokeP2X() { return strokeP2_.x; }
    double& LastStrokeP2Y() { return strokeP2_.y; }

protected:
    explicit IGdcLine(IGdcResource& resource);
    IGdcLine(const IGdcLine& other) = default;

    float weight_ = 1.0f;
    float red_ = 0, green_ = 0, blue_ = 0;
    float alpha_ = 1.0f;
    DPoint strokeP1_;
    DPoint strokeP2_;
    bool lastStrokeValid_ = false;
    EStrokeStyle strokeStyle_ = StrokeSolid;
};

/// A symbol drawn at each point.
class IGdcMarker : public IGdcDrawable {
public:
    /// Draws the marker at the device point.
    void Draw(const CGdcTransformMatrix& m, const Orlo::IPosition& p) override;
    void Draw(const CGdcTransformMatrix& m, double x, double y, double z) override;
    /// Device coordinates.
    virtual void DrawMarker(const Orlo::IPosition& p) = 0;
    virtual void DrawMarker(const double& x, const double& y, const double& z) = 0;
    virtual void FillColor(const float red, const float green, const float blue);
    virtual void BorderColor(const float red, const float green, const float blue);
    virtual void MarkerStyle(Orlo::DB::EMarkerShape shape);
    virtual void Size(int x, int y);
    virtual int SizeX() const { return sizeX_; }
    virtual void SizeX(int x) { sizeX_ = x; }
    virtual int SizeY() const { return sizeY_; }
    virtual void SizeY(int y) { sizeY_ = y; }

    Orlo::DB::EMarkerShape MarkerStyle() const { return shape_; }
    const float* FillColor() const { return fill_; }
    const float* BorderColor() const { return border_; }

protected:
    explicit IGdcMarker(IGdcResource& resource);
    IGdcMarker(const IGdcMarker& other) = default;

    float fill_[3] = {0, 0, 0};
    float border_[3] = {0, 0, 0};
    Orlo::DB::EMarkerShape shape_ = Orlo::DB::MarkerSquare;
    int32_t sizeX_ = 12;
    int32_t sizeY_ = 12;
};

/// A text drawn at a point; sizes in points.
class IGdcText : public IGdcDrawable {
public:
    /// Draws the text centred on the device point, neither framed nor filled; the run is not touched.
    void Draw(const CGdcTransformMatrix& m, const Orlo::IPosition& p) override;
    void Draw(const CGdcTransformMatrix& m, double x, double y, double z) override;
    /// Sizes of 0 or less are ignored.
    virtual void Size(const float size);
    /// A null text empties it.
    virtual void Text(const char* text);
    virtual void Font(const Orlo::DB::LOGFONTA& font) = 0;
    virtual void TextColor(float red, float green, float blue);
    virtual void BorderColor(float red, float green, float blue);
    virtual void FillColor(float red, float green, float blue);
    /// Device coordinates.
    virtual void Draw(const Orlo::IPosition& device, bool framed, bool filled) = 0;
    virtual void Draw(double x, double y, bool framed, bool filled) = 0;
    virtual void DrawAnnotation(const Orlo::IPosition& from, const Orlo::IPosition& to) = 0;
    virtual void DrawAnnotation(const double x1, const double y1, const double x2, const double y2) = 0;
    /// Width and height of the current text in device units.
    virtual void TextBound(float& width, float& height) = 0;

    float Size() const { return size_; }
    const char* Text() const { return text_.c_str(); }
    const float* TextColor() const { return textColor_; }
    const float* BorderColor() const { return border_; }
    const float* FillColor() const { return fill_; }

protected:
    IGdcText(IGdcResource& resource, const char* text, float size);
    IGdcText(const IGdcText& other) = default;

    float size_;
    std::string text_;
    float fill_[3] = {1, 1, 1};
    float border_[3] = {0, 0, 0};
    float textColor_[3] = {0, 0, 0};
};

/// An image placed through a bitmap-to-data matrix.
class IGdcBitmap : public IGdcDrawable {
public:
    void Draw(const CGdcTransformMatrix& m, const Orlo::IPosition& p) override;
    /// Draws at (M x bitmap-to-data) of (x, y), rounded to single precision; the run and the extent take
    /// the untransformed point.
    void Draw(const CGdcTransformMatrix& m, double x, double y, double z) override;
    virtual void DrawBitmap(double* x, double* y, int count) = 0;
    virtual void DrawBitmap(double x, double y, double z, uint64_t width, uint64_t height) = 0;
    /// Device coordinates.
    virtual void DrawBitmap(double x, double y, double z) = 0;
    virtual bool LoadBitmapA(const std::string file, int mode) = 0;
    virtual void LoadResourceBitmap(const char* name, const char* type) = 0;
    virtual bool LoadBitmapFromData(const void* data, uint64_t width, uint64_t height, int mode) = 0;
    /// Stores the matrix; with the flip-rows flag its second row's x and y factors are negated.
    virtual void BitmapToDataRelationship(const CGdcTransformMatrix m);
    virtual void RotateCCW(const float angle, const double x, const double y) = 0;

    /// device = data-to-device x bitmap-to-data.
    void GetBmpToDeviceMatrix(CGdcTransformMatrix& out, const CGdcTransformMatrix& dataToDevice) const;
    const CGdcTransformMatrix& BitmapToData() const { return bitmapToData_; }
    bool FlipRows() const { return flipRows_; }
    void FlipRows(bool flip) { flipRows_ = flip; }

protected:
    explicit IGdcBitmap(IGdcResource& resource);
    IGdcBitmap(const IGdcBitmap& other) = default;

    bool flipRows_ = true;
    CGdcTransformMatrix bitmapToData_;
};

}  // namespace Orlo::Gdc
