// Reading a folder's entries, with the stream closed when it goes out of scope.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include "platform/ScopedDescriptor.h"

struct DirectoryCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

using ScopedDirectory = std::unique_ptr<DIR, DirectoryCloser>;

// The two entries every folder lists for itself and its parent.
inline bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Whether the entry `name` of the folder open as `directoryFd` is a real
// folder: a link is not followed, so a link to a folder does not count.
inline bool IsRealFolderAt(int directoryFd, const char* name) {
  struct stat status {};
  return fstatat(directoryFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

// The same test for an entry just read from `directory`, answered from the
// type the folder reports when it reports one.
inline bool IsRealFolderEntry(DIR* directory, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  return IsRealFolderAt(dirfd(directory), entry.d_name);
}

// Lists the folder at `path` (links in the path are followed); null when it
// cannot be read.
inline ScopedDirectory ListDirectory(const char* path) { return ScopedDirectory(opendir(path)); }

// Lists the folder open as `directoryFd` from its start, through a copy of the
// descriptor (the caller keeps its own); null when it cannot be read.
inline ScopedDirectory ListDirectory(int directoryFd) {
  ScopedDescriptor copy(fcntl(directoryFd, F_DUPFD_CLOEXEC, 0));
  if (!copy.valid()) return nullptr;
  ScopedDirectory directory(fdopendir(copy.get()));
  if (!directory) return nullptr;
  copy.release();  // now owned by the stream
  rewinddir(directory.get());  // the copy shares the caller's read position
  return directory;
}
