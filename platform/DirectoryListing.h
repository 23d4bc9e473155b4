// Reading a folder's entries, with the stream closed when it goes out of scope.
#pragma once

#include <dirent.h>
#include <fcntl.h>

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
