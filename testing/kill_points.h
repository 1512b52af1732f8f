#pragma once
// Saves killed on purpose: a forked child that stops dead at a chosen rename of a group commit, or at a
// random moment, leaving on disk exactly what a kill -9 there leaves.

#include <chrono>
#include <cstddef>
#include <functional>

namespace Orlo::Testing {

/// Runs `save` in a forked child that stops dead (SIGKILL) just before the group commit's rename of
/// member `member`; true when the child died there.
bool KilledAtGroupRename(const std::function<void()>& save, std::size_t member);

/// Runs `save` in a forked child (over and over with `repeat`) and kills it (SIGKILL) after `delay`.
void KilledAfter(const std::function<void()>& save, std::chrono::microseconds delay, bool repeat);

/// How long `work` takes once.
std::chrono::microseconds TimeOf(const std::function<void()>& work);

}  // namespace Orlo::Testing
