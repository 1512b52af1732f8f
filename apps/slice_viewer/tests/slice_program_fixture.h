#pragma once
// The slice viewer's program started in a private home on a grid generated there: the base of the tests
// that drive its views through the main window.

#include <QCoreApplication>
#include <QMdiArea>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel::Testing {

class SliceProgramTest : public Orlo::Testing::ApplicationTest {
protected:
    /// The crossed grid with a diffractor in every line: lines long enough for several slices with a
    /// reflector in them.
    static Grid DiffractorGrid() {
        Grid g = CrossedGrid();
        for (GridLine& l : g.lines) l.diffractor = true;
        return g;
    }

    /// Starts the program on `grid`, written under home/grid (and renamed to `name` when one is given). Its
    /// two windows are the line's cross-section and the plan.
    void StartOn(const Grid& grid, const std::string& name = {}) {
        namespace fs = std::filesystem;
        fs::create_directories(home_ / "grid");
        fs::path file = WriteGrid(home_ / "grid", grid);
        if (!name.empty()) {
            fs::rename(file, home_ / "grid" / name);
            file = home_ / "grid" / name;
        }
        app_ = std::make_unique<CDRNApp>();
        ASSERT_TRUE(app_->InitInstance(QStringList(options_) << QString::fromStdString(file.string())));
        QCoreApplication::processEvents();
        frame_ = app_->MainFrame();
        const std::vector<CChildFrame*> windows = frame_->ChildFrames();
        ASSERT_EQ(windows.size(), 2u);
        lineFrame_ = windows[0];
        planFrame_ = windows[1];
    }

    /// Shows the main window at 1000 x 800, with `alone` (when given) the active window, maximised. The
    /// views lay themselves out once, at that size.
    void Show(CChildFrame* alone = nullptr) {
        frame_->resize(1000, 800);
        frame_->show();
        if (alone) {
            frame_->MdiArea()->setActiveSubWindow(alone);
            alone->showMaximized();
        }
        QCoreApplication::processEvents();
    }

    /// The options StartOn passes before the grid file.
    QStringList options_{QStringLiteral("-units=m")};
    Orlo::Testing::PrivateHome home_;
    Orlo::Testing::ScopedEnv data_{"XDG_DATA_HOME", home_ / "data"};
    std::unique_ptr<CDRNApp> app_;
    CMainFrame* frame_ = nullptr;
    CChildFrame* lineFrame_ = nullptr;
    CChildFrame* planFrame_ = nullptr;
};

}  // namespace Orlo::Kordel::Testing
