#include "gridfile/line_offset.h"

#include <cmath>
#include <utility>

namespace Orlo {

namespace {
LineOffsetProvider& InstalledProvider() {
    static LineOffsetProvider provider;
    return provider;
}
}  // namespace

LineOffsetProvider SetLineOffsetProvider(LineOffsetProvider provider) {
    return std::exchange(InstalledProvider(), std::move(provider));
}

double AskLineOffset(double preset) {
    const LineOffsetProvider& provider = InstalledProvider();
    if (!provider) return preset;
    const double answer = provider(preset);
    // The dialog keeps its answers in range; a provider of another kind may not.
    if (!std::isfinite(answer) || answer < kMinLineOffset || answer > kMaxLineOffset) return preset;
    return answer;
}

}  // namespace Orlo
