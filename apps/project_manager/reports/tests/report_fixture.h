#pragma once
// What the report tests share: the web engine's start-up needs (set before the application exists), a
// private home, colour-map files, and a preview of a sample report drawn and ready.

#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "apps/project_manager/reports/bridge_deck_preview.h"
#include "apps/project_manager/reports/report_host.h"
#include "apps/project_manager/reports/report_pdf.h"
#include "apps/project_manager/tests/modal_script.h"

namespace Orlo::ProjectManager::ReportTesting {

constexpr int kWaitMs = 30000;

/// Runs a script in the view and waits for its result.
inline QVariant Evaluate(CReportView& view, const QString& script) {
    QVariant result;
    bool done = false;
    view.ExecPageScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, kWaitMs)) << script.toStdString();
    return result;
}

/// The standard output of a tool run with `arguments`; a failure of the tool fails the test.
inline QString ToolOutput(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(QStandardPaths::findExecutable(tool), arguments);
    EXPECT_TRUE(process.waitForFinished(kWaitMs)) << tool.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << tool.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

/// Writes a colour map file: a header line, then one "r, g, b" line per colour.
inline void WriteColorMap(const std::filesystem::path& file,
                          const std::vector<std::array<double, 3>>& colors) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file);
    out << "colour map\n";
    for (const auto& c : colors) out << c[0] << ", " << c[1] << ", " << c[2] << "\n";
}

/// A private home with the program folder's colour maps, and a preview of the sample report, drawn.
class PreviewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UiTesting::StartApplication(); }

    void SetUp() override {
        WriteColorMap(home_ / "app/COLMAP/bd/a'b<c>.cmp", {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}});
        WriteColorMap(home_ / "app/COLMAP/grey.cmp", {{0, 0, 0}, {1, 1, 1}});
        WriteColorMap(home_ / "app/COLMAP/default.cmp", {{1, 1, 0}, {0, 1, 1}});
        RememberedForm() = {};
        previousOpener_ = SetReportFileOpener([this](const QString& file) { opened_.push_back(file); });
    }
    void TearDown() override {
        preview_.reset();
        SetReportFileOpener(previousOpener_);
    }

    /// Opens the preview on `data` and waits until the page has drawn the map.
    CBridgeDeckPreview& Open(BridgeDeckReportData data, int processType = 0) {
        preview_ = std::make_unique<CBridgeDeckPreview>(std::move(data), QStringLiteral("Local"), processType,
                                                        nullptr, true,
                                                        QString::fromStdString((home_ / "app").string()));
        QSignalSpy drawn(preview_.get(), &CBridgeDeckPreview::drawn);
        preview_->show();
        EXPECT_TRUE(drawn.wait(kWaitMs));
        return *preview_;
    }
    QVariant Eval(const QString& script) { return Evaluate(preview_->View(), script); }

    UiTesting::PrivateHome home_;
    std::unique_ptr<CBridgeDeckPreview> preview_;
    std::vector<QString> opened_;
    ReportFileOpener previousOpener_;
};

}  // namespace Orlo::ProjectManager::ReportTesting
