// What the report test program sets up once, at its start and end.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <memory>

#include "apps/project_manager/reports/report_host.h"
#include "apps/project_manager/reports/sanitizer_options.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::ProjectManager::ReportTesting {
namespace {

/// The web engine cannot start twice in one process, so one application serves every suite; it ends
/// after the last test, while Qt's own globals (which the engine's drawing context needs) still exist.
/// The program's runtime folder is a scratch folder of its own, so the engine leaves nothing behind; so
/// is the user settings folder, where Qt writes its dialogs' state as the application ends, after every
/// test's own folders have gone.
class ApplicationEnd : public ::testing::Environment {
public:
    void SetUp() override {
        runtime_ = std::make_unique<Orlo::Testing::ScratchDir>("orlo-runtime");
        runtimeEnv_ = std::make_unique<Orlo::Testing::ScopedEnv>("XDG_RUNTIME_DIR", runtime_->path());
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope,
                               QString::fromStdString(runtime_->path().string()));
    }
    void TearDown() override {
        Testing::StopApplication();
        runtimeEnv_.reset();
        runtime_.reset();
    }

private:
    std::unique_ptr<Orlo::Testing::ScratchDir> runtime_;
    std::unique_ptr<Orlo::Testing::ScopedEnv> runtimeEnv_;
};

/// The data scheme is registered before the application is made, as the program does; for root that also
/// turns the engine's sandbox off, so the tests run as root rely on the program's own start-up. Other
/// users run the tests without the sandbox too: a test machine may lack what it needs.
[[maybe_unused]] const auto* const kApplicationEnd = [] {
    RegisterReportSchemes();
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return ::testing::AddGlobalTestEnvironment(std::make_unique<ApplicationEnd>().release());
}();

}  // namespace
}  // namespace Orlo::ProjectManager::ReportTesting
