// A stand-in application for the census and sequence tests.
//
//   probe_app LIFETIME_MS [AT_MS FILE]...
//
// At each AT_MS after the start it appends the line "NAME AT_MS" (NAME: its
// own file name) to FILE, creating it; it exits at LIFETIME_MS, or lives until
// killed when LIFETIME_MS is 0.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void SleepUntilMillisecondsAfter(const timespec& start, long milliseconds) {
  timespec when = start;
  when.tv_sec += milliseconds / 1000;
  when.tv_nsec += (milliseconds % 1000) * 1'000'000;
  if (when.tv_nsec >= 1'000'000'000) {
    when.tv_sec += 1;
    when.tv_nsec -= 1'000'000'000;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) != 0) {
  }
}

void AppendLine(const char* file, const std::string& line) {
  int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t written = write(fd, line.data(), line.size());
  (void)written;
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) return 2;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const char* name = std::strrchr(argv[0], '/') ? std::strrchr(argv[0], '/') + 1 : argv[0];
  for (int i = 2; i + 1 < argc; i += 2) {
    SleepUntilMillisecondsAfter(start, std::atol(argv[i]));
    AppendLine(argv[i + 1], std::string(name) + " " + argv[i] + "\n");
  }
  long lifetime = std::atol(argv[1]);
  if (lifetime == 0) {
    for (;;) pause();
  }
  SleepUntilMillisecondsAfter(start, lifetime);
  return 0;
}
