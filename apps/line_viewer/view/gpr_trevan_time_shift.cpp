// The line view's time-zero shift: the offset dialog and the shift of this line or of all open lines.

#include <QMdiArea>

#include "apps/line_viewer/dialogs/time_shift_setting_dlg.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/view/gpr_trevan.h"
#include "dialogs/modal_run.h"
#include "utils/core/numeric.h"

namespace Trevan {

double CGprTrevan::TimeShiftUnit() const {
    const SHDHeader* header = document_.RawLine().GetHDFile().GetHeader();
    // A frequency or interval of zero would make the unit infinite: no shift can be offered then.
    if (!header || !(header->frequency > 0) || !(header->sampleInterval > 0)) return 0;
    return 1500.0 / header->frequency / header->sampleInterval;
}

void CGprTrevan::OnTimeShift() {
    const double unit = TimeShiftUnit();
    if (!(unit > 0)) return;
    CTimeShiftSettingDlg dialog(viewParam_.settings.timeShift / unit, this);
    if (Orlo::RunModal(dialog) != Orlo::kDialogOk) return;
    const double samples = dialog.GetTimeShift() * unit;
    if (!dialog.GetApplyToAll()) {
        SetTimeShift(samples);
        return;
    }
    QMdiArea* area = frame_.mdiArea();
    if (!area) {
        SetTimeShift(samples);
        return;
    }
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        auto* frame = qobject_cast<CChildFrame*>(*it);
        if (auto* view = frame ? dynamic_cast<CGprTrevan*>(frame->View()) : nullptr)
            view->SetTimeShift(samples);
    }
}

void CGprTrevan::SetTimeShift(double samples) {
    SViewParamSettings& s = viewParam_.settings;
    if (Orlo::DEquals(samples, s.timeShift, 3)) return;
    display_.ApplyTimeZeroShift(samples);
    if (const SHDHeader* header = display_.GetSourceLineHDHeader())
        CViewParam::ComputeTopoSamples(viewParam_, *header, true);
    s.timeShift = samples;
    SaveSettings();
    CreateCrossSection(!zoomed_, false, false);
    InvalidatePicture();
}

}  // namespace Trevan
