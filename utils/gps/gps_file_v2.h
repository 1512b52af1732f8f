#pragma once
// GPS files: the sentences a receiver delivered while a line was recorded, each tied to a trace. Reads and
// writes the ".gp2" format and converts the older ".gps" acquisition files with the line's trace headers.

#include <cstdint>
#include <iosfwd>
#include <list>
#include <string>
#include <vector>

#include "utils/gps/trace_header_lst.h"

namespace Orlo {

/// Kind of an NMEA sentence: the position of its three-letter code in GpsFileV2's table.
enum ENmeaType : std::int32_t {
    NMEA_UNKNOWN = 0,
    NMEA_AAM,
    NMEA_ALM,
    NMEA_APA,
    NMEA_APB,
    NMEA_BOD,
    NMEA_BWC,
    NMEA_DTM,
    NMEA_GGA,
    NMEA_GLL,
    NMEA_GRS,
    NMEA_GSA,
    NMEA_GST,
    NMEA_GSV,
    NMEA_MSK,
    NMEA_MSS,
    NMEA_RMA,
    NMEA_RMB,
    NMEA_RMC,
    NMEA_RME,
    NMEA_RMM,
    NMEA_RMZ,
    NMEA_RTE,
    NMEA_TRF,
    NMEA_STN,
    NMEA_VBW,
    NMEA_VTG,
    NMEA_WCV,
    NMEA_WPL,
    NMEA_XTC,
    NMEA_XTE,
    NMEA_ZTG,
    NMEA_ZDA,
    NMEA_HCHDG,
    NMEA_PSLIB,
};

/// One GPS sentence tied to a trace of a line.
struct GPSRecord {
    std::uint32_t trace = 0;     ///< trace number within the line, the first trace is 1
    std::uint32_t odo_tick = 0;  ///< odometer ticks of that trace
    double position = 0.0;       ///< position of the trace along the line, metres
    double elapsed_time = 0.0;   ///< seconds since the first trace of the line
    ENmeaType type = NMEA_UNKNOWN;
    std::string sentence;  ///< as received, from '$' to its checksum
};

/// Writes one record line of the ".gp2" format (15 significant digits, the stream's precision restored).
std::ostream& operator<<(std::ostream& out, const GPSRecord& record);

/// The GPS sentences of a line: loaded from ".gp2", converted from ".gps", appended, saved.
class GpsFileV2 {
public:
    using const_iterator = std::list<GPSRecord>::const_iterator;
    using const_reverse_iterator = std::list<GPSRecord>::const_reverse_iterator;
    using comment_iterator = std::vector<std::string>::const_iterator;

    GpsFileV2();
    GpsFileV2(const GpsFileV2&) = default;
    GpsFileV2& operator=(const GpsFileV2&) = default;
    virtual ~GpsFileV2() = default;

    /// Reads a ".gp2" file; records and comments start empty. False for a missing file, a foreign header,
    /// a wrong column line or a malformed record line.
    bool Load(const char* path, bool truncate);
    /// Reads a ".gp2" file from a stream, adding to what is held.
    bool Load(std::istream& in, bool truncate);
    /// Converts a ".gps" acquisition file with the trace headers of the line's ".dt1" (null: beside the
    /// ".gps"). 1 all converted, 0 some with errors, -1 nothing; throws CError for a missing or unreadable
    /// file.
    int LoadV1(const char* gps_path, const char* dt1_path);
    /// Writes the ".gp2" file (null path: the loaded one) to a temporary file renamed over the target. False
    /// when there is no target, the target exists without overwrite, or the write failed (old file kept).
    bool Save(const char* path, bool overwrite);
    /// Appends a record unless it goes back in trace or time (false); an exact repeat of the last sentence is
    /// accepted but not stored unless forced.
    bool Append(const GPSRecord& record, bool force);

    const_iterator Begin() const { return records_.begin(); }
    const_iterator End() const { return records_.end(); }
    const_reverse_iterator RBegin() const { return records_.rbegin(); }
    const_reverse_iterator REnd() const { return records_.rend(); }
    std::size_t Size() const { return records_.size(); }

    /// Adds a comment unless it is empty or already held.
    void AddComment(const std::string& comment);
    comment_iterator CommentBegin() const { return comments_.begin(); }
    comment_iterator CommentEnd() const { return comments_.end(); }
    std::size_t CommentSize() const { return comments_.size(); }

    /// Kind of a sentence from the three letters after "$" and the talker; 0 when none matches.
    ENmeaType NmeaType(const std::string& sentence) const;

    const std::string& Gp2Path() const { return gp2_path_; }
    const std::string& SourcePath() const { return source_path_; }
    const std::string& DateText() const { return date_; }

private:
    int LoadV1(std::istream& in, const std::string& dt1_path);
    bool ReadTraceHeaders(const std::string& path);
    bool ReadLine(std::string& line, std::istream& in);
    void SetDateTime(const std::string& date, const float& time);
    void Write(std::ostream& out) const;

    static const char* const _nmea_strings[35];

    TraceHeaderLst trace_headers_;
    std::list<GPSRecord> records_;
    std::vector<std::string> comments_;
    std::string gp2_path_;
    std::string source_path_;
    std::string date_;
};

}  // namespace Orlo
