// Runs outside tools: started with an argument vector (never through a shell),
// the tool name searched on PATH when it holds no slash, and waited for.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// Status reported for a tool that could not be started (not found, not
// executable), the value shells use for the same case.
inline constexpr int kToolNotStarted = 127;

// Gives SIGCHLD its default disposition, for a process that waits for the
// tools it starts. An ignored SIGCHLD survives exec, and while it is ignored
// the kernel reaps each child at once, so no tool's status could be waited
// for. Call at start, before any tool runs.
void RestoreDefaultChildSignal();

// Turns a wait status into the status a shell would report: the tool's exit
// code, or 128 + the signal number when a signal ended it.
int ToolStatusFromWaitStatus(int waitStatus);

// A started tool. Waits for it on destruction if nobody did, so no child is
// left as a zombie by an early return.
class RunningTool {
 public:
  RunningTool() = default;
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;
  RunningTool(RunningTool&& other) noexcept;
  RunningTool& operator=(RunningTool&& other) noexcept;
  ~RunningTool();

  // Starts arguments[0] with `arguments` as its whole argument vector and the
  // helper's environment. Returns false (and starts nothing) when the vector is
  // empty or the tool cannot be started.
  bool Start(const std::vector<std::string>& arguments);

  // Blocks until the tool exits and returns its status (see
  // ToolStatusFromWaitStatus), or kToolNotStarted when nothing runs.
  int Wait();

  // Polls every 100 ms until the tool exits or `limit` has passed (measured on
  // the monotonic clock). Returns true with the tool's status in *status when it
  // exited; false on expiry, the tool left running and still owned.
  bool WaitWithin(std::chrono::milliseconds limit, int* status);

  // Stops owning the tool without waiting for it: it keeps running, and is
  // reaped by init once the helper has exited.
  void Abandon() { pid_ = -1; }

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Starts the tool and waits for it: returns its status, kToolNotStarted when it
// could not be started.
int RunTool(const std::vector<std::string>& arguments);
