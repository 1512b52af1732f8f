/*
 * Reads, builds and writes the positions of a line, one row of line_position each, in double or
 * single precision. CLinePosition does the row work: its constructors look a row up or take a
 * stepped statement, Read fills the object from the current row, and Write updates or inserts
 * depending on the id. The derived classes add a parser for their own text or another view of the
 * coordinates. CDBGps holds either degrees or UTM metres in the same X and Y, format_ tells which,
 * and ToUtm converts degrees on demand and remembers the result.
 */
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "database/records/lines/my_dt1_file.h"
#include "database/records/position_set.h"
#include "utils/gps/cgps.h"
#include "utils/gps/wpt.h"

namespace Orlo::DB {

namespace {

// Coordinates are both set and read with this one unit, even when they are degrees, so that a
// value comes back in the unit it went in with.
const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;

const char* const kUpdate =
    "UPDATE line_position SET position_set_id = ?2, trace = ?3, x = ?4, y = ?5, z = ?6, yaw = ?7, "
    "pitch = ?8, roll = ?9, properties = ?10, hardware_string = ?11 WHERE line_position_id = ?1;";
// The id is NULL so that the database assigns one. The other parameters keep the numbers they have
// in kUpdate, which lets Write bind both statements with the same code.
const char* const kInsert =
    "INSERT INTO line_position (line_position_id, position_set_id, trace, x, y, z, yaw, pitch, roll, "
    "properties, hardware_string) VALUES (NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11);";

// Zero, negative and too large ellipsoids all become ELLIPSOID_WGS84, so the result lies between 1
// and ELLIPSOID_WGS84.
int ClampEllipsoid(int ellipsoid) {
    return (ellipsoid <= 0 || ellipsoid > ELLIPSOID_WGS84) ? ELLIPSOID_WGS84 : ellipsoid;
}

}  // namespace

// --- CLinePosition ---

template <typename T>
CLinePosition<T>::CLinePosition(CDatabase& db, StmtPtr stmt) : IteratableRecord(db) {
    // The statement must already stand on a row. FindByParentId returns an empty one for set 0
    // without touching the database status, so the status alone would not be enough here.
    if (stmt && db.Status() == DB_ROW) Read(std::move(stmt));
}

template <typename T>
CLinePosition<T>::CLinePosition(CDatabase& db, int32_t id) : IteratableRecord(db) {
    // Id 0 gives a blank record without a query; the constructors that parse a sentence start from
    // it.
    if (id == 0) return;
    auto stmt = Find(db, id);
    if (db.Status() == DB_ROW) Read(stmt);
}

template <typename T>
CLinePosition<T>::CLinePosition(CDatabase& db, int32_t setId, const Position<T>& position, double trace)
    : IteratableRecord(db), Position<T>(position) {
    Init(setId, position, trace);
}

// Only the set's id is taken, at this moment: an id the set receives later does not reach the
// position.
template <typename T>
CLinePosition<T>::CLinePosition(CDatabase& db, const CPositionSet& set, const Position<T>& position,
                                double trace)
    : CLinePosition(db, set.Id(), position, trace) {}

// The prepared statements update_ and insert_ are left out on purpose of the list below: the copy
// prepares its own at its first Write.
template <typename T>
CLinePosition<T>::CLinePosition(const CLinePosition& other)
    : IteratableRecord(other),
      IRFactory<CLinePosition<T>, CDatabase>(other),
      Position<T>(other),
      yaw_(other.yaw_),
      pitch_(other.pitch_),
      roll_(other.roll_),
      properties_(other.properties_),
      set_id_(other.set_id_) {
    std::memcpy(hardware_, other.hardware_, sizeof hardware_);
}

template <typename T>
CLinePosition<T>& CLinePosition<T>::operator=(const CLinePosition& other) {
    if (this == &other) return *this;
    IteratableRecord::operator=(other);
    Position<T>::operator=(other);
    yaw_ = other.yaw_;
    pitch_ = other.pitch_;
    roll_ = other.roll_;
    properties_ = other.properties_;
    std::memcpy(hardware_, other.hardware_, sizeof hardware_);
    set_id_ = other.set_id_;
    return *this;
}

template <typename T>
CLinePosition<T>::~CLinePosition() = default;

// The trace passes through T, so the float instance turns 16777217 into 16777216, the nearest
// value single precision can hold.
template <typename T>
void CLinePosition<T>::Init(int32_t setId, const Position<T>& position, double trace) {
    Position<T>::Set(static_cast<const IPosition&>(position), kMetres);
    set_id_ = setId;
    // The float instance keeps the trace in single precision like its coordinates.
    this->Trace(static_cast<double>(static_cast<T>(trace)));
}

template <typename T>
void CLinePosition<T>::Attitude(float yaw, float pitch, float roll) {
    yaw_ = yaw;
    pitch_ = pitch;
    roll_ = roll;
}

// Longer text is cut to kHardwareChars without notice. The terminator goes at index n, at most
// kHardwareChars, so the array needs one character more than that.
template <typename T>
void CLinePosition<T>::HardwareString(const std::string& text) {
    const std::size_t n = std::min(text.size(), kHardwareChars);
    std::memcpy(hardware_, text.data(), n);
    hardware_[n] = '\0';
}

// Id 0 inserts a row, any other id updates the row that has it. Each statement is prepared at the
// first use by this object and only reset after that, so repeated writes skip the parsing of the
// SQL.
template <typename T>
int CLinePosition<T>::Write() const {
    CDatabase& db = DB();
    StmtPtr stmt;
    if (id_ != 0) {
        if (!update_)
            update_ = db.Prepare(kUpdate);
        else
            db.Reset(update_);
        stmt = update_;
        db.Bind(stmt, 1, id_);
    } else {
        if (!insert_)
            insert_ = db.Prepare(kInsert);
        else
            db.Reset(insert_);
        stmt = insert_;
    }
    db.Bind(stmt, 2, set_id_);
    db.Bind(stmt, 3, this->Trace());
    // The stored values: a UTM view answers X and Y in metres, which are no longitude and latitude.
    db.Bind(stmt, 4, Position<T>::X(kMetres));
    db.Bind(stmt, 5, Position<T>::Y(kMetres));
    db.Bind(stmt, 6, Position<T>::Z(kMetres));
    db.Bind(stmt, 7, static_cast<double>(yaw_));
    db.Bind(stmt, 8, static_cast<double>(pitch_));
    db.Bind(stmt, 9, static_cast<double>(roll_));
    db.Bind(stmt, 10, properties_);
    db.Bind(stmt, 11, static_cast<const char*>(hardware_));
    return StepWrite(stmt);
}

template <typename T>
int CLinePosition<T>::Read(StmtPtr stmt) {
    CDatabase& db = DB();
    int32_t id = 0;
    db.GetColumn(stmt, &id, "line_position_id");
    // Without an id there is no row to take over, and the object keeps its former values.
    if (id == 0) return db.Status();
    id_ = id;
    // The columns are read as doubles whatever T is, and narrowed only when they are stored below.
    double trace = 0, x = 0, y = 0, z = 0, yaw = 0, pitch = 0, roll = 0;
    db.GetColumn(stmt, &set_id_, "position_set_id");
    db.GetColumn(stmt, &trace, "trace");
    db.GetColumn(stmt, &x, "x");
    db.GetColumn(stmt, &y, "y");
    db.GetColumn(stmt, &z, "z");
    db.GetColumn(stmt, &yaw, "yaw");
    db.GetColumn(stmt, &pitch, "pitch");
    db.GetColumn(stmt, &roll, "roll");
    db.GetColumn(stmt, &properties_, "properties");
    const char* hardware = nullptr;
    db.GetColumn(stmt, &hardware, "hardware_string");
    // A null column leaves the present text as it is.
    if (hardware) HardwareString(hardware);
    Position<T>::X(x, kMetres);
    Position<T>::Y(y, kMetres);
    Position<T>::Z(z, kMetres);
    Position<T>::Trace(trace);
    yaw_ = static_cast<float>(yaw);
    pitch_ = static_cast<float>(pitch);
    roll_ = static_cast<float>(roll);
    return db.Status();
}

template <typename T>
void CLinePosition<T>::Delete() {
    CRecord::Delete(DB(), "line_position", id_);
}

// Compares x, y and z exactly, without a tolerance; trace, attitude and text do not count. The
// cast asks for the same T, so a float position never equals a double one.
template <typename T>
bool CLinePosition<T>::operator==(const IteratableRecord& other) const {
    const auto* position = dynamic_cast<const Position<T>*>(&other);
    if (!position) return false;
    // The stored values on both sides: a UTM view's own X and Y must not make a row look changed.
    return Position<T>::X(kMetres) == position->Position<T>::X(kMetres) &&
           Position<T>::Y(kMetres) == position->Position<T>::Y(kMetres) &&
           Position<T>::Z(kMetres) == position->Position<T>::Z(kMetres);
}

template <typename T>
StmtPtr CLinePosition<T>::Find(CDatabase& db, int32_t id) {
    return db.Find("line_position", id);
}

template <typename T>
StmtPtr CLinePosition<T>::FindByPositionSetId(CDatabase& db, int32_t setId) {
    // The rows come in trace order. The statement is returned already stepped, so a caller must
    // use the current row before it steps again.
    auto stmt = db.Prepare("SELECT * FROM line_position WHERE position_set_id = ?1 ORDER BY trace;");
    db.Bind(stmt, 1, setId);
    db.Step(stmt);
    return stmt;
}

template <typename T>
StmtPtr CLinePosition<T>::FindByParentId(CDatabase& db, int32_t setId) {
    if (setId == 0) return StmtPtr();
    return FindByPositionSetId(db, setId);
}

// The template's members are defined in this source file, so other sources can link only against
// the instances named here. A further T needs its own line.
template class CLinePosition<double>;
template class CLinePosition<float>;

// --- CDBGps ---

CDBGps::CDBGps(CDatabase& db, int32_t id) : CLinePosition<double>(db, id) {}

CDBGps::CDBGps(CDatabase& db, StmtPtr stmt) : CLinePosition<double>(db, std::move(stmt)) {}

// The parse result is dropped here: a rejected sentence still gives a record, with its text but
// without coordinates from it.
CDBGps::CDBGps(CDatabase& db, int32_t setId, const std::string& sentence) : CLinePosition<double>(db, 0) {
    set_id_ = setId;
    ParseSentence(sentence);
}

CDBGps& CDBGps::operator=(const CDBGps& other) {
    if (this == &other) return *this;
    IGPS::operator=(other);
    CLinePosition<double>::operator=(other);
    zone_ = other.zone_;
    letter_ = other.letter_;
    format_ = other.format_;
    utm_memo_ = other.utm_memo_;
    return *this;
}

// Position, quality and format change together, and only for an accepted fix; quality 0 means the
// receiver had none. The raw sentence is kept in either case.
bool CDBGps::ParseSentence(const std::string& sentence) {
    CGps fix;
    // A sentence that failed its checksum carries no trustworthy fix, whatever the parser made of it.
    const bool parsed = fix.ParseSentence(sentence.c_str()) && fix.ChecksumValid() && fix.Quality() != 0;
    if (parsed) {
        Position<double>::Set(static_cast<const IPosition&>(fix), kMetres);
        quality_ = fix.Quality();
        format_ = GPS_FORMAT_DD;
    }
    HardwareString(sentence);
    return parsed;
}

void CDBGps::Set(const SLatLong& ll, double altitude) {
    Set(ll.latitude, ll.longitude, altitude);
}

// Longitude goes to X and latitude to Y, the reverse of the argument order.
void CDBGps::Set(double latitude, double longitude, double altitude) {
    Position<double>::X(longitude, kMetres);
    Position<double>::Y(latitude, kMetres);
    Position<double>::Z(altitude, kMetres);
    format_ = GPS_FORMAT_DD;
}

void CDBGps::Set(double easting, double northing, int zone, char letter) {
    Position<double>::X(easting, kMetres);
    Position<double>::Y(northing, kMetres);
    // The same easting and northing occur in every zone, so the zone and letter must be kept
    // beside them.
    zone_ = zone;
    letter_ = letter;
    format_ = GPS_FORMAT_UTM;
}

void CDBGps::Set(const SUTM& utm) {
    Set(utm.easting, utm.northing, utm.zone, utm.letter);
}

// The returned reference points into the memo: a later call with another ellipsoid or after a
// change of coordinates overwrites it, so copy what must last.
const SUTM& CDBGps::ToUtm(int ellipsoid, bool* ok) const {
    const double longitude = Position<double>::X(kMetres), latitude = Position<double>::Y(kMetres);
    const int used = ClampEllipsoid(ellipsoid);
    // The key compares bits, not numbers: a NaN then matches itself and is not converted again at
    // each call, which an ordinary comparison would cause.
    const auto longitudeBits = std::bit_cast<uint64_t>(longitude);
    const auto latitudeBits = std::bit_cast<uint64_t>(latitude);
    if (utm_memo_.ellipsoid != used || utm_memo_.longitude != longitudeBits ||
        utm_memo_.latitude != latitudeBits) {
        SLatLong ll{longitude, latitude};
        SUTM utm{};
        // The outcome is remembered with the values, so a failed conversion is not repeated for
        // the same input but still reports false.
        utm_memo_.ok = GPS_LLtoUTM(&ll, &utm, used) == 1;
        utm_memo_.utm = utm;
        utm_memo_.longitude = longitudeBits;
        utm_memo_.latitude = latitudeBits;
        utm_memo_.ellipsoid = used;
    }
    if (ok) *ok = utm_memo_.ok;
    return utm_memo_.utm;
}

bool CDBGps::Get(SLatLong& ll, int) const {
    ll.latitude = Position<double>::Y(kMetres);
    ll.longitude = Position<double>::X(kMetres);
    return true;
}

bool CDBGps::Get(SUTM& utm, int ellipsoid) const {
    bool ok = false;
    utm = ToUtm(ellipsoid, &ok);
    // Reports the ellipsoid really used: a request for 0 comes back as ELLIPSOID_WGS84.
    utm.ellipsoid = ClampEllipsoid(ellipsoid);
    return ok;
}

double CDBGps::Northing(int ellipsoid) const {
    // Stored UTM values are returned as they are, and the ellipsoid argument has no effect on
    // them.
    if (format_ == GPS_FORMAT_UTM) return Position<double>::Y(kMetres);
    return ToUtm(ellipsoid).northing;
}

double CDBGps::Easting(int ellipsoid) const {
    if (format_ == GPS_FORMAT_UTM) return Position<double>::X(kMetres);
    return ToUtm(ellipsoid).easting;
}

double CDBGps::Lattitude(int) const {
    return Position<double>::Y(kMetres);
}

double CDBGps::Longtitude(int) const {
    return Position<double>::X(kMetres);
}

bool CDBGps::Valid() {
    const double latitude = Position<double>::Y(kMetres);
    return !(latitude > 90.0 || latitude < -90.0);
}

char CDBGps::ZoneLetter(int ellipsoid) const {
    if (format_ == GPS_FORMAT_UTM) return letter_;
    return ToUtm(ellipsoid).letter;
}

int CDBGps::ZoneNumber(int ellipsoid) const {
    if (format_ == GPS_FORMAT_UTM) return zone_;
    return ToUtm(ellipsoid).zone;
}

void CDBGps::Zone(char letter, int zone) {
    // With degrees the zone follows from the coordinates through ToUtm, so one set by hand is
    // ignored.
    if (format_ != GPS_FORMAT_UTM) return;
    letter_ = letter;
    zone_ = zone;
}

// --- CDBUtm ---

CDBUtm::CDBUtm(CDatabase& db, int32_t id) : CDBGps(db, id) {}

CDBUtm::CDBUtm(CDatabase& db, StmtPtr stmt) : CDBGps(db, std::move(stmt)) {}

// Drawing asks every point of a track for these: straight to the stored or the remembered conversion.
double CDBUtm::X(Enum<UNIT_TYPE>) const {
    // The unit argument is ignored, and the conversion uses ELLIPSOID_WGS84.
    return format_ == GPS_FORMAT_UTM ? Position<double>::X(kMetres) : ToUtm(ELLIPSOID_WGS84).easting;
}

double CDBUtm::Y(Enum<UNIT_TYPE>) const {
    return format_ == GPS_FORMAT_UTM ? Position<double>::Y(kMetres) : ToUtm(ELLIPSOID_WGS84).northing;
}

// --- CDBTopo ---

CDBTopo::CDBTopo(CDatabase& db, int32_t id) : CLinePosition<double>(db, id) {}

CDBTopo::CDBTopo(CDatabase& db, StmtPtr stmt) : CLinePosition<double>(db, std::move(stmt)) {}

CDBTopo::CDBTopo(CDatabase& db, int32_t setId, const std::string& line, const SGprParam& header)
    : CLinePosition<double>(db, 0), valid_(false) {
    set_id_ = setId;
    valid_ = ParseSentence(line, header);
}

// A line that does not parse changes nothing, not even the stored text, unlike in CDBGps and
// CDBWpt. The coordinates are set before the record is handed to TraceFromPosition.
bool CDBTopo::ParseSentence(const std::string& line, const SGprParam& header) {
    Topo point;
    if (!point.ParseSentence(line, Topo::SEP_WHITESPACE)) return false;
    Position<double>::Set(static_cast<const IPosition&>(point), kMetres);
    MyDT1File::TraceFromPosition(header, point.Distance(), *this);
    HardwareString(line);
    return true;
}

// --- CDBWpt ---

CDBWpt::CDBWpt(CDatabase& db, int32_t id) : CLinePosition<float>(db, id) {}

CDBWpt::CDBWpt(CDatabase& db, StmtPtr stmt) : CLinePosition<float>(db, std::move(stmt)) {}

bool CDBWpt::ParseSentence(const std::string& line) {
    Wpt point;
    const bool parsed = point.ParseSentence(line);  // a line without coordinates raises here
    if (parsed) Position<float>::Set(static_cast<const IPosition&>(point), kMetres);
    // Reached for a plain false result too, so the text is kept then; an exception from the parser
    // skips it.
    HardwareString(line);
    return parsed;
}

}  // namespace Orlo::DB
