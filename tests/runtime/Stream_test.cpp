// File streams over real temporary files, and the converting endian stream.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/local/LocalUnicode.h"
#include "tests/runtime/RuntimeTesting.h"
#include "tests/support/FifoPeer.h"
#include "tests/support/TempFolder.h"

namespace {

// Runs file, memory and byte-order-converting streams through their calls, using real files in a
// temporary folder. Tests lay down bytes with WriteFile, open a stream on them, and judge it by
// counts, positions, state and what ReadFile finds afterwards. Files written by a stream are read
// back after that stream has been closed or released. The FIFO tests put the risky open in a child
// with an alarm, or set a waiting peer at the other end, so that a blocking or premature open
// turns into a failed check.
class StreamTest : public RuntimeTest {
 protected:
  // The base set-up comes first. A fatal failure here makes googletest skip the test body, so no
  // test goes on with a folder that could not be made.
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_TRUE(folder_.ok());
  }

  // Open takes a wide string while the filesystem path is narrow, so the path is decoded as UTF-8.
  // The result is a temporary: c_str() on it is good for the calling expression, and a path needed
  // for longer has to be kept as a std::wstring.
  std::wstring PathOf(const char* name) const { return vos_local::DecodeUTF8((folder_ / name).string()); }
  void WriteFile(const char* name, const std::string& bytes) const { vdk_test::WriteFile(folder_ / name, bytes); }
  std::string ReadFile(const char* name) const { return vdk_test::ReadFile(folder_ / name); }
  // Checks with EXPECT because the ASSERT macros need a function returning void. A failed Open is
  // recorded but the stream is still returned, so the caller's own checks run on it too.
  VOSPtr<VOSIO> OpenStream(const char* name, uint32_t mode) {
    VOSPtr<VOSIO> stream;
    EXPECT_TRUE(io_->CreateIO(stream.put()));
    EXPECT_TRUE(stream->Open(PathOf(name).c_str(), mode));
    return stream;
  }

  // Googletest builds a new fixture object for each test, so every test has its own TempFolder
  // object and short names such as "old" can be used again.
  vdk_test::TempFolder folder_{"vdk-stream"};
};

TEST_F(StreamTest, ReadsToTheEndAndReportsState3) {
  WriteFile("five", "abcde");
  VOSPtr<VOSIO> stream = OpenStream("five", VOS_IO_MODE_READ);
  uint32_t size = 0;
  ASSERT_TRUE(stream->GetSize(&size));
  EXPECT_EQ(size, 5u);

  char buffer[8] = {};
  uint32_t done = 0;
  // Eight bytes are asked for and five exist, so done is 5 and the call succeeds. It is the
  // following read, which finds nothing at all, that fails with done 0 and leaves the state at
  // END.
  ASSERT_TRUE(stream->Read(buffer, 1, 8, &done)) << "a short read still succeeds";
  EXPECT_EQ(done, 5u);
  EXPECT_EQ(std::string(buffer, 5), "abcde");
  EXPECT_FALSE(stream->Read(buffer, 1, 8, &done));
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(stream->GetState(), VOS_IO_STATE_END);

  // Moving back to 1 of 5 bytes also has to clear the END state left by the failed read.
  stream->SetPosition(1);
  uint32_t position = 0;
  stream->GetPosition(&position);
  EXPECT_EQ(position, 1u);
  EXPECT_EQ(stream->GetState(), VOS_IO_STATE_READY);
}

TEST_F(StreamTest, LeavesATrailingPartOfAnElementUnread) {
  WriteFile("odd", "abc");
  VOSPtr<VOSIO> stream = OpenStream("odd", VOS_IO_MODE_READ);
  char buffer[4] = {};
  uint32_t done = 0;
  // Two elements of 2 bytes ask for 4 bytes of a 3-byte file: 3 / 2 gives one whole element, and
  // the position stops at 2, not 3. The 'c' left over cannot fill another element, so the next
  // read fails with END although a byte remains.
  ASSERT_TRUE(stream->Read(buffer, 2, 2, &done));
  EXPECT_EQ(done, 1u);
  uint32_t position = 0;
  stream->GetPosition(&position);
  EXPECT_EQ(position, 2u);
  EXPECT_FALSE(stream->Read(buffer, 2, 1, &done));
  EXPECT_EQ(stream->GetState(), VOS_IO_STATE_END);
}

TEST_F(StreamTest, WriteModesCreateOrEmptyTheFile) {
  // These 16 bytes are longer than the "xy" written over them, so a first mode that did not empty
  // the file would leave "xyevious content" behind.
  WriteFile("old", "previous content");
  for (const uint32_t mode : {VOS_IO_MODE_WRITE_TEXT, VOS_IO_MODE_READ_WRITE}) {
    SCOPED_TRACE(mode);
    for (const char* name : {"old", "new"}) {
      VOSPtr<VOSIO> stream = OpenStream(name, mode);
      uint32_t done = 0;
      ASSERT_TRUE(stream->Write("xy", 1, 2, &done));
      EXPECT_EQ(done, 2u);
      stream.reset();  // releasing closes
      EXPECT_EQ(ReadFile(name), "xy");
    }
  }
  VOSPtr<VOSIO> both = OpenStream("both", VOS_IO_MODE_READ_WRITE);
  // The count pointer may be null. After these 4 bytes the position is 4, so without the
  // SetPosition below the read would start at the end.
  both->Write("1234", 2, 2, nullptr);
  both->SetPosition(0);
  char back[4] = {};
  uint32_t done = 0;
  ASSERT_TRUE(both->Read(back, 2, 2, &done));
  EXPECT_EQ(std::string(back, 4), "1234");
}

TEST_F(StreamTest, NewFileModeNeverTouchesWhatIsAtThePath) {
  WriteFile("old", "previous content");
  // The link's target does not exist. An open that followed the link would create it, which is
  // what the later check for "target" would notice.
  std::filesystem::create_symlink(folder_ / "target", folder_ / "link");
  VOSPtr<VOSIO> stream;
  ASSERT_TRUE(io_->CreateIO(stream.put()));
  // One stream object takes all the refused calls and then the good one, so a refused Open must
  // leave it able to open something else.
  EXPECT_FALSE(stream->Open(PathOf("old").c_str(), VOS_IO_MODE_READ_WRITE_NEW));
  EXPECT_EQ(ReadFile("old"), "previous content");
  EXPECT_FALSE(stream->Open(PathOf("link").c_str(), VOS_IO_MODE_READ_WRITE_NEW))
      << "a dangling link is something at the path";
  EXPECT_FALSE(std::filesystem::exists(folder_ / "target"));
  // Nothing exists at "x", so the refusal has to come from the mode and not from the path.
  EXPECT_FALSE(stream->Open(PathOf("x").c_str(), 9)) << "new without create";

  ASSERT_TRUE(stream->Open(PathOf("fresh").c_str(), VOS_IO_MODE_READ_WRITE_NEW));
  ASSERT_TRUE(stream->Write("xy", 1, 2, nullptr));
  // The stream object is still alive here, so Close, not a release, has to finish the file before
  // it is read back.
  stream->Close();
  EXPECT_EQ(ReadFile("fresh"), "xy");
}

TEST_F(StreamTest, RefusesWhatItCannotDo) {
  VOSPtr<VOSIO> stream;
  ASSERT_TRUE(io_->CreateIO(stream.put()));
  EXPECT_EQ(stream->GetState(), VOS_IO_STATE_CLOSED);
  char byte = 0;
  // Starts at 7 so that the 0 checked below can have come only from the failed Read.
  uint32_t done = 7;
  EXPECT_FALSE(stream->Read(&byte, 1, 1, &done)) << "not open";
  EXPECT_EQ(done, 0u);
  EXPECT_FALSE(stream->Open(PathOf("missing").c_str(), VOS_IO_MODE_READ));
  EXPECT_FALSE(stream->Open(PathOf("x").c_str(), 4)) << "creates but neither reads nor writes";
  EXPECT_FALSE(stream->Open(nullptr, VOS_IO_MODE_READ));
  uint32_t size = 9;
  // After three refused opens there is still no file behind the stream, so it has no size to give.
  EXPECT_FALSE(stream->GetSize(&size));

  WriteFile("readonly", "r");
  VOSPtr<VOSIO> reader = OpenStream("readonly", VOS_IO_MODE_READ);
  EXPECT_FALSE(reader->Write("x", 1, 1, &done));
  EXPECT_EQ(reader->GetState(), VOS_IO_STATE_ERROR);
}

TEST_F(StreamTest, EndianStreamDeliversHostOrder) {
  WriteFile("units", std::string("\x01\x02\x03\x04", 4));
  struct Case {
    uint32_t littleEndian;
    uint16_t first16;
    uint32_t whole32;
  };
  // The expected values are numbers, not byte patterns, so they hold on a host of either order.
  // Bytes 01 02 read as little-endian are 0x01 + (0x02 << 8) = 0x0201, and as big-endian 0x0102.
  const Case cases[] = {
      {1, 0x0201, 0x04030201},  // the file read as little-endian
      {0, 0x0102, 0x01020304},  // as big-endian
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.littleEndian);
    VOSPtr<VOSIO> file = OpenStream("units", VOS_IO_MODE_READ);
    VOSPtr<VOSIO> converting;
    ASSERT_TRUE(io_->CreateEndianIO(file.get(), c.littleEndian, converting.put()));
    uint16_t units[2] = {};
    uint32_t done = 0;
    // The element size decides what is converted: the same four bytes are read as two 2-byte
    // units, one 4-byte unit and four single bytes. The rewinds go through the converting stream,
    // so its SetPosition must reach the file beneath.
    ASSERT_TRUE(converting->Read(units, 2, 2, &done));
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(units[0], c.first16);
    converting->SetPosition(0);
    uint32_t word = 0;
    ASSERT_TRUE(converting->Read(&word, 4, 1, &done));
    EXPECT_EQ(word, c.whole32);
    converting->SetPosition(0);
    char bytes[4] = {};
    ASSERT_TRUE(converting->Read(bytes, 1, 4, &done));
    EXPECT_EQ(std::string(bytes, 4), "\x01\x02\x03\x04") << "bytes pass unchanged";
  }
  VOSPtr<VOSIO> none;
  EXPECT_FALSE(io_->CreateEndianIO(nullptr, 1, none.put()));
}

TEST_F(StreamTest, EndianStreamWritesTheSourceOrder) {
  VOSPtr<VOSIO> file = OpenStream("big", VOS_IO_MODE_WRITE_TEXT);
  VOSPtr<VOSIO> converting;
  ASSERT_TRUE(io_->CreateEndianIO(file.get(), 0, converting.put()));
  // The two bytes differ, so a wrong order would show as FF FE in the file.
  const uint16_t mark = 0xFEFF;
  ASSERT_TRUE(converting->Write(&mark, 2, 1, nullptr));
  // The converting stream must hold a counted reference of its own, since the file has to stay
  // open after the test lets go of it here.
  file.reset();
  converting.reset();  // the last reference: closes the file
  EXPECT_EQ(ReadFile("big"), "\xFE\xFF");
}

// Runs `step` in a child process that an alarm ends after a few seconds, so
// that a step that would block for ever fails the test instead of hanging
// it. The child's exit status, or 128 plus the signal that ended it.
template <class Step>
int RunWithAlarm(Step step) {
  constexpr unsigned kSecondsAllowed = 5;
  const pid_t child = fork();
  // The alarm is set inside the child because a forked process does not inherit a pending one.
  // _exit leaves out the exit handlers and stdio buffers copied from the test process, which would
  // otherwise run or be flushed a second time.
  if (child == 0) {
    alarm(kSecondsAllowed);
    _exit(step());
  }
  int status = 0;
  // A signal arriving in the parent can interrupt the wait with EINTR, which says nothing about
  // the child, so the wait is taken up again.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(StreamTest, OnlyRegularFilesOpen) {
  // A FIFO blocks an ordinary open for reading until a writer comes (and one
  // for writing until a reader comes); a device never ends. None is a file.
  ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(folder_ / "folder");
  struct Case {
    std::wstring path;
    uint32_t mode;
  };
  const Case cases[] = {
      {PathOf("fifo"), VOS_IO_MODE_READ},        {PathOf("fifo"), VOS_IO_MODE_WRITE_TEXT},
      {PathOf("fifo"), VOS_IO_MODE_READ_WRITE},  {L"/dev/zero", VOS_IO_MODE_READ},
      {L"/dev/null", VOS_IO_MODE_WRITE_TEXT},    {PathOf("folder"), VOS_IO_MODE_READ},
  };
  // A child can hand back just a small exit status, so the result of Open is turned into one. With
  // SIGALRM at 14 on Linux a hang gives 128 + 14 = 142, which is neither of these values.
  constexpr int kRefused = 0, kOpened = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(vos_local::ToUTF8(c.path.c_str()) + " mode " + std::to_string(c.mode));
    VOSPtr<VOSIO> stream;
    ASSERT_TRUE(io_->CreateIO(stream.put()));
    // The open happens in the child's copy of the stream; the parent's object stays unopened
    // whatever the outcome.
    EXPECT_EQ(RunWithAlarm([&] { return stream->Open(c.path.c_str(), c.mode) ? kOpened : kRefused; }), kRefused)
        << "opened, or hung until the alarm (" << 128 + SIGALRM << ")";
  }

  // A regular file still reads, and its descriptor blocks as usual.
  WriteFile("plain", "abc");
  VOSPtr<VOSIO> stream = OpenStream("plain", VOS_IO_MODE_READ);
  char buffer[3] = {};
  uint32_t done = 0;
  ASSERT_TRUE(stream->Read(buffer, 1, 3, &done));
  EXPECT_EQ(std::string(buffer, done), "abc");
}

TEST_F(StreamTest, MemoryStreamReadsBackWhatWasWrittenAndHasNoFile) {
  VOSPtr<VOSIO> memory;
  ASSERT_TRUE(io_->CreateMemoryIO(memory.put()));
  EXPECT_EQ(memory->GetState(), VOS_IO_STATE_READY);
  uint32_t done = 0;
  ASSERT_TRUE(memory->Write("abcd", 2, 2, &done));
  EXPECT_EQ(done, 2u);
  // The text ends at 4, so this leaves a gap of two bytes. Writing one byte at 6 makes the size 7
  // and the position 7, with bytes 4 and 5 filled in by the stream.
  memory->SetPosition(6);
  ASSERT_TRUE(memory->Write("z", 1, 1, &done));
  uint32_t size = 0, position = 0;
  ASSERT_TRUE(memory->GetSize(&size));
  EXPECT_EQ(size, 7u);
  memory->GetPosition(&position);
  EXPECT_EQ(position, 7u);

  memory->SetPosition(1);
  char back[8] = {};
  // From position 1 there are 6 bytes left and 8 are asked for, so 6 / 2 = 3 whole elements come
  // back.
  ASSERT_TRUE(memory->Read(back, 2, 4, &done)) << "a trailing part of an element stays unread";
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(std::string(back, 6), std::string("bcd\0\0z", 6)) << "the gap reads as zeros";
  EXPECT_FALSE(memory->Read(back, 1, 1, &done));
  EXPECT_EQ(memory->GetState(), VOS_IO_STATE_END);

  EXPECT_FALSE(memory->Open(PathOf("file").c_str(), VOS_IO_MODE_READ_WRITE));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "file"));
  ASSERT_TRUE(memory->GetSize(&size));
  EXPECT_EQ(size, 7u) << "a refused Open keeps the contents";
  // Closing drops the contents, yet GetSize still succeeds with 0. A file stream that was never
  // opened fails the same call.
  memory->Close();
  ASSERT_TRUE(memory->GetSize(&size));
  EXPECT_EQ(size, 0u);
}

}  // namespace

// An empty stream, and positions past the end, behave alike in memory and
// in a file: nothing to read there, and writing nothing grows nothing.
TEST_F(StreamTest, MemoryAndFileStreamsAgreeWhenEmptyAndPastTheEnd) {
  VOSPtr<VOSIO> memory, file = OpenStream("empty", VOS_IO_MODE_READ_WRITE);
  ASSERT_TRUE(io_->CreateMemoryIO(memory.put()));
  for (VOSIO* stream : {memory.get(), file.get()}) {
    SCOPED_TRACE(stream == memory.get() ? "memory" : "file");
    // The letters are a marker: reads that deliver nothing must leave the caller's buffer as it
    // was.
    char buffer[4] = {'k', 'e', 'p', 't'};
    uint32_t done = 9, size = 9, position = 0;
    EXPECT_FALSE(stream->Read(buffer, 1, 4, &done)) << "an empty stream has nothing to read";
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(stream->GetState(), VOS_IO_STATE_END);

    stream->SetPosition(100);
    EXPECT_FALSE(stream->Read(buffer, 1, 4, &done)) << "nothing past the end";
    EXPECT_EQ(std::string(buffer, 4), "kept");
    // The position is 100 while the size is 0. A write of no elements must neither fill the gap up
    // to 100 nor move the position.
    EXPECT_TRUE(stream->Write("x", 1, 0, &done)) << "writing nothing succeeds";
    ASSERT_TRUE(stream->GetSize(&size));
    EXPECT_EQ(size, 0u) << "and grows nothing";
    stream->GetPosition(&position);
    EXPECT_EQ(position, 100u);
  }
}

// A FIFO is refused before it is opened: a peer waiting at its other end is
// never let through (an open for reading would release a waiting writer,
// one for writing a waiting reader).
TEST_F(StreamTest, AFifoIsRefusedWithoutBeingOpened) {
  const std::string fifo = (folder_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    uint32_t mode;
    int peer;  // the end that waits
  };
  // Reading and writing is tried against both kinds of peer, because an open for both would let
  // through whichever end is waiting.
  const Case cases[] = {{VOS_IO_MODE_READ, O_WRONLY}, {VOS_IO_MODE_WRITE_TEXT, O_RDONLY},
                        {VOS_IO_MODE_READ_WRITE, O_RDONLY}, {VOS_IO_MODE_READ_WRITE, O_WRONLY}};
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.peer == O_RDONLY ? ", waiting reader" : ", waiting writer"));
    // The peer must already be started when Open is called, and it is asked whether it got through
    // only after Open has returned.
    vdk_test::FifoPeer peer(fifo, c.peer);
    ASSERT_TRUE(peer.started());
    VOSPtr<VOSIO> stream;
    ASSERT_TRUE(io_->CreateIO(stream.put()));
    EXPECT_FALSE(stream->Open(PathOf("fifo").c_str(), c.mode));
    EXPECT_FALSE(peer.Opened());
  }
}
