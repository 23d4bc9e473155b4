// Tells whether code under test opened a FIFO, without tracing it. A child
// waits in a blocking open of the FIFO's other end: that open returns only
// when someone opens the near end (a reader for a waiting writer, a writer
// for a waiting reader), so a child that is still waiting when its alarm
// ends it shows that the FIFO was never opened.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace vdk_test {

class FifoPeer {
 public:
  // `flags` is the peer's own end: O_WRONLY to notice a reader, O_RDONLY to
  // notice a writer. Returns once the child waits inside its open.
  FifoPeer(const std::string& fifo, int flags) : child_(fork()) {
    if (child_ == 0) {
      alarm(kSecondsToWait);
      _exit(open(fifo.c_str(), flags) >= 0 ? 0 : 1);
    }
    while (child_ > 0 && !WaitsForPartner() && !Ended(WNOHANG)) sched_yield();
  }
  FifoPeer(const FifoPeer&) = delete;
  FifoPeer& operator=(const FifoPeer&) = delete;
  ~FifoPeer() {
    if (child_ > 0 && !reaped_) Opened();
  }

  bool started() const { return child_ > 0; }

  // Waits for the child: true when its open returned, so that someone
  // opened the FIFO; false when the alarm ended it still waiting.
  bool Opened() {
    if (!reaped_) Ended(0);
    return !(WIFSIGNALED(status_) && WTERMSIG(status_) == SIGALRM);
  }

 private:
  static constexpr unsigned kSecondsToWait = 2;

  // What the kernel says the child sleeps in: a FIFO open waiting for its
  // other end.
  bool WaitsForPartner() const {
    std::ifstream wchan("/proc/" + std::to_string(child_) + "/wchan");
    std::string where;
    return std::getline(wchan, where) && where == "wait_for_partner";
  }

  // Reaps the child if it has ended (or, with options 0, once it ends).
  bool Ended(int options) {
    pid_t got;
    while ((got = waitpid(child_, &status_, options)) < 0 && errno == EINTR) {
    }
    reaped_ = got == child_;
    return reaped_;
  }

  const pid_t child_;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace vdk_test
