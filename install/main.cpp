// The install helper. With a package path it runs the system's package
// installer on it; without arguments it finishes an update laid into the
// product folder's "update" folder.
#include <chrono>
#include <cstdio>
#include <string>

#include "install/InstallPaths.h"
#include "install/Merge.h"
#include "install/UpdateSequence.h"
#include "platform/ToolRunner.h"
#include "vdklib/core/VDKLocale.h"

namespace {

#ifdef INSTALLHELPER_TEST_BUILD
// The test build works inside a temporary tree: the machine's fixed folders
// (/Users, /tmp/kavro, the user's home) are looked for below the folder "root"
// beside the product folder, and the component gets a short time limit.
std::string RootOfFixedFolders(const std::string& productFolder) {
  return productFolder.substr(0, productFolder.rfind('/')) + "/root";
}
// Short enough for the tests that let it expire, long enough that a loaded
// machine (sanitizer builds, parallel tests) never reaches it by accident.
constexpr std::chrono::milliseconds kSystemComponentLimit = std::chrono::seconds(10);
#else
std::string RootOfFixedFolders(const std::string&) { return ""; }
// How long the system component may take for its install step, and then to
// exit. Far beyond what it needs; only a hung component reaches it.
constexpr std::chrono::milliseconds kSystemComponentLimit = std::chrono::minutes(10);
#endif

constexpr mode_t kApplicationMarkerMode = 0666;

int ReportComponentTimeout(const char* what) {
  std::fprintf(stderr, "installhelper: the system component did not %s within %lld s; no marker created\n",
               what, static_cast<long long>(kSystemComponentLimit.count() / 1000));
  return kExitSystemComponentTimedOut;
}

int RunUpdateMode() {
  // Find the product folder first. Fatal: every path of the sequence derives
  // from it, so without it the helper stops before touching anything.
  std::string productFolder;
  InstallPaths paths;
  if (!FindProductFolder(&productFolder) ||
      !MakeInstallPaths(RootOfFixedFolders(productFolder), productFolder, &paths)) {
    std::fprintf(stderr, "installhelper: cannot determine a usable product folder; nothing changed\n");
    return kExitNoProductFolder;
  }
  // Refuse any folder but a product folder. Fatal: the sequence opens up the
  // whole folder it runs in, so a helper run by hand from elsewhere (a scratch
  // folder, a folder on the command search path) must stop here.
  if (!HoldsSystemComponent(paths.productFolder)) {
    std::fprintf(stderr, "installhelper: %s is not a product folder (no %s/%s/%s in it); nothing changed\n",
                 paths.productFolder.c_str(), kSystemComponentBundleName, kBundleExecutableFolder,
                 kSystemComponentName);
    return kExitNotAProductFolder;
  }

  // Stop policy. Best-effort: any failure selects wait mode, which harms nobody.
  ScopedDescriptor preferencesFolder;
  FindPreferencesFolder(paths.root, &preferencesFolder);
  StopPolicy policy = DecideStopPolicy(preferencesFolder.get());

  // Wait out or kill the suite's applications. Best-effort: an unreadable
  // product folder lists none; in wait mode this returns once all have quit.
  StopSuiteApplications(paths.productFolder, policy);

  // Stop the system component whatever the policy. Best-effort: it is run
  // again below.
  StopSystemComponent();

  // Open up the shared folders and give users back their preference folders.
  // Best-effort: a missing folder needs no change; links are never followed.
  AdjustPermissionSettings(paths.sharedDataFolder, {0777, false}, true);
  AdjustPermissionSettings(paths.temporaryFolder, {0777, false}, true);
  AdjustUserDirectories(paths.usersFolder);

  // Make the product folder writable for everyone. Best-effort: the merge
  // reports whatever it then cannot write.
  OpenUpProductFolder(paths.productFolder);

  // Merge the update folder. Fatal: a failed merge ends the run at once; the
  // component is not run and no marker is made.
  if (!MoveDirectory(paths.updateFolder.c_str(), paths.productFolder.c_str())) return kExitMergeFailed;

  // Remove a stale install marker. Best-effort: a folder in its place would
  // only end the wait below early.
  RemoveMarker(paths.productFolder, kInstallMarkerName);

  // Run the component's install step. Fatal only when it hangs: its own
  // result is not looked at.
  if (!RunSystemComponentInstall(paths.systemComponent, kSystemComponentLimit)) {
    return ReportComponentTimeout("exit after \"-install\"");
  }

  // Wait until the component reports the install step done. Fatal on expiry.
  if (!WaitForMarker(paths.productFolder, kInstallMarkerName, kSystemComponentLimit)) {
    return ReportComponentTimeout("create \".install-complete\"");
  }

  // Remove the install marker again. Best-effort, as above.
  RemoveMarker(paths.productFolder, kInstallMarkerName);

  // Wait until the component has exited. Fatal on expiry.
  if (!WaitForSystemComponentExit(kSystemComponentLimit)) return ReportComponentTimeout("quit");

  // Make the product folder writable again for what the merge brought in.
  // Best-effort, as above.
  OpenUpProductFolder(paths.productFolder);

  // Leave the markers for whoever started the helper. Best-effort: the update
  // itself is complete, so the run succeeds without them.
  CreateMarker(paths.productFolder, kApplicationMarkerName, kApplicationMarkerMode);
  CreateMarker(paths.productFolder, kRestartMarkerName, std::nullopt);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  VDKSetAppLocale();
  // Whoever started the helper may ignore SIGCHLD (daemons often do); the
  // results of the installer and the component must still be waited for.
  RestoreDefaultChildSignal();
  // Installer mode: the first argument is the package, even when empty;
  // further arguments are ignored.
  if (argc >= 2 && argv[1] != nullptr) return RunPackageInstaller(argv[1]);
  return RunUpdateMode();
}
