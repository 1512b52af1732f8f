// CError is defined completely in its header; this unit gives the library one thrower of its own, so that
// a test can check that an error raised inside the shared library is caught by type outside it.
#include "orlo_error.h"

namespace Orlo::Detail {

namespace {
const char kSource[] = "orlo_error";
}

void ThrowErrorFromLibrary(int code, const char* message, int severity) {
    throw CError(code, message, severity, kSource);
}

const char* LibraryErrorSource() { return kSource; }

}  // namespace Orlo::Detail
