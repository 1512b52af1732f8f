// The one registration the program calls installs every preview of the report pages.

#include <gtest/gtest.h>

#include "apps/project_manager/dialogs/bridge_deck_report_dlg.h"
#include "apps/project_manager/dialogs/pavement_structure_dlg.h"
#include "apps/project_manager/reports/report_openers.h"
#include "apps/project_manager/summary_report_opener.h"

namespace Orlo::ProjectManager {
namespace {

TEST(ReportOpenersTest, RegistrationInstallsEveryPreview) {
    // Start from none, so what is there afterwards is the registration's.
    const BridgeDeckPreviewOpener bridgeDeck = SetBridgeDeckPreviewOpener({});
    const PavementPreviewRunner pavement = SetPavementPreviewRunner({});
    const SummaryReportOpener summary = SetSummaryReportOpener({});
    RegisterReportOpeners();
    EXPECT_TRUE(SetBridgeDeckPreviewOpener(bridgeDeck));
    EXPECT_TRUE(SetPavementPreviewRunner(pavement));
    EXPECT_TRUE(SetSummaryReportOpener(summary));
}

}  // namespace
}  // namespace Orlo::ProjectManager
