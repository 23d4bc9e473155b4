// Every path the helper works on, built in one place: the product folder and
// what derives from it, and the fixed folders of the machine. The fixed
// folders sit below a root that is "" for the shipped helper; a test build
// moves them into a temporary tree by giving another root.
#pragma once

#include <cstddef>
#include <string>

#include "platform/ScopedDescriptor.h"

// Paths are byte strings of at most this many bytes; a longer one is refused,
// never cut.
inline constexpr size_t kLongestPath = 1023;

inline constexpr char kUpdateFolderName[] = "update";
inline constexpr char kInstallMarkerName[] = ".install-complete";
inline constexpr char kApplicationMarkerName[] = ".install-app-complete";
inline constexpr char kRestartMarkerName[] = ".restart-complete";
inline constexpr char kSystemComponentName[] = "vedarudo";
inline constexpr char kSystemComponentBundleName[] = "vedarudo.app";
// Where a bundle keeps its executable, named after the component.
inline constexpr char kBundleExecutableFolder[] = "Contents/MacOS";
inline constexpr char kUsersFolderSharedName[] = "Shared";

struct InstallPaths {
  std::string root;              // "" on the machine itself
  std::string productFolder;     // the folder holding the running helper
  std::string updateFolder;      // product folder + "/update"
  std::string systemComponent;   // product folder + "/vedarudo.app/Contents/MacOS/vedarudo"
  std::string sharedDataFolder;  // root + "/Users/Shared/kavro"
  std::string temporaryFolder;   // root + "/tmp/kavro"
  std::string usersFolder;       // root + "/Users"
};

// The folder that holds the running executable, from /proc/self/exe. Returns
// false, with *folder cleared, when that cannot be read, the executable has
// been deleted, or the path is longer than kLongestPath.
bool FindProductFolder(std::string* folder);

// Builds every path from the root and the product folder. Returns false when
// the product folder is not an absolute path or any path would be longer than
// kLongestPath.
bool MakeInstallPaths(const std::string& root, const std::string& productFolder,
                      InstallPaths* paths);

// Whether `productFolder` holds the system component's bundle: a real folder
// "vedarudo.app" (no link on the way) whose executable
// Contents/MacOS/vedarudo is a regular file. Only a product folder holds it;
// a helper run anywhere else (a copy in a scratch folder, a folder on the
// command search path) must change nothing there.
bool HoldsSystemComponent(const std::string& productFolder);

// Opens the running user's preferences folder: root + the home folder of the
// real user ID in the password database (never $HOME) +
// "/Library/Preferences", created (0700, owned by that user) when missing.
// The user may rename what lies below the home folder at any time, so the
// folder is handed out open, as it was checked, never as a path to resolve
// again. Returns false, with *folder cleared, when there is no account, the
// home folder does not exist, or a component below it is a symbolic link or
// not a folder.
bool FindPreferencesFolder(const std::string& root, ScopedDescriptor* folder);
