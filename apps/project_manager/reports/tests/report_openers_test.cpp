// The one registration the program calls installs every preview of the report pages; a preview whose web
// engine cannot start says why and opens nothing, and the program's start-up lets the engine run as root.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QMessageBox>
#include <string>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/reports/report_host.h"
#include "apps/project_manager/reports/report_openers.h"
#include "testing/ui/modal_script.h"

namespace Orlo::ProjectManager {
namespace {

TEST(ReportOpenersTest, RegistrationInstallsEveryPreview) {
    // Start from none, so what is there afterwards is the registration's.
    SAppServices services;
    RegisterReportOpeners(services);
    EXPECT_TRUE(services.bridgeDeckPreview);
    EXPECT_TRUE(services.pavementPreview);
    EXPECT_TRUE(services.summaryReport);
}

// The engine made to fail: the summary report gives its reason back to the document, which tells the user;
// the two previews say it over their dialog. No window is made.
TEST(ReportOpenersTest, AnEngineThatCannotStartIsReportedAndNothingOpens) {
    Testing::StartApplication();
    const QString reason = QStringLiteral("The engine is broken for this test.");
    const CScopedReportEngineCheck broken([&] { return reason; });
    SAppServices services;
    RegisterReportOpeners(services);
    const BridgeDeckPreviewOpener& openBridgeDeck = services.bridgeDeckPreview;
    const PavementPreviewRunner& openPavement = services.pavementPreview;
    const SummaryReportOpener& openSummary = services.summaryReport;
    ASSERT_TRUE(openBridgeDeck && openPavement && openSummary);

    Testing::ModalScript script({Testing::Press(QMessageBox::Ok), Testing::Press(QMessageBox::Ok)});
    const QString problem = openSummary(QStringLiteral("/nowhere"), {QStringLiteral("a.png")},
                                        QStringLiteral("Deck"), QStringLiteral("2026-11-03"), nullptr);
    EXPECT_TRUE(problem.endsWith(reason)) << problem.toStdString();
    EXPECT_TRUE(script.asked.empty());
    openBridgeDeck({}, QStringLiteral("Local"), 0, nullptr, true);
    openPavement({}, nullptr);
    ASSERT_EQ(script.asked.size(), 2U);
    for (const std::string& text : script.asked)
        EXPECT_TRUE(QString::fromStdString(text).endsWith(reason)) << text;
    EXPECT_EQ(script.unexpected, 0);
}

// The program's start-up turns the engine's sandbox off for root, which the engine refuses to start with,
// and leaves it alone for every other user; the engine can then start.
TEST(ReportOpenersTest, StartUpLetsTheEngineRunAsRoot) {
    const QByteArray kept = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    RegisterReportSchemes();
    EXPECT_EQ(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), ::geteuid() == 0);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", kept);
    EXPECT_EQ(ReportEngineProblem().toStdString(), "");
}

}  // namespace
}  // namespace Orlo::ProjectManager
