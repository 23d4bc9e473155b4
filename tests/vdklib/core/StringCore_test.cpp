// VDKString core: construction, lazy creation, value semantics, conversions,
// concatenation, formatting, case mapping, comparison and substrings.
#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "StringFixture.h"
#include "runtime/VOSObjectFactory.h"
#include "tests/support/ScopedCtypeLocale.h"

namespace {

using StringCore = StringTest;

// The string is made through a function so that the test can count live objects just before and
// after the construction.
struct ConstructionCase {
  const char* what;
  std::function<VDKString()> make;
  long madeAtOnce;  // runtime strings the constructor makes
  std::wstring text;
};

TEST_F(StringCore, ConstructorsMakeARuntimeStringOnlyForText) {
  static const uint16_t kEmpty16[] = {0};
  // The pair decodes to one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  static const uint16_t kSmile16[] = {0xD83D, 0xDE00, 0};
  static const uint32_t kEmpty32[] = {0};
  static const uint32_t kSmile32[] = {0x1F600, 0x41, 0};
  // C3 A9 carries the bits 3 and 0x29, which join to 0xE9, the accented e.
  static const unsigned char kBytes[] = {'h', 0xC3, 0xA9, 0};
  // Empty wide text makes a runtime string while empty text in the other encodings makes none. The
  // last row works because wchar_t is 32 bits wide here, which also lets U+1F600 fit in one
  // character.
  const ConstructionCase cases[] = {
      {"default handle", [] { return VDKString(); }, 0, L""},
      {"null wide text", [] { return VDKString(static_cast<const wchar_t*>(nullptr)); }, 0, L""},
      {"null runtime string", [] { return VDKString(static_cast<const VOSString*>(nullptr)); }, 0, L""},
      {"null UTF-8", [] { return VDKString(static_cast<const char*>(nullptr)); }, 0, L""},
      {"empty UTF-8", [] { return VDKString(""); }, 0, L""},
      {"empty UTF-16", [] { return VDKString(kEmpty16); }, 0, L""},
      {"empty UTF-32", [] { return VDKString(kEmpty32); }, 0, L""},
      {"empty wide text still makes a string", [] { return VDKString(L""); }, 1, L""},
      {"wide text", [] { return VDKString(L"abc"); }, 1, L"abc"},
      {"one character", [] { return VDKString(L'x'); }, 1, L"x"},
      {"UTF-8 with a two-byte sequence", [] { return VDKString("h\xC3\xA9"); }, 1, L"h\u00E9"},
      {"UTF-8 as unsigned bytes", [] { return VDKString(kBytes); }, 1, L"h\u00E9"},
      {"UTF-8 astral", [] { return VDKString("\xF0\x9F\x98\x80"); }, 1, L"\U0001F600"},
      {"UTF-16 surrogate pair", [] { return VDKString(kSmile16); }, 1, L"\U0001F600"},
      {"UTF-32 units", [] { return VDKString(kSmile32); }, 1, L"\U0001F600A"},
      {"wide text passed as UTF-32 units",
       [] { return VDKString(reinterpret_cast<const uint32_t*>(L"wide")); }, 1, L"wide"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const long before = VOSLiveObjectCount();
    const VDKString string = c.make();
    EXPECT_EQ(VOSLiveObjectCount() - before, c.madeAtOnce);
    EXPECT_EQ(Text(string), c.text);  // first use makes an unmade handle's string
    // By now the text has been read, so each handle owns exactly one runtime string, whether the
    // constructor or the first use made it.
    EXPECT_EQ(VOSLiveObjectCount() - before, 1);
  }
}

static_assert(sizeof(VDKString) == sizeof(void*), "a handle is one pointer wide");

TEST_F(StringCore, UnmadeHandleReadsAsEmptyAndIsMadeByFirstUse) {
  const VDKString unmade;
  const long before = VOSLiveObjectCount();
  EXPECT_TRUE(unmade.IsEmpty());
  // Asking a question of a const handle is enough to make its string. The later calls use that
  // same one, so the count stays at one more.
  EXPECT_EQ(VOSLiveObjectCount() - before, 1);
  EXPECT_EQ(unmade.GetLength(), 0);
  EXPECT_TRUE(unmade == "");
  EXPECT_EQ(VOSLiveObjectCount() - before, 1);
}

TEST_F(StringCore, CopiesNeverShareTheRuntimeString) {
  VDKString original(L"abc");
  VDKString copy(original);
  copy.SetAt(0, L'x');
  EXPECT_EQ(Text(original), L"abc");
  EXPECT_EQ(Text(copy), L"xbc");

  VDKString clone = original.Clone();
  clone.Empty();
  EXPECT_EQ(Text(original), L"abc");
}

TEST_F(StringCore, AssignmentCopiesTextIntoTheHandlesOwnString) {
  VDKString target(L"old");
  const VDKString source(L"new");
  const long before = VOSLiveObjectCount();
  target = source;
  // The target keeps its runtime string and only takes over the text. The SetAt below then shows
  // that the source was not shared.
  EXPECT_EQ(VOSLiveObjectCount(), before);  // no string made or dropped
  EXPECT_TRUE(target == source);
  target.SetAt(0, L'N');
  EXPECT_EQ(Text(source), L"new");

  VDKString& self = target;
  // A copy that cleared the target before reading the source would lose the text here.
  target = self;
  EXPECT_EQ(Text(target), L"New");
}

TEST_F(StringCore, ConstructionFromARuntimeStringDuplicatesIt) {
  VOSPtr<VOSString> runtime;
  ASSERT_TRUE(g_oObjectFactory->CreateStringFromChars(L"abc", runtime.put()));
  VDKString handle(runtime.get());
  // The count goes from 1 to 2, so the test's pointer was the only holder. The Release on the next
  // line puts it back.
  EXPECT_EQ(runtime->AddRef(), 2u);  // the handle took no reference of it
  EXPECT_EQ(runtime->Release(), 1u);
  handle.SetAt(0, L'x');
  EXPECT_STREQ(runtime->GetCharArray(), L"abc");
  EXPECT_EQ(Text(handle), L"xbc");
}

TEST_F(StringCore, AssignHandsOutTheEmptiedField) {
  VDKString handle(L"abc");
  const long before = VOSLiveObjectCount();
  VOSString** field = handle.Assign();
  // Assign gives up the string the handle held before it returns the address of the field, hence
  // one live object fewer.
  EXPECT_EQ(VOSLiveObjectCount(), before - 1);
  // Has to be null before the factory writes to it, since a pointer overwritten there would never
  // be released. The new string then belongs to the handle.
  ASSERT_EQ(*field, nullptr);
  ASSERT_TRUE(g_oObjectFactory->CreateStringFromChars(L"filled", field));
  EXPECT_EQ(Text(handle), L"filled");
}

struct ConcatenationCase {
  const char* what;
  std::function<VDKString()> make;
  std::wstring text;
};

TEST_F(StringCore, ConcatenationFormatsEachOperandType) {
  // The operators run from left to right and each gives a handle, so 45 is appended as digits.
  // Doubles carry up to 20 significant digits without trailing zeros: 0.1 shows its binary
  // rounding while 4.5 stays short. The byte 0xE9 is 233, or 233 - 256 = -23 as a signed char, and
  // is widened with that sign, not decoded as UTF-8.
  const ConcatenationCase cases[] = {
      {"int, char, double and texts",
       [] { return VDKString() + "MPG=" + 45 + ',' + " Speed=" + 4.5; }, L"MPG=45, Speed=4.5"},
      {"double with 20 significant digits", [] { return VDKString() + 0.1; }, L"0.10000000000000000555"},
      {"large double", [] { return VDKString() + 1e300; }, L"1.0000000000000000525e+300"},
      {"negative long beyond 32 bits", [] { return VDKString(L"n") + -9000000000L; }, L"n-9000000000"},
      {"smallest int", [] { return VDKString() + INT_MIN; }, L"-2147483648"},
      {"a byte of 0x80 or more is widened as signed", [] { return VDKString() + '\xE9'; },
       std::wstring(1, static_cast<wchar_t>(-23))},
      {"wide text", [] { return VDKString(L"a") + L"\u00E9"; }, L"a\u00E9"},
      {"UTF-8 text", [] { return VDKString(L"a") + "\xC3\xA9"; }, L"a\u00E9"},
      {"UTF-8 text on the left", [] { return "x=" + VDKString(L"1"); }, L"x=1"},
      {"null UTF-8 text appends nothing", [] { return VDKString(L"a") + static_cast<const char*>(nullptr); },
       L"a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Text(c.make()), c.text);
  }
}

TEST_F(StringCore, ConcatenationLeavesItsOperandsUnchanged) {
  const VDKString left(L"left");
  const VDKString right(L"right");
  const VDKString joined = "<" + right;
  const VDKString more = left + 7;
  EXPECT_EQ(Text(joined), L"<right");
  EXPECT_EQ(Text(more), L"left7");
  EXPECT_EQ(Text(left), L"left");
  EXPECT_EQ(Text(right), L"right");
}

TEST_F(StringCore, FormatUsesASecondBufferThenGivesUp) {
  struct Case {
    const char* what;
    size_t outputLength;
    bool formatted;
  };
  // The terminator needs room too: 1023 characters and a terminator take 1024 places and 4095 take
  // 4096. At 4096 characters both attempts fail.
  const Case cases[] = {
      {"fits the first buffer", 1023, true},
      {"needs the second buffer", 1024, true},
      {"fills the second buffer", 4095, true},
      {"too long: text left as it was", 4096, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring output(c.outputLength, L'z');
    VDKString string(L"before");
    string.Format(L"%ls", output.c_str());
    // A failed Format reports nothing to its caller; the only sign is that the old text is still
    // there.
    EXPECT_EQ(Text(string), c.formatted ? output : L"before");
  }
}

TEST_F(StringCore, FormatFillsArgumentsAndMakesAnUnmadeHandle) {
  VDKString string;
  string.Format(L"%d-%ls-%.1f", 7, L"x", 2.25);
  // 2.25 is exact in binary and lies halfway between 2.2 and 2.3, so it rounds to the even digit.
  EXPECT_EQ(Text(string), L"7-x-2.2");

  VDKString unmade;
  const long before = VOSLiveObjectCount();
  // 5000 characters exceed both buffers, so the formatting fails, yet the unmade handle still gets
  // its runtime string, which stays empty.
  unmade.Format(L"%ls", std::wstring(5000, L'z').c_str());
  EXPECT_EQ(VOSLiveObjectCount() - before, 1);
  EXPECT_TRUE(unmade.IsEmpty());
}

TEST_F(StringCore, CaseMappingFollowsTheCurrentLocale) {
  // The mapping of the accented letters depends on this locale, so the object has to live through
  // all the rows.
  const vdk_test::ScopedCtypeLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  struct Case {
    const wchar_t* text;
    const wchar_t* upper;
    const wchar_t* lower;
  };
  const Case cases[] = {
      {L"", L"", L""},
      {L"abc123DEF", L"ABC123DEF", L"abc123def"},
      {L"\u00E9\u00C9", L"\u00C9\u00C9", L"\u00E9\u00E9"},
      {L"stra\u00DFe", L"STRA\u00DFE", L"stra\u00DFe"},  // one character each: the length never changes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    const VDKString source(c.text);
    EXPECT_EQ(Text(source.GetUpperCase()), c.upper);
    EXPECT_EQ(Text(source.GetLowerCase()), c.lower);
    EXPECT_EQ(Text(source), c.text);
    VDKString changed(c.text);
    changed.MakeUpperCase();
    EXPECT_EQ(Text(changed), c.upper);
    // Works on the text already in upper case, so each row's lower form must also be reachable
    // from its upper form. The sharp s manages this because MakeUpperCase leaves it alone.
    changed.MakeLowerCase();
    EXPECT_EQ(Text(changed), c.lower);
  }
}

TEST_F(StringCore, EqualityWithNarrowText) {
  const VDKString empty;
  // Null narrow text counts as equal to an empty string and is not read.
  EXPECT_TRUE(empty == static_cast<const char*>(nullptr));
  EXPECT_TRUE(empty == "");
  EXPECT_TRUE(VDKString(L"h\u00E9") == "h\xC3\xA9");
  EXPECT_FALSE(VDKString(L"abc") == "abd");
  EXPECT_TRUE(VDKString(L"abc") != VDKString(L"abd"));
  EXPECT_FALSE(VDKString(L"abc") != VDKString(L"abc"));
}

TEST_F(StringCore, SubStringCutsAtTheEndAndIsEmptyOnFailure) {
  struct Case {
    long start;
    long count;
    const wchar_t* piece;
  };
  // The text has five characters, so 5 is the last valid start and gives an empty piece. 6 and -1
  // are refused but also read as empty, so a caller cannot tell the two outcomes apart.
  const Case cases[] = {
      {1, 3, L"bcd"},
      {3, 10, L"de"},  // a count past the end stops at the end
      {0, 0, L""},
      {5, 1, L""},
      {6, 1, L""},   // refused by the runtime: empty
      {-1, 2, L""},  // refused by the runtime: empty
  };
  const VDKString source(L"abcde");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ", " << c.count);
    EXPECT_EQ(Text(source.SubString(c.start, c.count)), c.piece);
  }
}

TEST_F(StringCore, ForwardedOperationsAndIndexing) {
  VDKString string(L"12345");
  EXPECT_EQ(string.GetLength(), 5);
  for (long i = 0; i < 5; ++i) {
    // Digit characters are consecutive, so position i of "12345" holds L'1' + i.
    EXPECT_EQ(string.GetAt(i), L'1' + i);
    EXPECT_EQ(string[i], L'1' + i);
  }
  EXPECT_EQ(string.Find(L'3', 0), 2);
  EXPECT_EQ(string.Find(L"45", 0), 3);
  // Only the sign is checked: a caller should rely on a negative result for a missing character,
  // not on a particular value.
  EXPECT_LT(string.Find(L"x", 0), 0);
  // A start of -1 searches from the end. In "abab" the last "a" and the last "ab" both begin at 2.
  EXPECT_EQ(VDKString(L"abab").ReverseFind(L'a', -1), 2);
  EXPECT_EQ(VDKString(L"abab").ReverseFind(L"ab", -1), 2);
  string.Empty();
  EXPECT_TRUE(string.IsEmpty());
}

}  // namespace
