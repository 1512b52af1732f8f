// The observations of an interpretation: adding them from the screen, replacing, moving, inserting and
// deleting them by place, the nearest one on a line, and drawing them.

#include <climits>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "database/interp/interpretation.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"

namespace Orlo::DB {

namespace {

/// A new observation on the line with that row id and with the texts given; not yet in any list.
std::unique_ptr<CObservation> Fresh(CDatabase& db, int32_t lineId, const char* title, const char* comment) {
    auto o = std::make_unique<CObservation>(db);
    o->SetTitle(title, comment);
    o->SetLine(lineId);
    return o;
}

}  // namespace

// Each observation is built whole before it joins the list, so that a failure (a line whose header
// cannot be read) leaves the list as it was.

CObservation& CInterpretation::AddObservation(const POINT& point, const SScaleInfo& scale, int32_t lineId,
                                              const char* title, const char* comment, bool notify) {
    auto o = Fresh(DB(), lineId, title, comment);
    o->SetDataPointXandT(point, scale, ShapeType() == CShapeType::Anchor ? "Anchor" : "Point");
    return AddObservation(std::move(o), notify);
}

CObservation& CInterpretation::AddObservation(const RECT& rect, const SScaleInfo& scale, int32_t lineId,
                                              const char* title, const char* comment, bool notify) {
    auto o = Fresh(DB(), lineId, title, comment);
    o->SetDataShapeXandT({{rect.left, rect.top}, {rect.right, rect.bottom}}, scale, "Box");
    return AddObservation(std::move(o), notify);
}

CObservation& CInterpretation::AddObservation(const std::vector<POINT>& points, const SScaleInfo& scale,
                                              int32_t lineId, const char* title, const char* comment,
                                              bool notify) {
    auto o = Fresh(DB(), lineId, title, comment);
    o->SetDataShapeXandT(points, scale, "Polyline");
    return AddObservation(std::move(o), notify);
}

CObservation& CInterpretation::AddObservation(const POINT& point, const POINT& second,
                                              const SScaleInfo& scale, int32_t lineId, const char* text,
                                              bool notify) {
    auto o = Fresh(DB(), lineId, nullptr, text);
    o->SetDataShapeXandT({point, second}, scale, "Annotation");
    return AddObservation(std::move(o), notify);
}

CInterpretation& CInterpretation::MoveObservation(const POINT& point, const SScaleInfo& scale, unsigned index,
                                                  bool notify) {
    if (index >= observations_.size())
        throw CError(-1, "Sequence out of range", 5, "Orlo::DB::CInterpretation::MoveObservation");
    observations_[index]->SetDataPointXandT(point, scale, "Point");
    if (notify) observations_[index]->Notify();
    return *this;
}

CInterpretation& CInterpretation::InsertObservationBefore(const POINT& point, const SScaleInfo& scale,
                                                          unsigned index, const char* lineName,
                                                          const char* title, const char* comment,
                                                          bool notify) {
    if (index >= observations_.size())
        throw CError(1, "Sequence out of range", 5, "Orlo::DB::CInterpretation::InsertObservationBefore");
    // The line first: the point's sample is read from the line's header.
    auto o = std::make_unique<CObservation>(DB());
    o->SetLine(lineName);
    o->SetDataPointXandT(point, scale, "Point");
    o->SetTitle(title, comment);
    if (notify) o->Notify();
    return InsertObservationBefore(std::move(o), index, true);
}

CObservation* CInterpretation::GetNearest(const POINT& point, const SScaleInfo& scale, const char* fileName,
                                          int& index, int maximum) const {
    double best = std::numeric_limits<double>::max();
    CObservation* found = nullptr;
    int foundAt = -1;
    for (size_t i = 0; i < observations_.size(); ++i) {
        CObservation* o = observations_[i].get();
        if (!o->Line()) continue;
        if (sq_stricmp(o->GprFilename().string().c_str(), fileName) != 0) continue;
        const double d = o->DistanceFromPointXandT(point, scale);
        if (d >= 0 && d < best) {
            best = d;
            found = o;
            foundAt = static_cast<int>(i);
        }
    }
    // Nothing on that line could be measured: the index stays as the caller had it.
    if (!found) return nullptr;
    if (maximum == 0 || (best < static_cast<double>(INT_MAX) && static_cast<int>(best) <= maximum)) {
        index = foundAt;
        return found;
    }
    index = -1;
    return nullptr;
}

int CInterpretation::GetNearestObservationSequence(const POINT& point, const SScaleInfo& scale,
                                                   const char* fileName, int maximum) const {
    int index = -1;
    return GetNearest(point, scale, fileName, index, maximum) ? index : -1;
}

void CInterpretation::Draw(const SScaleInfo& scale, IDrawContext& context) const {
    context.SetLineSettings(&LineSettings());
    for (const auto& o : observations_) o->Draw(context, scale, selected_, active_);
}

}  // namespace Orlo::DB
