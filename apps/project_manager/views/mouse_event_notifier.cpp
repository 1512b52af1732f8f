#include "apps/project_manager/views/mouse_event_notifier.h"

namespace Orlo {

// Stub bodies: filled by the view base's owner.
CMouseEventNotifier::CMouseEventNotifier(const char* name, QObject* parent) : QObject(parent), name_(name) {}
CMouseEventNotifier::~CMouseEventNotifier() = default;
void CMouseEventNotifier::Notify(int, int, const Position<double>&, std::uintptr_t) {}

}  // namespace Orlo
