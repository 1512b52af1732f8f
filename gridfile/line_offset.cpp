#include "gridfile/line_offset.h"

#include <cmath>
#include <utility>

namespace Orlo {

namespace {
// The innermost living scope. Not per thread: the program's scope is made on its window's thread, and a
// writer may run on another.
CScopedLineOffsetProvider* g_provider = nullptr;
}  // namespace

CScopedLineOffsetProvider::CScopedLineOffsetProvider(LineOffsetProvider provider)
    : provider_(std::move(provider)), outer_(g_provider) {
    g_provider = this;
}

CScopedLineOffsetProvider::~CScopedLineOffsetProvider() {
    g_provider = outer_;
}

double AskLineOffset(double preset) {
    if (!g_provider || !g_provider->provider_) return preset;
    const LineOffsetProvider& provider = g_provider->provider_;
    const double answer = provider(preset);
    // The dialog keeps its answers in range; a provider of another kind may not.
    if (!std::isfinite(answer) || answer < kMinLineOffset || answer > kMaxLineOffset) return preset;
    return answer;
}

}  // namespace Orlo
