#include "platform/GuardedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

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

// The regular file at `path`, opened for reading, with its status; nothing
// else is ever opened. The name is first taken as a bare reference (O_PATH,
// which opens nothing: opening a device has effects of its own, a watchdog
// arms, a tape rewinds), asked what it is, and only a regular file is then
// opened through that reference and checked to be the same node. Non-
// blocking and without a controlling terminal all the same, so that nothing
// can hold the open up.
//
// The runtime's own open (runtime/local/LocalFileOpen.cpp) does the same:
// the runtime depends on nothing, so neither can call the other; keep the
// two alike.
ScopedDescriptor OpenRegularFile(const char* path, GuardedFileLink link, struct stat* status) {
  const int follow = link == GuardedFileLink::kRefuse ? O_NOFOLLOW : 0;
  const ScopedDescriptor reference(open(path, O_PATH | O_CLOEXEC | follow));
  if (!reference.valid() || fstat(reference.get(), status) != 0 || !S_ISREG(status->st_mode)) {
    return ScopedDescriptor();
  }
  const std::string self = "/proc/self/fd/" + std::to_string(reference.get());
  ScopedDescriptor file(open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat opened {};
  if (!file.valid() || fstat(file.get(), &opened) != 0 || opened.st_dev != status->st_dev ||
      opened.st_ino != status->st_ino) {
    return ScopedDescriptor();
  }
  return file;
}

}  // namespace

bool ReadGuardedFile(const char* path, size_t largestBytes, GuardedFileLink link, std::string* contents) {
  contents->clear();
  if (!path) return false;
  struct stat status {};
  const ScopedDescriptor fd = OpenRegularFile(path, link, &status);
  if (!fd.valid() || status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > largestBytes) {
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
