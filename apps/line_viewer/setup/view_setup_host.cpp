/*
 * Gives the view-settings dialog its access to one open line view, mostly by passing calls
 * straight on to that view. Parameters and display processing are handed out by reference, so the
 * dialog's edits land in the view itself. Saving the lineset and posting the closing command go to
 * functions supplied by the caller, while new settings reach other views through the document and
 * the view's hint signal. Velocities and observations come through the view's interpretation link,
 * which may be absent.
 */
#include "apps/line_viewer/setup/view_setup_host.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/interp/interp_commands.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/settings/view_conversions.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "database/core/interp_database.h"
#include "database/interp/velocity.h"

namespace Trevan {

std::vector<SVelocityChoice> NamedVelocities(const Orlo::DB::CInterpDatabase* db) {
    std::vector<SVelocityChoice> choices;
    if (!db) return choices;
    // A velocity without a description gets an empty name, because a string must not be built from
    // a null pointer.
    for (const Orlo::DB::SVelocity* velocity : db->Velocities())
        choices.push_back({velocity->mpns, velocity->description ? velocity->description.get() : ""});
    return choices;
}

CViewSetupHost::CViewSetupHost(CGprTrevan& view, SViewFileContext context, SSetupChoices& choices,
                               SCallbacks callbacks)
    : view_(view), context_(std::move(context)), choices_(choices), callbacks_(std::move(callbacks)) {}

CViewParam& CViewSetupHost::ViewParams() {
    return view_.Settings();
}

IDisplaySource& CViewSetupHost::DisplaySource() {
    return view_.Display();
}

std::string CViewSetupHost::ViewParamFile() const {
    return view_.GetViewParamFile();
}

std::string CViewSetupHost::LinePath() const {
    return view_.Document().GetPathName();
}

std::string CViewSetupHost::FrameTitle() const {
    for (QWidget* w = view_.parentWidget(); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<CChildFrame*>(w)) return frame->windowTitle().toStdString();
    return {};
}

void CViewSetupHost::ConvertDepthForVelocity(const Orlo::SMeasure& velocity) {
    // This is a local copy, so the converted bottom takes effect only through SetViewWindow; the
    // top is kept as it was.
    CGprTrevan::ViewWindow window = view_.GetViewWindow();
    window.bottom = view_.Conversions().ConvertDepthForVelocity(window.bottom, velocity);
    view_.SetViewWindow(window);
}

void CViewSetupHost::CreateCrossSection(bool fit) {
    view_.CreateCrossSection(fit, false, true);
    view_.viewport()->update();
}

void CViewSetupHost::UpdateAllDocuments(int hint, const CViewParam& params) {
    // The settings are offered first, so a receiver of the hint finds them already with the
    // document.
    view_.Document().OfferSettings(params);
    emit view_.Hint(&view_, hint);
}

void CViewSetupHost::SaveViewParamsForLine(const std::string& viewFile, const CViewParam& params) {
    // Calling an empty std::function throws, so a missing callback is skipped here and in
    // PostCommand.
    if (callbacks_.saveLineset) callbacks_.saveLineset(viewFile, params);
}

void CViewSetupHost::PostCommand(int command) {
    if (callbacks_.postCommand) callbacks_.postCommand(command);
}

SDisplayProcessing* CViewSetupHost::Processing() {
    return &view_.Display();
}

bool CViewSetupHost::VisibleSamples(int& top, int& bottom) const {
    // The window's top is a time, its bottom a depth.
    const CGprTrevan::ViewWindow window = view_.GetViewWindow();
    const double first = view_.Conversions().Time2SampleIdx(window.top.value);
    const double depth =
        std::max(0.0, Orlo::CMeasure::ConvertTo(window.bottom, Orlo::UNIT_TYPE::METER).value);
    const double last = view_.Conversions().Depth2SampleIdx(depth, 0, view_.Settings().processing.applyTopo);
    // Tested before the conversions below, since turning a NaN or a huge double into an int is
    // undefined. On false, top and bottom keep the caller's values.
    if (!IsUsableCoordinate(first) || !IsUsableCoordinate(last)) return false;
    top = int(std::lround(first));
    // Rounds to the nearest sample: 7.4 gives 7 and 7.5 gives 8.
    bottom = int(last + 0.5);
    return true;
}

bool CViewSetupHost::HasObservations() const {
    // The interpretation commands know the line's interpretations; a line without them has none.
    CInterpViewLink* link = view_.InterpLink();
    return link && link->Commands() && link->Commands()->HasObservations();
}

std::vector<SVelocityChoice> CViewSetupHost::Velocities() const {
    CInterpViewLink* link = view_.InterpLink();
    return NamedVelocities(link ? link->List().DB() : nullptr);
}

}  // namespace Trevan
