// The bridge-deck report page: sending 50,000 and 200,000 grid points to it (one JSON document fetched
// through the program's own scheme, the scripts that start it short) and waiting for the page's "drawn"
// call, against a deck of 50 points that measures the page's fixed cost; the time past that cost should
// grow with the points, so 200,000 take about four times as long as 50,000 (shown, no goal). Then the
// page with 200,000 points saved as PDF by SaveReportPdf against wkhtmltopdf run here on the very
// stand-alone file SaveReportPdf wrote, with the same arguments, and qpdf laying a footer page over every
// page, as SaveReportPdf sets its disclaimer (best of three each). Goal: at most 1.3x.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/project_manager/reports/bridge_deck_preview.h"
#include "apps/project_manager/reports/report_host.h"
#include "apps/project_manager/reports/report_pdf.h"
#include "bench/verdict.h"
#include "dialogs/modal_run.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;
using namespace Orlo::ProjectManager;

namespace {

constexpr double kPdfGoal = 1.3;
constexpr int kWaitMs = 120000;
constexpr int kRuns = 3;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Runs the event loop until `done` says so or the wait is over; false when it was over first.
template <class Done>
bool WaitFor(Done done) {
    // Sleeps until something happens; the tick wakes the loop to look at the clock.
    QTimer tick;
    tick.start(100);
    const auto start = Clock::now();
    while (!done()) {
        if (Since(start) * 1000 > kWaitMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

/// The scratch folder of the run, with the program folder's colour map; it is also the temporary folder,
/// so the page copy SaveReportPdf writes is the only "report.html" below it.
struct SBench {
    Orlo::Testing::ScratchDir home{"orlo-bench-report-page"};
    fs::path temporary = home / "tmp";
    Orlo::Testing::ScopedEnv tmpdir{"TMPDIR", (home / "tmp").string()};
    SBench() {
        fs::create_directories(temporary);
        fs::create_directories(home / "app/COLMAP/bd");
        Orlo::Testing::WriteFileBytes(home / "app/COLMAP/bd/deck.cmp",
                                      "deck\n0,0,0.5\n0,0.8,1\n1,1,0\n1,0,0\n");
    }
};

SBench& Bench() {
    static SBench bench;
    return bench;
}

/// A preview of a sample deck of `columns` x `rows` points, opened; the seconds to the page's "drawn".
std::unique_ptr<CBridgeDeckPreview> OpenPreview(int columns, int rows, double& seconds) {
    const auto start = Clock::now();
    auto preview = std::make_unique<CBridgeDeckPreview>(
        SampleBridgeDeckReport(columns, rows), QStringLiteral("Local"), 0, nullptr, true,
        QString::fromStdString((Bench().home / "app").string()));
    bool drawn = false;
    QObject::connect(preview.get(), &CBridgeDeckPreview::drawn, [&drawn] { drawn = true; });
    preview->resize(preview->sizeHint());
    preview->show();
    seconds = WaitFor([&] { return drawn; }) ? Since(start) : -1;
    return preview;
}

/// The best time of opening a deck of `columns` x `rows` points until it is drawn; negative on failure.
double BestOpen(int columns, int rows) {
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        double seconds = 0;
        OpenPreview(columns, rows, seconds);
        if (seconds < 0) return -1;
        best = std::min(best, seconds);
    }
    return best;
}

/// The first "report.html" below `folder`, empty when there is none.
QString FindPageCopy(const fs::path& folder) {
    QDirIterator it(QString::fromStdString(folder.string()), {QStringLiteral("report.html")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

/// SaveReportPdf of the preview's page into `pdf`, copying the stand-alone page it wrote to `page` while
/// the save dialog is up; the seconds it took, negative when no PDF was written.
double SavePdf(CBridgeDeckPreview& preview, const fs::path& pdf, const fs::path& page) {
    fs::remove(pdf);
    const Orlo::CScopedModalAnswer answer([&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files) return dialog.reject();
        const QString copy = FindPageCopy(Bench().temporary);
        if (!fs::exists(page) && !copy.isEmpty()) QFile::copy(copy, QString::fromStdString(page.string()));
        files->selectFile(QString::fromStdString(pdf.string()));
        dialog.accept();
    });
    bool finished = false, written = false;
    const auto start = Clock::now();
    SaveReportPdf(preview.View(), QStringLiteral("bench"), [&](bool ok) {
        finished = true;
        written = ok;
    });
    const bool done = WaitFor([&] { return finished; });
    const double seconds = Since(start);
    return done && written ? seconds : -1;
}

/// A one-page A4 PDF with a line of small print at its foot, for the peer's overlay; false on failure.
bool WriteFootPage(const fs::path& file) {
    QPdfWriter writer(QString::fromStdString(file.string()));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setResolution(72);
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(6);
    painter.setFont(font);
    painter.drawText(
        QRectF(28, 790, 539, 40), Qt::AlignCenter | Qt::TextWordWrap,
        QStringLiteral("This report is created using a report template.\nThe user is responsible "
                       "for its contents."));
    return painter.end();
}

/// wkhtmltopdf run directly on the page copy with SaveReportPdf's arguments, then qpdf laying `foot` over
/// every page; negative on failure.
double PeerPdf(const QString& program, const fs::path& page, const fs::path& foot, const fs::path& pdf) {
    const fs::path pages = pdf.parent_path() / "peer-pages.pdf";
    const auto run = [](const QString& tool, const QStringList& arguments) {
        QProcess process;
        process.start(tool, arguments);
        return process.waitForFinished(kWaitMs) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    };
    const auto start = Clock::now();
    if (!run(program, {QStringLiteral("--quiet"), QStringLiteral("--encoding"), QStringLiteral("utf-8"),
                       QStringLiteral("--enable-local-file-access"), QStringLiteral("--page-size"),
                       QStringLiteral("A4"), QStringLiteral("--margin-top"), QStringLiteral("10mm"),
                       QStringLiteral("--margin-bottom"), QStringLiteral("20mm"),
                       QString::fromStdString(page.string()), QString::fromStdString(pages.string())}) ||
        !run(FindPdfOverlayProgram(), {QString::fromStdString(pages.string()), QStringLiteral("--overlay"),
                                       QString::fromStdString(foot.string()), QStringLiteral("--repeat=1"),
                                       QStringLiteral("--"), QString::fromStdString(pdf.string())}))
        return -1;
    return Since(start);
}

void BM_ReportPage(benchmark::State& state) {
    const QString program = FindPdfProgram();
    if (program.isEmpty() || FindPdfOverlayProgram().isEmpty()) {
        state.SkipWithError("wkhtmltopdf or qpdf is not installed");
        return;
    }
    double fixed = 0, small = 0, large = 0;
    for (auto _ : state) {
        fixed = BestOpen(10, 5);
        small = BestOpen(250, 200);
        large = BestOpen(500, 400);
    }
    if (fixed < 0 || small < 0 || large < 0) {
        state.SkipWithError("the page did not draw the map");
        return;
    }

    // The written PDF is not handed to the desktop.
    const CScopedReportFileOpener opener([](const QString&) {});
    double seconds = 0;
    std::unique_ptr<CBridgeDeckPreview> preview = OpenPreview(500, 400, seconds);
    const fs::path page = Bench().home / "page.html";
    const fs::path foot = Bench().home / "foot.pdf";
    if (!WriteFootPage(foot)) seconds = -1;
    double ours = 1e300, peer = 1e300;
    for (int i = 0; i < kRuns && seconds >= 0; ++i) {
        const double saved = SavePdf(*preview, Bench().home / "ours.pdf", page);
        const double direct = fs::exists(page) ? PeerPdf(program, page, foot, Bench().home / "peer.pdf") : -1;
        if (saved < 0 || direct < 0) {
            seconds = -1;
            break;
        }
        ours = std::min(ours, saved);
        peer = std::min(peer, direct);
    }
    preview.reset();
    if (seconds < 0) {
        state.SkipWithError("the PDF was not written");
        return;
    }
    const double growth = (large - fixed) / (small - fixed);
    state.counters["page_fixed_ms"] = 1e3 * fixed;
    state.counters["points_50k_ms"] = 1e3 * small;
    state.counters["points_200k_ms"] = 1e3 * large;
    state.counters["pdf_ours_ms"] = 1e3 * ours;
    state.counters["pdf_wkhtmltopdf_ms"] = 1e3 * peer;
    state.SetLabel(BenchVerdict::Label()
                       .Shown("time past the page's fixed cost, 200,000 / 50,000 points (linear: 4)", growth)
                       .Verdict("SaveReportPdf / wkhtmltopdf", ours / peer, kPdfGoal)
                       .Text());
}

}  // namespace

BENCHMARK(BM_ReportPage)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    // The page needs a platform without a screen and, run as root, a web engine without its sandbox.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    RegisterReportSchemes();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
