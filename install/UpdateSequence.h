// The steps of the helper's two modes. main.cpp strings them together; each
// step here does one thing and reports whether it finished.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "install/InstallPaths.h"
#include "platform/TreePermissions.h"

// Exit statuses of update mode besides 0. A failed merge returns -1 from main
// (status 255), and so does a folder that is no product folder, which the
// caller must likewise take as a failed update; the others are this helper's
// own.
inline constexpr int kExitMergeFailed = -1;
inline constexpr int kExitNotAProductFolder = -1;
inline constexpr int kExitNoProductFolder = 2;
inline constexpr int kExitSystemComponentTimedOut = 3;

enum class StopPolicy {
  kWait,  // wait until each running suite application has quit
  kKill,  // kill each running suite application
};

// Installer mode: runs `installer -package PACKAGE -target /` and returns the
// installer's exit code, 128 + the signal when a signal ended it, or 127 when
// it could not be started (then saying so in one line on standard error).
int RunPackageInstaller(const char* package);

// Kill mode when the preference file "kavro/user.reg" in the folder open as
// `preferencesFolder` (see FindPreferencesFolder) is owned by another user
// than the real user running the helper; wait mode in every other case (no
// folder (-1), no file, no status, a link at "kavro" or at "user.reg": links
// are not followed, so the user cannot borrow another file's owner).
StopPolicy DecideStopPolicy(int preferencesFolder);

// Waits out or kills every suite application bundled in the product folder,
// in GetApplications order; bundles named like the system component are
// skipped (it is stopped on its own). In wait mode this returns only when
// every one has quit.
void StopSuiteApplications(const std::string& productFolder, StopPolicy policy);

// Kills the system component if it runs, whatever the stop policy.
void StopSystemComponent();

// Sets the mode of the folder at `path` (and, when recursive, of what lies
// below it) without following links, see TreePermissions.h. The parent of
// `path` is a system folder; a link or non-folder at `path` is left alone.
// Returns whether every change was made.
bool AdjustPermissionSettings(const std::string& path, ModeChange mode, bool recursive);

// Hands the folder `relativePath` below the folder `parentFd` (and, when
// recursive, what lies below it) to the account named `owner`. Nothing
// changes unless `owner` names an existing account and every component of
// `relativePath` is a real folder. Returns whether every change was made.
bool AdjustOwnerSettings(int parentFd, const std::string& relativePath, const char* owner,
                         bool recursive);

// Gives each user back the ownership of the suite's preference folder: for
// each real folder NAME in `usersFolder` other than "Shared" (any case) that
// names an existing account, NAME/Library/Preferences/kavro goes to that
// account.
void AdjustUserDirectories(const std::string& usersFolder);

// Adds write permission for everyone (a+w) to the product folder and every
// folder and regular file below it, without following links.
bool OpenUpProductFolder(const std::string& productFolder);

// Removes whatever file or link carries `name` in `folder` (a folder of that
// name stays). Returns false only when something was there and stays.
bool RemoveMarker(const std::string& folder, const char* name);

// Creates the marker `name` in `folder` empty and new: whatever file or link
// was there is removed first, the marker created exclusively without
// following links, and, when `mode` is given, its mode set through the
// descriptor. Returns whether the marker was created.
bool CreateMarker(const std::string& folder, const char* name, std::optional<mode_t> mode);

// Runs the system component's executable with "-install" and waits for it to
// exit, at most `limit`. Its status is not looked at. Returns false when it is
// still running at the limit (it is left running).
bool RunSystemComponentInstall(const std::string& executable, std::chrono::milliseconds limit);

// Polls every 100 ms until an object named `name` (of any type) exists in
// `folder`. Returns false when `limit` passes first.
bool WaitForMarker(const std::string& folder, const char* name, std::chrono::milliseconds limit);

// Polls every 100 ms until the system component no longer runs. Returns false
// when `limit` passes first.
bool WaitForSystemComponentExit(std::chrono::milliseconds limit);
