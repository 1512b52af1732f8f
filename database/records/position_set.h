#pragma once
// Position sets of a line and their positions (rows of `position_set` and `line_position`), with the GPS,
// UTM, topography and waypoint rows built on them.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "database/core/db_fwd.h"
#include "database/core/record.h"
#include "utils/core/geometry/position.h"
#include "utils/gpr/gprparam.h"
#include "utils/gps/gps.h"
#include "utils/gps/position_set.h"

namespace Orlo::DB {

class CPositionSet;

/// One row of `line_position`; T is double for positions, float for the two-point positions and waypoints.
/// x, y and z are stored through the metre accessors; a GPS row carries degrees in them unconverted.
template <typename T>
class CLinePosition : public IteratableRecord,
                      public IRFactory<CLinePosition<T>, CDatabase>,
                      public Position<T> {
public:
    /// The longest hardware string kept (the field holds it and a terminator).
    static constexpr std::size_t kHardwareChars = 79;

    /// Reads the row the statement stands on.
    CLinePosition(CDatabase& db, StmtPtr stmt);
    /// Loads row `id`; id 0 or a missing row gives an empty record.
    CLinePosition(CDatabase& db, int32_t id);
    /// A new, unwritten position of set `setId` at `trace`.
    CLinePosition(CDatabase& db, int32_t setId, const Position<T>& position, double trace);
    CLinePosition(CDatabase& db, const CPositionSet& set, const Position<T>& position, double trace);
    /// Takes the row id and values; prepares its own statements.
    CLinePosition(const CLinePosition& other);
    /// Takes the row id and values; keeps its own prepared statements.
    CLinePosition& operator=(const CLinePosition& other);
    ~CLinePosition() override;

    void Init(int32_t setId, const Position<T>& position, double trace);
    int32_t PositionSetId() const { return set_id_; }
    void PositionSetId(int32_t id) { set_id_ = id; }

    float Yaw() const { return yaw_; }
    float Pitch() const { return pitch_; }
    float Roll() const { return roll_; }
    void Attitude(float yaw, float pitch, float roll);
    int32_t Properties() const { return properties_; }
    void Properties(int32_t bits) { properties_ = bits; }
    const char* HardwareString() const { return hardware_; }
    /// Keeps the first 79 characters.
    void HardwareString(const std::string& text);

    int Write() const override;
    /// Deletes the row; the record keeps its values and row id.
    void Delete();
    /// Equal x, y and z (exactly); traces and the rest take no part. Another class of record is unequal.
    bool operator==(const IteratableRecord& other) const override;
    using Position<T>::operator==;
    /// The record comparison where both interfaces would apply.
    bool operator==(const CLinePosition& other) const {
        return *this == static_cast<const IteratableRecord&>(other);
    }
    bool operator!=(const CLinePosition& other) const { return !(*this == other); }

    /// "SELECT * FROM line_position WHERE position_set_id = ?1 ORDER BY trace;", stepped once.
    static StmtPtr FindByPositionSetId(CDatabase& db, int32_t setId);
    /// `FindByPositionSetId`; set 0 gives no statement.
    static StmtPtr FindByParentId(CDatabase& db, int32_t setId);

protected:
    int Read(StmtPtr stmt) override;

    float yaw_ = 0;
    float pitch_ = 0;
    float roll_ = 0;
    int32_t properties_ = 0;
    char hardware_[kHardwareChars + 1] = {};
    int32_t set_id_ = 0;

private:
    static StmtPtr Find(CDatabase& db, int32_t id);

    mutable StmtPtr insert_;
    mutable StmtPtr update_;
};

extern template class CLinePosition<double>;
extern template class CLinePosition<float>;

/// A GPS fix row: x the longitude and y the latitude in degrees, z the altitude in metres (format 5), or
/// after a UTM `Set` x the easting and y the northing with a zone (format 2).
class CDBGps : public IGPS, public CLinePosition<double> {
public:
    CDBGps(CDatabase& db, int32_t id);
    CDBGps(CDatabase& db, StmtPtr stmt);
    /// An unwritten row of set `setId` parsed from a GGA sentence.
    CDBGps(CDatabase& db, int32_t setId, const std::string& sentence);
    CDBGps(const CDBGps& other) = default;
    CDBGps& operator=(const CDBGps& other);
    ~CDBGps() override = default;

    /// Parses a GGA sentence; false (and the position unchanged) for one that does not give a fix: no
    /// fix quality, a failed checksum or a malformed sentence. The first 79 characters are kept either way.
    bool ParseSentence(const std::string& sentence);

    using CLinePosition<double>::Set;
    void Set(const SLatLong& ll, double altitude) override;
    void Set(double latitude, double longitude, double altitude) override;
    void Set(double easting, double northing, int zone, char letter) override;
    void Set(const SUTM& utm) override;
    bool Get(SLatLong& ll, int ellipsoid) const override;
    bool Get(SUTM& utm, int ellipsoid) const override;
    double Northing(int ellipsoid) const override;
    double Easting(int ellipsoid) const override;
    double Lattitude(int ellipsoid) const override;
    double Longtitude(int ellipsoid) const override;
    /// False for a latitude beyond +-90.
    bool Valid() override;
    using CLinePosition<double>::Valid;
    char ZoneLetter(int ellipsoid) const override;
    int ZoneNumber(int ellipsoid) const override;
    void Zone(char letter, int zone) override;

    EGPSFormat Format() const { return format_; }

protected:
    int32_t zone_ = 0;
    char letter_ = 0;
    EGPSFormat format_ = GPS_FORMAT_DD;

    /// UTM of the stored longitude and latitude on the ellipsoid (23 for 0 or above 23); valid until the
    /// next conversion of this row.
    const SUTM& ToUtm(int ellipsoid, bool* ok = nullptr) const;

private:
    /// The last conversion, with the longitude, latitude (their bits) and ellipsoid it was made from. A map
    /// draws the same fixes again and again and asks each its easting and its northing apart; a fix whose
    /// stored values changed no longer matches, so no write has to remember to clear it.
    struct SUtmMemo {
        uint64_t longitude = 0;
        uint64_t latitude = 0;
        int ellipsoid = -1;  // none yet
        bool ok = false;
        SUTM utm{};
    };
    mutable SUtmMemo utm_memo_;
};

/// A GPS row seen in UTM: X and Y are its WGS-84 easting and northing in metres, whatever unit is asked.
class CDBUtm : public CDBGps {
public:
    CDBUtm(CDatabase& db, int32_t id);
    CDBUtm(CDatabase& db, StmtPtr stmt);
    CDBUtm(const CDBUtm& other) = default;
    CDBUtm& operator=(const CDBUtm& other) = default;
    ~CDBUtm() override = default;

    using CDBGps::X;
    using CDBGps::Y;
    double X(Enum<UNIT_TYPE> unit) const override;
    double Y(Enum<UNIT_TYPE> unit) const override;
};

/// A topography point: z the elevation in metres, x and y not set, the trace from its distance.
class CDBTopo : public CLinePosition<double> {
public:
    CDBTopo(CDatabase& db, int32_t id);
    CDBTopo(CDatabase& db, StmtPtr stmt);
    CDBTopo(CDatabase& db, int32_t setId, const std::string& line, const SGprParam& header);
    CDBTopo(const CDBTopo& other) = default;
    CDBTopo& operator=(const CDBTopo& other) = default;
    ~CDBTopo() override = default;

    /// Parses "distance elevation" separated by blanks or tabs; an unparsed line changes nothing.
    bool ParseSentence(const std::string& line, const SGprParam& header);
    /// Whether the record's text parsed (always for rows read from the database).
    bool Valid() const override { return valid_; }

private:
    bool valid_ = true;
};

/// A waypoint row, kept in single precision.
class CDBWpt : public CLinePosition<float> {
public:
    CDBWpt(CDatabase& db, int32_t id);
    CDBWpt(CDatabase& db, StmtPtr stmt);
    CDBWpt(const CDBWpt& other) = default;
    CDBWpt& operator=(const CDBWpt& other) = default;
    ~CDBWpt() override = default;

    /// Takes x, y, z and the trace of a waypoint line; its angles and property bits are not kept. A line
    /// without coordinates raises the waypoint parser's error and changes nothing.
    bool ParseSentence(const std::string& line);
};

/// One row of `position_set`: a named set of positions of a line, and the positions as plain, GPS and
/// UTM views.
class CPositionSet : public IPositionSet,
                     public IteratableRecord,
                     public IRFactory<CPositionSet, CDatabase>,
                     public IAddPosition,
                     public std::enable_shared_from_this<CPositionSet> {
public:
    /// Loads row `id`; a missing row gives an empty set.
    CPositionSet(CDatabase& db, int32_t id);
    /// The line's set of that type and name, or a new unwritten one.
    CPositionSet(CDatabase& db, int32_t lineId, const std::string& type, const std::filesystem::path& name,
                 const char* info);
    /// The line's set of that name, or an empty set.
    CPositionSet(CDatabase& db, int32_t lineId, const std::filesystem::path& name);
    CPositionSet(CDatabase& db, StmtPtr stmt);
    /// A new unwritten set (row id 0, storage units 0) with the source's line, type, name and info.
    CPositionSet(const CPositionSet& other);
    /// Takes line, type, name and info; keeps its row id and storage units.
    CPositionSet& operator=(const CPositionSet& other);
    ~CPositionSet() override;

    void Set(int32_t lineId, const char* type, const char* name, const char* info);

    int Write() const override;
    /// Deletes the set's positions and then its row.
    void Delete();
    /// Same line; types equal in their first 10 characters, names in 20, infos in 80 (absent = "").
    bool operator==(const IteratableRecord& other) const override;

    static StmtPtr Find(CDatabase& db, int32_t id);
    static StmtPtr Find(CDatabase& db, const std::string& name, int32_t lineId);
    /// "SELECT * FROM position_set WHERE gpr_line_id = ?1;", stepped once.
    static StmtPtr FindByParentId(CDatabase& db, int32_t lineId);

    /// Reads the points of a topography file: blank- or comma-separated "distance elevation" lines. Empty
    /// lines, comments ("#...") and a line repeating the one before are skipped. Returns the points read.
    static int GetPositionData(std::istream& in, const SGprParam* header, PositionList* out);
    /// Reads a ".gp2" or ".top" position file; -1 for a missing or unreadable file or another type. The
    /// GPS sentences refused by the reader are counted in `rejected` when given.
    static int GetPositionData(const std::filesystem::path& line, const std::filesystem::path& file,
                               const SGprParam* header, PositionList* out, bool valid_only,
                               const double& latency, const double& offset_x, const double& offset_y,
                               const double& offset_z, const double& width, int* rejected = nullptr);

    /// Zone number and letter of a GPS row on WGS-84.
    static std::shared_ptr<std::pair<int, char>> GetZone(const CDBGps& gps);

    PositionIterator path_begin() const override;
    PositionIterator path_end() const override;
    PositionIterator gps_begin() const;
    PositionIterator gps_end() const;
    PositionIterator utm_begin() const override;
    PositionIterator utm_end() const override;
    void gps_cache_reset() const { gps_cache_.clear(); }
    void path_cache_reset() const { path_cache_.clear(); }
    /// The path `path_begin` gives until `path_cache_reset`; never written.
    void AssignPath(PositionIterator first, PositionIterator last) override;
    double PositionAlongLine(double trace, Position<double>& out, bool recompute) override;

    /// Writes a row of this set from the position (metres) at its own trace; returns the new row id. The
    /// set must have been written first.
    int32_t AddPosition(const IPosition& position) override;
    /// Adds the record's fix at its trace when it gives a fix (quality not 0, checksum good) and, with
    /// `valid_only`, a valid one. 1 when a row was added, else 0.
    int32_t AddPosition(const GPSRecord& record, bool valid_only) override;
    /// Moves the neighbours of the iterator's row as `RepositionSegment` asks; always false.
    bool Reposition(record_iter<CLinePosition<double>> it, const Position<float>& position) const;

    Enum<UNIT_TYPE> StorageUnits() const { return storage_units_; }
    void StorageUnits(Enum<UNIT_TYPE> units) { storage_units_ = units; }
    std::string Name() const override { return name_.value_or(std::string()); }
    std::string Type() const override { return type_.value_or(std::string()); }
    std::string Info() const { return info_.value_or(std::string()); }
    int32_t LineId() const { return line_id_; }

    record_iter<CLinePosition<double>> begin() const;
    record_iter<CLinePosition<double>> end() const;

protected:
    int Read(StmtPtr stmt) override;

private:
    void Free();

    mutable std::list<std::shared_ptr<IPosition>> gps_cache_;
    mutable std::list<std::shared_ptr<IPosition>> path_cache_;
    mutable bool cache_utm_ = false;
    int32_t line_id_ = 0;
    std::optional<std::string> type_;
    std::optional<std::string> name_;
    std::optional<std::string> info_;
    Enum<UNIT_TYPE> storage_units_ = 0;
};

}  // namespace Orlo::DB
