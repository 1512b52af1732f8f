/*
 * Adapts one INIAccess to the settings interface the documents read and write through. Reads and
 * logical values are handed on unchanged, and an open batch of writes is held by an object on a
 * stack.
 */
#pragma once
// The document's settings file over the viewers' settings-file access: the application's own file, or a
// test's.

#include <memory>
#include <string>
#include <vector>

#include "apps/slice_viewer/document/settings_file.h"
#include "apps/viewer_common/paint/ini_access.h"

namespace Orlo::Kordel {

class CIniSettingsFile final : public ISettingsFile {
public:
    explicit CIniSettingsFile(INIAccess& ini) : ini_(ini) {}

    std::string ReadIni(const std::string& section, const std::string& key,
                        const std::string& fallback) override {
        return ini_.ReadIni(section, key, fallback);
    }
    int ReadIni(const std::string& section, const std::string& key, int fallback) override {
        return ini_.ReadIni(section, key, fallback);
    }
    double ReadIni(const std::string& section, const std::string& key, double fallback) override {
        return ini_.ReadIni(section, key, fallback);
    }
    using ISettingsFile::ReadIni;
    bool ReadLogical(const std::string& section, const std::string& key, int fallback) override {
        return ini_.ReadLogical(section, key, fallback);
    }
    void WriteLogical(const std::string& section, const std::string& key, bool value) override {
        ini_.WriteLogical(section, key, value);
    }
    INIAccess& Ini() const { return ini_; }

protected:
    // Batches nest: a begin pushes a CWriteBatch that lives until its end pops it. Ends must match
    // begins, since pop_back on an empty vector is undefined.
    void BeginBatch() override { batches_.push_back(std::make_unique<INIAccess::CWriteBatch>(ini_)); }
    void EndBatch() override { batches_.pop_back(); }

private:
    // Held by reference, so the access object must outlive this one.
    INIAccess& ini_;
    std::vector<std::unique_ptr<INIAccess::CWriteBatch>> batches_;
};

}  // namespace Orlo::Kordel
