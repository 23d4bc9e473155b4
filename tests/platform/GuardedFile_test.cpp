// The guarded reader: regular files within the bound are read whole; FIFOs,
// devices, folders, files over the bound and (when asked) links are refused
// at once. Each call that could block runs in a child process with an alarm,
// so that a reader that waits fails the test instead of hanging it.
#include "platform/GuardedFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/FifoPeer.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* what;
  fs::path path;
  size_t largest;
  GuardedFileLink link;
  bool read;
  std::string contents;
};

TEST(ReadGuardedFile, ReadsRegularFilesWithinTheBoundAndRefusesEverythingElseWithoutWaiting) {
  vdk_test::TempFolder folder{"guarded"};
  vdk_test::WriteFile(folder / "ten", "0123456789");
  vdk_test::WriteFile(folder / "empty", "");
  fs::create_symlink(folder / "ten", folder / "link");
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  fs::create_directory(folder / "folder");
  const Case cases[] = {
      {"a file within the bound", folder / "ten", 100, GuardedFileLink::kRefuse, true, "0123456789"},
      {"a file of exactly the bound", folder / "ten", 10, GuardedFileLink::kRefuse, true, "0123456789"},
      {"an empty file", folder / "empty", 10, GuardedFileLink::kRefuse, true, ""},
      {"one byte over the bound", folder / "ten", 9, GuardedFileLink::kFollow, false, ""},
      {"a link, followed", folder / "link", 100, GuardedFileLink::kFollow, true, "0123456789"},
      {"a link, refused", folder / "link", 100, GuardedFileLink::kRefuse, false, ""},
      {"a FIFO without a writer", folder / "fifo", 100, GuardedFileLink::kFollow, false, ""},
      {"an endless device", "/dev/zero", 100, GuardedFileLink::kFollow, false, ""},
      {"a device that reads as empty", "/dev/null", 100, GuardedFileLink::kFollow, false, ""},
      {"a folder", folder / "folder", 100, GuardedFileLink::kFollow, false, ""},
      {"nothing there", folder / "missing", 100, GuardedFileLink::kFollow, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          alarm(10);
          std::string contents = "stale";
          const bool read = ReadGuardedFile(c.path.c_str(), c.largest, c.link, &contents);
          std::_Exit(read == c.read && contents == c.contents ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.what;
  }
  std::string contents = "stale";
  EXPECT_FALSE(ReadGuardedFile(nullptr, 100, GuardedFileLink::kFollow, &contents));
  EXPECT_TRUE(contents.empty());
}

TEST(ReadGuardedFile, RefusesASparseFileOverTheBoundBeforeReadingIt) {
  vdk_test::TempFolder folder{"guarded"};
  const fs::path sparse = folder / "sparse";
  vdk_test::WriteFile(sparse, "");
  fs::resize_file(sparse, fs::file_size(sparse) + (size_t{1} << 40));  // a terabyte that takes no disk
  std::string contents;
  EXPECT_FALSE(ReadGuardedFile(sparse.c_str(), size_t{1} << 30, GuardedFileLink::kFollow, &contents));
  EXPECT_TRUE(contents.empty());
}

// Refused before it is opened: a writer waiting at the FIFO's other end is
// never let through, by the name or by a link to it.
TEST(ReadGuardedFile, RefusesAFifoWithoutOpeningIt) {
  vdk_test::TempFolder folder{"guarded"};
  const fs::path fifo = folder / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("fifo", folder / "link");
  for (const fs::path& path : {fifo, folder / "link"}) {
    SCOPED_TRACE(path);
    vdk_test::FifoPeer waitingWriter(fifo, O_WRONLY);
    ASSERT_TRUE(waitingWriter.started());
    std::string contents;
    EXPECT_FALSE(ReadGuardedFile(path.c_str(), 100, GuardedFileLink::kFollow, &contents));
    EXPECT_FALSE(waitingWriter.Opened()) << "the FIFO was opened for reading";
  }
}

}  // namespace
