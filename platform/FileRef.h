// File references that keep designating an object after it is renamed or
// moved within its volume, and the File Manager operations built on them.
//
// An FSRef holds an O_PATH descriptor of the object (opened without following
// a symbolic link, so a link is designated as the link itself) together with
// the folder and the name it was last seen under. Operations on the object's
// name first check that the name still designates the same object (device and
// node number); when the object was renamed or moved behind our back, they
// find its new place from the descriptor, or fail: they never act on another
// object that took the old name.
//
// Every operation returns a File Manager result code (noErr on success). On
// failure errno holds the cause as the failing system call reported it (EXDEV
// for a different volume, EINVAL for a bad parameter, ESTALE for an object
// that can no longer be found), so callers can report it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MacTypes.h"
#include "platform/ScopedDescriptor.h"

// Where the search for a free temporary name starts (any value serves); the
// names tried are its 8 upper-case hex digits, then those of the next values.
inline constexpr std::uint32_t kTemporaryNameSeed = 0x5A3C0000u;

// What the catalog says about an object (from fstat; links not followed).
struct FSCatalogInfo {
  dev_t volume = 0;
  ino_t node = 0;
  mode_t mode = 0;  // type and permission bits
  nlink_t linkCount = 0;
  off_t size = 0;
  uid_t owner = 0;

  bool isFolder() const;
  bool isRegularFile() const;
  bool isSymbolicLink() const;
};

class FSRef {
 public:
  FSRef() = default;  // designates nothing

  bool valid() const { return object_ != nullptr; }
  // The O_PATH descriptor of the object, or -1. Lent, not owned.
  int descriptor() const { return object_ ? object_->get() : -1; }
  // The name the object was last seen under.
  const std::string& name() const { return name_; }

 private:
  friend struct FSRefAccess;

  std::shared_ptr<const ScopedDescriptor> object_;
  std::shared_ptr<const ScopedDescriptor> parent_;  // O_PATH descriptor of the folder
  std::string name_;
  // What the object is, read once when it was pinned: an open descriptor
  // keeps designating the same device, node and type for its whole life.
  dev_t volume_ = 0;
  ino_t node_ = 0;
  mode_t type_ = 0;  // the S_IFMT bits of its mode
};

// Makes a reference to the object at `path` (at most 1023 bytes). The last
// component is not followed when it is a symbolic link; the components before
// it are trusted and resolved normally. `isFolder` (may be null) tells whether
// the object is a real folder.
OSErr FSPathMakeRef(const char* path, FSRef* ref, bool* isFolder);
// The same with the Mac's parameter types (UTF-8 bytes, a Boolean).
inline OSErr FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) {
  bool isFolder = false;
  const OSErr result = FSPathMakeRef(reinterpret_cast<const char*>(path), ref, &isFolder);
  if (isDirectory) *isDirectory = isFolder;
  return result;
}

// Makes a reference to the entry `name` (bytes, no '/') of `folder`, without
// following a link.
OSErr FSMakeRefAt(const FSRef& folder, const char* name, FSRef* ref, bool* isFolder);

// Whether the entry `name` of `folder` still designates the object `ref` was
// made for; if so, `info` receives that entry's catalog information as of
// this look (links not followed).
bool FSRefStillNamedAt(const FSRef& folder, const char* name, const FSRef& ref, FSCatalogInfo* info);

// Looks up the UTF-16 name in `folder`; fnfErr when nothing has that name.
OSErr FSMakeFSRefUnicode(const FSRef& folder, std::size_t nameLength, const UniChar* name,
                         TextEncoding textEncodingHint, FSRef* newRef);

OSErr FSGetCatalogInfo(const FSRef& ref, FSCatalogInfo* info);

// Moves the object into `destDirectory` under its own name. Fails with
// dupFNErr when that name is taken there; diffVolErr across volumes.
// Atomic. `newRef` may be `ref` itself.
OSErr FSMoveObject(const FSRef& ref, const FSRef& destDirectory, FSRef* newRef);

// Moves the object into `destDirectory` under its own name, replacing a file
// or link of that name there in one atomic rename: at every moment that name
// designates either the old or the new object. Never replaces a folder
// (notAFileErr); diffVolErr across volumes. `newRef` may be `ref` itself.
OSErr FSMoveObjectReplacing(const FSRef& ref, const FSRef& destDirectory, FSRef* newRef);

// Renames the object within its folder; dupFNErr when the name is taken.
// The encoding hint is kept by the caller only: names here are UTF-8 bytes.
OSErr FSRenameUnicode(const FSRef& ref, std::size_t nameLength, const UniChar* name,
                      TextEncoding textEncodingHint, FSRef* newRef);

// Moves the object into `destDirectory` and, when `name` is given, renames it
// there. The renaming form passes through an 8-hex-digit temporary name free
// in both folders, and undoes its steps when one fails, so the object ends
// either where it was under its old name or in `destDirectory` under `name`.
// paramErr when `newRef` is null (nothing touched), diffVolErr across volumes.
OSErr FSMoveRenameObjectUnicode(const FSRef& ref, const FSRef& destDirectory,
                                std::size_t nameLength, const UniChar* name,
                                TextEncoding textEncodingHint, FSRef* newRef);

// Deletes a file, a link (not its target) or an empty folder.
OSErr FSDeleteObject(const FSRef& ref);

// Deletes the entry `name` of `folder` as FSDeleteObject does; a link there is
// removed itself, never followed.
OSErr FSDeleteObjectAt(const FSRef& folder, const char* name);

// Creates the folder `name` in `folder` with exactly `mode` (no creation
// mask applied) and references it. dupFNErr when the name is taken.
OSErr FSCreateFolderAt(const FSRef& folder, const char* name, mode_t mode, FSRef* newRef);

// Opens a regular file for reading without blocking and without following a
// link; the descriptor designates the same object as `ref`. notAFileErr for
// anything but a regular file (FIFOs and devices are never opened).
OSErr FSOpenFileForReading(const FSRef& ref, ScopedDescriptor* file);

// The names of the folder's entries except "." and "..", in the order the
// folder returns them.
OSErr FSReadFolderEntryNames(const FSRef& folder, std::vector<std::string>* names);

// The object's current path as the kernel knows it (for messages).
std::string FSRefMakePath(const FSRef& ref);
