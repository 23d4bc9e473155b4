// The update-folder merge: moves an update tree into the product folder.
#pragma once

// Merges the folder `source` into the folder `destination`, entry by entry:
//   - a sub-folder is merged recursively, the destination folder created (0755)
//     when missing;
//   - a non-empty file replaces the destination entry of the same name by one
//     atomic rename within the volume (the old file stays until the new one is
//     in place), then gains 0711 when its type report says executable/directory;
//   - an empty file deletes the destination file of the same name and itself;
//   - a symbolic link is moved as a link, never followed or classified;
//   - a FIFO, socket or device is left where it is.
// Every update folder that ends up empty is removed, and so is a destination
// folder the update emptied (the top-level destination normally still holds
// other files and stays).
//
// Returns true when the merge finished or there was nothing to merge (source or
// destination missing or not a real folder). Returns false when a folder could
// not be created, a file could not be moved, or a path would exceed 1023 bytes;
// the merge then stops at once, leaving what was moved in place, and prints one
// line on standard error naming the step, the path and the cause.
bool MoveDirectory(const char* source, const char* destination);
