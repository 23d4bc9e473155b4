// The real-folder test on folders, files and links, through both forms.
#include "platform/DirectoryListing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

// Fills a scratch folder with a folder, a file and two symbolic links, lists it, and holds two
// ways of asking whether an entry is a real folder against each other and against a table.
TEST(DirectoryListing, OnlyRealFoldersCountAsFolders) {
  vdk_test::TempFolder scratch("directory-listing");
  ASSERT_TRUE(scratch.ok());
  std::filesystem::create_directory(scratch / "folder");
  vdk_test::WriteFile(scratch / "file", "x");
  ASSERT_EQ(symlink("folder", (scratch / "link-to-folder").c_str()), 0);
  ASSERT_EQ(symlink("missing", (scratch / "dangling").c_str()), 0);
  // A link counts as no folder even when its target is one.
  const std::map<std::string, bool> want = {
      {"folder", true}, {"file", false}, {"link-to-folder", false}, {"dangling", false}};

  ScopedDirectory listing = ListDirectory(scratch.path().c_str());
  ASSERT_TRUE(listing);
  std::map<std::string, bool> seen;
  while (dirent* entry = readdir(listing.get())) {
    if (IsDotOrDotDot(entry->d_name)) continue;
    const bool byEntry = IsRealFolderEntry(listing.get(), *entry);
    EXPECT_EQ(byEntry, IsRealFolderAt(dirfd(listing.get()), entry->d_name)) << entry->d_name;
    seen[entry->d_name] = byEntry;
  }
  // Comparing whole maps also catches an entry that the listing left out or added.
  EXPECT_EQ(seen, want);
  EXPECT_FALSE(IsRealFolderAt(dirfd(listing.get()), "no-such-entry"));
}

}  // namespace
