#pragma once
// What the report tests share: the web engine's start-up needs (set before the application exists), a
// private home, colour-map files, and a preview of a sample report drawn and ready.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/project_manager/reports/bridge_deck_preview.h"
#include "apps/project_manager/reports/report_host.h"
#include "apps/project_manager/reports/report_pdf.h"
#include "testing/ui/modal_script.h"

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

/// The disclaimer at the foot of every page of a report's PDF, as pdftotext reads it.
inline const QString kDisclaimerWords = QStringLiteral(
    "This report is created using a Halvex VADRO_Project software template. All content, interpretations, "
    "conclusions and recommendations are created by the user and Halvex is not responsible for the "
    "reliability or veracity of the contents report.");

/// Checks that every page of the PDF `file` carries the disclaimer, and only the disclaimer, in the band of
/// 20 mm at its foot, and that no word of the page's body reaches into that band. Returns the pages' count.
inline int ExpectDisclaimerFootOnEveryPage(const QString& file) {
    const QString boxes = ToolOutput("pdftotext", {"-bbox", "-enc", "UTF-8", file, "-"});
    const QRegularExpression item(
        QStringLiteral("<page width=\"[^\"]+\" height=\"([^\"]+)\">|<word xMin=\"[^\"]+\" "
                       "yMin=\"([^\"]+)\" xMax=\"[^\"]+\" yMax=\"([^\"]+)\">([^<]*)</word>"));
    struct SPage {
        double bandTop = 0;
        QStringList foot;
        QStringList intruders;
        int bodyWords = 0;
    };
    std::vector<SPage> pages;
    for (auto it = item.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            pages.push_back({m.captured(1).toDouble() - 20.0 * 72.0 / 25.4, {}, {}, 0});
            continue;
        }
        if (pages.empty()) continue;
        SPage& page = pages.back();
        const double top = m.captured(2).toDouble(), bottom = m.captured(3).toDouble();
        if (top >= page.bandTop)
            page.foot.push_back(m.captured(4));
        else if (bottom > page.bandTop)
            page.intruders.push_back(m.captured(4));
        else
            ++page.bodyWords;
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].foot.join(' ').toStdString(), kDisclaimerWords.toStdString()) << "page " << i + 1;
        EXPECT_TRUE(pages[i].intruders.isEmpty())
            << "page " << i + 1 << ": " << pages[i].intruders.join(' ').toStdString();
        EXPECT_GT(pages[i].bodyWords, 0) << "page " << i + 1;
        // The plain text of the page alone, as a reader extracts one page, holds it too.
        const QString number = QString::number(i + 1);
        EXPECT_TRUE(ToolOutput("pdftotext", {"-f", number, "-l", number, "-enc", "UTF-8", file, "-"})
                        .simplified()
                        .contains(kDisclaimerWords))
            << "page " << i + 1;
    }
    return static_cast<int>(pages.size());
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
    static void SetUpTestSuite() { Testing::StartApplication(); }

    void SetUp() override {
        WriteColorMap(home_ / "app/COLMAP/bd/a'b<c>.cmp", {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}});
        WriteColorMap(home_ / "app/COLMAP/grey.cmp", {{0, 0, 0}, {1, 1, 1}});
        WriteColorMap(home_ / "app/COLMAP/default.cmp", {{1, 1, 0}, {0, 1, 1}});
        fileOpener_.emplace([this](const QString& file) { opened_.push_back(file); });
    }
    void TearDown() override {
        preview_.reset();
        fileOpener_.reset();
    }

    /// Opens the preview on `data` and waits until the page has drawn the map.
    CBridgeDeckPreview& Open(BridgeDeckReportData data, int processType = 0) {
        preview_ = std::make_unique<CBridgeDeckPreview>(
            std::move(data), QStringLiteral("Local"), processType, nullptr, true,
            QString::fromStdString((home_ / "app").string()), remembered_);
        QSignalSpy drawn(preview_.get(), &CBridgeDeckPreview::drawn);
        preview_->show();
        EXPECT_TRUE(drawn.wait(kWaitMs));
        return *preview_;
    }
    QVariant Eval(const QString& script) { return Evaluate(preview_->View(), script); }

    Testing::PrivateHome home_;
    /// The form entries the previews of one test share, as those of one program run do.
    std::shared_ptr<SRememberedForm> remembered_ = std::make_shared<SRememberedForm>();
    std::unique_ptr<CBridgeDeckPreview> preview_;
    std::vector<QString> opened_;
    std::optional<CScopedReportFileOpener> fileOpener_;
};

}  // namespace Orlo::ProjectManager::ReportTesting
