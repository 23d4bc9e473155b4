#include "runtime/local/LocalFileOpen.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

namespace vos_local {

namespace {

constexpr int kAlwaysFlags = O_NOCTTY | O_CLOEXEC;

ScopedFd OpenRetrying(int folder, const char* name, int flags, mode_t mode) {
  ScopedFd file;
  do {
    file.reset(::openat(folder, name, flags, mode));
  } while (!file.valid() && errno == EINTR);
  return file;
}

// The errno that refuses a node of this kind.
int RefusalOf(mode_t kind) {
  if (S_ISDIR(kind)) return EISDIR;
  return S_ISLNK(kind) ? ELOOP : ENXIO;
}

// The open(2) flags for the real open through a reference. Non-blocking
// still: the node is the regular file asked about, which ignores it, and
// nothing else may ever hold the open up.
int WithoutReferenceFlags(int flags) { return (flags & ~(O_CREAT | O_EXCL | O_NOFOLLOW)) | O_NONBLOCK | kAlwaysFlags; }

// Gives back the usual blocking behaviour once the file is known regular.
bool MakeBlocking(int fd) {
  const int status = ::fcntl(fd, F_GETFL);
  return status >= 0 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0;
}

bool SameNode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The file created by an open with O_CREAT because nothing was at the name.
ScopedFd CreateAt(int folder, const char* name, int flags, mode_t mode) {
  if (flags & O_EXCL) {
    // A new node of this process's own making: a regular file, nothing to ask.
    return OpenRetrying(folder, name, flags | kAlwaysFlags, mode);
  }
  ScopedFd file = OpenRetrying(folder, name, flags | O_NONBLOCK | kAlwaysFlags, mode);
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0) return ScopedFd();
  if (!S_ISREG(info.st_mode)) {
    errno = RefusalOf(info.st_mode);
    return ScopedFd();
  }
  return MakeBlocking(file.get()) ? std::move(file) : ScopedFd();
}

}  // namespace

ScopedFd OpenRegularFileReferenceAt(int folder, const char* name, int flags, struct stat* info) {
  ScopedFd reference = OpenRetrying(folder, name, O_PATH | O_CLOEXEC | (flags & O_NOFOLLOW), 0);
  if (!reference.valid() || ::fstat(reference.get(), info) != 0) return ScopedFd();
  if (!S_ISREG(info->st_mode)) {
    errno = RefusalOf(info->st_mode);
    return ScopedFd();
  }
  return reference;
}

ScopedFd ReopenRegularFile(int reference, const struct stat& info, int flags) {
  const std::string self = "/proc/self/fd/" + std::to_string(reference);
  ScopedFd file = OpenRetrying(AT_FDCWD, self.c_str(), WithoutReferenceFlags(flags), 0);
  struct stat opened {};
  if (!file.valid() || ::fstat(file.get(), &opened) != 0) return ScopedFd();
  if (!SameNode(opened, info)) {
    errno = ENXIO;
    return ScopedFd();
  }
  return MakeBlocking(file.get()) ? std::move(file) : ScopedFd();
}

ScopedFd OpenRegularFileAt(int folder, const char* name, int flags, mode_t mode) {
  if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) return CreateAt(folder, name, flags, mode);
  struct stat info {};
  const ScopedFd reference = OpenRegularFileReferenceAt(folder, name, flags, &info);
  if (!reference.valid()) {
    return errno == ENOENT && (flags & O_CREAT) ? CreateAt(folder, name, flags, mode) : ScopedFd();
  }
  return ReopenRegularFile(reference.get(), info, flags);
}

}  // namespace vos_local
