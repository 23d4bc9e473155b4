// Opening files the runtime reads or writes: only regular files, and never
// in a way that can stall (a FIFO with no writer, a terminal) or leak the
// descriptor into a program this process starts.
#pragma once

#include <sys/stat.h>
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
// and, when they create, `mode`. Only a regular file is ever opened: the
// name is first taken as a bare reference (O_PATH, which opens nothing),
// asked what it is, and only a regular file is then opened for real through
// that reference, so that neither a FIFO nor a device is ever opened, read
// or written (opening a device has effects of its own: a watchdog arms, a
// tape rewinds). A folder is refused with EISDIR, a symbolic link under
// O_NOFOLLOW with ELOOP, anything else with ENXIO. With O_CREAT and no file
// there, the file is created by the open itself (with O_EXCL nothing that
// already is at the name is touched; without it only something put there
// in between could be other than a new file, and is refused after the
// open). The open does not block and takes no controlling terminal; the
// descriptor closes on exec and blocks as usual. Invalid (errno set) on
// failure. An interrupted open is retried. Needs /proc (ENOENT without it).
//
// platform/GuardedFile.cpp opens the same way for its own reads: the
// runtime depends on nothing, so neither can call the other; keep the two
// alike.
ScopedFd OpenRegularFileAt(int folder, const char* name, int flags, mode_t mode = 0);

// The bare reference (O_PATH) to the regular file at `name`, its status in
// *info: the first step of OpenRegularFileAt, for a caller that decides
// from the status how to open it. `flags` may hold O_NOFOLLOW. Errors as
// OpenRegularFileAt's.
ScopedFd OpenRegularFileReferenceAt(int folder, const char* name, int flags, struct stat* info);

// Opens the file a reference from OpenRegularFileReferenceAt designates,
// with `flags` (neither O_CREAT nor O_NOFOLLOW), and checks that it is the
// node `info` describes.
ScopedFd ReopenRegularFile(int reference, const struct stat& info, int flags);

}  // namespace vos_local
