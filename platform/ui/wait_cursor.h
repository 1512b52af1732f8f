#pragma once
// The wait cursor for the life of an object, so that every way out of a long step (a return, an error)
// gives the user's cursor back.

#include <QApplication>

namespace Orlo::Ui {

class CWaitCursor {
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

}  // namespace Orlo::Ui
