#pragma once
// Shared set-up of the project tests: a private user settings folder (where the global defaults and the
// common log go), a scratch folder for containers, an observer and a recording messenger.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "project/project.h"
#include "project/project_buffer.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"

namespace ProjectTest {

namespace fs = std::filesystem;

inline constexpr const char* kVersion = "3.3.0.0000";
inline constexpr const char* kDefaults = "GlobalDefaults.sqlite";

class Observer : public Orlo::IProjectObserver {
public:
    explicit Observer(int id = 1) { info.id = id; }
    std::string AppName() const override { return "VADRO_Project"; }
    bool OnBufferMessageA(const char*) override { return true; }
    bool OnBufferMessageB(const char*) override { return true; }
    const Orlo::SAppInfo* ObserverId() const override { return &info; }
    void Wake() override {}
    Orlo::SAppInfo info;
};

/// Every project test has settings and a temporary folder of its own: the global defaults and the log
/// go to the one, the containers' work folders (and their common base) to the other, so nothing is left
/// in the user's folders or the system's temporary folder.
class ProjectTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        config_env_.emplace("XDG_CONFIG_HOME", config_.path());
        tmp_env_.emplace("TMPDIR", tmp_.path());
        start_ = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(start_);
        tmp_env_.reset();
        config_env_.reset();
    }

    fs::path GlobalFolder() const { return config_.path() / "Halvex"; }
    fs::path Container(const std::string& name) const { return files_.path() / name; }
    /// The test's temporary folder (TMPDIR while the test runs).
    const fs::path& Tmp() const { return tmp_.path(); }
    std::shared_ptr<Orlo::Project> NewProject() {
        return std::make_shared<Orlo::Project>(observer_, false, messenger_);
    }

    Orlo::Testing::ScratchDir config_{"orlo-project-config"};
    Orlo::Testing::ScratchDir files_{"orlo-project-files"};
    Orlo::Testing::ScratchDir tmp_{"orlo-project-tmp"};
    Observer observer_;
    std::shared_ptr<Orlo::Testing::RecordingMessenger> messenger_ =
        std::make_shared<Orlo::Testing::RecordingMessenger>();

private:
    fs::path start_;
    std::optional<Orlo::Testing::ScopedEnv> config_env_;
    std::optional<Orlo::Testing::ScopedEnv> tmp_env_;
};

/// The packed fixture project, opened: `project_` with its work folder `work_`.
class OpenFixtureTest : public ProjectTestBase {
protected:
    void SetUp() override {
        ProjectTestBase::SetUp();
        const fs::path qrb = Container("fixture.qrb");
        {
            Orlo::Testing::FixtureProject fixture;
            Orlo::Testing::PackFixtureProject(fixture, qrb);
        }
        project_ = NewProject();
        ASSERT_TRUE(project_->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
        work_ = project_->WorkDir();
    }

    std::shared_ptr<Orlo::Project> project_;
    fs::path work_;
};

}  // namespace ProjectTest
