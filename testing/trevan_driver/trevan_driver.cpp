// A driver that the project manager's tests preload into the real line viewer program (LD_PRELOAD): once
// the program's main window is up it runs the steps of ORLO_TREVAN_DRIVE, separated by ";", through the
// program's own windows and commands, as a surveyor's clicks would:
//     lines=N       waits until N line windows are open and laid out
//     window=NAME   chooses the line NAME in the Window menu
//     active=NAME   fails unless the active line window is the line NAME's
//     new=NAME      makes the point interpretation NAME through "<NEW>" and its properties dialog
//     pick=NAME     chooses the interpretation NAME in the selector, then "+" (add observations)
//     points=C      clicks C points across the active line's picture
//     save          Ctrl+S (apply the project changes)
//     wait=FILE     waits until FILE exists
//     exit          closes the main window (its own save runs)
// Each step is noted in the file ORLO_TREVAN_DRIVE_LOG ("done <step>" or "failed <step>: <why>"). A step
// that fails closes the window; a program still running after two minutes ends itself (exit status 3), so
// that a test which failed leaves nothing behind.

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/line_viewer/app/app_commands.h"
#include "apps/line_viewer/dialogs/edit_interp.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/main_frame.h"
#include "apps/line_viewer/interp/interp_commands.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "dialogs/modal_run.h"

namespace {

using Trevan::CMainFrame;

void Note(const QString& text) {
    QFile log(qEnvironmentVariable("ORLO_TREVAN_DRIVE_LOG"));
    if (log.fileName().isEmpty() || !log.open(QIODevice::Append)) return;
    log.write(text.toUtf8() + '\n');
}

CMainFrame* Frame() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* frame = qobject_cast<CMainFrame*>(widget)) return frame;
    return nullptr;
}

/// The row of the interpretation selector whose text ends with the name; -1 when none.
int RowNamed(QComboBox& combo, const QString& name) {
    for (int row = 2; row < combo.count(); ++row)
        if (combo.itemText(row).endsWith(name)) return row;
    return -1;
}

void Choose(QComboBox& combo, int row) {
    combo.setCurrentIndex(row);
    emit combo.activated(row);
}

/// The line of the active line window, as its path; empty without one.
QString ActiveLine(CMainFrame& frame) {
    auto* child = qobject_cast<Trevan::CChildFrame*>(frame.MdiArea()->activeSubWindow());
    return child && child->Document() ? QString::fromStdString(child->Document()->GetPathName()) : QString();
}

/// The steps still to run; each answers "done", "wait" or the reason it failed.
class CDriver : public QObject {
public:
    CDriver(QStringList steps, QObject* parent) : QObject(parent), steps_(std::move(steps)) {
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start();
        QTimer::singleShot(120000, this, [] {
            Note("failed: the driver's time ran out");
            ::_exit(3);
        });
    }

private:
    void Tick() {
        if (running_ || steps_.isEmpty()) return;
        CMainFrame* frame = Frame();
        if (!frame || !frame->isVisible()) return;
        running_ = true;
        const QString step = steps_.front();
        const QString answer = Run(*frame, step);
        running_ = false;
        if (answer == QLatin1String("wait")) return;
        steps_.removeFirst();
        if (answer == QLatin1String("done")) {
            Note("done " + step);
            return;
        }
        Note("failed " + step + ": " + answer);
        steps_.clear();
        frame->close();
    }

    QString Run(CMainFrame& frame, const QString& step) {
        const QString verb = step.section('=', 0, 0);
        const QString value = step.section('=', 1);
        QComboBox* combo = frame.Combo(Trevan::kIdComboInterpretation);
        Trevan::CGprTrevan* view = frame.ActiveLineView();
        if (verb == QLatin1String("lines")) {
            if (static_cast<int>(frame.ChildFrames().size()) < value.toInt()) return "wait";
            for (Trevan::CChildFrame* child : frame.ChildFrames())
                if (auto* line = qobject_cast<Trevan::CGprTrevan*>(child->View())) line->viewport()->grab();
            Note("active " + ActiveLine(frame));
            return "done";
        }
        if (verb == QLatin1String("window")) {
            QMenu* windows = nullptr;
            for (QMenu* menu : frame.Menus(true))
                if (menu->title() == QLatin1String("&Window")) windows = menu;
            if (!windows) return "no Window menu";
            // The menu lists the line windows in their order, one item each.
            const std::vector<Trevan::CChildFrame*> lines = frame.ChildFrames();
            int wanted = -1;
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (QString::fromStdString(lines[i]->Document()->GetPathName()).endsWith(value))
                    wanted = static_cast<int>(i);
            emit windows->aboutToShow();
            int seen = -1;
            for (QAction* action : windows->actions())
                if (action->isCheckable() && ++seen == wanted) {
                    action->trigger();
                    QCoreApplication::processEvents();
                    return ActiveLine(frame).endsWith(value) ? "done"
                                                             : "the line chosen did not come forward";
                }
            return "no such line in the Window menu";
        }
        if (verb == QLatin1String("active"))
            return ActiveLine(frame).endsWith(value) ? QStringLiteral("done")
                                                     : "the active line is " + ActiveLine(frame);
        if (verb == QLatin1String("new")) {
            if (!combo || !view) return "no selector or no line";
            bool answered = false;
            Orlo::CScopedModalAnswer answer{[&](QDialog& dialog) {
                auto* edit = dynamic_cast<Trevan::CEditInterp*>(&dialog);
                if (!edit) return dialog.reject();
                edit->NameEdit()->setText(value);
                edit->ToolCombo()->setCurrentIndex(edit->ToolCombo()->findText("Point", Qt::MatchContains));
                answered = true;
                dialog.accept();
            }};
            Choose(*combo, 1);
            return answered && RowNamed(*combo, value) == combo->currentIndex()
                       ? "done"
                       : "the interpretation was not made";
        }
        if (verb == QLatin1String("pick")) {
            if (!combo || !view) return "no selector or no line";
            const int row = RowNamed(*combo, value);
            if (row < 0) return "no such interpretation";
            Choose(*combo, row);
            frame.Commands().UpdateAll();
            if (!frame.Commands().Execute(Trevan::ID_INTERP_ADD_OBSERVATIONS)) return "+ is not enabled";
            return "done";
        }
        if (verb == QLatin1String("points")) {
            if (!view) return "no line";
            view->viewport()->grab();
            const QRect area = view->ImageRect();
            if (area.isEmpty()) return "the picture has no area";
            const int count = value.toInt();
            for (int i = 1; i <= count; ++i) {
                const QPoint at = area.topLeft() + QPoint(area.width() * i / (count + 1), area.height() / 2);
                QMouseEvent move(QEvent::MouseMove, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)),
                                 Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(view->viewport(), &move);
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            }
            return "done";
        }
        if (verb == QLatin1String("save")) {
            frame.Commands().UpdateAll();
            if (!frame.Commands().Execute(Trevan::kIdApplyProjectChanges)) return "Ctrl+S is not enabled";
            return frame.StatusPaneText(0) == "Project changes saved" ? "done" : "nothing was saved";
        }
        if (verb == QLatin1String("wait"))
            return std::filesystem::exists(value.toStdString()) ? "done" : "wait";
        if (verb == QLatin1String("exit")) {
            // Noted first: the window's close ends the program.
            Note("done exit");
            steps_.clear();
            QTimer::singleShot(0, &frame, &QWidget::close);
            return "wait";
        }
        return "no such step";
    }

    QStringList steps_;
    QTimer timer_;
    bool running_ = false;
};

void Start() {
    const QString script = qEnvironmentVariable("ORLO_TREVAN_DRIVE");
    if (script.isEmpty()) return;
    // Made once the application object is; it goes with it.
    QTimer::singleShot(0, qApp, [script] { new CDriver(script.split(';', Qt::SkipEmptyParts), qApp); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
