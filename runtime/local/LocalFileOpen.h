// Opening files the runtime reads or writes: only regular files, and never
// in a way that can stall (a FIFO with no writer, a terminal) or leak the
// descriptor into a program this process starts.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <utility>

namespace vos_local {

// Owns one descriptor and closes it when it goes out of scope.
class ScopedFd {
 public:
  ScopedFd() = default;
  explicit ScopedFd(int fd) : fd_(fd) {}
  ScopedFd(ScopedFd&& other) noexcept : fd_(other.release()) {}
  ScopedFd& operator=(ScopedFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  ~ScopedFd() { reset(); }

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    const int old = std::exchange(fd_, fd);
    if (old >= 0) ::close(old);
  }

 private:
  int fd_ = -1;
};

// Opens `name` relative to the folder descriptor `folder` (AT_FDCWD for the
// working folder, where `name` may be any path) with the open(2) `flags`
// and, when they create, `mode`. The open itself does not block
// (O_NONBLOCK) and takes no controlling terminal; the descriptor closes on
// exec. Anything but a regular file is refused after the open (EISDIR for a
// folder, ENXIO otherwise), so that neither a FIFO nor a device is ever
// read or written. The descriptor returned blocks as usual. Invalid (errno
// set) on failure. An interrupted open is retried.
ScopedFd OpenRegularFileAt(int folder, const char* name, int flags, mode_t mode = 0);

}  // namespace vos_local
