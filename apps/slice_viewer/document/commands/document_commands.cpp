// The active grid's command table and its domains' targets. The exports and the grid's tie to the world
// are worked out here over the document's data; processing, calibration and the grid file's commands
// are the document's own, which the targets hand on.

#include "apps/slice_viewer/document/commands/document_commands.h"

#include <string>

#include "apps/slice_viewer/document/commands/frame_controller.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/document/slice_exports.h"
#include "gridfile/jql_xml_file.h"
#include "utils/gps/gps_format.h"

namespace Orlo::Kordel {

CDocumentCommands::CDocumentCommands(IFrameController& frame) {
    // The one registration of the grid's domains, asked in this order.
    Register<CExportCommands>(frame);
    Register<CProcessingCommands>(frame);
    Register<CGpsCommands>(frame);
    Register<CGridFileCommands>(frame);
}

CDRNDoc* CDocumentCommandTarget::ActiveDocument() const {
    return frame_.GetActiveDocument();
}

// Exports.

bool CExportCommands::OnCommand(int id) {
    if (id != kIdExportVolume && id != kIdExportAllSlices && id != kIdExportCurrentSlice) return false;
    CDRNDoc* document = ActiveDocument();
    if (!document) return true;
    CSliceExports exports(*document);
    if (!exports.CanExportSlices()) return true;
    if (id == kIdExportVolume)
        exports.OnExportVoxler();
    else
        exports.OnExportSlices(id == kIdExportCurrentSlice);
    return true;
}

bool CExportCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    if (id != kIdExportVolume && id != kIdExportAllSlices && id != kIdExportCurrentSlice) return false;
    CDRNDoc* document = ActiveDocument();
    state.enabled = document && CSliceExports(*document).CanExportSlices();
    return true;
}

// Processing and calibration.

bool CProcessingCommands::OnCommand(int id) {
    if (id != kIdDataProcessing && id != kIdHyperbolaCalibration) return false;
    CDRNDoc* document = ActiveDocument();
    if (!document) return true;
    if (id == kIdDataProcessing)
        document->OnToolDataprocessing();
    else
        document->OnToolHyperbolavelocitycalibration();
    return true;
}

bool CProcessingCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    if (id != kIdDataProcessing && id != kIdHyperbolaCalibration) return false;
    const CDRNDoc* document = ActiveDocument();
    state.enabled = document != nullptr;
    if (!document) return true;
    if (id == kIdDataProcessing)
        state.enabled = document->CalibrationState() == 0;
    else
        state.checked = document->CalibrationState() != 0;
    return true;
}

// The tie to the world.

bool CGpsCommands::OnCommand(int id) {
    if (id != kIdResetGps && id != kIdGpsFormat && id != kIdTieToGps) return false;
    CDRNDoc* document = ActiveDocument();
    if (!document) return true;
    if (id == kIdResetGps) ResetGps(*document);
    if (id == kIdGpsFormat) EditGpsFormat(*document);
    if (id == kIdTieToGps) TieToGps(*document);
    return true;
}

bool CGpsCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    if (id == kIdResetGps) return true;
    if (id != kIdGpsFormat && id != kIdTieToGps) return false;
    CDRNDoc* document = ActiveDocument();
    state.enabled = document && (id == kIdGpsFormat ? CanEditGpsFormat(*document) : CanTieToGps(*document));
    return true;
}

void CGpsCommands::ResetGps(CDRNDoc& document) {
    SGPSSettings& settings = document.GpsSettings();
    document.GpsData().ResetLocalWorldSettings(0);
    settings.autoImport = false;
    CJQLXmlFile* file = document.DataFiles().File();
    SaveGPSSettingsToJQL(settings, file, document.Author());
    if (!file) return;
    document.Host().SaveGridFile(*file);
}

bool CGpsCommands::CanTieToGps(CDRNDoc& document) {
    return document.GpsData().HasGPSData();
}

void CGpsCommands::TieToGps(CDRNDoc& document) {
    if (!CanTieToGps(document)) return;
    SLocalWorldSettings& r = document.GpsSettings().localWorld;
    r.mode = 1;
    r.twoPointDefinition = false;
    r.fitGrid = true;
    if (r.coordinateKind == 0) r.coordinateKind = 1;
    r.workingZone = r.statedZone = -1;
    // The fixes are read again, so that they are projected into the zone they lie in.
    document.GpsData().SetLocalWorldSettings(&r);
    document.ImportLinesGPSData();
    document.GpsData().SetStatus(true);
    // Closing writes the GPS settings of a modified document.
    document.SetModifiedFlag();
    document.UpdateAllViews(kHintViewSettings, 0);
    // The map moves as the lines take their GPS places; say why, so that the change is not taken for a fault.
    document.Host().ShowBox(
        {kTiedToGpsText, "Tie Grid to GPS", Ui::EBoxIcon::kInformation, Ui::kBoxOk, Ui::kBoxOk});
}

bool CGpsCommands::CanEditGpsFormat(CDRNDoc& document) {
    return document.GpsSettings().localWorld.mode != 0;
}

void CGpsCommands::EditGpsFormat(CDRNDoc& document) {
    if (!CanEditGpsFormat(document)) return;
    SGPSSettings& settings = document.GpsSettings();
    std::string format = settings.formatList;
    if (document.Host().ChangeGpsFormat(format) != 1) return;
    settings.formatList = format;
    BuildGPSFormatString(format.c_str(), settings.formatTemplate, &settings.localWorld.ellipsoid);
    // Closing writes the GPS settings of a modified document.
    document.SetModifiedFlag();
}

// The grid file.

bool CGridFileCommands::OnCommand(int id) {
    if (id != kIdGridFileErrors && id != kIdRemoveProcessing) return false;
    CDRNDoc* document = ActiveDocument();
    if (!document) return true;
    if (id == kIdGridFileErrors) document->OnGridFileErrorPrompt();
    // The document has closed: its windows go with it.
    else if (document->OnAdvancedfileoptionsRemovevadro())
        frame_.CloseWindowsOf(*document);
    return true;
}

bool CGridFileCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    if (id == kIdGridFileErrors) return true;
    if (id != kIdRemoveProcessing) return false;
    state.enabled = ActiveDocument() != nullptr;
    return true;
}

}  // namespace Orlo::Kordel
