// File streams over POSIX descriptors, the converting endian stream, and
// the IO factory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "runtime/VOSIO.h"
#include "runtime/local/LocalFileOpen.h"
#include "runtime/local/LocalFileReplace.h"
#include "runtime/local/LocalObject.h"
#include "runtime/local/LocalObjects.h"
#include "runtime/local/LocalUnicode.h"

namespace vos_local {

namespace {

// Provides byte streams over files and memory behind one VOSIO interface, a wrapper that converts
// byte order, and the factory that hands them out. Callers ask for whole elements; a stream
// reports how many it moved and keeps a state that tells the end of the data from an error after a
// failed read. The wrapper holds no position or state of its own but forwards to its source, so
// using either one moves both. Replacing a file drains a stream into memory first and only then
// passes the bytes to the file-level replace.
constexpr uint32_t kModeRead = 1;
constexpr uint32_t kModeWrite = 2;
constexpr uint32_t kModeCreate = 4;
constexpr uint32_t kModeNew = 8;

// The open(2) flags of a mode, or -1 for a mode that neither reads nor writes.
int OpenFlagsOf(uint32_t mode) {
  int flags = 0;
  const bool reads = mode & kModeRead;
  const bool writes = mode & kModeWrite;
  if (reads && writes)
    flags |= O_RDWR;
  else if (writes)
    flags |= O_WRONLY;
  else if (reads)
    flags |= O_RDONLY;
  else
    return -1;
  // Creating needs write access and kModeNew needs kModeCreate, so modes 5 (read, create) and 10
  // (write, new) give -1 as well. Mode 6 (write, create) empties an existing file through O_TRUNC;
  // mode 14 adds kModeNew and gets O_EXCL instead, so an existing file makes the open fail.
  if (mode & kModeCreate) {
    if (!writes) return -1;
    flags |= (mode & kModeNew) ? O_CREAT | O_EXCL : O_CREAT | O_TRUNC;
  } else if (mode & kModeNew) {
    return -1;
  }
  return flags;
}

class FileStream final : public RefCounted<VOSIO> {
 public:
  ~FileStream() override { Close(); }

  bool Open(const VOSCHAR* path, uint32_t mode) override {
    // Closing first means that a failed Open leaves the stream closed, not still on its former
    // file; Fail() then reports CLOSED because fd_ is already -1.
    Close();
    const int flags = OpenFlagsOf(mode);
    std::string name;
    if (!path || !*path || flags < 0 || !ToUTF8Exactly(path, &name)) return Fail();
    // Only regular files: a FIFO would block the open, a device never end.
    fd_ = OpenRegularFileAt(AT_FDCWD, name.c_str(), flags, 0644).release();
    if (fd_ < 0) return Fail();
    state_ = VOS_IO_STATE_READY;
    return true;
  }

  void Close() override {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    state_ = VOS_IO_STATE_CLOSED;
  }

  bool Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* done) override {
    if (done) *done = 0;
    if (fd_ < 0 || !buffer || elementSize == 0) return Fail();
    bool atEnd = false;
    const size_t wanted = size_t{elementSize} * count;
    const size_t got = Transfer(static_cast<char*>(buffer), wanted, atEnd, &::read);
    // With elementSize 4, count 3 and 10 bytes left, got is 10 and whole is 2: the offset goes
    // back 2 bytes and the call succeeds with 2 elements. The next read meets those 2 bytes again,
    // has no whole element, and ends in the END state.
    const size_t whole = got / elementSize;
    // Leave a trailing part of an element for the next read.
    if (got % elementSize) ::lseek(fd_, -static_cast<off_t>(got % elementSize), SEEK_CUR);
    if (done) *done = static_cast<uint32_t>(whole);
    // A read that got at least one element succeeds even if the end or an error cut it short, so
    // callers must look at done. A count of 0 succeeds too.
    if (whole == 0 && count != 0) {
      state_ = atEnd ? VOS_IO_STATE_END : VOS_IO_STATE_ERROR;
      return false;
    }
    state_ = VOS_IO_STATE_READY;
    return true;
  }

  bool Write(const void* buffer, uint32_t elementSize, uint32_t count, uint32_t* done) override {
    if (done) *done = 0;
    if (fd_ < 0 || (!buffer && count) || elementSize == 0) return Fail();
    bool unused = false;
    const size_t wanted = size_t{elementSize} * count;
    // The const_cast only fits the buffer to the signature Transfer shares with reading; ::write
    // does not modify it.
    const size_t put = Transfer(const_cast<char*>(static_cast<const char*>(buffer)), wanted, unused,
                                [](int fd, void* data, size_t size) { return ::write(fd, data, size); });
    const size_t whole = put / elementSize;
    if (done) *done = static_cast<uint32_t>(whole);
    // A transfer that stops midway still succeeds with a smaller done; failure is reported only
    // when not one whole element went out.
    if (whole == 0 && count != 0) return Fail();
    state_ = VOS_IO_STATE_READY;
    return true;
  }

  void GetPosition(uint32_t* position) override {
    if (!position) return;
    // Seeking by 0 from the current place reads the offset without moving it. A closed stream
    // reports 0.
    const off_t at = fd_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : -1;
    *position = at < 0 ? 0 : static_cast<uint32_t>(at);
  }

  void SetPosition(uint32_t position) override {
    // A successful seek also clears an END or ERROR state left by an earlier call.
    if (fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0)
      state_ = VOS_IO_STATE_READY;
    else
      Fail();
  }

  bool GetSize(uint32_t* size) override {
    if (!size) return false;
    *size = 0;
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) return false;
    // A size above 4294967295 does not fit the 32-bit result, so it is a failure with 0 stored,
    // not a truncated number. The stream's state stays as it was.
    if (info.st_size < 0 || info.st_size > std::numeric_limits<uint32_t>::max()) return false;
    *size = static_cast<uint32_t>(info.st_size);
    return true;
  }

  uint32_t GetState() override { return state_; }

 private:
  bool Fail() {
    // The state depends on fd_, so fd_ must hold its final value before this is called.
    state_ = fd_ < 0 ? VOS_IO_STATE_CLOSED : VOS_IO_STATE_ERROR;
    return false;
  }

  // Moves up to `size` bytes, retrying short transfers and interruptions.
  // Stops at the end of the data (setting atEnd) or at an error.
  template <class Call>
  size_t Transfer(char* data, size_t size, bool& atEnd, Call call) {
    size_t moved = 0;
    while (moved < size) {
      const ssize_t n = call(fd_, data + moved, size - moved);
      // An interrupted call moved nothing and is repeated from the same place. Any other error
      // ends the loop, and the bytes moved before it still count in the result.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) {
        atEnd = true;
        break;
      }
      moved += static_cast<size_t>(n);
    }
    return moved;
  }

  int fd_ = -1;
  uint32_t state_ = VOS_IO_STATE_CLOSED;
};

// Reverses each element in place: for 4 bytes it exchanges 0 with 3 and 1 with 2, then a and b
// have crossed. elementSize must not be 0, as elementSize - 1 would wrap around; Converts() lets
// only 2 and 4 through.
void SwapElements(void* data, uint32_t elementSize, uint32_t count) {
  auto* bytes = static_cast<unsigned char*>(data);
  for (uint32_t i = 0; i < count; ++i) {
    unsigned char* element = bytes + size_t{i} * elementSize;
    for (uint32_t a = 0, b = elementSize - 1; a < b; ++a, --b) std::swap(element[a], element[b]);
  }
}

// Reads and writes through `source`, exchanging the bytes of 2- and 4-byte
// elements when the source's byte order is not the host's.
class EndianStream final : public RefCounted<VOSIO> {
 public:
  EndianStream(VOSIO* source, bool littleEndian)
      : source_(source),
        swaps_(littleEndian != kHostIsLittle) {}

  bool Open(const VOSCHAR* path, uint32_t mode) override { return source_->Open(path, mode); }
  void Close() override { source_->Close(); }

  bool Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* done) override {
    uint32_t read = 0;
    const bool ok = source_->Read(buffer, elementSize, count, &read);
    // Only the elements that arrived are converted; the rest of the caller's buffer is not
    // touched.
    if (ok && Converts(elementSize)) SwapElements(buffer, elementSize, read);
    if (done) *done = read;
    return ok;
  }

  bool Write(const void* buffer, uint32_t elementSize, uint32_t count, uint32_t* done) override {
    if (!Converts(elementSize) || !buffer) return source_->Write(buffer, elementSize, count, done);
    // The caller's buffer is const, so the exchange is done on a copy. A null buffer never gets
    // here: it goes to the source, which decides what it means.
    std::vector<unsigned char> swapped(static_cast<const unsigned char*>(buffer),
                                       static_cast<const unsigned char*>(buffer) + size_t{elementSize} * count);
    SwapElements(swapped.data(), elementSize, count);
    return source_->Write(swapped.data(), elementSize, count, done);
  }

  void GetPosition(uint32_t* position) override { source_->GetPosition(position); }
  void SetPosition(uint32_t position) override { source_->SetPosition(position); }
  bool GetSize(uint32_t* size) override { return source_->GetSize(size); }
  uint32_t GetState() override { return source_->GetState(); }

 private:
  // The element size alone decides. A 4-byte number read as four 1-byte elements comes through
  // unconverted, so callers must pass the real size of each value.
  bool Converts(uint32_t elementSize) const { return swaps_ && (elementSize == 2 || elementSize == 4); }

  VOSPtr<VOSIO> source_;
  const bool swaps_;
};

// A stream over a growing buffer in memory.
class MemoryStream final : public RefCounted<VOSIO> {
 public:
  bool Open(const VOSCHAR*, uint32_t) override { return false; }  // it has no file
  // Drops the contents but leaves the state READY, not CLOSED: the stream can be used again at
  // once, as an empty one.
  void Close() override {
    bytes_.clear();
    bytes_.shrink_to_fit();
    position_ = 0;
    state_ = VOS_IO_STATE_READY;
  }

  bool Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* done) override {
    if (done) *done = 0;
    if (!buffer || elementSize == 0) return Fail();
    // The comparison keeps the unsigned subtraction from wrapping when the position is past the
    // end. With 10 bytes, position 4 and elementSize 4, left is 6, so one element is read and the
    // position becomes 8; the 2 bytes after it are too few for another.
    const size_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
    const size_t whole = std::min<size_t>(count, left / elementSize);
    // Only a read that moves bytes touches the buffer: an empty one has no
    // data() to copy from, and a position past the end no byte there.
    if (whole > 0) {
      std::memcpy(buffer, bytes_.data() + position_, whole * elementSize);
      position_ += whole * elementSize;
    }
    if (done) *done = static_cast<uint32_t>(whole);
    if (whole == 0 && count != 0) {
      state_ = VOS_IO_STATE_END;
      return false;
    }
    state_ = VOS_IO_STATE_READY;
    return true;
  }

  bool Write(const void* buffer, uint32_t elementSize, uint32_t count, uint32_t* done) override {
    if (done) *done = 0;
    if ((!buffer && count) || elementSize == 0) return Fail();
    const size_t size = size_t{elementSize} * count;
    if (size == 0) {  // as a file: writing nothing at a position past the end leaves the size
      state_ = VOS_IO_STATE_READY;
      return true;
    }
    // Checked before anything changes, so a refused write leaves the buffer and position as they
    // were. Unlike a file stream, this one writes all the elements or none.
    if (position_ + size > kMostBytes) return Fail();
    // Writing 4 bytes at position 10 of a 6-byte stream grows it to 14, with bytes 6 to 9 zero. A
    // write that ends within the present size overwrites and does not resize.
    if (position_ + size > bytes_.size()) {
      try {
        bytes_.resize(position_ + size);  // a gap before the position becomes zeros
      } catch (const std::bad_alloc&) {
        return Fail();
      }
    }
    std::memcpy(bytes_.data() + position_, buffer, size);
    position_ += size;
    if (done) *done = count;
    state_ = VOS_IO_STATE_READY;
    return true;
  }

  void GetPosition(uint32_t* position) override {
    if (position) *position = static_cast<uint32_t>(position_);
  }
  void SetPosition(uint32_t position) override {
    // The position may lie past the end: a read there reports END, and a write there fills the
    // gap.
    position_ = position;
    state_ = VOS_IO_STATE_READY;
  }
  bool GetSize(uint32_t* size) override {
    if (!size) return false;
    *size = static_cast<uint32_t>(bytes_.size());
    return true;
  }
  uint32_t GetState() override { return state_; }

 private:
  static constexpr size_t kMostBytes = std::numeric_limits<uint32_t>::max();  // positions are 32-bit

  bool Fail() {
    state_ = VOS_IO_STATE_ERROR;
    return false;
  }

  std::vector<unsigned char> bytes_;
  size_t position_ = 0;
  uint32_t state_ = VOS_IO_STATE_READY;
};

// Every byte of the stream from its start; false when a read fails before
// its end.
bool ReadWholeStream(VOSIO* stream, std::string* bytes) {
  constexpr uint32_t kChunk = 64 * 1024;
  stream->SetPosition(0);
  char chunk[kChunk];
  for (;;) {
    uint32_t done = 0;
    // The loop relies on Read failing once nothing is left. For 100000 bytes it gets 65536, then
    // 34464, then a failure with state END, which is the success case here; an empty stream
    // succeeds with no bytes.
    if (!stream->Read(chunk, 1, kChunk, &done)) return stream->GetState() == VOS_IO_STATE_END;
    bytes->append(chunk, done);
  }
}

class LocalIOFactory final : public RefCounted<VOSIOFactory, &VOS_IO_FACTORY_GUID> {
 public:
  bool CreateIO(VOSIO** result) override { return HandOut(NewFileIO(), result); }
  bool CreateEndianIO(VOSIO* source, uint32_t littleEndian, VOSIO** result) override {
    // The null check belongs here because EndianStream calls through its source without checking
    // it.
    return HandOut(source ? NewEndianIO(source, littleEndian != 0) : nullptr, result);
  }
  bool CreateMemoryIO(VOSIO** result) override { return HandOut<VOSIO>(new MemoryStream(), result); }
  bool ReplaceFileContents(const VOSCHAR* path, VOSIO* contents) override {
    std::string name, bytes;
    if (!path || !*path || !contents || !ToUTF8Exactly(path, &name)) return false;
    try {
      // The contents are complete in memory before the target is touched, so a failed read leaves
      // the file alone, and the stream may even be reading the file about to be replaced.
      if (!ReadWholeStream(contents, &bytes)) return false;
    } catch (const std::bad_alloc&) {
      return false;
    }
    // The qualifier is needed: inside the class the plain name finds this member, not the free
    // function.
    return vos_local::ReplaceFileContents(name, bytes);
  }
};

}  // namespace

VOSIO* NewFileIO() { return new FileStream(); }
VOSIO* NewEndianIO(VOSIO* source, bool littleEndian) { return new EndianStream(source, littleEndian); }
VOSInterface* NewIOFactory() { return new LocalIOFactory(); }

}  // namespace vos_local
