#pragma once
// The two stores of the slice viewer's settings record: the program's settings file, which holds the
// user's defaults (every read writes its value back, so a fresh file fills itself), and the grid file's
// node "VADRO_Mapper_Settings", which holds the grid's own settings and wins wherever it has a value.
// The readers ask the open grid, through SSettingsGrid, for what the stores do not hold (line counts,
// data bounds, line separation, greatest depth), so they run on a grid file without the windows.

#include <functional>
#include <string>

#include "apps/slice_viewer/slices/settings_records.h"
#include "gridfile/jql_xml_file.h"
#include "utils/core/units/measure.h"

namespace Orlo {
class CJqlSettingsBlock_V110;
}  // namespace Orlo

namespace Orlo::Kordel {

class ISettingsFile;

/// The grid file's node of the slice viewer's settings.
inline constexpr const char* kMapperSettingsNode = "VADRO_Mapper_Settings";

/// What the readers ask of the open grid; an empty function answers "unknown" (nothing changes).
struct SSettingsGrid {
    int xLines = 0;
    int yLines = 0;
    /// The data bounds of the chosen line set for a data-limit type (0 to 2).
    std::function<bool(SRectMeasure& bounds, int type)> dataBounds;
    /// The mean distance between neighbouring lines of the chosen line set.
    std::function<bool(SMeasure& separation)> averageLineSeparation;
    /// The processed lines' greatest depth for a velocity.
    std::function<SMeasure(const SMeasure& velocity)> maxDepth;
    /// The slice gain read from the grid is complete: the processed lines need not compute it.
    std::function<void()> sliceAutoGainDone;
};

/// Fills the view settings and the cross-section gain fields from the program's settings file; the
/// longest grid-file name the plan view prints goes to `maxNameLength`.
void LoadViewSettingsFromIni(ISettingsFile& ini, SDRNSettings& settings, const SSettingsGrid& grid,
                             int& maxNameLength);
/// Fills the processing parameters from the program's settings file; false (nothing read) without the
/// grid's acquisition settings, whose step-size unit becomes metres when it is not a distance.
bool LoadProcessParamsFromIni(ISettingsFile& ini, SDRNSettings& settings, const SSettingsGrid& grid,
                              CJqlSettingsBlock_V110* acquisition);
/// Replaces view settings by the grid file's; true when "General", "Slice" or "Cross-Section" exists.
/// An automatic line gain with a start gain of 0 is marked to be computed; `settingsUnchanged` is cleared
/// when its values were missing from the file.
bool LoadViewSettingsFromGrid(CJQLXmlFile& file, SDRNSettings& settings, const SSettingsGrid& grid,
                              bool& settingsUnchanged);
/// Replaces processing parameters by the grid file's; true when "Processing" exists with a velocity
/// other than 0.
bool LoadProcessParamsFromGrid(CJQLXmlFile& file, SDRNSettings& settings, const SSettingsGrid& grid,
                               const CJqlSettingsBlock_V110* acquisition);
/// Rewrites "General", "Slice" and "Cross-Section" in memory, noting `author` as the modifier.
void WriteViewSettingsToGrid(CJQLXmlFile& file, const SDRNSettings& settings, SCreatedBy author);
/// Rewrites "Processing" in memory, noting `author` as the modifier.
void WriteProcessParamsToGrid(CJQLXmlFile& file, const SDRNSettings& settings, SCreatedBy author);
/// Takes back the author record that the last write put into the settings node (its last ModifiedBy, or
/// the CreatedBy it made), so that a save that failed leaves no record of a change that was not saved.
void ForgetLastAuthorNote(CJQLXmlFile& file);
/// The slice thickness one quarter wavelength-ish for the nominal frequency: 25 / MHz metres. False
/// (nothing changed) without a block or a positive frequency.
bool CalculateOptimumSliceThickness(SDRNSettings& settings, const CJqlSettingsBlock_V110* acquisition);

/// A colour-map name as the stores may hold it: a bare "*.cmp" file name; anything else (a folder part,
/// "..", another suffix) gives `fallback`, so a grid file from elsewhere cannot point outside the
/// colour-map folder.
std::string SafeColourMapName(const std::string& name, const std::string& fallback);

}  // namespace Orlo::Kordel
