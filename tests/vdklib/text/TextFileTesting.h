// Shared pieces of the text-file and services tests: byte files, an iconv
// bridge and streams of our own that implement the runtime's stream
// interface, beside the kit environment and temporary folder they use.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/VOSIO.h"
#include "runtime/VOSPtr.h"
#include "tests/support/HeapCounted.h"
#include "tests/support/KitEnvironment.h"
#include "tests/support/TempFolder.h"

namespace textfile_testing {

using Bytes = std::vector<unsigned char>;

using vdk_test::CountedObject;
using vdk_test::KitEnvironmentTest;
using vdk_test::TempFolder;

inline std::wstring WidePath(const std::filesystem::path& path) { return path.wstring(); }

inline Bytes ReadBytes(const std::filesystem::path& path) {
  const std::string bytes = vdk_test::ReadFile(path);
  return Bytes(bytes.begin(), bytes.end());
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  vdk_test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Converts bytes between two encodings with the C library's iconv; none when
// iconv rejects the input.
inline std::optional<Bytes> Iconv(const Bytes& input, const char* from, const char* to) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  Bytes output(input.size() * 4 + 16);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(input.data()));
  size_t inLeft = input.size();
  char* out = reinterpret_cast<char*>(output.data());
  size_t outLeft = output.size();
  const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
  const size_t flushed = iconv(converter, nullptr, nullptr, &out, &outLeft);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1) || flushed == static_cast<size_t>(-1)) return std::nullopt;
  output.resize(output.size() - outLeft);
  return output;
}

inline Bytes WideBytes(const std::wstring& text) {
  const auto* first = reinterpret_cast<const unsigned char*>(text.data());
  return Bytes(first, first + text.size() * sizeof(wchar_t));
}

// iconv's encoding of wide text ("UTF-8", "UTF-16LE", ...).
inline Bytes Encode(const std::wstring& text, const char* encoding) {
  return Iconv(WideBytes(text), "WCHAR_T", encoding).value_or(Bytes{});
}

// iconv's decoding of a file's bytes into wide text; none when iconv rejects them.
inline std::optional<std::wstring> Decode(const Bytes& bytes, const char* encoding) {
  const std::optional<Bytes> wide = Iconv(bytes, encoding, "WCHAR_T");
  if (!wide) return std::nullopt;
  return std::wstring(reinterpret_cast<const wchar_t*>(wide->data()),
                      wide->size() / sizeof(wchar_t));
}

inline Bytes Concat(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// A stream over bytes in memory. Reads and writes can be made to fail after a
// given number of bytes, and every call of interest is recorded.
class MemoryStream : public CountedObject<VOSIO> {
 public:
  struct Call {
    uint32_t elementSize;
    uint32_t count;
  };

  explicit MemoryStream(Bytes content = {}) : content_(std::move(content)) {}

  Bytes content_;
  uint32_t position_ = 0;
  uint32_t state_ = VOS_IO_STATE_READY;
  // Bytes a read may still deliver before reads fail with state_on_read_failure_.
  size_t readable_ = SIZE_MAX;
  uint32_t stateOnReadFailure_ = VOS_IO_STATE_ERROR;
  // Bytes writes may still store; a write that finds none left fails, one
  // that finds some stores what fits and reports success.
  size_t writable_ = SIZE_MAX;
  std::vector<Call> reads_;
  std::vector<Call> writes_;
  std::vector<uint32_t> positionsSet_;

  bool Open(const VOSCHAR*, uint32_t) override { return true; }
  void Close() override {}
  bool Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* done) override {
    reads_.push_back({elementSize, count});
    if (done) *done = 0;
    const size_t left = position_ < content_.size() ? content_.size() - position_ : 0;
    if (left == 0) return Fail(VOS_IO_STATE_END);
    if (readable_ == 0) return Fail(stateOnReadFailure_);
    const size_t bytes =
        std::min({size_t{count} * elementSize, left, readable_}) / elementSize * elementSize;
    std::copy_n(content_.begin() + position_, bytes, static_cast<unsigned char*>(buffer));
    position_ += static_cast<uint32_t>(bytes);
    readable_ -= bytes;
    if (done) *done = static_cast<uint32_t>(bytes / elementSize);
    state_ = VOS_IO_STATE_READY;
    return bytes > 0;
  }
  bool Write(const void* buffer, uint32_t elementSize, uint32_t count, uint32_t* done) override {
    writes_.push_back({elementSize, count});
    if (done) *done = 0;
    if (count == 0) return true;
    if (writable_ < elementSize) return Fail(VOS_IO_STATE_ERROR);
    const size_t bytes =
        std::min(size_t{count} * elementSize, writable_) / elementSize * elementSize;
    const auto* first = static_cast<const unsigned char*>(buffer);
    if (content_.size() < position_ + bytes) content_.resize(position_ + bytes);
    std::copy_n(first, bytes, content_.begin() + position_);
    position_ += static_cast<uint32_t>(bytes);
    writable_ -= bytes;
    if (done) *done = static_cast<uint32_t>(bytes / elementSize);
    return true;
  }
  void GetPosition(uint32_t* position) override { *position = position_; }
  void SetPosition(uint32_t position) override {
    positionsSet_.push_back(position);
    position_ = position;
  }
  bool GetSize(uint32_t* size) override {
    *size = static_cast<uint32_t>(content_.size());
    return true;
  }
  uint32_t GetState() override { return state_; }

 private:
  bool Fail(uint32_t state) {
    state_ = state;
    return false;
  }
};

}  // namespace textfile_testing
