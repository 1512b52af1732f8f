// The project manager's open of a project of 250, 500 and 1,000 lines (one lineset, each line a small header
// and trace file with its GPS track, as an import leaves them), as a surveyor waits for it: from asking
// the program to open the .qrb, with its main window shown, until the map window has shown its first
// drawing of the project. That takes in the library's open, the document, the explorer, the map with its
// fit, and the line preview of the first line. Compared in the same run on the same container with:
//   - unzip -q of the .qrb into a fresh folder, the least a practised user could do to get at the lines
//     (goal 3: the program's open is held to the library's goal, for the wait it stands for is the same);
//   - its own open at 500 lines against 250 and at 1,000 against 500 (goal 2.2 each: the work grows
//     linearly with the lines).
// Each open is followed by a close without saving, untimed. Each side's best of the runs is compared.
// Counters: open/unzip_{250,500,1000}_ms. The program has its own main: the windows need a QApplication.
// Any box the program shows is closed at once and fails the benchmark: an open that asks the user
// something has measured nothing.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/views/map/map_view.h"
#include "bench/least_work.h"
#include "bench/project_bench.h"
#include "bench/verdict.h"
#include "dialogs/modal_run.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_gps.h"

namespace {

namespace fs = std::filesystem;
using Orlo::ProjectManager::CMapView;
using Orlo::ProjectManager::CVADRO_ProjectApp;

constexpr double kOpenGoal = 3.0;  // the program's open at most three times unzip
// The longest an open may take to its drawn map before the benchmark gives up on it.
constexpr int kDrawnWithin_ms = 120000;

using Orlo::Bench::Since;

Orlo::Bench::PrivateHome& TheHome() {
    static Orlo::Bench::PrivateHome home("orlo-bench-program-open");
    return home;
}

/// A saved project of `lines` lines imported from a folder into the lineset "Survey", made by the library
/// as the 1,000-line benchmark of the library's open makes it.
struct LinesProject {
    Orlo::Testing::ScratchDir dir{"orlo-bench-program-lines", TheHome().dir / "tmp"};
    fs::path qrb = dir / "lines.qrb";
    fs::path unzipped = dir / "unzipped";

    explicit LinesProject(int lines) {
        const fs::path source = dir / "Survey";
        Orlo::Bench::WriteLines(source, lines, Orlo::Bench::SmallLine());
        // Each line with its GPS track, as a survey brings them in: parallel tracks a metre apart heading
        // north, a fix every five traces. A lineset shows on the map through its tracks alone.
        Orlo::Testing::SyntheticGpsOptions gps;
        gps.fixes = 20;
        gps.tracesPerFix = 5;
        gps.heading_deg = 0;
        for (int l = 0; l < lines; ++l) {
            gps.lon0 = 11.5166 + 1.35e-5 * l;
            Orlo::Testing::WriteSyntheticFile(source / (Orlo::Bench::LineStem(l) + ".GP2"),
                                              Orlo::Testing::SyntheticGp2Bytes(gps));
        }
        Orlo::Bench::SaveImportedProject(qrb, source, lines);
    }
};

/// Watches every paint of the program: the map is drawn once a map view paints a frame that is not out of
/// date. The fit to the lines draws again, so by then it has been made. The loop waiting for it then ends.
class DrawnMapWatch : public QObject {
public:
    DrawnMapWatch() { qApp->installEventFilter(this); }
    ~DrawnMapWatch() override { qApp->removeEventFilter(this); }
    DrawnMapWatch(const DrawnMapWatch&) = delete;
    DrawnMapWatch& operator=(const DrawnMapWatch&) = delete;

    /// Runs the program's events until the map has been drawn, or throws after kDrawnWithin_ms.
    const CMapView& Wait() {
        if (drawn_) return *drawn_;
        QEventLoop loop;
        loop_ = &loop;
        QTimer::singleShot(kDrawnWithin_ms, &loop, [&loop] { loop.exit(1); });
        const int outcome = loop.exec();
        loop_ = nullptr;
        if (outcome != 0 || !drawn_) throw std::runtime_error("the map was not drawn");
        return *drawn_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!drawn_ && event->type() == QEvent::Paint) {
            const auto* view = qobject_cast<const CMapView*>(watched);
            if (view && view->isVisible() && !view->FrameOutOfDate()) {
                drawn_ = view;
                // The loop ends once this paint is done: the time taken then includes it.
                if (loop_) loop_->exit(0);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const CMapView* drawn_ = nullptr;
    QEventLoop* loop_ = nullptr;
};

/// The program as a surveyor starts it, with its main window shown offscreen; every box it shows is closed
/// at once and remembered.
class Program {
public:
    Program()
        : answer_([this](QDialog& dialog) { Refuse(dialog); }),
          app_(TheHome().dir / "config" / "bench.ini") {}

    /// Start-up on `qrb` (untimed): the first open of the process pays for what is made once.
    void Start(const fs::path& qrb) {
        DrawnMapWatch watch;
        if (!app_.InitInstance({QString::fromStdString(qrb.string())}) || !app_.MainFrame())
            throw std::runtime_error("the program did not start: " + box_);
        // The size of a surveyor's window on an ordinary screen, which the map window fills a part of.
        app_.MainFrame()->resize(1600, 1000);
        watch.Wait();
        Close();
    }

    /// Seconds from asking the program to open `qrb` until its map window has drawn the project.
    double Open(const fs::path& qrb) {
        box_.clear();
        DrawnMapWatch watch;
        const auto start = std::chrono::steady_clock::now();
        if (!app_.OpenDocumentFile(QString::fromStdString(qrb.string())))
            throw std::runtime_error("the program did not open the project: " + box_);
        const CMapView& view = watch.Wait();
        const double seconds = Since(start);
        if (!box_.empty()) throw std::runtime_error("the open showed a box: " + box_);
        if (!view.DataExtentValid()) throw std::runtime_error("the map shows none of the lines");
        return seconds;
    }

    /// Closes the open project without saving, and lets the windows it leaves go.
    void Close() {
        if (auto* document = app_.ActiveDocument()) document->SetModifiedFlag(false);
        if (app_.CloseActiveDocument()) throw std::runtime_error("the project did not close");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private:
    void Refuse(QDialog& dialog) {
        if (box_.empty()) {
            const auto* box = qobject_cast<const QMessageBox*>(&dialog);
            box_ = (box ? box->text() : dialog.windowTitle()).toStdString();
            if (box_.empty()) box_ = "(a box without text)";
        }
        dialog.reject();
    }

    std::string box_;
    Orlo::CScopedModalAnswer answer_;
    CVADRO_ProjectApp app_;
};

struct Times {
    double open = 1e300, unzip = 1e300;
};

/// One round on `p`: unzip, then the program's open and close; the best of each kept in `t`.
void Round(Program& program, const LinesProject& p, Times& t) {
    fs::remove_all(p.unzipped);
    fs::create_directories(p.unzipped);
    ::sync();  // each side starts without the other's dirty pages to write back
    auto start = std::chrono::steady_clock::now();
    Orlo::Bench::RunPeer({"/usr/bin/unzip", "-q", p.qrb.string(), "-d", p.unzipped.string()});
    t.unzip = std::min(t.unzip, Since(start));
    fs::remove_all(p.unzipped);

    ::sync();
    t.open = std::min(t.open, program.Open(p.qrb));
    program.Close();
}

void BM_ProgramOpen(benchmark::State& state) {
    std::array<Times, 3> times;
    try {
        const auto& sizes = Orlo::Bench::LineCounts();
        const LinesProject small(sizes[0]), middle(sizes[1]), large(sizes[2]);
        const std::array<const LinesProject*, 3> projects = {&small, &middle, &large};
        Program program;
        program.Start(small.qrb);
        for (auto _ : state)
            for (std::size_t i = 0; i < projects.size(); ++i) Round(program, *projects[i], times[i]);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    Orlo::Bench::LineCountCounters<Times>(state, times, {{"open", &Times::open}, {"unzip", &Times::unzip}});
    const Times& last = times.back();
    BenchVerdict::Label label;
    label.Verdict("program open / unzip -q, 1,000 lines", last.open / last.unzip, kOpenGoal);
    Orlo::Bench::GrowthVerdicts<Times>(label, times, {{"program open", &Times::open}});
    state.SetLabel(label.Text());
}

}  // namespace

BENCHMARK(BM_ProgramOpen)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::WorkSize(3, 1));

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TheHome();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
