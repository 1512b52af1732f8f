// The document's commands on the whole grid: the Data Processing dialog, hyperbola velocity
// calibration with its display switch, the grid-file error prompt, removing the slice settings from
// the grid file, and the gain selection of the main window's gain box.

#include <algorithm>
#include <cmath>
#include <string>

#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/grid/line_set_checks.h"
#include "gridfile/jql_xml_file.h"
#include "utils/core/units/number_text.h"

namespace Orlo::Kordel {

namespace {

// Turns menu and dialog commands into changes of the document's settings, stored calibration state
// and grid file. Calibration is a small state machine in calibration_: 0 is off, 1 was started by
// the command itself, and -1 was started from the processing dialog, to which control returns at
// the end. The velocities being compared are held beside that state until the calibration ends.
// Gain choices are written straight into settings_.process, and then the manager and the views are
// told.
const Enum<UNIT_TYPE> kMetresPerNs(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));
constexpr int kNewLineWindowCommand = 32793;

constexpr SGainLevel kGainLevels[12] = {
    {0.00, 0.50, 500.00},   {0.25, 1.00, 500.00},   {0.50, 1.50, 500.00},   {1.00, 2.00, 500.00},
    {2.00, 2.50, 500.00},   {4.00, 3.50, 500.00},   {6.00, 4.00, 500.00},   {8.00, 4.50, 1000.00},
    {12.00, 5.00, 1000.00}, {16.00, 5.50, 1000.00}, {24.00, 6.50, 1000.00}, {32.00, 10.00, 1000.00},
};

// Rounds to three decimals, so 0.1004 and 0.0996 both become 0.1 and count as the same velocity.
double Round3(double value) {
    return std::round(value * 1000.0) / 1000.0;
}

}  // namespace

// Levels count from 1, while the table counts from 0. Out-of-range levels are clamped, so 0 gives
// the first row and 13 the last.
SGainLevel GainLevelValues(int level) {
    return kGainLevels[std::clamp(level, 1, 12) - 1];
}

void CDRNDoc::StartCalibration() {
    SwitchCalibrationDisplay(true);
    calibration_ = 1;
    // calibratedVelocity_ is a bare number in metres per nanosecond, while velocityBefore_ keeps
    // its unit. Code reading the first must supply kMetresPerNs itself.
    calibratedVelocity_ = settings_.process.gprVelocity(kMetresPerNs);
    velocityBefore_ = settings_.process.gprVelocity;
    // Calibration is done on a cross-section.
    if (!host_->HasCrossSectionView(*this)) emit commandPosted(kNewLineWindowCommand);
}

void CDRNDoc::OnToolDataprocessing() {
    // The dialog takes what it ends with into the document itself; a return from calibration shows the
    // calibrated velocity (see StartCalibrationFromDialog and the end of calibration).
    host_->RunDataProcessing(*this, 0);
}

// The dialog's velocity can differ from the stored one, so both velocities and the state are
// overwritten after StartCalibration has set them from the settings. Calling it last would lose
// the -1 and with it the return to the dialog.
void CDRNDoc::StartCalibrationFromDialog(const SMeasure& velocity) {
    StartCalibration();
    calibration_ = -1;
    calibratedVelocity_ = velocity(kMetresPerNs);
    velocityBefore_ = velocity;
    UpdateAllViews(kHintCalibrationFromDialog, 0);
}

// Works as a toggle: the first call starts a calibration, the next one ends it. Ending asks about
// the new velocity only if it differs at three decimals and the main frame is not closing.
void CDRNDoc::OnToolHyperbolavelocitycalibration() {
    if (calibration_ == 0) {
        StartCalibration();
        UpdateAllViews(kHintCalibration, 0);
        return;
    }
    const bool closing = host_->MainFrameClosing();
    const double before = velocityBefore_(kMetresPerNs);
    if (closing || Round3(calibratedVelocity_) == Round3(before)) {
        SwitchCalibrationDisplay(false);
    } else {
        // Both velocities in the display unit per nanosecond.
        const Enum<UNIT_TYPE> distance = CMeasure::IsDistanceUnit(settings_.view.displayUnit)
                                             ? settings_.view.displayUnit
                                             : Enum<UNIT_TYPE>(UNIT_TYPE::METER);
        // A compound unit holds the numerator in the upper 16 bits and the denominator in the
        // lower ones, as in kMetresPerNs.
        const Enum<UNIT_TYPE> speed(int32_t(distance) << 16 | int32_t(UNIT_TYPE::NANOSECOND));
        const double shownBefore = SMeasure(before, kMetresPerNs)(speed);
        const double shownNew = SMeasure(calibratedVelocity_, kMetresPerNs)(speed);
        const std::string unit = CMeasure::UnitToString(speed);
        const std::string text = "Do you wish to change the velocity?\nCurrent velocity:\t" +
                                 NumberText::Fixed(shownBefore, 3) + " " + unit + "\nNew velocity:\t" +
                                 NumberText::Fixed(shownNew, 3) + " " + unit;
        const Ui::EBoxButton answer =
            Ask(text, Ui::EBoxIcon::kQuestion, Ui::kBoxYes | Ui::kBoxNo | Ui::kBoxCancel);
        // Any answer but Yes or No leaves the calibration running, with its display and state
        // untouched.
        if (answer != Ui::kBoxYes && answer != Ui::kBoxNo) return;
        SwitchCalibrationDisplay(false);
        // Only a calibration started by the command saves here. One from the dialog keeps the new
        // value in calibratedVelocity_ for the dialog to show.
        if (answer == Ui::kBoxYes && calibration_ == 1) {
            SProcessParams params = settings_.process;
            params.gprVelocity = SMeasure(shownNew, speed);
            SaveProcessParams(params);
        } else if (answer == Ui::kBoxNo) {
            // Puts the old velocity back, so that a reopened dialog does not show the rejected
            // one.
            calibratedVelocity_ = before;
        }
    }
    if (calibration_ == -1 && !closing) {
        // Back to the dialog the calibration came from, which decides the state again.
        calibration_ = 0;
        // The state is cleared before this call because the dialog may start another calibration
        // and set -1 again; clearing it afterwards would wipe that out.
        OnToolDataprocessing();
    } else {
        calibration_ = 0;
    }
    UpdateAllViews(kHintCalibration, 0);
}

void CDRNDoc::OnGridFileErrorPrompt() {
    if (Ask("JQL File errors.\nDo you want to edit and fix the JQL File?", Ui::EBoxIcon::kQuestion,
            Ui::kBoxYes | Ui::kBoxNo) != Ui::kBoxYes)
        return;
    host_->EditGridFile(*this);
}

// Returns true only once the settings node is gone, the file is saved and the document is closed.
// A refusal, a missing file or a failed save returns false with the document still open.
bool CDRNDoc::OnAdvancedfileoptionsRemovevadro() {
    if (Ask("This will reset all processing parameters back to default values including the local to GPS "
            "transformation. The transformation can only be re-done by reimporting the data into "
            "VADRO_Project. In order to remove Kordel processing, the file must be closed. Are you sure want "
            "to proceed?",
            Ui::EBoxIcon::kQuestion, Ui::kBoxYes | Ui::kBoxNo) != Ui::kBoxYes)
        return false;
    CJQLXmlFile* file = files_.File();
    if (!file) {
        Box("An error occurred.\nOperation aborted.\n", Ui::EBoxIcon::kCritical);
        return false;
    }
    file->PushPosition();
    file->GotoRootNode();
    // A file without this node is not an error: it is still saved and closed.
    if (file->GotoChildNode("VADRO_Mapper_Settings") == 1) file->RemoveCurrentNode();
    file->PopPosition();
    const int saved = host_->SaveGridFile(*file);
    if (saved != 0) return false;
    // The close must not write the settings back.
    settingsUnchanged_ = true;
    SetModifiedFlag(false);
    OnCloseDocument();
    return true;
}

// The index is remembered even before the document is ready, but is applied only when both ini_
// and mng_ are set.
void CDRNDoc::SetGainSelection(int index) {
    gainSelection_ = index;
    if (ini_ && mng_) ApplyGainSelection(index, host_->CrossSectionActive(*this));
}

void CDRNDoc::ApplyGainSelection(int index, bool crossSection) {
    SProcessParams& p = settings_.process;
    // Index 0 or below is mode 0, 1 to 12 pick a table row (mode 1), and anything above 12 takes
    // the user's values (mode 2).
    const int mode = index <= 0 ? 0 : index > 12 ? 2 : 1;
    if (crossSection) {
        p.gainMode = mode;
        // Modes 0 and 2 copy a whole structure over secGain, including its valid flag, so the
        // current flag is kept here and put back afterwards.
        const bool valid = p.secGain.valid;
        if (mode == 0) {
            p.secGain = p.secGainAuto;
        } else if (mode == 2) {
            p.secGain = p.secGainUser;
        } else {
            // The stored level counts from 0, but the lookup takes the index itself: index 5
            // stores level 4 and reads the row {2.00, 2.50, 500.00}.
            p.gainLevel = index - 1;
            const SGainLevel row = GainLevelValues(index);
            p.secGain.attenuation = row.attenuation;
            p.secGain.startGain = row.startGain;
            p.secGain.maxGain = row.maxGain;
        }
        p.secGain.valid = valid;
    } else {
        // Mode 0 changes only the mode here; the attenuation and gains keep their last values.
        p.ampEqMode = mode;
        if (mode == 2) {
            p.ampEqAttenuation = p.ampEqUserAttenuation;
            p.ampEqStartGain = p.ampEqUserStartGain;
            p.ampEqMaxGain = p.ampEqUserMaxGain;
        } else if (mode == 1) {
            p.ampEqLevel = index - 1;
            const SGainLevel row = GainLevelValues(index);
            p.ampEqAttenuation = row.attenuation;
            p.ampEqStartGain = row.startGain;
            p.ampEqMaxGain = row.maxGain;
        }
    }
    if (mng_) mng_->UpdateParameters();
    SaveAutoProcessingDlgOpen();
    settingsUnchanged_ = false;
    UpdateAllViews(crossSection ? kHintGainChangedInCrossSection : kHintGainChanged, 0);
}

}  // namespace Orlo::Kordel
