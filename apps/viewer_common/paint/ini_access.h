#pragma once
// The viewers' one way of reading and writing their INI settings files (the program's settings file and
// the view-settings file beside each line), by the rules the files have always followed: sections and
// keys are found whatever their case and keep the spelling they were stored with, lines end in CR LF,
// and every read writes the value it returns back, so a file fills itself with defaults as the program
// runs. A write that changes nothing leaves the file alone; any other write replaces the whole file
// atomically, so a failed write keeps the old file as it was. No window opens here: a failure is handed
// to the owner as a value, and the owner shows it (the viewers in their message box).

#include <QFont>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps/viewer_common/paint/log_font.h"

namespace Orlo {

class CProfileText;

/// A failure of the settings-file access, in the words of the box that tells the user: a save that
/// failed ("<file> Write Failure." with the system's reason), or a program font line that could not be
/// read ("Error", a warning).
struct SIniFailure {
    std::string title;  ///< what follows the program's name in the box's caption
    std::string text;
    bool warning = false;  ///< a warning rather than a notice

    bool operator==(const SIniFailure&) const = default;
};

/// Settings-file access of one program, with the program font kept in the file's [General] "Font".
class INIAccess {
public:
    /// The settings file "VQ_Trevan.ini" in the user's "Halvex" configuration folder until `Initialize`
    /// names another; the program font is the system font. `program` captions the boxes that show the
    /// failures.
    explicit INIAccess(std::string program = "Trevan");
    virtual ~INIAccess();
    INIAccess(const INIAccess&) = delete;
    INIAccess& operator=(const INIAccess&) = delete;

    /// Makes `path` the file of all further reads and writes (a bare name lies in the user's "Halvex"
    /// configuration folder) and takes the file as it is now; with `readFont`, loads the program font
    /// from it. Reads see the file as it was then and as this object changed it; every write that
    /// changes the file first takes in what others wrote to it since.
    void Initialize(const std::string& path, bool readFont);
    /// The file reads and writes go to.
    const std::filesystem::path& Path() const { return path_; }
    /// The program whose name captions the boxes of the failures.
    const std::string& Program() const { return program_; }

    /// Hands every failure from now on to `report` as it happens (the program's message box), instead of
    /// keeping it for `TakeFailures`; an empty function keeps them again.
    void ReportFailuresTo(std::function<void(const SIniFailure&)> report) { report_ = std::move(report); }
    /// The failures kept since the last call, oldest first (none while a reporter takes them); taking
    /// them forgets them.
    [[nodiscard]] std::vector<SIniFailure> TakeFailures();

    /// While one lives, writes change the file as this object holds it and reach the disk in one save
    /// when the outermost one ends (none when nothing changed), with the bytes writing each at once
    /// would have left: a load of a hundred keys costs one save, not a hundred. `Flush`, and
    /// `Initialize` on another file, save what is held first.
    class CWriteBatch {
    public:
        explicit CWriteBatch(INIAccess& ini) : ini_(ini) { ++ini_.batches_; }
        ~CWriteBatch() {
            if (--ini_.batches_ == 0) ini_.Flush();
        }
        CWriteBatch(const CWriteBatch&) = delete;
        CWriteBatch& operator=(const CWriteBatch&) = delete;

    private:
        INIAccess& ini_;
    };
    /// Saves the writes a batch holds; false (the failure told) when the save failed.
    bool Flush();

    /// Writes the value ("%i", "%f", "Y"/"N" for the other forms). A failure is told as "<file> Write
    /// Failure." with the system's reason and leaves the file as it was.
    void WriteIni(const std::string& section, const std::string& key, const std::string& value);
    void WriteIni(const std::string& section, const std::string& key, const char* value);
    void WriteIni(const std::string& section, const std::string& key, int value);
    void WriteIni(const std::string& section, const std::string& key, double value);
    void WriteLogical(const std::string& section, const std::string& key, bool value);

    /// The value (at most 1023 characters; the default when the key is missing), written back.
    std::string ReadIni(const std::string& section, const std::string& key, const std::string& defaultValue);
    std::string ReadIni(const std::string& section, const std::string& key, const char* defaultValue);
    /// The leading whole number of the value (0 when it is none; the default when the key is missing),
    /// written back as "%i".
    int ReadIni(const std::string& section, const std::string& key, int defaultValue);
    /// The text read with the default written "%f", converted; the text is written back as read.
    double ReadIni(const std::string& section, const std::string& key, double defaultValue);
    /// The text read with the default "Y" (non-zero) or "N", written back; true when it is "Y" in any case.
    bool ReadLogical(const std::string& section, const std::string& key, int defaultValue);

    /// Writes the description as [General] "Font" (the face name cut to 31 characters).
    void WriteFont(const SLogFont& description);
    /// Writes the description and loads the program font back from the file.
    void SaveAndReloadFont(const SLogFont& description);
    /// Writes the current program font's description.
    void SaveCurrentFont();
    /// The system's general font (8-point Arial when no GUI application runs to ask).
    static SLogFont GetSystemLogfont();

    /// True when the file holds a section of exactly this name (case counts); only the names that fit
    /// in 1024 characters of the section list are seen.
    bool SectionExists(const std::string& section);

    const QFont& GetProgramFont() const { return font_; }
    const SLogFont& GetFontDescription() const { return fontDescription_; }

    /// The text of a [General] "Font" line of the description, and back: nothing (with no description)
    /// when fewer than thirteen commas separate the fields.
    static std::string FormatFontLine(const SLogFont& description);
    static std::optional<SLogFont> ParseFontLine(const std::string& line);

    /// The user's configuration folder of the programs ($XDG_CONFIG_HOME, else ~/.config, then "Halvex").
    static std::filesystem::path ConfigFolder();

private:
    void ReadFont();
    /// The file as it is now on disk (read again only when it changed since the last look).
    CProfileText& Current();
    bool Store(const std::string& section, const std::string& key, const std::string& value);
    /// Sets the value in the file as just read and saves it when it changed; false after a failed save.
    bool Store(CProfileText& text, const std::string& section, const std::string& key,
               const std::string& value);
    /// Saves the text (making the programs' folder when it is the target); a failure is told.
    bool SaveText(CProfileText& text);
    /// Hands the failure to the reporter, or keeps it when there is none.
    void Tell(SIniFailure failure);

    std::string program_;
    std::filesystem::path path_;
    std::unique_ptr<CProfileText> text_;
    bool checked_ = false;                     // the file was looked at since Initialize
    std::set<std::filesystem::path> settled_;  // files whose killed saves were settled already
    int batches_ = 0;                          // open write batches
    bool pending_ = false;                     // a batch holds writes the file does not have yet
    SLogFont fontDescription_;
    QFont font_;
    std::function<void(const SIniFailure&)> report_;
    std::vector<SIniFailure> failures_;  // told with no reporter, not taken yet
};

}  // namespace Orlo
