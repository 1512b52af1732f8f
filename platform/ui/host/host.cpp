#include "platform/ui/host/host.h"

namespace Orlo::Ui {

// The host's one member out of line: its vtable and type information are made here, once, instead of in
// every library that makes a host.
IHost::~IHost() = default;

}  // namespace Orlo::Ui
