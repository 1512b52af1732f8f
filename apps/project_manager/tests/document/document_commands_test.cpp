// The document's commands by domain: every command the document has the work of belongs to exactly one
// domain's target, which decides its state, and the document's walk over the targets reaches it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "testing/ui/modal_script.h"

namespace Orlo::ProjectManager {
namespace {

/// Every command number of the program: the application's, the document's and the main frame's.
constexpr int kEveryCommand[] = {
    kFileNew,
    kFileOpen,
    kAppAbout,
    kContactUs,
    kRestoreFactoryDefaults,
    kUserGuide,
    kTrevanGuide,
    kProcessingGuide,
    kUseGettingStarted,
    kGpsFormat,
    kAppExit,
    kFileMru1,
    kFileSave,
    kFileSaveAs,
    kFilePrint,
    kFilePrintDirect,
    kRefresh,
    kShowCompass,
    kShowLines,
    kShowFlags,
    kShowInterpretations,
    kShowRawGps,
    kUnitsMetres,
    kUnitsFeet,
    kProjectReportCsv,
    kZoomFit,
    kZoomWindow,
    kZoomOut,
    kZoomIn,
    kMeasure,
    kPan,
    kScaleLines,
    kTrevan,
    kOpenTrevan,
    kKordel,
    kOpenLinePreview,
    kOpenMapView,
    kPreview3D,
    kAddLines,
    kNewLineset,
    kAddGrid,
    kAddLineset,
    kImportQrb,
    kRename,
    kDelete,
    kEditCopy,
    kEditCut,
    kEditPaste,
    kTreeCut,
    kTreeCopy,
    kTreeDelete,
    kAttachFile,
    kEditFlags,
    kZoomTo,
    kItemRelationshipWizard,
    kItemRelationshipAuto,
    kProjectRelationshipWizard,
    kProjectRelationshipAuto,
    kProjectRelationshipUndefine,
    kResetToNorth,
    kGridRelationshipWizard,
    kGridRelationshipAuto,
    kGpsLatency,
    kGpsOffset,
    kExportLine,
    kProcess,
    kUndoProcess,
    kProcessTree,
    kUndoProcessTree,
    kAtaPlotTree,
    kAfsPlotTree,
    kTracePlotTree,
    kSwapXYLines,
    kExportView,
    kCopyView,
    kSaveView,
    kKmzExport,
    kDxfExport,
    kGprSummaryReport,
    kBridgeDeckReport,
    kExportLineData,
    kExportCsv,
    kExportText,
    kExportTraceHeaders,
    kExportSegy,
    kSliceExport,
    kMergeLines,
    kRemoveObservations,
    kPavementReport,
    kWindowsDialog,
    kCustomize,
    kToolbarText,
    kApplyChangeTooltip,
    kTileHorizontally,
    kTileVertically,
    kReportButton,
    kDrillLocator,
    kEditDrillSize,
    kAtaPlot,
    kAfsPlot,
    kTracePlot,
    kAtaReportCsv,
    kAfsReportCsv,
};

class DocumentCommandsTest : public Testing::ApplicationTest {
protected:
    Testing::PrivateHome home_;
    CVADRO_ProjectApp app_{home_ / "settings.ini"};
    CVADRO_ProjectDoc doc_{app_.DocumentHost(), app_.Services()};
};

// A command the document knows has one domain of its table that decides its state (two would make the
// order of the registration decide), the document answers it through that domain and, without a project,
// disables it; a command no domain knows the document lets go on to the next target.
TEST_F(DocumentCommandsTest, EachCommandBelongsToOneDomain) {
    CDocumentCommandTable table(doc_);
    ASSERT_FALSE(table.Domains().empty());
    for (const int id : kEveryCommand) {
        SCOPED_TRACE(id);
        int deciding = 0;
        for (Ui::ICommandTarget* domain : table.Domains()) {
            Ui::SCommandState state;
            if (domain->OnUpdateCommand(id, state)) ++deciding;
        }
        EXPECT_LE(deciding, 1);
        Ui::SCommandState state;
        const bool answered = doc_.OnUpdateCommand(id, state);
        EXPECT_EQ(answered, deciding == 1);
        Ui::SCommandState tableState;
        EXPECT_EQ(table.OnUpdateCommand(id, tableState), answered);
        if (id == kProjectReportCsv) {
            // The report's work is the document's, its enable rule the application's: without a project
            // the document takes the command and does nothing.
            EXPECT_FALSE(answered);
            EXPECT_TRUE(doc_.OnCommand(id));
            continue;
        }
        if (answered) {
            // Without a project only the reports, which tell what they miss, are enabled.
            EXPECT_EQ(state.enabled, id == kBridgeDeckReport || id == kPavementReport);
        } else {
            // A command no domain runs goes on to the frame and the application.
            EXPECT_FALSE(doc_.OnCommand(id));
        }
    }
}

}  // namespace
}  // namespace Orlo::ProjectManager
