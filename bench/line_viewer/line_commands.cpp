// Line-view commands on a 50,000 x 512 line in a scratch project, offscreen at 1,600 x 900.
// - A calibration drag: each move of the curve's handle fits the curve again and repaints the view over
//   the picture it has, neither rendering the image nor composing the picture (the view's counters).
//   The time per move is reported.
// - Save View: the picture of the view stored as a PNG in the project root and listed in the open
//   database costs at most 1.5 times a peer that writes the same picture with QImageWriter, fsyncs the
//   file and its folder and inserts one row into a copy of the database with sqlite3, in the same run.
//   The share of the command that composes the picture is shown beside it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QImage>
#include <QImageWriter>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/line_viewer/views/output/save_view.h"
#include "bench/least_work.h"
#include "bench/line_view_bench.h"
#include "bench/qt_bench_main.h"
#include "bench/verdict.h"

namespace {

using namespace LineViewBench;

void BM_CalibrationDrag(benchmark::State& state) {
    SProjectView open;
    if (!open.opened || !open.view->RenderedImage()) {
        state.SkipWithError("the benchmark line cannot be opened or drawn");
        return;
    }
    Trevan::CGprTrevan& view = *open.view;
    view.Calibration().Toggle();
    view.viewport()->repaint();
    const QRect image = view.ImageRect();
    const QPoint handle = view.Calibration().tool.drawing.rcEndMark.center();
    open.Mouse(QEvent::MouseMove, handle, Qt::NoButton);
    if (view.ViewMode() != Trevan::VIEW_MODE_HYPERBOLA_HANDLE) {
        state.SkipWithError("the curve's handle is not under the pointer");
        return;
    }
    open.Mouse(QEvent::MouseButtonPress, handle, Qt::LeftButton);
    CPaintRecorder recorder(*view.viewport());

    // The handle goes out and back along the bottom half of the data area, a few pixels a move.
    int step = 0;
    const auto next = [&] {
        const int k = step++ % 200;
        const int along = k < 100 ? k : 200 - k;
        return QPoint(std::min(image.right() - 2, handle.x() + along * 4),
                      std::min(image.bottom() - 2, handle.y() + along));
    };
    const int draws = view.Calibration().tool.DrawCount();
    const int renders = view.RenderCount();
    const int composes = view.ComposeCount();
    double best = 1e300, total = 0;
    int moves = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        open.Mouse(QEvent::MouseMove, next(), Qt::LeftButton);
        QCoreApplication::processEvents();  // the repaint the move asked for
        const double took = Since(start);
        best = std::min(best, took);
        total += took;
        ++moves;
    }
    open.Mouse(QEvent::MouseButtonRelease, next(), Qt::NoButton);
    if (view.RenderCount() != renders || view.ComposeCount() != composes) {
        state.SkipWithError("a calibration drag rendered the image or composed the picture");
        return;
    }
    if (view.Calibration().tool.DrawCount() < draws + moves || recorder.paints < moves) {
        state.SkipWithError("a move of the drag did not draw the curve again");
        return;
    }
    state.counters["move_best_ms"] = best * 1e3;
    state.counters["move_mean_ms"] = total / moves * 1e3;
    state.counters["velocity_m_ns"] = view.Calibration().hyperbola.dVelocity;
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_CalibrationDrag)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(100));

/// Flushes a file or a folder to disk; false when it cannot be opened or flushed.
bool Flush(const fs::path& path, bool folder) {
    const int fd = ::open(path.c_str(), folder ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

/// The peer: the PNG written by QImageWriter and flushed with its folder, one row inserted into the
/// copy of the project database through sqlite3 (opened once, as the program keeps its own open).
struct SPeer {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;

    explicit SPeer(const fs::path& copy) {
        if (sqlite3_open(copy.c_str(), &db) != SQLITE_OK) return;
        sqlite3_prepare_v2(db,
                           "INSERT INTO file (file_id, owner_id, owner_type, pathname, title, description) "
                           "VALUES (NULL, 1, 0, ?1, '', '')",
                           -1, &insert, nullptr);
    }
    ~SPeer() {
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    SPeer(const SPeer&) = delete;
    SPeer& operator=(const SPeer&) = delete;

    bool Save(const QImage& image, const fs::path& png) {
        QImageWriter writer(QString::fromStdString(png.string()), "png");
        if (!writer.write(image) || !Flush(png, false) || !Flush(png.parent_path(), true)) return false;
        const std::string name = png.filename().string();
        sqlite3_reset(insert);
        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        return sqlite3_step(insert) == SQLITE_DONE;
    }
};

void BM_SaveView(benchmark::State& state) {
    SProjectView open;
    if (!open.opened || !open.view->RenderedImage()) {
        state.SkipWithError("the benchmark line cannot be opened or drawn");
        return;
    }
    Trevan::CGprTrevan& view = *open.view;
    const fs::path root = open.project.dir.path();
    const fs::path copy = root / "peer.sdb";
    fs::copy_file(open.project.db, copy, fs::copy_options::overwrite_existing);
    SPeer peer(copy);
    if (!peer.insert) {
        state.SkipWithError("the copy of the database cannot be written");
        return;
    }
    const QImage picture = view.RenderArea();
    if (picture.size() != view.viewport()->size() || picture.width() != 1600) {
        state.SkipWithError("the view is not 1,600 pixels wide");
        return;
    }

    double ours = 1e300, compose = 1e300, theirs = 1e300;
    bool saved = true;
    for (auto _ : state) {
        auto start = Clock::now();
        const QImage shown = view.RenderArea();
        compose = std::min(compose, Since(start));
        const Trevan::SSaveViewResult result = Trevan::SaveViewImage(shown, "View", root, open.db.get());
        ours = std::min(ours, Since(start));
        saved = saved && result.status == Trevan::SSaveViewResult::Saved;

        start = Clock::now();
        saved = peer.Save(picture, root / "Peer.png") && saved;
        theirs = std::min(theirs, Since(start));

        // Each save finds the name free, as the first of its name does.
        std::error_code ec;
        fs::remove(result.stored, ec);
        fs::remove(root / "Peer.png", ec);
    }
    if (!saved) {
        state.SkipWithError("a save failed or was renamed");
        return;
    }
    state.counters["save_view_ms"] = ours * 1e3;
    state.counters["compose_ms"] = compose * 1e3;
    state.counters["peer_ms"] = theirs * 1e3;
    BenchVerdict::Label label;
    label.Verdict("Save View / (QImageWriter + fsync + sqlite3 row)", ours / theirs, 1.5);
    label.Shown("picture composed / Save View", compose / ours);
    state.SetLabel(label.Text());
}
BENCHMARK(BM_SaveView)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(8));

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
