#pragma once
// Line windows as the program opens them, and a line of the fixture project in one of its own: the
// base of the tests that drive a line view's interpretations.

#include <QMdiArea>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "database/interp/shapes/scale_info.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"

namespace Trevan {

/// A line window of `document` in `area`, shown at 800 x 500 as the program lays one out (the view lays
/// itself out at its first paint); `boxes`, when given, answers the view's messages.
inline CGprTrevan& AddLineWindow(CVadro_ViewApp& app, IChildFrameHost& host, CVadro_ViewDoc& document,
                                 QMdiArea& area, BoxShower boxes = {}) {
    auto* frame = new CChildFrame(document, host);
    SViewFileContext context;
    context.ini = &app.Ini();
    context.programIni = app.GetIniPath();
    context.dataFolder = Orlo::Testing::SourceDir() / "apps" / "project_manager" / "data";
    if (boxes) context.boxes = std::move(boxes);
    auto* view = new CGprTrevan(*frame, document, context);
    area.addSubWindow(frame);
    area.resize(900, 600);
    area.show();
    frame->show();
    frame->resize(800, 500);
    // The first picture is prepared once the events of the showing are through, as in the program.
    QCoreApplication::sendPostedEvents();
    return *view;
}

class LineWindowTest : public Orlo::Testing::ApplicationTest, public IChildFrameHost {
protected:
    void SetStatusText(const std::string& /*text*/) override {}
    void LineWindowClosed(CVadro_ViewDoc* /*document*/) override {}

    void TearDown() override {
        area_.closeAllSubWindows();
        document_.reset();
    }

    /// The fixture project's first line, "set1/line 1.HD".
    std::filesystem::path FirstLine() const { return fixture_->WorkFolder() / "set1" / "line 1.HD"; }

    /// Opens `header` in a line window of the MDI area at 800 x 500 and paints the view once, so that it
    /// has laid itself out.
    void OpenLineWindow(const std::filesystem::path& header) {
        document_ = std::make_unique<CVadro_ViewDoc>(app_);
        ASSERT_TRUE(document_->OnOpenDocument(header.string()));
        view_ = &AddLineWindow(app_, *this, *document_, area_, [](const SBox&) { return kBoxOk; });
        view_->viewport()->grab();
        QCoreApplication::sendPostedEvents();
    }

    /// The client point of a trace and time as the view paints the interpretations.
    QPoint At(double trace, double time) const {
        Orlo::POINT p;
        Orlo::DB::GetScreenPointXandT(Orlo::S3DPoint{trace, 0, time}, link_->List().GetScale(), p);
        return {p.x, p.y};
    }

    Orlo::Testing::PrivateHome home_;
    std::unique_ptr<Orlo::Testing::FixtureProject> fixture_;
    CVadro_ViewApp app_;
    std::unique_ptr<CVadro_ViewDoc> document_;
    QMdiArea area_;
    CGprTrevan* view_ = nullptr;
    CInterpViewLink* link_ = nullptr;
};

}  // namespace Trevan
