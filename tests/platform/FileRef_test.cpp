// File references and the File Manager operations on real temporary trees.
#include "platform/FileRef.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "tests/install/merge/TreeFixture.h"

namespace {

using merge_test::Describe;
using merge_test::MakeLink;
using merge_test::ReadFile;
using merge_test::ReadTree;
using merge_test::ScratchFolder;
using merge_test::WriteBytes;
namespace fs = std::filesystem;

// A name as the File Manager takes it: UTF-16 units.
using UniName = std::vector<UniChar>;
// Runs the File Manager calls on real files in a scratch folder and judges them by what is on disk
// afterwards. Inode numbers show that the same object moved, file contents show that nothing was
// overwritten, and snapshots of the whole tree show that a refused call changed nothing. The
// fixture starts each test with a file `from/object` and an empty folder `into`; small helpers
// turn paths into references and text into the UTF-16 units in which new names are passed. Where
// the error number matters too, it is checked straight after the call, before further file
// operations can change it.
UniName Units(std::u16string_view text) { return UniName(text.begin(), text.end()); }

// A failed lookup marks the test as failed but does not stop it: ASSERT_EQ returns without a
// value, so it cannot be used in a function that returns one.
FSRef RefTo(const fs::path& path) {
  FSRef ref;
  EXPECT_EQ(FSPathMakeRef(path.c_str(), &ref, nullptr), noErr) << path;
  return ref;
}

// Uses lstat, so a link gives its own inode and not its target's. A missing path gives 0; take the
// expected number while the object exists, or two missing paths would compare equal.
ino_t NodeOf(const fs::path& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Does not follow links, so a dangling link still exists. The delete test needs this to see
// whether the link itself is gone.
bool Exists(const fs::path& path) { return fs::exists(fs::symlink_status(path)); }

// The path of a fresh folder on another file system than `here`, or empty.
fs::path FolderOnAnotherVolume(const fs::path& here) {
  // Different device numbers mean different file systems, between which a rename cannot work. With
  // the same number, or without /dev/shm, the result is empty and the caller skips its test.
  struct stat a, b;
  if (stat(here.c_str(), &a) != 0 || stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev) return {};
  // mkdtemp overwrites the X characters in place, so the pattern must be a writable string, which
  // afterwards holds the real path.
  std::string pattern = "/dev/shm/fileref-test-XXXXXX";
  return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

class FileRefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Also brings the folder `from` into being, which is not created separately. The content is
    // the file's own name, 6 bytes, and later tests rely on both the text and the size.
    WriteBytes(from() / "object", "object");
    fs::create_directories(into());
  }
  fs::path from() const { return scratch_ / "from"; }
  fs::path into() const { return scratch_ / "into"; }

  // googletest builds a new fixture object for each test, so no test sees files left by another.
  ScratchFolder scratch_;
};

TEST_F(FileRefTest, PathMakeRefDoesNotFollowTheLastLink) {
  fs::create_directories(scratch_ / "folder");
  MakeLink((scratch_ / "folder").string(), scratch_ / "link");
  struct Case {
    const char* what;
    std::string path;
    OSErr result;
    bool isFolder;
    bool isLink;
  };
  // The last path is a slash and 1023 letters, 1024 bytes in all, so it is one byte over the
  // limit.
  const Case cases[] = {
      {"a file", (from() / "object").string(), noErr, false, false},
      {"a folder, trailing slash", (scratch_ / "folder/").string(), noErr, true, false},
      {"a link to a folder is the link", (scratch_ / "link").string(), noErr, false, true},
      {"missing", (scratch_ / "missing").string(), fnfErr, false, false},
      {"empty", "", paramErr, false, false},
      {"over 1023 bytes", "/" + std::string(1023, 'x'), bdNamErr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FSRef ref;
    // Starts as the opposite of the expected answer, so a call that never sets it fails the check
    // below.
    bool isFolder = !c.isFolder;
    EXPECT_EQ(FSPathMakeRef(c.path.c_str(), &ref, &isFolder), c.result);
    EXPECT_EQ(ref.valid(), c.result == noErr);
    // A failed call leaves no valid reference, so there is no object to ask about.
    if (c.result != noErr) continue;
    EXPECT_EQ(isFolder, c.isFolder);
    FSCatalogInfo info;
    ASSERT_EQ(FSGetCatalogInfo(ref, &info), noErr);
    EXPECT_EQ(info.isSymbolicLink(), c.isLink);
  }
}

TEST_F(FileRefTest, KeepsDesignatingTheObjectAfterOutsideRenames) {
  const FSRef ref = RefTo(from() / "object");
  const FSRef destination = RefTo(into());
  // The inode number stays with the file through renames on one file system, which makes it the
  // proof of identity below.
  const ino_t node = NodeOf(from() / "object");

  // Renamed in its folder, then moved to another one, behind the reference's back;
  // a stranger takes the old name.
  ASSERT_EQ(std::rename((from() / "object").c_str(), (from() / "renamed").c_str()), 0);
  fs::create_directories(scratch_ / "elsewhere");
  ASSERT_EQ(std::rename((from() / "renamed").c_str(), (scratch_ / "elsewhere/object").c_str()), 0);
  // A reference that merely remembered its path would now find this file and move it instead.
  WriteBytes(from() / "object", "a stranger");

  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(ref, &info), noErr);
  EXPECT_EQ(info.node, node);
  FSRef moved;
  ASSERT_EQ(FSMoveObject(ref, destination, &moved), noErr);
  // The moved object arrives under its current name, and the stranger at the old path stays where
  // it is.
  EXPECT_EQ(NodeOf(into() / "object"), node);
  EXPECT_EQ(ReadFile(from() / "object"), "a stranger");
  EXPECT_FALSE(Exists(scratch_ / "elsewhere/object"));
}

// A length of 0 with a null pointer asks for a plain move that keeps the name.
TEST_F(FileRefTest, MoveRenameWithoutANameKeepsTheName) {
  FSRef moved;
  ASSERT_EQ(FSMoveRenameObjectUnicode(RefTo(from() / "object"), RefTo(into()), 0, nullptr,
                                      kTextEncodingUnknown, &moved),
            noErr);
  EXPECT_EQ(ReadFile(into() / "object"), "object");
  EXPECT_FALSE(Exists(from() / "object"));
  EXPECT_EQ(moved.name(), "object");

  // A second object of that name is not moved over the first.
  WriteBytes(from() / "object", "second");
  EXPECT_EQ(FSMoveRenameObjectUnicode(RefTo(from() / "object"), RefTo(into()), 0, nullptr,
                                      kTextEncodingUnknown, &moved),
            dupFNErr);
  EXPECT_EQ(ReadFile(into() / "object"), "object");
  EXPECT_EQ(ReadFile(from() / "object"), "second");
}

TEST_F(FileRefTest, MoveRenameRefusesWithoutTouchingAnything) {
  // Each name breaks a different rule: a slash would lead into another folder, 0xD800 is the first
  // half of a pair and has no UTF-8 form alone, and two dots stand for the parent folder.
  const UniName slash = Units(u"a/b"), surrogate = {u'a', 0xD800}, dots = Units(u"..");
  struct Case {
    const char* what;
    const UniName* name;
    bool nullResult;
    OSErr result;
  };
  const Case cases[] = {
      {"no result reference", nullptr, true, paramErr},
      {"a name with a slash", &slash, false, bdNamErr},
      {"an unpaired surrogate", &surrogate, false, bdNamErr},
      {"a name that is not a name", &dots, false, bdNamErr},
  };
  // One snapshot serves all the cases, so each refusal must also leave the tree ready for the next
  // one.
  const merge_test::Tree before = ReadTree(scratch_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FSRef moved;
    EXPECT_EQ(FSMoveRenameObjectUnicode(RefTo(from() / "object"), RefTo(into()), c.name ? c.name->size() : 0,
                                        c.name ? c.name->data() : nullptr, kTextEncodingUnknown,
                                        c.nullResult ? nullptr : &moved),
              c.result);
    EXPECT_EQ(Describe(ReadTree(scratch_.path())), Describe(before));
  }
}

TEST_F(FileRefTest, MoveAcrossVolumesIsRefused) {
  const fs::path other = FolderOnAnotherVolume(scratch_.path());
  if (other.empty()) GTEST_SKIP() << "no second file system at /dev/shm";
  FSRef moved;
  EXPECT_EQ(FSMoveRenameObjectUnicode(RefTo(from() / "object"), RefTo(other), 0, nullptr,
                                      kTextEncodingUnknown, &moved),
            diffVolErr);
  // The system's own reason stays readable in errno next to the File Manager result.
  EXPECT_EQ(errno, EXDEV);
  // Giving a new name must not change the outcome: the refusal is the same, and the checks below
  // find the object back under its old name.
  const UniName name = Units(u"renamed");
  EXPECT_EQ(FSMoveRenameObjectUnicode(RefTo(from() / "object"), RefTo(other), name.size(), name.data(),
                                      kTextEncodingUnknown, &moved),
            diffVolErr);
  EXPECT_EQ(FSMoveObjectReplacing(RefTo(from() / "object"), RefTo(other), &moved), diffVolErr);
  EXPECT_EQ(ReadFile(from() / "object"), "object");
  // An empty folder shows that neither a copy nor a temporary name was left on the other volume.
  EXPECT_TRUE(fs::is_empty(other));
  // This folder lies outside the scratch folder, so the test removes it itself.
  fs::remove_all(other);
}

TEST_F(FileRefTest, MoveRenameGivesTheNewNameThroughAFreeTemporaryName) {
  // The first temporary names are taken, one in each folder.
  char taken[9];
  std::snprintf(taken, sizeof taken, "%08X", kTemporaryNameSeed);
  WriteBytes(from() / taken, "taken in the old folder");
  // The second candidate is free in the old folder but taken in the new one, so a name is usable
  // only when both folders are without it.
  std::snprintf(taken, sizeof taken, "%08X", kTemporaryNameSeed + 1);
  WriteBytes(into() / taken, "taken in the new folder");
  // Nine UTF-16 units, as the last character takes a surrogate pair. On disk it must become 13
  // bytes: two for each accented letter, four for the last character and one for each of the other
  // five.
  const UniName name = Units(u"R\u00E9sum\u00E9-\U0001F600");
  const ino_t node = NodeOf(from() / "object");

  FSRef moved;
  ASSERT_EQ(FSMoveRenameObjectUnicode(RefTo(from() / "object"), RefTo(into()), name.size(), name.data(),
                                      kTextEncodingUnknown, &moved),
            noErr);
  const std::string utf8 = "R\xC3\xA9sum\xC3\xA9-\xF0\x9F\x98\x80";
  EXPECT_EQ(NodeOf(into() / utf8), node);
  EXPECT_EQ(moved.name(), utf8);
  EXPECT_EQ(std::distance(fs::directory_iterator(from()), {}), 1) << "only the taken name is left";
  // The two entries are the taken name, still there, and the moved object.
  EXPECT_EQ(std::distance(fs::directory_iterator(into()), {}), 2);
}

// Covers two cases where names could collide with the move itself: source and destination are one
// folder, and the wanted name equals a temporary one.
TEST_F(FileRefTest, MoveRenameIntoItsOwnFolderOrOntoTheTemporaryNameSucceeds) {
  const UniName name = Units(u"renamed");
  const ino_t node = NodeOf(from() / "object");
  FSRef moved;
  ASSERT_EQ(FSMoveRenameObjectUnicode(RefTo(from() / "object"), RefTo(from()), name.size(), name.data(),
                                      kTextEncodingUnknown, &moved),
            noErr);
  EXPECT_EQ(NodeOf(from() / "renamed"), node);
  EXPECT_EQ(std::distance(fs::directory_iterator(from()), {}), 1) << "no temporary name is left";

  // A wanted name that is the first free temporary name is reached as well.
  char seed[9];
  std::snprintf(seed, sizeof seed, "%08X", kTemporaryNameSeed);
  // Takes the eight digits without the closing zero, which would otherwise become part of the
  // name.
  const UniName seedName(seed, seed + 8);
  ASSERT_EQ(FSMoveRenameObjectUnicode(RefTo(from() / "renamed"), RefTo(into()), seedName.size(),
                                      seedName.data(), kTextEncodingUnknown, &moved),
            noErr);
  EXPECT_EQ(NodeOf(into() / seed), node);
  // Puts the object back for the next step. The 7 is the length of the name, whose temporary
  // vector lives until the call has returned.
  ASSERT_EQ(FSMoveRenameObjectUnicode(RefTo(into() / seed), RefTo(from()), 7, Units(u"renamed").data(),
                                      kTextEncodingUnknown, &moved),
            noErr);

  // Without a name, a move into the folder it is in already changes nothing.
  ASSERT_EQ(FSMoveRenameObjectUnicode(RefTo(from() / "renamed"), RefTo(from()), 0, nullptr,
                                      kTextEncodingUnknown, &moved),
            noErr);
  EXPECT_EQ(NodeOf(from() / "renamed"), node);
}

TEST_F(FileRefTest, FailedFinalRenameRestoresTheObject) {
  // Only the new name is taken in the destination; the object's old name is free there, so the
  // clash concerns the wanted name alone.
  WriteBytes(into() / "wanted", "already there");
  const UniName name = Units(u"wanted");
  const merge_test::Tree before = ReadTree(scratch_.path());

  FSRef moved;
  EXPECT_EQ(FSMoveRenameObjectUnicode(RefTo(from() / "object"), RefTo(into()), name.size(), name.data(),
                                      kTextEncodingUnknown, &moved),
            dupFNErr);
  EXPECT_EQ(errno, EEXIST) << "the cause of the failed step survives the undo";
  // The comparison covers both folders, so a leftover temporary name would fail it as well as a
  // missing object.
  EXPECT_EQ(Describe(ReadTree(scratch_.path())), Describe(before));
}

TEST_F(FileRefTest, FailedMoveRestoresTheObject) {
  // An immutable folder refuses new entries even to root, whom ordinary permission bits would not
  // stop.
  if (!scratch_.Lock(into())) GTEST_SKIP() << "no immutable folders on this file system";
  const UniName name = Units(u"wanted");
  const merge_test::Tree before = ReadTree(scratch_.path());

  FSRef moved;
  EXPECT_EQ(FSMoveRenameObjectUnicode(RefTo(from() / "object"), RefTo(into()), name.size(), name.data(),
                                      kTextEncodingUnknown, &moved),
            afpAccessDenied);
  // The refusal by the destination is reported as EPERM, and the object must be back under its old
  // name in `from`.
  EXPECT_EQ(errno, EPERM);
  EXPECT_EQ(Describe(ReadTree(scratch_.path())), Describe(before));
}

TEST_F(FileRefTest, ReplacingMoveSwapsFilesAndLinksButNeverFolders) {
  WriteBytes(scratch_ / "target", "target");
  WriteBytes(into() / "object", "old");
  FSRef moved;
  const ino_t node = NodeOf(from() / "object");
  ASSERT_EQ(FSMoveObjectReplacing(RefTo(from() / "object"), RefTo(into()), &moved), noErr);
  // The destination name now has the moved file's inode, so the entry was replaced rather than the
  // old file rewritten.
  EXPECT_EQ(NodeOf(into() / "object"), node);

  // A link in the way is replaced itself; its target is not written.
  WriteBytes(from() / "over-link", "new");
  MakeLink((scratch_ / "target").string(), into() / "over-link");
  ASSERT_EQ(FSMoveObjectReplacing(RefTo(from() / "over-link"), RefTo(into()), &moved), noErr);
  EXPECT_EQ(ReadFile(into() / "over-link"), "new");
  // Had the move followed the link, the new content would have ended up here.
  EXPECT_EQ(ReadFile(scratch_ / "target"), "target");

  // Here a plain file meets a folder of the same name. The move is refused and both stay as they
  // were.
  WriteBytes(from() / "folder", "file");
  fs::create_directories(into() / "folder");
  EXPECT_EQ(FSMoveObjectReplacing(RefTo(from() / "folder"), RefTo(into()), &moved), notAFileErr);
  EXPECT_TRUE(fs::is_directory(into() / "folder"));
  EXPECT_EQ(ReadFile(from() / "folder"), "file");
}

TEST_F(FileRefTest, DeleteRemovesFilesLinksAndEmptyFoldersOnly) {
  WriteBytes(scratch_ / "target", "target");
  MakeLink((scratch_ / "target").string(), into() / "link");
  MakeLink((scratch_ / "target").string(), into() / "link-by-ref");
  fs::create_directories(into() / "empty");
  WriteBytes(into() / "full/inner", "inner");
  struct Case {
    const char* name;
    bool byReference;
    OSErr result;
  };
  // The two link cases reach the same kind of object by different calls: one by folder and name,
  // one through a reference to the link itself.
  const Case cases[] = {
      {"link", false, noErr},  // the link goes, the target stays
      {"link-by-ref", true, noErr},
      {"empty", false, noErr},
      {"full", false, fBsyErr},
      {"missing", false, fnfErr},
  };
  const FSRef folder = RefTo(into());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OSErr result = c.byReference ? FSDeleteObject(RefTo(into() / c.name)) : FSDeleteObjectAt(folder, c.name);
    EXPECT_EQ(result, c.result);
    // Only the folder with something in it remains; the last name was never there.
    EXPECT_EQ(Exists(into() / c.name), c.result == fBsyErr);
  }
  EXPECT_EQ(ReadFile(scratch_ / "target"), "target");
  EXPECT_EQ(ReadFile(into() / "full/inner"), "inner");
}

TEST_F(FileRefTest, CreatedFolderHasExactlyTheMode) {
  // This mask would cut a requested 0755 down to 0700, so the mode check below fails if the folder
  // is merely created with the mode passed along.
  const mode_t mask = umask(077);
  FSRef created;
  const OSErr result = FSCreateFolderAt(RefTo(into()), "made", 0755, &created);
  const OSErr again = FSCreateFolderAt(RefTo(into()), "made", 0755, &created);
  // Restored before any check, because a failing ASSERT returns early and would leave the strict
  // mask to the tests that follow.
  umask(mask);

  EXPECT_EQ(result, noErr);
  EXPECT_EQ(again, dupFNErr);
  struct stat status;
  ASSERT_EQ(lstat((into() / "made").c_str(), &status), 0);
  // Keeps the permission, set-id and sticky bits and drops the file type that shares the field.
  EXPECT_EQ(status.st_mode & 07777, 0755u);
  // umask returns the mask it replaces, so setting the same value again also reads the current
  // one.
  EXPECT_EQ(umask(mask), mask) << "the creation mask is restored";
}

TEST_F(FileRefTest, OnlyRegularFilesAreOpenedForReading) {
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
  ASSERT_EQ(mkfifo((from() / "fifo").c_str(), 0644), 0);
  // Its target is a regular file, so the refusal is due to the link itself.
  MakeLink((from() / "object").string(), from() / "link");
  fs::create_directories(from() / "folder");
  struct Case {
    const char* name;
    OSErr result;
  };
  const Case cases[] = {
      {"object", noErr},
      {"fifo", notAFileErr},  // never opened, so never blocks
      {"link", notAFileErr},
      {"folder", notAFileErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedDescriptor file;
    EXPECT_EQ(FSOpenFileForReading(RefTo(from() / c.name), &file), c.result);
    EXPECT_EQ(file.valid(), c.result == noErr);
  }
}

TEST_F(FileRefTest, FolderEntryNamesAreTheBytesOnDisk) {
  // A line break, quotes and shell characters would come back changed if names passed through a
  // shell or a line-based listing.
  WriteBytes(from() / "line\nbreak", "x");
  WriteBytes(from() / "$(x) 'q' \"q\"", "x");
  std::vector<std::string> names;
  ASSERT_EQ(FSReadFolderEntryNames(RefTo(from()), &names), noErr);
  // Folder entries come in no fixed order. The exact comparison then also shows that the dot
  // entries are left out.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"$(x) 'q' \"q\"", "line\nbreak", "object"}));
}

}  // namespace

namespace {

TEST_F(FileRefTest, StillNamedAtOnlyWhileTheNameDesignatesTheObject) {
  const FSRef folder = RefTo(from());
  const FSRef ref = RefTo(from() / "object");
  FSCatalogInfo info;
  ASSERT_TRUE(FSRefStillNamedAt(folder, "object", ref, &info));
  EXPECT_EQ(info.node, NodeOf(from() / "object"));
  EXPECT_EQ(info.size, 6);
  EXPECT_TRUE(info.isRegularFile());

  // Written to since: the information is that of this look.
  WriteBytes(from() / "object", "object, longer");
  ASSERT_TRUE(FSRefStillNamedAt(folder, "object", ref, &info));
  // `object, longer` has 14 bytes, against 6 before. The same reference still matches because
  // rewriting kept the inode.
  EXPECT_EQ(info.size, 14);

  // Renamed: the new name designates it, the old one no longer does, not even
  // once a stranger takes it; a link to it is not the object either.
  ASSERT_EQ(std::rename((from() / "object").c_str(), (from() / "renamed").c_str()), 0);
  EXPECT_TRUE(FSRefStillNamedAt(folder, "renamed", ref, &info));
  EXPECT_FALSE(FSRefStillNamedAt(folder, "object", ref, &info));
  WriteBytes(from() / "object", "a stranger");
  // The name exists again but leads to another inode, so the name alone is not enough.
  EXPECT_FALSE(FSRefStillNamedAt(folder, "object", ref, &info));
  MakeLink((from() / "renamed").string(), from() / "link");
  EXPECT_FALSE(FSRefStillNamedAt(folder, "link", ref, &info));
  // The path does lead to the object, but it contains slashes and is therefore refused as a name.
  EXPECT_FALSE(FSRefStillNamedAt(folder, "../from/renamed", ref, &info)) << "only plain names";
}

}  // namespace
