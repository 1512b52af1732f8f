/*
 * Collects the layers and extra header variables of one drawing in memory, then writes them
 * together with the fixed tables and blocks that must stand ahead of the entities. Write streams
 * all of it through dxflib into a CadWriter and hands that writer back still open, so the caller
 * can go on with the entities. A layer has two names, the caller's and the cleaned one used in the
 * file, joined by layerNames_. What is added after Write is missing from the tables already
 * written, and Clear must come between two drawings or the second inherits the layers of the
 * first.
 */
#include "drawing/cad/cad_header.h"

#include <dxflib/dl_dxf.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "drawing/cad/cad_writer_p.h"
#include "utils/core/units/number_text.h"
#include "utils/files/text/encoding.h"

namespace Orlo {

namespace {

// Built on the first call and kept for the rest of the program. The code is the group number
// WriteVariables puts before the value; for a point it is the code of x, and y and z follow at 10
// and 20 more.
const std::map<std::string, int>& BuildVariableCodes() {
    static const std::map<std::string, int> codes = [] {
        std::map<std::string, int> m;
        // emplace keeps the first entry, so a name put into two lists would stay under the code of
        // the earlier one.
        auto add = [&m](int code, std::initializer_list<const char*> names) {
            for (const char* n : names) m.emplace(n, code);
        };
        add(70,
            {"$ACADMAINTVER", "$ANGDIR",        "$ATTMODE",    "$AUNITS",     "$AUPREC",    "$CMLJUST",
             "$DIMADEC",      "$DIMALT",        "$DIMALTD",    "$DIMALTTD",   "$DIMALTTZ",  "$DIMALTU",
             "$DIMALTZ",      "$DIMASO",        "$DIMATFIT",   "$DIMAUNIT",   "$DIMAZIN",   "$DIMCLRD",
             "$DIMCLRE",      "$DIMCLRT",       "$DIMDEC",     "$DIMDSEP",    "$DIMJUST",   "$DIMLIM",
             "$DIMLUNIT",     "$DIMLWD",        "$DIMLWE",     "$DIMSAH",     "$DIMSD1",    "$DIMSD2",
             "$DIMSE1",       "$DIMSE2",        "$DIMSHO",     "$DIMSOXD",    "$DIMTAD",    "$DIMTDEC",
             "$DIMTIH",       "$DIMTIX",        "$DIMTMOVE",   "$DIMTOFL",    "$DIMTOH",    "$DIMTOL",
             "$DIMTOLJ",      "$DIMTZON",       "$DIMUPT",     "$DIMZIN",     "$DISPSILH",  "$FILLMODE",
             "$INSUNITS",     "$LIMCHECK",      "$LUNITS",     "$LUPREC",     "$MAXACTVP",  "$MEASUREMENT",
             "$MIRRTEXT",     "$ORTHOMODE",     "$PDMODE",     "$PLIMCHECK",  "$PLINEGEN",  "$PROXYGRAPHICS",
             "$PSLTSCALE",    "$PUCSORTHOVIEW", "$QTEXTMODE",  "$REGENMODE",  "$SHADEDGE",  "$SHADEDIF",
             "$SKPOLY",       "$SPLFRAME",      "$SPLINESEGS", "$SPLINETYPE", "$SURFTAB1",  "$SURFTAB2",
             "$SURFTYPE",     "$SURFU",         "$SURFV",      "$TILEMODE",   "$TREEDEPTH", "$UCSORTHOVIEW",
             "$UNITMODE",     "$USERI1",        "$USERI2",     "$USERI3",     "$USERI4",    "$USERI5",
             "$USERTIMER",    "$VISRETAIN",     "$WORLDVIEW"});
        add(40,
            {"$CELTSCALE",  "$CHAMFERA",   "$CHAMFERB", "$CHAMFERC",  "$CHAMFERD",  "$CMLSCALE",  "$DIMALTF",
             "$DIMALTRND",  "$DIMASZ",     "$DIMCEN",   "$DIMDLE",    "$DIMDLI",    "$DIMEXE",    "$DIMEXO",
             "$DIMFAC",     "$DIMGAP",     "$DIMLFAC",  "$DIMRND",    "$DIMSCALE",  "$DIMTFAC",   "$DIMTM",
             "$DIMTP",      "$DIMTSZ",     "$DIMTVP",   "$DIMTXT",    "$ELEVATION", "$FILLETRAD", "$LTSCALE",
             "$PDSIZE",     "$PELEVATION", "$PLINEWID", "$PSVPSCALE", "$SKETCHINC", "$TDUCREATE", "$TDUPDATE",
             "$TDUSRTIMER", "$TDUUPDATE",  "$TEXTSIZE", "$THICKNESS", "$TRACEWID",  "$USERR1",    "$USERR2",
             "$USERR3",     "$USERR4",     "$USERR5"});
        add(10, {"$EXTMAX",       "$EXTMIN",       "$INSBASE",       "$LIMMAX",       "$LIMMIN",
                 "$PEXTMAX",      "$PEXTMIN",      "$PINSBASE",      "$PLIMMAX",      "$PLIMMIN",
                 "$PUCSORG",      "$PUCSORGBACK",  "$PUCSORGBOTTOM", "$PUCSORGFRONT", "$PUCSORGLEFT",
                 "$PUCSORGRIGHT", "$PUCSORGTOP",   "$PUCSXDIR",      "$PUCSYDIR",     "$UCSORG",
                 "$UCSORGBACK",   "$UCSORGBOTTOM", "$UCSORGFRONT",   "$UCSORGLEFT",   "$UCSORGRIGHT",
                 "$UCSORGTOP",    "$UCSXDIR",      "$UCSYDIR"});
        add(2, {"$CMLSTYLE", "$DIMSTYLE", "$FINGERPRINTGUID", "$PUCSBASE", "$PUCSNAME", "$PUCSORTHOREF",
                "$UCSBASE", "$UCSNAME", "$UCSORTHOREF", "$VERSIONGUID"});
        add(1, {"$ACADVER", "$DIMAPOST", "$DIMBLK", "$DIMBLK1", "$DIMBLK2", "$DIMLDRBLK", "$DIMPOST",
                "$HYPERLINKBASE", "$MENU"});
        add(290, {"$EXTNAMES", "$LWDISPLAY", "$PSTYLEMODE", "$XEDIT"});
        add(7, {"$DIMTXSTY", "$TEXTSTYLE"});
        add(280, {"$ENDCAPS", "$JOINSTYLE"});
        add(3, {"$DWGCODEPAGE"});
        add(5, {"$HANDSEED"});
        add(6, {"$CELTYPE"});
        add(8, {"$CLAYER"});
        add(50, {"$ANGBASE"});
        add(62, {"$CECOLOR"});
        add(370, {"$CELWEIGHT"});
        add(380, {"$CEPSNTYPE"});
        add(390, {"$CPSNID"});
        return m;
    }();
    return codes;
}

// The standard line types: name, description and dash pattern in drawing units (a negative length is a
// gap, 0 a dot).
struct SLineType {
    const char* name;
    const char* description;
    std::vector<double> pattern;
};

// A line type named by LineTypeOfStyle or by a built-in layer must be in this list, because the
// layer table refers to its line types by name. The number of rows is also the count given for the
// table, 25 at present.
const std::vector<SLineType>& LineTypes() {
    static const std::vector<SLineType> types{
        {"BYBLOCK", "", {}},
        {"BYLAYER", "", {}},
        {"CONTINUOUS", "Solid line", {}},
        {"ACAD_ISO02W100", "ISO dash __ __ __ __ __ __ __ __ __ __ __ __ __", {12.0, -3.0}},
        {"ACAD_ISO03W100", "ISO dash space __    __    __    __    __    __", {12.0, -18.0}},
        {"ACAD_ISO04W100", "ISO long-dash dot ____ . ____ . ____ . ____ . _", {24.0, -3.0, 0.5, -3.0}},
        {"ACAD_ISO05W100",
         "ISO long-dash double-dot ____ .. ____ .. ____ . ",
         {24.0, -3.0, 0.5, -3.0, 0.5, -3.0}},
        {"BORDER", "Border __ __ . __ __ . __ __ . __ __ . __ __ .", {0.5, -0.25, 0.5, -0.25, 0.0, -0.25}},
        {"BORDER2",
         "Border (.5x) __.__.__.__.__.__.__.__.__.__.__.",
         {0.25, -0.125, 0.25, -0.125, 0.0, -0.125}},
        {"BORDERX2", "Border (2x) ____  ____  .  ____  ____  .  ___", {1.0, -0.5, 1.0, -0.5, 0.0, -0.5}},
        {"CENTER", "Center ____ _ ____ _ ____ _ ____ _ ____ _ ____", {1.25, -0.25, 0.25, -0.25}},
        {"CENTER2", "Center (.5x) ___ _ ___ _ ___ _ ___ _ ___ _ ___", {0.75, -0.125, 0.125, -0.125}},
        {"CENTERX2", "Center (2x) ________  __  ________  __  _____", {2.5, -0.5, 0.5, -0.5}},
        {"DASHDOT", "Dash dot __ . __ . __ . __ . __ . __ . __ . __", {0.5, -0.25, 0.0, -0.25}},
        {"DASHDOT2", "Dash dot (.5x) _._._._._._._._._._._._._._._.", {0.25, -0.125, 0.0, -0.125}},
        {"DASHDOTX2", "Dash dot (2x) ____  .  ____  .  ____  .  ___", {1.0, -0.5, 0.0, -0.5}},
        {"DASHED", "Dashed __ __ __ __ __ __ __ __ __ __ __ __ __ _", {0.5, -0.25}},
        {"DASHED2", "Dashed (.5x) _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _", {0.25, -0.125}},
        {"DASHEDX2", "Dashed (2x) ____  ____  ____  ____  ____  ___", {1.0, -0.5}},
        {"DIVIDE", "Divide ____ . . ____ . . ____ . . ____ . . ____", {0.5, -0.25, 0.0, -0.25, 0.0, -0.25}},
        {"DIVIDE2",
         "Divide (.5x) __..__..__..__..__..__..__..__.._",
         {0.25, -0.125, 0.0, -0.125, 0.0, -0.125}},
        {"DIVIDEX2", "Divide (2x) ________  .  .  ________  .  .  _", {1.0, -0.5, 0.0, -0.5, 0.0, -0.5}},
        {"DOT", "Dot . . . . . . . . . . . . . . . . . . . . . . . .", {0.0, -0.25}},
        {"DOT2", "Dot (.5x) ........................................", {0.0, -0.125}},
        {"DOTX2", "Dot (2x) .  .  .  .  .  .  .  .  .  .  .  .  .", {0.0, -0.5}},
    };
    return types;
}

// A style outside 0 to 4 gives an empty name, which WriteLayers ends up writing as CONTINUOUS.
const char* LineTypeOfStyle(int32_t style) {
    switch (style) {
        case 0:
            return "CONTINUOUS";
        case 1:
            return "DASHED";
        case 2:
            return "DOT";
        case 3:
            return "DASHDOT";
        case 4:
            return "DASHDOT2";
        default:
            return "";
    }
}

// GetSettings returns a reference, so the record for an unknown layer needs static storage; a
// local one would be gone when the caller reads it.
const Orlo::DB::SLineSettings kNoSettings{};

}  // namespace

// Flags 0 make a layer that is neither frozen nor locked.
DrawStyle::DrawStyle(const std::string& name) : layer(name, 0) {}

CadHeader::CadHeader() = default;
CadHeader::~CadHeader() = default;

const std::map<std::string, int>& CadHeader::VariableCodes() {
    return BuildVariableCodes();
}

// Compares the channels with each other and ignores brightness, so a dark red 0x000040 and a full
// red 0x0000FF both give 1. The order of the tests matters: black and white are also greys and
// have to be picked out before the test for 8.
int CadHeader::ColorConvert(uint32_t colour) {
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    if (colour == 0) return 250;
    if (r == 255 && g == 255 && b == 255) return 7;
    if (r == g && g == b) return 8;
    // Two equal channels above the third give yellow, cyan or magenta. When the equal pair is the
    // lower one, as in r 10, g 10, b 200, these three tests fail and the largest channel decides,
    // here 5.
    if (r == g && r > b) return 2;
    if (g == b && g > r) return 4;
    if (r == b && g < r) return 6;
    if (r > g && r > b) return 1;
    if (g > r && g > b) return 3;
    if (b > r && b > g) return 5;
    return 250;
}

std::string CadHeader::LayerNameFor(const std::string& name) {
    static const char kRefused[] = "<>/\\\":;?*=,|`";
    // A drawing of this release carries its text in the Windows code page; a character it lacks
    // becomes '_' like the refused ones.
    const std::string encoded = Orlo::Utf8ToCp1252(name, '_');
    // The cleaning works on the single-byte text, so a character of several UTF-8 bytes counts as
    // one here and is replaced by at most one '_'.
    std::string out;
    out.reserve(encoded.size());
    for (char c : encoded) {
        // DXF is read line by line. A break inside a name would end the value and let the rest be
        // read as group codes and entities.
        if (c == '\r' || c == '\n') continue;
        // Without the cast a byte above 0x7F, such as 0xF6 for o-umlaut, would be negative where
        // char is signed and would be taken for a control character.
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        out.push_back(control || std::strchr(kRefused, c) ? '_' : c);
    }
    // A name of nothing but line breaks, or an empty one, ends up here; a layer entry cannot go
    // without a name.
    if (out.empty()) out = "_";
    return out;
}

// Asks the map first because a name that collided with another carries a number that LayerNameFor
// alone cannot know.
std::string CadHeader::WrittenLayerName(const std::string& name) const {
    const auto it = layerNames_.find(name);
    return it != layerNames_.end() ? it->second : LayerNameFor(name);
}

// The map is keyed by the caller's spelling, so "a:b" leads to the layer "a_b". Built-in layers
// never enter the map and are found by the fallback on the name itself.
std::map<std::string, DrawStyle>::const_iterator CadHeader::FindLayer(const std::string& name) const {
    const auto it = layerNames_.find(name);
    return layers_.find(it != layerNames_.end() ? it->second : name);
}

// False for a built-in layer until WriteLayers has added it, unless the caller added one of that
// name.
bool CadHeader::LayerExists(const std::string& name) const {
    return FindLayer(name) != layers_.end();
}

// Entries of a std::map do not move, so the reference survives further AddLayer calls, but it
// dangles after Clear.
const Orlo::DB::SLineSettings& CadHeader::GetSettings(std::string name) const {
    const auto it = FindLayer(name);
    return it != layers_.end() ? it->second.settings : kNoSettings;
}

bool CadHeader::Flatten(std::string name) const {
    const auto it = FindLayer(name);
    return it != layers_.end() && it->second.flatten;
}

void CadHeader::AddVariable(std::string name, std::any value) {
    variables_.emplace_back(std::move(name), std::move(value));
}

// The three go together: a name left in layerNames_ would block the same layer in the next drawing
// and point to an entry that is gone.
void CadHeader::Clear() {
    variables_.clear();
    layers_.clear();
    layerNames_.clear();
}

// Takes colour and width from either the line or the marker part of the record, depending on the
// name, and files the layer under its cleaned name. The full record is kept as well, for
// GetSettings.
void CadHeader::AddLayer(std::string name, Orlo::DB::SLineSettings s, bool flatten) {
    // The first record wins: adding a name again changes neither its style nor its flatten flag.
    if (layerNames_.count(name) || layers_.count(name)) return;
    // Two names may clean up to the same text; the later one gets a number so each keeps its own layer.
    const std::string base = LayerNameFor(name);
    std::string written = base;
    // With "a_b" already present, "a:b" also cleans up to "a_b" and is written as "a_b_2"; a
    // further "a?b" becomes "a_b_3".
    for (int n = 2; layers_.count(written); ++n) written = base + "_" + Orlo::NumberText::Integer(n);
    int colour = 0, width = 0;
    if (name == "Fiducial") {
        colour = 1;
        width = s.marker_size;
    } else if (name.find("Line") != std::string::npos) {
        colour = ColorConvert(s.line_color);
        width = s.line_weight;
    } else {
        colour = ColorConvert(s.marker_bgcolor);
        width = s.marker_size;
    }
    DrawStyle style(written);
    // The width is cut to a whole number, not rounded: 8 / 2.64 = 3.03 gives 3, and any width up
    // to 2 gives 0.
    style.attributes =
        DL_Attributes("", colour, static_cast<int>(width / 2.64), LineTypeOfStyle(s.line_style), 1.0);
    style.settings = s;
    style.flatten = flatten;
    // Needed for every lookup by the caller's name; without it a layer whose name was cleaned
    // could not be found again.
    layerNames_.emplace(name, written);
    AddLayer(written, std::move(style));
}

// Leaves layerNames_ alone, which is why built-in layers are known by their written name alone.
void CadHeader::AddLayer(const std::string& name, DrawStyle style) {
    layers_.emplace(name, std::move(style));
}

// Writes each variable as its name under group 9 followed by its value. The std::any must hold
// exactly one of the types tested below, since any_cast does not convert: a float is not found as
// a double.
int CadHeader::WriteVariables(DL_Dxf&, CadWriter& w) {
    const auto& codes = VariableCodes();
    for (const auto& [name, value] : variables_) {
        w.dxfString(9, name);
        const auto it = codes.find(name);
        // The name is already in the buffer at this point. Write answers the -1 with Abort, so the
        // half-written pair never reaches the target.
        if (it == codes.end()) return -1;
        const int code = it->second;
        if (const auto* d = std::any_cast<double>(&value)) {
            w.dxfReal(code, *d);
        } else if (const auto* i = std::any_cast<int>(&value)) {
            w.dxfInt(code, *i);
        } else if (const auto* s = std::any_cast<std::string>(&value)) {
            w.dxfString(code, *s);
        } else if (const auto* v = std::any_cast<std::vector<double>>(&value)) {
            // Each further component has a group code 10 higher: three values under code 10 go out
            // as 10, 20 and 30.
            for (size_t k = 0; k < v->size(); ++k) w.dxfReal(code + 10 * static_cast<int>(k), (*v)[k]);
        } else if (const auto* p = std::any_cast<DL_PointData>(&value)) {
            // Points are written flat; a z held in the value is not used.
            w.coord(code, p->x, p->y, 0.0);
        }
    }
    return 0;
}

int CadHeader::WriteLineTypes(DL_Dxf& dxf, CadWriter& w) {
    const auto& types = LineTypes();
    w.tableLinetypes(static_cast<int>(types.size()));
    for (const auto& t : types) {
        // The table entry needs the length of one full repeat, gaps included, hence the absolute
        // values: DASHDOT gives 0.5 + 0.25 + 0 + 0.25 = 1.
        double length = 0;
        for (double d : t.pattern) length += std::fabs(d);
        // DL_LinetypeData takes a pointer to non-const doubles, so it gets a copy instead of the
        // shared static list. The copy has to live until writeLinetype returns.
        std::vector<double> pattern = t.pattern;
        dxf.writeLinetype(w, DL_LinetypeData(t.name, t.description, 0, static_cast<int>(pattern.size()),
                                             length, pattern.empty() ? nullptr : pattern.data()));
    }
    w.tableEnd();
    return 0;
}

// Adds the built-in layers to layers_ first, then writes the whole map in byte order of the names.
// From here on the built-in ones can be made active too.
int CadHeader::WriteLayers(DL_Dxf& dxf, CadWriter& w) {
    struct Builtin {
        const char* name;
        int colour, width;
        bool flatten;
    };
    for (const Builtin& b : {Builtin{"GPS Line", 4, 50, true}, Builtin{"GPR Line", 250, 100, false},
                             Builtin{"0", 250, 100, false}}) {
        // A layer the caller added under a built-in name keeps its own style and flatten flag.
        if (layers_.count(b.name)) continue;
        DrawStyle style(b.name);
        style.attributes = DL_Attributes("", b.colour, b.width, "CONTINUOUS", 1.0);
        style.flatten = b.flatten;
        AddLayer(b.name, std::move(style));
    }
    // Counted after the built-in layers went in, so that the number announced matches the entries
    // that follow.
    w.tableLayers(static_cast<int>(layers_.size()));
    int written = 0;
    for (const auto& [name, style] : layers_) {
        // dxflib writes a missing line type as BYLAYER, which no layer can have.
        DL_Attributes attributes = style.attributes;
        if (attributes.getLinetype() == "BYLAYER") attributes.setLinetype("CONTINUOUS");
        dxf.writeLayer(w, style.layer, attributes);
        ++written;
    }
    w.tableEnd();
    return written;
}

// The order of the calls below is the order of the file, and each section and table has to be
// closed before the next begins. Errors while writing are not looked at here: the writer remembers
// the first one and its Commit then returns false.
std::unique_ptr<CadWriter> CadHeader::Write(DL_Dxf& dxf, std::filesystem::path path, std::string& error,
                                            std::size_t failAfter) {
    // Drops the text of an earlier attempt, so the caller never reads an old reason.
    error.clear();
    if (path.empty()) return nullptr;
    auto w = std::make_unique<CadWriter>(path, static_cast<DL_Codes::version>(version_));
    w->FailAfter(failAfter);
    if (!w->Open()) {
        error = "Error opening dxf file in CadHeader::Write(): " + w->ErrorText();
        return nullptr;
    }
    // Abort drops the temporary file, so whatever stood at the path before stays as it was.
    auto fail = [&](const std::string& why) {
        error = why;
        w->Abort();
        return nullptr;
    };
    // dxflib leaves the HEADER section open after its own variables. The drawing's variables
    // therefore have to come before the sectionEnd below.
    dxf.writeHeader(*w);
    if (WriteVariables(dxf, *w) < 0) return fail("Unknown DXF header variable " + variables_.back().first);
    w->sectionEnd();
    w->sectionTables();
    dxf.writeVPort(*w);
    if (WriteLineTypes(dxf, *w) < 0) return fail("The line types could not be written");
    if (WriteLayers(dxf, *w) <= 0) return fail("The layers could not be written");
    w->tableStyle(1);
    dxf.writeStyle(*w, DL_StyleData("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
    w->tableEnd();
    dxf.writeView(*w);
    dxf.writeUcs(*w);
    w->tableAppid(1);
    w->tableAppidEntry(0x12);
    w->dxfString(2, "ACAD");
    w->dxfInt(70, 0);
    w->tableEnd();
    dxf.writeDimStyle(*w, 1.0, 1.0, 1.0, 1.0, 1.0);
    // dxflib leaves this table open as well, so its end is written here before the section is
    // closed.
    dxf.writeBlockRecord(*w);
    w->tableEnd();
    w->sectionEnd();
    w->sectionBlocks();
    // These are the model and paper space blocks every drawing of this release has; they hold no
    // entities, just a begin and an end.
    for (const char* block : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
        dxf.writeBlock(*w, DL_BlockData(block, 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(*w, block);
    }
    w->sectionEnd();
    return w;
}

}  // namespace Orlo
