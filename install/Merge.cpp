#include "install/Merge.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "install/InstallPaths.h"
#include "platform/FaultPoints.h"
#include "platform/FileRef.h"
#include "platform/FileType.h"
#include "platform/ParallelWork.h"
#include "platform/TreePermissions.h"

namespace {

constexpr mode_t kCreatedFolderMode = 0755;
constexpr mode_t kExecutableBits = 0711;
// Type reports read and match file contents: CPU work that spreads well.
constexpr std::size_t kTypeReportThreads = 8;
// Descriptor budgets. They are shares of the descriptors the process can
// still open (its limit less those open when the budget is set), never of
// the bare limit: every folder level entered holds two (its update and
// product folders), and the caller's own stay open too.
//
// Entries pinned at a time by the type-report pass and kept for the moves,
// set afresh for each folder from what is free there: each pinned entry may
// have a type report open beside it (the file's contents and the type
// database). kDescriptorsPerStep stay free beyond them for the merge of one
// entry: a fresh lookup, the product's counterpart, the rename, and a
// subfolder's two references and listing. A folder's batch lets go of its
// pins before a subfolder is merged.
constexpr std::size_t kMostEntriesPerBatch = 256;
constexpr std::size_t kDescriptorsPerPinnedEntry = 3;
constexpr std::size_t kDescriptorsPerStep = 6;
// Replaced and deleted product files are let go on these threads: the last
// close of such a file frees its blocks, which on a volume that discards
// freed blocks waits for the device each time. At most a sixteenth of the
// descriptors free when the merge starts wait for it; each folder's batch
// leaves room for all of them.
constexpr std::size_t kReleaseThreads = 4;
constexpr std::size_t kMostPendingReleases = 128;

constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

// Descriptors open in the process now: the entries of /proc/self/fd, less
// the one that lists them; without /proc, the ones a probe finds below
// `limit`.
std::size_t OpenDescriptors(std::size_t limit) {
  if (DIR* listing = opendir("/proc/self/fd")) {
    std::size_t count = 0;
    while (const dirent* entry = readdir(listing)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(listing);
    return count > 0 ? count - 1 : 0;
  }
  constexpr std::size_t kMostProbed = 65536;
  std::size_t count = 0;
  for (std::size_t fd = 0; fd < std::min(limit, kMostProbed); ++fd) {
    if (fcntl(static_cast<int>(fd), F_GETFD) != -1) ++count;
  }
  return count;
}

// Descriptors the process can still open: kUnlimited without a limit.
std::size_t FreeDescriptors() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  const auto most = static_cast<std::size_t>(limit.rlim_cur);
  const std::size_t open = OpenDescriptors(most);
  return open < most ? most - open : 0;
}

// `free` less `reserve`, divided by `divisor`, within [1, most].
std::size_t ShareOf(std::size_t free, std::size_t reserve, std::size_t divisor, std::size_t most) {
  if (free == kUnlimited) return most;
  const std::size_t spare = free > reserve ? free - reserve : 0;
  return std::clamp<std::size_t>(spare / divisor, 1, most);
}

// Whether a lookup found the entry or found that nothing has its name; any
// other failure (no descriptor left, no permission) leaves errno as its cause.
bool LookedUp(OSErr result) { return result == noErr || result == fnfErr; }

// An entry of the folder being merged, with the reference the type-report
// pass pinned it by (invalid when it kept none), and what that pass could not
// do for want of resources, when it failed so.
struct FolderEntry {
  std::string name;
  FSRef pinned;
  const char* failedStep = nullptr;
  int error = 0;
};

// Lets go of the references kept for entries not merged yet: a folder about to
// be merged pins its own entries.
void UnpinFrom(std::vector<FolderEntry>& batch, std::size_t first) {
  for (std::size_t i = first; i < batch.size(); ++i) batch[i].pinned = FSRef();
}

// Whether folder + "/" + name stays within the path limit.
bool ChildPathFits(const std::string& folder, const std::string& name) {
  return folder.size() + 1 + name.size() <= kLongestPath;
}

// The first failure of a merge: where it happened and why.
struct MergeFailure {
  bool failed = false;
  const char* step = "";
  std::string path;
  int error = 0;
};

// Adds 0711 to the file `name` of `folder` when its type report says
// executable. The report is of the object's contents, never of its path. A
// file with other hard links is left alone: its mode is shared with a file
// outside the update. A file that has all of 0711 already is not classified:
// the result could not change it. `file` is the file's reference, `info` its
// catalog information. False only when the contents could not be opened for
// want of descriptors (errno tells): the file would be moved with a mode its
// report might have changed.
bool FixExecutableFilePermissions(const FSRef& folder, const std::string& name, const FSRef& file,
                                  const FSCatalogInfo& info) {
  if (info.linkCount > 1) return true;
  ReachFaultPoint(FaultPoint::kLinkCountTested, name.c_str());
  if ((info.mode & kExecutableBits) == kExecutableBits) return true;
  ScopedDescriptor contents;
  if (const OSErr opened = FSOpenFileForReading(file, &contents); opened != noErr) return opened != tmfoErr;
  std::string report;
  if (!DescribeFileType(contents.get(), &report) || !IsExecutableTypeReport(report)) return true;
  // The count read above may predate the removal of a planted link: change
  // the opened file only if it is now known to have the update's name alone.
  struct stat status {};
  if (!IsOnlyNameOf(folder.descriptor(), name.c_str(), contents.get(), &status)) return true;
  // Best effort, as the mode of a file that was already moved would be.
  (void)fchmod(contents.get(), (status.st_mode & 07777) | kExecutableBits);
  return true;
}

class Merge {
 public:
  bool MergeFolder(const FSRef& source, const std::string& sourcePath, const FSRef& destination,
                   const std::string& destinationPath);
  const MergeFailure& failure() const { return failure_; }

 private:
  bool MergeBatch(const FSRef& source, const std::string& sourcePath, const FSRef& destination,
                  const std::string& destinationPath, std::vector<FolderEntry>& batch);
  // Gives a file of the folder that will be moved its final mode, so that it
  // arrives with it in one rename and an interrupted run leaves no moved file
  // without it, and keeps the file's reference for the move. Safe to call
  // for several entries at once.
  static void FixMovableFile(const FSRef& source, const std::string& sourcePath,
                             const std::string& destinationPath, FolderEntry& entry);
  // `beforeSubfolder` runs when the entry turns out to be a folder, before it
  // is merged.
  bool MergeEntry(const FSRef& source, const std::string& sourcePath, const FSRef& destination,
                  const std::string& destinationPath, FolderEntry& entry,
                  const std::function<void()>& beforeSubfolder);
  bool MergeSubfolder(const FSRef& folder, const FSRef& destination, const std::string& name,
                      const std::string& sourcePath, const std::string& destinationPath);
  bool MoveEntry(const FSRef& entry, const FSRef& destination, const std::string& name,
                 const std::string& sourcePath, const std::string& destinationPath);
  // Deletes the product's file or empty folder `name`: true when it is gone
  // or was never there, and so the order may go.
  bool DeleteCounterpart(const FSRef& destination, const std::string& name, const std::string& path);
  // Entries to pin at a time in a folder about to be merged.
  std::size_t EntriesPerBatch() const;
  bool Fail(const char* step, const std::string& path, int error);

  MergeFailure failure_;
  const std::size_t mostPendingReleases_ = ShareOf(FreeDescriptors(), 0, 16, kMostPendingReleases);
  BackgroundDisposal<FSRef> released_{kReleaseThreads, mostPendingReleases_};
};

std::size_t Merge::EntriesPerBatch() const {
  return ShareOf(FreeDescriptors(), kDescriptorsPerStep + mostPendingReleases_, kDescriptorsPerPinnedEntry,
                 kMostEntriesPerBatch);
}

bool Merge::Fail(const char* step, const std::string& path, int error) {
  if (!failure_.failed) failure_ = MergeFailure{true, step, path, error};
  return false;
}

bool Merge::MergeFolder(const FSRef& source, const std::string& sourcePath, const FSRef& destination,
                        const std::string& destinationPath) {
  std::vector<std::string> names;
  // An unreadable update folder is only removed if empty: nothing to merge.
  // One that could not be read for want of descriptors is not that.
  const OSErr listed = FSReadFolderEntryNames(source, &names);
  if (listed == tmfoErr) return Fail("list", sourcePath, errno);
  if (listed == noErr) {
    const std::size_t entriesPerBatch = EntriesPerBatch();
    std::vector<FolderEntry> batch;
    for (std::size_t first = 0; first < names.size(); first += entriesPerBatch) {
      batch.clear();
      for (std::size_t i = first; i < std::min(names.size(), first + entriesPerBatch); ++i) {
        batch.push_back({std::move(names[i]), FSRef()});
      }
      if (!MergeBatch(source, sourcePath, destination, destinationPath, batch)) return false;
    }
  }
  // Both succeed only on empty folders. The destination goes first so that a
  // run interrupted between the two still finds the update folder, and a
  // second run removes the emptied destination too.
  (void)FSDeleteObject(destination);
  (void)FSDeleteObject(source);
  return true;
}

bool Merge::MergeBatch(const FSRef& source, const std::string& sourcePath, const FSRef& destination,
                       const std::string& destinationPath, std::vector<FolderEntry>& batch) {
  // All type reports of the batch first, then all moves: the reports are CPU
  // work that spreads over threads, the moves are not.
  ForEachIndexInParallel(batch.size(), kTypeReportThreads, [&](std::size_t i) {
    FixMovableFile(source, sourcePath, destinationPath, batch[i]);
  });
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const auto unpinRest = [&] { UnpinFrom(batch, i + 1); };
    if (!MergeEntry(source, sourcePath, destination, destinationPath, batch[i], unpinRest)) return false;
  }
  return true;
}

void Merge::FixMovableFile(const FSRef& source, const std::string& sourcePath,
                           const std::string& destinationPath, FolderEntry& entry) {
  const std::string& name = entry.name;
  // A path MergeEntry refuses is left untouched.
  if (!ChildPathFits(sourcePath, name) || !ChildPathFits(destinationPath, name)) return;
  FSRef file;
  FSCatalogInfo info;
  // Whatever this pass leaves undone MergeEntry looks at afresh, except what
  // it could not do at all: that fails the merge there.
  if (!LookedUp(FSMakeRefAt(source, name.c_str(), &file, nullptr))) {
    entry.failedStep = "look up";
    entry.error = errno;
    return;
  }
  if (!file.valid()) return;
  ReachFaultPoint(FaultPoint::kEntryPinned, name.c_str());
  if (FSGetCatalogInfo(file, &info) != noErr) return;
  // Only a non-empty regular file is moved as a file; links and special
  // files are never opened.
  if (!info.isRegularFile() || info.size == 0) return;
  if (!FixExecutableFilePermissions(source, name, file, info)) {
    entry.failedStep = "read for its type";
    entry.error = errno;
    return;
  }
  entry.pinned = std::move(file);
}

bool Merge::MergeEntry(const FSRef& source, const std::string& sourcePath, const FSRef& destination,
                       const std::string& destinationPath, FolderEntry& folderEntry,
                       const std::function<void()>& beforeSubfolder) {
  const std::string& name = folderEntry.name;
  const std::string childSource = sourcePath + "/" + name;
  const std::string childDestination = destinationPath + "/" + name;
  if (!ChildPathFits(sourcePath, name)) return Fail("refuse long path", childSource, ENAMETOOLONG);
  if (!ChildPathFits(destinationPath, name)) return Fail("refuse long path", childDestination, ENAMETOOLONG);

  if (folderEntry.failedStep != nullptr) return Fail(folderEntry.failedStep, childSource, folderEntry.error);
  // The pinned file serves if its name still designates it; anything else
  // is looked at afresh, as the pass before never saw it.
  FSRef entry = std::move(folderEntry.pinned);
  FSCatalogInfo info;
  if (!entry.valid() || !FSRefStillNamedAt(source, name.c_str(), entry, &info)) {
    if (!LookedUp(FSMakeRefAt(source, name.c_str(), &entry, nullptr))) {
      return Fail("look up", childSource, errno);
    }
    if (!entry.valid()) return true;  // gone since the folder was listed
    if (FSGetCatalogInfo(entry, &info) != noErr) return Fail("read catalog information", childSource, errno);
  }

  if (info.isFolder()) {
    beforeSubfolder();
    return MergeSubfolder(entry, destination, name, childSource, childDestination);
  }
  if (info.isSymbolicLink()) return MoveEntry(entry, destination, name, childSource, childDestination);
  // FIFOs, sockets and devices are left where they are, never opened.
  if (!info.isRegularFile()) return true;

  if (info.size == 0) {
    // An empty file orders the deletion of its counterpart. The order goes
    // only once its counterpart is gone, so that a second run repeats what
    // is left; its own removal is harmless to leave undone.
    if (!DeleteCounterpart(destination, name, childDestination)) return !failure_.failed;
    (void)FSDeleteObject(entry);
    return true;
  }
  // Its mode was fixed by FixMovableFile before any move of the folder.
  return MoveEntry(entry, destination, name, childSource, childDestination);
}

bool Merge::MergeSubfolder(const FSRef& folder, const FSRef& destination, const std::string& name,
                           const std::string& sourcePath, const std::string& destinationPath) {
  FSRef target;
  bool targetIsFolder = false;
  if (!LookedUp(FSMakeRefAt(destination, name.c_str(), &target, &targetIsFolder))) {
    return Fail("look up", destinationPath, errno);
  }
  if (!target.valid()) {
    if (FSCreateFolderAt(destination, name.c_str(), kCreatedFolderMode, &target) != noErr) {
      return Fail("create folder", destinationPath, errno);
    }
    targetIsFolder = true;
  }
  // A file or a link in the product where the update has a folder: the update
  // folder is passed over and stays, and a link is never entered.
  if (!targetIsFolder) return true;
  return MergeFolder(folder, sourcePath, target, destinationPath);
}

bool Merge::MoveEntry(const FSRef& entry, const FSRef& destination, const std::string& name,
                      const std::string& sourcePath, const std::string& destinationPath) {
  FSRef existing;
  bool existingIsFolder = false;
  if (!LookedUp(FSMakeRefAt(destination, name.c_str(), &existing, &existingIsFolder))) {
    return Fail("look up", destinationPath, errno);
  }
  const bool exists = existing.valid();
  // Only an empty folder goes; a full one stays and makes the move fail.
  if (exists && existingIsFolder) (void)FSDeleteObject(existing);

  FSRef moved;
  const OSErr result = exists ? FSMoveObjectReplacing(entry, destination, &moved)
                              : FSMoveObject(entry, destination, &moved);
  if (result != noErr) return Fail("move", sourcePath, errno);
  released_.Hand(std::move(existing));  // the replaced file, now without a name
  return true;
}

bool Merge::DeleteCounterpart(const FSRef& destination, const std::string& name, const std::string& path) {
  FSRef counterpart;
  if (!LookedUp(FSMakeRefAt(destination, name.c_str(), &counterpart, nullptr))) {
    return Fail("look up", path, errno);
  }
  if (!counterpart.valid()) return true;
  const bool deleted = FSDeleteObject(counterpart) == noErr;
  // A full folder stays, and so does its order; any other refusal fails.
  if (!deleted && errno != ENOTEMPTY && errno != EEXIST) Fail("delete", path, errno);
  released_.Hand(std::move(counterpart));
  return deleted;
}

// One line, even for names with control characters in them.
std::string Printable(const std::string& path) {
  std::string text;
  for (const char c : path) text.push_back(static_cast<unsigned char>(c) < 0x20 ? '?' : c);
  return text;
}

void ReportFailure(const MergeFailure& failure) {
  std::fprintf(stderr, "installhelper: merge failed: %s \"%s\": %s\n", failure.step,
               Printable(failure.path).c_str(), std::strerror(failure.error));
}

// Makes a reference to a folder the merge starts from. True when what is at
// `path` is known: `isFolder` then tells whether it is a real folder (false
// when nothing is there). False, with the failure reported, when the lookup
// itself failed.
bool FindTopFolder(const char* path, FSRef* ref, bool* isFolder) {
  const OSErr found = FSPathMakeRef(path, ref, isFolder);
  if (found == noErr || found == fnfErr || found == errFSNotAFolder) return true;
  ReportFailure({true, "look up", path, errno});
  return false;
}

}  // namespace

bool MoveDirectory(const char* source, const char* destination) {
  if (source == nullptr || destination == nullptr) return true;  // no folder: nothing to merge
  MergeFailure tooLong;
  if (std::strlen(source) > kLongestPath) tooLong = {true, "refuse long path", source, ENAMETOOLONG};
  if (std::strlen(destination) > kLongestPath) {
    tooLong = {true, "refuse long path", destination, ENAMETOOLONG};
  }
  if (tooLong.failed) {
    ReportFailure(tooLong);
    return false;
  }

  FSRef sourceRef, destinationRef;
  bool sourceIsFolder = false, destinationIsFolder = false;
  // Nothing to merge unless both are real folders (a link is not followed).
  if (!FindTopFolder(source, &sourceRef, &sourceIsFolder)) return false;
  if (!sourceIsFolder) return true;
  if (!FindTopFolder(destination, &destinationRef, &destinationIsFolder)) return false;
  if (!destinationIsFolder) return true;
  Merge merge;
  if (merge.MergeFolder(sourceRef, source, destinationRef, destination)) return true;
  ReportFailure(merge.failure());
  return false;
}
