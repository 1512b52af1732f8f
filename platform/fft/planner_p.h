#pragma once
// FFTW's planners (the double library's and the single one's) are not re-entrant; executing a plan is.
// Every plan this library makes or destroys holds this lock.

#include <mutex>

namespace Orlo::Fft {

std::mutex& PlannerMutex();

}  // namespace Orlo::Fft
