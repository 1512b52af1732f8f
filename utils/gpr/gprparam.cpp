/*
 * Reads, edits and writes the text header of a GPR line, held as one record of values plus the
 * lines it was read from. Read files each line under a slot and fills the record; Layout turns the
 * record back into canonical lines, and KeptLines merges the two so that an untouched value keeps
 * its line as read. Loading attaches a buffer and a text-mode filter to the one stream, calls Read
 * and detaches them. Saving to a file builds all the bytes first, then replaces the file. Edits
 * through the shared record show up in the next write.
 */
#include "utils/gpr/gprparam.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <utility>

#include "utils/core/chelper.h"
#include "utils/core/geometry/position.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"
#include "utils/files/path_lookup.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/text/text_mode.h"

namespace Orlo {

namespace {

const char kSource[] = "gprparam";
constexpr size_t kMaxLine = 2047;
const char* const kSeparators[] = {"", "=", ".", ":", "-"};

// The C library's integer conversion as the headers were written with it: leading number, wrapped to
// 32 bits (so "4000000000" reads back as that unsigned count).
int32_t CInt(const std::string& text) {
    const long long v = NumberText::ToInteger(text);
    return int32_t(uint32_t(uint64_t(v)));
}

// The leading number of a value, read with a decimal point whatever the program's locale.
double CNum(const std::string& text) {
    return NumberText::ToDouble(text);
}

// The number after a label inside a value, 0 when the label is missing.
double NumberAfter(const std::string& value, const char* label) {
    // The label is matched with its case and its equals sign: in "VELOCITY = 0.1 m/ns" the label
    // "VELOCITY =" leaves " 0.1 m/ns", which reads as 0.1.
    const size_t at = value.find(label);
    return at == std::string::npos ? 0.0 : CNum(value.substr(at + std::strlen(label)));
}

// Six significant digits as the headers have always been written, unless that would lose digits of the
// value: a start position of 12345.678 m must not come back 2 cm away.
std::string Num(double v) {
    return NumberText::Exact(v);
}

// A measure as SMeasure::Show writes it (six decimals and the unit), unless six decimals would lose digits
// of the value.
std::string MeasureText(const SMeasure& m) {
    std::string number = NumberText::Fixed(m.value, 6);
    // The text is read back to see whether six decimals were enough: 0.1 stays "0.100000", but
    // 0.12345678 would return as 0.123457 and so gets its shortest exact form. NaN never equals
    // itself, hence the finite test.
    if (std::isfinite(m.value) && NumberText::ToDouble(number) != m.value)
        number = NumberText::Shortest(m.value);
    return number + " " + CMeasure::UnitToString(m.units);
}

// Places of a header's values in its layout: the leading lines, then each keyed value at 10 + its key
// type, so that the canonical order is the order of the slots. Lines that hold no value of the record are
// kept as they are, or are comments.
constexpr int kSlotKept = -2, kSlotComment = -1, kSlotId = 0, kSlotDescription = 1, kSlotDate = 4;
// The offset keeps keyed values above the slots of the leading lines, which must stay below 10.
// Negative slots mark lines that stand for no value, so code that looks for values tests slot >=
// kSlotId.
constexpr int KeySlot(GprParamType type) {
    return 10 + int(type);
}
// The keys every header has: a header read without one of them gets it.
bool AlwaysWritten(int slot) {
    // A plain range test, so it depends on the order of the key types: a type added between these
    // two becomes a line that every written header gets.
    return slot >= KeySlot(GPT_NUM_TRACES) && slot <= KeySlot(GPT_SURVEY_MODE);
}

std::string Keyed(GprParamType type, const std::string& value) {
    const GprLineStruct* row = nullptr;
    for (const GprLineStruct& r : GprParam::translateArray)
        if (r.type == type) {
            row = &r;
            break;
        }
    // The type must have a row in the table; the first one decides the spelling. Keys are padded
    // to 18 characters so that the separators line up: "STEP SIZE USED" gets four blanks, then " =
    // " and the value.
    std::string k = row->key;
    if (k.size() < 18) k.resize(18, ' ');
    return k + " " + kSeparators[row->separator] + " " + value;
}

// One line of at most 2047 characters as the stream gives it; a longer one is a failed read, as a bounded
// getline gives.
bool ReadRawLine(std::istream& in, std::string& line) {
    line.clear();
    std::streambuf* sb = in.rdbuf();
    if (!sb || !in.good()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    for (;;) {
        const int c = sb->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            // A last line without a line feed is still a good read and sets only the end-of-file
            // bit. Nothing at all before the end is a failed read, so a file that ends in a line
            // feed yields no extra empty line.
            in.setstate(line.empty() ? (std::ios::eofbit | std::ios::failbit) : std::ios::eofbit);
            return !line.empty();
        }
        if (c == '\n') return true;
        if (line.size() == kMaxLine) {
            // The character that did not fit goes back to the buffer instead of being lost. The
            // line feed is tested before the length, so a line of exactly 2047 characters still
            // reads well.
            sb->sungetc();
            in.setstate(std::ios::failbit);
            return false;
        }
        line.push_back(char(c));
    }
}

// Carriage returns left at the end of a line once the text-mode filter has taken the CR of CR LF: field
// instruments end their lines with CR CR LF, and no value may keep the extra one.
bool StripCarriageReturns(std::string& line) {
    // A line made of carriage returns alone has no other character to find and becomes empty:
    // "abc\r\r" gives "abc", "\r" gives "".
    const size_t end = line.find_last_not_of('\r');
    const size_t keep = end == std::string::npos ? 0 : end + 1;
    if (keep == line.size()) return false;
    line.erase(keep);
    return true;
}

// One line as ReadRawLine reads it, without its trailing carriage returns; `hadCr` tells whether there
// were any.
bool ReadLine(std::istream& in, std::string& line, bool* hadCr = nullptr) {
    const bool read = ReadRawLine(in, line);
    const bool cr = StripCarriageReturns(line);
    if (hadCr) *hadCr = cr;
    return read;
}

}  // namespace

// The row order is the search order of GprParamItem::Parse, where the first key found anywhere in
// a line wins, so a key that contains another one must stand before it. The first four rows have
// empty keys, which would match every line, and are left out of that search; the comment row must
// stay at index 36, where Parse takes its default. The third column is an index into kSeparators.
// Where a type has several rows, GetKey and Keyed use the first.
const GprLineStruct GprParam::translateArray[37] = {
    {GPT_NONE, "", 0, ""},
    {GPT_UNTITLED_INT, "", 0, "%d"},
    {GPT_UNTITLED_TEXT, "", 0, "%s"},
    {GPT_UNTITLED_DATE, "", 0, "%d/%d/%d"},
    {GPT_NUM_TRACES, "NUMBER OF TRACES", 1, "%d"},
    {GPT_NUM_SAMPLES, "NUMBER OF SAMPLES", 1, "%d"},
    {GPT_PTS_PER_TRACE, "NUMBER OF PTS/TRC", 1, "%d"},
    {GPT_TIMEZERO, "TIMEZERO AT POINT", 1, "%f"},
    {GPT_TIME_WINDOW, "TOTAL TIME WINDOW", 1, "%d"},
    {GPT_START_POSITION, "STARTING POSITION", 1, "%f"},
    {GPT_FINAL_POSITION, "FINAL POSITION", 1, "%f"},
    {GPT_STEP_SIZE, "STEP SIZE USED", 1, "%f"},
    {GPT_POSITION_UNITS, "POSITION UNITS", 1, "%s"},
    {GPT_FREQUENCY, "NOMINAL FREQUENCY", 1, "%f"},
    {GPT_ANTENNA_SEPARATION, "ANTENNA SEPARATION", 1, "%f"},
    {GPT_PULSER_VOLTAGE, "PULSER VOLTAGE (V)", 1, "%d"},
    {GPT_NUM_STACKS, "NUMBER OF STACKS", 1, "%d"},
    {GPT_SURVEY_MODE, "SURVEY MODE", 1, "%s"},
    {GPT_ODOMETER_CAL, "ODOMETER CAL (T/M)", 1, "%f"},
    {GPT_STACKING_TYPE, "STACKING TYPE", 1, "%s"},
    {GPT_TRACEHEADERDEF, "TRACEHEADERDEF_%d", 1, "%s"},
    {GPT_SERIAL, "%s SERIAL", 1, "%s"},
    {GPT_COLLECTED_BY, "COLLECTED BY", 0, "%s"},
    {GPT_BATTERY, "START RX BATTERY", 1, "%s"},
    {GPT_BATTERY, "START RX BATTERY", 1, "%s"},
    {GPT_BATTERY, "START KTQ BATTERY", 1, "%s"},
    {GPT_PORT, "PORT_%d", 1, "%s"},
    {GPT_CHANNEL, "CHAN_%d", 1, "%s"},
    {GPT_CHANNEL, "DATASRC_%d", 1, "%s"},
    {GPT_MERGE, "THIS FILE IS A MERGE OF", 0, "%s"},
    {GPT_DEWOW, "SIGNAL SATURATION CORRECTION APPLIED", 0, ""},
    {GPT_CMP_VELOCITY, "CMP VELOCITY ANALYSIS", 0, ""},
    {GPT_TOPO_SHIFTED, "TRACES TOPO SHIFTED", 2, "%s"},
    {GPT_ELEVATION, "ELEVATION DATA ENTERED", 3, "%s"},
    {GPT_SOURCE_FILE, "SOURCE DATA FILE", 1, "%s"},
    {GPT_POSITIONS_ADDED, "X Y Z POSITIONS ADDED", 4, "%s"},
    {GPT_COMMENT, "", 0, "%s"},
};

namespace {
// True when the first line of the file bytes ends in a line feed without a carriage return before it.
bool FirstLineEndsInBareLf(std::string_view head) {
    const size_t lf = head.find('\n');
    return lf != std::string_view::npos && (lf == 0 || head[lf - 1] != '\r');
}
}  // namespace

// ---- SGprParam ------------------------------------------------------------------------------------

namespace {
bool Same(const SMeasure& a, const SMeasure& b) {
    // Units are compared as they stand, without conversion, so the same length in metres and in
    // feet counts as different.
    return a.value == b.value && a.units == b.units;
}
}  // namespace

bool operator==(const SGprParam& a, const SGprParam& b) {
    return a.NumTraces == b.NumTraces && a.PtsPerTrace == b.PtsPerTrace && a.TimeZeroPt == b.TimeZeroPt &&
           a.TimeWindow_ns == b.TimeWindow_ns && a.SampleInterval_ns == b.SampleInterval_ns &&
           Same(a.StartPosition, b.StartPosition) && Same(a.FinalPosition, b.FinalPosition) &&
           Same(a.StepSizeUsed, b.StepSizeUsed) && Same(a.ExtraMeasure1, b.ExtraMeasure1) &&
           Same(a.ExtraMeasure2, b.ExtraMeasure2) && Same(a.ExtraMeasure3, b.ExtraMeasure3) &&
           a.OdometerCal == b.OdometerCal && a.Freq_MHz == b.Freq_MHz &&
           Same(a.AntennaSeparation, b.AntennaSeparation) && a.PulserVoltage == b.PulserVoltage &&
           a.NumStacks == b.NumStacks && a.DewowApplied == b.DewowApplied && a.GpsType == b.GpsType &&
           a.UtmZone == b.UtmZone && a.CmpAnalyzed == b.CmpAnalyzed && a.GainNoted == b.GainNoted &&
           a.TopoShifted == b.TopoShifted && a.ExtraFlag == b.ExtraFlag && Same(a.TopoDatum, b.TopoDatum) &&
           Same(a.TopoVelocity, b.TopoVelocity) && a.Elevation.x == b.Elevation.x &&
           a.Elevation.y == b.Elevation.y && a.Elevation.units == b.Elevation.units &&
           a.CmpSurvey == b.CmpSurvey && a.IdLine == b.IdLine && a.Description1 == b.Description1 &&
           a.Description2 == b.Description2 && a.Description3 == b.Description3 &&
           a.SurveyMode == b.SurveyMode && a.StackingType == b.StackingType && a.DateLine == b.DateLine &&
           a.LastPreLine == b.LastPreLine;
}

bool operator!=(const SGprParam& a, const SGprParam& b) {
    return !(a == b);
}

// ---- GprParamItem ---------------------------------------------------------------------------------

GprParamItem::GprParamItem(GprParamType type, std::string value) : type_(type), value_(std::move(value)) {}

GprParamItem& GprParamItem::Set(GprParamType type, const std::string& value) {
    type_ = type;
    value_ = value;
    const char* key = GprParam::GetKey(type);
    // The raw text is what Write sends to the file. A type without a row in the table has no key
    // and leaves the earlier raw text in place.
    if (key) raw_ = std::string(key) + " " + GprParam::GetSeparator(type) + " " + value;
    return *this;
}

GprParamType GprParamItem::Parse(std::string line) {
    // Keys are searched in an upper-case copy, so their case in the file does not matter.
    // Positions found in the copy are then used on the line itself, which needs both to have the
    // same length.
    const std::string upper = CStr::ToUpper(line);
    const GprLineStruct* match = &GprParam::translateArray[36];
    for (size_t r = 4; r < std::size(GprParam::translateArray); ++r)
        if (upper.find(GprParam::translateArray[r].key) != std::string::npos) {
            match = &GprParam::translateArray[r];
            break;
        }
    raw_ = line;
    value_.clear();
    type_ = match->type;
    if (match->separator != 0) {
        const size_t at = upper.find(kSeparators[match->separator]);
        // The value starts after the first separator and its blanks: "Number of Traces = 120"
        // gives "120". A line without a separator, or with one as its first character, has an
        // empty value.
        if (at != std::string::npos && at > 0) {
            size_t from = at + 1;
            while (from < line.size() && (line[from] == ' ' || line[from] == '\t')) ++from;
            value_ = line.substr(from);
        }
    }
    return type_;
}

int GprParamItem::Read(GprParam& header) {
    // Works only on a header with file storage and a stream that has not failed; -1 tells both
    // cases. Otherwise the result is the key type of the line.
    if (header.storage_ != STORAGE_FILE || header.file_.fail()) return -1;
    std::string line;
    if (!ReadLine(header.file_, line)) return -1;
    return Parse(line);
}

int GprParamItem::Write(GprParam& header) {
    if (header.storage_ != STORAGE_FILE || header.file_.fail()) return -1;
    header.file_ << raw_ << '\n';
    if (header.file_.fail()) return -1;
    // Counts the characters handed to the stream, with the line feed; a carriage return that a
    // filter adds is not in it.
    return int(raw_.size() + 1);
}

// ---- GprParam -------------------------------------------------------------------------------------

GprParam::GprParam() : record_(std::make_shared<SGprParam>()) {
    GprClear();
}

// The copy gets a record of its own, so later edits to one header do not reach the other. The
// stream and its buffers are not copied; an open file stays with the source.
GprParam::GprParam(const GprParam& other)
    : record_(std::make_shared<SGprParam>(other.loaded_ ? *other.record_ : SGprParam())),
      comments_(other.comments_),
      keyValues_(other.keyValues_),
      keyValueLines_(other.keyValueLines_),
      path_(other.path_),
      loaded_(other.loaded_),
      storage_(other.storage_),
      hdUnits_(UNIT_TYPE::METER),
      lineEnd_(other.lineEnd_),
      sourceLines_(other.sourceLines_),
      readText_(other.readText_) {}

// The values are written into the existing record instead of replacing it, so pointers handed out
// earlier by GetGprParam stay attached to this header and see the new values.
GprParam& GprParam::operator=(const GprParam& other) {
    if (this == &other) return *this;
    *record_ = *other.record_;
    comments_ = other.comments_;
    keyValues_ = other.keyValues_;
    keyValueLines_ = other.keyValueLines_;
    path_ = other.path_;
    loaded_ = other.loaded_;
    storage_ = other.storage_;
    hdUnits_ = other.hdUnits_;
    lineEnd_ = other.lineEnd_;
    sourceLines_ = other.sourceLines_;
    readText_ = other.readText_;
    return *this;
}

GprParam::~GprParam() {
    CloseFile();
}

void GprParam::CloseFile() {
    // The order matters: the stream points at the filter and the filter at the file buffer, so
    // each user goes before what it uses. A stream without a buffer is in the bad state, which is
    // why an opener attaches its filter and then clears the state.
    file_.rdbuf(nullptr);
    filterBuf_.reset();
    fileBuf_.reset();
}

GprParam& GprParam::GprClear() {
    // The record is emptied in place, so holders of its shared pointer see the cleared values. The
    // kept source lines and read texts go as well; otherwise the next write would merge the new
    // values into the lines of the earlier file.
    SGprParam& r = *record_;
    r.IdLine.clear();
    r.Description1.clear();
    r.Description2.clear();
    r.Description3.clear();
    r.DateLine.clear();
    r.SurveyMode.clear();
    r.StackingType.clear();
    r.UtmZone.clear();
    r.NumTraces = 0;
    r.PtsPerTrace = 0;
    r.TimeZeroPt = 0;
    r.TimeWindow_ns = 0;
    r.SampleInterval_ns = 0;
    r.OdometerCal = 0;
    r.Freq_MHz = 0;
    r.PulserVoltage = 0;
    r.NumStacks = 0;
    r.GpsType = GPS_NONE;
    r.DewowApplied = r.CmpAnalyzed = r.GainNoted = r.TopoShifted = r.CmpSurvey = false;
    r.TopoDatum.value = 0;
    comments_.clear();
    keyValues_.clear();
    keyValueLines_.clear();
    lineEnd_ = LineEnd::CrLf;
    sourceLines_.clear();
    readText_.clear();
    return *this;
}

// Gives 0 for a header that was read, -1 for a file that cannot be opened and -2 when the lines up
// to the trace count are not all there. With file storage the file is opened, read and closed
// again here; with other storage the lines come from the stream as it stands.
int GprParam::Load(const std::string& path, StorageType storage) {
    GprClear();
    comments_.clear();
    storage_ = storage;
    int result = 0;
    if (storage == STORAGE_FILE) {
        CloseFile();
        const std::filesystem::path found = ResolveExistingPath(path);
        path_ = found.string();
        auto fb = std::make_unique<std::filebuf>();
        // A folder opens for reading here but never reads: it is a header that cannot be opened.
        std::error_code ec;
        if (std::filesystem::is_directory(found, ec) || !fb->open(found, std::ios::in | std::ios::binary)) {
            result = -1;
        } else {
            fileBuf_ = std::move(fb);
            filterBuf_ = std::make_unique<TextModeReadBuf>(fileBuf_.get());
            file_.rdbuf(filterBuf_.get());
            file_.clear();
        }
    } else {
        path_ = path;
    }
    if (result == 0) {
        try {
            Read();
        } catch (const CError&) {
            result = -2;
        }
        if (result == 0) {
            loaded_ = true;
            // CrLf is the state GprClear sets, so here it means that Read found no extra carriage
            // return; the test on the bytes may only refine that default, not replace a CrCrLf
            // already found.
            if (storage == STORAGE_FILE && lineEnd_ == LineEnd::CrLf) {
                // The filter reads CR LF and LF alike; the bytes on disk tell which one the file has.
                std::string head(4096, '\0');
                // Reading has moved the buffer on, so it goes back to the start, past the filter.
                // A first line that was read has at most 2047 characters, so 4096 bytes reach its
                // line end.
                fileBuf_->pubseekpos(0, std::ios::in);
                head.resize(size_t(std::max<std::streamsize>(0, fileBuf_->sgetn(head.data(), 4096))));
                if (FirstLineEndsInBareLf(head)) lineEnd_ = LineEnd::Lf;
            }
        }
        file_.clear();
        if (storage == STORAGE_FILE) CloseFile();
    }
    return result;
}

// The same steps as Load with the bytes in place of a file. They are copied into the buffer, so
// the view need not outlive the call, and the path is stored as given without looking at the disk.
int GprParam::LoadBytes(std::string_view bytes, const std::string& path) {
    GprClear();
    comments_.clear();
    storage_ = STORAGE_FILE;
    CloseFile();
    path_ = path;
    fileBuf_ = std::make_unique<std::stringbuf>(std::string(bytes), std::ios::in | std::ios::binary);
    filterBuf_ = std::make_unique<TextModeReadBuf>(fileBuf_.get());
    file_.rdbuf(filterBuf_.get());
    file_.clear();
    int result = 0;
    try {
        Read();
    } catch (const CError&) {
        result = -2;
    }
    if (result == 0) {
        loaded_ = true;
        if (lineEnd_ == LineEnd::CrLf && FirstLineEndsInBareLf(bytes.substr(0, 4096))) lineEnd_ = LineEnd::Lf;
    }
    file_.clear();
    CloseFile();
    return result;
}

std::string GprParam::FileBytes() const {
    std::string text;
    for (const std::string& l : OutputLines()) text += l + "\n";
    switch (lineEnd_) {
        case LineEnd::Lf:
            return text;
        case LineEnd::CrCrLf: {
            std::string bytes;
            for (const char c : text) {
                if (c == '\n') bytes += "\r\r";
                bytes += c;
            }
            return bytes;
        }
        case LineEnd::CrLf:
            break;
    }
    return ToTextModeBytes(text);
}

std::string GprParam::SaveBytes() const {
    return FileBytes();
}

// Completes a save whose bytes came from SaveBytes, which changes nothing in the header: call it
// once they are written, so that the header counts as loaded under that path.
void GprParam::Saved(const std::string& path) {
    path_ = path;
    loaded_ = true;
}

// Runs in three stages: the identification line and the leading lines up to the trace count, the
// sorting of those leading lines into descriptions and date, then one keyed line or comment at a
// time to the end. Among the leading lines only the trace-count key ends the stage; one that
// contains another key is still taken as a description. Each line also goes into sourceLines_ in
// file order, which is what a later write starts from.
int GprParam::Read() {
    SGprParam& r = *record_;
    sourceLines_.clear();
    readText_.clear();
    std::string line;
    GprParamItem item;
    std::list<std::string> leading;
    {
        // The lines up to "NUMBER OF TRACES" must be there; the stream's own failure text is reported.
        const auto oldMask = file_.exceptions();
        try {
            // With failures thrown, the loop below needs no test of its own: a file that ends
            // before the trace count raises an exception instead of looping forever.
            file_.exceptions(std::ios::failbit | std::ios::badbit);
            bool crCrLf = false;
            ReadLine(file_, line, &crCrLf);
            if (crCrLf) lineEnd_ = LineEnd::CrCrLf;
            r.IdLine = line;
            sourceLines_.push_back({kSlotId, line, std::string::npos, true});
            for (;;) {
                ReadLine(file_, line);
                if (item.Parse(line) == GPT_NUM_TRACES) break;
                const bool empty = CStr::Empty(line);
                if (!empty) leading.push_back(line);
                // Descriptions and the date get their slots once the last leading line is known.
                sourceLines_.push_back({empty ? kSlotKept : kSlotDescription, line, std::string::npos, true});
            }
        } catch (const std::ios_base::failure& e) {
            // The mask is dropped before the state is touched, because setting or restoring a mask
            // while a masked bit is set throws again and would hide the error reported here.
            file_.exceptions(std::ios::goodbit);
            file_.clear(file_.rdstate() & ~std::ios::failbit);
            file_.exceptions(oldMask);
            throw CError(-1600, std::string("Error reading HD file: ") + e.what(), 2, kSource);
        }
        // From here the end of the file is the normal end of reading, so a failed read must end
        // the loop without an exception.
        file_.exceptions(oldMask & ~std::ios::failbit);
    }
    if (!leading.empty()) {
        std::string normalised;
        // Only the last non-blank leading line can be the date. "Line A", "Site B" and a date give
        // two descriptions and the date; five lines without a date give three descriptions, two
        // lines that are only kept, and the fifth also as LastPreLine.
        const bool dated = CStr::LooksLikeDate(leading.back(), &normalised, false);
        // The n-th leading line that is not blank: a description, the date, or beyond the three
        // descriptions a line that is only kept.
        int n = 0;
        for (SourceLine& l : sourceLines_) {
            if (l.slot != kSlotDescription) continue;
            if (dated && size_t(n) + 1 == leading.size())
                l.slot = kSlotDate;
            else if (n < 3)
                l.slot = kSlotDescription + n;
            else
                l.slot = kSlotKept;
            ++n;
        }
        if (dated) {
            r.DateLine = normalised;
            leading.pop_back();
        } else {
            r.LastPreLine = leading.back();
        }
        std::string* desc[] = {&r.Description1, &r.Description2, &r.Description3};
        size_t i = 0;
        for (const std::string& l : leading) {
            if (i == 3) break;
            *desc[i++] = l;
        }
    }

    // Changes the unit labels and converts nothing, because the numbers in the file are already in
    // the unit it names. Start, final position and step are read as metres first and get their
    // real unit when the units line arrives; the antenna separation, read without a unit, keeps
    // the label set here.
    const auto setAllUnits = [&r](Enum<UNIT_TYPE> u) {
        for (SMeasure* m :
             {&r.StartPosition, &r.FinalPosition, &r.StepSizeUsed, &r.ExtraMeasure1, &r.ExtraMeasure2,
              &r.ExtraMeasure3, &r.AntennaSeparation, &r.TopoDatum, &r.TopoVelocity})
            m->units = u;
        r.Elevation.units = u;
    };
    // The item still holds the trace-count line that ended the first stage, so the body runs once
    // before another line is read.
    do {
        const std::string& v = item.GetValue();
        const std::string& raw = item.GetRaw();
        const GprParamType type = item.GetType();
        if (type >= GPT_NUM_TRACES && type <= GPT_STACKING_TYPE) {
            // "NUMBER OF SAMPLES" is always written with the key every reader knows.
            const bool samples = type == GPT_NUM_SAMPLES;
            // The value is the tail of the raw line, so its place is the difference in length:
            // "STEP SIZE USED = 0.05" has 21 characters, its value 4, and starts at 17. A samples
            // line shares the slot of the points per trace and is not marked verbatim, so a write
            // replaces the whole line.
            sourceLines_.push_back({KeySlot(samples ? GPT_PTS_PER_TRACE : type), raw,
                                    v.empty() || samples ? std::string::npos : raw.size() - v.size(),
                                    !samples});
        } else if (type == GPT_DEWOW || type == GPT_TOPO_SHIFTED || type == GPT_ELEVATION ||
                   type == GPT_POSITIONS_ADDED) {
            sourceLines_.push_back({KeySlot(type), raw, std::string::npos, true});
        } else if (type >= GPT_TRACEHEADERDEF && type <= GPT_MERGE && raw.find('=') != std::string::npos) {
            // This equals-sign test must agree with the one in the switch below, which decides
            // between keyValueLines_ and comments_. If they differed, a write would lose the line,
            // finding no comment to match it, or write it twice.
            sourceLines_.push_back({kSlotKept, raw, std::string::npos, true});
        } else {
            sourceLines_.push_back({kSlotComment, raw, std::string::npos, true});
        }
        switch (type) {
            case GPT_NUM_TRACES:
                r.NumTraces = uint32_t(CInt(v));
                break;
            case GPT_NUM_SAMPLES:
            case GPT_PTS_PER_TRACE:
                r.PtsPerTrace = uint32_t(CInt(v));
                break;
            case GPT_TIMEZERO:
                r.TimeZeroPt = CNum(v);
                break;
            case GPT_TIME_WINDOW:
                r.TimeWindow_ns = CNum(v);
                break;
            case GPT_START_POSITION:
                r.StartPosition.Set(CNum(v), UNIT_TYPE::METER);
                break;
            case GPT_FINAL_POSITION:
                r.FinalPosition.Set(CNum(v), UNIT_TYPE::METER);
                break;
            case GPT_STEP_SIZE:
                r.StepSizeUsed.Set(CNum(v), UNIT_TYPE::METER);
                break;
            case GPT_POSITION_UNITS:
                setAllUnits(CMeasure::StringToUnit(v, false));
                break;
            case GPT_FREQUENCY:
                r.Freq_MHz = CNum(v);
                break;
            case GPT_ANTENNA_SEPARATION:
                // Only the number is set; the unit stays as the units line left it.
                r.AntennaSeparation.value = CNum(v);
                break;
            case GPT_PULSER_VOLTAGE:
                r.PulserVoltage = CNum(v);
                break;
            case GPT_NUM_STACKS:
                r.NumStacks = CInt(v);
                break;
            case GPT_SURVEY_MODE:
                // The blanks go from the text, but CMP is looked for in capitals only. The flag is
                // set here and not taken back by a later line.
                r.SurveyMode = CStr::Trim(v, " ");
                if (r.SurveyMode.find("CMP") != std::string::npos) r.CmpSurvey = true;
                break;
            case GPT_ODOMETER_CAL:
                r.OdometerCal = CNum(v);
                break;
            case GPT_STACKING_TYPE:
                r.StackingType = v;
                break;
            case GPT_TRACEHEADERDEF:
            case GPT_SERIAL:
            case GPT_COLLECTED_BY:
            case GPT_BATTERY:
            case GPT_PORT:
            case GPT_CHANNEL:
            case GPT_MERGE:
                if (const size_t eq = raw.find('='); eq != std::string::npos) {
                    keyValues_.emplace(raw.substr(0, eq), raw.substr(eq + 1));
                    keyValueLines_.push_back(raw);
                } else {
                    comments_.push_back(raw);
                }
                break;
            case GPT_DEWOW:
                r.DewowApplied = true;
                break;
            case GPT_TOPO_SHIFTED:
                r.TopoShifted = true;
                r.TopoVelocity.Set(NumberAfter(v, "VELOCITY ="), UNIT_TYPE::METER);
                r.TopoDatum.value = NumberAfter(v, "DATUM =");
                break;
            case GPT_ELEVATION:
                r.Elevation.Set(NumberAfter(v, "MAX ="), NumberAfter(v, "MIN ="), r.StepSizeUsed.units);
                keyValues_.emplace("ELEVATION DATA ENTERED", v);
                break;
            case GPT_POSITIONS_ADDED:
                // The nine skipped characters are "UTM ZONE" and the blank after it: "UTM Zone
                // 17N" gives "17N", and a line that ends at the word gives an empty zone. Any
                // other text on this line means latitude and longitude.
                if (const size_t at = CStr::ToUpper(v).find("UTM ZONE"); at != std::string::npos) {
                    r.GpsType = GPS_UTM;
                    r.UtmZone = at + 9 < v.size() ? v.substr(at + 9) : std::string();
                } else {
                    r.GpsType = GPS_LATLONG;
                    r.UtmZone.clear();
                }
                break;
            default:
                if (!r.GainNoted && raw.find("GAIN") != std::string::npos) r.GainNoted = true;
                comments_.push_back(raw);
                break;
        }
    } while (ReadLine(file_, line) && (item.Parse(line), true));

    // The interval is not in the file but derived: a window of 200 ns over 500 points gives 0.4
    // ns. This needs the whole header, since the two lines may come in either order.
    r.SampleInterval_ns = r.TimeWindow_ns / double(r.PtsPerTrace);
    hdUnits_ = r.StepSizeUsed.units;
    // Remembers how each value would be written right after reading. A later write compares
    // against these texts, not against the file's own spelling, so "0.050000" in the file and
    // "0.05" from Layout still count as unchanged.
    for (const LayoutLine& l : Layout())
        if (l.slot >= kSlotId) readText_.emplace(l.slot, l.text);
    return 0;
}

std::vector<GprParam::LayoutLine> GprParam::Layout() const {
    const SGprParam& r = *record_;
    std::vector<LayoutLine> out;
    const auto line = [&out](int slot, std::string text) {
        out.push_back({slot, std::move(text), std::string::npos});
    };
    const auto keyed = [&out](GprParamType type, const std::string& value) {
        std::string text = Keyed(type, value);
        // The value is the end of the built text, so its start is kept for KeptLines, which puts
        // it behind the key as the file spells it.
        const size_t at = text.size() - value.size();
        out.push_back({KeySlot(type), std::move(text), at});
    };
    // Every length is written in the unit the header states, whatever unit the record holds it in.
    const Enum<UNIT_TYPE> unit = r.StepSizeUsed.units;
    const auto length = [unit](double value, Enum<UNIT_TYPE> from) {
        return ConvertLength(value, from, unit);
    };
    line(kSlotId, r.IdLine);
    line(kSlotDescription, r.Description1);
    // The first description and the date are laid out even when empty, to keep a new header's
    // shape; the other two only when they have text.
    if (!r.Description2.empty()) line(kSlotDescription + 1, r.Description2);
    if (!r.Description3.empty()) line(kSlotDescription + 2, r.Description3);
    line(kSlotDate, r.DateLine);
    keyed(GPT_NUM_TRACES, NumberText::Integer(r.NumTraces));
    keyed(GPT_PTS_PER_TRACE, NumberText::Integer(r.PtsPerTrace));
    keyed(GPT_TIMEZERO, Num(r.TimeZeroPt));
    keyed(GPT_TIME_WINDOW, Num(r.TimeWindow_ns));
    keyed(GPT_START_POSITION, Num(length(r.StartPosition.value, r.StartPosition.units)));
    keyed(GPT_FINAL_POSITION, Num(length(r.FinalPosition.value, r.FinalPosition.units)));
    keyed(GPT_STEP_SIZE, Num(r.StepSizeUsed.value));
    // The stated unit is that of the step size, to which the positions and the separation are
    // converted, so the numbers and the unit line always agree.
    keyed(GPT_POSITION_UNITS, CMeasure::UnitToString(unit));
    keyed(GPT_FREQUENCY, Num(r.Freq_MHz));
    keyed(GPT_ANTENNA_SEPARATION, Num(length(r.AntennaSeparation.value, r.AntennaSeparation.units)));
    keyed(GPT_PULSER_VOLTAGE, Num(r.PulserVoltage));
    keyed(GPT_NUM_STACKS, NumberText::Integer(r.NumStacks));
    keyed(GPT_SURVEY_MODE, r.SurveyMode);
    if (!ApproximatelyEqual(r.OdometerCal, 0.0, DBL_EPSILON)) keyed(GPT_ODOMETER_CAL, Num(r.OdometerCal));
    if (!r.StackingType.empty()) keyed(GPT_STACKING_TYPE, r.StackingType);
    if (r.DewowApplied) line(KeySlot(GPT_DEWOW), GetKey(GPT_DEWOW));
    if (r.TopoShifted)
        line(KeySlot(GPT_TOPO_SHIFTED),
             std::string(GetKey(GPT_TOPO_SHIFTED)) + ". VELOCITY = " + MeasureText(r.TopoVelocity) +
                 "DATUM = " + MeasureText(SMeasure(length(r.TopoDatum.value, r.TopoDatum.units), unit)));
    if (r.Elevation.X(UNIT_TYPE::METER) != 0 || r.Elevation.Y(UNIT_TYPE::METER) != 0)
        line(KeySlot(GPT_ELEVATION), std::string(GetKey(GPT_ELEVATION)) +
                                         " : MAX = " + Num(length(r.Elevation.x, r.Elevation.units)) +
                                         " MIN = " + Num(length(r.Elevation.y, r.Elevation.units)));
    if (r.GpsType == GPS_UTM)
        line(KeySlot(GPT_POSITIONS_ADDED),
             std::string(GetKey(GPT_POSITIONS_ADDED)) + " - UTM Zone " + r.UtmZone);
    if (r.GpsType == GPS_LATLONG)
        line(KeySlot(GPT_POSITIONS_ADDED), std::string(GetKey(GPT_POSITIONS_ADDED)) + " - LatLong");
    // Instrument lines ("COLLECTED BY = ...", batteries, merges) are kept through every rewrite.
    for (const std::string& l : keyValueLines_) line(kSlotKept, l);
    for (const std::string& c : comments_) line(kSlotComment, c);
    return out;
}

std::vector<std::string> GprParam::OutputLines() const {
    const std::vector<LayoutLine> layout = Layout();
    // A new header: the canonical layout, without empty comments.
    std::vector<std::string> canonical;
    for (const LayoutLine& l : layout)
        if (l.slot != kSlotComment || !l.text.empty()) canonical.push_back(l.text);
    if (sourceLines_.empty()) return canonical;
    // A header that was read keeps its own lines only while they read back as the line they describe: a
    // file that repeats a key, or hides one inside another line, could otherwise be written with counts
    // that no longer fit its traces. Such a file gets the canonical layout.
    std::vector<std::string> kept = KeptLines(layout);
    std::string text;
    for (const std::string& l : kept) text += l + "\n";
    // The merged lines are read by a second header to see what a reader would get. That path ends
    // in Layout and does not come back here, so there is no recursion. The path given only fills
    // its path field; nothing is opened.
    GprParam again;
    if (again.LoadBytes(text, path_) == 0 && again.record_->NumTraces == record_->NumTraces &&
        again.record_->PtsPerTrace == record_->PtsPerTrace)
        return kept;
    return canonical;
}

std::vector<std::string> GprParam::KeptLines(const std::vector<LayoutLine>& layout) const {
    std::vector<std::string> out;
    // A header that was read: its own lines, in its own order. A value whose canonical text is what it
    // was when read keeps its line as read; a changed one gets its new value after the key as the file
    // spells it; a value no longer written loses its line. Comments stay while the header still has them.
    std::map<int, const LayoutLine*> now;
    std::map<std::string, int> comments;
    for (const LayoutLine& l : layout) {
        // Slots with a value point at their one laid-out line, while comments are counted by text
        // because the same comment may occur more than once.
        if (l.slot >= kSlotId) now.emplace(l.slot, &l);
        if (l.slot == kSlotComment) ++comments[l.text];
    }
    std::map<std::string, int> keptComments;
    std::vector<std::pair<int, std::string>> merged;
    std::map<int, bool> written;
    for (const SourceLine& s : sourceLines_) {
        if (s.slot == kSlotKept) {
            merged.emplace_back(s.slot, s.text);
        } else if (s.slot == kSlotComment) {
            // A comment line stays only as often as the header still has that text: if the file
            // has it twice and one was deleted, the first is kept and the second dropped.
            if (comments[s.text] > keptComments[s.text]) {
                ++keptComments[s.text];
                merged.emplace_back(s.slot, s.text);
            }
        } else if (const auto it = now.find(s.slot); it != now.end()) {
            const LayoutLine& l = *it->second;
            // Repeated keys share a slot. While the value is unchanged every repeat stays as read;
            // once it changes, the first line takes the new value and the others go, so no old
            // value is left behind it. A step changed to 0.1 turns "STEP SIZE USED = 0.05" into
            // "STEP SIZE USED = 0.1".
            const bool first = !std::exchange(written[s.slot], true);
            const auto read = readText_.find(s.slot);
            if (s.verbatim && read != readText_.end() && read->second == l.text)
                merged.emplace_back(s.slot, s.text);
            else if (first && s.valueAt != std::string::npos && l.valueAt != std::string::npos)
                merged.emplace_back(s.slot, s.text.substr(0, s.valueAt) + l.text.substr(l.valueAt));
            else if (first)
                merged.emplace_back(s.slot, l.text);
        }
    }
    // Values the file did not hold: the keys every header has, and values set since; each after the line
    // of the nearest slot before it.
    for (const LayoutLine& l : layout) {
        if (l.slot < kSlotId || written.count(l.slot)) continue;
        const auto read = readText_.find(l.slot);
        // A value the file lacked and nobody has set is not added, such as the empty description
        // that Layout always lists. The keys every header needs are added even when unchanged.
        if (!AlwaysWritten(l.slot) && read != readText_.end() && read->second == l.text) continue;
        size_t at = 0;
        int before = -1;
        // Finds the last line with the highest slot below the new one. Between lines with slots 0,
        // 1 and 14, a line for slot 12 goes after slot 1. An inserted line can then be the anchor
        // for the next, so several missing values keep the canonical order.
        for (size_t i = 0; i < merged.size(); ++i)
            if (merged[i].first < l.slot && merged[i].first >= before) {
                before = merged[i].first;
                at = i + 1;
            }
        merged.insert(merged.begin() + std::ptrdiff_t(at), {l.slot, l.text});
        written[l.slot] = true;
    }
    for (const auto& m : merged) out.push_back(m.second);
    // Comments added since the header was read come last.
    for (const LayoutLine& l : layout) {
        if (l.slot != kSlotComment) continue;
        // Each comment already placed from the file uses up one equal text here; what is left over
        // was added later. File comments A, A and a header with A, A, B append only B.
        if (int& kept = keptComments[l.text]; kept > 0) {
            --kept;
            continue;
        }
        if (!l.text.empty()) out.push_back(l.text);
    }
    return out;
}

int GprParam::Write() {
    // The stream's own filter adds the CR of each CR LF.
    const char* const eol = lineEnd_ == LineEnd::CrCrLf ? "\r\n" : "\n";
    for (const std::string& l : OutputLines()) file_ << l << eol;
    return 0;
}

int GprParam::Create(const std::string& path, StorageType storage) {
    if (storage != STORAGE_FILE) return file_.fail() ? 1 : 0;
    CloseFile();
    auto fb = std::make_unique<std::filebuf>();
    // The file is emptied at once, before anything is written to it, unlike in Save.
    if (!fb->open(ResolveExistingPath(path), std::ios::out | std::ios::trunc | std::ios::binary)) return 1;
    fileBuf_ = std::move(fb);
    filterBuf_ = std::make_unique<TextModeWriteBuf>(fileBuf_.get());
    file_.rdbuf(filterBuf_.get());
    file_.clear();
    return 0;
}

int GprParam::Save(std::string path, StorageType storage) {
    if (storage != STORAGE_FILE) {
        if (!path.empty()) path_ = path;
        Write();
        file_.flush();
        if (file_.fail()) return 1;
        loaded_ = true;
        file_.clear();
        return 0;
    }
    // An empty argument means the path of the last load or save. If the write fails, that path and
    // the loaded state stay as they were.
    const std::string target = ResolveExistingPath(path.empty() ? path_ : path).string();
    if (target.empty()) return 1;
    if (!WriteFileAtomically(target, FileBytes())) return 1;
    path_ = target;
    loaded_ = true;
    return 0;
}

std::shared_ptr<SGprParam> GprParam::GetGprParam() {
    // Null until a load or save has succeeded. The pointer shares the header's own record, so
    // changes made through it are written by the next save, and it stays valid after the header is
    // gone.
    return loaded_ ? record_ : nullptr;
}

std::shared_ptr<const SGprParam> GprParam::GetGprParam() const {
    return loaded_ ? record_ : nullptr;
}

double GprParam::TimeSamplingInterval() const {
    // Taken from the window and the point count on each call, so it follows edits to either,
    // whereas the stored SampleInterval_ns keeps the value from reading.
    return record_->TimeWindow_ns / double(record_->PtsPerTrace);
}

double GprParam::Nyquist_MHz() const {
    // Half the sampling rate, with 1000 turning 1/ns into MHz: an interval of 0.4 ns gives 500 /
    // 0.4 = 1250 MHz.
    return 500.0 / TimeSamplingInterval();
}

double GprParam::FirstBreakTime() const {
    // The time-zero point counts from 1, so point 1 means time 0; point 51 at 0.4 ns gives 20 ns.
    return (record_->TimeZeroPt - 1.0) * record_->SampleInterval_ns;
}

double GprParam::StartPos(Enum<UNIT_TYPE> unit) const {
    return record_->StartPosition(unit);
}

double GprParam::StepSize(Enum<UNIT_TYPE> unit) const {
    return record_->StepSizeUsed(unit);
}

double GprParam::EndPos(Enum<UNIT_TYPE> unit) const {
    // A line without traces ends where it starts; (0 - 1) must not wrap to four billion steps.
    const double steps = record_->NumTraces == 0 ? 0.0 : double(record_->NumTraces) - 1.0;
    return StartPos(unit) + steps * StepSize(unit);
}

namespace {
// A value given in another unit: a length in the decimals its conversion carries, anything else as the
// plain conversion gives it (no number when there is no factor).
double Rescaled(double value, Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to) {
    if (CMeasure::IsDistanceUnit(from) && CMeasure::IsDistanceUnit(to))
        return GprParam::ConvertLength(value, from, to);
    return Convert(value, from, to, -1);
}
}  // namespace

bool GprParam::StepSize(double value, Enum<UNIT_TYPE> unit) {
    if (!record_) return false;
    const double v = Rescaled(value, unit, record_->StepSizeUsed.units);
    // A unit without a conversion factor gives NaN; the old step then stays and the caller gets
    // false.
    if (std::isnan(v)) return false;
    record_->StepSizeUsed.value = v;
    return true;
}

GprParam& GprParam::SetGpsType(EGpsType type) {
    record_->GpsType = type;
    return *this;
}

GprParam& GprParam::SetElevation(double minimum, double maximum, Enum<UNIT_TYPE> unit) {
    const Enum<UNIT_TYPE> to = record_->StepSizeUsed.units;
    // The maximum goes first, in x, as Read stores it. Both values take the unit of the step size.
    record_->Elevation.Set(Rescaled(maximum, unit, to), Rescaled(minimum, unit, to), to);
    return *this;
}

void GprParam::AddDewow() {
    record_->DewowApplied = true;
}

// Only the two velocity units set the flag; another unit leaves it as it was and does not clear
// it.
void GprParam::MakeCMPAnalyzed(Enum<UNIT_TYPE> velocityUnit) {
    const Enum<UNIT_TYPE> mPerNs(65544), ftPerNs(327688);  // m/ns, ft/ns
    if (velocityUnit == mPerNs || velocityUnit == ftPerNs) record_->CmpAnalyzed = true;
}

// Brings the lengths of the record to metres or feet and recomputes the final position. Gives 0
// when the target is neither unit, -1 when nothing had to change and 1 after a change. The new
// values are worked out in copies and stored together at the end. A step of 1 ft from 0 with 11
// traces becomes 0.3048 m and ends at 3.048 m.
int GprParam::MakeHDCompliant(const Enum<UNIT_TYPE>* unit, IPosition* start, IPosition* end) {
    const Enum<UNIT_TYPE> target = unit ? *unit : hdUnits_;
    if (!record_) return 0;
    if (target != UNIT_TYPE::METER && target != UNIT_TYPE::FOOT) return 0;
    SGprParam& r = *record_;
    int result = -1;
    // Any single conversion sets the result to 1, which makes the whole set be stored. A measure
    // whose unit is not a length passes through unchanged.
    const auto convert = [target, &result](SMeasure m) {
        if (m.units != target && CMeasure::IsDistanceUnit(m.units)) {
            m = SMeasure(ConvertLength(m.value, m.units, target), target);
            result = 1;
        }
        return m;
    };
    const SMeasure step = convert(r.StepSizeUsed), first = convert(r.StartPosition);
    // The other lengths follow the unit the header will state: a separation left in feet under metres
    // would put every depth conversion off by the factor.
    SMeasure separation = convert(r.AntennaSeparation), datum = convert(r.TopoDatum);
    SMeasure extra[3] = {convert(r.ExtraMeasure1), convert(r.ExtraMeasure2), convert(r.ExtraMeasure3)};
    S2DMeasure elevation = r.Elevation;
    if (elevation.units != target && CMeasure::IsDistanceUnit(elevation.units)) {
        elevation = S2DMeasure(ConvertLength(elevation.x, elevation.units, target),
                               ConvertLength(elevation.y, elevation.units, target), target);
        result = 1;
    }
    // No traces: the line ends where it starts, rather than four billion steps away.
    const double steps = r.NumTraces == 0 ? 0.0 : double(r.NumTraces) - 1.0;
    const SMeasure final(PositionAt(first, step, steps), target);
    // Even with the units right, a final position that no longer fits start, step and trace count
    // is a change, for example after traces were removed.
    if (result == -1 && !(ApproximatelyEqual(r.FinalPosition.value, final.value, DBL_EPSILON) &&
                          r.FinalPosition.units == target))
        result = 1;
    if (result == 1) {
        if (start && end) {
            // Moves a point along its own ray from the origin to the new distance: (3, 4) m with a
            // distance of 10 m becomes (6, 8). A point at the origin has no direction and stays,
            // which also avoids a division by zero.
            const auto place = [](IPosition* p, const SMeasure& along) {
                const double x = p->X(UNIT_TYPE::METER), y = p->Y(UNIT_TYPE::METER);
                const double radius = std::sqrt(x * x + y * y);
                if (radius == 0 || ApproximatelyEqual(radius, along.value, DBL_EPSILON)) return;
                const double s = along.Meters();
                p->X(x * s / radius, UNIT_TYPE::METER);
                p->Y(y * s / radius, UNIT_TYPE::METER);
            };
            place(start, first);
            place(end, final);
        }
        r.StepSizeUsed = step;
        r.StartPosition = first;
        r.FinalPosition = final;
        r.AntennaSeparation = separation;
        r.TopoDatum = datum;
        r.ExtraMeasure1 = extra[0];
        r.ExtraMeasure2 = extra[1];
        r.ExtraMeasure3 = extra[2];
        r.Elevation = elevation;
        hdUnits_ = target;
    }
    return result;
}

// Units that are equal, not lengths, or without a factor between them give the value back
// unchanged, so the caller gets no sign of a failed conversion.
double GprParam::ConvertLength(double value, Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to) {
    double factor = 1;
    if (from == to || !CMeasure::IsDistanceUnit(from) || !CMeasure::IsDistanceUnit(to) ||
        !CMeasure::GetConversionFactor(from, to, factor))
        return value;
    // A factor of a few decimals (0.3048 from feet, 0.0254 from inches) keeps a value exact with that many
    // more; an endless one (from metres to feet) keeps fifteen significant digits, all a double holds
    // without the noise of the product.
    const int decimals = NumberText::Decimals(factor);
    // The exact product has no more decimals than both factors together, so rounding there removes
    // only binary noise: 12.5 ft has one decimal and 0.3048 four, and 3.81 m is exact within five.
    if (decimals <= 4) return NumberText::Rounded(value * factor, NumberText::Decimals(value) + decimals);
    return NumberText::ToDouble(NumberText::General(value * factor, 15));
}

double GprParam::PositionAt(const SMeasure& start, const SMeasure& step, double steps) {
    // The result is in the unit of the step. A sum has no more decimals than its terms when the
    // step count is whole: 0 plus 3 steps of 0.1 comes out as 0.30000000000000004 and is rounded
    // to 0.3.
    const double first = ConvertLength(start.value, start.units, step.units);
    return NumberText::Rounded(first + steps * step.value,
                               std::max(NumberText::Decimals(first), NumberText::Decimals(step.value)));
}

bool GprParam::IsMux() const {
    const int chan = FindComments("CHAN_", nullptr);
    const int datsrc = FindComments("DATSRC_", nullptr);
    return datsrc > 1 || (datsrc == 0 && chan > 1);
}

const char* GprParam::GetKey(GprParamType type) {
    for (const GprLineStruct& r : translateArray)
        if (r.type == type) return r.key;
    return nullptr;
}

const char* GprParam::GetSeparator(GprParamType type) {
    for (const GprLineStruct& r : translateArray)
        if (r.type == type) return kSeparators[r.separator];
    return nullptr;
}

GprParam& GprParam::AddComment(const std::string& text) {
    // Blank lines that reading collected as comments go with the first comment added, so they are
    // also missing from the next write.
    comments_.remove_if([](const std::string& c) { return c.empty(); });
    comments_.push_back(text);
    return *this;
}

// The text belongs to the header: the pointer is lost when that comment is deleted or the comments
// are cleared.
const char* GprParam::GetComment(unsigned index) const {
    if (index >= comments_.size()) return nullptr;
    auto it = comments_.begin();
    std::advance(it, index);
    return it->c_str();
}

namespace {
// Compares only the start of the comment. An empty text begins every comment, so DeleteComments
// with it removes all of them and DeleteComment the first.
bool BeginsNoCase(const std::string& comment, const std::string& text) {
    return comment.size() >= text.size() && CStr::CompareNoCase(comment.substr(0, text.size()), text) == 0;
}
}  // namespace

int GprParam::DeleteComment(const std::string& text) {
    for (auto it = comments_.begin(); it != comments_.end(); ++it)
        if (BeginsNoCase(*it, text)) {
            comments_.erase(it);
            return 1;
        }
    return 0;
}

int GprParam::DeleteComments(const std::string& text) {
    const size_t before = comments_.size();
    comments_.remove_if([&text](const std::string& c) { return BeginsNoCase(c, text); });
    return int(before - comments_.size());
}

// Unlike the deletions, this looks anywhere in the comment and minds the case. The last match goes
// to the caller's string, which stays untouched when there is none.
int GprParam::FindComments(const std::string& text, std::string* last) const {
    int count = 0;
    for (const std::string& c : comments_)
        if (c.find(text) != std::string::npos) {
            ++count;
            if (last) *last = c;
        }
    return count;
}

GprParam& GprParam::ClearComments() {
    // Lines kept in keyValueLines_, such as the instrument lines with an equals sign, are not
    // comments and are still written.
    comments_.clear();
    return *this;
}

}  // namespace Orlo
