// VDKString derived operations: tests, reversal, trimming, cutting and its
// error messages, replacing, removing and tokenising.
#include <functional>
#include <string>
#include <vector>

#include "StringFixture.h"
#include "tests/support/ScopedCtypeLocale.h"
#include "vdklib/core/VDKObject.h"

namespace {

using StringDerived = StringTest;

// White space of the trimming checks: line feed, space, line feed, line feed,
// space, tab, space, tab, tab, space, carriage return, line feed, space, space.
const std::wstring kW = L"\n \n\n \t \t\t \r\n  ";

TEST_F(StringDerived, ContainsStartsWithEndsWith) {
  struct Case {
    const wchar_t* text;
    const wchar_t* part;
    bool contains, startsWith, endsWith;
  };
  const Case cases[] = {
      {L"12345", L"12", true, true, false},
      {L"12345", L"234", true, false, false},
      {L"12345", L"45", true, false, true},
      {L"12345", L"12345", true, true, true},  // a string starts and ends with itself
      {L"12345", L"123456", false, false, false},
      {L"12345", L"xyz", false, false, false},
      {L"abcdgefg", L"g", true, false, true},  // "g" also occurs earlier
      {L"abcdgefg", L"efg", true, false, true},
      {L"abab", L"ab", true, true, true},
  };
  // The text and part of the failing row go into the trace, so a mismatch in one of the three
  // queries names its inputs.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text) + L" / " + c.part));
    const VDKString text(c.text);
    EXPECT_EQ(text.Contains(VDKString(c.part)), c.contains);
    EXPECT_EQ(text.StartsWith(VDKString(c.part)), c.startsWith);
    EXPECT_EQ(text.EndsWith(VDKString(c.part)), c.endsWith);
  }
  // These two calls pass a single character instead of a string.
  EXPECT_TRUE(VDKString(L"12345").Contains(L'5'));
  EXPECT_FALSE(VDKString(L"12345").Contains(L'x'));
}

TEST_F(StringDerived, ReverseChangesTheStringAndNotItsClone) {
  VDKString string(L"12345");
  // Reverse changes the object it is called on, so the second call starts from "54321" and brings
  // "12345" back. A version that returned a reversed copy would give "54321" both times.
  EXPECT_EQ(Text(string.Reverse()), L"54321");
  EXPECT_EQ(Text(string.Reverse()), L"12345");
  // Here the reversal works on a clone. If the clone shared its characters with the original, the
  // next check would read "54321" instead of "12345".
  EXPECT_EQ(Text(string.Clone().Reverse()), L"54321");
  EXPECT_EQ(Text(string), L"12345");
  VDKString empty;
  EXPECT_EQ(Text(empty.Reverse()), L"");
}

TEST_F(StringDerived, TrimmingRemovesWhiteSpaceAtTheEnds) {
  struct Case {
    const char* what;
    // The last three columns are the expected results of TrimFront, TrimBack and Trim on the same
    // text. White space inside the text stays, as "1 2" shows, and text made up only of white
    // space becomes empty in all three.
    std::wstring text, front, back, both;
  };
  const Case cases[] = {
      {"front", kW + L"12345", L"12345", kW + L"12345", L"12345"},
      {"back", L"12345" + kW, L"12345" + kW, L"12345", L"12345"},
      {"both", kW + L"12345" + kW, L"12345" + kW, kW + L"12345", L"12345"},
      {"already trimmed", L"1 2", L"1 2", L"1 2", L"1 2"},
      {"white space only", kW, L"", L"", L""},
      {"empty", L"", L"", L"", L""},
      {"vertical tab and form feed trim", L"\v\f x \v\f", L"x \v\f", L"\v\f x", L"x"},
      {"a negative character is not white space", std::wstring(1, static_cast<wchar_t>(-23)) + L" ",
       std::wstring(1, static_cast<wchar_t>(-23)) + L" ", std::wstring(1, static_cast<wchar_t>(-23)),
       std::wstring(1, static_cast<wchar_t>(-23))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each trim gets a string of its own, so what one of them removes cannot hide a failure in the
    // next.
    VDKString front(c.text.c_str()), back(c.text.c_str()), both(c.text.c_str());
    EXPECT_EQ(Text(front.TrimFront()), c.front);
    EXPECT_EQ(Text(back.TrimBack()), c.back);
    EXPECT_EQ(Text(both.Trim()), c.both);
  }
}

TEST_F(StringDerived, TrimmingAboveAsciiAsksTheLocale) {
  // A named local keeps the locale object alive until the test ends; as a temporary it would be
  // gone before the first trim runs.
  const vdk_test::ScopedCtypeLocale locale("C.UTF-8");
  // The em space expectation depends on this locale, so the test stops here if it could not be
  // set.
  ASSERT_TRUE(locale.ok());
  VDKString emSpace(L"\u2003x\u2003");
  EXPECT_EQ(Text(emSpace.Trim()), L"x");
  VDKString noBreak(L"\u00A0x\u00A0");  // not white space for the C library
  EXPECT_EQ(Text(noBreak.Trim()), L"\u00A0x\u00A0");
}

TEST_F(StringDerived, CuttingByCountAndAtASeparator) {
  const VDKString abcde(L"abcde");
  // The counts 0 and 5 are the two ends of the accepted range for a five-character string.
  // CuttingErrorsCarryTheirMessages takes the next value, 6, and expects a throw.
  EXPECT_EQ(Text(abcde.GetLeft(0)), L"");
  EXPECT_EQ(Text(abcde.GetLeft(2)), L"ab");
  EXPECT_EQ(Text(abcde.GetLeft(5)), L"abcde");
  EXPECT_EQ(Text(abcde.GetRight(0)), L"");
  EXPECT_EQ(Text(abcde.GetRight(2)), L"de");
  EXPECT_EQ(Text(abcde.GetRight(5)), L"abcde");

  const VDKString twice(L"1234512345");
  EXPECT_EQ(Text(twice.GetLeftFrom("45")), L"123");  // the first occurrence
  // "34" is first found at index 2 and is two characters long, so the right part starts at index 4
  // and gives "512345". The separator itself belongs to neither the left nor the right part.
  EXPECT_EQ(Text(twice.GetRightFrom("34")), L"512345");
  EXPECT_EQ(Text(twice.GetLeftFrom('1')), L"");
  EXPECT_EQ(Text(twice.GetRightFrom('5')), L"12345");
  // With the whole string as separator the match starts at index 0 and uses up all characters, so
  // both sides are empty. This is a found separator and not an error.
  EXPECT_EQ(Text(twice.GetLeftFrom(twice)), L"");
  EXPECT_EQ(Text(twice.GetRightFrom(twice)), L"");
}

// Runs the call and returns the text of the VDKString it throws, copied into a std::wstring before
// the exception object goes away. The fixed text at the end makes a call that throws nothing
// differ from one that throws an empty message. Exceptions of other types pass through to the test
// framework.
std::wstring ThrownText(const std::function<void()>& call) {
  try {
    call();
  } catch (const VDKString& error) {
    return error.GetCharArray();
  }
  return L"(nothing thrown)";
}

TEST_F(StringDerived, CuttingErrorsCarryTheirMessages) {
  const VDKString abcde(L"abcde");
  struct Case {
    const char* what;
    std::function<void()> call;
    std::wstring message;
  };
  // The messages are compared in full, including the source name and number on their last line, so
  // a change to those numbers in the library must be repeated here. The count 60000000000 does not
  // fit in 32 bits; cut to 32 bits it would be printed as 4165425152.
  const Case cases[] = {
      {"GetLeft too long", [&] { abcde.GetLeft(6); },
       L"Insufficient string length for GetLeft operation. String: abcde requested count: 6\n"
       L"vdklib/VDKString 419"},
      {"GetRight too long", [&] { abcde.GetRight(60000000000L); },
       L"Insufficient string length for GetRight operation. String: abcde requested count: 60000000000\n"
       L"vdklib/VDKString 426"},
      {"GetLeftFrom absent", [&] { abcde.GetLeftFrom("xy"); },
       L"String: abcde does not contain: xy\nvdklib/VDKString 433"},
      {"GetRightFrom absent", [&] { abcde.GetRightFrom('z'); },
       L"String: abcde does not contain: z\nvdklib/VDKString 440"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ThrownText(c.call), c.message);
    // The lambdas share this one string by reference, so it is checked after each throw to show
    // that the failed cut left it alone.
    EXPECT_EQ(Text(abcde), L"abcde");
  }
}

TEST_F(StringDerived, ReplaceWorksLeftToRightWithoutRescanning) {
  struct Case {
    const char* what;
    std::wstring text, find, replacement, result;
  };
  // In "partial match falls back", "aabaaab" matches five characters from index 0 and fails at
  // index 5. The real match starts at index 3, inside the part already compared, so a search that
  // simply went on from index 5 would miss it. In "joined halves", removing "ab" from "aabb"
  // leaves an outer "a" and "b" that now touch, and this new "ab" must stay.
  const Case cases[] = {
      {"remove one character", L"123123", L"1", L"", L"2323"},
      {"grow", L"123123", L"1", L"xyz", L"xyz23xyz23"},
      {"remove a pair", L"123123", L"23", L"", L"11"},
      {"shrink", L"123123", L"23", L"x", L"1x1x"},
      {"whole string", L"123123", L"123123", L"xy", L"xy"},
      {"longer than the text", L"123123", L"123123x", L"xy", L"123123"},
      {"absent", L"123123", L"x", L"yyy", L"123123"},
      {"by itself", L"123123", L"123", L"123", L"123123"},
      {"empty find changes nothing", L"123", L"", L"x", L"123"},
      {"empty text", L"", L"a", L"x", L""},
      {"at start, middle and end", L"abXabYab", L"ab", L"-", L"-X-Y-"},
      {"overlapping candidates: left one wins", L"aaa", L"aa", L"b", L"ba"},
      {"back-to-back occurrences", L"aaaa", L"aa", L"b", L"bb"},
      {"replacement holding find is not searched again", L"aXa", L"a", L"aa", L"aaXaa"},
      {"joined halves are not searched again", L"aabb", L"ab", L"", L"ab"},
      {"partial match falls back", L"aabaabaaab", L"aabaaab", L"!", L"aab!"},
      {"partial match falls back twice", L"abababc", L"ababc", L"X", L"abX"},
      {"characters beyond the BMP", L"\U0001F600a\U0001F600", L"\U0001F600", L"b", L"bab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VDKString string(c.text.c_str());
    VDKString& result = string.Replace(VDKString(c.find.c_str()), VDKString(c.replacement.c_str()));
    // Replace returns the string itself and not a copy, which lets calls be chained.
    EXPECT_EQ(&result, &string);
    EXPECT_EQ(Text(string), c.result);
  }
}

TEST_F(StringDerived, ReplaceWithItselfAsFind) {
  VDKString string(L"abc");
  // The text to find is the same object that is being changed, so Replace must not overwrite it
  // while it still needs it for comparing.
  string.Replace(string, VDKString(L"x"));
  EXPECT_EQ(Text(string), L"x");
}

// A million occurrences: the old recursive form ran out of stack here.
TEST_F(StringDerived, ReplaceAMillionOccurrences) {
  std::wstring text, expected;
  for (int i = 0; i < 1000000; ++i) {
    text += L"abcdefgXYZ";
    expected += L"abcdefg12345";
  }
  VDKString string(text.c_str());
  string.Replace(VDKString(L"XYZ"), VDKString(L"12345"));
  // A plain boolean comparison keeps a failure from printing both texts, which are 12 million
  // characters long when correct.
  EXPECT_TRUE(Text(string) == expected);
}

TEST_F(StringDerived, RemoveAndRemoveWhiteSpace) {
  EXPECT_EQ(Text(VDKString(L"123123").Remove('1')), L"2323");
  EXPECT_EQ(Text(VDKString(L"123123").Remove('1').Remove('3')), L"22");
  EXPECT_EQ(Text(VDKString(L"123").Remove('x')), L"123");
  // Spaces, tabs, carriage returns and line feeds go wherever they stand, not just at the ends.
  // The set is smaller than the one for trimming, which also takes vertical tab and form feed.
  EXPECT_EQ(Text(VDKString(L" \t\t\r 1\n2  \r3\t  ").RemoveWhiteSpace()), L"123");
  EXPECT_EQ(Text(VDKString(L"1\v2\f3").RemoveWhiteSpace()), L"1\v2\f3");  // vertical tab, form feed stay
}

// Copies the array into a standard vector, so that one EXPECT_EQ compares the number, order and
// text of the tokens.
std::vector<std::wstring> Tokens(const VDKStringArray& array) {
  std::vector<std::wstring> tokens;
  for (uint32_t i = 0; i < array.GetSize(); ++i) tokens.push_back(array[i].GetCharArray());
  return tokens;
}

TEST_F(StringDerived, GetTokensSplitsAtEverySeparator) {
  using List = std::vector<std::wstring>;
  struct Case {
    const wchar_t* text;
    wchar_t separator;
    unsigned char skipEmpty;
    List tokens;
  };
  // Each separator closes the piece before it, even an empty one, while an empty rest after the
  // last separator is dropped. So ",," gives two empty tokens and not three, and an empty text
  // gives none. A skipEmpty of 1 then leaves out the empty pieces.
  const Case cases[] = {
      {L"123XabcX456", L'X', 1, {L"123", L"abc", L"456"}},
      {L"123XabcX456", L'Z', 1, {L"123XabcX456"}},  // absent: the whole string
      {L"123XabcX456", L'6', 1, {L"123XabcX45"}},   // a trailing separator gives no empty token
      {L"123XabcX456", L'6', 0, {L"123XabcX45"}},
      {L"123XabcX456", L'1', 1, {L"23XabcX456"}},
      {L"123XabcX456", L'1', 0, {L"", L"23XabcX456"}},  // a leading one does, unless skipped
      {L"a,,b", L',', 0, {L"a", L"", L"b"}},
      {L"a,,b", L',', 1, {L"a", L"b"}},
      {L",", L',', 0, {L""}},
      {L",", L',', 1, {}},
      {L",,", L',', 0, {L"", L""}},
      {L"", L',', 0, {}},
      {L"x\u00E9y\U0001F600z", L'\U0001F600', 1, {L"x\u00E9y", L"z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)) + " skipEmpty " + std::to_string(c.skipEmpty));
    VDKStringArray tokens;
    const VDKString text(c.text);
    // The result is true just when at least one token was stored. For "," it is therefore true
    // with skipEmpty 0, which stores one empty token, and false with skipEmpty 1.
    EXPECT_EQ(text.GetTokens(c.separator, tokens, c.skipEmpty), !c.tokens.empty());
    EXPECT_EQ(Tokens(tokens), c.tokens);
    EXPECT_EQ(Text(text), c.text);
  }
}

TEST_F(StringDerived, GetTokensDiscardsEarlierContent) {
  VDKStringArray tokens;
  ASSERT_TRUE(VDKString(L"a b c").GetTokens(L' ', tokens, 1));
  // An empty text yields no tokens, but the three from the call before must still be cleared;
  // returning early without doing so would leave the size at 3.
  EXPECT_FALSE(VDKString(L"").GetTokens(L' ', tokens, 1));
  EXPECT_EQ(tokens.GetSize(), 0u);
  ASSERT_TRUE(VDKString(L"d").GetTokens(L' ', tokens, 1));
  EXPECT_EQ(Tokens(tokens), std::vector<std::wstring>{L"d"});
}

TEST_F(StringDerived, GetTokensOfAMillionPieces) {
  std::wstring text;
  for (int i = 0; i < 1000000; ++i) text += L"abcdefghi,";
  VDKStringArray tokens;
  ASSERT_TRUE(VDKString(text.c_str()).GetTokens(L',', tokens, 1));
  // The text ends in a comma, so a million separators give exactly a million tokens. The test
  // stops on a wrong size because the checks below index up to 999999.
  ASSERT_EQ(tokens.GetSize(), 1000000u);
  EXPECT_EQ(Text(tokens[0]), L"abcdefghi");
  EXPECT_EQ(Text(tokens[999999]), L"abcdefghi");
}

}  // namespace
