#pragma once
// A slice document for tests: settings held in memory, settings-file values from a map, and every call
// the library makes recorded so a test can check what was asked of the document.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "apps/slice_viewer/slices/slice_document.h"

namespace Orlo::Kordel::Testing {

struct RecordingDocument : ISliceDocument {
    SDRNSettings settings;
    /// "Section/Key" -> value; absent keys give the caller's default.
    std::map<std::string, int> ini;
    int busy = 0;       ///< Begin calls
    int busyEnded = 0;  ///< sum of End counts
    std::vector<std::vector<double>> lineGains, sliceGains;
    int restores = 0;
    /// Per-trace values handed out for a path (by its file name); none for others.
    std::map<std::string, std::vector<double>> pcd;
    std::vector<std::string> pcdPaths;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    /// Answers to AskYesNo in order; no once they run out.
    std::vector<bool> answers;
    /// Runs before each question is answered (a test mends what made the question).
    std::function<void()> beforeAnswer;

    SDRNSettings& Settings() override { return settings; }
    int ReadIniInt(const std::string& section, const std::string& key, int fallback) override {
        const auto it = ini.find(section + "/" + key);
        return it == ini.end() ? fallback : it->second;
    }
    bool ReadIniBool(const std::string& section, const std::string& key, bool fallback) override {
        const auto it = ini.find(section + "/" + key);
        return it == ini.end() ? fallback : it->second != 0;
    }
    void BeginBusy() override { ++busy; }
    void EndBusy(int steps) override { busyEnded += steps; }
    void SetLineAutoGain(double a, double s, double m) override {
        lineGains.push_back({a, s, m});
        SProcessParams& p = settings.process;
        p.secGainAuto = {a, s, m, true};
        p.secGain = p.secGainAuto;
        p.autoGainPending = false;
    }
    void SetSliceAutoGain(double a, double s, double m) override {
        sliceGains.push_back({a, s, m});
        settings.process.ampEqAttenuation = a;
        settings.process.ampEqStartGain = s;
        settings.process.ampEqMaxGain = m;
    }
    void RestoreCurrentSlice() override { ++restores; }
    void LoadPcd(const std::string& path, std::vector<double>& values) override {
        pcdPaths.push_back(path);
        values.clear();
        const auto slash = path.find_last_of('/');
        const auto it = pcd.find(slash == std::string::npos ? path : path.substr(slash + 1));
        if (it != pcd.end()) values = it->second;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        if (beforeAnswer) beforeAnswer();
        if (answers.empty()) return false;
        const bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

}  // namespace Orlo::Kordel::Testing
