// Absolute deadlines on the monotonic clock, and sleeping until one.
// Wall-clock changes never shorten or stretch a wait.
#pragma once

#include <time.h>

#include <chrono>

class Deadline {
 public:
  // The point `delay` from now.
  static Deadline After(std::chrono::nanoseconds delay);

  bool HasPassed() const;
  Deadline EarlierOf(const Deadline& other) const;
  const timespec& when() const { return when_; }

 private:
  explicit Deadline(timespec when) : when_(when) {}
  timespec when_;
};

// Blocks the calling thread until the deadline, resuming after signals.
void SleepUntil(const Deadline& deadline);
