// The merge in trees that other users can write to: planted links, FIFOs,
// hard links and hostile names must never make it change anything outside
// the two trees, nor run anything.
#include "install/Merge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/install/merge/TreeFixture.h"

namespace merge_test {
namespace {

class MergeSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(outside() / "secret.txt", "secret", 0600);
    WriteBytes(outside() / "run.sh", "#!/bin/sh\necho outside\n", 0644);
    WriteBytes(outside() / "dir/held.txt", "held");
    WriteBytes(product() / "helper", "helper", 0755);
  }

  fs::path outside() const { return scratch_ / "outside"; }
  fs::path product() const { return scratch_ / "product"; }
  fs::path update() const { return product() / "update"; }
  bool Merge() { return MoveDirectory(update().c_str(), product().c_str()); }

  ScratchFolder scratch_;
};

TEST_F(MergeSafetyTest, LinksInTheUpdateAreMovedAsLinks) {
  struct Case {
    const char* name;
    std::string target;
  };
  const Case links[] = {
      {"relative", "../outside/secret.txt"},           // valid once moved
      {"absolute-script", (outside() / "run.sh").string()},  // never classified
      {"to-folder", (outside() / "dir").string()},     // never entered
      {"dangling", (scratch_ / "nowhere").string()},
      {"empty-target", (outside() / "empty").string()},  // moved, not read as an empty file
  };
  WriteBytes(outside() / "empty", "");
  WriteBytes(product() / "empty-target", "the product's own file");
  for (const Case& link : links) MakeLink(link.target, update() / link.name);
  const Tree outsideBefore = ReadTree(outside());

  ASSERT_TRUE(Merge());

  for (const Case& link : links) {
    SCOPED_TRACE(link.name);
    struct stat status;
    ASSERT_EQ(lstat((product() / link.name).c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(fs::read_symlink(product() / link.name).string(), link.target);
  }
  EXPECT_EQ(Describe(ReadTree(outside())), Describe(outsideBefore));
  EXPECT_FALSE(fs::exists(fs::symlink_status(update())));
}

TEST_F(MergeSafetyTest, LinksPlantedInTheProductNeverRedirectWrites) {
  // A product sub-folder swapped for a link to a folder elsewhere.
  MakeLink((outside() / "dir").string(), product() / "sub");
  WriteBytes(update() / "sub/planted.txt", "planted");
  // A product file swapped for a link: replaced by the new file itself.
  MakeLink((outside() / "secret.txt").string(), product() / "victim.txt");
  WriteBytes(update() / "victim.txt", "replacement");
  // A product file swapped for a link, deleted by an empty update file.
  MakeLink((outside() / "run.sh").string(), product() / "doomed");
  WriteBytes(update() / "doomed", "");
  const Tree outsideBefore = ReadTree(outside());

  ASSERT_TRUE(Merge());

  EXPECT_EQ(Describe(ReadTree(outside())), Describe(outsideBefore));
  EXPECT_EQ(ReadFile(update() / "sub/planted.txt"), "planted") << "passed over, not followed";
  struct stat victim;
  ASSERT_EQ(lstat((product() / "victim.txt").c_str(), &victim), 0);
  EXPECT_TRUE(S_ISREG(victim.st_mode));
  EXPECT_EQ(ReadFile(product() / "victim.txt"), "replacement");
  EXPECT_FALSE(fs::exists(fs::symlink_status(product() / "doomed")));
}

TEST_F(MergeSafetyTest, FifoIsLeftInPlaceWithoutBlocking) {
  fs::create_directories(update());
  ASSERT_EQ(mkfifo((update() / "pipe").c_str(), 0644), 0);
  WriteBytes(update() / "after.txt", "after");

  ASSERT_TRUE(Merge());  // would hang here if the FIFO were opened for reading

  struct stat status;
  ASSERT_EQ(lstat((update() / "pipe").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_FALSE(fs::exists(fs::symlink_status(product() / "pipe")));
  EXPECT_EQ(ReadFile(product() / "after.txt"), "after");
}

TEST_F(MergeSafetyTest, HardLinkToAFileElsewhereKeepsThatFilesMode) {
  fs::create_directories(update());
  ASSERT_EQ(link((outside() / "run.sh").c_str(), (update() / "linked.sh").c_str()), 0);

  ASSERT_TRUE(Merge());

  struct stat status;
  ASSERT_EQ(stat((outside() / "run.sh").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
  EXPECT_EQ(ReadFile(product() / "linked.sh"), "#!/bin/sh\necho outside\n");
}

TEST_F(MergeSafetyTest, HostileNamesAreMovedIntactAndRunNothing) {
  const std::string names[] = {
      "$(touch pwned)",
      "; touch pwned ;",
      "`touch pwned`",
      "it's \"quoted\"",
      "line\nbreak",
      "-rf",
      "*",
      "space name.sh",
  };
  for (const std::string& name : names) WriteBytes(update() / name, "#!/bin/sh\ntouch pwned\n", 0644);
  WriteBytes(update() / "line\nbreak folder/inner", "inner");

  ASSERT_TRUE(Merge());

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    struct stat status;
    ASSERT_EQ(lstat((product() / name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u) << "a script: 0644 plus 0711";
  }
  EXPECT_EQ(ReadFile(product() / "line\nbreak folder/inner"), "inner");
  EXPECT_FALSE(fs::exists(scratch_ / "pwned"));
  EXPECT_FALSE(fs::exists(product() / "pwned"));
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

}  // namespace
}  // namespace merge_test
