#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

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

// Default actions first, the empty mask after: a signal that arrived while
// the mask held it is then delivered to the default action, never to a
// handler of the parent's.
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

pid_t ChildProcessPreparation::Fork() const {
  sigset_t all, kept;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &kept);
  const pid_t child = fork();
  if (child == 0) {
    CloseAboveStandardAtExec(highestDescriptor_);
    ResetSignals();
    return 0;
  }
  const int error = errno;
  pthread_sigmask(SIG_SETMASK, &kept, nullptr);
  errno = error;
  return child;
}
