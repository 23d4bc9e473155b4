#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// The highest descriptor number this process may hold, bounded so that the
// fallback loop stays short under an unlimited limit.
int HighestDescriptor() {
  constexpr long kMost = 1L << 20;
  const long most = sysconf(_SC_OPEN_MAX);
  return static_cast<int>((most > 0 && most <= kMost ? most : kMost) - 1);
}

void CloseAboveStandardAtExec(int highest) {
  if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
  for (int fd = 3; fd <= highest; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void ResetSignals() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

ChildProcessPreparation::ChildProcessPreparation() : highestDescriptor_(HighestDescriptor()) {}

void ChildProcessPreparation::ApplyInChild() const {
  CloseAboveStandardAtExec(highestDescriptor_);
  ResetSignals();
}
