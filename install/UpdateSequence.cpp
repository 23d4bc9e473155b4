/*
 * Carries out the separate steps of installer mode and update mode as functions that keep no state
 * between calls; what one step leaves for a later one lies in the file system and in the running
 * processes. Steps that change a folder open it first and then work through its descriptor instead
 * of its path. Timed waits share one polling loop, whereas waiting for the suite's applications
 * has no limit. StopSuiteApplications needs the policy from DecideStopPolicy, so that call comes
 * first.
 */
#include "install/UpdateSequence.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "install/Applications.h"
#include "platform/Deadline.h"
#include "platform/DirectoryListing.h"
#include "platform/ToolRunner.h"
#include "platform/UserAccounts.h"

namespace {

constexpr uint32_t kPollMilliseconds = 100;
constexpr char kSuitePreferencesName[] = "kavro";
constexpr char kStopPolicyProbe[] = "user.reg";
constexpr char kSuitePreferencesBelowUser[] = "Library/Preferences/kavro";
// These bits are added to the mode an entry already has, so 0644 becomes 0666 and 0755 becomes
// 0777.
constexpr mode_t kAddWriteForAll = 0222;

// Polls `done` every 100 ms until it holds or `limit` passes.
template <class Condition>
bool PollUntil(Condition&& done, std::chrono::milliseconds limit) {
  Deadline deadline = Deadline::After(limit);
  // The condition is tested before the deadline, so it gets one test even with a limit of zero,
  // and a success during the last sleep still counts. With a limit of 250 ms the tests fall near
  // 0, 100, 200 and 300 ms.
  while (!done()) {
    if (deadline.HasPassed()) return false;
    _Sleep(kPollMilliseconds);
  }
  return true;
}

}  // namespace

int RunPackageInstaller(const char* package) {
  RunningTool installer;
  if (!installer.Start({"installer", "-package", package, "-target", "/"})) {
    std::fprintf(stderr, "installhelper: cannot start the package installer \"installer\" "
                         "(not found on the command search path, or not executable)\n");
    return kToolNotStarted;
  }
  return installer.Wait();
}

StopPolicy DecideStopPolicy(int preferencesFolder) {
  if (preferencesFolder < 0) return StopPolicy::kWait;
  ScopedDescriptor suiteFolder = OpenDirectoryBelow(preferencesFolder, kSuitePreferencesName);
  struct stat status {};
  // The link itself is what the user owns; a link must not borrow another
  // file's owner.
  if (!suiteFolder.valid() ||
      fstatat(suiteFolder.get(), kStopPolicyProbe, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return StopPolicy::kWait;
  }
  // getuid gives the real user, not the effective one. If user 501 starts a helper that runs with
  // root's rights, a file owned by 501 still selects waiting, and one owned by 502 selects
  // killing.
  return status.st_uid != getuid() ? StopPolicy::kKill : StopPolicy::kWait;
}

void StopSuiteApplications(const std::string& productFolder, StopPolicy policy) {
  std::vector<std::string> applications;
  GetApplications(productFolder.c_str(), &applications);
  for (const std::string& name : applications) {
    // The match is on part of the name, in any case. Without this skip, wait mode could block on
    // the running component, which is stopped only after this function returns.
    if (ContainsIgnoringCase(name.c_str(), kSystemComponentName)) continue;
    if (policy == StopPolicy::kKill) {
      KillApplicationRunning(name.c_str());  // killed once, not tested again
      continue;
    }
    while (IsApplicationRunning(name.c_str())) _Sleep(kPollMilliseconds);
  }
}

void StopSystemComponent() {
  KillApplicationRunning(kSystemComponentName);  // acts only on running matches
}

bool AdjustPermissionSettings(const std::string& path, ModeChange mode, bool recursive) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  // "/tmp/kavro" splits into "/tmp" and "kavro". For "/kavro" the part before the slash is empty,
  // so the root is named explicitly.
  std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  ScopedDescriptor parentFolder = OpenTrustedDirectory(parent.c_str());
  if (!parentFolder.valid()) return false;
  ScopedDescriptor folder = OpenDirectoryBelow(parentFolder.get(), path.substr(slash + 1));
  return folder.valid() && ChangeModeOfTree(folder.get(), mode, recursive);
}

bool AdjustOwnerSettings(int parentFd, const std::string& relativePath, const char* owner,
                         bool recursive) {
  UserAccount account;
  if (!LookUpAccountByName(owner, &account)) return false;
  ScopedDescriptor folder = OpenDirectoryBelow(parentFd, relativePath);
  return folder.valid() && ChangeOwnerOfTree(folder.get(), account.uid, recursive);
}

void AdjustUserDirectories(const std::string& usersFolder) {
  ScopedDescriptor users = OpenTrustedDirectory(usersFolder.c_str());
  if (!users.valid()) return;
  ScopedDirectory listing = ListDirectory(users.get());
  if (!listing) return;
  while (dirent* entry = readdir(listing.get())) {
    std::string name = entry->d_name;
    if (IsDotOrDotDot(name.c_str()) || strcasecmp(name.c_str(), kUsersFolderSharedName) == 0 ||
        !IsRealFolderEntry(listing.get(), *entry)) {
      continue;
    }
    // The sum is the length of the full path, with the terminating null taken off by the -1. For
    // "/Users" and a four-letter name it is 6 + 1 + 4 + 1 + 25 = 37.
    if (usersFolder.size() + 1 + name.size() + 1 + sizeof kSuitePreferencesBelowUser - 1 > kLongestPath) {
      continue;
    }
    // The folder's name doubles as the account name. The result is dropped so that one user
    // without an account or preference folder does not keep the remaining users from being
    // handled.
    AdjustOwnerSettings(users.get(), name + "/" + kSuitePreferencesBelowUser, name.c_str(), true);
  }
}

bool OpenUpProductFolder(const std::string& productFolder) {
  ScopedDescriptor folder = OpenTrustedDirectory(productFolder.c_str());
  return folder.valid() && ChangeModeOfTree(folder.get(), {kAddWriteForAll, true}, true);
}

bool RemoveMarker(const std::string& folder, const char* name) {
  ScopedDescriptor directory = OpenTrustedDirectory(folder.c_str());
  if (!directory.valid()) return false;
  return unlinkat(directory.get(), name, 0) == 0 || errno == ENOENT;
}

bool CreateMarker(const std::string& folder, const char* name, std::optional<mode_t> mode) {
  ScopedDescriptor directory = OpenTrustedDirectory(folder.c_str());
  if (!directory.valid()) return false;
  unlinkat(directory.get(), name, 0);  // a planted link goes; a folder stays and the create fails
  ScopedDescriptor marker(openat(directory.get(), name,
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
  if (!marker.valid()) return false;
  // The umask trims the mode given to openat but not the one given to fchmod: under umask 022 the
  // new file has 0644, and only this call makes it 0666. If it fails, the marker stays although
  // false is returned.
  return !mode || fchmod(marker.get(), *mode) == 0;
}

bool RunSystemComponentInstall(const std::string& executable, std::chrono::milliseconds limit) {
  RunningTool component;
  if (!component.Start({executable, "-install"})) return true;  // its result is not looked at
  int status = 0;
  if (component.WaitWithin(limit, &status)) return true;
  component.Abandon();
  return false;
}

bool WaitForMarker(const std::string& folder, const char* name, std::chrono::milliseconds limit) {
  return PollUntil(
      [&] {
        struct stat status {};
        // The folder is opened afresh for each test, so one that is missing or replaced during the
        // wait is picked up by a later test.
        ScopedDescriptor directory = OpenTrustedDirectory(folder.c_str());
        return directory.valid() && fstatat(directory.get(), name, &status, AT_SYMLINK_NOFOLLOW) == 0;
      },
      limit);
}

bool WaitForSystemComponentExit(std::chrono::milliseconds limit) {
  return PollUntil([] { return !IsApplicationRunning(kSystemComponentName); }, limit);
}
