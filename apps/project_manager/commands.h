#pragma once
// The project manager's command numbers. Each is one action of the command router: its menu text lives
// where the main frame builds its menus, its handler and enable rule in the document or the application.

namespace Orlo::ProjectManager {

enum ECommand : int {
    // The application's.
    kFileNew = 57600,
    kFileOpen = 57601,
    kAppAbout = 57664,
    kContactUs = 32904,
    kRestoreFactoryDefaults = 32894,
    kUserGuide = 32906,
    kTrevanGuide = 3425,
    kProcessingGuide = 3426,
    kUseGettingStarted = 32918,
    kGpsFormat = 3383,
    kAppExit = 57665,

    // The document's life cycle and display.
    kFileSave = 57603,
    kFileSaveAs = 57604,
    kRefresh = 32897,
    kShowCompass = 32869,
    kShowLines = 32885,
    kShowFlags = 32886,
    kShowInterpretations = 32887,
    kShowRawGps = 32888,
    kUnitsMetres = 32877,
    kUnitsFeet = 32878,
    kProjectReportCsv = 32899,

    // The active project view's zoom and tool commands.
    kZoomFit = 32848,
    kZoomWindow = 32849,
    kZoomOut = 32850,
    kZoomIn = 32851,
    kMeasure = 32854,
    kPan = 32841,
    kScaleLines = 32870,

    // Selection and item commands (their handlers arrive with the panes and dialogs).
    kTrevan = 32822,
    kOpenTrevan = 3363,
    kKordel = 32800,
    kOpenLinePreview = 3414,
    kOpenMapView = 3415,
    kPreview3D = 3422,
    kAddLines = 32785,
    kNewLineset = 32787,
    kAddGrid = 32793,
    kAddLineset = 32794,
    kImportQrb = 32792,
    kRename = 32807,
    kDelete = 32805,
    kEditCopy = 57634,
    kEditCut = 57635,
    kEditPaste = 57637,
    kTreeCut = 3366,
    kTreeCopy = 3367,
    kTreeDelete = 3368,
    kAttachFile = 32879,
    kEditFlags = 3406,
    kZoomTo = 3379,
    kItemRelationshipWizard = 3381,
    kItemRelationshipAuto = 3382,
    kExportLine = 3309,
    kProcess = 3293,
    kUndoProcess = 3296,
    kProcessTree = 3364,
    kUndoProcessTree = 3365,
    kAtaPlotTree = 3312,
    kAfsPlotTree = 3313,
    kTracePlotTree = 3327,
    kSwapXYLines = 3417,
    kExportView = 32920,
    kCopyView = 32921,
    kSaveView = 3408,
    kKmzExport = 32892,
    kDxfExport = 3359,
    kGprSummaryReport = 3410,
    kBridgeDeckReport = 3391,
    kPavementReport = 3394,

    // The main frame's.
    kWindowsDialog = 131,
    kCustomize = 126,
    kToolbarText = 32916,
    kApplyChangeTooltip = 32919,
    kTileHorizontally = 3411,
    kTileVertically = 3412,
    kReportButton = 3416,
    kDrillLocator = 3420,
    kEditDrillSize = 3421,
};

}  // namespace Orlo::ProjectManager
