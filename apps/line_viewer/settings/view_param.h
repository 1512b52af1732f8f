#pragma once
// How one line is shown in the line viewer: the settings block (display unit, colours, axes, limits,
// velocity, wiggle traces, title, legend, font, colour map) and the processing section (display gain
// and filters with their stored parameter sets). Each setting is named by its key in the per-line
// settings file. The block is copied whole; the section owns its texts and lists.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/line_viewer/core/box_request.h"
#include "apps/viewer_common/linefiles/hd_file.h"
#include "apps/viewer_common/paint/log_font.h"
#include "utils/core/units/measure.h"

namespace Orlo {
class INIAccess;
}

namespace Trevan {

class IDisplaySource;

/// The three axes, in the order of every per-axis array.
enum EViewAxis : int { kAxisPosition = 0, kAxisTime = 1, kAxisDepth = 2 };
inline constexpr int kAxisCount = 3;
/// The axes' names as the settings keys spell them.
inline constexpr std::array<const char*, kAxisCount> kAxisNames{"Position", "Time (ns)", "Depth"};

inline constexpr int kLegendItems = 12;
/// The legend items' names, which are also their keys.
inline constexpr std::array<const char*, kLegendItems> kLegendNames{
    "Title",
    "Project File & Line",
    "Line",
    "Collection Date",
    "Center Frequency",
    "Velocity",
    "Gain/Filter Parameters (i.e. Dewow, Gain..)",
    "Sensitivity and Contrast",
    "Color Bar",
    "Palette",
    "GPS",
    "Background Subtraction"};

/// Longest texts the block holds (a longer one read from a file is cut).
inline constexpr std::size_t kMaxTitleChars = 34;
inline constexpr std::size_t kMaxUserTitleChars = 49;
inline constexpr std::size_t kMaxColourMapChars = 259;

struct SLegendItem {
    bool shown = false;
    int order = 0;
    bool operator==(const SLegendItem&) const = default;
};

/// The settings block. Colours are red + green x 256 + blue x 65536.
struct SViewParamSettings {
    Orlo::Enum<Orlo::UNIT_TYPE> unitOfMeasure = Orlo::UNIT_TYPE::METER;
    uint32_t cursorColor = 0;
    uint32_t gridColor = 0;
    uint32_t wiggleColor = 0;
    uint32_t scaleColor = 0;
    std::array<bool, kAxisCount> enableAxis{};
    std::array<std::string, kAxisCount> title;
    std::array<int, kAxisCount> incDecimals{};
    std::array<Orlo::SMeasure, kAxisCount> inc;
    bool defaultTitle = false;
    std::array<bool, kAxisCount> autoInc{};
    std::array<bool, kAxisCount> enableGrid{};
    int currentTab = 0;
    int contrast = 0;
    int sensitivity = 0;
    int startLimit = 0;              ///< 0 zero, 1 first sample, 2 user time, 3 user depth, 4 user elevation
    int endLimit = 0;                ///< 0 last sample, 1 user time, 2 user depth, 3 user elevation
    Orlo::S2DMeasure depthRange;     ///< x DepthStart, y DepthLimit, in the display unit
    Orlo::S2DMeasure timeRange;      ///< x TimeStart, y TimeLimit, ns (the unit is not used)
    Orlo::SMeasure currentVelocity;  ///< a length per ns
    bool interpolationMode = false;
    bool bipolarMode = false;
    bool syncViewEntry = false;
    bool scaleDisplay = false;
    bool legendDisplay = false;
    bool gridLinesDisplay = false;
    bool velocityAnalysisLine = false;
    double timeShift = 0;  ///< samples
    Orlo::SMeasure datumStart;
    Orlo::S2DMeasure elevationRange;  ///< x the line's highest elevation, y DatumLimit
    double minVelocity = 0;           ///< m/ns
    double maxVelocity = 0;           ///< m/ns
    bool showFiducials = false;
    bool showFiducialText = false;
    bool skipTraces = false;
    double wiggleTraceFactor = 0;
    int wiggleTraceShade = 0;  ///< 0 left, 1 right, 2 none
    bool wiggleTrace = false;
    bool colorMap = false;
    int8_t titleOption = 0;  ///< 0 none, 1 project file and line, 2 line, 3 the user's title
    std::string userTitle;
    bool disableTips = false;
    int maxSamples = 0;
    int maxTraces = 0;
    bool fitView = false;
    bool reverseData = false;
    bool reverseChanged = false;
    int reserved = 0;  ///< 50 after every load; copied and compared only
    std::array<SLegendItem, kLegendItems> legend{};
    Orlo::SLogFont font;
    std::string colourMap;
};

/// One process of the display chain with its parameter sets: the stored ones, then one copy of the
/// process's default set (two for "SECCGN"). The mode selects a set (see GetProcessingRows).
struct SProcessEntry {
    std::string code;
    std::vector<std::string> params;
    int mode = 0;
};

struct SProcessingSection {
    std::string gpsConfiguration;
    std::string gpsFormat;
    int gpsNumber = 0;
    uint8_t gpsFlag = 0;
    int dewow = 0;
    bool backgroundSubtraction = false;
    bool migration = false;
    bool envelope = false;
    std::string processEntry;     ///< the current gain's code, or "None"
    Orlo::SMeasure topoVelocity;  ///< a length per ns
    int32_t topoSamples = -1;
    bool applyTopo = false;
    bool processingChanged = false;
    int32_t groundZeroSample = 0;
    std::vector<SProcessEntry> entries;
};

/// Where the settings files are and how the user is told of their problems.
struct SViewFileContext {
    Orlo::INIAccess* ini = nullptr;
    std::filesystem::path programIni;  ///< "VQ_Trevan.ini", the defaults
    std::filesystem::path dataFolder;  ///< the program's folder, holding "COLMAP"
    BoxShower boxes;                   ///< none: no box is shown
    /// What a line's view says of a colour map it cannot use (missing, unreadable, too large): the
    /// program's own boxes, so that the user learns why the section is not drawn with it; none: `boxes`.
    BoxShower mapBoxes;
};

class CViewParam {
public:
    CViewParam();
    ~CViewParam();
    CViewParam(const CViewParam&) = default;
    CViewParam& operator=(const CViewParam&) = default;

    SViewParamSettings settings;
    SProcessingSection processing;

    /// Copies the source into the target; without `copyAll` the target keeps its own line's ranges
    /// (depth, time, elevation, DatumStart, TopoSamples, GroundZeroSample). ReverseChanged tells
    /// whether Reverse Data differed.
    static void Assign(CViewParam& target, const CViewParam& source, bool copyAll);
    /// 1 when the settings blocks differ as the user would see it, else 0 (CurrentTab, Time Shift and
    /// the processing section are not compared).
    static int IsDifferent(const CViewParam& a, const CViewParam& b);

    /// Reads the settings block from `file` (the program INI when it is empty or does not exist; the
    /// answer is then true). With `takeUnit` the display unit becomes `unit` and the special titles of
    /// CMP lines are set without reading.
    bool Load(const SViewFileContext& context, const std::string& file, IDisplaySource* source,
              Orlo::Enum<Orlo::UNIT_TYPE> unit, bool takeUnit);
    /// Reads the processing section from `file` (a missing one, or one without [General], is first made
    /// a copy of the program INI); an empty name reads the file the INI access targets. Answers 1.
    int LoadProcessing(const SViewFileContext& context, const std::string& file, IDisplaySource* source);
    /// Writes the settings block to `file` (empty: the program INI, without the Topo Data section).
    int Save(const SViewFileContext& context, const std::string& file) const;
    /// Writes the processing section to `file` (empty: the program INI).
    void SaveProcessing(const SViewFileContext& context, const std::string& file);

    /// Fills the target's limits from the source's modes and user values (no source: the target's
    /// own); true when the requested top lies beyond the end of the data.
    static bool ComputeLimits(const SHDHeader& header, CViewParam& target,
                              const CViewParam* source = nullptr);
    /// Samples a trace needs with topography and, with `groundZero`, the ground-zero sample and limits.
    static void ComputeTopoSamples(CViewParam& target, const SHDHeader& header, bool groundZero);
    /// The generated title of one axis (nothing without a source or header).
    static void BuildAxisTitles(int axis, const IDisplaySource* source, CViewParam& target);
};

/// The colour map of a line whose settings name none, and the one drawn with when the named one is refused.
inline constexpr const char* kDefaultColourMapName = "bone.cmp";
/// True for a bare ".cmp" name: a colour-map name from a settings file names a file in the program's
/// colour-map folder and nothing else.
bool IsBareColourMapName(const std::string& name);

/// Writes the section to the file the INI access targets now. Answers 1.
int SaveProcessingSection(Orlo::INIAccess& ini, SProcessingSection& section);
/// Writes the section to the program INI.
void SaveProcessingDefaults(const SViewFileContext& context, SProcessingSection& section);

void AssignProcessingSection(SProcessingSection& target, const SProcessingSection& source);
SProcessingSection CopyProcessingSection(const SProcessingSection& source);
bool ProcessingSectionDiffers(const SProcessingSection& a, const SProcessingSection& b);
void ResetProcessingSection(SProcessingSection& section);

/// Fills `rows` with the current gain's choices ("Auto" for "SECCGN", 1 .. K-1, "Default", "User") and
/// answers the row its mode selects, -1 when the gain has no entry.
int GetProcessingRows(std::vector<std::string>& rows, const SProcessingSection& section);
/// The mode that row `row` of GetProcessingRows stands for.
int ClampGainParamIndex(const SProcessingSection& section, int row);
/// Built-in preset n (from 1) of a gain in the file's form; empty for any other n or process.
std::string GetGainPreset(const std::string& code, int n);

// The processing-entry table. A null code means the current gain (Process_Entry).
/// Stored parameter sets of the entry (its list less the default copies); -1 without an entry.
int GetGainParamCount(const char* code, const SProcessingSection& section);
int GetProcessEntryMode(const char* code, const SProcessingSection& section);
/// Marks the section changed and sets the current gain's mode; false when it has no entry.
bool SetGainEntryMode(SProcessingSection& section, int mode);
/// The set at `index` (-1: the one the mode selects); empty when there is none.
std::string GetProcessEntryParam(const SProcessingSection& section, const std::string& code, int index);
/// Stores the text as the set the entry's mode selects; false when there is no such entry or set, or
/// when no code is given and the current gain is "None".
bool SetSelectedEntryParam(const std::string& text, const char* code, SProcessingSection& section);
/// Sets the set at `index` and makes it the mode; an entry not there yet is made from `list`.
bool SetProcessEntryParam(SProcessingSection& section, const std::string& code,
                          const std::vector<std::string>& list, int index);

// Conversions of the limits (times ns, depths m), with topography by the parameters' Apply_Topo.
double SampleToDisplayTime(double sample, const CViewParam& params, const SHDHeader& header);
double SampleToDisplayDepth(double sample, const CViewParam& params, const SHDHeader& header);
double TimeToDisplayDepth(double time, const CViewParam& params, const SHDHeader& header);
double DepthToDisplayTime(double depth, const CViewParam& params, const SHDHeader& header);

}  // namespace Trevan
