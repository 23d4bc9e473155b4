// The stop policy read from the user's own folders, which the user may change
// at any moment: what decides is the folder that was checked, never what a
// path leads to later.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "install/InstallPaths.h"
#include "install/UpdateSequence.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Checks that the stop policy follows the folder opened by FindPreferencesFolder, not whatever its
// path names afterwards. Each case builds a fresh root, finds the folder, lets afterFinding alter
// the tree, and only then asks DecideStopPolicy, which gets the descriptor alone. A probe owned by
// kOtherUser counts only when it lies in that very folder, reached without a link.
constexpr uid_t kOtherUser = 54321;

// Makes FOLDER/kavro/user.reg, owned by `owner`.
void MakeProbe(const fs::path& folder, uid_t owner) {
  fs::path probe = folder / "kavro" / "user.reg";
  vdk_test::WriteFile(probe, "");
  // A group of -1 leaves the group as it is; only the owner changes.
  ASSERT_EQ(chown(probe.c_str(), owner, static_cast<gid_t>(-1)), 0);
}

TEST(StopPolicy, ComesFromThePreferencesFolderAsCheckedWhateverTheUserSwapsInLater) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the probe another owner";
  struct Case {
    const char* what;
    std::function<void(const fs::path& preferences, const fs::path& elsewhere)> afterFinding;
    StopPolicy policy;
  } cases[] = {
      {"another user's probe in the folder itself",
       [](const fs::path& preferences, const fs::path&) { MakeProbe(preferences, kOtherUser); },
       StopPolicy::kKill},
      {"the folder swapped for a link to one with another user's probe",
       [](const fs::path& preferences, const fs::path& elsewhere) {
         MakeProbe(elsewhere, kOtherUser);
         // The descriptor stays with the renamed folder, which holds no probe, so the answer is
         // kWait although the old path now leads to one.
         fs::rename(preferences, preferences.parent_path() / "Preferences-old");
         fs::create_directory_symlink(elsewhere, preferences);
       },
       StopPolicy::kWait},
      {"its suite folder a link to one with another user's probe",
       [](const fs::path& preferences, const fs::path& elsewhere) {
         MakeProbe(elsewhere, kOtherUser);
         fs::create_directory_symlink(elsewhere / "kavro", preferences / "kavro");
       },
       StopPolicy::kWait},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vdk_test::TempFolder root{"stop-policy"};
    // The home path is absolute, and joining it as it stands would replace the root; relative_path
    // drops the leading slash, so /root becomes root below the temporary folder.
    const fs::path home = root / fs::path(getpwuid(getuid())->pw_dir).relative_path();
    fs::create_directories(home);
    ScopedDescriptor preferences;
    ASSERT_TRUE(FindPreferencesFolder(root.path().string(), &preferences));

    c.afterFinding(home / "Library" / "Preferences", root / "elsewhere");

    EXPECT_EQ(DecideStopPolicy(preferences.get()), c.policy);
  }
  EXPECT_EQ(DecideStopPolicy(-1), StopPolicy::kWait) << "no folder";
}

}  // namespace
