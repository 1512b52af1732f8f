#pragma once
// The line header file (.HD): a small text file beside every .DT1 that says how to read and scale the
// traces. `GprParam` reads it into one shared record (`SGprParam`) and keeps every line that is not a
// parameter. A new header is written in the canonical layout with CR LF line ends. A header that was
// read is written, wherever it goes (the same file, a processed copy, another name), as its file stood:
// the same line ends, and every line whose value did not change byte for byte; changed values replace
// the value of their line, and keys the file lacked are added at their canonical place.

#include <cstdint>
#include <iosfwd>
#include <istream>
#include <list>
#include <map>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "utils/core/units/measure.h"

namespace Orlo {

class IPosition;
class GprParam;

/// Key type of a header line: -1 none, 1..3 untitled, 4..32 the keys of the table, 33 a comment.
enum GprParamType : int32_t {
    GPT_NONE = -1,
    GPT_UNTITLED_INT = 1,
    GPT_UNTITLED_TEXT = 2,
    GPT_UNTITLED_DATE = 3,
    GPT_NUM_TRACES = 4,
    GPT_NUM_SAMPLES = 5,
    GPT_PTS_PER_TRACE = 6,
    GPT_TIMEZERO = 7,
    GPT_TIME_WINDOW = 8,
    GPT_START_POSITION = 9,
    GPT_FINAL_POSITION = 10,
    GPT_STEP_SIZE = 11,
    GPT_POSITION_UNITS = 12,
    GPT_FREQUENCY = 13,
    GPT_ANTENNA_SEPARATION = 14,
    GPT_PULSER_VOLTAGE = 15,
    GPT_NUM_STACKS = 16,
    GPT_SURVEY_MODE = 17,
    GPT_ODOMETER_CAL = 18,
    GPT_STACKING_TYPE = 19,
    GPT_TRACEHEADERDEF = 20,
    GPT_SERIAL = 21,
    GPT_COLLECTED_BY = 22,
    GPT_BATTERY = 23,
    GPT_PORT = 24,
    GPT_CHANNEL = 25,
    GPT_MERGE = 26,
    GPT_DEWOW = 27,
    GPT_CMP_VELOCITY = 28,
    GPT_TOPO_SHIFTED = 29,
    GPT_ELEVATION = 30,
    GPT_SOURCE_FILE = 31,
    GPT_POSITIONS_ADDED = 32,
    GPT_COMMENT = 33,
};

/// 0: the header opens and closes its file by path; other: Load/Save/Create use the stream as it stands.
enum StorageType : int32_t { STORAGE_FILE = 0, STORAGE_STREAM = 1 };

/// Kind of positions added to a line: none, UTM (with a zone), latitude/longitude.
enum EGpsType : int32_t { GPS_NONE = 0, GPS_UTM = 2, GPS_LATLONG = 3 };

/// One row of the key table.
struct GprLineStruct {
    GprParamType type;
    const char* key;
    int separator;  ///< 0 none, 1 "=", 2 ".", 3 ":", 4 "-"
    const char* format;
};

/// The values of one line header, shared by every holder of `GprParam::GetGprParam`.
struct SGprParam {
    uint32_t NumTraces = 0;
    uint32_t PtsPerTrace = 0;
    double TimeZeroPt = 0;  ///< 1-based sample point of time zero
    double TimeWindow_ns = 0;
    double SampleInterval_ns = 0;  ///< TimeWindow_ns / PtsPerTrace, set by every Read
    SMeasure StartPosition;
    SMeasure FinalPosition;
    SMeasure StepSizeUsed;
    SMeasure ExtraMeasure1, ExtraMeasure2, ExtraMeasure3;
    double OdometerCal = 0;
    double Freq_MHz = 0;
    SMeasure AntennaSeparation;
    double PulserVoltage = 0;
    int32_t NumStacks = 0;
    bool DewowApplied = false;
    EGpsType GpsType = GPS_NONE;
    std::string UtmZone;
    bool CmpAnalyzed = false;
    bool GainNoted = false;
    bool TopoShifted = false;
    bool ExtraFlag = false;
    SMeasure TopoDatum;
    SMeasure TopoVelocity;
    S2DMeasure Elevation;  ///< X maximum, Y minimum elevation
    bool CmpSurvey = false;
    std::string IdLine;
    std::string Description1, Description2, Description3;
    std::string LastPreLine;  ///< last leading line when it is not a date; never written
    std::string DateLine;     ///< normalised, e.g. 2013-Jan-05
    std::string SurveyMode;
    std::string StackingType;
};

bool operator==(const SGprParam& a, const SGprParam& b);
bool operator!=(const SGprParam& a, const SGprParam& b);

/// One header line: raw text, key type and value.
class GprParamItem {
public:
    explicit GprParamItem(GprParamType type = GPT_UNTITLED_TEXT, std::string value = std::string());

    const std::string& GetRaw() const { return raw_; }
    const std::string& GetValue() const { return value_; }
    GprParamType GetType() const { return type_; }
    GprParamItem& SetType(GprParamType type) {
        type_ = type;
        return *this;
    }
    GprParamItem& SetValue(std::string value) {
        value_ = std::move(value);
        return *this;
    }
    /// Stores both and composes the raw line "KEY SEP value" (no padding) from the first row of the type.
    GprParamItem& Set(GprParamType type, const std::string& value);
    /// Reads one line from the header's stream (storage 0 only) and classifies it; -1 on failure.
    int Read(GprParam& header);
    /// Writes the raw line and a line end to the header's stream; its length + 1, or -1.
    int Write(GprParam& header);

protected:
    friend class GprParam;
    /// Classifies a line by the key table (first key found anywhere, case ignored) and returns its type.
    GprParamType Parse(std::string line);

private:
    std::string raw_;
    GprParamType type_;
    std::string value_;
};

/// Reads, edits and writes one `.HD` line header.
class GprParam {
public:
    static const GprLineStruct translateArray[37];

    GprParam();
    /// Deep copy with a closed stream of its own; HD units metres.
    GprParam(const GprParam& other);
    /// Copies the other's values into this header's own record (holders of GetGprParam see them).
    GprParam& operator=(const GprParam& other);
    ~GprParam();

    /// 0 read; -1 the file cannot be opened; -2 the lines before "NUMBER OF TRACES" cannot be read. The
    /// file is found whatever the case of its name.
    int Load(const std::string& path, StorageType storage = STORAGE_FILE);
    /// Reads a header from the bytes of its file; `path` becomes the stored path. 0, or -2 as Load.
    int LoadBytes(std::string_view bytes, const std::string& path);
    /// The file bytes Save writes, for a caller that puts them in place itself (then calls Saved).
    std::string SaveBytes() const;
    /// Records that the bytes of SaveBytes now stand at `path`.
    void Saved(const std::string& path);
    /// Reads the open stream; throws CError -1600 when the leading lines cannot be read.
    int Read();
    /// Opens the file for writing (storage 0, truncating); 1 when that failed.
    int Create(const std::string& path, StorageType storage = STORAGE_FILE);
    /// Writes the whole header text to the open stream; 0.
    int Write();
    /// 0 written; 1 failed. Storage 0 writes a temporary file and renames it over the old one, so a
    /// failure leaves the old file, the stored path and the loaded state as they were.
    int Save(std::string path = std::string(), StorageType storage = STORAGE_FILE);

    /// The record itself (not a copy) while loaded, else empty.
    std::shared_ptr<SGprParam> GetGprParam();
    std::shared_ptr<const SGprParam> GetGprParam() const;
    bool IsLoaded() const { return loaded_; }
    const std::string& FilePathName() const { return path_; }
    StorageType Storage() const { return storage_; }
    Enum<UNIT_TYPE> HDUnits() const { return hdUnits_; }

    int64_t FirstTraceNumber() const { return 1; }
    int64_t LastTraceNumber() const { return record_->NumTraces; }
    double TimeSamplingInterval() const;
    double Nyquist_MHz() const;
    /// Time of time zero after the first sample, ns.
    double FirstBreakTime() const;
    double StartPos(Enum<UNIT_TYPE> unit) const;
    double StepSize(Enum<UNIT_TYPE> unit) const;
    /// Start + (NumTraces - 1) x step in that unit (the start itself for a line without traces).
    double EndPos(Enum<UNIT_TYPE> unit) const;
    /// Sets StepSizeUsed from a value in `unit`, keeping its own unit; false when that does not convert.
    bool StepSize(double value, Enum<UNIT_TYPE> unit);
    GprParam& SetGpsType(EGpsType type);
    GprParam& SetElevation(double minimum, double maximum, Enum<UNIT_TYPE> unit);
    void AddDewow();
    void MakeCMPAnalyzed(Enum<UNIT_TYPE> velocityUnit);
    /// Converts start, step and every other length of the header (antenna separation, topography datum,
    /// elevations) to the target unit (metres or feet) and recomputes the final position; 1 changed, -1
    /// already consistent, 0 not applicable.
    int MakeHDCompliant(const Enum<UNIT_TYPE>* unit, IPosition* start, IPosition* end);
    /// A length in `to` without the noise of the product: with a factor of at most four decimals, the
    /// decimals of the value plus those of the factor (3 ft is 0.9144 m, not 0.9144000000000001), else
    /// fifteen significant digits. Values that are no lengths are returned as given.
    static double ConvertLength(double value, Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to);
    /// start + steps x step in the step's unit, rounded to the decimals of start and step (start + 169 x
    /// 0.1 is 16.9, not 16.900000000000002).
    static double PositionAt(const SMeasure& start, const SMeasure& step, double steps);
    bool IsMux() const;
    GprParam& GprClear();

    static const char* GetKey(GprParamType type);
    static const char* GetSeparator(GprParamType type);

    GprParam& AddComment(const std::string& text);
    const char* GetComment(unsigned index) const;
    int DeleteComment(const std::string& text);
    int DeleteComments(const std::string& text);
    int FindComments(const std::string& text, std::string* last) const;
    GprParam& ClearComments();

    using CommentIterator = std::list<std::string>::const_iterator;
    using KeyValueIterator = std::map<std::string, std::string>::const_iterator;
    using ReverseKeyValueIterator = std::map<std::string, std::string>::const_reverse_iterator;
    CommentIterator CommentsBegin() const { return comments_.begin(); }
    CommentIterator CommentsEnd() const { return comments_.end(); }
    KeyValueIterator KeyValuesBegin() const { return keyValues_.begin(); }
    KeyValueIterator KeyValuesEnd() const { return keyValues_.end(); }
    ReverseKeyValueIterator ReverseKeyValuesBegin() const { return keyValues_.rbegin(); }
    ReverseKeyValueIterator ReverseKeyValuesEnd() const { return keyValues_.rend(); }

protected:
    friend class GprParamItem;
    /// The stream of Load/Save/Create/Read/Write; a derived class installs its buffer with rdbuf().
    std::iostream& File() { return file_; }

private:
    /// Line ends of the file a header was read from; a rewrite keeps them for the other readers of it.
    enum class LineEnd { CrLf, CrCrLf, Lf };

    /// One line of the canonical layout: the slot it fills (a value's place in the layout, or a kept
    /// line or comment), its text and where its value starts in it.
    struct LayoutLine {
        int slot;
        std::string text;
        size_t valueAt;
    };
    /// One line of the file the header was read from, without its line end.
    struct SourceLine {
        int slot;
        std::string text;
        size_t valueAt;  ///< where the value starts, npos when a changed value replaces the whole line
        bool verbatim;   ///< false for a key spelling that is always written in its canonical form
    };

    void CloseFile();
    /// The lines of the canonical layout for the current values.
    std::vector<LayoutLine> Layout() const;
    /// The lines to write: the canonical layout, or for a header that was read its own lines with the
    /// changed values put in.
    std::vector<std::string> OutputLines() const;
    /// A header that was read: its own lines in its own order, with the changed values put in.
    std::vector<std::string> KeptLines(const std::vector<LayoutLine>& layout) const;
    /// The file bytes of the header text in its line-end style.
    std::string FileBytes() const;

    std::shared_ptr<SGprParam> record_;
    std::list<std::string> comments_;
    std::map<std::string, std::string> keyValues_;
    // Raw lines behind the key-value map, in file order, so that a rewritten header keeps them.
    std::list<std::string> keyValueLines_;
    std::string path_;
    bool loaded_ = false;
    std::iostream file_{nullptr};
    std::unique_ptr<std::streambuf> fileBuf_;    // the file (or string) under the text-mode filter
    std::unique_ptr<std::streambuf> filterBuf_;  // the text-mode filter the stream reads or writes
    StorageType storage_ = STORAGE_FILE;
    Enum<UNIT_TYPE> hdUnits_;
    LineEnd lineEnd_ = LineEnd::CrLf;
    // The lines as read and the canonical text each value slot had then: a slot whose canonical text is
    // still the same is written as it was read ("2017-04-10" stays, rather than becoming "2017-Apr-10";
    // "1200.000" stays rather than becoming "1200").
    std::vector<SourceLine> sourceLines_;
    std::map<int, std::string> readText_;
};

}  // namespace Orlo
