// The KML document of the slice overlays and its KMZ archive.

#include "apps/slice_viewer/render/kml_writer.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "transform/coordinate_relationship.h"
#include "transform/transform_matrix_2d.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/zip/orlo_zip.h"

namespace Orlo::Kordel {

namespace {

namespace fs = std::filesystem;

// Builds a KML document as one string in memory and packs it with the slice images into a KMZ
// archive. Open starts the text with the shared styles, the Add methods append to it, and Close
// ends it and writes it to disk; CreateKmz calls Close itself and then packs the written file. The
// fiducial and line folders open with their first entry and stay open until their own close method
// runs, which must happen before another folder is begun or the document is ended. Local positions
// go through the grid's transform to UTM and from there to latitude and longitude.
constexpr const char* kIcons = "https://maps.google.com/mapfiles/kml/";

// std::to_chars ignores the locale, so the decimal sign is a point everywhere; a decimal comma
// would break the comma-separated coordinate tuples.
std::string F10(double v) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 10);
    return {buffer, r.ptr};
}

std::string F2(double v) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
    return {buffer, r.ptr};
}

// KML puts longitude before latitude, then the altitude, which is 0 here.
std::string Coordinates(const SLatLong& p) {
    return F10(p.longitude) + "," + F10(p.latitude) + ",0";
}

// The id and scale go in unescaped, so they must be plain literals, as Open passes them.
std::string PushpinStyle(const char* id, const char* scale) {
    return std::string("<Style id=\"") + id + "\"><IconStyle><scale>" + scale + "</scale><Icon><href>" +
           kIcons +
           "pushpin/ylw-pushpin.png</href></Icon><hotSpot x=\"20\" y=\"2\" xunits=\"pixels\" "
           "yunits=\"pixels\"/></IconStyle></Style>";
}

// KML colours are written alpha, blue, green, red, so ff000000 is opaque black.
std::string CircleStyle(const char* id, const char* icon) {
    return std::string("<Style id=\"") + id +
           "\"><IconStyle><color>ff000000</color><scale>1.2</scale><Icon><href>" + kIcons + "shapes/" + icon +
           "</href></Icon></IconStyle><ListStyle></ListStyle></Style>";
}

// Both style names become "#" references within the same document and must match ids that Open
// writes.
std::string StyleMap(const char* id, const char* normal, const char* highlight) {
    return std::string("<StyleMap id=\"") + id + "\"><Pair><key>normal</key><styleUrl>#" + normal +
           "</styleUrl></Pair><Pair><key>highlight</key><styleUrl>#" + highlight +
           "</styleUrl></Pair></StyleMap>";
}

/// The file name of a path, after its last slash or backslash.
std::string EntryName(const std::string& path) {
    // Both separators count, and a path without either is returned whole.
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// Each input character is looked at once, so the "&" of an entity just written is not escaped
// again. Bytes of multi-byte UTF-8 characters match no case and pass unchanged.
std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Brings the angle into -180..180 before the sign is turned. For example, 270 degrees becomes -90
// and is returned as 90.
double KmlRotation(double radians) {
    double r = radians * 180 / 3.141592653589793;
    while (r > 180) r -= 360;
    while (r < -180) r += 360;
    return -r;
}

// The end of slice i equals the begin of slice i + 1, so the animation has neither gaps nor
// overlaps. Slice 0 of 10 runs from 12:59:01 to 12:59:02. Each full 60 slices move the base minute
// back by one, which keeps the last end at or before 13:00:00: slice 129 of 130 starts from 12:57
// and ends at 12:59:11.
std::string KmlSliceTime(int i, int count, bool end) {
    // Seconds past the base minute, carried into minutes and hours, so that no time reads :60.
    const long long base = 12 * 3600LL + (59 - count / 60) * 60LL;
    const long long t = base + (end ? i + 1 : i) + 1;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "2009-06-01T%02lld:%02lld:%02lldZ", t / 3600, t / 60 % 60, t % 60);
    return buffer;
}

// The transform is kept as a pointer and not copied, so it must outlive the writer.
CKmlWriter::CKmlWriter(int ellipsoid, const Orlo::Transform::CTransformMatrix2D* transform, int zone,
                       char letter)
    : ellipsoid_(ellipsoid), transform_(transform), zone_(zone), letter_(letter) {}

// A document still open is written here, but the result is lost; call Close to learn whether the
// write succeeded.
CKmlWriter::~CKmlWriter() {
    if (open_) Close();
}

void CKmlWriter::WritePosition(const S2DMeasure& position, SLatLong* result) const {
    const Orlo::S2DPoint local{position.X(UNIT_TYPE::METER), position.Y(UNIT_TYPE::METER)};
    // The same direction as the overlays' corners take, so lines and marks lie on the slices.
    const Orlo::S2DPoint world = *transform_ * local;
    // The northing comes first in SUTM, so the transform's y goes before its x.
    SUTM utm{world.y, world.x, ellipsoid_, zone_, letter_};
    GPS_UTMtoLLEQFix(&utm, result, ellipsoid_);
}

// Replaces the text and clears both folder flags, so the writer can start another document after
// Close.
int CKmlWriter::Open(const std::string& kmlPath, const std::string& title) {
    path_ = kmlPath;
    {
        // The document is written whole by Close; here only whether it can be created is asked.
        std::FILE* probe = std::fopen(kmlPath.c_str(), "ab");
        // Append mode leaves the content of an existing file alone, while a missing file is
        // created empty.
        if (!probe) return -1;
        std::fclose(probe);
    }
    // From here on the destructor writes the document if Close has not.
    open_ = true;
    fiducialFolder_ = lineFolder_ = false;
    text_ =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml "
        "xmlns=\"http://earth.google.com/kml/2.1\">\n<Document>\n";
    // The placemarks below use msn_ylw-pushpin0, which shows the pin at scale 0.5 and, when
    // highlighted, at 1.3 through sh_ylw-pushpin. Renaming an id means changing each reference to
    // it as well.
    text_ += CircleStyle("sh_placemark_circle_highlight", "placemark_circle_highlight.png") +
             PushpinStyle("sh_ylw-pushpin", "1.3") +
             StyleMap("msn_ylw-pushpin", "sn_ylw-pushpin", "sh_ylw-pushpin0") +
             PushpinStyle("sh_ylw-pushpin0", "0.5") + PushpinStyle("sn_ylw-pushpin", "1.1") +
             StyleMap("msn_ylw-pushpin0", "sn_ylw-pushpin0", "sh_ylw-pushpin") +
             StyleMap("msn_placemark_circle", "sn_placemark_circle", "sh_placemark_circle_highlight") +
             CircleStyle("sn_placemark_circle", "placemark_circle.png") +
             PushpinStyle("sn_ylw-pushpin0", "0.5");
    text_ += "<description>Generated by Halvex '" + XmlEscape(title) + "'</description>";
    // The x of 0 and y of 1 pin the image's upper left corner to that of the screen. The link is
    // relative, so the archive needs an entry named logo.png among the images given to CreateKmz.
    text_ +=
        "<ScreenOverlay><name><![CDATA[Kordel]]></name>\n<Icon><href>logo.png</href></Icon>\n"
        "<overlayXY x=\"0\" xunits=\"fraction\" y=\"1\" yunits=\"fraction\"/>\n"
        "<screenXY x=\"0\" xunits=\"fraction\" y=\"1\" yunits=\"fraction\"/>\n"
        "<rotationXY x=\"0\" xunits=\"fraction\" y=\"1\" yunits=\"fraction\"/>\n"
        "<size x=\"0\" xunits=\"fraction\" y=\"0\" yunits=\"fraction\"/></ScreenOverlay>\n";
    return 0;
}

// The first mark opens the folder and later ones join it until CloseFiducialFolder.
void CKmlWriter::AddFiducial(const SLatLong& position, const std::string& name) {
    if (!fiducialFolder_) {
        text_ += "\n\t<Folder>\t\t<name>Flags/Fiducials</name>";
        fiducialFolder_ = true;
    }
    text_ += "\n\t\t<Placemark>\n\t\t\t<name>" + XmlEscape(name) +
             "</name>\n\t\t\t<styleUrl>#msn_ylw-pushpin0</styleUrl>\n\t\t\t<description>" +
             F10(position.longitude) + ", " + F10(position.latitude) +
             ", 0</description>\n\t\t\t<Point>\n\t\t\t\t<coordinates>" + Coordinates(position) +
             "</coordinates>\n\t\t\t</Point>\n\t\t</Placemark>";
}

// Returns whether a folder was open. Clearing the flag lets a later mark start a new folder.
bool CKmlWriter::CloseFiducialFolder() {
    if (!fiducialFolder_) return false;
    text_ += "\n\t</Folder>";
    fiducialFolder_ = false;
    return true;
}

// Each range is a pair of start and end, not a point: X holds the start and Y the end. The folder
// name counts only for the line that opens the folder and is ignored for those that follow.
void CKmlWriter::AddLinePlacemark(const std::string& folderName, const std::string& lineName,
                                  const S2DMeasure& xRange, const S2DMeasure& yRange) {
    const double x0 = xRange.X(UNIT_TYPE::METER), x1 = xRange.Y(UNIT_TYPE::METER);
    const double y0 = yRange.X(UNIT_TYPE::METER), y1 = yRange.Y(UNIT_TYPE::METER);
    if (!lineFolder_) {
        text_ += "\n\t<Folder>\n\t\t<name>" + XmlEscape(folderName) + "</name>";
        lineFolder_ = true;
    }
    SLatLong start{}, end{};
    WritePosition(S2DMeasure(x0, y0, UNIT_TYPE::METER), &start);
    WritePosition(S2DMeasure(x1, y1, UNIT_TYPE::METER), &end);
    // The description shows the range of the axis the line runs along. A line from (0, 5) to (20,
    // 5) reads "0.00-20.00 (m)", and one from (5, 0) to (5, 12.5) reads "0.00-12.50 (m)". A
    // slanted line shows its x range.
    const bool alongX = x0 != x1;
    text_ += "\n\t\t<Placemark>\n\t\t\t<name>" + XmlEscape(lineName) + "</name>\n\t\t\t<description>" +
             F2(alongX ? x0 : y0) + "-" + F2(alongX ? x1 : y1) + " (m)\nLon:" + F10(start.longitude) +
             "\nLat:" + F10(start.latitude) + "</description>\n\t\t\t<styleUrl>#msn_ylw-pushpin0</styleUrl>" +
             "\n\t\t\t<LineString>\n\t\t\t\t<coordinates>" + Coordinates(start) + " " + Coordinates(end) +
             "</coordinates>\n\t\t\t</LineString>\n\t\t</Placemark>";
}

// Does nothing without an open folder, so it can be called even when no line was added.
void CKmlWriter::CloseLineFolder() {
    if (!lineFolder_) return;
    text_ += "\n\t</Folder>";
    lineFolder_ = false;
}

void CKmlWriter::AddSliceOverlays(bool animate, int count, int current, const SRectMeasure& bounds,
                                  const std::vector<std::string>& names) {
    text_ += "\n\t<Folder>\n\t\t<name>Depth Slices</name>\n";
    // A radio folder lets the user show one slice at a time. The animated folder hides its
    // children in the list, since time decides which one shows.
    text_ += std::string("\t\t<Style>\n\t\t\t<ListStyle>\n\t\t\t\t<listItemType>") +
             (animate ? "checkHideChildren" : "radioFolder") +
             "</listItemType>\n\t\t\t\t<bgColor>00ffffff</bgColor>\n\t\t\t\t<maxSnippetLines>" +
             std::to_string(count) + "</maxSnippetLines>\n\t\t\t</ListStyle>\n\t\t</Style>\n";
    // The call below turns this copy into geographic edges and sets the rotation, so the caller's
    // local bounds stay as they are.
    SRectMeasure box = bounds;
    double rotation = 0;
    Orlo::Transform::GetLatLongDataBounds(box, rotation, *transform_->GetTransform(), zone_, letter_,
                                          ellipsoid_);
    const double west = box.left, north = box.top, east = box.right, south = box.bottom;
    const auto span = [count](int i) {
        return "<TimeSpan>\n\t\t\t<begin>" + KmlSliceTime(i, count, false) + "</begin>\n\t\t\t<end>" +
               KmlSliceTime(i, count, true) + "</end>\n\t\t</TimeSpan>\n";
    };
    // A list shorter than count gives empty names for the rest instead of reading past its end.
    const auto name = [&names](int i) {
        return i < static_cast<int>(names.size()) ? XmlEscape(names[static_cast<std::size_t>(i)])
                                                  : std::string();
    };
    if (animate) {
        text_ +=
            std::string(
                "<Style "
                "id=\"TLabelColor\">\n\t<LabelStyle>\n\t\t<color>ff00f2ff</color>\n\t\t<colorMode>normal"
                "</colorMode>\n\t\t<scale>1.5</scale>\n\t</LabelStyle>\n\t<IconStyle id=\"TIconLabel\">\n\t\t"
                "<Icon>\n\t\t\t<href>") +
            kIcons + "pal4/icon24.png</href>\n\t\t</Icon>\n\t</IconStyle>\n</Style>\n";
        // Each label stands at the west and north edges and has the time span of its slice, so the
        // name shown changes together with the image.
        for (int i = 0; i < count; ++i)
            text_ += "\t<Placemark>\n\t\t<name>" + name(i) + "</name>\n\t\t" + span(i) +
                     "\t\t<styleUrl>#TLabelColor</styleUrl>\n\t\t<Point>\n\t\t\t<extrude>1</extrude>\n"
                     "\t\t\t<altitudeMode>relativeToGround</altitudeMode>\n\t\t\t<coordinates>" +
                     F10(west) + "," + F10(north) + ",0</coordinates>\n\t\t</Point>\n\t</Placemark>\n";
    }
    const double r = KmlRotation(rotation);
    for (int i = 0; i < count; ++i) {
        text_ += "\t\t<GroundOverlay>\n\t\t<name>" + name(i) + "</name>\n";
        if (animate) text_ += "\t\t" + span(i);
        // Image names count from 1 while slices count from 0: slice 0 uses PlanMap1.png. The
        // images passed to CreateKmz must carry these names.
        text_ += "\t\t<Icon><href>PlanMap" + std::to_string(i + 1) + ".png</href></Icon>\n";
        // A single slice stays visible whatever current says, and animated slices are left to
        // their time spans.
        if (!animate && count != 1 && i != current) text_ += "\t\t<visibility>0</visibility>\n";
        text_ += "\t\t<LatLonBox>\n\t\t\t<north>" + F10(north) + "</north>\n\t\t\t<south>" + F10(south) +
                 "</south>\n\t\t\t<east>" + F10(GoogleMeridianCheck(east, west)) + "</east>\n\t\t\t<west>" +
                 F10(GoogleMeridianCheck(west, east)) + "</west>\n\t\t\t<rotation>" + F10(r) +
                 "</rotation>\n\t\t</LatLonBox>\n\t\t</GroundOverlay>\n";
    }
    // The slice folder is opened and closed within this one call, so it needs no flag.
    text_ += "\n\t</Folder>";
}

bool CKmlWriter::Close() {
    if (!open_) return true;
    // Cleared before writing, so that the closing tags are not added twice and the destructor does
    // not write again.
    open_ = false;
    text_ += "</Document>\n</kml>\n";
    // Written as text files are on the system these documents come from: CR LF line ends.
    std::string crlf;
    // The extra twentieth is only a guess at the number of added carriage returns; the string
    // grows if it is not enough.
    crlf.reserve(text_.size() + text_.size() / 20);
    // Only the copy gets the CR characters; Text() still returns the document with plain LF ends.
    for (const char c : text_) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    // The target takes the new content only at Commit, which is reached only when opening and
    // writing succeeded.
    CAtomicFile file(path_);
    return file.Open() && file.Write(crlf.data(), crlf.size()) && file.Commit();
}

int CKmlWriter::CreateKmz(const std::string& kmzPath, const std::vector<std::string>& images,
                          std::string& errorText) {
    // The document is packed from disk, so a pending one has to be written first.
    if (!Close()) {
        errorText = "Unable to create the zip file " + kmzPath + ".";
        return -3;
    }
    // Built beside the target and put in place only when complete: a failure keeps the old archive.
    CAtomicFile file(kmzPath);
    if (!file.Open()) {
        errorText = "Unable to create the zip file " + kmzPath + ".";
        return -3;
    }
    Orlo::Zip zip;
    // The zip writes through the descriptor of the pending file, so that file must stay open until
    // the zip is closed.
    zip.CreateHandle(file.Descriptor(), nullptr);
    if (zip.Status() != ZR_OK) {
        errorText = "Unable to create the zip file " + kmzPath + ".";
        return -3;
    }
    for (const std::string& image : images) {
        // Folders are dropped to keep the archive flat, so images from different folders need
        // distinct file names.
        const std::string name = EntryName(image);
        const EZResult result = zip.Add(name.c_str(), image.c_str());
        if (result != ZR_OK) {
            // Returning without Commit leaves the archive under construction out of place.
            zip.Close();
            errorText = "Unable to add to zip file " + kmzPath + "\n" + name + " from " + image +
                        ".\n Err=" + std::to_string(static_cast<long>(result));
            return -4;
        }
    }
    const std::string kmlName = EntryName(path_);
    if (zip.Add(kmlName.c_str(), path_.c_str()) != ZR_OK) {
        zip.Close();
        errorText = "Unable to add to zip file " + kmzPath + "\nFrom " + path_ + " to " + kmlName + ".";
        return -4;
    }
    // Closing the zip writes its central directory, so it must come before the commit; an archive
    // without it cannot be read.
    if (zip.Close() != ZR_OK || !file.Commit()) {
        errorText = "Unable to create the zip file " + kmzPath + ".";
        return -3;
    }
    // The sources go only once the archive is in place. A file that cannot be removed does not
    // turn the finished archive into a failure.
    std::error_code ignored;
    for (const std::string& image : images) fs::remove(image, ignored);
    fs::remove(path_, ignored);
    return 0;
}

int CKmlWriter::ShowKmz(const std::string& kmzPath,
                        const std::function<void(const std::string&)>& showError) {
    // fromLocalFile builds the URL from a path, so spaces or "#" in the name are not taken for URL
    // syntax. Success means that a program was asked to open the file, not that it could show it.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(kmzPath)))) return 0;
    // An empty callback is allowed; the caller then has only the return code.
    if (showError)
        showError(
            "Unable to display KMZ file\nUnable to open " + kmzPath +
            "\n\nA KMZ reader is required to display the KMZ file.\nIf one is not installed on your system, "
            "please install a KMZ reader.");
    return -6;
}

}  // namespace Orlo::Kordel
