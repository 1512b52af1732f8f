#include "apps/viewer_common/paint/ini_access.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <charconv>
#include <system_error>
#include <utility>

#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/core/profile_text_p.h"
#include "apps/viewer_common/paint/prg_font.h"
#include "utils/files/orlo_file.h"
#include "utils/files/saves/group_commit.h"

namespace Orlo {

namespace {

constexpr std::size_t kMaxText = 1023;
constexpr const char* kGeneral = "General";
constexpr const char* kFont = "Font";

/// The first `limit` bytes of the text, never cutting a UTF-8 sequence.
std::string CutText(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u) --n;
    text.resize(n);
    return text;
}

/// The leading whole number of a text as the C library reads it: blanks, a sign and digits; 0 when
/// there are no digits.
long long LeadingInteger(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string_view::npos) return 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > 0xFFFFFFFFLL) break;
    }
    return negative ? -value : value;
}

std::string IntText(long long value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return {text, end};
}

std::string FixedText(double value) {
    char text[512];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) return "0.000000";
    return {text, r.ptr};
}

/// The text read as a double the way the C library's conversion reads it (no locale), 0 when it is none.
double TextToDouble(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t\r\n");
    if (i == std::string_view::npos) return 0;
    if (text[i] == '+') ++i;
    double value = 0;
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), value);
    return r.ec == std::errc() ? value : 0;
}

}  // namespace

std::filesystem::path INIAccess::ConfigFolder() {
    return cfile::app_shared_data_dir() / "Halvex";
}

INIAccess::INIAccess(std::string program)
    : program_(std::move(program)),
      path_(ConfigFolder() / "VQ_Trevan.ini"),
      text_(std::make_unique<CProfileText>()),
      fontDescription_(GetSystemLogfont()),
      font_(FontFromLogFont(fontDescription_)) {}

INIAccess::~INIAccess() = default;

void INIAccess::Initialize(const std::string& path, bool readFont) {
    const std::filesystem::path p(path);
    const std::filesystem::path target = p.has_parent_path() ? p : ConfigFolder() / p;
    // A batch keeps gathering while it stays on one file; the writes it holds for another go out first.
    if (batches_ == 0 || target != path_) Flush();
    path_ = target;
    checked_ = false;
    // A save of the file that was killed left its temporary beside it: it goes before the file is read
    // (once for each file: the listing of its folder is not repeated at every look).
    if (settled_.insert(target).second) FinishInterruptedSaves(target);
    if (readFont) ReadFont();
}

CProfileText& INIAccess::Current() {
    // The file is looked at once after Initialize and again before every write that changes it; reads
    // in between use what was read, as a system call each would cost more than the whole parse.
    text_->Refresh(path_, !checked_);
    checked_ = true;
    return *text_;
}

bool INIAccess::Store(const std::string& section, const std::string& key, const std::string& value) {
    return Store(Current(), section, key, value);
}

bool INIAccess::Store(CProfileText& text, const std::string& section, const std::string& key,
                      const std::string& value) {
    if (text.Holds(section, key, value)) return true;
    // A change goes onto the file as it is now, so that what another program wrote meanwhile stays;
    // within a batch the file was taken in at its first change and the later ones add to that.
    if (!pending_) text.Refresh(path_, true);
    if (!text.Set(section, key, value)) return true;
    if (batches_ > 0) {
        pending_ = true;
        return true;
    }
    return SaveText(text);
}

bool INIAccess::Flush() {
    if (!pending_) return true;
    pending_ = false;
    return SaveText(*text_);
}

bool INIAccess::SaveText(CProfileText& text) {
    // The programs' own configuration folder is made on the first write; any other folder must exist.
    std::error_code ignored;
    if (path_.parent_path() == ConfigFolder())
        std::filesystem::create_directories(path_.parent_path(), ignored);
    std::error_code error;
    if (text.Save(error)) return true;
    Tell({path_.string() + " Write Failure.", error.message(), false});
    return false;
}

void INIAccess::Tell(SIniFailure failure) {
    if (report_)
        report_(failure);
    else
        failures_.push_back(std::move(failure));
}

std::vector<SIniFailure> INIAccess::TakeFailures() {
    return std::exchange(failures_, {});
}

void INIAccess::WriteIni(const std::string& section, const std::string& key, const std::string& value) {
    Store(section, key, value);
}

void INIAccess::WriteIni(const std::string& section, const std::string& key, const char* value) {
    Store(section, key, value ? std::string(value) : std::string());
}

void INIAccess::WriteIni(const std::string& section, const std::string& key, int value) {
    Store(section, key, IntText(value));
}

void INIAccess::WriteIni(const std::string& section, const std::string& key, double value) {
    Store(section, key, FixedText(value));
}

void INIAccess::WriteLogical(const std::string& section, const std::string& key, bool value) {
    Store(section, key, value ? "Y" : "N");
}

std::string INIAccess::ReadIni(const std::string& section, const std::string& key,
                               const std::string& defaultValue) {
    CProfileText& text = Current();
    std::string value = CutText(text.Value(section, key).value_or(defaultValue), kMaxText);
    Store(text, section, key, value);
    return value;
}

std::string INIAccess::ReadIni(const std::string& section, const std::string& key, const char* defaultValue) {
    return ReadIni(section, key, std::string(defaultValue ? defaultValue : ""));
}

int INIAccess::ReadIni(const std::string& section, const std::string& key, int defaultValue) {
    CProfileText& text = Current();
    const auto stored = text.Value(section, key);
    const int value =
        stored ? int(static_cast<unsigned long long>(LeadingInteger(*stored)) & 0xFFFFFFFFu) : defaultValue;
    Store(text, section, key, IntText(value));
    return value;
}

double INIAccess::ReadIni(const std::string& section, const std::string& key, double defaultValue) {
    return TextToDouble(ReadIni(section, key, FixedText(defaultValue)));
}

bool INIAccess::ReadLogical(const std::string& section, const std::string& key, int defaultValue) {
    const std::string text = ReadIni(section, key, std::string(defaultValue ? "Y" : "N"));
    return text == "Y" || text == "y";
}

std::string INIAccess::FormatFontLine(const SLogFont& f) {
    std::string line;
    for (long long v :
         {(long long)f.height, (long long)f.width, (long long)f.escapement, (long long)f.orientation,
          (long long)f.weight, (long long)f.italic, (long long)f.underline, (long long)f.strikeOut,
          (long long)f.charSet, (long long)f.outPrecision, (long long)f.clipPrecision, (long long)f.quality,
          (long long)f.pitchAndFamily})
        line += IntText(v) + ",";
    return line + CutFaceName(f.faceName);
}

std::optional<SLogFont> INIAccess::ParseFontLine(const std::string& line) {
    long long fields[13];
    std::size_t pos = 0;
    for (long long& field : fields) {
        const auto comma = line.find(',', pos);
        if (comma == std::string::npos) return std::nullopt;
        field = LeadingInteger(std::string_view(line).substr(pos, comma - pos));
        pos = comma + 1;
    }
    SLogFont f;
    f.height = int32_t(fields[0]);
    f.width = int32_t(fields[1]);
    f.escapement = int32_t(fields[2]);
    f.orientation = int32_t(fields[3]);
    f.weight = int32_t(fields[4]);
    f.italic = uint8_t(fields[5]);
    f.underline = uint8_t(fields[6]);
    f.strikeOut = uint8_t(fields[7]);
    f.charSet = uint8_t(fields[8]);
    f.outPrecision = uint8_t(fields[9]);
    f.clipPrecision = uint8_t(fields[10]);
    f.quality = uint8_t(fields[11]);
    f.pitchAndFamily = uint8_t(fields[12]);
    // A longer face name than the description holds is cut, as the description is always written.
    f.faceName = CutFaceName(line.substr(pos));
    return f;
}

void INIAccess::WriteFont(const SLogFont& description) {
    WriteIni(kGeneral, kFont, FormatFontLine(description));
}

void INIAccess::ReadFont() {
    const std::string line = ReadIni(kGeneral, kFont, FormatFontLine(DefaultLogFont()));
    std::optional<SLogFont> description = ParseFontLine(line);
    if (!description) {
        Tell({"Error",
              "A problem occurred while loading the program font.\nA default font (8 pt Arial) will be "
              "used. We suggest that\n the font be manually selected from View | Settings.",
              true});
    }
    CPrgFont font;
    if (!description || !font.CreateFromLogFont(*description)) {
        description = DefaultLogFont();
        font.CreateFromLogFont(*description);
    }
    fontDescription_ = *description;
    font_ = font.Font();
}

void INIAccess::SaveAndReloadFont(const SLogFont& description) {
    WriteFont(description);
    ReadFont();
}

void INIAccess::SaveCurrentFont() {
    WriteFont(fontDescription_);
}

SLogFont INIAccess::GetSystemLogfont() {
    SLogFont description;
    if (CPrgFont::GetSystemFontDescription(description)) return description;
    return DefaultLogFont();
}

bool INIAccess::SectionExists(const std::string& section) {
    // The section list has always been read into 1024 characters: each name and its NUL, and a last NUL.
    std::size_t used = 0;
    for (const std::string& name : Current().SectionNames()) {
        if (used + name.size() + 2 > 1024) return false;
        if (name == section) return true;
        used += name.size() + 1;
    }
    return false;
}

}  // namespace Orlo
