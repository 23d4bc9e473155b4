/*
 * Pairs a pinned O_PATH descriptor with the folder and name the object was last seen under, and
 * builds the file operations on that pair. Operations that move, rename, delete or open an object
 * first go through FSRefAccess::Locate, which confirms that place or finds the present one, and
 * then act relative to the parent's descriptor. New references come from opening an entry and
 * reading its status from the descriptor. The renaming move is put together from the separate
 * rename and move steps, which it reverses when a later one fails.
 */
#include "platform/FileRef.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/DirectoryListing.h"
#include "platform/UnicodeText.h"

namespace {

constexpr std::size_t kMaxPathBytes = 1023;
constexpr std::size_t kTemporaryNameLength = 8;

// The path the kernel has for an open descriptor now, after any renames.
bool ReadDescriptorPath(int descriptor, std::string* path) {
  char link[32];
  snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  char target[PATH_MAX];
  // readlink adds no NUL, so the text is taken by the returned length. For a deleted object Linux
  // appends " (deleted)" to the path, so a caller must check what the path leads to before acting
  // on it.
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return false;
  path->assign(target, static_cast<std::size_t>(length));
  return true;
}

// Several causes share one code (ENOENT and ESTALE both give fnfErr), so a caller that must tell
// them apart reads errno. A cause not listed becomes ioErr.
OSErr CodeForErrno(int error) {
  switch (error) {
    case 0: return noErr;
    case ENOENT: return fnfErr;
    case ESTALE: return fnfErr;
    case EEXIST: return dupFNErr;
    case ENOTEMPTY: return fBsyErr;
    case EBUSY: return fBsyErr;
    case EXDEV: return diffVolErr;
    case EACCES: return afpAccessDenied;
    case EPERM: return afpAccessDenied;
    case EROFS: return vLckdErr;
    case EISDIR: return notAFileErr;
    case ENOTDIR: return errFSNotAFolder;
    case ENAMETOOLONG: return bdNamErr;
    case EMFILE: return tmfoErr;
    case ENFILE: return tmfoErr;
    case EINVAL: return paramErr;
    default: return ioErr;
  }
}

OSErr Fail(int error) {
  errno = error;
  return CodeForErrno(error);
}

OSErr FailFromErrno() { return CodeForErrno(errno); }

// Keeps a name to one entry of the folder it is used in: a '/' would reach into another folder,
// and "." or ".." would designate the folder itself or its parent. The length counts bytes, not
// characters.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.size() <= NAME_MAX;
}

// UTF-16 to UTF-8; false on an unpaired surrogate or a NUL unit.
bool ConvertName(std::size_t length, const UniChar* units, std::string* bytes) {
  bytes->clear();
  for (std::size_t i = 0; i < length; ++i) {
    // The name is later passed on as a C string, which a NUL would cut short: the units a, NUL, b
    // would act on the entry "a".
    if (units[i] == 0) return false;
  }
  return AppendUTF8FromUTF16(units, length, bytes);
}

OSErr ConvertPlainName(std::size_t length, const UniChar* units, std::string* bytes) {
  if (units == nullptr || length == 0) return Fail(EINVAL);
  // The plain-name test runs on the converted bytes because the limit is in bytes: 100 units that
  // take three bytes each make 300 bytes and give bdNamErr.
  if (!ConvertName(length, units, bytes) || !IsPlainName(*bytes)) {
    errno = EINVAL;
    return bdNamErr;
  }
  return noErr;
}

bool StatObject(int descriptor, struct stat* status) {
  return fstatat(descriptor, "", status, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0;
}

bool SameObject(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void FillCatalogInfo(const struct stat& status, FSCatalogInfo* info) {
  info->volume = status.st_dev;
  info->node = status.st_ino;
  info->mode = status.st_mode;
  info->linkCount = status.st_nlink;
  info->size = status.st_size;
  info->owner = status.st_uid;
}

std::shared_ptr<const ScopedDescriptor> Share(int descriptor) {
  return std::make_shared<const ScopedDescriptor>(descriptor);
}

}  // namespace

bool FSCatalogInfo::isFolder() const { return S_ISDIR(mode); }
bool FSCatalogInfo::isRegularFile() const { return S_ISREG(mode); }
bool FSCatalogInfo::isSymbolicLink() const { return S_ISLNK(mode); }

// The one place that builds and re-places references.
struct FSRefAccess {
  // A reference to the object just pinned as `object`, whose status is `status`.
  static FSRef Make(std::shared_ptr<const ScopedDescriptor> object, const struct stat& status,
                    std::shared_ptr<const ScopedDescriptor> parent, std::string name) {
    FSRef ref;
    ref.object_ = std::move(object);
    ref.volume_ = status.st_dev;
    ref.node_ = status.st_ino;
    ref.type_ = status.st_mode & S_IFMT;
    return Place(std::move(ref), std::move(parent), std::move(name));
  }
  // The object of `same`, seen in another place.
  static FSRef Make(const FSRef& same, std::shared_ptr<const ScopedDescriptor> parent, std::string name) {
    return Place(FSRef(same), std::move(parent), std::move(name));
  }
  static const std::shared_ptr<const ScopedDescriptor>& Object(const FSRef& ref) { return ref.object_; }
  static int Parent(const FSRef& ref) { return ref.parent_ ? ref.parent_->get() : -1; }
  static mode_t Type(const FSRef& ref) { return ref.type_; }
  static bool IsFolder(const FSRef& ref) { return S_ISDIR(ref.type_); }
  static dev_t Volume(const FSRef& ref) { return ref.volume_; }
  // Comparing the numbers is enough while `ref` exists: its open descriptor keeps the inode in
  // use, so its number cannot pass to a new object.
  static bool Designates(const FSRef& ref, const struct stat& status) {
    return status.st_dev == ref.volume_ && status.st_ino == ref.node_;
  }

  // Finds where the object is now. When its last known name no longer
  // designates it, asks the kernel for its current path and accepts that
  // place only after checking it holds this very object.
  static OSErr Locate(const FSRef& ref, FSRef* current) {
    if (!ref.valid() || !ref.parent_) return Fail(EINVAL);
    struct stat named;
    // The usual case costs one fstatat. A name that is gone and a name now held by another object
    // both lead to Relocate.
    if (fstatat(ref.parent_->get(), ref.name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        Designates(ref, named)) {
      *current = ref;
      return noErr;
    }
    return Relocate(ref, current);
  }

 private:
  static FSRef Place(FSRef ref, std::shared_ptr<const ScopedDescriptor> parent, std::string name) {
    ref.parent_ = std::move(parent);
    ref.name_ = std::move(name);
    return ref;
  }

  // Keeps the descriptor of `ref` and takes only the parent and name from the path the kernel
  // reports. A file pinned as a/x that another process moved to b/y comes back with parent b and
  // name y.
  static OSErr Relocate(const FSRef& ref, FSRef* current) {
    struct stat object;
    if (!StatObject(ref.descriptor(), &object)) return FailFromErrno();
    std::string path;
    if (!ReadDescriptorPath(ref.descriptor(), &path)) return Fail(ESTALE);
    FSRef found;
    if (FSPathMakeRef(path.c_str(), &found, nullptr) != noErr) return Fail(ESTALE);
    // The path may have gone out of date since it was read, or belong to a deleted object, so what
    // was opened there must match the pinned object before its place is accepted.
    if (!Designates(ref, object) || !Designates(found, object)) return Fail(ESTALE);
    *current = Make(ref, found.parent_, found.name_);
    return noErr;
  }
};

namespace {

OSErr OpenEntry(const std::shared_ptr<const ScopedDescriptor>& parent, const std::string& name,
                FSRef* ref, struct stat* status) {
  const int descriptor = openat(parent->get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return FailFromErrno();
  auto object = Share(descriptor);
  // The status is read from the descriptor, not by name, so the stored numbers belong to the
  // pinned object even if the name is replaced in between.
  if (!StatObject(descriptor, status)) return FailFromErrno();
  *ref = FSRefAccess::Make(std::move(object), *status, parent, name);
  return noErr;
}

OSErr OpenEntry(const std::shared_ptr<const ScopedDescriptor>& parent, const std::string& name,
                FSRef* ref, bool* isFolder) {
  struct stat status;
  if (OSErr error = OpenEntry(parent, name, ref, &status)) return error;
  if (isFolder) *isFolder = S_ISDIR(status.st_mode);
  return noErr;
}

// Renames the object, found at `current` just now, to `toFolder`/`toName`
// with renameat2 `flags`.
OSErr RenameLocated(const FSRef& current, const FSRef& toFolder, const std::string& toName,
                    unsigned flags, FSRef* newRef) {
  // With RENAME_NOREPLACE a taken name fails with EEXIST, hence dupFNErr; with flags 0 the entry
  // there is replaced. `newRef` is written only after success, so a failed rename leaves it as it
  // was.
  if (renameat2(FSRefAccess::Parent(current), current.name().c_str(), toFolder.descriptor(),
                toName.c_str(), flags) != 0) {
    return FailFromErrno();
  }
  *newRef = FSRefAccess::Make(current, FSRefAccess::Object(toFolder), toName);
  return noErr;
}

// Renames the located object to `toFolder`/`toName` with renameat2 `flags`.
OSErr RenameTo(const FSRef& ref, const FSRef& toFolder, const std::string& toName,
               unsigned flags, FSRef* newRef) {
  FSRef current;
  if (OSErr error = FSRefAccess::Locate(ref, &current)) return error;
  return RenameLocated(current, toFolder, toName, flags, newRef);
}

// Both volumes are known from the references: an object stays on its volume.
OSErr SameVolume(const FSRef& ref, const FSRef& folder) {
  if (!ref.valid() || !folder.valid()) return Fail(EINVAL);
  if (!FSRefAccess::IsFolder(folder)) return Fail(ENOTDIR);
  return FSRefAccess::Volume(ref) == FSRefAccess::Volume(folder) ? noErr : Fail(EXDEV);
}

void WriteTemporaryName(std::uint32_t counter, UniChar* name) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < kTemporaryNameLength; ++i) {
    // Digits are filled in from the right: for 0x5A3C0001 the low four bits put '1' at index 7,
    // and the finished name is "5A3C0001".
    name[kTemporaryNameLength - 1 - i] = static_cast<UniChar>(kDigits[counter & 0xF]);
    counter >>= 4;
  }
}

// Finds an 8-digit name that neither folder holds.
OSErr FindTemporaryName(const FSRef& folderA, const FSRef& folderB, UniChar* name) {
  std::uint32_t counter = kTemporaryNameSeed;
  for (;;) {
    WriteTemporaryName(counter, name);
    FSRef probe;
    // A lookup that succeeds means the name is taken, so the next value is tried: if either folder
    // holds 5A3C0000, the search goes on to 5A3C0001. An error other than fnfErr does not show
    // that a name is free, so it ends the search. The name is not reserved; the rename that uses
    // it must still refuse a taken one.
    OSErr found = FSMakeFSRefUnicode(folderA, kTemporaryNameLength, name, kTextEncodingUnknown, &probe);
    if (found == fnfErr) {
      found = FSMakeFSRefUnicode(folderB, kTemporaryNameLength, name, kTextEncodingUnknown, &probe);
    }
    if (found == fnfErr) return noErr;
    if (found != noErr) return found;
    ++counter;
  }
}

// The folder that holds the located object.
OSErr ParentOf(const FSRef& ref, FSRef* parent) {
  FSRef current;
  if (OSErr error = FSRefAccess::Locate(ref, &current)) return error;
  // The descriptor is duplicated so that the new reference has one of its own. That reference gets
  // no parent, so it serves as a folder to work in, while Locate refuses it with EINVAL.
  const int descriptor = fcntl(FSRefAccess::Parent(current), F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) return FailFromErrno();
  auto folder = Share(descriptor);
  struct stat status;
  if (!StatObject(descriptor, &status)) return FailFromErrno();
  *parent = FSRefAccess::Make(std::move(folder), status, nullptr, "");
  return noErr;
}

// Undo steps keep the error of the step that failed.
class SavedErrno {
 public:
  // errno is captured here, so the object must be created before the first undo call; its
  // destructor puts the value back after the last one.
  SavedErrno() : saved_(errno) {}
  ~SavedErrno() { errno = saved_; }
  SavedErrno(const SavedErrno&) = delete;
  SavedErrno& operator=(const SavedErrno&) = delete;

 private:
  int saved_;
};

// Moving a/x to b/y goes a/x, a/5A3C0000, b/5A3C0000, b/y. The detour is needed because the move
// keeps the object's name: x may be taken in b, and y may be taken in a, although y is free in b.
// Each step refuses to replace an existing entry, so a taken y shows up at the last step and the
// first two are undone.
OSErr MoveAndRename(const FSRef& ref, const FSRef& destDirectory, std::size_t nameLength,
                    const UniChar* name, TextEncoding textEncodingHint, FSRef* newRef) {
  std::string wanted;
  // Converting the final name up front refuses a bad one before the first rename, when there is
  // nothing to undo yet.
  if (OSErr error = ConvertPlainName(nameLength, name, &wanted)) return error;
  FSRef current, oldParent;
  if (OSErr error = FSRefAccess::Locate(ref, &current)) return error;
  if (OSErr error = ParentOf(current, &oldParent)) return error;
  const std::string oldName = current.name();

  UniChar temporary[kTemporaryNameLength];
  if (OSErr error = FindTemporaryName(oldParent, destDirectory, temporary)) return error;
  if (OSErr error = FSRenameUnicode(ref, kTemporaryNameLength, temporary, kTextEncodingUnknown, newRef)) {
    return error;
  }
  if (OSErr error = FSMoveObject(*newRef, destDirectory, newRef)) {
    SavedErrno keep;
    RenameTo(*newRef, oldParent, oldName, RENAME_NOREPLACE, newRef);
    return error;
  }
  // `ref` still designates the object, now under the temporary name.
  if (OSErr error = FSRenameUnicode(ref, nameLength, name, textEncodingHint, newRef)) {
    SavedErrno keep;
    // The steps are reversed in order: back to the old folder under the temporary name, then to
    // the old name there. The results of the undo calls are not looked at, and the caller gets the
    // error of the step that failed.
    FSMoveObject(ref, oldParent, newRef);
    RenameTo(ref, oldParent, oldName, RENAME_NOREPLACE, newRef);
    return error;
  }
  return noErr;
}

}  // namespace

OSErr FSPathMakeRef(const char* path, FSRef* ref, bool* isFolder) {
  if (ref == nullptr || path == nullptr || *path == '\0') return Fail(EINVAL);
  *ref = FSRef();
  if (isFolder) *isFolder = false;
  std::string text(path);
  if (text.size() > kMaxPathBytes) return Fail(ENAMETOOLONG);
  while (text.size() > 1 && text.back() == '/') text.pop_back();

  const std::size_t slash = text.rfind('/');
  // Splits the path into a folder to open and an entry to pin: "/a/b/" gives "/a" and "b", "/b"
  // gives "/" and "b", and a bare "b" gives "." and "b". Trailing slashes are already gone, so
  // "link/" designates the link, not its target.
  const std::string parentPath = slash == std::string::npos ? std::string(".")
                                 : text.substr(0, slash == 0 ? 1 : slash);
  // The root folder has no name of its own: it is "." in itself.
  const std::string name = slash == std::string::npos ? text
                           : text.size() == 1        ? std::string(".")
                                                     : text.substr(slash + 1);

  const int parent = open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return FailFromErrno();
  return OpenEntry(Share(parent), name, ref, isFolder);
}

OSErr FSMakeRefAt(const FSRef& folder, const char* name, FSRef* ref, bool* isFolder) {
  if (ref == nullptr || name == nullptr || !folder.valid()) return Fail(EINVAL);
  *ref = FSRef();
  if (isFolder) *isFolder = false;
  if (!IsPlainName(name)) {
    errno = EINVAL;
    return bdNamErr;
  }
  return OpenEntry(FSRefAccess::Object(folder), name, ref, isFolder);
}

// A failed lookup, a bad argument and a different object all give false, and `info` is then left
// untouched. On success it is filled from the same fstatat that proved the match, so identity and
// details come from one look.
bool FSRefStillNamedAt(const FSRef& folder, const char* name, const FSRef& ref, FSCatalogInfo* info) {
  if (info == nullptr || name == nullptr || !folder.valid() || !ref.valid() || !IsPlainName(name)) return false;
  struct stat named;
  if (fstatat(folder.descriptor(), name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      !FSRefAccess::Designates(ref, named)) {
    return false;
  }
  FillCatalogInfo(named, info);
  return true;
}

OSErr FSMakeFSRefUnicode(const FSRef& folder, std::size_t nameLength, const UniChar* name,
                         TextEncoding /*textEncodingHint*/, FSRef* newRef) {
  if (newRef == nullptr) return Fail(EINVAL);
  *newRef = FSRef();
  std::string bytes;
  if (OSErr error = ConvertPlainName(nameLength, name, &bytes)) return error;
  return FSMakeRefAt(folder, bytes.c_str(), newRef, nullptr);
}

OSErr FSGetCatalogInfo(const FSRef& ref, FSCatalogInfo* info) {
  if (info == nullptr || !ref.valid()) return Fail(EINVAL);
  struct stat status;
  // The pinned descriptor is asked directly, so this needs no Locate and still works after the
  // object was renamed or moved.
  if (!StatObject(ref.descriptor(), &status)) return FailFromErrno();
  FillCatalogInfo(status, info);
  return noErr;
}

OSErr FSMoveObject(const FSRef& ref, const FSRef& destDirectory, FSRef* newRef) {
  if (newRef == nullptr) return Fail(EINVAL);
  if (OSErr error = SameVolume(ref, destDirectory)) return error;
  FSRef current;
  if (OSErr error = FSRefAccess::Locate(ref, &current)) return error;
  // Already in that folder: nothing moves. A rename onto its own name would
  // otherwise find the name taken, by the object itself.
  struct stat parent, target;
  // The folders are compared by device and inode because one folder can be open under different
  // descriptors.
  if (StatObject(FSRefAccess::Parent(current), &parent) && StatObject(destDirectory.descriptor(), &target) &&
      SameObject(parent, target)) {
    *newRef = FSRefAccess::Make(current, FSRefAccess::Object(destDirectory), current.name());
    return noErr;
  }
  return RenameLocated(current, destDirectory, current.name(), RENAME_NOREPLACE, newRef);
}

OSErr FSMoveObjectReplacing(const FSRef& ref, const FSRef& destDirectory, FSRef* newRef) {
  if (newRef == nullptr) return Fail(EINVAL);
  if (OSErr error = SameVolume(ref, destDirectory)) return error;
  FSRef current;
  if (OSErr error = FSRefAccess::Locate(ref, &current)) return error;
  struct stat target;
  // A plain rename lets a folder replace an empty folder, so a folder of that name is refused
  // first. When the lookup finds nothing, the rename simply takes the free name.
  if (fstatat(destDirectory.descriptor(), current.name().c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(target.st_mode)) {
    return Fail(EISDIR);
  }
  return RenameLocated(current, destDirectory, current.name(), 0, newRef);
}

OSErr FSRenameUnicode(const FSRef& ref, std::size_t nameLength, const UniChar* name,
                      TextEncoding /*textEncodingHint*/, FSRef* newRef) {
  if (newRef == nullptr) return Fail(EINVAL);
  std::string wanted;
  if (OSErr error = ConvertPlainName(nameLength, name, &wanted)) return error;
  FSRef current, parent;
  if (OSErr error = FSRefAccess::Locate(ref, &current)) return error;
  // Its own name is not taken by another object.
  if (current.name() == wanted) {
    *newRef = current;
    return noErr;
  }
  // The parent is that of the located object, so an object moved meanwhile is renamed in the
  // folder where it is now.
  if (OSErr error = ParentOf(current, &parent)) return error;
  return RenameTo(current, parent, wanted, RENAME_NOREPLACE, newRef);
}

OSErr FSMoveRenameObjectUnicode(const FSRef& ref, const FSRef& destDirectory,
                                std::size_t nameLength, const UniChar* name,
                                TextEncoding textEncodingHint, FSRef* newRef) {
  if (newRef == nullptr) return Fail(EINVAL);
  *newRef = ref;
  // `newRef` already designates the object at this point, so the caller holds a reference to it
  // even when this check or a later step fails.
  if (OSErr error = SameVolume(ref, destDirectory)) return error;
  if (name == nullptr || nameLength == 0) return FSMoveObject(*newRef, destDirectory, newRef);
  return MoveAndRename(ref, destDirectory, nameLength, name, textEncodingHint, newRef);
}

OSErr FSDeleteObject(const FSRef& ref) {
  FSRef current;
  if (OSErr error = FSRefAccess::Locate(ref, &current)) return error;
  // unlinkat needs AT_REMOVEDIR for a folder and refuses it for anything else, so the flag follows
  // the pinned type. A folder that still has entries fails with ENOTEMPTY, which becomes fBsyErr.
  const int flags = FSRefAccess::IsFolder(current) ? AT_REMOVEDIR : 0;
  if (unlinkat(FSRefAccess::Parent(current), current.name().c_str(), flags) != 0) return FailFromErrno();
  return noErr;
}

OSErr FSDeleteObjectAt(const FSRef& folder, const char* name) {
  FSRef entry;
  if (OSErr error = FSMakeRefAt(folder, name, &entry, nullptr)) return error;
  return FSDeleteObject(entry);
}

OSErr FSCreateFolderAt(const FSRef& folder, const char* name, mode_t mode, FSRef* newRef) {
  if (newRef == nullptr || name == nullptr || !folder.valid()) return Fail(EINVAL);
  *newRef = FSRef();
  if (!IsPlainName(name)) return Fail(EINVAL);
  // The mask belongs to the whole process and is put back right after the call. With a mask of
  // 022, a `mode` of 0777 would otherwise end up as 0755.
  const mode_t previousMask = umask(0);
  const int created = mkdirat(folder.descriptor(), name, mode);
  const int error = errno;
  umask(previousMask);
  if (created != 0) return Fail(error);
  // The name is looked up again after mkdirat, and another process may have replaced the entry by
  // then; something other than a folder is reported as ENOTDIR.
  bool isFolder = false;
  if (OSErr failure = FSMakeRefAt(folder, name, newRef, &isFolder)) return failure;
  return isFolder ? noErr : Fail(ENOTDIR);
}

OSErr FSOpenFileForReading(const FSRef& ref, ScopedDescriptor* file) {
  if (file == nullptr) return Fail(EINVAL);
  file->reset();
  FSRef current;
  if (OSErr error = FSRefAccess::Locate(ref, &current)) return error;
  const mode_t type = FSRefAccess::Type(current);
  if (!S_ISREG(type)) {
    errno = S_ISDIR(type) ? EISDIR : EINVAL;
    return notAFileErr;
  }
  struct stat opened;
  // The type test above looked at the pinned object, but this opens by name, and a FIFO may have
  // taken that name since: O_NONBLOCK keeps the open from waiting for a writer. The comparison
  // after fstat then rejects whatever is not the pinned object.
  ScopedDescriptor candidate(openat(FSRefAccess::Parent(current), current.name().c_str(),
                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!candidate.valid()) return FailFromErrno();
  if (fstat(candidate.get(), &opened) != 0) return FailFromErrno();
  if (!FSRefAccess::Designates(current, opened)) return Fail(ESTALE);
  *file = std::move(candidate);
  return noErr;
}

OSErr FSReadFolderEntryNames(const FSRef& folder, std::vector<std::string>* names) {
  if (names == nullptr || !folder.valid()) return Fail(EINVAL);
  names->clear();
  // The reference's own descriptor cannot be read from: open the folder again.
  ScopedDescriptor readable(openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!readable.valid()) return FailFromErrno();
  // fdopendir takes over the descriptor only when it succeeds. Releasing it after the null test
  // keeps it owned on failure and prevents a second close on success.
  ScopedDirectory stream(fdopendir(readable.get()));
  if (!stream) return FailFromErrno();
  readable.release();  // now owned by the stream
  // readdir returns null both at the end and on an error, and only errno tells them apart. It is
  // cleared again before each call, as work in the loop body may have set it. After an error,
  // `names` keeps the entries read so far.
  errno = 0;
  while (const dirent* entry = readdir(stream.get())) {
    if (!IsDotOrDotDot(entry->d_name)) names->emplace_back(entry->d_name);
    errno = 0;
  }
  return errno == 0 ? noErr : FailFromErrno();
}

std::string FSRefMakePath(const FSRef& ref) {
  if (!ref.valid()) return {};
  std::string path;
  // When the kernel's path cannot be read, the result is just the last known name, without its
  // folder.
  return ReadDescriptorPath(ref.descriptor(), &path) ? path : ref.name();
}
