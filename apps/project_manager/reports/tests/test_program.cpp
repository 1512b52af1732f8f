// What the report test program sets up once, at its start and end.

#include <gtest/gtest.h>

#include <QByteArray>
#include <memory>

#include "apps/project_manager/reports/report_host.h"
#include "apps/project_manager/tests/modal_script.h"
#include "testing/scratch_dir.h"

// The web engine's own code frees some objects through a base of another size; that is inside the
// engine, not in the program, so the address checker of the test builds is told not to stop there.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "new_delete_type_mismatch=0";
}

// What the engine keeps for the life of the process (its browser context and threads) is not a leak
// of the program's.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}

namespace Orlo::ProjectManager::ReportTesting {
namespace {

/// The web engine cannot start twice in one process, so one application serves every suite; it ends
/// after the last test, while Qt's own globals (which the engine's drawing context needs) still exist.
/// The program's runtime folder is a scratch folder of its own, so the engine leaves nothing behind.
class ApplicationEnd : public ::testing::Environment {
public:
    void SetUp() override {
        runtime_ = std::make_unique<Orlo::Testing::ScratchDir>("orlo-runtime");
        runtimeEnv_ = std::make_unique<Orlo::Testing::ScopedEnv>("XDG_RUNTIME_DIR", runtime_->path());
    }
    void TearDown() override {
        UiTesting::StopApplication();
        runtimeEnv_.reset();
        runtime_.reset();
    }

private:
    std::unique_ptr<Orlo::Testing::ScratchDir> runtime_;
    std::unique_ptr<Orlo::Testing::ScopedEnv> runtimeEnv_;
};

/// The web engine runs as root only without its sandbox, and the data scheme is registered before the
/// application is made.
[[maybe_unused]] const auto* const kApplicationEnd = [] {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    RegisterReportSchemes();
    return ::testing::AddGlobalTestEnvironment(std::make_unique<ApplicationEnd>().release());
}();

}  // namespace
}  // namespace Orlo::ProjectManager::ReportTesting
