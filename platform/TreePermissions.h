// Mode and owner changes over a folder tree, safe for a privileged process in
// folders that other users can write to:
//   - no symbolic link is ever followed, at the top or during the walk;
//   - everything is changed through a descriptor of the object that was
//     checked, so swapping a name for a link between check and change is
//     harmless;
//   - a regular file with other hard links is left alone (the change would
//     reach the same file elsewhere), and so are links, devices, FIFOs and
//     sockets;
//   - the walk stops descending at kDeepestTreeLevel.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/ScopedDescriptor.h"

inline constexpr int kDeepestTreeLevel = 256;

// Opens a folder that only privileged users can change (a system folder, a
// resolved product folder); links in its path are followed.
ScopedDescriptor OpenTrustedDirectory(const char* path);

// Opens the folder `relativePath` below the folder `parentFd`, one component at
// a time, each opened without following a symbolic link: invalid when any
// component is missing, a link or not a folder.
ScopedDescriptor OpenDirectoryBelow(int parentFd, const std::string& relativePath);

// As OpenDirectoryBelow, creating missing components with `mode` (subject to
// the file-creation mask) and handing each one created to owner:group.
ScopedDescriptor OpenOrCreateDirectoryBelow(int parentFd, const std::string& relativePath,
                                            mode_t mode, uid_t owner, gid_t group);

// A mode change: either the exact bits ("777") or bits added to each object's
// current mode ("a+w").
struct ModeChange {
  mode_t bits;
  bool addToCurrent;
};

// Changes the mode of the folder `directoryFd` and, when recursive, of each
// folder and regular file below it. Returns false when any change failed (the
// walk still goes on).
bool ChangeModeOfTree(int directoryFd, ModeChange change, bool recursive);

// Changes the owning user (the group stays) of the folder `directoryFd` and,
// when recursive, of each folder and regular file below it. Returns false when
// any change failed (the walk still goes on).
bool ChangeOwnerOfTree(int directoryFd, uid_t owner, bool recursive);
