// The conversion buffers: VDKUTF8String and VDKUTF16String over the system
// service, ShortString and LongString over the C library's locale
// conversions. Each test ends with every runtime object released.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/KitEnvironment.h"
#include "tests/support/RecordingSystem.h"
#include "tests/support/ScopedCtypeLocale.h"
#include "vdklib/text/VDKEncoding.h"

namespace {

// Checked at compile time, so making any of the four buffers copyable stops the build instead of
// failing a test.
static_assert(!std::is_copy_constructible_v<VDKUTF8String> && !std::is_copy_assignable_v<VDKUTF8String>);
static_assert(!std::is_copy_constructible_v<VDKUTF16String> && !std::is_copy_assignable_v<VDKUTF16String>);
static_assert(!std::is_copy_constructible_v<ShortString> && !std::is_copy_assignable_v<ShortString>);
static_assert(!std::is_copy_constructible_v<LongString> && !std::is_copy_assignable_v<LongString>);

using vdk_test::ScopedCtypeLocale;

// The flag is set in the constructor because gtest runs that before SetUp, so it is in place when
// the base class sets up the environment.
class EncodingBuffers : public vdk_test::KitEnvironmentTest {
 protected:
  EncodingBuffers() { settings_.systemFlags = 0x100000; }  // the test keeps its own locale
};

// Stops at the first zero byte and leaves it out; the text must be non-null and terminated.
std::vector<unsigned char> BytesOf(const unsigned char* text) {
  return std::vector<unsigned char>(text, text + std::strlen(reinterpret_cast<const char*>(text)));
}

// Walks to the zero unit, so a buffer without a terminator would be read past its end.
std::vector<unsigned short> UnitsOf(const unsigned short* text) {
  std::vector<unsigned short> units;
  while (*text) units.push_back(*text++);
  return units;
}

TEST_F(EncodingBuffers, Utf8StringHoldsTheUtf8Form) {
  const VDKUTF8String text(L"a\u00e9\u20ac\U0001F600");
  // One, two, three and four bytes for the four characters, ten in all.
  const std::vector<unsigned char> want{0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80};
  EXPECT_EQ(BytesOf(text), want);
  // Both operators hand out the same array.
  EXPECT_EQ(static_cast<const void*>(static_cast<const char*>(text)),
            static_cast<const void*>(static_cast<const unsigned char*>(text)));
}

TEST_F(EncodingBuffers, Utf16StringHoldsTheHostOrderUnits) {
  const VDKUTF16String text(L"a\u20ac\U0001F600");
  // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give 0xD83D, its low ten bits 0x200 give
  // 0xDE00. Units are compared as native shorts, so swapped bytes would show 0x20AC as 0xAC20.
  const std::vector<unsigned short> want{0x61, 0x20AC, 0xD83D, 0xDE00};
  EXPECT_EQ(UnitsOf(text), want);
}

TEST_F(EncodingBuffers, Utf16StringThroughAGivenSystemUsesTheOrderItReports) {
  vdk_test::RecordingSystem system(g_oSystem.get());
  const VDKUTF16String text(L"a\u20ac\U0001F600", &system);
  EXPECT_EQ(UnitsOf(text), (std::vector<unsigned short>{0x61, 0x20AC, 0xD83D, 0xDE00}));
  // Counts units without the terminator: three characters, but four units because of the pair.
  EXPECT_EQ(text.length(), 4u);
  const std::string order = "ConvertToUTF16(" + std::to_string(VOS_BYTE_ORDER_LITTLE_ENDIAN) + ")";
  // The whole list is compared, so an extra or reordered call fails too.
  EXPECT_EQ(system.calls, (std::vector<std::string>{"GetByteOrder", order, order}))
      << "the byte order is asked first, then the counting and the writing pass";

  // An explicit null system is not replaced by g_oSystem, which is set here; the text stays empty.
  const VDKUTF16String withoutSystem(L"abc", nullptr);
  EXPECT_EQ(static_cast<const unsigned short*>(withoutSystem)[0], 0);
  EXPECT_EQ(withoutSystem.length(), 0u);
}

TEST_F(EncodingBuffers, NullAndEmptyTextsHoldOneZeroUnit) {
  struct Row {
    const char* comment;
    const wchar_t* text;
  };
  const Row rows[] = {{"null", nullptr}, {"empty", L""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.comment);
    const VDKUTF8String utf8(row.text);
    const VDKUTF16String utf16(row.text);
    const ShortString narrow(row.text);
    // ASSERT rather than EXPECT, because the checks below index these pointers.
    ASSERT_NE(static_cast<const unsigned char*>(utf8), nullptr);
    ASSERT_NE(static_cast<const unsigned short*>(utf16), nullptr);
    ASSERT_NE(static_cast<const char*>(narrow), nullptr);
    EXPECT_EQ(static_cast<const unsigned char*>(utf8)[0], 0);
    EXPECT_EQ(static_cast<const unsigned short*>(utf16)[0], 0);
    EXPECT_EQ(static_cast<const char*>(narrow)[0], 0);
  }
  // The cast gives both list elements one type; a bare nullptr beside a literal would not compile.
  for (const char* text : {static_cast<const char*>(nullptr), ""}) {
    const LongString wide(text);
    ASSERT_NE(static_cast<const wchar_t*>(wide), nullptr);
    EXPECT_EQ(static_cast<const wchar_t*>(wide)[0], 0);
  }
}

// A plain TEST, so the fixture's environment is not set up; the first assertion stops the test if
// a system service exists anyway.
TEST(EncodingBuffersWithoutEnvironment, RuntimeBuffersStayEmpty) {
  // No system service to convert with: an empty text, never a crash.
  ASSERT_FALSE(g_oSystem);
  const VDKUTF8String utf8(L"abc");
  const VDKUTF16String utf16(L"abc");
  EXPECT_EQ(static_cast<const unsigned char*>(utf8)[0], 0);
  EXPECT_EQ(static_cast<const unsigned short*>(utf16)[0], 0);
}

TEST(ShortStringTest, ConvertsAndCutsUnderUtf8) {
  ScopedCtypeLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  struct Row {
    const char* comment;
    const wchar_t* text;
    std::string narrow;
  };
  // These rows keep at most 2n + 1 bytes for n characters: three characters keep 7 of 9 bytes, one
  // keeps 3 of 4. The cut ignores character boundaries, so the result can end in a partial
  // sequence.
  const Row rows[] = {
      {"ASCII fits", L"abc", "abc"},
      {"2-byte characters fit exactly", L"\u00e9\u00e8", "\xC3\xA9\xC3\xA8"},
      {"three 3-byte characters: 9 bytes cut to 7", L"\u4e2d\u6587\u5b57", "\xE4\xB8\xAD\xE6\x96\x87\xE5"},
      {"one 4-byte character: cut to 3", L"\U0001F600", "\xF0\x9F\x98"},
  };
  for (const Row& row : rows) {
    const ShortString narrow(row.text);
    EXPECT_EQ(std::string(narrow), row.narrow) << row.comment;
  }
}

TEST(ShortStringTest, UnconvertibleTextGivesAnEmptyBuffer) {
  ScopedCtypeLocale locale("C");
  ASSERT_TRUE(locale.ok());
  EXPECT_STREQ(ShortString(L"plain"), "plain");
  // The "C" locale cannot encode the second character, and the "a" already converted is dropped
  // with it.
  EXPECT_STREQ(ShortString(L"a\u00e9"), "");
}

TEST(LongStringTest, DecodesUnderUtf8) {
  ScopedCtypeLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  struct Row {
    const char* comment;
    const char* text;
    std::wstring wide;
  };
  // Decoding is all or nothing: a bad or incomplete sequence also discards the valid "a" before
  // it.
  const Row rows[] = {
      {"ASCII", "abc", L"abc"},
      {"multi-byte characters", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", L"a\u00e9\u4e2d\U0001F600"},
      {"an invalid byte: empty", "a\xFF", L""},
      {"a cut sequence: empty", "a\xE4\xB8", L""},
  };
  for (const Row& row : rows) {
    const LongString wide(row.text);
    EXPECT_EQ(std::wstring(wide), row.wide) << row.comment;
  }
}

TEST(LongStringTest, RoundTripsThroughShortString) {
  ScopedCtypeLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  const wchar_t* text = L"caf\u00e9 au lait";  // fits in 2 bytes per character
  // Twelve characters need 13 bytes, so nothing is cut on the way. Both temporaries live until the
  // full expression ends, which keeps the narrow bytes valid while they are decoded and copied.
  EXPECT_EQ(std::wstring(LongString(ShortString(text))), text);
}

}  // namespace
