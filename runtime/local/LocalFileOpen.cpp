#include "runtime/local/LocalFileOpen.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace vos_local {

ScopedFd OpenRegularFileAt(int folder, const char* name, int flags, mode_t mode) {
  ScopedFd file;
  do {
    file.reset(::openat(folder, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
  } while (!file.valid() && errno == EINTR);
  if (!file.valid()) return file;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return ScopedFd();
  if (!S_ISREG(info.st_mode)) {
    file.reset();
    errno = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
    return file;
  }
  const int status = ::fcntl(file.get(), F_GETFL);
  if (status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return ScopedFd();
  return file;
}

}  // namespace vos_local
