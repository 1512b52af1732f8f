// Reading and writing the view parameters in a line's settings file and in the program INI, which holds
// the same keys as defaults. Every read writes its value back (the INI access's rule), so a load leaves
// every key it read in the file; the writes of one load or save are gathered into one save.

#include <strings.h>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "apps/line_viewer/settings/display_source.h"
#include "apps/line_viewer/settings/view_param.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "legacy_chain/declaration_param.h"
#include "legacy_chain/process_toolbox.h"
#include "project/line_data/line_velocity.h"
#include "utils/core/file_type.h"
#include "utils/core/units/number_text.h"
#include "utils/files/path_lookup.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/gpr/gpr_desati.h"
#include "utils/gps/gps_format.h"

namespace Trevan {

namespace {

namespace fs = std::filesystem;
using Orlo::CMeasure;
using Orlo::UNIT_TYPE;
namespace DeSaTi = Orlo::GPRDeSaTi;

// The section names are shared by the reading and the writing code below. A changed spelling makes
// existing files fall back to the built-in defaults for that section.
constexpr const char* kGeneral = "General";
constexpr const char* kAxes = "Axes";
constexpr const char* kVelocity = "Velocity";
constexpr const char* kDataView = "Data View";
constexpr const char* kTopoData = "Topo Data";
constexpr const char* kProcessing = "Processing";
constexpr const char* kDefaults = "DEFAULTS";
/// Parameter sets keep their line ends as these three characters in the file.
constexpr std::string_view kSeparator = "\"!\"";
constexpr const char* kDefaultColourMap = kDefaultColourMapName;
constexpr const char* kDefaultGpsConfiguration =
    "1,1,2,5,0,23,1,1,2,\", \",\"Lat: \",\"Long: \",\"E: \",\"N: \",\"Z: \"";
// Each text is number, blank, unit, the form Load splits at the first blank. The digits after the
// point also set how many decimals the increment is written back with.
constexpr std::array<const char*, kAxisCount> kDefaultIncrements{".2 m", "2 ns", ".5 m"};
// Entry i belongs to key i of kLegendNames, so both lists must keep the same order. {true, 1}
// becomes the default text "Y 1", {false, 2} becomes "N 2".
constexpr std::array<SLegendItem, kLegendItems> kDefaultLegend{{{true, 1},
                                                                {false, 2},
                                                                {false, 3},
                                                                {true, 4},
                                                                {true, 5},
                                                                {false, 6},
                                                                {true, 7},
                                                                {false, 8},
                                                                {false, 9},
                                                                {false, 10},
                                                                {false, 11},
                                                                {true, 12}}};

/// "%.*f" without the process locale.
std::string Fixed(double value, int decimals) {
    // The largest double has 309 digits before the point, so 512 characters leave room for the
    // decimals used here. to_chars adds no terminator, hence the string is built up to r.ptr; a
    // text that does not fit comes back as "0".
    char text[512];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(text, r.ptr) : std::string("0");
}

std::string UnitName(Orlo::Enum<UNIT_TYPE> unit) {
    return CMeasure::UnitToString(unit);
}

std::string Cut(std::string text, std::size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

// Takes the number at the front of texts such as "0.5 m"; the callers work out the unit
// separately.
double Leading(const std::string& text) {
    return Orlo::NumberText::ToDouble(text);
}

std::string Replace(std::string text, std::string_view from, std::string_view to) {
    // The position moves past the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, since an empty text is found at every position and
    // the loop would keep inserting.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

/// The length unit a stored length names: metres when the text holds an "m", else feet.
Orlo::Enum<UNIT_TYPE> MetresOrFeet(const std::string& text) {
    // "5 m" gives metres; "5 ft" and a bare "5" give feet. Only the small letter counts, unlike
    // the test for Topo_Velocity in LoadProcessing.
    return text.find('m') != std::string::npos ? UNIT_TYPE::METER : UNIT_TYPE::FOOT;
}

void Show(const SViewFileContext& context, const std::string& text) {
    // Without a box shower the message is dropped and the caller carries on with its fallback.
    if (context.boxes) context.boxes(SBox{text, "", EBoxIcon::kInformation});
}

// Takes the packed colour apart from the low byte up: 255 gives "255,0,0" and 16711680 gives
// "0,0,255". Bits above the third byte are ignored.
std::string ColourText(uint32_t colour) {
    return std::to_string(colour & 0xFFu) + "," + std::to_string((colour >> 8) & 0xFFu) + "," +
           std::to_string((colour >> 16) & 0xFFu);
}

bool SameCode(const std::string& a, const char* b) {
    return ::strcasecmp(a.c_str(), b) == 0;
}

/// A background-subtraction width as the file keeps it: metres, "%f"; "0" is off. A set from another
/// writer is taken leniently: a trailing separator is dropped, "WINDOW=n" (traces) becomes the width
/// that gives n traces back, any other text the whole line.
std::string BackgroundWidthOf(std::string text, const SHDHeader* header) {
    // Separators go first, because one left behind the number would fail the test for a plain
    // number below and turn a given width into the whole line.
    while (text.size() >= kSeparator.size() &&
           text.compare(text.size() - kSeparator.size(), kSeparator.size(), kSeparator) == 0)
        text.resize(text.size() - kSeparator.size());
    // The step's sign is dropped so that the width stays positive. Without a header the step is 0.
    const double step = header ? std::fabs(header->stepSize.Meters()) : 0;
    std::size_t used = 0;
    const double number = Orlo::NumberText::ToDouble(text, &used);
    // A number counts only when nothing but blanks follows it. Every spelling of zero, such as
    // "0.0", becomes exactly "0", because LoadProcessing compares with that text to tell whether
    // the subtraction is on.
    if (used > 0 && text.find_first_not_of(" \t\r\n", used) == std::string::npos)
        return number == 0 ? std::string("0") : Fixed(number, 6);
    // n traces span n - 1 steps: "WINDOW=5" with a step of 0.1 m gives 4 x 0.1 + 0.000001 =
    // "0.400001". The small addition keeps a division by the step from ending just below 4 and
    // losing a trace when it is cut to a whole number.
    if (::strncasecmp(text.c_str(), "WINDOW=", 7) == 0) {
        std::size_t digits = 0;
        const long long window = Orlo::NumberText::ToInteger(std::string_view(text).substr(7), &digits);
        // "WINDOW=" without digits falls through to the whole line.
        if (digits > 0) return Fixed(double(window - 1) * step + 1e-6, 6);
    }
    // The whole line is computed the same way: 101 traces at 0.1 m give "10.000001".
    const double traces = header ? double(header->numberOfTraces) : 1;
    return Fixed(step * (traces - 1) + 1e-6, 6);
}

/// The process's default parameter set from its declarations.
std::string DefaultSetOf(CCdpProcessToolbox& toolbox, uint32_t uid, const std::string& code) {
    // The background subtraction is stored as one width in metres and not as a set of declared
    // values, so its default is plain "off".
    if (SameCode(code, "BGSUB@")) return "0";
    std::string set;
    // Declarations are asked for by index until an empty one ends the list. Each value gets its
    // own line end, the last one too, so the values 5 and 2 give "5\n2\n"; a process without
    // values gives an empty set.
    for (int i = 0;; ++i) {
        const std::string declaration = toolbox.GetDeclaration(uid, i);
        if (declaration.empty()) break;
        CDeclarationParam param;
        param.SetDefStr(declaration.c_str());
        param.SetToDefault();
        // A declaration the parser refuses gives no value: an empty line in its place would be stored
        // as the separator alone, which a settings reader takes for a quoted value and strips.
        if (const char* value = param.GetVal(true)) set += std::string(value) + "\n";
    }
    return set;
}

bool CopyProgramIni(const SViewFileContext& context, const fs::path& file, std::error_code& error) {
    std::ifstream in(context.programIni, std::ios::binary);
    if (!in) {
        // The stream reports no error code of its own, and the caller shows error.message() to the
        // user, so one is set here.
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    // The defaults are read completely before the target is written, and in binary, so line ends
    // are copied unchanged. The atomic write keeps a failed copy from leaving half a settings
    // file.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return Orlo::WriteFileAtomically(file, bytes, &error);
}

}  // namespace

// Files come with projects from elsewhere: a name that reaches outside the folder is not followed.
bool IsBareColourMapName(const std::string& name) {
    // Both kinds of slash are refused on every platform, because a settings file may have been
    // written on another one.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." || name == "..")
        return false;
    // The name needs at least one character before the extension: ".cmp" alone is refused, "a.cmp"
    // and "Jet.CMP" pass.
    return name.size() > 4 && ::strcasecmp(name.c_str() + name.size() - 4, ".cmp") == 0;
}

// Call this before LoadProcessing, which uses the defaultTitle flag and the limit modes read here.
// Within the load the velocity comes before the limits, since depths and times are converted with
// it. The INI access must be set; the source may be null, and then the limits that need a header
// are not touched.
bool CViewParam::Load(const SViewFileContext& context, const std::string& file, IDisplaySource* source,
                      Orlo::Enum<UNIT_TYPE> unit, bool takeUnit) {
    Orlo::INIAccess& ini = *context.ini;
    SViewParamSettings& s = settings;
    const SHDHeader* header = source ? source->GetSourceLineHDHeader() : nullptr;
    std::error_code error;
    // The error-code form of exists does not throw: a path that cannot be examined counts as
    // missing and the program INI is read instead.
    const bool fromDefaults = file.empty() || !fs::exists(file, error);
    Orlo::INIAccess::CWriteBatch batch(ini);
    ini.Initialize(fromDefaults ? context.programIni.string() : file, true);

    s.cursorColor = Orlo::ParseColourTriplet(ini.ReadIni(kGeneral, "Cursor_Color", "255,0,0"));
    s.gridColor = Orlo::ParseColourTriplet(ini.ReadIni(kGeneral, "Grid_Color", "0,0,0"));
    s.wiggleColor = Orlo::ParseColourTriplet(ini.ReadIni(kGeneral, "Wiggle_Color", "0,0,255"));
    s.scaleColor = Orlo::ParseColourTriplet(ini.ReadIni(kGeneral, "Scale_Color", "0,0,0"));
    s.sensitivity = ini.ReadIni(kGeneral, "Sensitivity", 100);
    s.contrast = ini.ReadIni(kGeneral, "Contrast", 0);

    // These three flags steer the special cases below: map, titles, axes, velocity and datum.
    // Without a source or header they are false and the line is treated as an ordinary one.
    const bool velocityAnalysis = source && source->GetSourceLineHeaderFlag();
    const bool cmpSurvey = header && header->cmpSurvey;
    const bool topoShifted = header && header->topographyShifted;
    std::string map =
        velocityAnalysis ? std::string("jet.cmp") : ini.ReadIni(kGeneral, "Colour_Map", kDefaultColourMap);
    const fs::path mapPath = context.dataFolder / "COLMAP" / map;
    // The name is tested before the disk is, so a name with a path in it is not looked up at all.
    // The comparison ignores case because the stored name may differ from the file's in case.
    if (!IsBareColourMapName(map) || !Orlo::ExistsIgnoringCase(mapPath)) {
        Show(context,
             "File does not exist:\n" + mapPath.string() + "\n\nDefaulting to \"" + kDefaultColourMap + "\"");
        map = kDefaultColourMap;
    }
    s.colourMap = Cut(map, kMaxColourMapChars);

    s.interpolationMode = ini.ReadLogical(kGeneral, "Interpolation_Mode", 1);
    s.bipolarMode = ini.ReadLogical(kGeneral, "Bipolar_Mode", 1);
    s.legendDisplay = ini.ReadLogical(kAxes, "Legend_Display", 1);
    s.scaleDisplay = ini.ReadLogical(kAxes, "Scale_Display", 1);
    s.gridLinesDisplay = ini.ReadLogical(kAxes, "GridLines_Display", 0);
    s.minVelocity = ini.ReadIni(kVelocity, "Min_Velocity_M/NS", 0.001);
    s.maxVelocity = ini.ReadIni(kVelocity, "Max_Velocity_M/NS", 0.3);
    s.showFiducials = ini.ReadLogical(kGeneral, "Show_Fiducials", 1);
    s.showFiducialText = ini.ReadLogical(kGeneral, "Show_Fiducial_Text", 1);
    s.wiggleTraceFactor = ini.ReadIni(kGeneral, "Wiggle_Trace_Factor", 1.5);
    s.wiggleTraceShade = ini.ReadIni(kGeneral, "Wiggle_Trace_Shade", 2);
    s.wiggleTrace = ini.ReadLogical(kGeneral, "Wiggle_Trace", 0);
    s.skipTraces = ini.ReadLogical(kGeneral, "Skip_Traces", 1);
    // A value outside 0 to 2 becomes 2, no shading, which is also the default for a missing key.
    if (s.wiggleTraceShade < 0 || s.wiggleTraceShade > 2) s.wiggleTraceShade = 2;
    s.colorMap = ini.ReadLogical(kGeneral, "ColorMap", 1);
    s.defaultTitle = ini.ReadLogical(kAxes, "DefaultTitle", 1);

    for (int axis = 0; axis < kAxisCount; ++axis) {
        const std::string name = kAxisNames[axis];
        s.autoInc[axis] = ini.ReadLogical(kAxes, "AUTOINC_" + name, 1);
        s.enableGrid[axis] = ini.ReadLogical(kAxes, "EnableGrid_" + name, 1);
        s.enableAxis[axis] = ini.ReadLogical(kAxes, "EnableAxis_" + name, 1);
        const std::string key = "Title" + name;
        std::string title;
        // The special title replaces the axis name as the default. When it is read, a title stored
        // in the file still wins; velocity analysis goes before CMP if both hold.
        if (axis == kAxisPosition && (velocityAnalysis || cmpSurvey)) {
            const char* special = velocityAnalysis ? "Velocity" : "Ant.";
            title = takeUnit ? std::string(special) : ini.ReadIni(kAxes, key, special);
        } else if (axis == kAxisDepth && topoShifted) {
            // With shifted topography the vertical axis shows elevations, so only the default
            // title changes; a stored one is kept.
            title = ini.ReadIni(kAxes, key, "Elevation");
        } else {
            title = ini.ReadIni(kAxes, key, name);
        }
        s.title[axis] = Cut(title, kMaxTitleChars);
        const std::string inc = ini.ReadIni(kAxes, "Inc" + name, kDefaultIncrements[axis]);
        // "2 ns" splits at 1 into "2" and "ns". Without a blank the position is npos, so the whole
        // text is the number and the unit is NONE.
        const std::size_t blank = inc.find(' ');
        const std::string number = inc.substr(0, blank);
        s.inc[axis].value = Leading(number);
        // Save uses this count as a precision, so a negative answer is raised to 0.
        s.incDecimals[axis] = std::max(0, Orlo::CountDecimals(number));
        s.inc[axis].units = blank == std::string::npos ? Orlo::Enum<UNIT_TYPE>(UNIT_TYPE::NONE)
                                                       : CMeasure::StringToUnit(inc.substr(blank + 1), false);
    }

    s.velocityAnalysisLine = velocityAnalysis;
    // Done after the reads, so it overrides whatever the file says: these lines show no depth
    // axis.
    if (velocityAnalysis || cmpSurvey) s.enableAxis[kAxisDepth] = s.enableGrid[kAxisDepth] = false;
    // The time and depth grids are not both drawn; depth wins. This must follow the line above, or
    // a CMP line with both grids set would lose its time grid as well.
    if (s.enableGrid[kAxisTime] && s.enableGrid[kAxisDepth]) s.enableGrid[kAxisTime] = false;
    s.syncViewEntry = ini.ReadLogical(kGeneral, "SyncViewEntry", 0);
    // Set before the limits, because the elevations are converted to this unit. Without `takeUnit`
    // the block keeps the unit it already had.
    if (takeUnit) s.unitOfMeasure = unit;
    s.minVelocity = std::clamp(s.minVelocity, 0.001, 0.3);
    s.maxVelocity = std::clamp(s.maxVelocity, 0.001, 0.3);

    const std::string velocity = ini.ReadIni(kVelocity, "Current_Velocity", Fixed(0.1, 3) + " m");
    // Read as every program of the suite reads it, and shown in the unit it was stored in: feet keep the
    // number as stored.
    if (const std::optional<double> metres = Orlo::LineVelocity_m_ns(velocity); !metres)
        s.currentVelocity.Set(Orlo::kDefaultLineVelocity_m_ns, UNIT_TYPE::METER);
    else if (Orlo::LineVelocityInFeet(velocity))
        s.currentVelocity.Set(Leading(velocity), UNIT_TYPE::FOOT);
    else
        s.currentVelocity.Set(*metres, UNIT_TYPE::METER);
    // Data already shifted for topography brings the velocity in its header, which replaces the
    // one from the file. It still passes through the range check below.
    if (topoShifted) s.currentVelocity = header->topographyVelocity;
    // The comparison is made in metres and a corrected velocity is stored in metres, even if it
    // was read in feet: 1 ft is 0.3048 m, which is above a maximum of 0.3 and becomes 0.3 m.
    if (s.currentVelocity.Meters() < s.minVelocity)
        s.currentVelocity.Set(s.minVelocity, UNIT_TYPE::METER);
    else if (s.currentVelocity.Meters() > s.maxVelocity)
        s.currentVelocity.Set(s.maxVelocity, UNIT_TYPE::METER);

    s.font = ini.GetFontDescription();
    s.currentTab = ini.ReadIni(kGeneral, "CurrentTab", 0);
    s.titleOption = static_cast<int8_t>(ini.ReadIni(kGeneral, "TitleOption", 2));
    s.userTitle = Cut(ini.ReadIni(kGeneral, "UserTitle", "GPR File"), kMaxUserTitleChars);
    s.endLimit = ini.ReadIni(kGeneral, "EndLimit", 0);
    s.startLimit = ini.ReadIni(kGeneral, "StartLimit", 0);
    s.disableTips = ini.ReadLogical(kGeneral, "DisableTips", 0);
    s.timeShift = ini.ReadIni(kGeneral, "Time Shift", 0.0);
    // Applied before the header's time zero is read below, so the limits are worked out with
    // whatever the shift changed there. Zero and negative shifts are not passed on.
    if (s.timeShift > 0 && source) source->ApplyTimeZeroShift(s.timeShift);

    if (header) {
        // The limits as stored, with the line's own time zero and separation and the velocity as read.
        const double t0 = header->timeZeroPoint;
        const double a = header->antennaSeparation.Meters();
        const double dt = header->sampleInterval;
        const double v = s.currentVelocity.Meters();
        const double points = header->pointsPerTrace;
        s.elevationRange = CMeasure::ConvertTo(header->elevationRange, s.unitOfMeasure);
        // Shifted data takes its datum and elevations from the header; the stored datum keys are
        // not read.
        if (topoShifted) {
            s.datumStart.Set(header->datum, header->stepSize.units);
        } else {
            // The lower elevation is the header's y less the depth at the end of the trace: y =
            // 100 m and a depth of 8 m give 92 m.
            const double bottom = DeSaTi::SampleIdx2Depth(points, v, a, dt, t0);
            s.elevationRange.y -= Orlo::Convert(bottom, UNIT_TYPE::METER, s.elevationRange.units);
            // The program INI is not asked for the datum: a read writes its value back, which
            // would leave one line's elevations among the defaults of all lines.
            if (fromDefaults) {
                s.datumStart.Set(-1, UNIT_TYPE::METER);
            } else {
                s.datumStart.Set(ini.ReadIni(kTopoData, "DatumStart",
                                             Fixed(s.elevationRange.x, 3) + " " + UnitName(s.unitOfMeasure)));
                s.elevationRange.SetY(
                    ini.ReadIni(kTopoData, "DatumLimit",
                                Fixed(s.elevationRange.y, 3) + " " + UnitName(s.elevationRange.units)));
            }
            if (s.elevationRange.units == UNIT_TYPE::NONE) s.elevationRange.units = UNIT_TYPE::METER;
        }
        // The unit the depth range had before this load. Modes 1 and 2 compute depths in metres
        // and convert them to it, while mode 3 takes the unit from the stored text.
        const auto depthUnit = s.depthRange.units;
        // Mode 4, the user's elevation, has no case of its own, as DatumStart was already read
        // above; it and unknown modes leave both ranges' starts as they were.
        switch (s.startLimit) {
            case 0:
                s.timeRange.x = 0;
                s.depthRange.x = 0;
                break;
            case 1:
                // The time of sample index 0: with t0 = 11 and dt = 0.4 ns it is (1 - 11) x 0.4 =
                // -4 ns, so samples before time zero are shown too. The datum start is moved by
                // the matching depth.
                s.timeRange.x = (1 - t0) * dt;
                s.depthRange.x =
                    Orlo::Convert(DeSaTi::SampleIdx2Depth(0, v, a, dt, t0), UNIT_TYPE::METER, depthUnit);
                s.datumStart.Set(
                    s.elevationRange.x - Orlo::Convert(s.depthRange.x, depthUnit, s.elevationRange.units),
                    s.elevationRange.units);
                break;
            case 2: {
                s.timeRange.x = Leading(ini.ReadIni(kGeneral, "TimeStart", "0"));
                // Sample indices count from 0 but t0 counts from 1, hence the - 1: 4 ns with dt =
                // 0.4 and t0 = 11 gives 10 + 11 - 1 = 20. A start before time zero has its depth
                // held at 0.
                const double sample = std::trunc(s.timeRange.x / dt + t0 - 1);
                const double depth = DeSaTi::SampleIdx2Depth(sample, v, a, dt, t0);
                s.depthRange.x = std::max(0.0, Orlo::Convert(depth, UNIT_TYPE::METER, depthUnit));
                break;
            }
            case 3: {
                const std::string text = ini.ReadIni(kGeneral, "DepthStart", "0 m");
                s.depthRange.SetX(Leading(text), MetresOrFeet(text));
                const double metres = s.depthRange.X(UNIT_TYPE::METER);
                // The reverse of mode 2: depth to whole sample, then to time. Index 20 with t0 =
                // 11 and dt = 0.4 gives (20 + 1 - 11) x 0.4 = 4 ns.
                s.timeRange.x = (std::trunc(DeSaTi::Depth2SampleIdx(metres, v, a, dt, t0)) + 1 - t0) * dt;
                break;
            }
            default:
                break;
        }
        // The last sample's time plus half an interval. With 501 points, t0 = 11 and dt = 0.4 this
        // is 196.2 ns, which converts back to index 500.5 and is cut to 500, the last one; the
        // half keeps rounding to three decimals from losing that sample.
        const double endTime = ((points - 1) + 1 - t0) * dt + dt / 2;
        // Just the value the user chose is read. The other end values are left for ComputeLimits,
        // which LoadProcessing calls once the topography is known.
        if (s.endLimit == 1) {
            s.timeRange.y = Leading(ini.ReadIni(kGeneral, "TimeLimit", Fixed(endTime, 3)));
        } else if (s.endLimit == 2) {
            const std::string text = ini.ReadIni(
                kGeneral, "DepthLimit", Fixed(DeSaTi::SampleIdx2Depth(points, v, a, dt, t0), 3) + " m");
            s.depthRange.SetY(Leading(text), MetresOrFeet(text));
        }
    }

    for (int i = 0; i < kLegendItems; ++i) {
        const SLegendItem& d = kDefaultLegend[static_cast<std::size_t>(i)];
        const std::string text = ini.ReadIni(kGeneral, kLegendNames[static_cast<std::size_t>(i)],
                                             std::string(d.shown ? "Y " : "N ") + std::to_string(d.order));
        SLegendItem& item = s.legend[static_cast<std::size_t>(i)];
        // Only a capital Y shows the item. The order starts at the third character, so "Y 12"
        // gives 12, and a text of two characters or fewer gives 0.
        item.shown = !text.empty() && text[0] == 'Y';
        item.order = text.size() > 2 ? static_cast<int>(Orlo::NumberText::ToInt32(text.substr(2))) : 0;
    }
    s.maxSamples = ini.ReadIni(kDataView, "Max Samples", 500);
    s.maxTraces = ini.ReadIni(kDataView, "Max Traces", 1000);
    s.fitView = ini.ReadLogical(kDataView, "Fit View", 1);
    s.reverseData = ini.ReadLogical(kDataView, "Reverse Data", 0);
    s.reverseChanged = false;
    s.reserved = 50;
    return fromDefaults;
}

int CViewParam::LoadProcessing(const SViewFileContext& context, const std::string& file,
                               IDisplaySource* source) {
    Orlo::INIAccess& ini = *context.ini;
    SProcessingSection& p = processing;
    const SHDHeader* header = source ? source->GetSourceLineHDHeader() : nullptr;
    // Stays true for an empty name and for a file that had to be created, so that special lines
    // get their own starting gain, dewow and mode below instead of the general defaults.
    bool fromDefaults = true;
    Orlo::INIAccess::CWriteBatch batch(ini);
    if (!file.empty()) {
        // Remembered so that the access can go back to a usable file if the copy fails.
        const fs::path before = ini.Path();
        std::error_code error;
        ini.Initialize(file, false);
        if (fs::exists(file, error) && ini.SectionExists(kGeneral)) {
            fromDefaults = false;
        } else {
            // Gathered writes go out before the file is replaced, so that they do not land on top
            // of the fresh copy. The second Initialize then takes up the new contents.
            ini.Flush();
            if (!CopyProgramIni(context, file, error)) {
                // A failed copy does not stop the load: the section is read from the file the
                // access had before, and the answer is still 1.
                Show(context,
                     "Unable to copy default initialization parameter file due to following problem:\r\n" +
                         error.message() + "It may not be possible to load or save view parameters.");
                ini.Initialize(before.string(), false);
            } else {
                ini.Initialize(file, false);
            }
        }
    }
    const bool velocityAnalysis = source && source->GetSourceLineHeaderFlag();
    const bool topoShifted = header && header->topographyShifted;

    // Kept across the reset, since the current choice is the default for a file without the key.
    const bool applyTopo = p.applyTopo;
    ResetProcessingSection(p);
    p.applyTopo = ini.ReadLogical(kProcessing, "Apply_Topo", applyTopo ? 1 : 0);
    // A range of -1 to -1 stands for a line without elevations. Topography cannot be applied to
    // it, whatever the file says.
    if (!header || (header->elevationRange.x == -1 && header->elevationRange.y == -1)) p.applyTopo = false;
    if (p.applyTopo) p.processingChanged = true;
    const std::string topoVelocity = ini.ReadIni(kProcessing, "Topo_Velocity", ".1 m/ns");
    // ".1 m/ns" is in metres; "0.33 ft/ns" holds no m and is in feet.
    p.topoVelocity.Set(Leading(topoVelocity), topoVelocity.find_first_of("mM") != std::string::npos
                                                  ? Orlo::Enum<UNIT_TYPE>(UNIT_TYPE::METER)
                                                  : Orlo::Enum<UNIT_TYPE>(UNIT_TYPE::FOOT));
    p.dewow = ini.ReadLogical(kProcessing, "Dewow", 1) ? 1 : 0;
    // Velocity analysis turns dewow off even against the file. Shifted data starts with it off,
    // but a setting stored in its own file is respected.
    if (velocityAnalysis || (topoShifted && fromDefaults)) p.dewow = 0;

    if (header) {
        // Shifted traces already contain the extra samples, so their length is the answer and no
        // ground-zero sample is computed.
        if (topoShifted) {
            p.topoSamples = header->pointsPerTrace;
        } else {
            ComputeTopoSamples(*this, *header, false);
            // Needs the topoSamples just computed. That count can be -1, which would turn into a
            // huge unsigned number without the max.
            p.groundZeroSample = static_cast<int32_t>(CCdpProcessToolbox::GroundZeroSampleIdx(
                static_cast<uint32_t>(std::max(p.topoSamples, 0)),
                static_cast<uint32_t>(header->pointsPerTrace), p.topoVelocity.Meters(),
                header->antennaSeparation.Meters(), header->timeZeroPoint, header->sampleInterval));
        }
        // Comes after the topography values it depends on. A null source makes the block use its
        // own modes and user values.
        ComputeLimits(*header, *this, nullptr);
    }

    bool gainDefaulted = false;
    if ((topoShifted || velocityAnalysis) && fromDefaults)
        p.processEntry = "CONST@";
    else
        p.processEntry = ini.ReadIni(kProcessing, "Process_Entry", "");
    // No gain named: the automatic one is chosen, and the flag later makes its last parameter set
    // the default mode.
    if (p.processEntry.empty()) {
        p.processEntry = "SECCGN";
        gainDefaulted = true;
    }
    // Written explicitly, because the name may have been chosen here without a read or in place of
    // an empty one.
    ini.WriteIni(kProcessing, "Process_Entry", p.processEntry);

    CCdpProcessToolbox toolbox;
    for (unsigned i = 0; i < toolbox.GetAvailableProcessCount(); ++i) {
        const uint32_t uid = toolbox.GetAvailableProcessUID(i, nullptr);
        char name[8];
        Orlo::UID2Str(uid, name);
        const std::string code = name;
        // Dewow has its own on/off key and gets no entry in the table. SaveProcessingSection skips
        // the same code.
        if (code == "DEWOW@") continue;
        const std::string defaults = DefaultSetOf(toolbox, uid, code);
        SProcessEntry entry;
        entry.code = code;
        const bool background = code == "BGSUB@";
        // Sets are numbered from 0 behind the code, as in "SECCGN0". The declared defaults stand
        // in for a missing first set, with line ends turned into separators to fit on one line.
        std::string value = ini.ReadIni(kProcessing, code + "0", Replace(defaults, "\n", kSeparator));
        if (background) {
            value = BackgroundWidthOf(value, header);
            p.backgroundSubtraction = value != "0";
            entry.params.push_back(value);
        } else {
            // Reads sets 1, 2 and on until one is empty. A missing key falls back to the built-in
            // preset of that number, so the list ends at the first number with neither, and a gap
            // in the file's numbering hides the sets after it.
            for (int n = 1; !value.empty(); ++n) {
                entry.params.push_back(Replace(value, kSeparator, "\n"));
                value = ini.ReadIni(kProcessing, code + std::to_string(n), GetGainPreset(code, n));
            }
            // The default copies go behind the stored sets, and GetGainParamCount takes them off
            // again. Three stored "SECCGN" sets give a list of five, indices 3 and 4 being the
            // copies.
            if (!entry.params.empty()) {
                entry.params.push_back(defaults);
                if (code == "SECCGN") entry.params.push_back(defaults);
            }
        }
        // Worked out once the list is complete: with five sets the level is 4. It is just a
        // default, so a level stored in the file wins.
        const int level = code == "SECCGN" && gainDefaulted ? static_cast<int>(entry.params.size()) - 1 : 0;
        entry.mode = ini.ReadIni(kProcessing, code + "Level", level);
        p.entries.push_back(std::move(entry));
    }

    p.gpsConfiguration = ini.ReadIni(kDefaults, "GPSConfiguration", kDefaultGpsConfiguration);
    // The format text and number are derived from the configuration and not stored, so they are
    // rebuilt after each read.
    Orlo::BuildGPSFormatString(p.gpsConfiguration.c_str(), p.gpsFormat, &p.gpsNumber);
    // Must follow the table, as the mode can be set only on an existing entry. If both conditions
    // hold, mode 5 is the one that stays.
    if (fromDefaults) {
        if (topoShifted) SetGainEntryMode(p, 1);
        if (velocityAnalysis) SetGainEntryMode(p, 5);
    }
    p.gpsFlag = 0;
    // Generated titles replace those Load read. This is why the flag has to be loaded first.
    if (settings.defaultTitle)
        for (int axis = 0; axis < kAxisCount; ++axis) BuildAxisTitles(axis, source, *this);
    return 1;
}

// Writes fewer keys than Load reads: the velocity bounds, Scale_Display, GridLines_Display, Max
// Samples and Max Traces keep what the file holds. The access stays aimed at this file afterwards.
int CViewParam::Save(const SViewFileContext& context, const std::string& file) const {
    Orlo::INIAccess& ini = *context.ini;
    const SViewParamSettings& s = settings;
    Orlo::INIAccess::CWriteBatch batch(ini);
    ini.Initialize(file.empty() ? context.programIni.string() : file, false);
    ini.WriteIni(kGeneral, "Cursor_Color", ColourText(s.cursorColor));
    ini.WriteIni(kGeneral, "Wiggle_Color", ColourText(s.wiggleColor));
    ini.WriteIni(kGeneral, "Scale_Color", ColourText(s.scaleColor));
    ini.WriteIni(kGeneral, "Grid_Color", ColourText(s.gridColor));
    ini.WriteIni(kGeneral, "Sensitivity", s.sensitivity);
    ini.WriteIni(kGeneral, "Contrast", s.contrast);
    ini.WriteIni(kGeneral, "Colour_Map", s.colourMap);
    ini.WriteLogical(kGeneral, "Interpolation_Mode", s.interpolationMode);
    ini.WriteLogical(kGeneral, "Bipolar_Mode", s.bipolarMode);
    ini.WriteLogical(kAxes, "DefaultTitle", s.defaultTitle);
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const std::string name = kAxisNames[axis];
        ini.WriteLogical(kAxes, "AUTOINC_" + name, s.autoInc[axis]);
        ini.WriteLogical(kAxes, "EnableGrid_" + name, s.enableGrid[axis]);
        ini.WriteLogical(kAxes, "EnableAxis_" + name, s.enableAxis[axis]);
        ini.WriteIni(kAxes, "Title" + name, s.title[axis]);
        // The decimals counted at load are used again, so ".2 m" is written as "0.2 m" and is read
        // back with one decimal.
        ini.WriteIni(
            kAxes, "Inc" + name,
            Fixed(s.inc[axis].value, std::max(0, s.incDecimals[axis])) + " " + UnitName(s.inc[axis].units));
    }
    ini.WriteLogical(kGeneral, "Show_Fiducials", s.showFiducials);
    ini.WriteLogical(kGeneral, "Show_Fiducial_Text", s.showFiducialText);
    ini.WriteIni(kGeneral, "Wiggle_Trace_Factor", s.wiggleTraceFactor);
    ini.WriteLogical(kGeneral, "Wiggle_Trace", s.wiggleTrace);
    ini.WriteLogical(kGeneral, "Skip_Traces", s.skipTraces);
    ini.WriteIni(kGeneral, "Wiggle_Trace_Shade", s.wiggleTraceShade);
    ini.WriteLogical(kGeneral, "ColorMap", s.colorMap);
    ini.WriteLogical(kGeneral, "SyncViewEntry", s.syncViewEntry);
    // The unit is written with the value, so a velocity kept in feet comes back in feet. Three
    // decimals are kept: 0.1234 becomes "0.123".
    ini.WriteIni(kVelocity, "Current_Velocity",
                 Fixed(s.currentVelocity.value, 3) + " " + UnitName(s.currentVelocity.units));
    ini.WriteFont(s.font);
    ini.WriteIni(kGeneral, "CurrentTab", s.currentTab);
    ini.WriteIni(kGeneral, "TitleOption", static_cast<int>(s.titleOption));
    ini.WriteIni(kGeneral, "UserTitle", s.userTitle);
    ini.WriteIni(kGeneral, "EndLimit", s.endLimit);
    ini.WriteIni(kGeneral, "StartLimit", s.startLimit);
    ini.WriteLogical(kGeneral, "DisableTips", s.disableTips);
    // The limits are written whatever the modes are, so the user's values are in the file when a
    // mode that reads them is chosen. Load takes the number and skips the "ns".
    ini.WriteIni(kGeneral, "TimeStart", Fixed(s.timeRange.x, 6) + " ns");
    ini.WriteIni(kGeneral, "TimeLimit", Fixed(s.timeRange.y, 6) + " ns");
    ini.WriteIni(kGeneral, "DepthStart", Fixed(s.depthRange.x, 6) + " " + UnitName(s.depthRange.units));
    ini.WriteIni(kGeneral, "DepthLimit", Fixed(s.depthRange.y, 6) + " " + UnitName(s.depthRange.units));
    ini.WriteIni(kGeneral, "Time Shift", s.timeShift);
    ini.WriteLogical(kAxes, "Legend_Display", s.legendDisplay);
    for (int i = 0; i < kLegendItems; ++i) {
        const SLegendItem& item = s.legend[static_cast<std::size_t>(i)];
        ini.WriteIni(kGeneral, kLegendNames[static_cast<std::size_t>(i)],
                     std::string(item.shown ? "Y " : "N ") + std::to_string(item.order));
    }
    ini.WriteIni(kGeneral, "Unit Of Measure", UnitName(s.unitOfMeasure));
    ini.WriteLogical(kDataView, "Fit View", s.fitView);
    ini.WriteLogical(kDataView, "Reverse Data", s.reverseData);
    // Datum and elevation belong to one line and would mean nothing as defaults for others. The
    // highest elevation is not stored, since Load takes it from the header.
    if (!file.empty()) {
        ini.WriteIni(kTopoData, "DatumStart",
                     Fixed(s.datumStart.value, 6) + " " + UnitName(s.datumStart.units));
        ini.WriteIni(kTopoData, "DatumLimit",
                     Fixed(s.elevationRange.y, 6) + " " + UnitName(s.elevationRange.units));
    }
    return 1;
}

// The access must already be aimed at the right file. The section is not const because its GPS
// format is rebuilt at the end; processingChanged is left as it is.
int SaveProcessingSection(Orlo::INIAccess& ini, SProcessingSection& p) {
    Orlo::INIAccess::CWriteBatch batch(ini);
    ini.WriteIni(kProcessing, "Process_Entry", p.processEntry);
    ini.WriteLogical(kProcessing, "Dewow", p.dewow != 0);
    ini.WriteLogical(kProcessing, "Apply_Topo", p.applyTopo);
    // Gives a text such as "0.100000 m/ns", whose unit LoadProcessing recognises by the m.
    ini.WriteIni(kProcessing, "Topo_Velocity",
                 Fixed(p.topoVelocity.value, 6) + " " + UnitName(p.topoVelocity.units) + "/ns");
    for (const SProcessEntry& entry : p.entries) {
        if (entry.code == "DEWOW@") continue;
        ini.WriteIni(kProcessing, entry.code + "Level", GetProcessEntryMode(entry.code.c_str(), p));
        if (entry.code == "BGSUB@") {
            // The width in metres, which the line preview reads too.
            const double width = entry.params.empty() ? 0 : Leading(entry.params.front());
            // Off is written as "0" when either the switch is off or the width is zero, so the
            // file does not keep a width while the subtraction is off.
            const bool on = p.backgroundSubtraction && width != 0;
            ini.WriteIni(kProcessing, entry.code + "0", on ? Fixed(width, 6) : std::string("0"));
            continue;
        }
        // The default copies at the end of the list are left out. If they were written, the next
        // load would read them as stored sets and append new copies, and the list would grow with
        // every save.
        const int stored = GetGainParamCount(entry.code.c_str(), p);
        for (int n = 0; n < stored; ++n)
            ini.WriteIni(kProcessing, entry.code + std::to_string(n),
                         Replace(entry.params[static_cast<std::size_t>(n)], "\n", kSeparator));
    }
    ini.WriteIni(kDefaults, "GPSConfiguration", p.gpsConfiguration);
    Orlo::BuildGPSFormatString(p.gpsConfiguration.c_str(), p.gpsFormat, &p.gpsNumber);
    return 1;
}

void CViewParam::SaveProcessing(const SViewFileContext& context, const std::string& file) {
    Orlo::INIAccess::CWriteBatch batch(*context.ini);
    // Chooses the target before the section is written, because SaveProcessingSection writes
    // wherever the access points. The outer batch covers both steps.
    context.ini->Initialize(file.empty() ? context.programIni.string() : file, true);
    SaveProcessingSection(*context.ini, processing);
}

void SaveProcessingDefaults(const SViewFileContext& context, SProcessingSection& section) {
    Orlo::INIAccess::CWriteBatch batch(*context.ini);
    // The access is not turned back afterwards: a later SaveProcessingSection writes to the
    // program INI until another Initialize.
    context.ini->Initialize(context.programIni.string(), true);
    SaveProcessingSection(*context.ini, section);
}

}  // namespace Trevan
