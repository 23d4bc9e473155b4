#include "platform/TreePermissions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/DirectoryListing.h"
#include "platform/FaultPoints.h"
#include "platform/ParallelWork.h"

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr std::size_t kVisitThreads = 8;

// Applies a change to one checked object through its descriptor, which is an
// O_PATH one when `pathOnly`.
using ObjectChange = std::function<bool(int fd, bool pathOnly, const struct stat& status)>;

bool WalkBelow(int directoryFd, const ObjectChange& change, int level);

// Visits one entry of a folder being walked. The entry is pinned with an O_PATH
// descriptor first, so what is checked is what gets changed.
bool VisitEntry(int directoryFd, const char* name, const ObjectChange& change, int level) {
  ScopedDescriptor pinned(openat(directoryFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  ReachFaultPoint(FaultPoint::kEntryPinned, name);
  struct stat status {};
  if (!pinned.valid() || fstat(pinned.get(), &status) != 0) return false;
  if (S_ISREG(status.st_mode)) {
    if (status.st_nlink != 1) return true;  // shared with a file elsewhere: left alone
    // The name may have been a planted link removed since the pin.
    struct stat checked {};
    return IsOnlyNameOfObject(directoryFd, name, status, &checked) && change(pinned.get(), true, checked);
  }
  if (!S_ISDIR(status.st_mode)) return true;  // links and special files stay as they are
  // A folder is walked through a readable descriptor: reopen it by name (still
  // without following) and make sure it is the folder that was pinned.
  ScopedDescriptor folder(openat(directoryFd, name, kDirectoryFlags));
  struct stat reopened {};
  if (!folder.valid() || fstat(folder.get(), &reopened) != 0 ||
      reopened.st_ino != status.st_ino || reopened.st_dev != status.st_dev) {
    return false;
  }
  bool changed = change(folder.get(), false, reopened);
  return WalkBelow(folder.get(), change, level + 1) && changed;
}

// Files are visited on several threads (each visit is a handful of system
// calls on its own entry), folders one after the other, so that the walks
// below never start threads of their own on top of these.
bool WalkBelow(int directoryFd, const ObjectChange& change, int level) {
  if (level >= kDeepestTreeLevel) return false;
  ScopedDirectory directory = ListDirectory(directoryFd);
  if (!directory) return false;
  std::vector<std::string> files, folders;
  while (dirent* entry = readdir(directory.get())) {
    if (IsDotOrDotDot(entry->d_name)) continue;
    // An entry of unknown type is visited as a folder: the visit finds out.
    (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN ? folders : files).emplace_back(entry->d_name);
  }
  const int listed = dirfd(directory.get());
  std::atomic<bool> allChanged{true};
  ForEachIndexInParallel(files.size(), kVisitThreads, [&](std::size_t i) {
    if (!VisitEntry(listed, files[i].c_str(), change, level)) allChanged = false;
  });
  for (const std::string& name : folders) {
    if (!VisitEntry(listed, name.c_str(), change, level)) allChanged = false;
  }
  return allChanged;
}

bool ChangeTree(int directoryFd, const ObjectChange& change, bool recursive) {
  struct stat status {};
  if (fstat(directoryFd, &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  bool changed = change(directoryFd, false, status);
  if (!recursive) return changed;
  return WalkBelow(directoryFd, change, 0) && changed;
}

// fchmodat2, which takes the empty path on an O_PATH descriptor; the C
// library has no wrapper for it yet. Its number is the same on every
// architecture.
#ifdef SYS_fchmodat2
constexpr long kChangeModeAtCall = SYS_fchmodat2;
#else
constexpr long kChangeModeAtCall = 452;
#endif

// Sets the mode through the descriptor. An O_PATH descriptor does not take
// fchmod: fchmodat2 on the empty path changes the object itself. When it
// fails for whatever reason (an old kernel, or a system-call filter that
// answers an unknown call with EPERM or EOPNOTSUPP), the descriptor's
// /proc/self/fd entry designates exactly the pinned object, and a real
// refusal repeats there.
bool SetModeThrough(int fd, bool pathOnly, mode_t mode) {
  if (!pathOnly) {
    if (fchmod(fd, mode) == 0) return true;
    if (errno != EBADF) return false;
  }
  if (syscall(kChangeModeAtCall, fd, "", mode, AT_EMPTY_PATH) == 0) return true;
  std::string designation = "/proc/self/fd/" + std::to_string(fd);
  return chmod(designation.c_str(), mode) == 0;
}

ScopedDescriptor OpenComponents(int parentFd, const std::string& relativePath,
                                const std::function<bool(int parent, const std::string& name)>& onMissing) {
  ScopedDescriptor current(fcntl(parentFd, F_DUPFD_CLOEXEC, 0));
  size_t start = 0;
  while (current.valid() && start < relativePath.size()) {
    size_t end = relativePath.find('/', start);
    if (end == std::string::npos) end = relativePath.size();
    std::string name = relativePath.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") return ScopedDescriptor();  // never climb out of the parent
    int next = openat(current.get(), name.c_str(), kDirectoryFlags);
    if (next < 0 && errno == ENOENT && onMissing && onMissing(current.get(), name)) {
      next = openat(current.get(), name.c_str(), kDirectoryFlags);
    }
    current.reset(next);
  }
  return current;
}

}  // namespace

bool IsOnlyNameOf(int folderFd, const char* name, int objectFd, struct stat* status) {
  struct stat object {};
  return fstatat(objectFd, "", &object, AT_EMPTY_PATH) == 0 && IsOnlyNameOfObject(folderFd, name, object, status);
}

bool IsOnlyNameOfObject(int folderFd, const char* name, const struct stat& object, struct stat* status) {
  struct stat named {};
  if (fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (named.st_dev != object.st_dev || named.st_ino != object.st_ino || named.st_nlink != 1) return false;
  *status = named;
  return true;
}

ScopedDescriptor OpenTrustedDirectory(const char* path) {
  return ScopedDescriptor(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

ScopedDescriptor OpenDirectoryBelow(int parentFd, const std::string& relativePath) {
  return OpenComponents(parentFd, relativePath, nullptr);
}

ScopedDescriptor OpenOrCreateDirectoryBelow(int parentFd, const std::string& relativePath,
                                            mode_t mode, uid_t owner, gid_t group) {
  return OpenComponents(parentFd, relativePath, [&](int parent, const std::string& name) {
    if (mkdirat(parent, name.c_str(), mode) != 0) return errno == EEXIST;
    ScopedDescriptor created(openat(parent, name.c_str(), kDirectoryFlags));
    return created.valid() && fchown(created.get(), owner, group) == 0;
  });
}

bool ChangeModeOfTree(int directoryFd, ModeChange change, bool recursive) {
  return ChangeTree(
      directoryFd,
      [change](int fd, bool pathOnly, const struct stat& status) {
        mode_t mode = change.addToCurrent ? ((status.st_mode & 07777) | change.bits) : change.bits;
        return SetModeThrough(fd, pathOnly, mode);
      },
      recursive);
}

bool ChangeOwnerOfTree(int directoryFd, uid_t owner, bool recursive) {
  return ChangeTree(
      directoryFd,
      [owner](int fd, bool, const struct stat&) {
        return fchownat(fd, "", owner, static_cast<gid_t>(-1), AT_EMPTY_PATH) == 0;
      },
      recursive);
}
