#include "apps/project_manager/document/mouse_event_notifier.h"

namespace Orlo {

CMouseEventNotifier::CMouseEventNotifier(const char* name, QObject* parent) : QObject(parent), name_(name) {}

CMouseEventNotifier::~CMouseEventNotifier() = default;

void CMouseEventNotifier::Notify(int x, int y, const Position<double>& position, std::uintptr_t data) {
    lastX_ = x;
    lastY_ = y;
    lastPosition_ = position;
    lastData_ = data;
    // Subscribers connect queued: they read the last event when the signal reaches them.
    emit notified(this, data);
}

}  // namespace Orlo
