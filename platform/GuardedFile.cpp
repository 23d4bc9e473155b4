#include "platform/GuardedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/ScopedDescriptor.h"

namespace {

// Reads up to contents->size() bytes; shortens *contents to what arrived.
bool ReadAll(int fd, std::string* contents) {
  size_t done = 0;
  while (done < contents->size()) {
    const ssize_t got = read(fd, contents->data() + done, contents->size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  contents->resize(done);
  return true;
}

}  // namespace

bool ReadGuardedFile(const char* path, size_t largestBytes, GuardedFileLink link, std::string* contents) {
  contents->clear();
  if (!path) return false;
  // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a
  // writer (regular files ignore it); O_NOCTTY: a terminal named here never
  // becomes this process's controlling terminal.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (link == GuardedFileLink::kRefuse) flags |= O_NOFOLLOW;
  ScopedDescriptor fd(open(path, flags));
  struct stat status {};
  if (!fd.valid() || fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0 ||
      static_cast<unsigned long long>(status.st_size) > largestBytes) {
    return false;
  }
  try {
    contents->resize(static_cast<size_t>(status.st_size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (ReadAll(fd.get(), contents)) return true;
  contents->clear();
  return false;
}
