#pragma once
// The lateral distance between adjacent lines of a new grid file. The grid file library has no windows:
// a program that can ask the user keeps a provider scope here while it can (the dialog library has one
// that shows the line offset dialog); without one the writer goes on as if the user had closed the
// dialog unanswered.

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

/// While it lives, the writer asks `provider` (an empty one: nobody is asked). Scopes nest: an inner one
/// stands in for the outer one while it lives, and the outer one is back when it ends, whether by its
/// last line, a failed assertion or an exception. A program keeps one as long as it can ask the user; a
/// test keeps one for its own block.
class CScopedLineOffsetProvider {
public:
    explicit CScopedLineOffsetProvider(LineOffsetProvider provider);
    ~CScopedLineOffsetProvider();
    CScopedLineOffsetProvider(const CScopedLineOffsetProvider&) = delete;
    CScopedLineOffsetProvider& operator=(const CScopedLineOffsetProvider&) = delete;

private:
    friend double AskLineOffset(double preset);

    LineOffsetProvider provider_;
    CScopedLineOffsetProvider* outer_;
};

/// The innermost provider's answer, or `preset` without one. An answer that is not a number in the range
/// above counts as no answer.
double AskLineOffset(double preset = kDefaultLineOffset);

}  // namespace Orlo
