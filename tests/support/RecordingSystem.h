// A system service that passes every call on to a real one and writes down,
// in order, the calls that convert text or report the byte order, with the
// mode each conversion was given. Tests use it to see which calls a bridge
// makes and in which order.
#pragma once

#include <string>
#include <vector>

#include "runtime/VOSSystem.h"
#include "tests/support/StackCounted.h"

namespace vdk_test {

class RecordingSystem final : public StackCounted<VOSSystem> {
 public:
  explicit RecordingSystem(VOSSystem* real) : real_(real) {}

  // "GetByteOrder", "ConvertToUTF16(mode)", "ConvertFromUTF16(mode)", ...;
  // a conversion's mode is written in decimal.
  std::vector<std::string> calls;
  // When set, the separator reported instead of the real one.
  VOSCHAR separator = 0;

  bool CreateFileSystem(VOSFileSystem** result) override { return real_->CreateFileSystem(result); }
  uint32_t GetByteOrder() override {
    calls.push_back("GetByteOrder");
    return real_->GetByteOrder();
  }
  VOSCHAR GetPathSeparator() override {
    calls.push_back("GetPathSeparator");
    return separator ? separator : real_->GetPathSeparator();
  }
  uint32_t GetFlags() override { return real_->GetFlags(); }
  uint32_t LittleEndianToNative32(uint32_t value) override { return real_->LittleEndianToNative32(value); }
  uint16_t LittleEndianToNative16(uint16_t value) override { return real_->LittleEndianToNative16(value); }
  uint32_t NativeToLittleEndian32(uint32_t value) override { return real_->NativeToLittleEndian32(value); }
  uint16_t NativeToLittleEndian16(uint16_t value) override { return real_->NativeToLittleEndian16(value); }
  uint32_t BigEndianToNative32(uint32_t value) override { return real_->BigEndianToNative32(value); }
  uint16_t BigEndianToNative16(uint16_t value) override { return real_->BigEndianToNative16(value); }
  long ConvertToUTF8(VOSCHAR8* destination, const VOSCHAR* text) override {
    calls.push_back("ConvertToUTF8");
    return real_->ConvertToUTF8(destination, text);
  }
  long ConvertToUTF16(VOSCHAR16* destination, const VOSCHAR* text, uint32_t mode) override {
    calls.push_back("ConvertToUTF16(" + std::to_string(mode) + ")");
    return real_->ConvertToUTF16(destination, text, mode);
  }
  long ConvertToUTF32(VOSCHAR32* destination, const VOSCHAR* text, uint32_t mode) override {
    return real_->ConvertToUTF32(destination, text, mode);
  }
  long ConvertFromUTF8(VOSCHAR* destination, const VOSCHAR8* bytes) override {
    calls.push_back("ConvertFromUTF8");
    return real_->ConvertFromUTF8(destination, bytes);
  }
  long ConvertFromUTF16(VOSCHAR* destination, const VOSCHAR16* units, uint32_t mode) override {
    calls.push_back("ConvertFromUTF16(" + std::to_string(mode) + ")");
    return real_->ConvertFromUTF16(destination, units, mode);
  }
  long ConvertFromUTF32(VOSCHAR* destination, const VOSCHAR32* units, uint32_t mode) override {
    return real_->ConvertFromUTF32(destination, units, mode);
  }

 private:
  VOSSystem* real_;
};

}  // namespace vdk_test
