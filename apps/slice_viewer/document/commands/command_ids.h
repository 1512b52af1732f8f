#pragma once
// The slice viewer's command numbers, as its menus, toolbars, context menus and keys send them: the
// views', the document's and the application's. The frame's own window commands are the frame's.

namespace Orlo::Kordel {

/// Command ids of the views.
enum EViewCommand : int {
    kIdLineUp = 32843,
    kIdLineDown = 32844,
    kIdLineLeft = 32845,
    kIdLineRight = 32846,
    kIdSliceUp = 32850,
    kIdSliceDown = 32797,
    kIdZoomGrid = 32773,
    kIdZoomSelect = 32776,
    kIdZoomOut = 32774,
    kIdZoomIn = 32775,
    kIdPan = 32777,
    kIdShowScale = 32789,
    kIdShowScaleGrid = 32790,
    kIdShowLegend = 32856,
    kIdMeasure = 32863,
    kIdShowFiducials = 32892,
    kIdShowFiducialText = 32896,
    kIdSkipTraces = 32908,
    kIdViewSettings = 32771,
    kIdShowLines = 32788,
    kIdContrastDecrease = 32785,
    kIdContrastIncrease = 32784,
    kIdSensitivityDecrease = 32782,
    kIdSensitivityIncrease = 32781,
    kIdApplyDefaultContrast = 32783,
    kIdShowSlice = 32865,
    kIdTogglePcd = 32915,
    kIdCopyImage = 32837,
    kIdPrintImage = 32840,
    kIdPrintPreview = 32841,
    kIdSaveAsFile = 32849,
    kIdSaveAllSlices = 32888,
    kIdSaveView = 32916,
    /// Posted by the view to itself at the end of a zoom-area drag and of a pan drag. They are negative
    /// so that no command the frame routes (1281 is the grid file's errors) ever reaches them.
    kIdZoomToRubberBand = -1281,
    kIdPanByDrag = -1282,
};

/// Command ids of the document.
enum EDocCommand : int {
    kIdExportVolume = 32859,
    kIdExportAllSlices = 32906,
    kIdExportCurrentSlice = 32905,
    kIdDataProcessing = 32791,
    kIdHyperbolaCalibration = 32792,
    kIdGridFileErrors = 1281,
    kIdResetGps = 1283,
    kIdRemoveProcessing = 32872,
    kIdGpsFormat = 32910,
    /// Ties the grid to the world by its lines' GPS fixes.
    kIdTieToGps = 32917,
};

/// Command ids of the application.
enum EAppCommand : int {
    kIdAppAbout = 57664,
    kIdHelpFinder = 57667,
    kIdHelpReportForm = 32795,
    kIdFont = 32855,
    kIdDiagnosticMode = 32887,
    kIdRestoreDefaults = 32875,
    kIdRemoveSliceSettings = 32883,
    kIdCleanIntermediateFiles = 32884,
};

}  // namespace Orlo::Kordel
