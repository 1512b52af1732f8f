#pragma once
// A GPR line seen as a set of files inside a project: its items grouped by type, the kinds of position
// data it has, its header's acquisition values, two deduced end waypoints, and deletion of its files.

#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <ranges>
#include <string>
#include <type_traits>
#include <utility>

#include "container/qrb_item.h"
#include "utils/core/data_kinds.h"

namespace Orlo {

struct SGprParam;
class Wpt;

/// One line: its own location and name, and its files as items by type.
class QRBLine : public QRBItem {
public:
    using ItemMap = std::multimap<std::string, QRBItem>;
    using const_iterator = ItemMap::const_iterator;

    /// Item types of the position kinds, indexed by EPosType: GPS, topography, waypoints, XYZ.
    static const char* const _pos_types[4];

    QRBLine() = default;
    explicit QRBLine(const std::string& location) : QRBItem(location) {}
    template <class Range>
    requires std::ranges::range<Range> &&
        (!std::is_convertible_v<Range, std::string>)QRBLine(const std::string& location, const Range& files)
        : QRBItem(location) {
        for (const auto& f : files) AddItem(std::string(f), nullptr);
    }
    template <class Range>
    requires std::ranges::range<Range> &&
        (!std::is_convertible_v<Range, std::string>)QRBLine(const std::string& name,
                                                            const std::string& location, const Range& files)
        : QRBItem(name, location) {
        for (const auto& f : files) AddItem(std::string(f), nullptr);
    }
    QRBLine(const QRBLine&) = default;
    QRBLine& operator=(const QRBLine&) = default;
    ~QRBLine() override = default;

    /// Classifies the file and adds it under its type; the name defaults to the file's stem.
    void AddItem(const std::string& file, const char* name);

    bool has_gps() const { return has_type("GPS"); }
    bool has_topo() const { return has_type("TOPO"); }
    bool has_wpt() const { return has_type("WPT"); }
    bool has_xyz() const { return has_type("XYZ"); }
    bool has_item(EPosType kind) const;
    bool has_interps() const { return false; }

    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    std::pair<const_iterator, const_iterator> find_items_of_type(const std::string& type) const {
        return items_.equal_range(type);
    }
    /// The first item added of that type, or null.
    const QRBItem* first_item_of_type(const std::string& type) const;
    /// The location of the first header, or an empty text.
    std::string hd_path() const;
    /// "t", "w", "i", "g", "z" for topography, waypoints, interpretations, GPS and XYZ, "-" when absent.
    std::string twig_str() const;

    /// Appends the files that belong to the line at `path`: same stem in its folder (case ignored) and the
    /// files in a sub-folder of that stem, joined to the base (or the folder's name).
    static std::uint64_t GetLineFiles(const std::filesystem::path& path,
                                      std::list<std::filesystem::path>& files,
                                      const std::filesystem::path* base = nullptr);

    /// The header values read from the location (resolved against the folder); a record of its own on
    /// every call, empty when the header cannot be read.
    std::shared_ptr<SGprParam> AcquisitionParams(const std::string& folder) const;
    /// Appends waypoints at the first and last trace of a straight profile along X, or along Y for lines
    /// named "liney...": start, and start + step x (traces - 1). False when the location does not exist.
    bool DeduceWaypoints(std::list<Wpt>& waypoints) const;
    /// Deletes every file of the line and returns how many. Every file is checked first: a missing file,
    /// or one that lies outside the folder (the current folder when none is given), throws before anything
    /// is deleted.
    int DeleteLineData(const char* folder) const;

private:
    bool has_type(const char* type) const { return items_.find(type) != items_.end(); }

    ItemMap items_;
};

}  // namespace Orlo
