#pragma once
// The program's settings file as the document reads and writes it: by section and key, every read
// writing the value it returns back (so a fresh file fills itself with defaults), a run of writes kept
// together in one save. The application hands the document its settings file through this; the
// document's library then knows no window, and a test can hand it a file of its own.

#include <string>

namespace Orlo::Kordel {

class ISettingsFile {
public:
    virtual ~ISettingsFile() = default;

    /// The value, or `fallback` when the key is missing; either is written back.
    virtual std::string ReadIni(const std::string& section, const std::string& key,
                                const std::string& fallback) = 0;
    std::string ReadIni(const std::string& section, const std::string& key, const char* fallback) {
        return ReadIni(section, key, std::string(fallback));
    }
    /// The leading whole number of the value (0 when it is none).
    virtual int ReadIni(const std::string& section, const std::string& key, int fallback) = 0;
    virtual double ReadIni(const std::string& section, const std::string& key, double fallback) = 0;
    /// True when the value is "Y" in any case; the fallback is "Y" when non-zero.
    virtual bool ReadLogical(const std::string& section, const std::string& key, int fallback) = 0;
    virtual void WriteLogical(const std::string& section, const std::string& key, bool value) = 0;

    /// While one lives, the writes reach the file in one save when the outermost one ends.
    class CBatch {
    public:
        explicit CBatch(ISettingsFile& file) : file_(file) { file_.BeginBatch(); }
        ~CBatch() { file_.EndBatch(); }
        CBatch(const CBatch&) = delete;
        CBatch& operator=(const CBatch&) = delete;

    private:
        ISettingsFile& file_;
    };

protected:
    virtual void BeginBatch() = 0;
    virtual void EndBatch() = 0;
};

}  // namespace Orlo::Kordel
