#pragma once
// What the slice viewer's command-line tools share: the document of a run without windows and the
// program's default processing with both gains in User mode.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/slice_viewer/slices/processed_line_mng.h"

namespace Orlo::Kordel::Tools {

/// The document of a run without windows: messages go to the error stream under the tool's name,
/// questions are answered no, and the settings file holds only what the tool was given.
struct ToolDocument : ISliceDocument {
    explicit ToolDocument(std::string tool) : name(std::move(tool)) {}

    std::string name;
    SDRNSettings settings;
    /// The "TempFiles" setting, when the tool was given one.
    std::optional<int> tempFiles;

    SDRNSettings& Settings() override { return settings; }
    int ReadIniInt(const std::string& section, const std::string& key, int fallback) override {
        return section == "General" && key == "TempFiles" && tempFiles ? *tempFiles : fallback;
    }
    bool ReadIniBool(const std::string&, const std::string&, bool fallback) override { return fallback; }
    void BeginBusy() override {}
    void EndBusy(int) override {}
    void SetLineAutoGain(double a, double s, double m) override {
        SProcessParams& p = settings.process;
        p.secGainAuto = {a, s, m, true};
        p.secGain = p.secGainAuto;
        p.autoGainPending = false;
    }
    void SetSliceAutoGain(double a, double s, double m) override {
        settings.process.ampEqAttenuation = a;
        settings.process.ampEqStartGain = s;
        settings.process.ampEqMaxGain = m;
    }
    void RestoreCurrentSlice() override {}
    void LoadPcd(const std::string&, std::vector<double>& values) override { values.clear(); }
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), text.c_str());
    }
    bool AskYesNo(const std::string&) override { return false; }
};

/// The program's default processing (every step on unless `stepsOff`, 0.1 m/ns, slices of 25 mm) with both
/// gains in User mode at their default values: a run's result then depends on nothing a previous run
/// computed.
inline SProcessParams DefaultProcessing(bool stepsOff = false) {
    SProcessParams p;
    p.backgroundSubtraction = p.migration = p.dewow = p.envelope = !stepsOff;
    p.gain = p.amplitudeEqualization = !stepsOff;
    p.sliceProcessing = true;
    p.gainMode = 2;
    p.ampEqMode = 2;
    p.secGain = {2, 1, 500, false};
    p.secGainUser = p.secGain;
    p.ampEqAttenuation = 1;
    p.ampEqStartGain = 1;
    p.ampEqMaxGain = 2000;
    p.xySlice = 2;
    p.gprVelocity = Orlo::SMeasure(0.1, Orlo::Enum<Orlo::UNIT_TYPE>(int32_t(Orlo::UNIT_TYPE::METER) << 16 |
                                                                    int32_t(Orlo::UNIT_TYPE::NANOSECOND)));
    p.sliceThickness = Orlo::SMeasure(25, Orlo::UNIT_TYPE::MILLIMETER);
    return p;
}

}  // namespace Orlo::Kordel::Tools
