// The system service's two-pass conversions: well-formed, malformed and
// astral input, byte-order modes, and the counting pass matching the
// writing pass.
#include <string>
#include <vector>

#include "tests/runtime/RuntimeTesting.h"

namespace {

using ConversionTest = RuntimeTest;

// In the tables below, std::wstring(n, kFFFD) stands for n replacement characters in a row.
constexpr VOSCHAR kFFFD = 0xFFFD;

// Runs both passes: a null target returns the count without the terminator, which sizes the buffer
// for the second pass, and that pass must return the same count. The source ends at its first zero
// byte, so the bytes cannot carry one inside.
std::wstring FromUTF8(VOSSystem& system, const std::string& bytes) {
  auto* source = reinterpret_cast<const VOSCHAR8*>(bytes.c_str());
  const long count = system.ConvertFromUTF8(nullptr, source);
  // Filled with '#' so that a zero in the extra last place has to come from the converter.
  std::vector<VOSCHAR> text(static_cast<size_t>(count) + 1, L'#');
  EXPECT_EQ(system.ConvertFromUTF8(text.data(), source), count);
  EXPECT_EQ(text[static_cast<size_t>(count)], 0) << "terminated";
  return std::wstring(text.data(), static_cast<size_t>(count));
}

// An ill-formed piece is the longest start of a valid sequence, or else a single byte. E2 82 could
// still become a character, so the pair gives one replacement; 80 may not follow E0, so E0 80 80
// falls into three pieces and gives three.
TEST_F(ConversionTest, DecodesUTF8WithOneReplacementPerIllFormedPiece) {
  struct Case {
    const char* bytes;
    std::wstring expected;
    const char* note;
  };
  // The literal ending in FF is split before b because b is a hex digit and would otherwise be
  // read as part of the escape.
  const Case cases[] = {
      {"", L"", "empty"},
      {"abc", L"abc", "ASCII"},
      {"\xC3\xA9\xE2\x82\xAC", L"\u00E9\u20AC", "two- and three-byte forms"},
      {"\xF0\x9F\x98\x80", L"\U0001F600", "astral: one character"},
      {"\xF4\x8F\xBF\xBF", L"\U0010FFFF", "the last code point"},
      {"\x80", std::wstring(1, kFFFD), "lone continuation byte"},
      {"\xC0\xAF", std::wstring(2, kFFFD), "over-long lead C0 can start nothing"},
      {"\xE0\x80\x80", std::wstring(3, kFFFD), "over-long three-byte form"},
      {"\xED\xA0\x80", std::wstring(3, kFFFD), "encoded surrogate"},
      {"\xF4\x90\x80\x80", std::wstring(4, kFFFD), "above U+10FFFF"},
      {"\xF5\x80", std::wstring(2, kFFFD), "F5 can start nothing"},
      {"\xE2\x82", std::wstring(1, kFFFD), "cut at the end: one replacement"},
      {"\xE2\x82x", std::wstring(1, kFFFD) + L"x", "cut before ASCII, which is kept"},
      {"\xF0\x9F\x98", std::wstring(1, kFFFD), "cut four-byte form"},
      {"a\xFF" "b", L"a" + std::wstring(1, kFFFD) + L"b", "invalid byte inside"},
      {"abcdefg\xC3\xA9hijklmnopq\xE2\x82", L"abcdefg\u00E9hijklmnopq" + std::wstring(1, kFFFD),
       "long ASCII runs around a sequence, cut at the very end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(FromUTF8(*system_, c.bytes), c.expected);
  }
  EXPECT_EQ(system_->ConvertFromUTF8(nullptr, nullptr), 0) << "null counts as empty";
}

TEST_F(ConversionTest, DecodesUTF16PairsAndReplacesLoneSurrogates) {
  struct Case {
    std::vector<VOSCHAR16> units;  // without the terminator
    std::wstring expected;
  };
  // In the last case the first D83D is replaced alone, and the second must still be free to pair
  // with DE00.
  const Case cases[] = {
      {{'a', 'b'}, L"ab"},
      {{0xD83D, 0xDE00}, L"\U0001F600"},
      {{0xD83D, 'a'}, std::wstring(1, kFFFD) + L"a"},  // high surrogate, then no low one
      {{0xDE00, 'a'}, std::wstring(1, kFFFD) + L"a"},  // lone low surrogate
      {{'a', 0xD83D}, L"a" + std::wstring(1, kFFFD)},  // high surrogate right before the end
      {{0xD83D, 0xD83D, 0xDE00}, std::wstring(1, kFFFD) + L"\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    // The zero is appended to a copy. In the case ending in D83D it follows a high surrogate
    // directly, and the decoder must take it as the end, not as the missing half.
    std::vector<VOSCHAR16> units = c.units;
    units.push_back(0);
    const long count = system_->ConvertFromUTF16(nullptr, units.data(), VOS_BYTE_ORDER_NATIVE);
    std::vector<VOSCHAR> text(static_cast<size_t>(count) + 1);
    EXPECT_EQ(system_->ConvertFromUTF16(text.data(), units.data(), VOS_BYTE_ORDER_NATIVE), count);
    EXPECT_EQ(std::wstring(text.data()), c.expected);
  }
}

TEST_F(ConversionTest, EncodesWideTextAndReplacesInvalidCharacters) {
  const std::wstring text = L"a\u00E9\U0001F600";
  std::vector<VOSCHAR8> utf8(static_cast<size_t>(system_->ConvertToUTF8(nullptr, text.c_str())) + 1);
  // One byte for a, two for U+00E9 and four for U+1F600; the terminator is not counted.
  EXPECT_EQ(system_->ConvertToUTF8(utf8.data(), text.c_str()), 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(utf8.data())), "a\xC3\xA9\xF0\x9F\x98\x80");

  // The AAAA filling shows that the final zero was written. U+1F600 less 10000 is F600 in hex: its
  // upper ten bits, 3D, give D83D and its lower ten, 200, give DE00.
  std::vector<VOSCHAR16> utf16(5, 0xAAAA);  // four units and the terminator
  EXPECT_EQ(system_->ConvertToUTF16(utf16.data(), text.c_str(), VOS_BYTE_ORDER_NATIVE), 4);
  EXPECT_EQ(utf16, (std::vector<VOSCHAR16>{'a', 0xE9, 0xD83D, 0xDE00, 0}));
  EXPECT_EQ(system_->ConvertToUTF16(nullptr, text.c_str(), static_cast<uint32_t>(-1)), 4)
      << "the kit's mode -1";

  const VOSCHAR invalid[] = {0xD800, static_cast<VOSCHAR>(0x110000), 0};
  // Two replacements of three bytes each, plus the terminator.
  std::vector<VOSCHAR8> replaced(7);
  EXPECT_EQ(system_->ConvertToUTF8(replaced.data(), invalid), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(replaced.data())), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(ConversionTest, ModesSelectTheUnitsByteOrder) {
  const uint32_t host = system_->GetByteOrder();
  ASSERT_TRUE(host == VOS_BYTE_ORDER_LITTLE_ENDIAN || host == VOS_BYTE_ORDER_BIG_ENDIAN);
  const uint32_t other =
      host == VOS_BYTE_ORDER_LITTLE_ENDIAN ? VOS_BYTE_ORDER_BIG_ENDIAN : VOS_BYTE_ORDER_LITTLE_ENDIAN;

  VOSCHAR16 units[2] = {};
  system_->ConvertToUTF16(units, L"A", other);
  EXPECT_EQ(units[0], 0x4100);
  system_->ConvertToUTF16(units, L"A", host);
  EXPECT_EQ(units[0], 0x0041);

  // Byte-swapped 0041, D83D and DE00. The units must be swapped before pairs are sought, since
  // 3DD8 and 00DE are no surrogates.
  const VOSCHAR16 swapped[] = {0x4100, 0x3DD8, 0x00DE, 0};
  VOSCHAR text[3] = {};
  EXPECT_EQ(system_->ConvertFromUTF16(text, swapped, other), 2);
  EXPECT_EQ(std::wstring(text), L"A\U0001F600");

  const VOSCHAR32 wide[] = {0x41000000, 0x00D80000, 0};  // 'A', then a swapped surrogate
  EXPECT_EQ(system_->ConvertFromUTF32(text, wide, other), 2);
  EXPECT_EQ(std::wstring(text), L"A\uFFFD");
  VOSCHAR32 back[3] = {};
  EXPECT_EQ(system_->ConvertToUTF32(back, L"A\U0001F600", other), 2);
  // 0001F600 with its four bytes reversed.
  EXPECT_EQ(back[1], 0x00F60100u);
}

TEST_F(ConversionTest, EndianHelpersFollowTheHost) {
  const bool little = system_->GetByteOrder() == VOS_BYTE_ORDER_LITTLE_ENDIAN;
  EXPECT_EQ(system_->LittleEndianToNative32(0x11223344), little ? 0x11223344u : 0x44332211u);
  EXPECT_EQ(system_->NativeToLittleEndian16(0x1122), little ? 0x1122 : 0x2211);
  EXPECT_EQ(system_->BigEndianToNative32(0x11223344), little ? 0x44332211u : 0x11223344u);
  EXPECT_EQ(system_->BigEndianToNative16(0x1122), little ? 0x2211 : 0x1122);
  // Swapping is its own inverse, so both directions must give the same result on either host.
  EXPECT_EQ(system_->LittleEndianToNative16(0x1122), system_->NativeToLittleEndian16(0x1122));
  EXPECT_EQ(system_->NativeToLittleEndian32(7), system_->LittleEndianToNative32(7));
}

}  // namespace
