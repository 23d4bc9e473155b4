/*
 * Works out where an installation's files lie and checks some of them on disk. The folder from
 * FindProductFolder can go to MakeInstallPaths, which only joins and measures strings, and to
 * HoldsSystemComponent, which looks at the disk. FindPreferencesFolder needs neither and starts
 * from the user's account. Functions with an output parameter reset it first, so a failed call
 * leaves no stale result.
 */
#include "install/InstallPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>

#include "platform/ProcessTable.h"
#include "platform/TreePermissions.h"
#include "platform/UserAccounts.h"

namespace {

constexpr char kDeletedSuffix[] = " (deleted)";
constexpr char kPreferencesBelowHome[] = "Library/Preferences";
constexpr mode_t kPreferencesFolderMode = 0700;

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// the suffix.
bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool FindProductFolder(std::string* folder) {
  folder->clear();
  std::string path;
  if (!ReadProcessExecutablePath(getpid(), &path)) return false;
  // A deleted helper has no folder left to finish an update in.
  if (EndsWith(path, kDeletedSuffix) || path[0] != '/') return false;
  // A slash is certain to be found, since the path starts with one. "/opt/kavro/helper" has its
  // last at 10 and becomes "/opt/kavro"; "/helper" has it at 0 and keeps that one character,
  // giving "/".
  size_t slash = path.rfind('/');
  path.resize(slash == 0 ? 1 : slash);
  if (path.size() > kLongestPath) return false;
  *folder = path;
  return true;
}

bool MakeInstallPaths(const std::string& root, const std::string& productFolder,
                      InstallPaths* paths) {
  *paths = InstallPaths{};
  if (productFolder.empty() || productFolder[0] != '/') return false;
  InstallPaths made;
  made.root = root;
  made.productFolder = productFolder;
  made.updateFolder = productFolder + "/" + kUpdateFolderName;
  made.systemComponent = productFolder + "/" + kSystemComponentBundleName + "/" + kBundleExecutableFolder + "/" +
                         kSystemComponentName;
  made.sharedDataFolder = root + "/Users/Shared/kavro";
  made.temporaryFolder = root + "/tmp/kavro";
  made.usersFolder = root + "/Users";
  std::string markers[] = {productFolder + "/" + kInstallMarkerName,
                           productFolder + "/" + kApplicationMarkerName,
                           productFolder + "/" + kRestartMarkerName};
  // The folders left out are beginnings of paths tested here, so they fit too. The component path
  // adds 37 bytes to the product folder, so 986 bytes is the longest folder that passes.
  for (const std::string* path : {&made.updateFolder, &made.systemComponent, &made.sharedDataFolder,
                                  &made.temporaryFolder, &markers[0], &markers[1], &markers[2]}) {
    if (path->size() > kLongestPath) return false;
  }
  *paths = made;
  return true;
}

bool HoldsSystemComponent(const std::string& productFolder) {
  ScopedDescriptor folder = OpenTrustedDirectory(productFolder.c_str());
  if (!folder.valid()) return false;
  ScopedDescriptor executableFolder =
      OpenDirectoryBelow(folder.get(), std::string(kSystemComponentBundleName) + "/" + kBundleExecutableFolder);
  struct stat status {};
  // The lookup starts from the open folder, not from a path resolved again. A link under the
  // component's name is reported as a link and so fails the regular-file test.
  return executableFolder.valid() &&
         fstatat(executableFolder.get(), kSystemComponentName, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(status.st_mode);
}

bool FindPreferencesFolder(const std::string& root, ScopedDescriptor* folder) {
  folder->reset();
  UserAccount account;
  if (!LookUpAccountById(getuid(), &account) || account.home.empty() || account.home[0] != '/') {
    return false;
  }
  std::string home = root + account.home;
  // Tested before anything is opened or created. sizeof counts the terminating zero, hence the -
  // 1: 19 bytes plus a slash leave 1003 for the home folder.
  if (home.size() + 1 + sizeof kPreferencesBelowHome - 1 > kLongestPath) return false;
  // The home folder is the system's; everything below it is the user's, so no
  // link there is followed.
  ScopedDescriptor homeFolder = OpenTrustedDirectory(home.c_str());
  if (!homeFolder.valid()) return false;
  *folder = OpenOrCreateDirectoryBelow(homeFolder.get(), kPreferencesBelowHome, kPreferencesFolderMode,
                                       account.uid, account.gid);
  return folder->valid();
}
