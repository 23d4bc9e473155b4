// The merge against a hostile user who may write in the update folder (the
// product folder is writable by all before the merge): a hard link to an
// executable file elsewhere, planted in the update and removed right after
// the merge pinned it (and perhaps planted again once its link count was
// tested), must not give that file 0711. The fault points stop the merge
// while an unprivileged process changes the update, so the race is run at its
// worst moment every time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "install/Merge.h"
#include "platform/FaultPoints.h"
#include "tests/install/merge/TreeFixture.h"
#include "tests/support/UnprivilegedProcess.h"

namespace merge_test {
namespace {

TEST(MergeRace, AnExecutableLinkedInFromElsewhereKeepsItsModeWhateverTheLinkDoesAfterThePin) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play the helper against an ordinary user";
  struct Rival {
    const char* what;
    bool plantsAgain;  // once the link count was tested
  } rivals[] = {
      {"removes the planted link after the pin", false},
      {"removes the planted link after the pin, plants it again after the link count test", true},
  };
  for (const Rival& rival : rivals) {
    SCOPED_TRACE(rival.what);
    ScratchFolder scratch;
    const fs::path outside = scratch / "outside";
    const fs::path product = scratch / "product";
    const fs::path update = product / "update";
    const fs::path target = outside / "run.sh";
    const fs::path planted = update / "linked.sh";
    WriteBytes(target, "#!/bin/sh\necho outside\n", 0666);
    WriteBytes(update / "own.sh", "#!/bin/sh\necho own\n", 0644);
    ::chmod(scratch.path().c_str(), 0755);
    ::chmod(outside.c_str(), 0755);
    ::chmod(product.c_str(), 0777);
    ::chmod(update.c_str(), 0777);
    ASSERT_EQ(link(target.c_str(), planted.c_str()), 0);
    std::atomic<bool> removed{false}, plantedAgain{false};
    // Type reports run on several threads: each step acts once, on that name.
    SetFaultPointHook([&](FaultPoint point, const char* name) {
      if (std::string(name) != "linked.sh") return;
      if (point == FaultPoint::kEntryPinned && !removed.exchange(true)) {
        removed = vdk_test::RunAsUnprivilegedUser([&] { return unlink(planted.c_str()) == 0; });
      }
      if (point == FaultPoint::kLinkCountTested && rival.plantsAgain && !plantedAgain.exchange(true)) {
        plantedAgain =
            vdk_test::RunAsUnprivilegedUser([&] { return link(target.c_str(), planted.c_str()) == 0; });
      }
    });

    const bool merged = MoveDirectory(update.c_str(), product.c_str());
    SetFaultPointHook(nullptr);

    EXPECT_TRUE(removed) << "the race was not run";
    EXPECT_EQ(plantedAgain.load(), rival.plantsAgain) << "the race was not run in full";
    EXPECT_TRUE(merged);
    struct stat status {};
    ASSERT_EQ(lstat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666u);
    ASSERT_EQ(lstat((product / "own.sh").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u) << "the rest of the merge goes on";
  }
}

}  // namespace
}  // namespace merge_test
