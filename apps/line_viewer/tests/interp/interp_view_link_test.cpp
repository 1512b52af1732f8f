// The line view with its interpretation link: the interpretations are painted over the data area where
// the view shows their traces and times, and the mouse reaches the handler only while an edit mode is on.

#include "apps/line_viewer/interp/interp_view_link.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMouseEvent>
#include <memory>
#include <string>
#include <vector>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/tests/line_window_fixture.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

class InterpViewLink : public LineWindowTest {
protected:
    void SetUp() override {
        fixture_ = std::make_unique<Orlo::Testing::FixtureProject>();
        fixture_->Db().LoadGlobalData();
        OpenLineWindow(FirstLine());
        if (HasFatalFailure()) return;
        auto link = std::make_unique<CInterpViewLink>(*view_, fixture_->Db(), "set1/line 1.HD", state_);
        link->moveCursor = [this](const QPoint& p) { cursorMoves_.push_back(p); };
        link_ = link.get();
        view_->SetInterpLink(std::move(link));
        for (int i = 0; i < link_->List().InterpCount(); ++i)
            if (std::string(link_->List().InterpNameAt(i)) == "a/b") {
                link_->List().InterpActivate(i, true);
                state_.activeIndex = i;
                // Drawn as a line three pixels wide in its colour.
                Orlo::DB::SLineSettings style = (*link_).List()[i]->LineSettings();
                style.line_type = 2;
                style.line_weight = 3;
                link_->List().InterpSetLineSettings(i, style, nullptr);
            }
    }

    void Send(QEvent::Type type, const QPoint& at) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), view_->viewport()->mapToGlobal(QPointF(at)), button, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view_->viewport(), &event);
    }

    SInterpEditState state_;
    std::vector<QPoint> cursorMoves_;
};

TEST_F(InterpViewLink, ThePolylineIsPaintedAtItsTracesAndTimesAndTheMouseReachesTheHandlerInEditModes) {
    const QImage picture = view_->viewport()->grab().toImage();
    const QRect area = view_->ImageRect();
    ASSERT_FALSE(area.isEmpty());
    // The fixture's polyline "a/b" runs from trace 2 at 6 ns to trace 15 at 7 ns, in its colour.
    const QColor colour(0xB8, 0x7E, 0x37);
    int found = 0;
    for (double trace : {4.0, 8.0, 12.0}) {
        const double time = 6 + (trace - 2) / 13.0;
        const QPoint p = At(trace, time);
        ASSERT_TRUE(area.contains(p));
        for (int dy = -2; dy <= 2; ++dy)
            if (QColor(picture.pixel(p.x(), p.y() + dy)) == colour) {
                ++found;
                break;
            }
    }
    EXPECT_EQ(found, 3);

    // Without an edit mode the view keeps its mouse; in select mode a press near a vertex snaps onto it.
    const QPoint vertex = At(15, 7);
    Send(QEvent::MouseMove, vertex + QPoint(2, 1));
    Send(QEvent::MouseButtonPress, vertex + QPoint(2, 1));
    EXPECT_EQ(link_->Handler().PointerState(), CInterpHandler::POINTER_NONE);
    Send(QEvent::MouseButtonRelease, vertex + QPoint(2, 1));
    link_->Handler().SetToolType(EDIT_SELECT, true);
    Send(QEvent::MouseMove, vertex + QPoint(2, 1));
    EXPECT_EQ(link_->Handler().PointerState(), CInterpHandler::POINTER_HOVER);
    Send(QEvent::MouseButtonPress, vertex + QPoint(2, 1));
    ASSERT_FALSE(cursorMoves_.empty());
    EXPECT_EQ(cursorMoves_.back(), vertex);
    Send(QEvent::MouseButtonRelease, vertex);
    view_->viewport()->grab();
}

}  // namespace
}  // namespace Trevan
