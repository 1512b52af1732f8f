#pragma once
// What the line-view command benchmarks share: a scratch project whose lineset holds one synthetic line
// of 50,000 x 512, open in a line view of 1,600 x 900 offscreen as the program opens it, joined to the
// project's interpretations; mouse events sent to the view; a recorder of the view's paint events; the
// process's peak memory.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "bench/interp_bench.h"
#include "bench/peak_memory.h"
#include "testing/test_paths.h"
#include "utils/files/orlo_file.h"

namespace LineViewBench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// The process's peak resident memory in MB (VmHWM).
/// The process's peak resident memory in MB.
inline double PeakMegabytes() {
    return BenchMemory::StatusBytes("VmHWM") / (1024.0 * 1024.0);
}

class CPaintRecorder : public QObject {
public:
    explicit CPaintRecorder(QWidget& widget) : widget_(widget) { widget_.installEventFilter(this); }
    ~CPaintRecorder() override { widget_.removeEventFilter(this); }
    CPaintRecorder(const CPaintRecorder&) = delete;
    CPaintRecorder& operator=(const CPaintRecorder&) = delete;

    int paints = 0;
    /// The pixels of every paint's region, added up.
    long long pixels = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                pixels += static_cast<long long>(r.width()) * r.height();
        }
        return false;
    }

private:
    QWidget& widget_;
};

struct SHost : Trevan::IChildFrameHost {
    void SetStatusText(const std::string& /*text*/) override {}
    void LineWindowClosed(Trevan::CVadro_ViewDoc* /*document*/) override {}
};

/// A line window of `document` in `area`, as the program lays it out, with a data area of 1,600 x 900,
/// shown and painted once (the first paint loads the settings and renders); its view in `view`.
inline Trevan::CChildFrame* OpenLineWindow(Trevan::CVadro_ViewApp& app, SHost& host,
                                           Trevan::CVadro_ViewDoc& document, QMdiArea& area,
                                           Trevan::CGprTrevan*& view) {
    auto* frame = new Trevan::CChildFrame(document, host);
    Trevan::SViewFileContext context;
    context.ini = &app.Ini();
    context.programIni = app.GetIniPath();
    context.dataFolder = Orlo::Testing::SourceDir() / "apps" / "project_manager" / "data";
    view = new Trevan::CGprTrevan(*frame, document, context);
    area.addSubWindow(frame);
    area.resize(1800, 1100);
    area.show();
    frame->show();
    // The frame around the view: the data area is then 1,600 x 900 inside the scroll bars.
    frame->resize(frame->size() - view->viewport()->size() + QSize(1600, 900));
    // Nothing is painted on the screen before the window system has shown the window.
    for (int i = 0; i < 1000 && !(area.windowHandle() && area.windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QCoreApplication::processEvents();
    view->viewport()->repaint();
    return frame;
}

inline constexpr uint32_t kTraces = 50000;
inline constexpr uint32_t kSamples = 512;

/// The project "Coll/LINE01" of 50,000 x 512 with its database open, the line open in its view, the
/// interpretations (written by `fill` before the view opens) joined to the view.
struct SProjectView {
    int32_t lineId = 0;  // set while the project is made, so declared before it
    InterpBench::ProjectFolder project{"orlo-bench-line-view", [this](Orlo::DB::CInterpDatabase& made) {
                                           InterpBench::AddLineset(made);
                                           lineId = InterpBench::AddLine(made, fs::current_path(), "LINE01",
                                                                         kTraces, kSamples);
                                       }};
    Orlo::change_directory here{project.dir.path()};
    std::unique_ptr<Orlo::DB::CInterpDatabase> db;
    Trevan::CVadro_ViewApp app;
    SHost host;
    Trevan::CVadro_ViewDoc document{app};
    QMdiArea area;
    Trevan::CChildFrame* frame = nullptr;
    Trevan::CGprTrevan* view = nullptr;
    Trevan::CInterpViewLink* link = nullptr;
    Trevan::SInterpEditState state;
    bool opened = false;

    explicit SProjectView(const std::function<void(Orlo::DB::CInterpDatabase&, int32_t)>& fill = {}) {
        db = project.OpenFresh();
        if (fill) fill(*db, lineId);
        db->LoadGlobalData();
        const fs::path stem = project.dir / "Coll" / "LINE01" / "LINE01";
        opened = document.OnOpenDocument(stem.string() + ".HD");
        if (!opened) return;
        frame = OpenLineWindow(app, host, document, area, view);
        auto joined = std::make_unique<Trevan::CInterpViewLink>(
            *view, *db, Trevan::InterpLineName(project.dir.path().string(), stem.string()), state, 96);
        joined->moveCursor = [](const QPoint&) {};
        link = joined.get();
        view->SetInterpLink(std::move(joined));
        // Every interpretation shown, none chosen, as a line opens with "none" in the selector.
        link->List().SelectionLevel(Orlo::DB::SELECT_INTERPRETATIONS);
        link->List().ShowLevel(link->List().ShowLevel() | 4);
        view->viewport()->repaint();
    }
    ~SProjectView() {
        delete frame;
        db.reset();
    }
    SProjectView(const SProjectView&) = delete;
    SProjectView& operator=(const SProjectView&) = delete;

    /// A mouse event at a client point of the view, with `held` the buttons down after it.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held) const {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }
};

}  // namespace LineViewBench
