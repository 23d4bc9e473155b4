// The system service (byte order, path separator, flags, conversions) and
// the file-system object.
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/VOSSystem.h"
#include "runtime/local/LocalObject.h"
#include "runtime/local/LocalObjects.h"
#include "runtime/local/LocalUnicode.h"

namespace vos_local {

namespace {

// Host order from (or to, the same exchange) a stored order.
constexpr uint16_t FromLittle16(uint16_t v) { return kHostIsLittle ? v : Swap16(v); }
// On a little-endian host 0x11223344 passes through here unchanged, while FromBig32 turns it into
// 0x44332211.
constexpr uint32_t FromLittle32(uint32_t v) { return kHostIsLittle ? v : Swap32(v); }
constexpr uint16_t FromBig16(uint16_t v) { return kHostIsLittle ? Swap16(v) : v; }
constexpr uint32_t FromBig32(uint32_t v) { return kHostIsLittle ? Swap32(v) : v; }

class LocalFileSystem final : public RefCounted<VOSFileSystem> {
 public:
  bool GetExtension(const VOSCHAR* path, VOSString** extension) override {
    if (!extension) return false;
    *extension = nullptr;
    if (!path) return false;
    std::wstring_view name(path);
    // Only the last path component counts; otherwise "/a.b/file" would yield "b/file" as its
    // extension.
    if (const size_t slash = name.rfind(L'/'); slash != std::wstring_view::npos)
      name.remove_prefix(slash + 1);
    const size_t dot = name.rfind(L'.');
    // A leading dot marks a name, not an extension, so ".profile" has none, and neither does
    // "name." with nothing after the dot. For "a.tar.gz" the last dot decides and the result is
    // "gz".
    if (dot == std::wstring_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    return HandOut(NewString(name.substr(dot + 1)), extension);
  }
  bool Rename(const VOSCHAR* from, const VOSCHAR* to) override {
    std::string source, target;
    // The exact conversion refuses characters that are no Unicode scalar value. The ordinary one
    // would replace them with U+FFFD, and the call would then act on a differently named file.
    if (!from || !*from || !to || !*to || !ToUTF8Exactly(from, &source) || !ToUTF8Exactly(to, &target))
      return false;
    // POSIX rename replaces an existing target file and fails when the two paths lie on different
    // file systems.
    return ::rename(source.c_str(), target.c_str()) == 0;
  }
  bool Remove(const VOSCHAR* path) override {
    std::string name;
    if (!path || !*path || !ToUTF8Exactly(path, &name)) return false;
    // unlink takes away a symbolic link itself rather than what it points to.
    return ::unlink(name.c_str()) == 0;
  }
};

class LocalSystem final : public RefCounted<VOSSystem, &VOS_SYSTEM_GUID> {
 public:
  explicit LocalSystem(CoreRef core) : core_(std::move(core)) {}

  bool CreateFileSystem(VOSFileSystem** result) override {
    return HandOut<VOSFileSystem>(new LocalFileSystem(), result);
  }
  uint32_t GetByteOrder() override {
    return kHostIsLittle ? VOS_BYTE_ORDER_LITTLE_ENDIAN : VOS_BYTE_ORDER_BIG_ENDIAN;
  }
  VOSCHAR GetPathSeparator() override { return L'/'; }
  uint32_t GetFlags() override { return core_->SystemFlags(); }

  uint32_t LittleEndianToNative32(uint32_t value) override { return FromLittle32(value); }
  uint16_t LittleEndianToNative16(uint16_t value) override { return FromLittle16(value); }
  // Swapping bytes is its own inverse, so both directions share one helper.
  uint32_t NativeToLittleEndian32(uint32_t value) override { return FromLittle32(value); }
  uint16_t NativeToLittleEndian16(uint16_t value) override { return FromLittle16(value); }
  uint32_t BigEndianToNative32(uint32_t value) override { return FromBig32(value); }
  uint16_t BigEndianToNative16(uint16_t value) override { return FromBig16(value); }

  // With a null destination this only counts. The result leaves out the terminator, which the
  // writing call does store, so the destination needs one unit more: a lone U+00E9 returns 2 and
  // takes 3 bytes.
  long ConvertToUTF8(VOSCHAR8* destination, const VOSCHAR* text) override {
    return EncodeUTF8(destination, text);
  }
  // The mode names the byte order of the 16-bit side; a value that is neither little nor big
  // endian means the host's order. A character above U+FFFF counts as two units.
  long ConvertToUTF16(VOSCHAR16* destination, const VOSCHAR* text, uint32_t mode) override {
    return EncodeUTF16(destination, text, ModeSwapsUnits(mode));
  }
  long ConvertToUTF32(VOSCHAR32* destination, const VOSCHAR* text, uint32_t mode) override {
    return EncodeUTF32(destination, text, ModeSwapsUnits(mode));
  }
  // Ill-formed bytes become U+FFFD instead of making the call fail.
  long ConvertFromUTF8(VOSCHAR* destination, const VOSCHAR8* bytes) override {
    return DecodeUTF8(destination, bytes);
  }
  // Reading stops at the first zero unit. A leading byte-order mark is neither consulted nor
  // dropped: the mode alone decides the order, and the mark comes out as a character.
  long ConvertFromUTF16(VOSCHAR* destination, const VOSCHAR16* units, uint32_t mode) override {
    return DecodeUTF16(destination, units, ModeSwapsUnits(mode));
  }
  long ConvertFromUTF32(VOSCHAR* destination, const VOSCHAR32* units, uint32_t mode) override {
    return DecodeUTF32(destination, units, ModeSwapsUnits(mode));
  }

 private:
  CoreRef core_;
};

}  // namespace

VOSInterface* NewSystem(CoreRef core) { return new LocalSystem(std::move(core)); }

}  // namespace vos_local
