/*
 * Provides drawing objects that log what they are asked to draw, so the sequence of calls can be
 * read back and compared. The resource creates lines, markers, bitmaps and texts; each takes a
 * serial from it for its name and hands its calls back through Record. Calls then filters the
 * stored list by operation, and the stream operator prints an entry. Positions are converted to
 * metres before they are recorded. The objects keep a plain reference to the resource, so it must
 * outlive them.
 */
#include "testing/gdc_recorder/recording_gdc.h"

#include <cmath>
#include <ostream>

#include "utils/core/geometry/position.h"

namespace Orlo::Testing {

namespace {

using Orlo::Gdc::CGdcTransformMatrix;
constexpr Orlo::UNIT_TYPE::type kMetre = Orlo::UNIT_TYPE::METER;

std::vector<double> Xyz(const Orlo::IPosition& p) {
    return {p.X(kMetre), p.Y(kMetre), p.Z(kMetre)};
}

class RecordingLine : public Orlo::Gdc::IGdcLine {
public:
    explicit RecordingLine(CRecordingResource& r)
        : IGdcLine(r), r_(r), name_("line#" + std::to_string(r.NextSerial())) {}
    using IGdcLine::DrawLine;
    // Records first and then runs the base class's drawing, so the entry precedes anything the
    // base call records.
    void DrawLine(double x1, double y1, double z1, double x2, double y2, double z2) override {
        r_.Record({name_, "DrawLine", {x1, y1, z1, x2, y2, z2}, {}});
        IGdcLine::DrawLine(x1, y1, z1, x2, y2, z2);
    }
    // Goes through the six-number overload, so a line given as two positions gives the same single
    // entry as one given as numbers.
    void DrawLine(const Orlo::IPosition& p1, const Orlo::IPosition& p2) override {
        DrawLine(p1.X(kMetre), p1.Y(kMetre), p1.Z(kMetre), p2.X(kMetre), p2.Y(kMetre), p2.Z(kMetre));
    }
    // Rescales the vector in place, keeping its direction. A positive arrow_length on the resource
    // overrides size. With arrow_length 0 and size 10, (3, 4) has length 5 and becomes (6, 8). A
    // zero vector has no direction: it is left unchanged and false is returned, which also avoids
    // dividing by zero.
    bool SetVectorMagnitude(double& dx, double& dy, int size) override {
        const double length = std::hypot(dx, dy);
        if (length == 0) return false;
        const double target = r_.arrow_length > 0 ? r_.arrow_length : size;
        dx *= target / length;
        dy *= target / length;
        return true;
    }
    void BeginDraw() override {
        r_.Record({name_, "BeginDraw", {}, {}});
        IGdcLine::BeginDraw();
    }
    void EndDraw() override {
        r_.Record({name_, "EndDraw", {}, {}});
        IGdcLine::EndDraw();
    }

private:
    CRecordingResource& r_;
    std::string name_;
};

class RecordingMarker : public Orlo::Gdc::IGdcMarker {
public:
    explicit RecordingMarker(CRecordingResource& r)
        : IGdcMarker(r), r_(r), name_("marker#" + std::to_string(r.NextSerial())) {}
    // Unlike the line's drawing, both marker overloads only record and do not call the base class.
    void DrawMarker(const Orlo::IPosition& p) override { r_.Record({name_, "DrawMarker", Xyz(p), {}}); }
    void DrawMarker(const double& x, const double& y, const double& z) override {
        r_.Record({name_, "DrawMarker", {x, y, z}, {}});
    }
    void BeginDraw() override {
        r_.Record({name_, "BeginDraw", {}, {}});
        IGdcMarker::BeginDraw();
    }
    void EndDraw() override {
        r_.Record({name_, "EndDraw", {}, {}});
        IGdcMarker::EndDraw();
    }

private:
    CRecordingResource& r_;
    std::string name_;
};

class RecordingText : public Orlo::Gdc::IGdcText {
public:
    explicit RecordingText(CRecordingResource& r)
        : IGdcText(r, nullptr, 8.0f), r_(r), name_("text#" + std::to_string(r.NextSerial())) {}
    using IGdcText::Draw;
    // The values are in the order weight, italic, underline, strike-out, height; the face name
    // goes in the text field.
    void Font(const Orlo::DB::LOGFONTA& font) override {
        r_.Record({name_,
                   "Font",
                   {double(font.lfWeight), double(font.lfItalic), double(font.lfUnderline),
                    double(font.lfStrikeOut), double(font.lfHeight)},
                   font.lfFaceName});
    }
    // Z is dropped here, since the text entry holds only X, Y and the two flags as 1 or 0.
    void Draw(const Orlo::IPosition& p, bool framed, bool filled) override {
        Draw(p.X(kMetre), p.Y(kMetre), framed, filled);
    }
    void Draw(double x, double y, bool framed, bool filled) override {
        r_.Record({name_, "DrawText", {x, y, framed ? 1.0 : 0.0, filled ? 1.0 : 0.0}, text_});
    }
    void DrawAnnotation(const Orlo::IPosition& from, const Orlo::IPosition& to) override {
        DrawAnnotation(from.X(kMetre), from.Y(kMetre), to.X(kMetre), to.Y(kMetre));
    }
    void DrawAnnotation(const double x1, const double y1, const double x2, const double y2) override {
        r_.Record({name_, "DrawAnnotation", {x1, y1, x2, y2}, text_});
    }
    // Computes the size from the resource's settings instead of real font metrics, so results
    // don't depend on installed fonts. With a character width of 6 and an extra width of 2, a
    // five-character text is 32 wide. The height ignores the text, even when it is empty.
    void TextBound(float& width, float& height) override {
        width = r_.text_char_width * static_cast<float>(text_.size()) + r_.text_extra_width;
        height = r_.text_height;
    }

private:
    CRecordingResource& r_;
    std::string name_;
};

class RecordingBitmap : public Orlo::Gdc::IGdcBitmap {
public:
    RecordingBitmap(CRecordingResource& r, const char* name)
        : IGdcBitmap(r), r_(r), name_("bitmap#" + std::to_string(r.NextSerial())), file_(name ? name : "") {}
    // Flattens the points to x, y pairs: x {1, 2} and y {5, 6} are recorded as 1 5 2 6. Both
    // arrays must hold count elements; a count of 0 still leaves an entry, with no values.
    void DrawBitmap(double* x, double* y, int count) override {
        std::vector<double> v;
        for (int i = 0; i < count; ++i) v.insert(v.end(), {x[i], y[i]});
        r_.Record({name_, "DrawBitmapPoints", v, file_});
    }
    void DrawBitmap(double x, double y, double z, uint64_t w, uint64_t h) override {
        r_.Record({name_, "DrawBitmapSized", {x, y, z, double(w), double(h)}, file_});
    }
    void DrawBitmap(double x, double y, double z) override {
        r_.Record({name_, "DrawBitmap", {x, y, z}, file_});
    }
    // Opens no file and reports success for whatever name it gets. The name is kept, so later draw
    // entries carry it.
    bool LoadBitmapA(const std::string file, int mode) override {
        file_ = file;
        r_.Record({name_, "LoadBitmapA", {double(mode)}, file});
        return true;
    }
    // Changes the name shown by later draws without recording an entry. Null becomes an empty
    // string because std::string cannot be built from a null pointer.
    void LoadResourceBitmap(const char* name, const char*) override { file_ = name ? name : ""; }
    bool LoadBitmapFromData(const void*, uint64_t, uint64_t, int) override { return true; }
    // Leaves no trace, so a rotated bitmap's entries look the same as an unrotated one's.
    void RotateCCW(const float, const double, const double) override {}

private:
    CRecordingResource& r_;
    std::string name_;
    std::string file_;
};

}  // namespace

// Numbers follow the stream's own precision: by default 1234567.5 prints as 1.23457e+06, so close
// values can look equal. Empty text is left out, and quotes inside the text are not escaped.
std::ostream& operator<<(std::ostream& s, const SGdcCall& c) {
    s << c.object << ' ' << c.op;
    for (double v : c.values) s << ' ' << v;
    if (!c.text.empty()) s << " \"" << c.text << '"';
    return s;
}

CRecordingGdc::CRecordingGdc(CRecordingResource& resource) : IGdc(resource) {}

bool CRecordingGdc::SetActiveLayer(std::string layer) {
    return Resource().SetActiveLayer(std::move(layer));
}

std::shared_ptr<Orlo::Gdc::IGdcLine> CRecordingResource::CreateLine() {
    return std::make_shared<RecordingLine>(*this);
}
std::shared_ptr<Orlo::Gdc::IGdcMarker> CRecordingResource::CreateMarker() {
    return std::make_shared<RecordingMarker>(*this);
}
std::shared_ptr<Orlo::Gdc::IGdcBitmap> CRecordingResource::CreateBitmap(const char* name) {
    return std::make_shared<RecordingBitmap>(*this, name);
}
std::shared_ptr<Orlo::Gdc::IGdcBitmap> CRecordingResource::CreateBitmap() {
    return std::make_shared<RecordingBitmap>(*this, nullptr);
}
std::shared_ptr<Orlo::Gdc::IGdcText> CRecordingResource::CreateText() {
    return std::make_shared<RecordingText>(*this);
}

bool CRecordingResource::SetActiveLayer(std::string layer) {
    Record({"resource", "SetActiveLayer", {}, layer});
    return true;
}

// Returns copies in recorded order. An empty op selects every call; otherwise the name must match
// exactly, so "DrawBitmap" does not pick up "DrawBitmapSized".
std::vector<SGdcCall> CRecordingResource::Calls(const std::string& op) const {
    std::vector<SGdcCall> out;
    for (const auto& c : calls)
        if (op.empty() || c.op == op) out.push_back(c);
    return out;
}

}  // namespace Orlo::Testing
