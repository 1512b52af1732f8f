#pragma once
// A stand-in for the view that opens the view-settings dialog: its parameters are loaded from the
// settings files as a view loads them, over a line that only has a header; it records what the dialog
// asks of the view (renders, hints, hand-back commands, lineset writes) and answers message boxes from
// a list.

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/settings/tests/fake_display_source.h"
#include "apps/line_viewer/setup/setup_host.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "testing/scratch_dir.h"

namespace Trevan::Testing {

class CSetupTestHost : public ISetupHost {
public:
    CSetupTestHost() {
        namespace fs = std::filesystem;
        fs::create_directories(dir_ / "program" / "COLMAP");
        // Three maps; one with a name in capitals, which a settings file may name in any case.
        std::ofstream(dir_ / "program" / "COLMAP" / "bone.cmp") << "grey\r\n0 0 0\r\n1 1 1\r\n";
        std::ofstream(dir_ / "program" / "COLMAP" / "Jet.CMP") << "jet\r\n0 0 1\r\n0 1 0\r\n1 0 0\r\n";
        std::ofstream(dir_ / "program" / "COLMAP" / "rainbow.cmp") << "rainbow\r\n1 0 0\r\n0 0 1\r\n";
        context_.ini = &ini_;
        context_.programIni = dir_ / "VQ_Trevan.ini";
        context_.dataFolder = dir_ / "program";
        context_.boxes = [this](const SBox& box) {
            boxes.push_back(box);
            if (answers.empty()) return kBoxOk;
            const EBoxButton answer = answers.front();
            answers.pop_front();
            return answer;
        };
        Reload();
    }

    /// Loads the view's parameters from the line's settings file, as the view does.
    void Reload() {
        params.Load(context_, lineIni_.string(), &source, Orlo::UNIT_TYPE::METER, false);
        params.LoadProcessing(context_, lineIni_.string(), &source);
        CViewParam::ComputeLimits(source.header, params);
    }

    CViewParam& ViewParams() override { return params; }
    IDisplaySource& DisplaySource() override { return source; }
    const SViewFileContext& FileContext() const override { return context_; }
    std::string ViewParamFile() const override { return lineIni_.string(); }
    std::string LinePath() const override { return (dir_ / "LINE01.DT1").string(); }
    std::string FrameTitle() const override { return frameTitle; }
    SSetupChoices& Choices() override { return choices; }
    void ConvertDepthForVelocity(const Orlo::SMeasure& velocity) override { velocities.push_back(velocity); }
    void CreateCrossSection(bool fit) override {
        renders.push_back(fit);
        rendered.push_back(params);
    }
    void UpdateAllDocuments(int hint, const CViewParam& p) override { hints.emplace_back(hint, p); }
    void SaveViewParamsForLine(const std::string& viewFile, const CViewParam& p) override {
        linesetWrites.emplace_back(viewFile, p);
    }
    void PostCommand(int command) override { commands.push_back(command); }
    bool HasObservations() const override { return observations; }
    std::vector<SVelocityChoice> Velocities() const override { return namedVelocities; }
    SDisplayProcessing* Processing() override { return nullptr; }
    bool VisibleSamples(int& /*top*/, int& /*bottom*/) const override { return false; }

    std::vector<int> HintNumbers() const {
        std::vector<int> numbers;
        for (const auto& h : hints) numbers.push_back(h.first);
        return numbers;
    }
    const std::filesystem::path& Dir() const { return dir_.path(); }
    Orlo::INIAccess& Ini() { return ini_; }

    CFakeDisplaySource source;
    CViewParam params;
    SSetupChoices choices;
    std::string frameTitle = "LINE01.DT1";
    std::vector<SBox> boxes;
    std::deque<EBoxButton> answers;
    std::vector<Orlo::SMeasure> velocities;
    std::vector<bool> renders;
    std::vector<CViewParam> rendered;
    std::vector<std::pair<int, CViewParam>> hints;
    std::vector<std::pair<std::string, CViewParam>> linesetWrites;
    std::vector<int> commands;
    /// What HasObservations and Velocities answer.
    bool observations = false;
    std::vector<SVelocityChoice> namedVelocities;

private:
    Orlo::Testing::ScratchDir dir_{"setup-dialog"};
    Orlo::INIAccess ini_;
    SViewFileContext context_;
    std::filesystem::path lineIni_ = dir_ / "LINE01.DT1.ini";
};

}  // namespace Trevan::Testing
