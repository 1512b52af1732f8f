// The position wizards and the GPS correction dialogs.

#include <QDialog>
#include <QString>
#include <memory>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/positions/gps_latency_dlg.h"
#include "apps/project_manager/dialogs/positions/gps_offset_dlg.h"
#include "apps/project_manager/dialogs/positions/transformation_wizard.h"
#include "apps/project_manager/frame/controllers/controllers.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "dialogs/modal_run.h"

namespace Orlo::ProjectManager {

namespace {

// Each question runs a modal dialog and reads the answers from the dialog object after it closes
// but before it leaves scope. A result of nullopt means that the user did not accept, so the
// caller should keep its current values.
class CPositionController final : public IPositionController {
public:
    explicit CPositionController(CVADRO_ProjectApp& app) : app_(app) {}

    std::optional<Transform::SCoordinateRelationship> AskGridRelationship(
        const std::string& name, Enum<UNIT_TYPE> units,
        const Transform::SCoordinateRelationship& current) override {
        // The null argument takes the place of the zone that AskProjectRelationship passes, since
        // a grid's relationship is asked for without one.
        CTransformationWizard wizard(QString::fromStdString(name), units, current, nullptr, app_.MainFrame());
        if (RunModal(wizard) != QDialog::Accepted) return std::nullopt;
        return wizard.Relationship().Get();
    }

    // The answer nests two pairs, the relationship first and then zone and hemisphere: a wizard
    // accepted with zone 17 and hemisphere N gives {relationship, {17, 'N'}}.
    std::optional<std::pair<Transform::SCoordinateRelationship, std::pair<int, char>>> AskProjectRelationship(
        Enum<UNIT_TYPE> units, const Transform::SCoordinateRelationship& current,
        std::pair<int, char> zone) override {
        // The wizard gets its own shared copy of the zone, so the caller's value stays as it was
        // and the chosen one is read back through Zone() and Hemisphere().
        CTransformationWizard wizard(QStringLiteral("Project to Global Transformation"), units, current,
                                     std::make_shared<std::pair<int, char>>(zone), app_.MainFrame());
        if (RunModal(wizard) != QDialog::Accepted) return std::nullopt;
        return std::pair{wizard.Relationship().Get(), std::pair{wizard.Zone(), wizard.Hemisphere()}};
    }

    // Opens no dialog. Without a main window or a project tree it returns an empty selection, so
    // it can be called at any stage of the frame's life.
    SLineSelection GridsSelection() const override {
        const CMainFrame* main = app_.MainFrame();
        const CProjectTreeView* explorer = main ? main->ProjectExplorer() : nullptr;
        return explorer ? explorer->GridsSelection() : SLineSelection{};
    }

    // The optional keeps an accepted latency of 0.0 apart from a cancelled dialog.
    std::optional<double> AskGpsLatency() override {
        CGPSLatencyDlg dialog(app_.MainFrame());
        if (RunModal(dialog) != QDialog::Accepted) return std::nullopt;
        return dialog.Latency();
    }

    std::optional<std::array<double, 3>> AskGpsOffset(Enum<UNIT_TYPE> units) override {
        CGPSOffsetDlg dialog(units, app_.MainFrame());
        if (RunModal(dialog) != QDialog::Accepted) return std::nullopt;
        // The order is part of the contract, as the array carries no names: lateral 0.5, survey
        // line -1.0 and height 2.0 come back as {0.5, -1.0, 2.0}.
        return std::array<double, 3>{dialog.Lateral(), dialog.SurveyLine(), dialog.Height()};
    }

private:
    CVADRO_ProjectApp& app_;
};

}  // namespace

std::unique_ptr<IPositionController> MakePositionController(CVADRO_ProjectApp& app) {
    return std::make_unique<CPositionController>(app);
}

}  // namespace Orlo::ProjectManager
