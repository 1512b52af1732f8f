/*
 * Builds a KML document in memory with libkml and returns it as text. Styles go in under prefixed
 * ids, and lines and marks become placemarks that refer to those ids, so a style has to be added
 * before the geometry that uses it. Placemarks without a folder and the overlays join the document
 * at once, while named folders are kept aside and attached when Str runs. Everything built so far
 * lives in one state object, which also remembers the ids and note keys already used.
 */
#include "project/kml/kml_dom.h"

#include <kml/dom.h>

#include <map>
#include <optional>
#include <set>

#include "database/records/lines/line_settings.h"
#include "utils/core/geometry/position.h"

namespace Orlo {

namespace {

// Both kinds of style share one set of ids; the prefixes let a line style and a mark style carry
// the same name, as AddObsStyle needs.
constexpr const char* kLinePrefix = "line_";
constexpr const char* kMarkPrefix = "mark_";

/// The icon of each marker style of an interpretation; other styles have none.
const char* MarkerIcon(int32_t markerStyle) {
    // The marker style is the index, so the order matters. The up triangle stands at both 2 and 5;
    // dropping either entry would shift the icons after it.
    static constexpr const char* kIcons[] = {
        "marker_square.png", "marker_circle.png",     "marker_uptriangle.png",   "marker_X.png",
        "marker_plus.png",   "marker_uptriangle.png", "marker_downtriangle.png", "marker_star.png"};
    // With eight icons, styles 0 to 7 pass, while -1 and 8 give an empty string. The size is cast
    // to a signed type so that a negative style is not compared as a huge unsigned number.
    if (markerStyle < 0 || markerStyle >= static_cast<int32_t>(std::size(kIcons))) return "";
    return kIcons[markerStyle];
}

// A template because libkml has a separate class for each of these vectors, with the same setters
// but different types. Fractions are relative to the image or the screen, with y counted from the
// bottom, so y = 1 is the top edge.
template <class Vec>
void SetFractions(const Vec& vec, double x, double y) {
    vec->set_x(x);
    vec->set_y(y);
    vec->set_xunits(kmldom::UNITS_FRACTION);
    vec->set_yunits(kmldom::UNITS_FRACTION);
}

}  // namespace

struct CKmlDom::SState {
    kmldom::KmlFactory* factory = nullptr;
    kmldom::DocumentPtr document;
    std::set<std::string> styleIds;
    std::set<std::string> notes;
    // Folders by name, made on first use. They have no parent until Str attaches them.
    std::map<std::string, kmldom::FolderPtr> folders;
    // Joined directly with file names, so it must end with its separator, as in kml/images/ +
    // flag.png.
    std::string imagesFolder;
    // Null until the first Str; being set also tells that the logo is already in the document.
    kmldom::KmlPtr root;

    kmldom::FolderPtr Folder(const std::string& name) {
        auto found = folders.find(name);
        if (found == folders.end()) {
            kmldom::FolderPtr folder = factory->CreateFolder();
            folder->set_name(name);
            found = folders.emplace(name, folder).first;
        }
        return found->second;
    }

    /// A new style of the id, or none when the id was taken.
    kmldom::StylePtr InitStyle(const std::string& id) {
        // The insertion tests and claims the id in one step, so the first style of an id wins. The
        // caller fills the new style and must add it to the document itself.
        if (!styleIds.insert(id).second) return nullptr;
        kmldom::StylePtr style = factory->CreateStyle();
        style->set_id(id);
        return style;
    }
};

CKmlDom::CKmlDom(std::string imagesFolder) : state_(std::make_unique<SState>()) {
    // The factory is libkml's single shared instance; the state points to it without owning it.
    state_->factory = kmldom::KmlFactory::GetFactory();
    state_->document = state_->factory->CreateDocument();
    state_->imagesFolder = std::move(imagesFolder);
}

CKmlDom::CKmlDom() : CKmlDom("kml/images/") {}

// Copies the sets, the map and the pointers, not the KML elements behind them: both objects go on
// adding to the same document, while each keeps its own record of ids, notes and folders from then
// on.
CKmlDom::CKmlDom(const CKmlDom& other) : state_(std::make_unique<SState>(*other.state_)) {}

CKmlDom& CKmlDom::operator=(const CKmlDom& other) {
    if (this != &other) *state_ = *other.state_;
    return *this;
}

// Defined here, where SState is complete, because the unique_ptr must be able to delete it.
CKmlDom::~CKmlDom() = default;

unsigned long CKmlDom::OpacityColor(unsigned long colour, unsigned int percent) {
    // Integer division rounds down: 50 percent gives 12750 / 100 = 127, or 0x7F, so colour
    // 0x00FF8040 becomes 0x7FFF8040. Any alpha already in the colour is dropped. Percent belongs
    // in 0 to 100; 101 would give 257, of which the final mask keeps the low byte, 1.
    const uint32_t alpha = static_cast<uint32_t>(percent) * 255u / 100u;
    return (static_cast<unsigned long>(alpha) << 24 | (colour & 0x00FFFFFFul)) & 0xFFFFFFFFul;
}

// True the first time a key is given and false afterwards. It just remembers the key; nothing is
// written to the document.
bool CKmlDom::FirstNote(const std::string& key) {
    return state_->notes.insert(key).second;
}

bool CKmlDom::StyleIdExists(const std::string& id) const {
    return state_->styleIds.count(id) != 0;
}

// Returns false and leaves the earlier style untouched when the name is taken. The colour is in
// KML's order of alpha, blue, green, red, so 0xFF0000FF is opaque red.
bool CKmlDom::AddLineStyle(const std::string& name, unsigned long colour, const double& width) {
    kmldom::StylePtr style = state_->InitStyle(StyleId(kLinePrefix, name));
    if (!style) return false;
    kmldom::LineStylePtr line = state_->factory->CreateLineStyle();
    line->set_color(kmlbase::Color32(static_cast<uint32_t>(colour)));
    line->set_width(width);
    style->set_linestyle(line);
    state_->document->add_styleselector(style);
    return true;
}

bool CKmlDom::AddMarkStyle(const std::string& name, const std::string& icon, unsigned long colour,
                           const double& scale, const int* hotSpotX, const int* hotSpotY) {
    kmldom::StylePtr style = state_->InitStyle(StyleId(kMarkPrefix, name));
    if (!style) return false;
    kmldom::KmlFactory& factory = *state_->factory;
    kmldom::IconStylePtr iconStyle = factory.CreateIconStyle();
    iconStyle->set_color(kmlbase::Color32(static_cast<uint32_t>(colour)));
    iconStyle->set_scale(scale);

    // The hot spot is the point of the icon that sits on the coordinate. The caller's values count
    // only when both are given; otherwise the flag and tag icons, recognised by their full path,
    // get their own, and other icons are left to the viewer's default.
    std::optional<std::pair<int, int>> hotSpot;
    if (hotSpotX && hotSpotY)
        hotSpot.emplace(*hotSpotX, *hotSpotY);
    else if (icon == state_->imagesFolder + "flag.png")
        hotSpot.emplace(16, 4);  // the flag's pole foot
    else if (icon == state_->imagesFolder + "tag.png")
        hotSpot.emplace(9, 24);  // the tag's tip
    if (hotSpot) {
        kmldom::HotSpotPtr spot = factory.CreateHotSpot();
        spot->set_x(hotSpot->first);
        spot->set_y(hotSpot->second);
        spot->set_xunits(kmldom::UNITS_PIXELS);
        spot->set_yunits(kmldom::UNITS_PIXELS);
        iconStyle->set_hotspot(spot);
    }

    kmldom::IconStyleIconPtr href = factory.CreateIconStyleIcon();
    href->set_href(icon);
    iconStyle->set_icon(href);
    style->set_iconstyle(iconStyle);
    state_->document->add_styleselector(style);
    return true;
}

// Makes a mark style and a line style under one name. The OR sets alpha to 255, so 0x000000FF
// becomes 0xFF0000FF. When the mark id is taken the line style is not tried; when just the line id
// is taken the result is false although the mark style was added.
bool CKmlDom::AddObsStyle(const std::string& name, const DB::SLineSettings& settings) {
    if (!AddMarkStyle(name, state_->imagesFolder + MarkerIcon(settings.marker_style),
                      settings.marker_bgcolor | 0xFF000000u, 0.5, nullptr, nullptr))
        return false;
    return AddLineStyle(name, settings.line_color | 0xFF000000u, static_cast<double>(settings.line_weight));
}

// The common end of the Line and Mark calls. A style id not yet registered is left out without an
// error, and adding the style later does not link the placemark to it.
void CKmlDom::AddPlacemark(const std::string& styleId, const std::string& folder, const std::string& name,
                           const std::string& description, bool point,
                           const boost::intrusive_ptr<kmldom::Coordinates>& coordinates) {
    kmldom::KmlFactory& factory = *state_->factory;
    kmldom::PlacemarkPtr placemark = factory.CreatePlacemark();
    if (!name.empty()) placemark->set_name(name);
    if (!description.empty()) placemark->set_description(description);
    // A bare id would be read as an address of another document: the style is one of this document's.
    if (StyleIdExists(styleId)) placemark->set_styleurl("#" + styleId);
    if (point) {
        kmldom::PointPtr geometry = factory.CreatePoint();
        geometry->set_coordinates(coordinates);
        placemark->set_geometry(geometry);
    } else {
        kmldom::LineStringPtr geometry = factory.CreateLineString();
        geometry->set_coordinates(coordinates);
        placemark->set_geometry(geometry);
    }
    if (folder.empty())
        state_->document->add_feature(placemark);
    else
        state_->Folder(folder)->add_feature(placemark);
}

void CKmlDom::Line(const double& lat1, const double& lon1, const double& lat2, const double& lon2,
                   const std::string& style, const std::string& folder, const std::string& name,
                   const std::string& description) {
    kmldom::CoordinatesPtr coordinates = state_->factory->CreateCoordinates();
    coordinates->add_latlng(lat1, lon1);
    coordinates->add_latlng(lat2, lon2);
    Line(coordinates, style, folder, name, description);
}

// Y goes in as latitude and X as longitude; nothing is projected here. An empty range still adds a
// placemark, with no coordinates.
void CKmlDom::Line(PositionIterator begin, PositionIterator end, const std::string& style,
                   const std::string& folder, const std::string& name, const std::string& description) {
    const Enum<UNIT_TYPE> metres(UNIT_TYPE::METER);
    kmldom::CoordinatesPtr coordinates = state_->factory->CreateCoordinates();
    for (; begin != end; ++begin) coordinates->add_latlng((*begin)->Y(metres), (*begin)->X(metres));
    Line(coordinates, style, folder, name, description);
}

void CKmlDom::Line(std::list<Position<double>>::const_iterator begin,
                   std::list<Position<double>>::const_iterator end, const std::string& style,
                   const std::string& folder, const std::string& name, const std::string& description) {
    const Enum<UNIT_TYPE> metres(UNIT_TYPE::METER);
    kmldom::CoordinatesPtr coordinates = state_->factory->CreateCoordinates();
    for (; begin != end; ++begin) coordinates->add_latlng(begin->Y(metres), begin->X(metres));
    Line(coordinates, style, folder, name, description);
}

// Takes the name given to AddLineStyle, without prefix, since the prefix is put on here.
void CKmlDom::Line(const boost::intrusive_ptr<kmldom::Coordinates>& coordinates, const std::string& style,
                   const std::string& folder, const std::string& name, const std::string& description) {
    AddPlacemark(StyleId(kLinePrefix, style), folder, name, description, false, coordinates);
}

void CKmlDom::Mark(const double& lat, const double& lon, const std::string& style, const std::string& folder,
                   const std::string& name, const std::string& description) {
    kmldom::CoordinatesPtr coordinates = state_->factory->CreateCoordinates();
    coordinates->add_latlng(lat, lon);
    AddPlacemark(StyleId(kMarkPrefix, style), folder, name, description, true, coordinates);
}

namespace {

/// A ground overlay with its name, description and image, placed by the caller.
kmldom::GroundOverlayPtr NewGroundOverlay(kmldom::KmlFactory& factory, const std::string& name,
                                          const std::string& icon, const std::string& description) {
    kmldom::GroundOverlayPtr overlay = factory.CreateGroundOverlay();
    overlay->set_name(name);
    overlay->set_description(description);
    kmldom::IconPtr href = factory.CreateIcon();
    href->set_href(icon);
    overlay->set_icon(href);
    return overlay;
}

}  // namespace

void CKmlDom::GroundOverlay(const std::string& name, const std::string& icon, const std::string& description,
                            const double& north, const double& south, const double& east, const double& west,
                            const double& rotation) {
    kmldom::KmlFactory& factory = *state_->factory;
    kmldom::GroundOverlayPtr overlay = NewGroundOverlay(factory, name, icon, description);
    kmldom::LatLonBoxPtr box = factory.CreateLatLonBox();
    box->set_north(north);
    box->set_south(south);
    box->set_east(east);
    box->set_west(west);
    box->set_rotation(rotation);
    overlay->set_latlonbox(box);
    state_->document->add_feature(overlay);
}

void CKmlDom::GroundOverlay(const std::string& name, const std::string& icon, const std::string& description,
                            const std::vector<std::pair<double, double>>& corners) {
    // Fewer than four corners add nothing, and those past the fourth are ignored. Each pair is
    // latitude, then longitude; KML expects them counter-clockwise from the image's lower-left
    // corner.
    if (corners.size() < 4) return;
    kmldom::KmlFactory& factory = *state_->factory;
    kmldom::GroundOverlayPtr overlay = NewGroundOverlay(factory, name, icon, description);
    kmldom::CoordinatesPtr coordinates = factory.CreateCoordinates();
    for (std::size_t i = 0; i < 4; ++i) coordinates->add_latlng(corners[i].first, corners[i].second);
    kmldom::GxLatLonQuadPtr quad = factory.CreateGxLatLonQuad();
    quad->set_coordinates(coordinates);
    overlay->set_gx_latlonquad(quad);
    state_->document->add_feature(overlay);
}

void CKmlDom::ScreenOverlay() {
    kmldom::KmlFactory& factory = *state_->factory;
    kmldom::ScreenOverlayPtr overlay = factory.CreateScreenOverlay();
    overlay->set_name("Halvex Inc. VADRO_Project");
    kmldom::IconPtr href = factory.CreateIcon();
    href->set_href(state_->imagesFolder + "ORLO_logo.png");
    overlay->set_icon(href);
    // The logo's top-left corner on the screen's, at its own size.
    kmldom::OverlayXYPtr overlayXY = factory.CreateOverlayXY();
    // The same fraction pair (0, 1) is set on the image and on the screen, which pins the two
    // top-left corners together.
    SetFractions(overlayXY, 0, 1);
    overlay->set_overlayxy(overlayXY);
    kmldom::ScreenXYPtr screenXY = factory.CreateScreenXY();
    SetFractions(screenXY, 0, 1);
    overlay->set_screenxy(screenXY);
    kmldom::RotationXYPtr rotationXY = factory.CreateRotationXY();
    SetFractions(rotationXY, 0, 1);
    overlay->set_rotationxy(rotationXY);
    kmldom::SizePtr size = factory.CreateSize();
    SetFractions(size, 0, 0);
    overlay->set_size(size);
    state_->document->add_feature(overlay);
}

std::string CKmlDom::Str() {
    // A second call writes the same document again, with what was added since: one logo, and the
    // folders made since after the earlier ones.
    if (!state_->root) {
        ScreenOverlay();
        state_->root = state_->factory->CreateKml();
        state_->root->set_feature(state_->document);
    }
    // The map gives the folders in name order, and the parent check keeps one from being attached
    // twice. If B was written by an earlier call and A is made afterwards, A follows B.
    for (const auto& [name, folder] : state_->folders)
        if (!folder->GetParent()) state_->document->add_feature(folder);
    // The serializer leaves out the root's namespace, without which KML readers that check it (GIS
    // programs, validators) refuse the document.
    std::string text = kmldom::SerializePretty(state_->root);
    // Position 4 is just past the tag name. A root that goes on with xmlns:gx= differs from the
    // wanted text at the colon, so the default namespace is still inserted ahead of it; one that
    // already starts with xmlns= is left alone.
    if (text.rfind("<kml", 0) == 0 && text.compare(4, 7, " xmlns=") != 0)
        text.insert(4, std::string(" xmlns=\"") + kNamespace + "\"");
    return text;
}

}  // namespace Orlo
