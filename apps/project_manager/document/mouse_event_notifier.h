#pragma once
// A view announces its plain mouse events to other windows through one of these: the document owns one
// each for left button down, left button up and mouse move. Receivers read the last point and position
// when the queued signal reaches them; a later event may have overwritten them by then.

#include <QObject>
#include <cstdint>

#include "utils/core/geometry/position.h"

namespace Orlo {

class CMouseEventNotifier : public QObject {
    Q_OBJECT
public:
    /// `name`: the event's registered name ("Orlo::CMouseEventNotifier::UWM_MOUSE_LBUTTONDOWN" ...).
    explicit CMouseEventNotifier(const char* name, QObject* parent = nullptr);
    ~CMouseEventNotifier() override;

    /// Stores the event as the last one, then tells every subscriber (queued: nothing waits).
    void Notify(int x, int y, const Position<double>& position, std::uintptr_t data);

    const char* Name() const { return name_; }
    int LastX() const { return lastX_; }
    int LastY() const { return lastY_; }
    const Position<double>& LastPosition() const { return lastPosition_; }
    std::uintptr_t LastData() const { return lastData_; }

signals:
    /// Subscribers connect here, queued; `data` is the caller's word.
    void notified(Orlo::CMouseEventNotifier* notifier, std::uintptr_t data);

private:
    const char* name_;
    int lastX_ = 0;
    int lastY_ = 0;
    Position<double> lastPosition_;
    std::uintptr_t lastData_ = 0;
};

}  // namespace Orlo
