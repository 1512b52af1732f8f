/*
 * Gives out the axis ranges of a loaded trace file and shares of its samples, cut to the range a
 * caller asks for.
 */
#include "utils/gpr/line_sample_server.h"

namespace Orlo {

bool LineAvailableRange(const CDT1File& traces, Clvr3DDataAxis* axes, int which) {
    if (!axes || which >= 3) return false;
    const ClvrDataView& view = traces.GetCDP().view;
    if (which < 0) {
        for (int k = 0; k < 3; ++k) axes[k] = view.axes[k];
    } else {
        axes[which] = view.axes[which];
    }
    return true;
}

int ServeLineSamples(const CDT1File& traces, ClvrDataPtr& out, const Clvr3DDataAxis* requested) {
    if (!traces.GetDataCdp(out, IDT1File::CDP_SAMPLES)) return -2;
    if (!requested) return 0;
    ClvrDataView view = out.view;
    const int16_t status = CdpIntersectAxes(view.axes, out.view.axes, requested, 3);
    if (status <= 0) return status;
    if (!CdpSetView(&out, &view, 0)) return -2;
    // Status 1, a request wholly inside the data, becomes 0, while 2 and 3 pass through to report
    // partial cover.
    return status == 1 ? 0 : status;
}

}  // namespace Orlo
