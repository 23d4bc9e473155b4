// Mode and owner changes over a folder tree, safe for a privileged process in
// folders that other users can write to:
//   - no symbolic link is ever followed, at the top or during the walk;
//   - everything is changed through a descriptor of the object that was
//     checked, so swapping a name for a link between check and change is
//     harmless;
//   - a regular file is changed only when, after it was pinned, its name in
//     the walked folder still designated it and it had no other name: a file
//     with other hard links is left alone (the change would reach the same
//     file elsewhere), and so are links, devices, FIFOs and sockets;
//   - the walk stops descending at kDeepestTreeLevel.
#pragma once

#include <sys/stat.h>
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

// Whether the entry `name` of the folder `folderFd` designates the object
// open as `objectFd` (any descriptor, O_PATH too) and that object has no
// other name, both read in one look at the name. If so, at that moment the
// object was a file of that folder only, and a privileged change may act on
// `objectFd`: a file linked in from elsewhere always keeps its name there,
// whereas the link count on a descriptor alone also reads 1 once a planted
// link is gone. `status` receives the object's status of that look.
bool IsOnlyNameOf(int folderFd, const char* name, int objectFd, struct stat* status);
// The same for an object whose status `object` was read from its descriptor
// (its device and node, which never change while it is open, are all that is
// used of it).
bool IsOnlyNameOfObject(int folderFd, const char* name, const struct stat& object, struct stat* status);

// A mode change: either the exact bits ("777") or bits added to each object's
// current mode ("a+w").
struct ModeChange {
  mode_t bits;
  bool addToCurrent;
};

// Changes the mode of the folder `directoryFd` and, when recursive, of each
// folder and regular file below it (a folder's files on several threads).
// Returns false when any change failed (the walk still goes on).
bool ChangeModeOfTree(int directoryFd, ModeChange change, bool recursive);

// Changes the owning user (the group stays) of the folder `directoryFd` and,
// when recursive, of each folder and regular file below it. Returns false when
// any change failed (the walk still goes on).
bool ChangeOwnerOfTree(int directoryFd, uid_t owner, bool recursive);
