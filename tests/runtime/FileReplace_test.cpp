// Replacing a file's contents on real files: what the file keeps (mode,
// owner, group, other names, the links that lead to it), when the bytes are
// synced, and that a failure leaves the old file and no temporary file.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/local/LocalFileReplace.h"
#include "runtime/local/LocalUnicode.h"
#include "tests/runtime/RuntimeTesting.h"
#include "tests/support/FifoPeer.h"
#include "tests/support/HeapCounted.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UnprivilegedProcess.h"

namespace {

namespace fs = std::filesystem;

// The old text has to be longer than the new: an in-place write that forgot to shorten the file
// would leave its tail behind and fail the comparison.
constexpr const char* kOld = "the old picture, longer than the new one";
constexpr const char* kNew = "new picture";

struct stat StatOf(const fs::path& path) {
  // lstat does not follow links, so a symbolic link would be described itself and not its target.
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

// The folder's entries, sorted.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  // The iterator leaves out just . and .., so a leftover temporary file is listed even under a
  // hidden name.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class FileReplaceTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_TRUE(folder_.ok());
  }

  // A file of the old bytes with exactly `mode`.
  fs::path OldFile(const std::string& name, mode_t mode = 0644) const {
    const fs::path path = folder_ / name;
    vdk_test::WriteFile(path, kOld);
    // chmod is not subject to the umask, while the mode given at creation is; this makes the mode
    // exact.
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }

  // Replaces through the runtime's interface, from a memory stream.
  bool Save(const fs::path& path, const std::string& bytes = kNew) {
    // The stream is passed on as Write left it, without seeking back to the start, so
    // ReplaceFileContents has to find the whole contents itself. The path goes through DecodeUTF8
    // because the interface takes wide text.
    VOSPtr<VOSIO> memory;
    EXPECT_TRUE(io_->CreateMemoryIO(memory.put()));
    EXPECT_TRUE(memory->Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()), nullptr));
    return io_->ReplaceFileContents(vos_local::DecodeUTF8(path.string()).c_str(), memory.get());
  }

  // googletest makes a fresh fixture for each test, so the folder starts empty and NamesIn can be
  // compared with a complete list.
  vdk_test::TempFolder folder_{"vdk-replace"};
};

TEST_F(FileReplaceTest, AFileWithOneNameIsReplacedByANewFileWithItsMode) {
  for (const mode_t mode : {0600, 0604, 0640, 0755}) {
    SCOPED_TRACE(mode);
    const fs::path path = OldFile("picture.png", mode);
    // The old file exists until the rename, so its inode number cannot be reused for the new one;
    // a different number reliably means a new file.
    const ino_t before = StatOf(path).st_ino;
    ASSERT_TRUE(Save(path));
    EXPECT_EQ(vdk_test::ReadFile(path), kNew);
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_mode & 07777, mode);
    EXPECT_EQ(after.st_uid, getuid());
    EXPECT_NE(after.st_ino, before) << "a new file renamed over the old one";
    EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"picture.png"}) << "no temporary file";
  }
}

TEST_F(FileReplaceTest, ANewFileIsMadeWhenNothingIsThere) {
  ASSERT_TRUE(Save(folder_ / "fresh.png"));
  EXPECT_EQ(vdk_test::ReadFile(folder_ / "fresh.png"), kNew);
  // The umask is read by setting it, so it is set to 0 and put back at once. With a mask of 027
  // the expected mode is 0640.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(StatOf(folder_ / "fresh.png").st_mode & 07777, 0644 & ~mask);
  EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"fresh.png"});
}

TEST_F(FileReplaceTest, RootGivesTheNewFileTheOldOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file another user's owner and group";
  const fs::path path = OldFile("theirs.png", 0640);
  ASSERT_EQ(chown(path.c_str(), vdk_test::kUnprivilegedUser, vdk_test::kUnprivilegedGroup), 0);
  const ino_t before = StatOf(path).st_ino;
  ASSERT_TRUE(Save(path));
  const struct stat after = StatOf(path);
  EXPECT_EQ(vdk_test::ReadFile(path), kNew);
  EXPECT_EQ(after.st_uid, vdk_test::kUnprivilegedUser);
  EXPECT_EQ(after.st_gid, vdk_test::kUnprivilegedGroup);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_NE(after.st_ino, before);
}

TEST_F(FileReplaceTest, AFileWithOtherNamesIsWrittenInPlace) {
  const fs::path path = OldFile("picture.png", 0604);
  fs::create_directory(folder_ / "elsewhere");
  fs::create_hard_link(path, folder_ / "elsewhere" / "same.png");
  // Renaming a new file over picture.png would leave same.png on the old node with the old bytes,
  // so this node has to stay and take the new bytes itself.
  const ino_t before = StatOf(path).st_ino;
  ASSERT_TRUE(Save(path));
  EXPECT_EQ(vdk_test::ReadFile(path), kNew);
  EXPECT_EQ(vdk_test::ReadFile(folder_ / "elsewhere" / "same.png"), kNew) << "the other name sees the save";
  const struct stat after = StatOf(path);
  EXPECT_EQ(after.st_ino, before);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_EQ(NamesIn(folder_.path()), (std::vector<std::string>{"elsewhere", "picture.png"}));
}

TEST_F(FileReplaceTest, ASymbolicLinkIsFollowedAndStays) {
  fs::create_directory(folder_ / "a");
  fs::create_directory(folder_ / "b");
  const fs::path target = OldFile("b/target.png", 0600);
  struct Case {
    const char* what;
    fs::path link;
    fs::path pointsTo;
  };
  // Relative targets count from the link's own folder: a/far.png goes through ../b to
  // b/target.png, and a/chain.png gets there in two steps.
  const Case cases[] = {
      {"relative, same folder", folder_ / "b/near.png", "target.png"},
      {"relative, another folder", folder_ / "a/far.png", "../b/target.png"},
      {"absolute", folder_ / "a/absolute.png", target},
      {"a link to a link", folder_ / "a/chain.png", "far.png"},
  };
  for (const Case& c : cases) fs::create_symlink(c.pointsTo, c.link);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vdk_test::WriteFile(target, kOld);
    const std::string bytes = std::string(kNew) + " through " + c.what;
    ASSERT_TRUE(Save(c.link, bytes));
    EXPECT_TRUE(fs::is_symlink(c.link));
    EXPECT_EQ(fs::read_symlink(c.link), c.pointsTo);
    EXPECT_EQ(vdk_test::ReadFile(target), bytes);
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0600u);
  }
  EXPECT_EQ(NamesIn(folder_ / "a"), (std::vector<std::string>{"absolute.png", "chain.png", "far.png"}));
  EXPECT_EQ(NamesIn(folder_ / "b"), (std::vector<std::string>{"near.png", "target.png"}));
}

TEST_F(FileReplaceTest, ADanglingLinkGetsItsFileAndALoopFails) {
  fs::create_symlink("made.png", folder_ / "dangling.png");
  ASSERT_TRUE(Save(folder_ / "dangling.png"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "dangling.png"));
  EXPECT_EQ(vdk_test::ReadFile(folder_ / "made.png"), kNew);

  // The two links name each other, so following them never reaches a file; the save has to give up
  // instead of replacing one of the links.
  fs::create_symlink("loop-b", folder_ / "loop-a");
  fs::create_symlink("loop-a", folder_ / "loop-b");
  EXPECT_FALSE(Save(folder_ / "loop-a"));
  EXPECT_EQ(fs::read_symlink(folder_ / "loop-a"), "loop-b");
  EXPECT_EQ(NamesIn(folder_.path()), (std::vector<std::string>{"dangling.png", "loop-a", "loop-b", "made.png"}));
}

TEST_F(FileReplaceTest, WhatIsNotARegularFileIsRefusedUntouched) {
  fs::create_directory(folder_ / "folder");
  ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(Save(folder_ / "folder"));
  EXPECT_FALSE(Save(folder_ / "fifo"));
  EXPECT_FALSE(Save(folder_ / "missing-folder" / "file.png"));
  EXPECT_TRUE(fs::is_directory(folder_ / "folder"));
  EXPECT_TRUE(fs::is_fifo(folder_ / "fifo"));
  EXPECT_EQ(NamesIn(folder_.path()), (std::vector<std::string>{"fifo", "folder"}));
}

TEST_F(FileReplaceTest, AFileTheUserMayNotWriteIsRefusedThoughItsFolderIsWritable) {
  // Root may write any file: play an ordinary user who owns the folder and
  // a file they made read-only.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
  ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
  // Owning the folder gives the user the right to create and rename there, which leaves the file's
  // own mode 0444 as the reason for a refusal.
  ASSERT_EQ(chown(folder_.path().c_str(), vdk_test::kUnprivilegedUser, vdk_test::kUnprivilegedGroup), 0);
  const fs::path path = OldFile("kept.png", 0444);
  ASSERT_EQ(chown(path.c_str(), vdk_test::kUnprivilegedUser, vdk_test::kUnprivilegedGroup), 0);
  // A rename asks for write permission on the folder and not on the file, so the system itself
  // would let the replacement through. The refusal has to come from a check of the old file.
  EXPECT_FALSE(vdk_test::RunAsUnprivilegedUser([&] { return vos_local::ReplaceFileContents(path, kNew); }));
  EXPECT_EQ(vdk_test::ReadFile(path), kOld);
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0444u);
  EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"kept.png"});
}

// A user who may write the file but cannot give the new file what the old
// one had (a folder it cannot create in, a group it is not in) still saves:
// in place, the file keeping its node, owner and group.
TEST_F(FileReplaceTest, AUserWhoCannotReplaceTheFileWritesItInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
  struct Case {
    const char* what;
    uid_t folderOwner;
    gid_t fileGroup;
  };
  // In the first case root owns the folder with mode 0755, so the user cannot create the new file.
  // In the second the user can create it but may not give it group 0. Both times the user owns the
  // file with mode 0664 and so may write it.
  const Case cases[] = {
      {"a folder the user cannot write", 0, vdk_test::kUnprivilegedGroup},
      {"a group the user is not in", vdk_test::kUnprivilegedUser, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vdk_test::TempFolder folder("vdk-replace-user");
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(folder.path().c_str(), c.folderOwner, 0), 0);
    const fs::path path = folder / "picture.png";
    vdk_test::WriteFile(path, kOld);
    ASSERT_EQ(chown(path.c_str(), vdk_test::kUnprivilegedUser, c.fileGroup), 0);
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);
    const ino_t before = StatOf(path).st_ino;
    EXPECT_TRUE(vdk_test::RunAsUnprivilegedUser([&] { return vos_local::ReplaceFileContents(path, kNew); }));
    const struct stat after = StatOf(path);
    EXPECT_EQ(vdk_test::ReadFile(path), kNew);
    EXPECT_EQ(after.st_ino, before);
    EXPECT_EQ(after.st_uid, vdk_test::kUnprivilegedUser);
    EXPECT_EQ(after.st_gid, c.fileGroup);
    EXPECT_EQ(after.st_mode & 07777, 0664u);
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{"picture.png"});
  }
}

// Records the calls in order and makes the chosen one fail.
class TracedCalls : public vos_local::FileReplaceCalls {
 public:
  std::vector<std::string> trace;
  // Has to equal a name passed to Fails: write, sync file, sync folder, truncate or rename.
  // Another text makes nothing fail.
  std::string failing;  // the call that fails, "" for none
  int error = 0;

  std::function<void()> duringWrite;  // runs at the first write, as another process might

  ssize_t Write(int fd, const void* data, size_t size) override {
    // exchange empties the member before the function runs, so it runs once, and later writes go
    // straight on.
    if (duringWrite) std::exchange(duringWrite, nullptr)();
    if (Fails("write", fd)) return -1;
    return FileReplaceCalls::Write(fd, data, size);
  }
  int Sync(int fd) override {
    if (Fails(IsFolder(fd) ? "sync folder" : "sync file", fd)) return -1;
    return FileReplaceCalls::Sync(fd);
  }
  int Truncate(int fd) override { return Fails("truncate", fd) ? -1 : FileReplaceCalls::Truncate(fd); }
  int Rename(int folder, const char* from, const char* to, unsigned flags) override {
    return Fails("rename", folder) ? -1 : FileReplaceCalls::Rename(folder, from, to, flags);
  }

 private:
  // Sync serves files and folders alike, so the descriptor's type decides which name is traced; if
  // fstat fails it counts as a file.
  static bool IsFolder(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  }
  // Notes the call (one "write" for a run of them) and whether it fails.
  bool Fails(const std::string& call, int) {
    // Three writes and a sync give write, sync file: a repeated write is dropped, a repeated call
    // of another kind is noted again. This keeps the expected traces independent of how many
    // pieces the bytes are written in.
    if (trace.empty() || trace.back() != call || call != "write") trace.push_back(call);
    if (call != failing) return false;
    // Set last, after the trace has grown and IsFolder has called fstat, so that neither can
    // change it before the caller looks.
    errno = error;
    return true;
  }
};

TEST_F(FileReplaceTest, TheNewBytesAreSyncedBeforeTheyReplaceTheOld) {
  const fs::path single = OldFile("single.png", 0600);
  TracedCalls replacing;
  ASSERT_TRUE(vos_local::ReplaceFileContents(single, kNew, replacing));
  // Syncing the file before the rename keeps a crash from leaving the name on a file whose bytes
  // never reached the disk; syncing the folder afterwards makes the rename itself last.
  EXPECT_EQ(replacing.trace, (std::vector<std::string>{"write", "sync file", "rename", "sync folder"}));

  const fs::path linked = OldFile("linked.png", 0600);
  fs::create_hard_link(linked, folder_ / "other-name.png");
  TracedCalls inPlace;
  ASSERT_TRUE(vos_local::ReplaceFileContents(linked, kNew, inPlace));
  // In place no name changes, so there is neither a rename nor a folder to sync.
  EXPECT_EQ(inPlace.trace, (std::vector<std::string>{"truncate", "write", "sync file"}));
  EXPECT_EQ(vdk_test::ReadFile(folder_ / "other-name.png"), kNew);
}

TEST_F(FileReplaceTest, AFailureBeforeTheRenameLeavesTheOldFileWhole) {
  struct Case {
    const char* failing;
    int error;
  };
  // Three different errors, so that the errno check ties the report to the call that failed.
  const Case cases[] = {{"write", ENOSPC}, {"sync file", EIO}, {"rename", EXDEV}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    const fs::path path = OldFile("picture.png", 0604);
    const ino_t before = StatOf(path).st_ino;
    TracedCalls calls;
    calls.failing = c.failing;
    calls.error = c.error;
    EXPECT_FALSE(vos_local::ReplaceFileContents(path, kNew, calls));
    // Checked right after the call, before the file helpers can change errno. Removing the
    // temporary file must not replace the cause either.
    EXPECT_EQ(errno, c.error) << "the first cause is kept";
    EXPECT_EQ(vdk_test::ReadFile(path), kOld);
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0604u);
    EXPECT_EQ(StatOf(path).st_ino, before);
    EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"picture.png"}) << "no temporary file";
  }
}

TEST_F(FileReplaceTest, AFullDiskWhileWritingInPlaceIsReported) {
  // The one path that can damage the file: it is said, not hidden.
  const fs::path path = OldFile("picture.png");
  fs::create_hard_link(path, folder_ / "other-name.png");
  TracedCalls calls;
  calls.failing = "write";
  calls.error = ENOSPC;
  // The real truncate has run by the time the write fails, so the old bytes are not promised and
  // the test compares none; it checks the error, the shared node and the names.
  EXPECT_FALSE(vos_local::ReplaceFileContents(path, kNew, calls));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(StatOf(path).st_nlink, 2u);
  EXPECT_EQ(NamesIn(folder_.path()), (std::vector<std::string>{"other-name.png", "picture.png"}));
}

// A stream that gives some bytes and then fails, as an encoder's output
// might if it broke off.
class BrokenStream : public vdk_test::CountedObject<VOSIO> {
 public:
  bool Open(const VOSCHAR*, uint32_t) override { return false; }
  void Close() override {}
  // The first call with a non-zero count gives one byte, however many were asked for; later calls
  // fail.
  bool Read(void* buffer, uint32_t, uint32_t count, uint32_t* done) override {
    if (done) *done = 0;
    if (given_ || count == 0) return false;
    static_cast<char*>(buffer)[0] = 'x';
    given_ = true;
    if (done) *done = 1;
    return true;
  }
  bool Write(const void*, uint32_t, uint32_t, uint32_t*) override { return false; }
  void GetPosition(uint32_t* position) override { *position = 0; }
  void SetPosition(uint32_t) override {}
  bool GetSize(uint32_t*) override { return false; }
  // Reports an error as soon as the byte is given, which lets a reader tell a broken stream from
  // one that has simply ended.
  uint32_t GetState() override { return given_ ? VOS_IO_STATE_ERROR : VOS_IO_STATE_READY; }

 private:
  bool given_ = false;
};

TEST_F(FileReplaceTest, AStreamThatFailsToReadChangesNothing) {
  const fs::path path = OldFile("picture.png", 0600);
  const VOSPtr<VOSIO> broken(new BrokenStream, VOSAdopt);
  // Taking the short read for the end of the stream would save a file of just x over the old
  // picture.
  EXPECT_FALSE(io_->ReplaceFileContents(vos_local::DecodeUTF8(path.string()).c_str(), broken.get()));
  EXPECT_EQ(vdk_test::ReadFile(path), kOld);
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0600u);
  EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"picture.png"});
  EXPECT_FALSE(io_->ReplaceFileContents(nullptr, broken.get()));
  EXPECT_FALSE(io_->ReplaceFileContents(vos_local::DecodeUTF8(path.string()).c_str(), nullptr));
}

}  // namespace

namespace {

TEST_F(FileReplaceTest, EmptyContentsGiveAnEmptyFile) {
  const fs::path old = OldFile("picture.png", 0604);
  ASSERT_TRUE(Save(old, ""));
  EXPECT_EQ(vdk_test::ReadFile(old), "");
  EXPECT_EQ(StatOf(old).st_mode & 07777, 0604u);
  ASSERT_TRUE(Save(folder_ / "fresh.png", ""));
  EXPECT_EQ(vdk_test::ReadFile(folder_ / "fresh.png"), "");
  EXPECT_EQ(NamesIn(folder_.path()), (std::vector<std::string>{"fresh.png", "picture.png"}));
}

// A name with a character that has no UTF-8 form would reach the disk with
// U+FFFD in its place: another file. Each path call refuses it instead.
TEST_F(FileReplaceTest, ANameThatIsNotTextNamesNoFile) {
  const std::string replaced = "a\xEF\xBF\xBD";  // "a" and U+FFFD, where the bad character would go
  // With this file present, a converted name would open, be overwritten or be removed, so a
  // refusal cannot come from the file merely being missing.
  vdk_test::WriteFile(folder_ / replaced, kOld);
  vdk_test::WriteFile(folder_ / "b", kOld);
  const std::wstring folder = vos_local::DecodeUTF8(folder_.path().string()) + L"/";
  VOSPtr<VOSFileSystem> files;
  ASSERT_TRUE(system_->CreateFileSystem(files.put()));
  const VOSCHAR notText[] = {0xD800, 0xDC00, 0x110000};  // a lone high and low surrogate, above U+10FFFF
  for (const VOSCHAR bad : notText) {
    SCOPED_TRACE(static_cast<unsigned long>(bad));
    const std::wstring name = folder + L"a" + std::wstring(1, bad);
    VOSPtr<VOSIO> memory, stream;
    ASSERT_TRUE(io_->CreateMemoryIO(memory.put()));
    ASSERT_TRUE(memory->Write(kNew, 1, 3, nullptr));
    EXPECT_FALSE(io_->ReplaceFileContents(name.c_str(), memory.get()));
    ASSERT_TRUE(io_->CreateIO(stream.put()));
    EXPECT_FALSE(stream->Open(name.c_str(), VOS_IO_MODE_READ));
    EXPECT_FALSE(stream->Open(name.c_str(), VOS_IO_MODE_WRITE_TEXT));
    // The bad name is tried as the target, with an existing source, and then as the source; a
    // rename that went through would show in the list of names.
    EXPECT_FALSE(files->Rename((folder + L"b").c_str(), name.c_str()));
    EXPECT_FALSE(files->Rename(name.c_str(), (folder + L"c").c_str()));
    EXPECT_FALSE(files->Remove(name.c_str()));
    EXPECT_EQ(vdk_test::ReadFile(folder_ / replaced), kOld);
    EXPECT_EQ(NamesIn(folder_.path()), (std::vector<std::string>{replaced, "b"}));
  }
}

}  // namespace

namespace {

// A file another process makes at a free name while the new file is
// written is not renamed over: it is replaced as any existing file, here
// (it has a second name) written in place.
TEST_F(FileReplaceTest, AFileMadeAtAFreeNameMeanwhileIsNotRenamedOver) {
  const fs::path path = folder_ / "picture.png";
  TracedCalls calls;
  // Runs at the first write: the name was found free by then, and the rename is still to come.
  calls.duringWrite = [&] {
    vdk_test::WriteFile(path, kOld);
    // With a second name the newcomer has to be written in place, and their-name.png shows whether
    // its node got the bytes.
    fs::create_hard_link(path, folder_ / "their-name.png");
  };
  ASSERT_TRUE(vos_local::ReplaceFileContents(path, kNew, calls));
  EXPECT_EQ(vdk_test::ReadFile(path), kNew);
  EXPECT_EQ(vdk_test::ReadFile(folder_ / "their-name.png"), kNew) << "the file that came keeps its node";
  EXPECT_EQ(StatOf(path).st_nlink, 2u);
  EXPECT_EQ(NamesIn(folder_.path()), (std::vector<std::string>{"picture.png", "their-name.png"}));
}

// A running program's file cannot be opened for writing (ETXTBSY), yet a
// new file may take its place.
TEST_F(FileReplaceTest, ARunningProgramsFileIsReplaced) {
  const fs::path program = folder_ / "sleeper";
  fs::copy_file("/bin/sleep", program);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Until execl succeeds, the child's exe link names the test program; the parent waits for it
    // to name the copy, as the file is not busy before that.
    execl(program.c_str(), "sleeper", "30", nullptr);
    // _exit skips the exit handlers and buffers the child inherited from the test program.
    _exit(127);
  }
  while (fs::read_symlink("/proc/" + std::to_string(child) + "/exe") != program) sched_yield();
  // The result is kept and asserted later, so that the child is killed and reaped even when the
  // save fails.
  const bool saved = Save(program);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(saved);
  EXPECT_EQ(vdk_test::ReadFile(program), kNew);
  EXPECT_EQ(StatOf(program).st_mode & 07777, 0755u);
  EXPECT_EQ(NamesIn(folder_.path()), std::vector<std::string>{"sleeper"});
}

// What is not a regular file is refused before anything opens it: a reader
// waiting on the FIFO is never let through, whether the name or a link
// leads there.
TEST_F(FileReplaceTest, AFifoIsRefusedWithoutBeingOpened) {
  const fs::path fifo = folder_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  fs::create_symlink("fifo", folder_ / "link");
  for (const fs::path& path : {fifo, folder_ / "link"}) {
    SCOPED_TRACE(path);
    // Opening a FIFO for reading blocks until someone opens it for writing, so a reader still
    // waiting after both calls shows that neither opened it.
    vdk_test::FifoPeer waitingReader(fifo, O_RDONLY);
    ASSERT_TRUE(waitingReader.started());
    EXPECT_FALSE(Save(path));
    EXPECT_FALSE(vos_local::ReplaceFileContents(path, kNew));
    EXPECT_FALSE(waitingReader.Opened()) << "the FIFO was opened for writing";
  }
  EXPECT_EQ(NamesIn(folder_.path()), (std::vector<std::string>{"fifo", "link"}));
}

}  // namespace
