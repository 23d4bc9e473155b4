/*
 * Builds deadlines as absolute monotonic times, compares them and sleeps until one.
 */
#include "platform/Deadline.h"

#include <cerrno>
#include <cstdint>

namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

bool IsBefore(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

Deadline Deadline::After(std::chrono::nanoseconds delay) {
  timespec when = Now();
  int64_t nanoseconds = when.tv_nsec + (delay.count() > 0 ? delay.count() : 0);
  // Carries whole seconds so that tv_nsec stays below one second: 900,000,000 plus a delay of
  // 250,000,000 adds 1 second and leaves 150,000,000.
  when.tv_sec += static_cast<time_t>(nanoseconds / kNanosecondsPerSecond);
  when.tv_nsec = static_cast<long>(nanoseconds % kNanosecondsPerSecond);
  return Deadline(when);
}

// A deadline equal to the current time has passed, so a zero or negative delay expires at once.
bool Deadline::HasPassed() const { return !IsBefore(Now(), when_); }

Deadline Deadline::EarlierOf(const Deadline& other) const {
  return IsBefore(other.when_, when_) ? other : *this;
}

void SleepUntil(const Deadline& deadline) {
  // The target is absolute, so retrying after a signal does not lengthen the wait; other errors
  // end it.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline.when(), nullptr) == EINTR) {
  }
}
