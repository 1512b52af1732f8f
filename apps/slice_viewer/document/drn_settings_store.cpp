/*
 * Fills the slice viewer's settings record from the program's settings file or from the open grid
 * file, and writes it back to the grid file as XML groups. The grid readers overwrite only what
 * they find and leave other fields as they were, so the settings-file readers have to run first to
 * supply the defaults. The grid functions share one cursor in the XML file: they save its
 * position, walk from the root to the settings node, work through a small helper that steps into
 * and out of children, and restore the position before returning. Values that depend on the lines,
 * such as the greatest depth, come from callbacks and use the velocity the record holds at that
 * moment. The writers change only the XML document in memory and put an author note beside the
 * groups they rebuild.
 */
#include "apps/slice_viewer/document/drn_settings_store.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "apps/slice_viewer/document/settings_file.h"
#include "apps/slice_viewer/grid/general_helpers.h"
#include "gridfile/blocks/jql_settings_block.h"
#include "utils/core/units/number_text.h"

namespace Orlo::Kordel {

namespace {

// These four names serve both as section names in the settings file and as node names in the grid
// file, for reading as well as writing. A changed spelling would make values already stored under
// the old one invisible to the readers.
constexpr const char* kGeneral = "General";
constexpr const char* kSlice = "Slice";
constexpr const char* kCross = "Cross-Section";
constexpr const char* kProcessing = "Processing";

/// A measure text, "0.1 m/ns": the number from the start, the unit from what follows it. The number has a
/// decimal point whatever the user's locale.
SMeasure ParseMeasure(const std::string& text) {
    // `used` receives the number of characters the number took, so "25 mm" splits into 25 and "
    // mm", and trimming leaves "mm" for the unit lookup. With nothing after the number both
    // searches give npos: the first erase removes nothing harmful from the empty text, and npos +
    // 1 wraps to 0 for the second.
    std::size_t used = 0;
    const double value = NumberText::ToDouble(text, &used);
    std::string rest = text.substr(used);
    rest.erase(0, rest.find_first_not_of(" \t"));
    rest.erase(rest.find_last_not_of(" \t") + 1);
    return SMeasure(value, CMeasure::StringToUnit(rest, false));
}

// The field is cleared first, so no tail of a longer earlier name survives and the last byte stays
// a terminator. At most 259 characters are copied: a name of 300 is cut to its first 259.
void SetName(std::array<char, 260>& field, const std::string& name) {
    field.fill('\0');
    std::memcpy(field.data(), name.data(), std::min(name.size(), field.size() - 1));
}

// The search for the terminator stops at the end of the array, so a field filled to its last byte
// still gives a bounded string of 260 characters.
std::string NameOf(const std::array<char, 260>& field) {
    return std::string(field.data(), strnlen(field.data(), field.size()));
}

/// Lines of one direction only decide which lines are sliced; otherwise the stored value does.
bool ForcedXySlice(const SSettingsGrid& grid, int32_t& xySlice) {
    // With xLines = 12 and yLines = 0 the result is 0, and with the counts swapped it is 1. When
    // both counts are positive, or both are 0, `xySlice` is left untouched and the caller goes to
    // its store.
    if (grid.xLines > 0 && grid.yLines == 0) {
        xySlice = 0;
        return true;
    }
    if (grid.yLines > 0 && grid.xLines == 0) {
        xySlice = 1;
        return true;
    }
    return false;
}

// Asks the grid for the depth at the record's present velocity, so the velocity has to be in `s`
// before this is called. Without a callback `keep` comes back; the test is needed because calling
// an empty std::function throws.
SMeasure MaxDepth(const SSettingsGrid& grid, const SDRNSettings& s, const SMeasure& keep) {
    return grid.maxDepth ? grid.maxDepth(s.process.gprVelocity) : keep;
}

/// Reads and writes the children of the grid file's current node.
class CNodeIo {
public:
    explicit CNodeIo(CJQLXmlFile& f) : f_(f) {}

    // Leave may follow only an Enter that returned true. After a failed Enter the cursor is still
    // on the parent, and a Leave would climb one level too far.
    bool Enter(const std::string& name) { return f_.GotoChildNode(name) == 1; }
    void Leave() { f_.GotoParentNode(); }

    /// A child with a non-empty text.
    bool Text(const std::string& name, std::string& out) {
        // The typed readers below all go through here. `out` is written only on success, so a
        // missing or empty child keeps the value loaded earlier, and the cursor is back on the
        // group whether or not the text was usable.
        if (f_.GotoChildNode(name) != 1) return false;
        std::string text;
        const bool ok = f_.GetNodeText(text) == 1 && !text.empty();
        f_.GotoParentNode();
        if (ok) out = text;
        return ok;
    }
    bool Int(const std::string& name, int32_t& out) {
        std::string t;
        if (!Text(name, t)) return false;
        out = NumberText::ToInt32(t);
        return true;
    }
    bool Real(const std::string& name, double& out) {
        std::string t;
        if (!Text(name, t)) return false;
        out = NumberText::ToDouble(t);
        return true;
    }
    // Only "Y" and "y" mean true. Any other non-empty text, "1" included, sets the flag to false
    // and still counts as found; a missing child leaves the flag alone.
    bool Flag(const std::string& name, bool& out) {
        std::string t;
        if (!Text(name, t)) return false;
        out = t == "Y" || t == "y";
        return true;
    }
    bool Colour(const std::string& name, uint32_t& out) {
        std::string t;
        if (!Text(name, t)) return false;
        out = ParseColour(t);
        return true;
    }
    /// The value is taken from the text even without "units"; it counts as found only with both.
    bool Measure(const std::string& name, SMeasure& out) {
        std::string t;
        if (!Text(name, t)) return false;
        // Text has already stepped back to the group, so the attribute is fetched through the
        // child's name. `units` goes in as the attribute's name and comes out holding its value.
        // If the attribute is missing, `out` has the new number with its former unit, so a caller
        // that needs a matching pair must check the result.
        out.value = NumberText::ToDouble(t);
        std::string units = "units";
        if (f_.GetSubNodeAttribute(units, name) != 1) return false;
        out.units = CMeasure::StringToUnit(units, false);
        return true;
    }

    void Write(const std::string& name, const std::string& text) {
        f_.AppendChildNode(name);
        f_.SetNodeText(text);
        f_.GotoParentNode();
    }
    // A bool or a double passed to Write would convert silently to this overload: true would be
    // stored as "1", which Flag reads as false, and 2.5 as "2". Use WriteFlag and WriteReal for
    // those types.
    void Write(const std::string& name, int32_t v) { Write(name, std::to_string(v)); }
    void WriteFlag(const std::string& name, bool v) { Write(name, std::string(v ? "Y" : "N")); }
    void WriteReal(const std::string& name, double v) { Write(name, NumberText::Fixed(v, 4)); }
    void WriteColour(const std::string& name, uint32_t v) { Write(name, ColourText(v)); }
    // The attribute has to be set while the cursor is still on the new child. Measure reports a
    // value without "units" as not found, so both parts are written together.
    void WriteMeasure(const std::string& name, const SMeasure& m) {
        f_.AppendChildNode(name);
        f_.SetNodeText(NumberText::Fixed(m.value, 6));
        f_.SetNodeAttribute("units", CMeasure::UnitToString(m.units));
        f_.GotoParentNode();
    }
    /// Removes the group with everything below it and starts it anew; the cursor stays on it.
    void Replace(const std::string& name) {
        // The append follows directly, so it counts on the removal leaving the cursor on the
        // parent. Because the old group is dropped whole, a value the caller does not write again
        // is gone from the file, which is how optional entries disappear. The caller ends the
        // group with Leave.
        if (f_.GotoChildNode(name) == 1) f_.RemoveCurrentNode();
        f_.AppendChildNode(name);
    }

private:
    CJQLXmlFile& f_;
};

/// Goes from the root to the settings node, appending it when asked; false when it is missing.
bool EnterSettingsNode(CJQLXmlFile& file, bool append) {
    // Starting at the root makes the result independent of where the cursor was, but that place is
    // lost, so callers save the position first and restore it on every way out. On false the
    // cursor has not entered the settings node.
    file.GotoRootNode();
    if (file.GotoChildNode(kMapperSettingsNode) == 1) return true;
    if (!append) return false;
    file.AppendChildNode(kMapperSettingsNode);
    return true;
}

// Works on the node the cursor is on, which for both writers is the settings node. It tries to add
// a modification note first; only when that is refused does it change the comment and add a
// creation record instead, so one call leaves one note. `author` is a copy, so the caller's time
// and comment stay as they are.
void NoteAuthor(CJQLXmlFile& file, SCreatedBy author, const char* modified, const char* created) {
    author.time.value = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    author.time.valid = true;
    author.comment = modified;
    if (file.AppendModifiedByBlock(author) != 1) {
        author.comment = created;
        file.AppendCreatedByBlock(author);
    }
}

}  // namespace

std::string SafeColourMapName(const std::string& name, const std::string& fallback) {
    // The length test makes the substr below valid and turns down a bare ".cmp". The colon is
    // refused along with both slashes because it can introduce a drive on Windows.
    const bool bare = !name.empty() && name.find_first_of("/\\:") == std::string::npos &&
                      name.find("..") == std::string::npos && name.size() > 4;
    if (!bare) return fallback;
    std::string suffix = name.substr(name.size() - 4);
    // Only the copy of the suffix is lower-cased, so "Jet.CMP" passes and is returned in its own
    // spelling. The unsigned char parameter matters because tolower is undefined for negative
    // values other than EOF.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return suffix == ".cmp" ? name : fallback;
}

void LoadViewSettingsFromIni(ISettingsFile& ini, SDRNSettings& settings, const SSettingsGrid& grid,
                             int& maxNameLength) {
    // The object lives until the function returns, so it spans every read below.
    ISettingsFile::CBatch batch(ini);
    SViewSettings& v = settings.view;
    SProcessParams& p = settings.process;
    v.cursorColour = ParseColour(ini.ReadIni(kGeneral, "Cursor_Colour", "255,0,0"));
    v.linesColour = ParseColour(ini.ReadIni(kGeneral, "Lines_Colour", "192,192,192"));
    v.scaleColour = ParseColour(ini.ReadIni(kGeneral, "Scale_Colour", "0,0,0"));
    maxNameLength = NumberText::ToInt32(ini.ReadIni(kGeneral, "MAX_LENGTH", "25"));

    v.sliceSensitivity = ini.ReadIni(kSlice, "Slice_Sensitivity", 100);
    v.sliceContrast = ini.ReadIni(kSlice, "Contrast", 0);
    SetName(v.sliceColourMap, SafeColourMapName(ini.ReadIni(kSlice, "Colour_Map", "jet.cmp"), "jet.cmp"));
    // The file's value is read only when the line counts leave the choice open. With lines in one
    // direction the entry is not touched at all, and a stored preference survives for grids that
    // have both.
    if (!ForcedXySlice(grid, p.xySlice)) p.xySlice = ini.ReadIni(kSlice, "XY_Slice", 2);

    v.fullDepth = ini.ReadLogical(kCross, "Full_Depth", 1);
    v.xsSensitivity = ini.ReadIni(kCross, "Slice_Sensitivity", 100);
    v.xsContrast = ini.ReadIni(kCross, "Contrast", 0);
    SetName(v.xsColourMap, SafeColourMapName(ini.ReadIni(kCross, "Colour_Map", "bone.cmp"), "bone.cmp"));
    p.gain = ini.ReadLogical(kCross, "Gain", 1);
    p.gainMode = ParseGainModeText(ini.ReadIni(kCross, "User_Gain", "A"));
    p.secGain.attenuation = ini.ReadIni(kCross, "Media_Attenuation", 2.0);
    p.secGain.startGain = ini.ReadIni(kCross, "Start_Gain", 1.0);
    p.secGain.maxGain = ini.ReadIni(kCross, "Maximum_Gain", 500.0);

    // Mode 0 is the automatic gain. No computed values exist at this point, so the automatic set
    // is reset and marked as pending; LoadViewSettingsFromGrid may then fill it from the grid
    // file.
    if (p.gainMode == 0) {
        p.secGainAuto = SGainParams{};
        p.autoGainPending = true;
    }
    // Keeps the values from the settings file apart, since in mode 0 LoadViewSettingsFromGrid
    // overwrites `secGain` with the automatic set.
    p.secGainUser = p.secGain;
}

bool LoadProcessParamsFromIni(ISettingsFile& ini, SDRNSettings& settings, const SSettingsGrid& grid,
                              CJqlSettingsBlock_V110* acquisition) {
    if (!acquisition) return false;
    ISettingsFile::CBatch batch(ini);
    SProcessParams& p = settings.process;

    // Type 3 is the only one whose rectangle is stored; for the others it is asked from the grid,
    // and without a callback the record keeps its present bounds.
    p.dataLimitType = ini.ReadIni(kProcessing, "DataLimitType", 0);
    if (p.dataLimitType == 3) {
        // The default is one text "0.0m, 1.0m, 0.0m, 1.0m" split at its commas.
        const double bottom = NumberText::ToDouble(ini.ReadIni(kProcessing, "DataLimitBottom", "0.0m"));
        const std::string topText = ini.ReadIni(kProcessing, "DataLimitTop", "1.0m");
        const double left = NumberText::ToDouble(ini.ReadIni(kProcessing, "DataLimitLeft", "0.0m"));
        const double right = NumberText::ToDouble(ini.ReadIni(kProcessing, "DataLimitRight", "1.0m"));
        // The rectangle has one unit for all four sides, and it is taken from the top value. The
        // units written behind the other three numbers are not looked at, so all four have to be
        // given in the same one.
        const SMeasure top = ParseMeasure(topText);
        p.dataLimit = SRectMeasure(left, top.value, right, bottom, top.units);
    } else if (grid.dataBounds) {
        grid.dataBounds(p.dataLimit, p.dataLimitType);
    }

    p.gprVelocity = ParseMeasure(ini.ReadIni(kProcessing, "GPRVelocity", "0.1 m/ns"));
    p.sliceThickness = ParseMeasure(ini.ReadIni(kProcessing, "SliceThickness", "25 mm"));
    p.sliceOverlap = ini.ReadIni(kProcessing, "SliceOverlap", 0.0);
    p.ampEqAttenuation = ini.ReadIni(kProcessing, "AmplitudeAttenuation", 1.0);
    p.ampEqMaxGain = ini.ReadIni(kProcessing, "AmpEqMaxGain", 2000.0);
    p.ampEqStartGain = ini.ReadIni(kProcessing, "AmpEqStartGain", 1.0);
    // A second copy of the three equalization values as the settings file gives them, taken before
    // LoadProcessParamsFromGrid can replace the working ones.
    p.ampEqUserAttenuation = p.ampEqAttenuation;
    p.ampEqUserStartGain = p.ampEqStartGain;
    p.ampEqUserMaxGain = p.ampEqMaxGain;

    p.backgroundSubtraction = ini.ReadLogical(kProcessing, "BackgroundSubtraction", 1);
    p.backgroundSubtractionLocal = ini.ReadLogical(kProcessing, "BackgroundSubtractionLocal", 0);
    p.bgrSubLocalValue = ParseMeasure(ini.ReadIni(kProcessing, "BgrSubLocalValue", "0 m"));
    p.amplitudeEqualization = ini.ReadLogical(kProcessing, "AmplitudeEqualization", 1);
    p.ampEqMode = ParseGainModeText(ini.ReadIni(kProcessing, "AmplitudeEqualizationUser", "A"));
    p.migration = ini.ReadLogical(kProcessing, "Migration", 1);
    p.dewow = ini.ReadLogical(kProcessing, "Dewow", 1);
    p.envelope = ini.ReadLogical(kProcessing, "Envelope", 1);
    p.sliceByTime = ini.ReadLogical(kProcessing, "SliceByTime", 0);
    p.sliceProcessing = ini.ReadLogical(kProcessing, "SliceProcessing", 1);

    p.interpolationLimitUser = ini.ReadLogical(kProcessing, "InterpolationLimitUser", 0);
    if (p.interpolationLimitUser) {
        p.interpolationLimit = ParseMeasure(ini.ReadIni(kProcessing, "InterpolationLimit", "0.0 m"));
    } else if (SMeasure separation; grid.averageLineSeparation && grid.averageLineSeparation(separation)) {
        p.interpolationLimit = SMeasure(separation.value * 1.5, separation.units);
    }
    p.maxSliceDepthUser = ini.ReadLogical(kProcessing, "MaxSliceDepthUser", 0);
    // The derived depth depends on `gprVelocity`, so this has to stay below the line that reads
    // the velocity.
    if (p.maxSliceDepthUser)
        p.maxSliceDepth = ParseMeasure(ini.ReadIni(kProcessing, "MaxSliceDepth", "0.0 m"));
    else
        p.maxSliceDepth = MaxDepth(grid, settings, p.maxSliceDepth);

    // Read only so that they exist: opening takes them for the suggested resolution.
    ini.ReadIni(kProcessing, "HighResolution", 1000);
    ini.ReadIni(kProcessing, "MediumResolution", 500);
    ini.ReadIni(kProcessing, "LowResolution", 250);
    p.sliceResolution = SMeasure(0.0, UNIT_TYPE::METER);

    // This changes the caller's block, not a copy. It comes before the display unit is taken, so
    // that the display unit is a distance too.
    if (!CMeasure::IsDistanceUnit(acquisition->stepSize.units))
        acquisition->stepSize.units = UNIT_TYPE::METER;
    settings.view.displayUnit = acquisition->stepSize.units;

    p.autoProcessingDlgOpen = ini.ReadLogical(kProcessing, "AutoProcessingDlgOpen", 0);
    p.pcdScale = ini.ReadIni(kProcessing, "PCDScale", 0);
    return true;
}

bool LoadViewSettingsFromGrid(CJQLXmlFile& file, SDRNSettings& settings, const SSettingsGrid& grid,
                              bool& settingsUnchanged) {
    SViewSettings& v = settings.view;
    SProcessParams& p = settings.process;
    file.PushPosition();
    // The restore is needed even though nothing was read, because the search has already moved the
    // cursor to the root.
    if (!EnterSettingsNode(file, false)) {
        file.PopPosition();
        return false;
    }
    CNodeIo io(file);
    bool found = false;
    if (io.Enter(kGeneral)) {
        found = true;
        io.Colour("Cursor_Colour", v.cursorColour);
        io.Colour("Lines_Colour", v.linesColour);
        io.Colour("Scale_Colour", v.scaleColour);
        io.Leave();
    }
    if (io.Enter(kSlice)) {
        found = true;
        io.Int("Slice_Sensitivity", v.sliceSensitivity);
        io.Int("Contrast", v.sliceContrast);
        // The name now in the record is the fallback, so an unacceptable name in the grid file
        // leaves the map chosen from the settings file in place.
        if (std::string name; io.Text("Colour_Map", name))
            SetName(v.sliceColourMap, SafeColourMapName(name, NameOf(v.sliceColourMap)));
        // The forced choice is tried first, and the stored text is consulted only when both
        // directions, or neither, have lines.
        if (std::string text; !ForcedXySlice(grid, p.xySlice) && io.Text("XY_Slice", text))
            p.xySlice = ParseXySliceText(text);
        io.Leave();
    } else {
        // The line counts decide even when the grid file has no "Slice" group; otherwise a default
        // from the settings file could select a direction that has no lines.
        ForcedXySlice(grid, p.xySlice);
    }
    if (io.Enter(kCross)) {
        found = true;
        io.Flag("Full_Depth", v.fullDepth);
        // With full depth on, the limit is computed from the velocity already in the record, since
        // this function reads none. The writer stores "Depth_Limit" only when the flag is off,
        // matching this choice.
        if (v.fullDepth)
            v.depthLimit = MaxDepth(grid, settings, v.depthLimit);
        else
            io.Measure("Depth_Limit", v.depthLimit);
        io.Int("Slice_Sensitivity", v.xsSensitivity);
        io.Int("Contrast", v.xsContrast);
        if (std::string name; io.Text("Colour_Map", name))
            SetName(v.xsColourMap, SafeColourMapName(name, NameOf(v.xsColourMap)));
        io.Flag("Gain", p.gain);
        if (std::string text; io.Text("User_Gain", text)) p.gainMode = ParseGainModeText(text);
        if (p.gainMode == 1) io.Int("Gain_Level", p.gainLevel);
        io.Real("Media_Attenuation", p.secGain.attenuation);
        io.Real("Start_Gain", p.secGain.startGain);
        io.Real("Maximum_Gain", p.secGain.maxGain);
        // The three reads are counted instead of joined with &&, so one missing value does not
        // keep the others from being read. Two found out of three leave the set invalid, though
        // the two new numbers are in the record.
        int autoFound = 0;
        autoFound += io.Real("Media_Attenuation_Auto", p.secGainAuto.attenuation) ? 1 : 0;
        autoFound += io.Real("Start_Gain_Auto", p.secGainAuto.startGain) ? 1 : 0;
        autoFound += io.Real("Maximum_Gain_Auto", p.secGainAuto.maxGain) ? 1 : 0;
        p.secGainAuto.valid = autoFound == 3;
        if (p.gainMode == 0) {
            // A start gain of 0 is what a grid closed before its gain was ever computed holds: the gain is
            // computed when the line is first shown. Only missing values mark the file for rewriting;
            // stored zeros do not, or every close would note a change that nobody made.
            if (std::fabs(p.secGainAuto.startGain) < 1e-9) {
                p.secGainAuto.valid = false;
                p.autoGainPending = true;
                if (autoFound != 3) settingsUnchanged = false;
            }
            // The structure assignment would also copy `valid` from the automatic set. It is saved
            // and put back, so `secGain` takes the automatic numbers but keeps its own validity.
            const bool valid = p.secGain.valid;
            p.secGain = p.secGainAuto;
            p.secGain.valid = valid;
        }
        io.Leave();
    }
    file.PopPosition();
    return found;
}

bool LoadProcessParamsFromGrid(CJQLXmlFile& file, SDRNSettings& settings, const SSettingsGrid& grid,
                               const CJqlSettingsBlock_V110* acquisition) {
    if (!acquisition) return false;
    SProcessParams& p = settings.process;
    file.PushPosition();
    CNodeIo io(file);
    // The order of the two tests matters: "Processing" is looked for only once the cursor is on
    // the settings node. A single restore covers both failures.
    if (!EnterSettingsNode(file, false) || !io.Enter(kProcessing)) {
        file.PopPosition();
        return false;
    }
    bool result = true;
    if (std::string text; io.Text("DataLimitType", text)) p.dataLimitType = ParseDataLimitTypeText(text);
    if (p.dataLimitType == 3) {
        // The sides are read into locals and copied only when all four are complete, so a
        // half-stored rectangle leaves the earlier limits whole. The unit again comes from the top
        // side.
        SMeasure b, t, l, r;
        if (io.Measure("DataLimitBottom", b) && io.Measure("DataLimitTop", t) &&
            io.Measure("DataLimitLeft", l) && io.Measure("DataLimitRight", r))
            p.dataLimit = SRectMeasure(l.value, t.value, r.value, b.value, t.units);
    } else if (grid.dataBounds) {
        grid.dataBounds(p.dataLimit, p.dataLimitType);
    }
    // The velocity alone decides the return value; reading goes on after a failure, and other
    // missing entries just keep their defaults. A velocity without "units" counts as missing too.
    if (!io.Measure("GPRVelocity", p.gprVelocity) || std::fabs(p.gprVelocity.value) < 1e-12) result = false;
    io.Measure("SliceThickness", p.sliceThickness);
    io.Real("SliceOverlap", p.sliceOverlap);
    io.Flag("BackgroundSubtraction", p.backgroundSubtraction);
    io.Flag("BackgroundSubtractionLocal", p.backgroundSubtractionLocal);
    if (p.backgroundSubtractionLocal) io.Measure("BgrSubLocalValue", p.bgrSubLocalValue);
    io.Flag("SliceProcessing", p.sliceProcessing);
    io.Flag("SliceByTime", p.sliceByTime);
    io.Flag("Migration", p.migration);
    io.Flag("Dewow", p.dewow);
    io.Flag("Envelope", p.envelope);
    io.Measure("SliceResolution", p.sliceResolution);
    io.Flag("InterpolationLimitUser", p.interpolationLimitUser);
    // The derived limit also requires `result`, so with an unusable velocity the earlier limit
    // stays. This relies on the velocity having been checked above.
    if (p.interpolationLimitUser) {
        io.Measure("InterpolationLimit", p.interpolationLimit);
    } else if (SMeasure separation;
               result && grid.averageLineSeparation && grid.averageLineSeparation(separation)) {
        p.interpolationLimit = SMeasure(separation.value * 1.5, separation.units);
    }
    io.Flag("MaxSliceDepthUser", p.maxSliceDepthUser);
    if (p.maxSliceDepthUser)
        io.Measure("MaxSliceDepth", p.maxSliceDepth);
    else
        p.maxSliceDepth = MaxDepth(grid, settings, p.maxSliceDepth);
    io.Flag("AmplitudeEqualization", p.amplitudeEqualization);
    if (std::string text; io.Text("AmplitudeEqualizationUser", text)) p.ampEqMode = ParseGainModeText(text);
    if (p.ampEqMode == 1) io.Int("AmpEq_Level", p.ampEqLevel);
    // The chain stops at the first missing value, and those after it are not read: without
    // "AmpEqMaxGain" the start gain keeps its earlier value. The grid is told the gain is done
    // only for a complete set in mode 0.
    const bool all = io.Real("AmplitudeAttenuation", p.ampEqAttenuation) &&
                     io.Real("AmpEqMaxGain", p.ampEqMaxGain) && io.Real("AmpEqStartGain", p.ampEqStartGain);
    if (all && p.ampEqMode == 0 && grid.sliceAutoGainDone) grid.sliceAutoGainDone();
    if (std::string text; io.Text("DisplayUnit", text)) {
        // A text that is not recognised as a unit falls back to the acquisition's step-size unit.
        // With no text at all, the unit already in the record stays.
        const Enum<UNIT_TYPE> unit = CMeasure::StringToUnit(text, false);
        settings.view.displayUnit = unit == UNIT_TYPE::NONE ? acquisition->stepSize.units : unit;
    }
    io.Int("PCDScale", p.pcdScale);
    file.PopPosition();
    return result;
}

void WriteViewSettingsToGrid(CJQLXmlFile& file, const SDRNSettings& settings, SCreatedBy author) {
    const SViewSettings& v = settings.view;
    const SProcessParams& p = settings.process;
    file.PushPosition();
    // The result can be ignored because with `append` true the node is created when missing and
    // the call returns true.
    EnterSettingsNode(file, true);
    // The note has to go in while the cursor is on the settings node, since ForgetLastAuthorNote
    // looks for it there.
    NoteAuthor(file, std::move(author), "Updated View Settings", "Settings Created");
    CNodeIo io(file);

    io.Replace(kGeneral);
    io.WriteColour("Cursor_Colour", v.cursorColour);
    io.WriteColour("Lines_Colour", v.linesColour);
    io.WriteColour("Scale_Colour", v.scaleColour);
    io.Leave();

    io.Replace(kSlice);
    io.Write("Slice_Sensitivity", v.sliceSensitivity);
    io.Write("Contrast", v.sliceContrast);
    io.Write("Colour_Map", NameOf(v.sliceColourMap));
    // The direction in the record is stored even if the line counts forced it; the counts are
    // applied again at the next load.
    io.Write("XY_Slice", XySliceText(p.xySlice));
    io.Leave();

    io.Replace(kCross);
    io.WriteFlag("Full_Depth", v.fullDepth);
    if (!v.fullDepth) io.WriteMeasure("Depth_Limit", v.depthLimit);
    io.Write("Slice_Sensitivity", v.xsSensitivity);
    io.Write("Contrast", v.xsContrast);
    io.Write("Colour_Map", NameOf(v.xsColourMap));
    io.WriteFlag("Gain", p.gain);
    io.Write("User_Gain", GainModeShortText(p.gainMode));
    if (p.gainMode == 1) io.Write("Gain_Level", p.gainLevel);
    io.WriteReal("Media_Attenuation", p.secGain.attenuation);
    io.WriteReal("Start_Gain", p.secGain.startGain);
    io.WriteReal("Maximum_Gain", p.secGain.maxGain);
    // The automatic values are written in every mode, including before they have been computed.
    // The reader then finds all three, and a start gain of 0 tells it to compute the gain without
    // marking the file as changed.
    io.WriteReal("Media_Attenuation_Auto", p.secGainAuto.attenuation);
    io.WriteReal("Start_Gain_Auto", p.secGainAuto.startGain);
    io.WriteReal("Maximum_Gain_Auto", p.secGainAuto.maxGain);
    io.Leave();
    file.PopPosition();
}

void ForgetLastAuthorNote(CJQLXmlFile& file) {
    file.PushPosition();
    if (EnterSettingsNode(file, false) && file.GotoChildNode("CreatedBy") == 1) {
        int count = 0;
        // Each hit is left again so that the next index is looked up from the CreatedBy node. With
        // three notes, indexes 0 to 2 succeed and 3 fails, so count - 1 = 2 is the last one.
        while (file.GotoChildNode("ModifiedBy", count) == 1) {
            file.GotoParentNode();
            ++count;
        }
        // A CreatedBy without a ModifiedBy was made by the write itself.
        if (count == 0 || file.GotoChildNode("ModifiedBy", count - 1) == 1) file.RemoveCurrentNode();
    }
    file.PopPosition();
}

void WriteProcessParamsToGrid(CJQLXmlFile& file, const SDRNSettings& settings, SCreatedBy author) {
    const SProcessParams& p = settings.process;
    file.PushPosition();
    EnterSettingsNode(file, true);
    NoteAuthor(file, std::move(author), "Updated Processing Parameters", "Processing Parameters Created");
    CNodeIo io(file);

    io.Replace(kProcessing);
    io.Write("DataLimitType", DataLimitTypeText(p.dataLimitType));
    // The condition mirrors LoadProcessParamsFromGrid, which looks for the four sides only with
    // type 3. All get the rectangle's one unit, so it does not matter that the reader takes it
    // from the top.
    if (p.dataLimitType == 3) {
        const SRectMeasure& r = p.dataLimit;
        io.WriteMeasure("DataLimitBottom", SMeasure(r.bottom, r.units));
        io.WriteMeasure("DataLimitTop", SMeasure(r.top, r.units));
        io.WriteMeasure("DataLimitLeft", SMeasure(r.left, r.units));
        io.WriteMeasure("DataLimitRight", SMeasure(r.right, r.units));
    }
    io.WriteMeasure("GPRVelocity", p.gprVelocity);
    io.WriteMeasure("SliceThickness", p.sliceThickness);
    io.WriteReal("SliceOverlap", p.sliceOverlap);
    io.WriteReal("AmpEqStartGain", p.ampEqStartGain);
    io.WriteReal("AmpEqMaxGain", p.ampEqMaxGain);
    io.WriteReal("AmplitudeAttenuation", p.ampEqAttenuation);
    io.WriteFlag("BackgroundSubtraction", p.backgroundSubtraction);
    io.WriteFlag("BackgroundSubtractionLocal", p.backgroundSubtractionLocal);
    if (p.backgroundSubtractionLocal) io.WriteMeasure("BgrSubLocalValue", p.bgrSubLocalValue);
    io.WriteFlag("AmplitudeEqualization", p.amplitudeEqualization);
    io.Write("AmplitudeEqualizationUser", GainModeShortText(p.ampEqMode));
    if (p.ampEqMode == 1) io.Write("AmpEq_Level", p.ampEqLevel);
    io.WriteFlag("Migration", p.migration);
    io.WriteFlag("Dewow", p.dewow);
    io.WriteFlag("Envelope", p.envelope);
    io.WriteFlag("SliceByTime", p.sliceByTime);
    io.WriteFlag("SliceProcessing", p.sliceProcessing);
    io.WriteFlag("InterpolationLimitUser", p.interpolationLimitUser);
    // A limit that was derived is left out and only its flag is stored, so it is worked out anew
    // from the lines at the next load. The depth below follows the same rule.
    if (p.interpolationLimitUser) io.WriteMeasure("InterpolationLimit", p.interpolationLimit);
    io.WriteFlag("MaxSliceDepthUser", p.maxSliceDepthUser);
    if (p.maxSliceDepthUser) io.WriteMeasure("MaxSliceDepth", p.maxSliceDepth);
    io.WriteMeasure("SliceResolution", p.sliceResolution);
    io.Write("DisplayUnit", CMeasure::UnitToString(settings.view.displayUnit));
    // A scale of 0 or less is not stored; since the group was rebuilt, an older entry is gone as
    // well, and the next load keeps the value from the settings file.
    if (p.pcdScale > 0) io.WriteMeasure("PCDScale", SMeasure(double(p.pcdScale), UNIT_TYPE::METER));
    io.Leave();
    file.PopPosition();
}

bool CalculateOptimumSliceThickness(SDRNSettings& settings, const CJqlSettingsBlock_V110* acquisition) {
    // Written as a negated comparison so that NaN is refused along with 0 and negative numbers. A
    // frequency of 500 gives 25 / 500 = 0.05 m, and 250 gives 0.1 m.
    if (!acquisition || !(acquisition->frequency > 0.0)) return false;
    settings.process.sliceThickness = SMeasure(25.0 / acquisition->frequency, UNIT_TYPE::METER);
    return true;
}

}  // namespace Orlo::Kordel
