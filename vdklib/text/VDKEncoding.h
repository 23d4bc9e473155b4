// Character encoding conversions.
//
// The kit keeps text as wide text (one UTF-32 unit per wchar_t). This unit
// gives the other encodings that files, the shell and platform calls want:
//
//  - four owning buffers that hold a converted copy of a text for as long as
//    the buffer lives. Each always holds a zero-terminated array, never a null
//    pointer: a null or empty text, or one that converts to nothing, gives an
//    array holding only the terminator. They are not copyable.
//  - three free encoders to UTF-8 into a buffer the caller provides, which
//    need no runtime service.
//
// The encoders work in two passes. Called with a null destination they only
// count: the result is the number of UTF-8 bytes, without the terminator.
// Called with a destination of at least count + 1 bytes they write those
// bytes and a zero byte and return the same count. They never check the
// destination's size.
//
// Encoding rules, for both encoders:
//   U+0000..U+007F -> 1 byte, ..U+07FF -> 2, ..U+FFFF -> 3, ..U+10FFFF -> 4.
//   UTF-16: a high surrogate followed by a low one is one character (4 bytes);
//     an unpaired surrogate, high or low, is encoded as a 3-byte sequence
//     (D800 'a' -> ED A0 80 61).
//   UTF-32: surrogate values are encoded as 3-byte sequences like any other.
// Failure: a UTF-16 text whose last unit is a high surrogate, or a UTF-32
// text holding a value of 0x110000 or more anywhere, gives 0 and, when there
// is a destination, an empty text in it. The writing pass decides failure
// before it writes, so it then touches only destination[0]: a caller that
// sized its buffer from the counting pass (1 byte) is safe. A null source
// counts as empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// UTF-8 form of a wide text, made by the system service's ConvertToUTF8.
// Needs the kit's environment (g_oSystem); without it the buffer is empty.
class VDKUTF8String {
 public:
  explicit VDKUTF8String(const wchar_t* text);
  ~VDKUTF8String();
  VDKUTF8String(const VDKUTF8String&) = delete;
  VDKUTF8String& operator=(const VDKUTF8String&) = delete;

  // The zero-terminated bytes, valid until this object is destroyed.
  operator const unsigned char*() const { return m_pbyData.get(); }
  operator const char*() const { return reinterpret_cast<const char*>(m_pbyData.get()); }

 private:
  std::unique_ptr<unsigned char[]> m_pbyData;  // never null
};

class VOSSystem;

// UTF-16 form (host byte order) of a wide text, made by a system service's
// ConvertToUTF16.
class VDKUTF16String {
 public:
  // Through the kit's environment (g_oSystem) in the native mode (-1);
  // without the environment the buffer is empty.
  explicit VDKUTF16String(const wchar_t* text);
  // Through `system`, in the byte order it reports (GetByteOrder, asked
  // first); a null system gives an empty buffer.
  VDKUTF16String(const wchar_t* text, VOSSystem* system);
  ~VDKUTF16String();
  VDKUTF16String(const VDKUTF16String&) = delete;
  VDKUTF16String& operator=(const VDKUTF16String&) = delete;

  // The zero-terminated units, valid until this object is destroyed.
  operator const unsigned short*() const { return m_pwData.get(); }
  // The number of units before the terminator. A wide text converts to no
  // zero unit of its own, so this is the whole converted text.
  std::size_t length() const;

 private:
  void Convert(const wchar_t* text, VOSSystem* system, uint32_t byteOrder);

  std::unique_ptr<unsigned short[]> m_pwData;  // never null
};

// Narrow form of a wide text in the current locale's multibyte encoding
// ("%ls" formatting). The array has room for 2 bytes per character plus the
// terminator; a longer narrow form is cut there, possibly inside a multi-byte
// character (three 3-byte characters keep only their first 7 bytes). A text
// the locale cannot convert gives an empty buffer.
class ShortString {
 public:
  explicit ShortString(const wchar_t* text);
  ~ShortString();
  ShortString(const ShortString&) = delete;
  ShortString& operator=(const ShortString&) = delete;

  operator const char*() const { return m_pszData.get(); }

 private:
  std::unique_ptr<char[]> m_pszData;  // never null
};

// Wide form of a narrow text in the current locale's multibyte encoding
// ("%hs" formatting). Decoding never yields more characters than bytes, so
// one wide character per byte is room enough. A text the locale cannot decode
// gives an empty buffer.
class LongString {
 public:
  explicit LongString(const char* text);
  ~LongString();
  LongString(const LongString&) = delete;
  LongString& operator=(const LongString&) = delete;

  operator const wchar_t*() const { return m_pwszData.get(); }

 private:
  std::unique_ptr<wchar_t[]> m_pwszData;  // never null
};

// UTF-16 (host order) -> UTF-8. See the rules above.
unsigned long INKConvertVOSCHAR16ToVOSCHAR8(unsigned char* destination,
                                            const unsigned short* source);

// UTF-32 (32-bit units, host order) -> UTF-8. See the rules above.
unsigned long INKConvertVOSCHAR32ToVOSCHAR8(unsigned char* destination, const uint32_t* source);

// Wide text -> UTF-8: the UTF-32 encoder over the wide text's units.
unsigned long INKNativeToUTF(unsigned char* destination, const wchar_t* source);

// The encoders pick the fastest implementation the processor runs. Tests and
// benchmarks switch between them to compare; every path gives the same
// results.
enum class INKEncoderPath {
  kScalar,  // one unit at a time; runs everywhere
  kAvx2,    // vector code for processors with AVX2; the scalar loop for tails
};

// Selects a path; false (and no change) when the processor cannot run it.
bool INKSelectEncoderPath(INKEncoderPath path);
// The path in use; the fastest available one unless another was selected.
INKEncoderPath INKCurrentEncoderPath();
