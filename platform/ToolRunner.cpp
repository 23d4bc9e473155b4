#include "platform/ToolRunner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <utility>

#include "platform/Deadline.h"

extern char** environ;

namespace {

constexpr std::chrono::milliseconds kPollInterval{100};

// Waits for `pid` (with WNOHANG in `options`: only looks), retrying when a
// signal interrupts the wait. Returns false when the child cannot be waited
// for; otherwise *exited tells whether it has ended, with its wait status.
bool WaitForChild(pid_t pid, int options, int* waitStatus, bool* exited) {
  for (;;) {
    pid_t result = waitpid(pid, waitStatus, options);
    if (result == pid) {
      *exited = true;
      return true;
    }
    if (result == 0) {
      *exited = false;
      return true;
    }
    if (errno != EINTR) return false;
  }
}

}  // namespace

void RestoreDefaultChildSignal() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;  // and no SA_NOCLDWAIT
  sigemptyset(&action.sa_mask);
  sigaction(SIGCHLD, &action, nullptr);
}

int ToolStatusFromWaitStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return kToolNotStarted;
}

RunningTool::RunningTool(RunningTool&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)) {}

RunningTool& RunningTool::operator=(RunningTool&& other) noexcept {
  if (this != &other) {
    Wait();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

RunningTool::~RunningTool() { Wait(); }

bool RunningTool::Start(const std::vector<std::string>& arguments) {
  Wait();
  if (arguments.empty()) return false;
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp reports a failed exec (not found, not executable) as its result.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  pid_ = pid;
  return true;
}

int RunningTool::Wait() {
  if (pid_ < 0) return kToolNotStarted;
  int waitStatus = 0;
  bool exited = false;
  bool waited = WaitForChild(pid_, 0, &waitStatus, &exited);
  pid_ = -1;
  return waited && exited ? ToolStatusFromWaitStatus(waitStatus) : kToolNotStarted;
}

bool RunningTool::WaitWithin(std::chrono::milliseconds limit, int* status) {
  *status = kToolNotStarted;
  if (pid_ < 0) return true;
  Deadline deadline = Deadline::After(limit);
  for (;;) {
    int waitStatus = 0;
    bool exited = false;
    if (!WaitForChild(pid_, WNOHANG, &waitStatus, &exited)) {
      pid_ = -1;  // not our child any more: nothing left to wait for
      return true;
    }
    if (exited) {
      pid_ = -1;
      *status = ToolStatusFromWaitStatus(waitStatus);
      return true;
    }
    if (deadline.HasPassed()) return false;
    SleepUntil(Deadline::After(kPollInterval).EarlierOf(deadline));
  }
}

int RunTool(const std::vector<std::string>& arguments) {
  RunningTool tool;
  if (!tool.Start(arguments)) return kToolNotStarted;
  return tool.Wait();
}
