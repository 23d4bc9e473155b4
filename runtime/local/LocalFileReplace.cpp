#include "runtime/local/LocalFileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "runtime/local/LocalFileOpen.h"

namespace vos_local {

ssize_t FileReplaceCalls::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int FileReplaceCalls::Sync(int fd) { return ::fsync(fd); }
int FileReplaceCalls::Truncate(int fd) { return ::ftruncate(fd, 0); }
int FileReplaceCalls::Rename(int folder, const char* from, const char* to, unsigned flags) {
  return ::renameat2(folder, from, folder, to, flags);
}

namespace {

constexpr int kMostLinks = 40;  // the kernel's own limit on the links of one path
constexpr int kTemporaryNameTries = 16;  // another process may hold a name already

// The folder part of a path: "." for a bare name, "/" for a name at the root.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool ReadLink(const std::string& path, std::string* target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) < buffer.size()) {
      target->assign(buffer.data(), static_cast<size_t>(length));
      return !target->empty();
    }
    buffer.resize(buffer.size() * 2);
  }
}

// The path with its symbolic links followed, each relative one from the
// folder holding it, until it names something else or nothing at all.
bool FollowLinks(std::string path, std::string* resolved) {
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info {};
    const bool found = ::lstat(path.c_str(), &info) == 0;
    if (!found && errno != ENOENT) return false;
    if (found && !S_ISLNK(info.st_mode) && !S_ISREG(info.st_mode)) {  // refused before anything opens it
      errno = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
      return false;
    }
    if (!found || !S_ISLNK(info.st_mode)) {  // nothing there is a file to make
      *resolved = std::move(path);
      return true;
    }
    std::string target;
    if (!ReadLink(path, &target)) return false;
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  errno = ELOOP;
  return false;
}

// The folder, readable when it can be so that it can be synced; otherwise
// a bare reference, enough to create and rename in.
ScopedFd OpenFolder(const std::string& path) {
  ScopedFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) folder.reset(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return folder;
}

// Keeps errno across clean-up after a failure, so the first cause is what
// the caller sees.
class KeepErrno {
 public:
  KeepErrno() : saved_(errno) {}
  ~KeepErrno() { errno = saved_; }

 private:
  int saved_;
};

bool WriteAll(int fd, std::string_view bytes, FileReplaceCalls& calls) {
  while (!bytes.empty()) {
    const ssize_t written = calls.Write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Gives the new file the old one's owner, group and mode (owner first: a
// change of owner clears the set-user and set-group bits). False when any
// of them could not be given whole, the kernel having refused or quietly
// dropped a bit.
bool GiveAttributes(int fd, const struct stat& old) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
    return false;
  if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fstat(fd, &now) != 0) return false;
  return now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == (old.st_mode & 07777);
}

// kNameTaken: a file came to the name after it was found free.
enum class Outcome { kReplaced, kFailed, kCannotTakeItsPlace, kNameTaken };

// A new file in the folder, under a short name of its own that fits wherever
// the target's name fits; invalid when none could be made. Created by the
// open alone (O_EXCL: a regular file of its own), so that no later step can
// fail and leave it behind.
ScopedFd CreateBeside(int folder, mode_t mode, std::string* name) {
  static std::atomic<unsigned long> counter{0};
  ScopedFd file;
  for (int tries = 0; tries < kTemporaryNameTries && !file.valid(); ++tries) {
    *name = ".vdk-save-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    file = OpenRegularFileAt(folder, name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (!file.valid() && errno != EEXIST) break;
  }
  return file;
}

// Writes the bytes to a new file beside `name`, gives it the attributes of
// `old` (null when there is no old file, and then nothing may take the name
// meanwhile) and renames it over `name`.
Outcome WriteBesideAndRename(int folder, const std::string& name, std::string_view bytes, const struct stat* old,
                             FileReplaceCalls& calls) {
  std::string temporary;
  // Only its owner may read the new file until it has the old one's mode.
  ScopedFd file = CreateBeside(folder, old ? 0600 : 0644, &temporary);
  if (!file.valid())
    return old && (errno == EACCES || errno == EPERM) ? Outcome::kCannotTakeItsPlace : Outcome::kFailed;
  Outcome outcome = Outcome::kFailed;
  if (old && !GiveAttributes(file.get(), *old)) {
    outcome = Outcome::kCannotTakeItsPlace;
  } else if (WriteAll(file.get(), bytes, calls) && calls.Sync(file.get()) == 0) {
    if (calls.Rename(folder, temporary.c_str(), name.c_str(), old ? 0 : RENAME_NOREPLACE) == 0) {
      // Best effort: the new bytes are durable and in place; a folder that
      // cannot be synced only leaves the rename's durability to the file
      // system's own schedule.
      calls.Sync(folder);
      return Outcome::kReplaced;
    }
    if (!old && errno == EEXIST) outcome = Outcome::kNameTaken;
  }
  const KeepErrno keep;
  ::unlinkat(folder, temporary.c_str(), 0);
  return outcome;
}

// Writes the bytes over the open file's own.
bool WriteInPlace(int file, std::string_view bytes, FileReplaceCalls& calls) {
  return calls.Truncate(file) == 0 && WriteAll(file, bytes, calls) && calls.Sync(file) == 0;
}

// Gives the regular file that `reference` designates the bytes: by a new
// file renamed over it where that file can take its place whole, else in
// place.
bool ReplaceExisting(int folder, const std::string& name, int reference, const struct stat& old,
                     std::string_view bytes, FileReplaceCalls& calls) {
  // A file this process may not write is not replaced either, whatever its
  // folder allows (as an editor would refuse). Asked, not opened: a running
  // program's file may not be opened for writing, yet may be replaced.
  if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) return false;
  if (old.st_nlink == 1) {
    const Outcome outcome = WriteBesideAndRename(folder, name, bytes, &old, calls);
    if (outcome != Outcome::kCannotTakeItsPlace) return outcome == Outcome::kReplaced;
  }
  const ScopedFd file = ReopenRegularFile(reference, old, O_WRONLY);
  return file.valid() && WriteInPlace(file.get(), bytes, calls);
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes, FileReplaceCalls& calls) {
  std::string resolved;
  if (path.empty() || !FollowLinks(path, &resolved)) return false;
  const std::string name = resolved.substr(resolved.rfind('/') + 1);
  if (name.empty() || name == "." || name == "..") {
    errno = EISDIR;
    return false;
  }
  const ScopedFd folder = OpenFolder(FolderOf(resolved));
  if (!folder.valid()) return false;
  // Twice at most: a file that comes to a free name while the new one is
  // written is then replaced as any existing file.
  for (int look = 0; look < 2; ++look) {
    struct stat old {};
    const ScopedFd reference = OpenRegularFileReferenceAt(folder.get(), name.c_str(), O_NOFOLLOW, &old);
    if (reference.valid()) return ReplaceExisting(folder.get(), name, reference.get(), old, bytes, calls);
    if (errno != ENOENT) return false;
    const Outcome outcome = WriteBesideAndRename(folder.get(), name, bytes, nullptr, calls);
    if (outcome != Outcome::kNameTaken) return outcome == Outcome::kReplaced;
  }
  errno = EEXIST;
  return false;
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
  FileReplaceCalls calls;
  return ReplaceFileContents(path, bytes, calls);
}

}  // namespace vos_local
