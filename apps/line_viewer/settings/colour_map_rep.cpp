// The colour image of a line view: the colour map of the settings, the processed samples, and the
// averaging of long ranges into a buffer of about the display's width.

#include "apps/line_viewer/settings/colour_map_rep.h"

#include <QString>
#include <algorithm>
#include <system_error>

#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/settings/view_param.h"
#include "apps/viewer_common/orlo_bitmap.h"
#include "legacy_chain/process_toolbox.h"
#include "utils/files/path_lookup.h"

namespace fs = std::filesystem;

namespace Trevan {

namespace {

/// A share of data narrowed on axis 0 to the traces first .. last (clipped to it); false when nothing of
/// them is there.
bool NarrowedTraces(ClvrDataPtr& share, const ClvrDataPtr& data, long long first, long long last) {
    ClvrDataView v = data.view;
    first = std::max<long long>(first, v.axes[0].first);
    last = std::min<long long>(last, v.axes[0].last);
    if (first > last || !CdpShare(&share, &data)) return false;
    v.data = static_cast<char*>(v.data) + static_cast<intptr_t>(first - v.axes[0].first) * v.axes[0].stride;
    v.axes[0].first = static_cast<int32_t>(first);
    v.axes[0].last = static_cast<int32_t>(last);
    return CdpSetView(&share, &v, 0) != 0;
}

/// Makes `reduced` hold traces 0 .. m of the samples `samples`, samples of a trace side by side as in the
/// display buffer; storage of the same shape is kept.
bool ShapeReduced(ClvrDataPtr& reduced, int m, const Clvr3DDataAxis& samples) {
    const ClvrDataView& r = reduced.view;
    if (r.data && r.elementSize == 2 && r.axes[0].first == 0 && r.axes[0].last == m &&
        r.axes[1].first == samples.first && r.axes[1].last == samples.last && r.axes[1].stride == 2)
        return true;
    CdpRelease(&reduced);
    if (!CdpAllocate(&reduced, 2, samples.first, samples.last, 0, m, 0, 0, 0)) return false;
    CdpSwapAxes(&reduced, 0, 1);
    return true;
}

}  // namespace

CColourMapRep::CColourMapRep(SDisplayProcessing& processing, fs::path dataFolder, BoxShower boxes,
                             QWidget* window)
    : processing_(processing),
      dataFolder_(std::move(dataFolder)),
      boxes_(std::move(boxes)),
      window_(window),
      map_(std::make_unique<CColourMap>()) {}

int CColourMapRep::ReducedWidth(int traces, int pixels) {
    int m = traces / 4;
    if (m > 2 * pixels)
        m = 2 * pixels;
    else if (m < pixels)
        m = pixels;
    return std::max(m, 1);
}

bool CColourMapRep::LoadColourSettings(const CViewParam& settings) {
    const SViewParamSettings& s = settings.settings;
    map_->SetDataValueRange(s.bipolarMode ? -32768 : 0, 32767);
    const std::string& name = s.colourMap;
    const fs::path given = dataFolder_ / "COLMAP" / name;
    const auto found = IsBareColourMapName(name) ? Orlo::FindExistingPath(given) : std::nullopt;
    std::error_code error;
    if (!found || !fs::is_regular_file(*found, error)) {
        // Said once for each name; the image stays undrawn until another map is chosen.
        if (missing_ != name && boxes_)
            boxes_(SBox{QString::asprintf("Unable to load colour map.\nFile %s\n does not exist.",
                                          given.string().c_str())
                            .toStdString(),
                        "Error", EBoxIcon::Information, EBoxButtons::Ok, false});
        missing_ = name;
        return true;
    }
    missing_.clear();
    const auto time = fs::last_write_time(*found, error);
    const auto size = fs::file_size(*found, error);
    if (*found != loadedPath_ || time != loadedTime_ || size != loadedSize_) {
        // A file that cannot be read says so itself; drawing goes on with what the map holds.
        ++reads_;
        map_->LoadColourMap(found->string(), 0, nullptr, boxes_);
        loadedPath_ = *found;
        loadedTime_ = time;
        loadedSize_ = size;
    }
    int sensitivity = s.sensitivity, contrast = s.contrast;
    map_->AdjustPercentages(&sensitivity, &contrast, false);
    return false;
}

bool CColourMapRep::GetImage(Orlo::ORLOCBitmap* bitmap, CViewParam* settings, SImageRect* rect) {
    if (!bitmap || !settings || !rect || LoadColourSettings(*settings)) return false;
    const ClvrDataPtr* data = processing_.GetDisplayData(*settings, true);
    if (!data || !data->view.data) return false;
    const ClvrDataView& v = data->view;
    if (v.axes[0].last < v.axes[0].first || v.axes[1].last < v.axes[1].first) return false;

    if (rect->width <= kMaxDirectTraces) {
        map_->DrawData(rect, nullptr, bitmap, *data, window_);
        processing_.SetReducedImage(false);
        return bitmap->GetBitmap() != nullptr;
    }

    // Only the reduced traces are kept: the display buffer itself is read in place.
    const int m = ReducedWidth(rect->width, rect->y);
    ClvrDataPtr& reduced = processing_.ReducedBuffer();
    ClvrDataPtr range;
    CdpClear(&range);
    const long long first = static_cast<long long>(v.axes[0].first) + rect->x;
    if (!NarrowedTraces(range, *data, first, first + rect->width)) {
        CdpRelease(&range);
        return false;
    }
    if (!ShapeReduced(reduced, m, v.axes[1])) {
        CdpRelease(&range);
        if (boxes_)
            boxes_(SBox{"Failure creating image.\nInsufficient memory.", "Error", EBoxIcon::Warning,
                        EBoxButtons::Ok, false});
        return false;
    }
    const int r = CCdpProcessToolbox::CdpAverageReduction(reduced, range, 0);
    CdpRelease(&range);
    if (r < 0) return false;
    rect->x = 0;
    rect->width = m;
    map_->DrawData(rect, nullptr, bitmap, reduced, window_);
    processing_.SetReducedImage(true);
    return bitmap->GetBitmap() != nullptr;
}

}  // namespace Trevan
