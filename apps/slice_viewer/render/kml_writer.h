#pragma once
// The slice images of a grid laid on the map: a KML document with every depth slice as a ground overlay
// (optionally in time, one after the other), the survey lines and the fiducial marks as placemarks and
// the program's logo in a corner, packed with its images into a flat KMZ archive. Positions are local
// grid coordinates, turned into latitude and longitude through the grid's transform to UTM. Every text
// that reaches the document is escaped, so names of files and marks cannot change its structure.

#include <functional>
#include <string>
#include <vector>

#include "utils/core/units/measure.h"
#include "utils/gps/ll2utm.h"

namespace Orlo::Transform {
class CTransformMatrix2D;
}

namespace Orlo::Kordel {

/// `transform` maps a local position (metres) forward to UTM of the given zone.
class CKmlWriter {
public:
    CKmlWriter(int ellipsoid, const Orlo::Transform::CTransformMatrix2D* transform, int zone, char letter);
    ~CKmlWriter();
    CKmlWriter(const CKmlWriter&) = delete;
    CKmlWriter& operator=(const CKmlWriter&) = delete;

    /// Starts the document for `kmlPath`: 0, or -1 when the file cannot be created.
    int Open(const std::string& kmlPath, const std::string& title);
    void AddFiducial(const SLatLong& position, const std::string& name);
    bool CloseFiducialFolder();
    /// A survey line from (xRange.x, yRange.x) to (xRange.y, yRange.y), local metres.
    void AddLinePlacemark(const std::string& folderName, const std::string& lineName,
                          const S2DMeasure& xRange, const S2DMeasure& yRange);
    void CloseLineFolder();
    /// The folder "Depth Slices": one overlay per name, PlanMap<i>.png, over `bounds` (local); only
    /// `current` visible unless `animate`, which gives each a second of its own instead.
    void AddSliceOverlays(bool animate, int count, int current, const SRectMeasure& bounds,
                          const std::vector<std::string>& names);
    /// Ends the document and writes it; false when it cannot be written.
    bool Close();
    /// Packs `images` (each under its file name) and the document into `kmzPath`, replacing it only when
    /// complete, then removes the packed files: 0, -3 (the archive cannot be made), -4 (an entry cannot be
    /// added; `errorText` says which).
    int CreateKmz(const std::string& kmzPath, const std::vector<std::string>& images, std::string& errorText);
    /// Opens the archive with the desktop's program for it: 0, or -6 after `showError` got the text.
    static int ShowKmz(const std::string& kmzPath, const std::function<void(const std::string&)>& showError);

    /// A local position (metres) in longitude and latitude.
    void WritePosition(const S2DMeasure& position, SLatLong* result) const;
    /// The document written so far.
    const std::string& Text() const { return text_; }

private:
    std::string path_;
    int ellipsoid_;
    const Orlo::Transform::CTransformMatrix2D* transform_;
    int zone_;
    char letter_;
    bool open_ = false;
    bool fiducialFolder_ = false;
    bool lineFolder_ = false;
    std::string text_;
};

/// Text for XML character data and attribute values.
std::string XmlEscape(const std::string& text);
/// A grid rotation (radians) as KML wants it: degrees in -180..180, clockwise.
double KmlRotation(double radians);
/// "2009-06-01T12:MM:SSZ" for the begin (`end` false) or end of slice `i` of `count`, seconds carried.
std::string KmlSliceTime(int i, int count, bool end);

}  // namespace Orlo::Kordel
