/*
 * Builds real folder trees and checks that the mode and owner walks reach folders and files with a
 * single link, while symbolic links, files with a second hard link and FIFOs keep what they had. A
 * walk starts from a descriptor opened by OpenTrustedDirectory, and the helpers that open or
 * create folders below such a descriptor are held to the same rule about links. The fixture puts a
 * second folder beside the walked one and points the links into it, so a change that escapes shows
 * up there. The last test repeats a walk in a child process whose mode call is refused by a
 * system-call filter.
 */
#include "platform/TreePermissions.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>

#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// lstat reports on a link itself and not on what it points to. The mask keeps the permission,
// set-ID and sticky bits and drops the file type. If lstat fails, the zeroed status gives mode 0,
// which no test here expects.
mode_t ModeOf(const fs::path& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

// The mode is set in a separate step because the mode a file is created with depends on the umask.
void MakeFile(const fs::path& path, mode_t mode) {
  vdk_test::WriteFile(path, "x");
  chmod(path.c_str(), mode);
}

// A tree with one of everything a walk must treat with care.
class Tree : public testing::Test {
 protected:
  void SetUp() override {
    MakeFile(top / "file", 0600);
    MakeFile(top / "sub" / "deeper" / "file", 0640);
    chmod((top / "sub").c_str(), 0700);
    MakeFile(outside / "target", 0600);
    MakeFile(outside / "linked", 0600);
    fs::create_directories(outside / "folder");
    chmod((outside / "folder").c_str(), 0700);
    fs::create_symlink(outside / "target", top / "link");
    fs::create_directory_symlink(outside / "folder", top / "folder-link");
    fs::create_symlink(outside / "missing", top / "dangling");
    // Two names for one file, so its link count is 2, and a change made through top/hard would be
    // seen at outside/linked.
    fs::create_hard_link(outside / "linked", top / "hard");
    mkfifo((top / "fifo").c_str(), 0600);
  }

  void ExpectOutsideUnchanged() {
    EXPECT_EQ(ModeOf(outside / "target"), 0600u);
    EXPECT_EQ(ModeOf(outside / "linked"), 0600u);
    EXPECT_EQ(ModeOf(outside / "folder"), 0700u);
    // The dangling link points here, so a file at this place would mean that something was created
    // through the link.
    EXPECT_FALSE(fs::exists(outside / "missing"));
  }

  // Must stay the first of the three: members are initialised in the order they are declared, and
  // both paths are built from this folder.
  vdk_test::TempFolder folder{"treeperm"};
  fs::path top = folder.path() / "top";
  fs::path outside = folder.path() / "outside";
};

TEST_F(Tree, ExactModeReachesFoldersAndSingleLinkFilesOnly) {
  ScopedDescriptor fd = OpenTrustedDirectory(top.c_str());
  ASSERT_TRUE(fd.valid());
  EXPECT_TRUE(ChangeModeOfTree(fd.get(), {0777, false}, true));
  // The empty name stands for the top folder itself, which the walk changes too.
  for (const char* changed : {"", "file", "sub", "sub/deeper", "sub/deeper/file"}) {
    EXPECT_EQ(ModeOf(top / changed), 0777u) << changed;
  }
  EXPECT_EQ(ModeOf(top / "fifo"), 0600u);
  ExpectOutsideUnchanged();
}

TEST_F(Tree, AddedBitsKeepTheRestOfEachMode) {
  ScopedDescriptor fd = OpenTrustedDirectory(top.c_str());
  // With the second field true the bits are added to each mode and do not replace it: 0600 | 0222
  // = 0622, 0700 | 0222 = 0722 and 0640 | 0222 = 0662.
  EXPECT_TRUE(ChangeModeOfTree(fd.get(), {0222, true}, true));
  EXPECT_EQ(ModeOf(top / "file"), 0622u);
  EXPECT_EQ(ModeOf(top / "sub"), 0722u);
  EXPECT_EQ(ModeOf(top / "sub" / "deeper" / "file"), 0662u);
  ExpectOutsideUnchanged();
}

TEST_F(Tree, NotRecursiveChangesTheFolderAlone) {
  ScopedDescriptor fd = OpenTrustedDirectory(top.c_str());
  EXPECT_TRUE(ChangeModeOfTree(fd.get(), {0750, false}, false));
  EXPECT_EQ(ModeOf(top), 0750u);
  EXPECT_EQ(ModeOf(top / "file"), 0600u);
}

TEST_F(Tree, OwnerReachesFoldersAndSingleLinkFilesOnly) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
  constexpr uid_t kOtherUser = 54321;
  ScopedDescriptor fd = OpenTrustedDirectory(top.c_str());
  EXPECT_TRUE(ChangeOwnerOfTree(fd.get(), kOtherUser, true));
  struct stat status {};
  for (const char* changed : {"", "file", "sub", "sub/deeper/file"}) {
    lstat((top / changed).c_str(), &status);
    EXPECT_EQ(status.st_uid, kOtherUser) << changed;
  }
  // As root made all of these, an owner of 0 means untouched. For top/link it is the owner of the
  // link itself that is read.
  for (const fs::path& kept : {outside / "target", outside / "linked", outside / "folder", top / "link", top / "fifo"}) {
    lstat(kept.c_str(), &status);
    EXPECT_EQ(status.st_uid, 0u) << kept;
  }
}

TEST_F(Tree, OpenDirectoryBelowRefusesLinksAndClimbing) {
  ScopedDescriptor parent = OpenTrustedDirectory(folder.path().c_str());
  // "top/folder-link/.." is the telling row: shortened as text it would be "top", a real folder,
  // but the link on the way must have it refused.
  struct Case {
    const char* relative;
    bool opens;
    const char* why;
  } cases[] = {
      {"top/sub/deeper", true, "real folders all the way"},
      {"top//sub/./deeper/", true, "empty and dot components are skipped"},
      {"top/folder-link", false, "a link at the end"},
      {"top/folder-link/..", false, "a link on the way"},
      {"top/file", false, "not a folder"},
      {"top/missing", false, "missing"},
      {"top/..", false, "never climbs out"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OpenDirectoryBelow(parent.get(), c.relative).valid(), c.opens) << c.why;
  }
}

TEST_F(Tree, OpenOrCreateMakesMissingFoldersButNeverThroughALink) {
  ScopedDescriptor parent = OpenTrustedDirectory(folder.path().c_str());
  // Two levels are missing at once. The caller's own user and group are passed, so this works
  // without root.
  EXPECT_TRUE(OpenOrCreateDirectoryBelow(parent.get(), "top/new/newer", 0700, geteuid(), getegid()).valid());
  EXPECT_TRUE(fs::is_directory(top / "new" / "newer"));
  EXPECT_FALSE(OpenOrCreateDirectoryBelow(parent.get(), "top/folder-link/new", 0700, geteuid(), getegid()).valid());
  EXPECT_FALSE(fs::exists(outside / "folder" / "new"));
  // Creating this folder through the link would make outside/missing.
  EXPECT_FALSE(OpenOrCreateDirectoryBelow(parent.get(), "top/dangling", 0700, geteuid(), getegid()).valid());
  EXPECT_FALSE(fs::exists(outside / "missing"));
}

TEST(TreeDepth, AWalkStopsAtTheDeepestLevelAndReportsIt) {
  vdk_test::TempFolder folder{"treeperm"};
  ScopedDescriptor current = OpenTrustedDirectory(folder.path().c_str());
  // Runs up to and including the limit, so it makes kDeepestTreeLevel + 1 folders, one inside the
  // other. Each is made relative to the one before, which keeps the names short however deep the
  // tree gets.
  for (int level = 0; level <= kDeepestTreeLevel; ++level) {
    mkdirat(current.get(), "d", 0700);
    current = OpenDirectoryBelow(current.get(), "d");
  }
  ScopedDescriptor top = OpenTrustedDirectory(folder.path().c_str());
  EXPECT_FALSE(ChangeModeOfTree(top.get(), {0755, false}, true));
  // The walk reports failure but does not undo its work: the folder near the top has its new mode.
  EXPECT_EQ(ModeOf(folder.path() / "d"), 0755u);
}

// Refuses fchmodat2 with `error`, as a system-call filter that does not know
// the call may; every other call is let through. For this process only.
bool RefuseChangeModeAtCall(int error) {
  constexpr unsigned kChangeModeAt = 452;  // fchmodat2, the same number everywhere
  // Loads the call's number and compares it. On a match the jump skips nothing and the next line
  // returns the error; otherwise it skips that one line and lands on the one that allows the call.
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kChangeModeAt, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  // The order matters: without CAP_SYS_ADMIN the kernel takes a filter only after
  // no-new-privileges is set. Neither can be undone afterwards, which is why the test calls this
  // in a child process.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Files are changed through descriptors that take no fchmod: when a filter
// refuses the call that would change them, the change still reaches them.
using TreePermissionsUnderAFilter = Tree;

TEST_F(TreePermissionsUnderAFilter, FileModesChangeWhenTheModeCallIsRefused) {
  for (const int error : {EPERM, EOPNOTSUPP, ENOSYS}) {
    SCOPED_TRACE(error);
    // The round before left the file at 0644, which would let this one pass without any change.
    chmod((top / "file").c_str(), 0600);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit on every path, so it never runs the fixture's clean-up, which
    // belongs to the parent. Its code tells the parent what happened: 2 for no filter, 1 for a
    // failed walk, 0 for success.
    if (child == 0) {
      if (!RefuseChangeModeAtCall(error)) _exit(2);
      ScopedDescriptor fd = OpenTrustedDirectory(top.c_str());
      _exit(fd.valid() && ChangeModeOfTree(fd.get(), {0644, false}, true) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 2) << "no filter could be installed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Read by the parent, which has no filter: the walk's own word is not enough, the file must
    // really have changed.
    EXPECT_EQ(ModeOf(top / "file"), 0644u);
  }
}

}  // namespace
