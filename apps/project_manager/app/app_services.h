#pragma once
// What the project manager's windows reach beyond themselves for, beyond the document's services
// (document/document_services.h): the windows another part of the program makes (the previews) and those
// of the report pages, a library that links this one and so fills them in as the program starts. The
// application owns the one the program uses and hands it down; a test changes the one of the application
// it made, or builds its own for a dialog, so nothing a test puts here outlives the test.

#include "apps/project_manager/app/summary_report_opener.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/dialogs/reports/bridge_deck_report_dlg.h"
#include "apps/project_manager/dialogs/reports/pavement_structure_dlg.h"
#include "apps/project_manager/document/document_services.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/views/previews/preview_frames.h"
#include "apps/project_manager/views/slider_button.h"
#include "dialogs/dialogs/folder_dialog.h"

namespace Orlo::ProjectManager {

/// The document's services and what only the program's windows reach for.
struct SAppServices : SDocumentServices {
    /// The line preview and the 3D preview (none: that preview does not open).
    LinePreviewFactory linePreview;
    SlicePreviewFactory slicePreview;
    /// The report pages' windows (none: the report is not shown).
    SummaryReportOpener summaryReport;
    BridgeDeckPreviewOpener bridgeDeckPreview;
    PavementPreviewRunner pavementPreview;
    /// How the folder of written CSV files is shown (none: the desktop's default).
    CsvFolderOpener csvFolder;
    /// The pavement structure report's step and chart width, kept from one showing to the next.
    SPavementReportSettings pavementReport;
    /// Where the file and folder dialogs start, and the folder the user chose last.
    CDialogFolders dialogFolders;
    /// The folder each folder picker's key was left in.
    CRememberedFolders pickerFolders;
    /// The depth sliders of the map's and the 3D preview's toolbars, kept in step with each other.
    CSliderButtonGroup sliderButtons;
};

}  // namespace Orlo::ProjectManager
