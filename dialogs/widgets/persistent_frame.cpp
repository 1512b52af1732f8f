/*
 * Carries a main window's normal rectangle, minimised and maximised flags and toolbar layout from
 * one run to the next through QSettings. Closing the window saves them; the first ActivateFrame
 * reads them back under the same keys, and later activations only apply the state they are given.
 * Saving and restoring must agree on the keys and on the text form of the rectangle, which
 * RectText writes and ReadRect parses.
 */
#include "dialogs/widgets/persistent_frame.h"

#include <QCloseEvent>
#include <QSettings>
#include <QStringList>
#include <cstdio>

namespace Orlo {

const char CPersistentFrame::s_profileHeading[] = "Window size";
const char CPersistentFrame::s_profileRect[] = "Rect";
const char CPersistentFrame::s_profileIcon[] = "icon";
const char CPersistentFrame::s_profileMax[] = "max";
const char CPersistentFrame::s_profileTool[] = "tool";
const char CPersistentFrame::s_profileStatus[] = "status";
// QRect's two-point form takes inclusive corners, so this is 490 wide and 390 high.
const QRect CPersistentFrame::s_rectDefault(QPoint(10, 10), QPoint(499, 399));

namespace {
const char kBars[] = "bars";

QString Key(const char* name) {
    return QString::fromLatin1(CPersistentFrame::s_profileHeading) + QLatin1Char('/') + QLatin1String(name);
}

// "left top right bottom", right and bottom one past the last pixel.
QString RectText(const QRect& r) {
    char text[64];
    // The default rectangle, whose last pixel is (499, 399), becomes "0010 0010 0500 0400".
    std::snprintf(text, sizeof text, "%04d %04d %04d %04d", r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    return QString::fromLatin1(text);
}

// The four numbers are read as separated by blanks rather than at fixed columns, so a rectangle whose
// numbers outgrew four characters (a second screen, a negative position) still comes back whole.
bool ReadRect(const QString& text, QRect& r) {
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4) return false;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok) return false;
    }
    // Empty or inverted rectangles are refused, and r is written only after every check has
    // passed.
    if (v[2] <= v[0] || v[3] <= v[1]) return false;
    r = QRect(QPoint(v[0], v[1]), QPoint(v[2] - 1, v[3] - 1));
    return true;
}
}  // namespace

CPersistentFrame::CPersistentFrame(QWidget* parent, QSettings* settings)
    : QMainWindow(parent), settings_(settings) {}

CPersistentFrame::~CPersistentFrame() = default;

void CPersistentFrame::SavePlacement() {
    QSettings own;
    QSettings& s = settings_ ? *settings_ : own;
    const Qt::WindowStates state = windowState();
    const bool icon = state.testFlag(Qt::WindowMinimized);
    const bool max = state.testFlag(Qt::WindowMaximized);
    // While the window is maximised, geometry() would give the maximised size, so the restored
    // rectangle is preferred.
    QRect normal = normalGeometry();
    if (!normal.isValid()) normal = geometry();
    s.setValue(Key(s_profileRect), RectText(normal));
    s.setValue(Key(s_profileIcon), icon ? 1 : 0);
    s.setValue(Key(s_profileMax), max ? 1 : 0);
    s.setValue(Key(kBars), saveState());
}

void CPersistentFrame::closeEvent(QCloseEvent* event) {
    SavePlacement();
    QMainWindow::closeEvent(event);
}

void CPersistentFrame::ActivateFrame(Qt::WindowState state) {
    if (!firstActivation_) {
        setWindowState(state);
        show();
        activateWindow();
        return;
    }
    // On this first call the state argument is ignored in favour of the saved flags.
    firstActivation_ = false;
    QSettings own;
    QSettings& s = settings_ ? *settings_ : own;
    QRect rect = s_rectDefault;
    if (!ReadRect(s.value(Key(s_profileRect)).toString(), rect)) rect = s_rectDefault;
    const bool icon = s.value(Key(s_profileIcon), 0).toInt() != 0;
    const bool max = s.value(Key(s_profileMax), 0).toInt() != 0;
    // Qt matches toolbars and docks by object name, so they must exist before the first
    // activation.
    restoreState(s.value(Key(kBars)).toByteArray());
    // Set before the window state, so that it becomes the rectangle to return to from maximised or
    // minimised.
    setGeometry(rect);
    if (icon)
        // Minimised, coming back maximised when it was.
        setWindowState(max ? Qt::WindowMinimized | Qt::WindowMaximized : Qt::WindowMinimized);
    else if (max)
        setWindowState(Qt::WindowMaximized);
    else
        setWindowState(Qt::WindowNoState);
    show();
    if (!icon) activateWindow();
}

}  // namespace Orlo
