// The privileged walks against a hostile user who may write in the walked
// folder: a hard link to a file elsewhere, planted in the tree and removed
// (or replaced) right after the walk pinned it, must not turn the change onto
// the file elsewhere. The fault point stops the walk after the pin while an
// unprivileged process changes the tree, so the race is run at its worst
// moment every time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/FaultPoints.h"
#include "platform/TreePermissions.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnprivilegedProcess.h"

namespace {

namespace fs = std::filesystem;

struct stat StatusOf(const fs::path& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status;
}

// What the hostile user does to the planted name once the walk has pinned it.
struct Rival {
  const char* what;
  bool (*act)(const char* planted);
};

const Rival kRivals[] = {
    {"removes the planted link", [](const char* planted) { return unlink(planted) == 0; }},
    {"replaces the planted link with a file of its own",
     [](const char* planted) {
       if (unlink(planted) != 0) return false;
       const int created = open(planted, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
       return created >= 0 && close(created) == 0;
     }},
};

// A walked folder that every user may write to (as the shared folders are)
// holding an ordinary file and a hard link to a root-owned 0666 file in a
// folder only root may change.
class PinRace : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to play the helper against an ordinary user";
    ASSERT_TRUE(folder.ok());
    chmod(folder.path().c_str(), 0755);
    fs::create_directories(top);
    chmod(top.c_str(), 0777);
    vdk_test::WriteFile(top / "file", "x");
    chmod((top / "file").c_str(), 0600);
    fs::create_directories(outside);
    chmod(outside.c_str(), 0755);
    vdk_test::WriteFile(target, "outside");
    chmod(target.c_str(), 0666);
  }
  void TearDown() override { SetFaultPointHook(nullptr); }

  // Plants the link, then runs `walk` with the rival acting right after the
  // pin of the planted name; checks that the rival did act.
  void RaceWalk(const Rival& rival, const std::function<void(int topFd)>& walk) {
    fs::remove(planted);
    ASSERT_EQ(link(target.c_str(), planted.c_str()), 0);
    std::atomic<bool> raced{false};
    bool rivalActed = false;
    SetFaultPointHook([&](FaultPoint point, const char* name) {
      if (point == FaultPoint::kEntryPinned && std::string(name) == "hard" && !raced.exchange(true)) {
        rivalActed = vdk_test::RunAsUnprivilegedUser([&] { return rival.act(planted.c_str()); });
      }
    });
    ScopedDescriptor topFd = OpenTrustedDirectory(top.c_str());
    ASSERT_TRUE(topFd.valid());
    walk(topFd.get());
    SetFaultPointHook(nullptr);
    EXPECT_TRUE(rivalActed) << "the race was not run";
  }

  vdk_test::TempFolder folder{"treeperm-race"};
  fs::path top = folder.path() / "top";
  fs::path planted = top / "hard";
  fs::path outside = folder.path() / "outside";
  fs::path target = outside / "target";
};

TEST_F(PinRace, ExactModeNeverReachesAFileWhosePlantedLinkGoesAfterThePin) {
  for (const Rival& rival : kRivals) {
    SCOPED_TRACE(rival.what);
    RaceWalk(rival, [](int topFd) { ChangeModeOfTree(topFd, {0777, false}, true); });
    EXPECT_EQ(StatusOf(target).st_mode & 07777, 0666u);
    EXPECT_EQ(StatusOf(top / "file").st_mode & 07777, 0777u) << "the rest of the walk goes on";
  }
}

TEST_F(PinRace, OwnerNeverReachesAFileWhosePlantedLinkGoesAfterThePin) {
  constexpr uid_t kOtherUser = 54321;
  for (const Rival& rival : kRivals) {
    SCOPED_TRACE(rival.what);
    RaceWalk(rival, [](int topFd) { ChangeOwnerOfTree(topFd, kOtherUser, true); });
    EXPECT_EQ(StatusOf(target).st_uid, 0u);
    EXPECT_EQ(StatusOf(top / "file").st_uid, kOtherUser) << "the rest of the walk goes on";
  }
}

}  // namespace
