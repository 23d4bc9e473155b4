// Runs a step as an ordinary local user would: in a child process whose
// user, group and supplementary groups are those of an unprivileged account.
// For tests that run as root and play a hostile user against privileged code.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vdk_test {

// The account's numbers ("nobody" on Debian). It needs no entry in the
// password database: the kernel knows only the numbers.
inline constexpr uid_t kUnprivilegedUser = 65534;
inline constexpr gid_t kUnprivilegedGroup = 65534;

// Runs `step` (returning whether it did what it meant to) in a child process
// that has dropped every privilege first, and waits for it. Only plain system
// calls belong in `step`: the caller may run other threads. The identity is
// changed through the raw system calls, which act on the calling thread
// alone, the only thread of the child. Returns whether the step succeeded.
template <class Step>
bool RunAsUnprivilegedUser(Step&& step) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const bool dropped = syscall(SYS_setgroups, 0, nullptr) == 0 &&
                         syscall(SYS_setresgid, kUnprivilegedGroup, kUnprivilegedGroup, kUnprivilegedGroup) == 0 &&
                         syscall(SYS_setresuid, kUnprivilegedUser, kUnprivilegedUser, kUnprivilegedUser) == 0;
    _exit(dropped && step() ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vdk_test
