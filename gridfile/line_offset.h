#pragma once
// The lateral distance between adjacent lines of a new grid file. The grid file library has no windows:
// a program that can ask the user installs a provider here (the dialog library has one that shows the
// line offset dialog); without one the writer goes on as if the user had closed the dialog unanswered.

#include <functional>

namespace Orlo {

/// The offset the question starts from, and the answer when nobody is asked.
constexpr double kDefaultLineOffset = 0.1;
/// The range a line offset must lie in, both ends included.
constexpr double kMinLineOffset = 0.0;
constexpr double kMaxLineOffset = 1000.0;

/// Asks for the line offset, starting from `preset`, and returns the value to use: the preset when the
/// question was closed without an answer.
using LineOffsetProvider = std::function<double(double preset)>;

/// Installs the program's provider for the whole process (an empty one removes it) and returns the
/// one it replaces.
LineOffsetProvider SetLineOffsetProvider(LineOffsetProvider provider);

/// The installed provider's answer, or `preset` without a provider. An answer that is not a number in
/// the range above counts as no answer.
double AskLineOffset(double preset = kDefaultLineOffset);

}  // namespace Orlo
