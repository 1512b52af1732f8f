/*
 * Moves a grid's GPS settings between an SGPSSettings and one node of the open grid file. Loading
 * resets the target to the defaults and then overlays the children the node has, so a missing
 * value keeps its default; saving removes the two large sections and writes them afresh. Both
 * remember the file's current position and restore it at the end; in between CNodeIo steps down
 * and up, so an Enter without its Leave would put the following values under the wrong node. The
 * format template and the ellipsoid are not stored: BuildTemplate derives them from the format
 * list.
 */
#include "apps/slice_viewer/grid/gps_settings.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "apps/slice_viewer/grid/general_helpers.h"
#include "utils/core/units/number_text.h"
#include "utils/gps/gps_format.h"

namespace Orlo::Kordel {

const char* const kDefaultGpsFormatList = R"(1,1,2,5,0,23,1,1,2,", ","Lat: ","Long: ","E: ","N: ","Z: ")";

namespace {

constexpr const char* kNode = "VADRO_Mapper_Settings";
// The order is that of SGPSSettings::styles, active at 2 * kind and inactive right after it,
// because load and save use one index for both arrays. The spelling is what grid files hold, so a
// changed name would no longer find its stored style.
const char* const kStyleNames[8] = {"LocalXYActive",     "LocalXYInActive", "GPS_TraceActive",
                                    "GPS_TraceInActive", "Raw_GPSActive",   "Raw_GPSInActive",
                                    "WhiskersActive",    "WhiskersInActive"};

constexpr int32_t Rgb(int r, int g, int b) {
    // Red sits in the lowest byte: Rgb(0, 128, 128) is 128 * 256 + 128 * 65536 = 8421376.
    return r + g * 256 + b * 65536;
}

const SLineDisplayStyle kLocalActive{0, Rgb(255, 0, 0), 2, 3, Rgb(255, 0, 0), 5};
const SLineDisplayStyle kLocalInactive{0, 0, 0, 3, 0, 5};

// Takes the ellipsoid from the format list along with the template, so a value put into
// localWorld.ellipsoid by hand does not outlast this call. It has to run again whenever formatList
// changes.
void BuildTemplate(SGPSSettings& s) {
    int ellipsoid = 0;
    BuildGPSFormatString(s.formatList.c_str(), s.formatTemplate, &ellipsoid);
    s.localWorld.ellipsoid = ellipsoid;
}

/// "%d%c": the leading integer, then the letter after one digit (below 10) or two; 'T' when the text
/// is shorter.
void ReadZone(const std::string& text, int32_t& number, char& letter) {
    number = int32_t(std::strtol(text.c_str(), nullptr, 10));
    // The letter's place follows from the number's size: "17T" looks at index 2, "9N" at index 1.
    // This needs text without leading zeros or blanks, which is how ZoneText writes it.
    const size_t at = number < 10 ? 1 : 2;
    letter = text.size() > at ? text[at] : 'T';
}

std::string ZoneText(int32_t number, char letter) {
    // A zero letter is left out, and such a text reads back with 'T'.
    return std::to_string(number) + (letter ? std::string(1, letter) : std::string());
}

std::string RealText(double v) {
    return NumberText::Fixed(v, 15);
}

/// Reads and writes the children of the file's current node.
class CNodeIo {
public:
    explicit CNodeIo(CJQLXmlFile& f) : f_(f) {}

    /// Goes to the child, appending it when missing.
    void Enter(const std::string& name) {
        // AppendChildNode leaves the new node current, as GotoChildNode does with a found one, so
        // a single Leave fits both cases.
        if (f_.GotoChildNode(name) != 1) f_.AppendChildNode(name);
    }
    /// Goes to a new child of that name, removing the old one first.
    void Replace(const std::string& name) {
        // The append relies on the removal having made the parent current again.
        if (f_.GotoChildNode(name) == 1) f_.RemoveCurrentNode();
        f_.AppendChildNode(name);
    }
    void Leave() { f_.GotoParentNode(); }

    bool Text(const std::string& name, std::string& out) {
        // A missing child returns false and leaves `out` alone, which is how defaults survive a
        // load. A child that is there but has no readable text counts as found and gives an empty
        // string, which Int reads as 0 and Flag as false.
        if (f_.GotoChildNode(name) != 1) return false;
        std::string text;
        if (f_.GetNodeText(text) != 1) text.clear();
        f_.GotoParentNode();
        out = text;
        return true;
    }
    bool Int(const std::string& name, int32_t& out) {
        std::string t;
        if (!Text(name, t)) return false;
        out = int32_t(std::strtol(t.c_str(), nullptr, 10));
        return true;
    }
    bool Flag(const std::string& name, bool& out) {
        std::string t;
        if (!Text(name, t)) return false;
        out = t == "y" || t == "Y";
        return true;
    }
    bool Flag(const std::string& name, uint8_t& out) {
        // Goes through the bool reader, so a stored flag becomes exactly 0 or 1.
        bool b = out != 0;
        if (!Flag(name, b)) return false;
        out = b ? 1 : 0;
        return true;
    }
    bool Real(const std::string& name, double& out) {
        std::string t;
        if (!Text(name, t)) return false;
        out = NumberText::ToDouble(t);
        return true;
    }
    bool Colour(const std::string& name, int32_t& out) {
        std::string t;
        if (!Text(name, t)) return false;
        out = int32_t(ParseColour(t));
        return true;
    }

    void Write(const std::string& name, const std::string& text) {
        // Appends without looking for a child of the same name, so a second call would leave two
        // of them. Callers first empty the section or make sure the name is missing.
        f_.AppendChildNode(name);
        f_.SetNodeText(text);
        f_.GotoParentNode();
    }
    void Write(const std::string& name, int32_t v) { Write(name, std::to_string(v)); }
    void WriteFlag(const std::string& name, bool v) { Write(name, std::string(v ? "Y" : "N")); }
    void WriteReal(const std::string& name, double v) { Write(name, RealText(v)); }
    void WriteColour(const std::string& name, int32_t v) { Write(name, ColourText(uint32_t(v))); }

private:
    CJQLXmlFile& f_;
};

}  // namespace

SGPSSettings DefaultGPSSettings() {
    SGPSSettings s;
    s.formatList = kDefaultGpsFormatList;
    BuildTemplate(s);
    for (SControlPoint& p : s.localWorld.points) {
        p.zoneNumber = 17;
        p.zoneLetter = 'T';
    }
    const int32_t purple = Rgb(64, 0, 128), teal = Rgb(0, 128, 128);
    // Listed in the order of kStyleNames. Line style 5 means no line, so both GPS trace styles
    // show markers alone.
    const SLineDisplayStyle styles[8] = {kLocalActive,
                                         kLocalInactive,
                                         {5, purple, 0, 3, purple, 7},
                                         {5, purple, 0, 3, purple, 7},
                                         {0, teal, 2, 1, teal, 6},
                                         {0, teal, 0, 3, teal, 7},
                                         {2, teal, 0, 3, teal, 7},
                                         {5, teal, 0, 3, teal, 7}};
    for (int k = 0; k < 8; ++k) s.styles[k] = styles[k];
    return s;
}

int LoadGPSSettingsFromJQL(SGPSSettings& settings, CJQLXmlFile* file, SGPSSettings* into) {
    if (!file || !file->GetFileHnd()) return -1;
    SGPSSettings& s = into ? *into : settings;
    file->PushPosition();
    file->GotoRootNode();
    // The target is replaced as a whole, so what it held before is gone even when the file has no
    // settings node.
    s = DefaultGPSSettings();
    SLocalWorldSettings& w = s.localWorld;
    CNodeIo io(*file);
    if (file->GotoChildNode(kNode) == 1) {
        io.Enter("General");
        int32_t cursor = 255;
        io.Colour("Cursor_Colour", cursor);
        s.cursorColour = uint32_t(cursor);
        io.Leave();

        io.Enter("LocalWorld_Settings");
        io.Flag("AutoImport", s.autoImport);
        io.Flag("FiducialsNotImported", s.fiducialsNotImported);
        // A stored list calls for a rebuild; without one, the template and ellipsoid that came
        // with the defaults still match.
        if (io.Text("GPSConfiguration", s.formatList)) BuildTemplate(s);
        io.Int("LastGPSView", w.lastGPSView);
        io.Int("LocalWorld_Settings", w.coordinateKind);
        io.Int("EnableGPS", w.mode);
        io.Flag("TwoPointDefinition", w.twoPointDefinition);
        io.Flag("Ratio_CHeckBox", w.ratioCheckBox);
        io.Flag("Fit_Grid", w.fitGrid);
        std::string zone;
        if (io.Text("Zone", zone)) ReadZone(zone, w.statedZone, w.statedZoneLetter);
        io.Real("Shift_X", w.shiftX);
        io.Real("Shift_Y", w.shiftY);
        io.Real("Rotation", w.rotation);
        for (int k = 0; k < 2; ++k) {
            SControlPoint& p = w.points[k];
            const std::string n = std::to_string(k + 1);
            io.Real("Local_X_P" + n, p.localX);
            io.Real("Local_Y_P" + n, p.localY);
            io.Real("EASTING_LATITUDE_P" + n, p.eastingLatitude);
            io.Real("NORTHING_LONGITUDE_P" + n, p.northingLongitude);
            if (io.Text("Zone" + n, zone)) ReadZone(zone, p.zoneNumber, p.zoneLetter);
        }
        std::string unit;
        // Text without a small m is read as feet, empty text included, while a missing child keeps
        // metres.
        if (io.Text("Unit", unit))
            w.unit = unit.find('m') != std::string::npos ? UNIT_TYPE::METER : UNIT_TYPE::FOOT;
        io.Leave();

        io.Enter("LineDisplay_Settings");
        for (int k = 0; k < 8; ++k) {
            SLineDisplayStyle& st = s.styles[k];
            io.Enter(kStyleNames[k]);
            // The flag belongs to the kind, not to the style, so it sits in the active node alone:
            // k = 4 fills selected[2].
            if (k % 2 == 0) io.Flag("Selected", s.selected[k / 2]);
            io.Int("Line_Style", st.lineStyle);
            io.Colour("Line_Color", st.lineColour);
            io.Int("Line_Weight", st.lineWeight);
            io.Int("MarkerStyle", st.markerStyle);
            io.Int("MarkerSize", st.markerSize);
            io.Colour("MarkerColor", st.markerColour);
            io.Leave();
        }
        io.Leave();
        io.Leave();

        // Whatever the file says, both GPS trace styles get this line style, weight and marker;
        // their colours and marker size stay as read.
        for (int k : {2 * eGpsTrace, 2 * eGpsTrace + 1}) {
            s.styles[k].lineStyle = 5;
            s.styles[k].lineWeight = 0;
            s.styles[k].markerStyle = 3;
        }
        // The working zone is not stored. With a two-point definition the stated zone takes its
        // place at once; otherwise it stays at the default -1 after loading.
        if (w.twoPointDefinition) {
            w.workingZone = w.statedZone;
            w.workingZoneLetter = w.statedZoneLetter;
        }
    }
    file->GotoTopPosition();
    file->PopPosition();
    // Runs with or without a stored node: the local line styles read above are overruled here, so
    // editing them in the file has no effect.
    s.styles[2 * eLocalXY] = kLocalActive;
    s.styles[2 * eLocalXY + 1] = kLocalInactive;
    return 0;
}

int SaveGPSSettingsToJQL(SGPSSettings& settings, CJQLXmlFile* file, const SCreatedBy& author,
                         SGPSSettings* from) {
    if (!file || !file->GetFileHnd()) return -1;
    SGPSSettings& s = from ? *from : settings;
    const SLocalWorldSettings& w = s.localWorld;
    file->PushPosition();
    file->GotoRootNode();
    // The grid's old parameter node belongs to the processing settings this node replaced.
    if (file->GotoChildNode("Parameters") == 1) file->RemoveCurrentNode();
    CNodeIo io(*file);
    io.Enter(kNode);

    // The same record serves twice: it is added as a modification, and when that does not return 1
    // it goes in as the section's creation instead.
    SCreatedBy record = author;
    record.time.value = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    record.time.valid = true;
    record.comment = "Updated Parameters";
    if (file->AppendModifiedByBlock(record) != 1) {
        record.comment = "Section Created";
        file->AppendCreatedByBlock(record);
    }

    // The general part also holds the colours of the grid's lines and scale: only the cursor's changes.
    io.Enter("General");
    if (file->GotoChildNode("Cursor_Colour") == 1) {
        file->SetNodeText(ColourText(s.cursorColour));
        io.Leave();
    } else {
        io.WriteColour("Cursor_Colour", int32_t(s.cursorColour));
    }
    io.Leave();

    // Replaced rather than updated, so a value left out below cannot linger from an earlier save.
    io.Replace("LocalWorld_Settings");
    io.WriteFlag("AutoImport", s.autoImport);
    io.WriteFlag("FiducialsNotImported", s.fiducialsNotImported);
    io.Write("GPSConfiguration", s.formatList);
    // Refreshes the caller's own template and ellipsoid, since `w` refers into `s`; saving
    // therefore changes the settings it is given.
    BuildTemplate(s);
    io.Write("LocalWorld_Settings", w.coordinateKind);
    io.Write("EnableGPS", w.mode);
    io.WriteFlag("TwoPointDefinition", w.twoPointDefinition);
    io.WriteFlag("Ratio_CHeckBox", w.ratioCheckBox);
    io.WriteFlag("Fit_Grid", w.fitGrid);
    // A zone outside 1 to 60, such as the default -1, is not written; the next load then finds no
    // child and falls back to -1.
    if (w.statedZone >= 1 && w.statedZone <= 60) io.Write("Zone", ZoneText(w.statedZone, w.statedZoneLetter));
    io.WriteReal("Shift_X", w.shiftX);
    io.WriteReal("Shift_Y", w.shiftY);
    io.WriteReal("Rotation", w.rotation);
    for (int k = 0; k < 2; ++k) {
        const SControlPoint& p = w.points[k];
        const std::string n = std::to_string(k + 1);
        io.WriteReal("Local_X_P" + n, p.localX);
        io.WriteReal("Local_Y_P" + n, p.localY);
        io.WriteReal("EASTING_LATITUDE_P" + n, p.eastingLatitude);
        io.WriteReal("NORTHING_LONGITUDE_P" + n, p.northingLongitude);
        io.Write("Zone" + n, ZoneText(p.zoneNumber, p.zoneLetter));
    }
    io.Write("Unit", std::string(w.unit == UNIT_TYPE::FOOT ? "f" : "m"));
    io.Leave();

    io.Replace("LineDisplay_Settings");
    for (int k = 0; k < 8; ++k) {
        const SLineDisplayStyle& st = s.styles[k];
        // Appended without a search, because the section was emptied just before and holds no
        // child of this name.
        file->AppendChildNode(kStyleNames[k]);
        if (k % 2 == 0) io.WriteFlag("Selected", s.selected[k / 2] != 0);
        io.Write("Line_Style", st.lineStyle);
        io.Write("Line_Weight", st.lineWeight);
        io.WriteColour("Line_Color", st.lineColour);
        io.Write("MarkerStyle", st.markerStyle);
        io.Write("MarkerSize", st.markerSize);
        io.WriteColour("MarkerColor", st.markerColour);
        io.Leave();
    }
    io.Leave();

    file->GotoTopPosition();
    // Gives the caller back the position pushed at the start. The nodes have changed, but nothing
    // here calls the file's Save.
    file->PopPosition();
    return 0;
}

}  // namespace Orlo::Kordel
