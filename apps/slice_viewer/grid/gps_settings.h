#pragma once
// The slice viewer's GPS and positioning options of a grid: the local-to-world record, the display
// styles of the GPS line kinds, and their node "VADRO_Mapper_Settings" in the grid file, which wins
// over the program's own defaults.

#include <cstdint>
#include <string>

#include "gridfile/jql_xml_file.h"
#include "utils/core/units/measure.h"

namespace Orlo::Kordel {

/// A control point of the local-to-world record: its local position and its world position in the
/// form the UTM conversions read and write. With geographic points the easting slot holds the latitude
/// and the northing slot the longitude.
struct SControlPoint {
    double localX = 0;
    double localY = 0;
    double northingLongitude = 0;
    double eastingLatitude = 0;
    int32_t ellipsoid = 0;
    int32_t zoneNumber = 0;
    char zoneLetter = 0;
    bool operator==(const SControlPoint&) const = default;
};

/// How the grid's local coordinates relate to world coordinates.
struct SLocalWorldSettings {
    int32_t mode = 2;  ///< 0 GPS off; 3 keeps the extents as they are
    bool twoPointDefinition = false;
    int32_t lastGPSView = -1;
    int32_t coordinateKind = 0;  ///< 0: control points geographic; otherwise UTM (2 and more: stated zone)
    int32_t workingZone = -1;    ///< found from the data
    int32_t statedZone = -1;
    char workingZoneLetter = 'T';
    char statedZoneLetter = 'T';
    bool fitGrid = true;
    SControlPoint points[2];
    bool ratioCheckBox = true;
    double shiftX = 0;
    double shiftY = 0;
    double rotation = 0;  ///< degrees
    Enum<UNIT_TYPE> unit{UNIT_TYPE::METER};
    int32_t ellipsoid = 23;  ///< WGS-84, as the default format list names it
    bool operator==(const SLocalWorldSettings&) const = default;
};

/// How one kind of GPS line is drawn; colours are red + green * 256 + blue * 65536.
struct SLineDisplayStyle {
    int32_t lineStyle = 0;
    int32_t lineColour = 0;
    int32_t lineWeight = 0;
    int32_t markerStyle = 0;
    int32_t markerColour = 0;
    int32_t markerSize = 0;
    bool operator==(const SLineDisplayStyle&) const = default;
};

/// The kinds of GPS line, in the order of the "Selected" flags; each has an active and an inactive
/// style, at 2 * kind and 2 * kind + 1.
enum EGpsLineKind { eLocalXY = 0, eGpsTrace = 1, eRawGps = 2, eWhiskers = 3 };

/// The document's GPS settings.
struct SGPSSettings {
    std::string formatList;      ///< "GPSConfiguration"
    std::string formatTemplate;  ///< what the format list builds
    uint32_t cursorColour = 255;
    SLocalWorldSettings localWorld;
    uint8_t selected[4] = {1, 0, 1, 1};
    SLineDisplayStyle styles[8];
    bool autoImport = true;
    bool fiducialsNotImported = true;
};

/// The format list the settings start from.
extern const char* const kDefaultGpsFormatList;

/// Every field at its default, the template and ellipsoid built from the default format list.
SGPSSettings DefaultGPSSettings();

/// Reads the grid file's node into `settings` (or into `into` when given): defaults first, then what
/// the node holds; a missing part of the node is appended (in memory) and keeps its defaults. 0, or -1
/// without a grid file (nothing changed).
int LoadGPSSettingsFromJQL(SGPSSettings& settings, CJQLXmlFile* file, SGPSSettings* into = nullptr);
/// Writes `settings` (or `from` when given) into the grid file's node, noting `author` (name, version
/// and part number) as its modifier. The general part keeps its other colours. 0, or -1 without a grid
/// file.
int SaveGPSSettingsToJQL(SGPSSettings& settings, CJQLXmlFile* file, const SCreatedBy& author,
                         SGPSSettings* from = nullptr);

}  // namespace Orlo::Kordel
