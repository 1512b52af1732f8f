#pragma once
// One KML 2.2 document built in memory: named line and icon styles, placemarks with a line or a point,
// ground overlays, placemarks grouped into named folders, and the text of the finished document. Nothing
// here touches files: icon names are only written into the document.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "utils/gps/interpolation.h"

namespace boost {
template <class T>
class intrusive_ptr;
}  // namespace boost
namespace kmldom {
class Coordinates;
}  // namespace kmldom

namespace Orlo {

class CKmlLatLong;
template <typename T>
class Position;
namespace DB {
struct SLineSettings;
}  // namespace DB

/// A KML document under construction. Coordinates go in as (latitude, longitude) in degrees. Style
/// names own one line style ("line_" + name) and one icon style ("mark_" + name); the first definition
/// of a style wins. A copy adds to the same document.
class CKmlDom {
public:
    /// The KML 2.2 namespace, declared on the root of every document.
    static constexpr const char* kNamespace = "http://www.opengis.net/kml/2.2";

    /// `imagesFolder` is put in front of the icon names the builder itself chooses.
    explicit CKmlDom(std::string imagesFolder);
    CKmlDom();
    CKmlDom(const CKmlDom& other);
    CKmlDom& operator=(const CKmlDom& other);
    virtual ~CKmlDom();

    /// The colour (aabbggrr) with its alpha replaced by percent of 255, truncated; percent is not clamped.
    static unsigned long OpacityColor(unsigned long colour, unsigned int percent);

    /// False, changing nothing, when the line style of the name exists.
    bool AddLineStyle(const std::string& name, unsigned long colour, const double& width);
    /// False, changing nothing, when the icon style of the name exists. Without both hot-spot values the
    /// builder's own flag and tag icons get their hot spots, any other icon none.
    bool AddMarkStyle(const std::string& name, const std::string& icon, unsigned long colour,
                      const double& scale, const int* hotSpotX, const int* hotSpotY);
    /// The icon and line styles of an interpretation; the line style only when the icon style was new.
    bool AddObsStyle(const std::string& name, const DB::SLineSettings& settings);

    void Line(const double& lat1, const double& lon1, const double& lat2, const double& lon2,
              const std::string& style, const std::string& folder, const std::string& name,
              const std::string& description);
    /// Through every position: y is the latitude, x the longitude, both stored values.
    void Line(PositionIterator begin, PositionIterator end, const std::string& style,
              const std::string& folder, const std::string& name, const std::string& description);
    void Line(std::list<Position<double>>::const_iterator begin,
              std::list<Position<double>>::const_iterator end, const std::string& style,
              const std::string& folder, const std::string& name, const std::string& description);
    void Line(const boost::intrusive_ptr<kmldom::Coordinates>& coordinates, const std::string& style,
              const std::string& folder, const std::string& name, const std::string& description);
    void Mark(const double& lat, const double& lon, const std::string& style, const std::string& folder,
              const std::string& name, const std::string& description);

    void GroundOverlay(const std::string& name, const std::string& icon, const std::string& description,
                       const double& north, const double& south, const double& east, const double& west,
                       const double& rotation);
    /// The first four (latitude, longitude) pairs as a quad; nothing with fewer than four. The text
    /// declares no namespace for the quad's prefix: the caller adds it to the root tag.
    void GroundOverlay(const std::string& name, const std::string& icon, const std::string& description,
                       const std::vector<std::pair<double, double>>& corners);

    /// Adds the logo overlay and the folders, and returns the document's text: no XML declaration, a
    /// `kml` root that declares the KML namespace, two spaces of indent per level.
    std::string Str();

private:
    friend class CKmlLatLong;
    struct SState;

    /// True the first time a note of the key is asked for in this document, so a renderer says a thing
    /// once for the whole export, not once for each collection.
    bool FirstNote(const std::string& key);

    static std::string StyleId(const std::string& prefix, const std::string& name) { return prefix + name; }
    bool StyleIdExists(const std::string& id) const;
    void AddPlacemark(const std::string& styleId, const std::string& folder, const std::string& name,
                      const std::string& description, bool point,
                      const boost::intrusive_ptr<kmldom::Coordinates>& coordinates);
    void ScreenOverlay();

    std::unique_ptr<SState> state_;
};

}  // namespace Orlo
