// The update-folder merge: moves an update tree into the product folder.
#pragma once

// Merges the folder `source` into the folder `destination`, entry by entry:
//   - a sub-folder is merged recursively, the destination folder created (0755)
//     when missing;
//   - a non-empty file replaces the destination entry of the same name (a file,
//     a link, or an empty folder, which is removed first) by one atomic rename
//     within the volume, so the old file stays until the new one is in place;
//     it gains 0711, before the move, when the type report of its contents says
//     "executable" or "directory";
//   - an empty file deletes the destination entry of the same name (a file, a
//     link, or an empty folder) and then itself;
//   - a symbolic link is moved as a link, never followed or classified;
//   - a FIFO, socket or device is left where it is.
// No symbolic link is followed in either tree: entries are reached relative to
// the descriptors of their folders, and a destination sub-folder replaced by a
// link is not entered (the update sub-folder stays). Every update folder that
// ends up empty is removed, and so is a destination
// folder the update emptied (the top-level destination normally still holds
// other files and stays).
//
// Returns true when the merge finished or there was nothing to merge (source or
// destination missing or not a real folder). Returns false when a folder could
// not be created, a file could not be moved, or a path would exceed 1023 bytes;
// the merge then stops at once, leaving what was moved in place, and prints one
// line on standard error naming the step, the path and the cause.
bool MoveDirectory(const char* source, const char* destination);
