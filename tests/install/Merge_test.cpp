// The merge on real temporary trees: what ends up on disk, and what a failed
// merge leaves behind.
#include "install/Merge.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/install/merge/Samples.h"
#include "tests/install/merge/TreeFixture.h"

namespace merge_test {
namespace {

class MergeTest : public ::testing::Test {
 protected:
  fs::path product() const { return scratch_ / "product"; }
  fs::path update() const { return product() / "update"; }
  bool Merge() { return MoveDirectory(update().c_str(), product().c_str()); }

  ScratchFolder scratch_;
};

TEST_F(MergeTest, NothingToMergeChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& product, const fs::path& update)> prepare;
    bool mergeIntoMissingProduct;
  };
  const Case cases[] = {
      {"no update folder", [](const fs::path&, const fs::path&) {}, false},
      {"the update is a file",
       [](const fs::path&, const fs::path& update) { WriteBytes(update, "not a folder"); }, false},
      {"the update is a link to a real folder (never followed)",
       [](const fs::path& product, const fs::path& update) {
         WriteBytes(product.parent_path() / "elsewhere/a.txt", "a");
         MakeLink((product.parent_path() / "elsewhere").string(), update);
       },
       false},
      {"the product folder is missing",
       [](const fs::path&, const fs::path&) {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const fs::path product = scratch / "product";
    const fs::path update = product / "update";
    WriteBytes(product / "keep.txt", "keep");
    c.prepare(product, update);
    const fs::path destination = c.mergeIntoMissingProduct ? scratch / "missing" : product;
    if (c.mergeIntoMissingProduct) WriteBytes(update / "new.txt", "new");
    const Tree before = ReadTree(scratch.path());

    EXPECT_TRUE(MoveDirectory(update.c_str(), destination.c_str()));
    EXPECT_EQ(Describe(ReadTree(scratch.path())), Describe(before));
  }
}

TEST_F(MergeTest, MovesReplacesDeletesAndMarksExecutables) {
  WriteBytes(product() / "helper", "helper", 0755);
  WriteBytes(product() / "replace.txt", "old");
  WriteBytes(product() / "docs/readme", "old readme");
  WriteBytes(product() / "docs/keep", "keep");
  WriteBytes(product() / "gone/only", "deleted by the update");
  fs::create_directories(product() / "emptyInTheWay");

  WriteBytes(update() / "replace.txt", "new");
  WriteBytes(update() / "docs/readme", "new readme");
  WriteBytes(update() / "gone/only", "");
  WriteBytes(update() / "nothing-to-delete", "");
  WriteBytes(update() / "emptyInTheWay", "now a file");
  WriteBytes(update() / "new/deeper/tool.sh", "#!/bin/sh\necho tool\n", 0644);
  WriteBytes(update() / "bin/program", ElfSample(), 0600);
  // The name and the folder name must not make a text file executable.
  WriteBytes(update() / "executable-notes.txt", "plain notes\n", 0644);
  WriteBytes(update() / "directory/listing.txt", "a listing\n", 0640);

  Tree expected = ReadTree(product());
  for (auto it = expected.begin(); it != expected.end();) {
    it = it->first.starts_with("update") || it->first.starts_with("gone") ? expected.erase(it) : ++it;
  }
  expected["replace.txt"].data = "new";
  expected["docs/readme"].data = "new readme";
  expected["emptyInTheWay"] = {'f', "now a file", 0644};
  expected["new"] = {'d', "", 0755};
  expected["new/deeper"] = {'d', "", 0755};
  expected["new/deeper/tool.sh"] = {'f', "#!/bin/sh\necho tool\n", 0755};
  expected["bin"] = {'d', "", 0755};
  expected["bin/program"] = {'f', ElfSample(), 0711};
  expected["executable-notes.txt"] = {'f', "plain notes\n", 0644};
  expected["directory"] = {'d', "", 0755};
  expected["directory/listing.txt"] = {'f', "a listing\n", 0640};

  // Created folders get exactly 0755, whatever the caller's creation mask.
  const mode_t mask = umask(077);
  const bool merged = Merge();
  umask(mask);

  EXPECT_TRUE(merged);
  EXPECT_EQ(Describe(ReadTree(product())), Describe(expected));
  EXPECT_FALSE(fs::exists(fs::symlink_status(update())));
}

// The type reports of a folder run on several threads: every file still gets
// the mode its own contents call for.
TEST_F(MergeTest, EachFileOfALargeFolderGetsTheModeOfItsOwnContents) {
  struct Kind {
    std::string contents;
    mode_t before, after;
  };
  const Kind kinds[] = {
      {"#!/bin/sh\nexit 0\n", 0644, 0755},
      {ElfSample(), 0600, 0711},
      {ElfSample(3, 2048), 0640, 0640},  // a shared object is not an executable
      {"plain notes\n", 0644, 0644},
  };
  Tree expected = ReadTree(product());
  for (int i = 0; i < 240; ++i) {
    const Kind& kind = kinds[i % std::size(kinds)];
    const std::string name = "many/file" + std::to_string(i);
    WriteBytes(update() / name, kind.contents, kind.before);
    expected[name] = {'f', kind.contents, kind.after};
  }
  expected["many"] = {'d', "", 0755};

  EXPECT_TRUE(Merge());
  EXPECT_EQ(Describe(ReadTree(product())), Describe(expected));
}

TEST_F(MergeTest, ReplacementIsOneRenameOfTheUpdateFile) {
  WriteBytes(product() / "file", "old");
  WriteBytes(update() / "file", "new");
  struct stat updateFile;
  ASSERT_EQ(lstat((update() / "file").c_str(), &updateFile), 0);

  ASSERT_TRUE(Merge());
  struct stat productFile;
  ASSERT_EQ(lstat((product() / "file").c_str(), &productFile), 0);
  EXPECT_EQ(productFile.st_ino, updateFile.st_ino) << "moved, not copied";
}

TEST_F(MergeTest, UpdateFolderOverAProductFileIsPassedOver) {
  WriteBytes(product() / "name", "a file");
  WriteBytes(update() / "name/inner", "inner");
  WriteBytes(update() / "other", "other");

  EXPECT_TRUE(Merge());
  EXPECT_EQ(ReadFile(product() / "name"), "a file");
  EXPECT_EQ(ReadFile(product() / "other"), "other");
  EXPECT_EQ(ReadFile(update() / "name/inner"), "inner") << "stays in the update tree";
}

TEST_F(MergeTest, FullFolderInTheWayFailsWithOneLine) {
  WriteBytes(product() / "x/inner", "inner");
  WriteBytes(update() / "x", "a file for a folder");

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(Merge());
  const std::string message = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(ReadFile(product() / "x/inner"), "inner");
  EXPECT_EQ(ReadFile(update() / "x"), "a file for a folder");
  EXPECT_NE(message.find("move"), std::string::npos) << message;
  EXPECT_NE(message.find((update() / "x").string()), std::string::npos) << message;
  EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
}

// A product folder the helper cannot write, even as root.
TEST_F(MergeTest, ImmutableProductFolderFailsAndKeepsTheOldFile) {
  WriteBytes(product() / "locked/file.txt", "old");
  WriteBytes(update() / "locked/file.txt", "new");
  WriteBytes(update() / "locked/added.txt", "added");
  if (!scratch_.Lock(product() / "locked")) GTEST_SKIP() << "no immutable folders on this file system";

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(Merge());
  const std::string message = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(ReadFile(product() / "locked/file.txt"), "old");
  EXPECT_FALSE(fs::exists(product() / "locked/added.txt"));
  EXPECT_EQ(ReadFile(update() / "locked/file.txt"), "new");
  EXPECT_EQ(ReadFile(update() / "locked/added.txt"), "added");
  EXPECT_FALSE(message.empty());
}

// An update laid on another file system cannot be renamed into the product.
// The product's file must survive the failed move (it used to be deleted
// first).
TEST_F(MergeTest, UpdateOnAnotherVolumeFailsAndKeepsTheOldFile) {
  struct stat here, shm;
  if (stat(scratch_.path().c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  std::string pattern = "/dev/shm/merge-update-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path otherUpdate = pattern;
  WriteBytes(product() / "file.txt", "old");
  WriteBytes(otherUpdate / "file.txt", "new");

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(MoveDirectory(otherUpdate.c_str(), product().c_str()));
  ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(ReadFile(product() / "file.txt"), "old");
  EXPECT_EQ(ReadFile(otherUpdate / "file.txt"), "new");
  fs::remove_all(otherUpdate);
}

// Creates folders of 100-byte names below `base` and a file at the end so
// that the file's path is exactly `length` bytes; returns the relative path.
fs::path MakeFileAtPathLength(const fs::path& base, std::size_t length) {
  fs::path relative;
  while (length - (base / relative).string().size() > 200) relative /= std::string(100, 'd');
  const std::size_t rest = length - (base / relative).string().size() - 1;
  relative /= std::string(rest, 'f');
  WriteBytes(base / relative, "deep");
  return relative;
}

TEST_F(MergeTest, PathsOverTheLimitAreRefusedNotTruncated) {
  struct Case {
    const char* what;
    std::size_t length;
    bool merged;
  };
  const Case cases[] = {
      {"a path of exactly 1023 bytes fits", 1023, true},
      {"a path of 1024 bytes is refused", 1024, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    // Both trees at the same depth, so source and destination paths match in length.
    const fs::path from = scratch / "u", into = scratch / "p";
    fs::create_directories(into);
    const fs::path relative = MakeFileAtPathLength(from, c.length);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MoveDirectory(from.c_str(), into.c_str()), c.merged);
    const std::string message = ::testing::internal::GetCapturedStderr();

    if (c.merged) {
      EXPECT_EQ(ReadFile(into / relative), "deep");
    } else {
      EXPECT_EQ(ReadFile(from / relative), "deep") << "left in the update";
      for (const auto& [path, node] : ReadTree(into)) EXPECT_EQ(node.kind, 'd') << path;
      EXPECT_NE(message.find("File name too long"), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace merge_test

namespace merge_test {
namespace {

// Files are pinned in batches sized to the descriptors the process may
// open: under a low limit a large folder, with a folder among its files,
// still merges completely.
TEST_F(MergeTest, ALargeFolderMergesUnderALowDescriptorLimit) {
  Tree expected = ReadTree(product());
  for (int i = 0; i < 400; ++i) {
    const std::string name = i == 200 ? "many/inner/file" : "many/file" + std::to_string(i);
    WriteBytes(product() / name, "old");
    WriteBytes(update() / name, i % 2 ? "#!/bin/sh\n" : "new", 0644);
    expected[name] = {'f', i % 2 ? "#!/bin/sh\n" : "new", static_cast<mode_t>(i % 2 ? 0755 : 0644)};
  }
  expected["many"] = {'d', "", 0755};
  expected["many/inner"] = {'d', "", 0755};

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const bool merged = Merge();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

  EXPECT_TRUE(merged);
  EXPECT_EQ(Describe(ReadTree(product())), Describe(expected));
  EXPECT_FALSE(fs::exists(fs::symlink_status(update())));
}

}  // namespace
}  // namespace merge_test

namespace merge_test {
namespace {

// Merges in a child process whose descriptor limit is `limit`: the limit and
// the threads the merge starts stay out of the test process. -1 when the
// child did not end normally.
int MergeInAChildUnderDescriptorLimit(const fs::path& update, const fs::path& product, rlim_t limit) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    struct rlimit low {};
    if (getrlimit(RLIMIT_NOFILE, &low) != 0) _exit(2);
    low.rlim_cur = limit;
    if (setrlimit(RLIMIT_NOFILE, &low) != 0) _exit(2);
    _exit(MoveDirectory(update.c_str(), product.c_str()) ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Deep in a tree, where every folder level above holds descriptors, the
// merge's budgets run short: a lookup that fails for want of a descriptor
// must fail the merge, never pass for "nothing there". A merge reported as
// done is complete, and whatever the outcome, no deletion order is gone
// while its counterpart stays (a second run could not repeat it).
TEST_F(MergeTest, ADeepFolderUnderALowDescriptorLimitMergesFullyOrReportsFailure) {
  constexpr int kLevels = 26;
  constexpr int kEntries = 40;
  std::string deepest;
  for (int level = 0; level < kLevels; ++level) deepest += "level" + std::to_string(level) + "/";
  const auto deletion = [](int i) { return i % 2 == 0; };
  // The closes on background threads vary the timing: several runs at each
  // limit, the lower one short even of what the folder levels hold.
  for (int run = 0; run < 8; ++run) {
    const rlim_t limit = run % 2 ? 64 : 60;
    SCOPED_TRACE(testing::Message() << "run " << run << " under " << limit);
    ScratchFolder scratch;
    const fs::path product = scratch / "product";
    const fs::path update = product / "update";
    for (int i = 0; i < kEntries; ++i) {
      const std::string name = deepest + "entry" + std::to_string(i);
      WriteBytes(product / name, "old");
      WriteBytes(update / name, deletion(i) ? "" : "new");
    }

    const int outcome = MergeInAChildUnderDescriptorLimit(update, product, limit);
    ASSERT_TRUE(outcome == 0 || outcome == 1) << outcome;
    for (int i = 0; i < kEntries; ++i) {
      const std::string name = deepest + "entry" + std::to_string(i);
      SCOPED_TRACE(name);
      const bool orderLeft = fs::exists(fs::symlink_status(update / name));
      const bool counterpartLeft = fs::exists(fs::symlink_status(product / name));
      if (outcome == 0) {
        EXPECT_FALSE(orderLeft);
        if (deletion(i)) {
          EXPECT_FALSE(counterpartLeft);
        } else {
          EXPECT_EQ(ReadFile(product / name), "new");
        }
      } else if (deletion(i)) {
        EXPECT_TRUE(orderLeft || !counterpartLeft) << "an order gone, its counterpart kept";
      } else {
        EXPECT_NE(orderLeft, ReadFile(product / name) == "new");
      }
    }
    if (outcome == 0) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(update)));
    }
  }
}

// A deletion order whose counterpart cannot go (a folder that still holds
// files) stays in the update tree with it, for a later run to repeat.
TEST_F(MergeTest, AnOrderStaysWhileItsCounterpartCannotBeDeleted) {
  WriteBytes(product() / "full/kept", "kept");
  WriteBytes(update() / "full", "");
  WriteBytes(update() / "other", "new");

  EXPECT_TRUE(Merge());
  EXPECT_EQ(ReadFile(product() / "full/kept"), "kept");
  EXPECT_TRUE(fs::exists(fs::symlink_status(update() / "full"))) << "the order was dropped";
  EXPECT_EQ(ReadFile(product() / "other"), "new");
}

}  // namespace
}  // namespace merge_test
