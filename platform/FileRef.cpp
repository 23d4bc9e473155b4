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
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return false;
  path->assign(target, static_cast<std::size_t>(length));
  return true;
}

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

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.size() <= NAME_MAX;
}

// UTF-16 to UTF-8; false on an unpaired surrogate or a NUL unit.
bool ConvertName(std::size_t length, const UniChar* units, std::string* bytes) {
  bytes->clear();
  for (std::size_t i = 0; i < length; ++i) {
    if (units[i] == 0) return false;
  }
  return AppendUTF8FromUTF16(units, length, bytes);
}

OSErr ConvertPlainName(std::size_t length, const UniChar* units, std::string* bytes) {
  if (units == nullptr || length == 0) return Fail(EINVAL);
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

std::shared_ptr<const ScopedDescriptor> Share(int descriptor) {
  return std::make_shared<const ScopedDescriptor>(descriptor);
}

}  // namespace

bool FSCatalogInfo::isFolder() const { return S_ISDIR(mode); }
bool FSCatalogInfo::isRegularFile() const { return S_ISREG(mode); }
bool FSCatalogInfo::isSymbolicLink() const { return S_ISLNK(mode); }

// The one place that builds and re-places references.
struct FSRefAccess {
  static FSRef Make(std::shared_ptr<const ScopedDescriptor> object,
                    std::shared_ptr<const ScopedDescriptor> parent, std::string name) {
    FSRef ref;
    ref.object_ = std::move(object);
    ref.parent_ = std::move(parent);
    ref.name_ = std::move(name);
    return ref;
  }
  static const std::shared_ptr<const ScopedDescriptor>& Object(const FSRef& ref) { return ref.object_; }
  static int Parent(const FSRef& ref) { return ref.parent_ ? ref.parent_->get() : -1; }

  // Finds where the object is now. When its last known name no longer
  // designates it, asks the kernel for its current path and accepts that
  // place only after checking it holds this very object.
  static OSErr Locate(const FSRef& ref, FSRef* current) {
    if (!ref.valid() || !ref.parent_) return Fail(EINVAL);
    struct stat object, named;
    if (!StatObject(ref.descriptor(), &object)) return FailFromErrno();
    if (fstatat(ref.parent_->get(), ref.name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameObject(object, named)) {
      *current = ref;
      return noErr;
    }
    return Relocate(ref, object, current);
  }

 private:
  static OSErr Relocate(const FSRef& ref, const struct stat& object, FSRef* current) {
    std::string path;
    if (!ReadDescriptorPath(ref.descriptor(), &path)) return Fail(ESTALE);
    FSRef found;
    if (FSPathMakeRef(path.c_str(), &found, nullptr) != noErr) return Fail(ESTALE);
    struct stat there;
    if (!StatObject(found.descriptor(), &there) || !SameObject(object, there)) return Fail(ESTALE);
    *current = Make(ref.object_, found.parent_, found.name_);
    return noErr;
  }
};

namespace {

OSErr OpenEntry(const std::shared_ptr<const ScopedDescriptor>& parent, const std::string& name,
                FSRef* ref, bool* isFolder) {
  const int descriptor = openat(parent->get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return FailFromErrno();
  auto object = Share(descriptor);
  struct stat status;
  if (!StatObject(descriptor, &status)) return FailFromErrno();
  if (isFolder) *isFolder = S_ISDIR(status.st_mode);
  *ref = FSRefAccess::Make(std::move(object), parent, name);
  return noErr;
}

// Renames the located object to `toFolder`/`toName` with renameat2 `flags`.
OSErr RenameTo(const FSRef& ref, const FSRef& toFolder, const std::string& toName,
               unsigned flags, FSRef* newRef) {
  FSRef current;
  if (OSErr error = FSRefAccess::Locate(ref, &current)) return error;
  if (renameat2(FSRefAccess::Parent(current), current.name().c_str(), toFolder.descriptor(),
                toName.c_str(), flags) != 0) {
    return FailFromErrno();
  }
  auto folder = FSRefAccess::Object(toFolder);
  *newRef = FSRefAccess::Make(FSRefAccess::Object(current), std::move(folder), toName);
  return noErr;
}

OSErr SameVolume(const FSRef& ref, const FSRef& folder) {
  FSCatalogInfo object, target;
  if (OSErr error = FSGetCatalogInfo(folder, &target)) return error;
  if (OSErr error = FSGetCatalogInfo(ref, &object)) return error;
  if (!target.isFolder()) return Fail(ENOTDIR);
  return object.volume == target.volume ? noErr : Fail(EXDEV);
}

void WriteTemporaryName(std::uint32_t counter, UniChar* name) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < kTemporaryNameLength; ++i) {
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
  const int descriptor = fcntl(FSRefAccess::Parent(current), F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) return FailFromErrno();
  *parent = FSRefAccess::Make(Share(descriptor), nullptr, "");
  return noErr;
}

// Undo steps keep the error of the step that failed.
class SavedErrno {
 public:
  SavedErrno() : saved_(errno) {}
  ~SavedErrno() { errno = saved_; }
  SavedErrno(const SavedErrno&) = delete;
  SavedErrno& operator=(const SavedErrno&) = delete;

 private:
  int saved_;
};

OSErr MoveAndRename(const FSRef& ref, const FSRef& destDirectory, std::size_t nameLength,
                    const UniChar* name, TextEncoding textEncodingHint, FSRef* newRef) {
  std::string wanted;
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
  if (!StatObject(ref.descriptor(), &status)) return FailFromErrno();
  info->volume = status.st_dev;
  info->node = status.st_ino;
  info->mode = status.st_mode;
  info->linkCount = status.st_nlink;
  info->size = status.st_size;
  info->owner = status.st_uid;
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
  if (StatObject(FSRefAccess::Parent(current), &parent) && StatObject(destDirectory.descriptor(), &target) &&
      SameObject(parent, target)) {
    *newRef = FSRefAccess::Make(FSRefAccess::Object(current), FSRefAccess::Object(destDirectory),
                                current.name());
    return noErr;
  }
  return RenameTo(current, destDirectory, current.name(), RENAME_NOREPLACE, newRef);
}

OSErr FSMoveObjectReplacing(const FSRef& ref, const FSRef& destDirectory, FSRef* newRef) {
  if (newRef == nullptr) return Fail(EINVAL);
  if (OSErr error = SameVolume(ref, destDirectory)) return error;
  FSRef current;
  if (OSErr error = FSRefAccess::Locate(ref, &current)) return error;
  struct stat target;
  if (fstatat(destDirectory.descriptor(), current.name().c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(target.st_mode)) {
    return Fail(EISDIR);
  }
  return RenameTo(current, destDirectory, current.name(), 0, newRef);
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
  if (OSErr error = ParentOf(current, &parent)) return error;
  return RenameTo(current, parent, wanted, RENAME_NOREPLACE, newRef);
}

OSErr FSMoveRenameObjectUnicode(const FSRef& ref, const FSRef& destDirectory,
                                std::size_t nameLength, const UniChar* name,
                                TextEncoding textEncodingHint, FSRef* newRef) {
  if (newRef == nullptr) return Fail(EINVAL);
  *newRef = ref;
  if (OSErr error = SameVolume(ref, destDirectory)) return error;
  if (name == nullptr || nameLength == 0) return FSMoveObject(*newRef, destDirectory, newRef);
  return MoveAndRename(ref, destDirectory, nameLength, name, textEncodingHint, newRef);
}

OSErr FSDeleteObject(const FSRef& ref) {
  FSRef current;
  if (OSErr error = FSRefAccess::Locate(ref, &current)) return error;
  FSCatalogInfo info;
  if (OSErr error = FSGetCatalogInfo(current, &info)) return error;
  const int flags = info.isFolder() ? AT_REMOVEDIR : 0;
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
  const mode_t previousMask = umask(0);
  const int created = mkdirat(folder.descriptor(), name, mode);
  const int error = errno;
  umask(previousMask);
  if (created != 0) return Fail(error);
  bool isFolder = false;
  if (OSErr failure = FSMakeRefAt(folder, name, newRef, &isFolder)) return failure;
  return isFolder ? noErr : Fail(ENOTDIR);
}

OSErr FSOpenFileForReading(const FSRef& ref, ScopedDescriptor* file) {
  if (file == nullptr) return Fail(EINVAL);
  file->reset();
  FSRef current;
  if (OSErr error = FSRefAccess::Locate(ref, &current)) return error;
  struct stat designated, opened;
  if (!StatObject(current.descriptor(), &designated)) return FailFromErrno();
  if (!S_ISREG(designated.st_mode)) {
    errno = S_ISDIR(designated.st_mode) ? EISDIR : EINVAL;
    return notAFileErr;
  }
  ScopedDescriptor candidate(openat(FSRefAccess::Parent(current), current.name().c_str(),
                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!candidate.valid()) return FailFromErrno();
  if (fstat(candidate.get(), &opened) != 0) return FailFromErrno();
  if (!SameObject(designated, opened)) return Fail(ESTALE);
  *file = std::move(candidate);
  return noErr;
}

OSErr FSReadFolderEntryNames(const FSRef& folder, std::vector<std::string>* names) {
  if (names == nullptr || !folder.valid()) return Fail(EINVAL);
  names->clear();
  // The reference's own descriptor cannot be read from: open the folder again.
  ScopedDescriptor readable(openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!readable.valid()) return FailFromErrno();
  ScopedDirectory stream(fdopendir(readable.get()));
  if (!stream) return FailFromErrno();
  readable.release();  // now owned by the stream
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
  return ReadDescriptorPath(ref.descriptor(), &path) ? path : ref.name();
}
