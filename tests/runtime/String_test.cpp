// The runtime string: ordering, indices out of range, searching, cutting
// and copying.
#include "tests/runtime/RuntimeTesting.h"

namespace {

using StringTest = RuntimeTest;

// Runs each pair through the six relations and through Compare, so that they cannot disagree with
// one another. The order is by whole code point: going by UTF-16 units, U+1F600 would begin with
// 0xD83D and wrongly sort before U+FFFF.
TEST_F(StringTest, OrdersByCodePoint) {
  struct Case {
    const VOSCHAR* left;
    const VOSCHAR* right;
    int order;  // sign of left against right
  };
  const Case cases[] = {
      {L"abc", L"abc", 0},
      {L"", L"", 0},
      {L"a", L"b", -1},
      {L"b", L"a", 1},
      {L"ab", L"abc", -1},                 // a prefix orders first
      {L"Z", L"a", -1},                    // no case folding: 'Z' < 'a'
      {L"z", L"\u00E9", -1},               // U+007A < U+00E9, whatever the locale
      {L"\uFFFF", L"\U0001F600", -1},      // astral characters order after the BMP
      {L"\U0010FFFF", L"\U0001F600", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    VOSPtr<VOSString> left = MakeString(c.left);
    EXPECT_EQ(left->IsEqual(c.right), c.order == 0);
    EXPECT_EQ(left->IsNotEqual(c.right), c.order != 0);
    EXPECT_EQ(left->IsGreaterThan(c.right), c.order > 0);
    EXPECT_EQ(left->IsLessThan(c.right), c.order < 0);
    EXPECT_EQ(left->IsGreaterOrEqual(c.right), c.order >= 0);
    EXPECT_EQ(left->IsLessOrEqual(c.right), c.order <= 0);
    VOSPtr<VOSString> right = MakeString(c.right);
    const int32_t compared = left->Compare(right.get());
    // Reduces the result to -1, 0 or 1, since the test relies on the sign of Compare and not on
    // its size.
    EXPECT_EQ((compared > 0) - (compared < 0), c.order);
  }
  VOSPtr<VOSString> empty = MakeString(L"");
  EXPECT_TRUE(empty->IsEqual(nullptr)) << "null compares as the empty text";
}

TEST_F(StringTest, IndicesOutsideTheStringAreHarmless) {
  VOSPtr<VOSString> text = MakeString(L"abc");
  EXPECT_EQ(text->GetAt(-1), 0);
  EXPECT_EQ(text->GetAt(3), 0);
  // Index 3 is one past the last character of "abc". A write there or at a negative index is
  // dropped and does not lengthen the text, so the later change at 1 is the only one seen.
  text->SetAt(3, L'x');
  text->SetAt(-5, L'x');
  text->SetAt(1, L'B');
  EXPECT_EQ(TextOf(text.get()), L"aBc");
}

TEST_F(StringTest, FindsForwardsAndBackwards) {
  VOSPtr<VOSString> text = MakeString(L"abcabc");
  // Forward is the first match at or after start, backward the last one not after it, and -1
  // stands for no match. In "abcabc" the 'b's are at 1 and 4, so from 2 the answers are 4 and 1.
  // An empty pattern matches at start itself.
  struct Case {
    const VOSCHAR* pattern;
    long start;
    long forward;
    long backward;
  };
  const Case cases[] = {
      {L"b", 0, 1, -1},   // backwards from 0 sees only 'a'
      {L"b", 2, 4, 1},
      {L"bc", -1, 1, 4},  // -1: forwards from 0, backwards from the end
      {L"bc", 3, 4, 1},
      {L"abc", 6, -1, 3},  // one past the end: nothing forwards, everything backwards
      {L"x", 0, -1, -1},
      {L"", 2, 2, 2},
      {L"b", -7, 1, -1},  // forwards clamps, backwards finds nothing below -1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    EXPECT_EQ(text->Find(c.pattern, c.start), c.forward);
    EXPECT_EQ(text->ReverseFind(c.pattern, c.start), c.backward);
  }
  // The single-character forms follow the same rules: 'c' is at 2 and 5, so from 3 it is found at
  // 5, and 'a' searched backwards from the end is at 3.
  EXPECT_EQ(text->Find(L'c', 3), 5);
  EXPECT_EQ(text->ReverseFind(L'a', -1), 3);
}

TEST_F(StringTest, SubStringCutsAtTheEndAndRefusesBadRanges) {
  VOSPtr<VOSString> text = MakeString(L"hello");
  struct Case {
    long start;
    long count;
    const VOSCHAR* expected;  // null: refused
  };
  // A start equal to the length, 5, is allowed and gives an empty piece, while 6 is refused. A
  // count that runs too far is cut: 100 from index 3 leaves "lo". Negative values are refused, not
  // clamped.
  const Case cases[] = {
      {0, 5, L"hello"}, {1, 3, L"ell"}, {3, 100, L"lo"}, {5, 1, L""},
      {0, 0, L""},      {6, 1, nullptr}, {-1, 2, nullptr}, {0, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    VOSPtr<VOSString> piece;
    const bool made = text->SubString(c.start, c.count, piece.put());
    EXPECT_EQ(made, c.expected != nullptr);
    if (c.expected)
      EXPECT_EQ(TextOf(piece.get()), c.expected);
    else
      EXPECT_FALSE(piece);
  }
}

TEST_F(StringTest, CopyIsIndependentAndSetsCopeWithTheirOwnText) {
  VOSPtr<VOSString> text = MakeString(L"abc");
  VOSPtr<VOSObject> copied;
  ASSERT_TRUE(text->Copy(copied.put()));
  // A borrowed pointer; the reference stays with copied. The count of 1 checked below shows that
  // nothing else, the source string included, holds on to the copy.
  auto* copy = static_cast<VOSString*>(copied.get());
  copy->Append(L"def");
  EXPECT_EQ(TextOf(text.get()), L"abc");
  EXPECT_EQ(TextOf(copy), L"abcdef");
  EXPECT_EQ(RefCount(copy), 1u);

  // The argument points into the string's own characters, so Append must still be able to read
  // them if growing moves the text. The Set that follows has the same trouble, with source and
  // destination overlapping.
  text->Append(text->GetCharArray());
  EXPECT_EQ(TextOf(text.get()), L"abcabc");
  text->Set(text->GetCharArray() + 3);
  EXPECT_EQ(TextOf(text.get()), L"abc");
  text->Set(L'z');
  EXPECT_EQ(TextOf(text.get()), L"z");
  text->Empty();
  EXPECT_TRUE(text->IsEmpty());
  EXPECT_EQ(text->GetLength(), 0);
}

// Short texts live beside the string object and long ones in a buffer of
// their own; reading its own text must work across every move between them.
TEST_F(StringTest, TextsFromTheStringItselfSurviveItsGrowth) {
  // Must outlive the table below, which keeps a bare pointer to its characters.
  const std::wstring longText(100, L'x');
  struct Case {
    const wchar_t* text;
    const char* what;
  };
  const Case cases[] = {
      {L"ab", "kept beside the object, appended into a buffer"},
      {longText.c_str(), "in a buffer, appended into a larger one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VOSPtr<VOSString> text = MakeString(c.text);
    // The text doubles, from 2 to 4 characters or from 100 to 200. The Set after it starts at the
    // second character, so "abab" becomes "bab".
    text->Append(text->GetCharArray());
    EXPECT_EQ(TextOf(text.get()), std::wstring(c.text) + c.text);
    text->Set(text->GetCharArray() + 1);
    EXPECT_EQ(TextOf(text.get()), (std::wstring(c.text) + c.text).substr(1));
  }
}

TEST_F(StringTest, ReserveMakesRoomWithoutChangingTheText) {
  struct Case {
    long capacity;
    const char* what;
  };
  const Case cases[] = {
      {1000, "more than the text: growing up to it stays in place"},
      {2, "less than the text: nothing changes"},
      {0, "zero"},
      {-4, "negative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VOSPtr<VOSString> text = MakeString(L"abc");
    text->Reserve(c.capacity);
    EXPECT_EQ(TextOf(text.get()), L"abc");
    // Taken after Reserve, as reserving may itself move the text. For 1000 the loop then appends
    // 997 characters and the address must not change; for 2, 0 and -4 it does not run, because the
    // length is already 3.
    const VOSCHAR* room = text->GetCharArray();
    for (long length = 3; length < c.capacity; ++length) text->Append(L'd');
    if (c.capacity > 3) {
      EXPECT_EQ(text->GetCharArray(), room) << "the text moved although room was reserved";
      EXPECT_EQ(text->GetLength(), c.capacity);
    }
  }
}

}  // namespace
