// Deep copy, sorting, token lists and versions over the runtime's collections.
#include "vdklib/core/VDKCollections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "EnvironmentTesting.h"
#include "tests/support/KitEnvironment.h"
#include "tests/support/ReferenceCount.h"
#include "tests/support/StackCounted.h"
#include "vdklib/core/VDKObject.h"
#include "vdklib/core/VDKString.h"

namespace {

using Texts = std::vector<std::wstring>;

using vdk_test::RefCount;

// Creates a runtime string holding `text`. The holder takes the reference the factory hands out
// through put(), so the string lives until both this holder and whatever collection it was added
// to have let go.
VOSPtr<VOSString> MakeString(const wchar_t* text) {
  VOSPtr<VOSString> string;
  g_oObjectFactory->CreateStringFromChars(text, string.put());
  return string;
}

// Uses dynamic_cast, so an element of another kind, or a null one, yields the marker text. A wrong
// element then shows up as a readable mismatch instead of a crash.
std::wstring TextOf(VOSInterface* element) {
  auto* string = dynamic_cast<VOSString*>(element);
  return string ? string->GetCharArray() : L"<not a string>";
}

// Walks the collection with its own iterator and returns borrowed pointers, with no reference
// added. They stay valid only while the collection still holds the elements. For a map the walk
// yields the keys.
std::vector<VOSInterface*> ElementsOf(const VOSCollection* collection) {
  std::vector<VOSInterface*> elements;
  VOSPtr<VOSIterator> iterator;
  collection->CreateIterator(iterator.put());
  VOSInterface* element = nullptr;
  while (iterator->HasNext() && iterator->GetNext(&element)) elements.push_back(element);
  return elements;
}

Texts TextsOf(const VOSCollection* collection) {
  Texts texts;
  for (VOSInterface* element : ElementsOf(collection)) texts.push_back(TextOf(element));
  return texts;
}

// The creator passed in decides the type: &VOSObjectFactory::CreateList makes this return a
// VOSPtr<VOSList>, and CreateArray a VOSPtr<VOSArray>.
template <class Collection>
VOSPtr<Collection> MakeCollection(bool (VOSObjectFactory::*create)(Collection**),
                                  const Texts& texts) {
  VOSPtr<Collection> collection;
  (g_oObjectFactory.get()->*create)(collection.put());
  // The temporary holder dies at the end of each round, so the collection is left with the only
  // reference to the string. The sorting tests count on that when they expect a count of 1.
  for (const std::wstring& text : texts) collection->Add(MakeString(text.c_str()).get());
  return collection;
}

// Strictly less by character code, so equal texts give 0 in both directions, as a strict weak
// order requires. The unsigned char result is the form in which the kit's sort functions take
// their predicate.
unsigned char TextBefore(VOSInterface* first, VOSInterface* second) {
  return std::wcscmp(TextOf(first).c_str(), TextOf(second).c_str()) < 0;
}

// Counts its references without ever destroying itself: lives on the stack.
using CountedInterface = vdk_test::StackCounted<VOSInterface>;

// A runtime object whose own copy always fails.
class UncopyableObject final : public vdk_test::StackCounted<VOSObject> {
 public:
  // Answers for VOS_OBJECT_GUID alone, so the copying code sees an object and tries Copy on it.
  // CountedInterface answers nothing and therefore counts as a plain interface. The reference
  // added here belongs to the caller.
  bool QueryInterface(const VOSGUID& id, void** out) const override {
    *out = nullptr;
    if (id != VOS_OBJECT_GUID) return false;
    const_cast<UncopyableObject*>(this)->AddRef();
    *out = static_cast<VOSObject*>(const_cast<UncopyableObject*>(this));
    return true;
  }
  // Clears the result before failing, so a caller that ignores the return value finds null and no
  // stale pointer.
  bool Copy(VOSObject** out) const override {
    *out = nullptr;
    return false;
  }
  int32_t Compare(const VOSObject*) const override { return 0; }
  const VOSGUID* GetType() const override { return &kType; }

 private:
  static constexpr VOSGUID kType = {0x76543210, 0xBA98, 0xFEDC, {8, 7, 6, 5, 4, 3, 2, 1}};
};

// Each test runs against a fresh runtime and ends with nothing left alive.
using VDKCollectionsTest = vdk_test::KitEnvironmentTest;

// ---- Deep copy ----------------------------------------------------------------

TEST_F(VDKCollectionsTest, DeepCopyOfAnArrayHoldingAListCopiesEveryLevel) {
  // Three levels are built here: an array holding a list holding two strings. The test keeps its
  // own holder on the list so that it can compare identities after the copy.
  VOSPtr<VOSList> list = MakeCollection(&VOSObjectFactory::CreateList, {L"one", L"two"});
  VOSPtr<VOSArray> array;
  ASSERT_TRUE(g_oObjectFactory->CreateArray(array.put()));
  array->Add(list.get());

  VOSPtr<VOSObject> copy;
  ASSERT_TRUE(VDKDeepObjectCopy(array.get(), copy.put()));
  VOSPtr<VOSArray> copiedArray = VOSQuery<VOSArray>(copy.get(), VOS_ARRAY_GUID);
  ASSERT_TRUE(copiedArray);
  EXPECT_NE(copiedArray.get(), array.get());
  ASSERT_EQ(copiedArray->GetSize(), 1u);

  // GetAt lends the element without a reference, so a raw pointer is enough; the VOSQuery below
  // takes a reference of its own.
  VOSInterface* element = nullptr;
  ASSERT_TRUE(copiedArray->GetAt(0, &element));
  VOSPtr<VOSList> copiedList = VOSQuery<VOSList>(element, VOS_LIST_GUID);
  ASSERT_TRUE(copiedList);
  EXPECT_NE(copiedList.get(), list.get());
  EXPECT_EQ(TextsOf(copiedList.get()), (Texts{L"one", L"two"}));

  // Equal texts alone would also pass if the copy shared its strings, so the addresses are
  // compared pair by pair.
  const std::vector<VOSInterface*> sourceStrings = ElementsOf(list.get());
  const std::vector<VOSInterface*> copiedStrings = ElementsOf(copiedList.get());
  ASSERT_EQ(copiedStrings.size(), 2u);
  for (size_t i = 0; i < copiedStrings.size(); ++i) EXPECT_NE(copiedStrings[i], sourceStrings[i]);

  // Writing through the copy is the final proof of independence: the source must still read "one",
  // "two" after the copy's first string became "changed".
  static_cast<VOSString*>(copiedStrings[0])->Set(L"changed");
  EXPECT_EQ(TextsOf(list.get()), (Texts{L"one", L"two"}));
}

TEST_F(VDKCollectionsTest, DeepCopySharesPlainInterfacesAndLeavesOutElementsThatCannotBeCopied) {
  CountedInterface shared;
  UncopyableObject uncopyable;
  VOSPtr<VOSList> list;
  ASSERT_TRUE(g_oObjectFactory->CreateList(list.put()));
  list->Add(MakeString(L"text").get());
  list->Add(&shared);
  list->Add(&uncopyable);
  // One reference is the test's own from construction, the second is the list's.
  ASSERT_EQ(shared.Count(), 2u);

  VOSPtr<VOSObject> copy;
  ASSERT_TRUE(VDKDeepObjectCopy(list.get(), copy.put()));
  VOSPtr<VOSList> copied = VOSQuery<VOSList>(copy.get(), VOS_LIST_GUID);
  ASSERT_TRUE(copied);
  const std::vector<VOSInterface*> elements = ElementsOf(copied.get());
  // Three elements went in and two come out: the string is copied, the plain interface is shared
  // by pointer, and the object whose Copy fails is dropped without making the whole copy fail.
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(TextOf(elements[0]), L"text");
  EXPECT_EQ(elements[1], &shared);
  EXPECT_EQ(shared.Count(), 3u);       // one more holder: the copy
  EXPECT_EQ(uncopyable.Count(), 2u);   // only the source holds it

  // Both holders refer to the same copied list, so both must go before its reference on `shared`
  // is given back and the count falls from 3 to 2.
  copy.reset();
  copied.reset();
  EXPECT_EQ(shared.Count(), 2u);
  list.reset();
  EXPECT_EQ(shared.Count(), 1u);
  EXPECT_EQ(uncopyable.Count(), 1u);
}

// VDKStringArray stores each VDKString inside a VDKObject wrapper. The wrapper is a runtime object
// with a Copy of its own, which is what the deep copy has to call here.
TEST_F(VDKCollectionsTest, DeepCopyOfWrappedValuesUsesTheirOwnCopy) {
  VDKStringArray strings;
  strings.Add(VDKString(L"kept"));
  VOSPtr<VOSArray> copied;
  ASSERT_TRUE(VDKVDKDeepObjectCopyArray(strings.GetArray(), copied.put()));

  VOSInterface* original = nullptr;
  VOSInterface* copiedElement = nullptr;
  ASSERT_TRUE(strings.GetArray()->GetAt(0, &original));
  ASSERT_TRUE(copied->GetAt(0, &copiedElement));
  auto* originalObject = dynamic_cast<VDKObject<VDKString>*>(original);
  auto* copiedObject = dynamic_cast<VDKObject<VDKString>*>(copiedElement);
  ASSERT_NE(copiedObject, nullptr);
  EXPECT_NE(copiedObject, originalObject);
  // Compare gives 0 for equal values, so together with the differing addresses this shows a new
  // wrapper around the same text. The count of 1 then shows that the copied array is its only
  // holder.
  EXPECT_EQ(copiedObject->Compare(originalObject), 0);
  EXPECT_EQ(RefCount(copiedObject), 1u);
}

TEST_F(VDKCollectionsTest, DeepCopyOfAMapKeepsKeysAndNullValuesAndCopiesObjects) {
  CountedInterface plain;
  VOSPtr<VOSString> copiedKey = MakeString(L"copied");
  VOSPtr<VOSString> nullKey = MakeString(L"null");
  VOSPtr<VOSString> sharedKey = MakeString(L"shared");
  VOSPtr<VOSString> value = MakeString(L"value");
  VOSPtr<VOSMap> map;
  ASSERT_TRUE(g_oObjectFactory->CreateMap(map.put()));
  // The three entries cover the three treatments of a value: an object is copied, null stays null,
  // and a plain interface is shared.
  map->Set(copiedKey.get(), value.get());
  map->Set(nullKey.get(), nullptr);
  map->Set(sharedKey.get(), &plain);

  VOSPtr<VOSObject> copy;
  ASSERT_TRUE(VDKDeepObjectCopy(map.get(), copy.put()));
  VOSPtr<VOSMap> copied = VOSQuery<VOSMap>(copy.get(), VOS_MAP_GUID);
  ASSERT_TRUE(copied);
  // The vectors compare pointers, so a copied key with the same text would fail. The keys must be
  // the very same objects, in the order in which they were set.
  EXPECT_EQ(ElementsOf(copied.get()),
            (std::vector<VOSInterface*>{copiedKey.get(), nullKey.get(), sharedKey.get()}));

  // Starts out non-null, so that the null expected below can only come from the lookup. Get
  // returns true for a key whose value is null; the return value tells whether the key exists, not
  // whether it has a value.
  VOSInterface* found = &plain;
  EXPECT_TRUE(copied->Get(nullKey.get(), &found));
  EXPECT_EQ(found, nullptr);
  ASSERT_TRUE(copied->Get(copiedKey.get(), &found));
  EXPECT_NE(found, value.get());
  EXPECT_EQ(TextOf(found), L"value");
  ASSERT_TRUE(copied->Get(sharedKey.get(), &found));
  EXPECT_EQ(found, &plain);
}

// Metadata differs from a map here: even a string value, which could be copied, is shared. A
// change made through the copy's value would therefore show in the source too.
TEST_F(VDKCollectionsTest, DeepCopyOfMetadataSharesItsValues) {
  VOSPtr<VOSString> value = MakeString(L"value");
  VOSPtr<VOSMetadata> metadata;
  ASSERT_TRUE(g_oObjectFactory->CreateMetadata(metadata.put()));
  metadata->Set(L"first", value.get());
  metadata->Set(L"empty", nullptr);

  VOSPtr<VOSObject> copy;
  ASSERT_TRUE(VDKDeepObjectCopy(metadata.get(), copy.put()));
  VOSPtr<VOSMetadata> copied = VOSQuery<VOSMetadata>(copy.get(), VOS_METADATA_GUID);
  ASSERT_TRUE(copied);
  EXPECT_EQ(TextsOf(copied.get()), (Texts{L"first", L"empty"}));

  // The value is received in a holder, which owns and releases the reference it is given. The
  // map's Get above fills a raw pointer that the test never releases.
  VOSPtr<VOSInterface> found;
  ASSERT_TRUE(copied->Get(L"first", found.put()));
  EXPECT_EQ(found.get(), value.get());
  found.reset();
  EXPECT_TRUE(copied->Get(L"empty", found.put()));
  EXPECT_EQ(found.get(), nullptr);
}

TEST_F(VDKCollectionsTest, DeepCopyOfOtherObjectsIsTheirOwnCopy) {
  VOSPtr<VOSString> text = MakeString(L"plain");
  VOSPtr<VOSObject> copy;
  ASSERT_TRUE(VDKDeepObjectCopy(text.get(), copy.put()));
  EXPECT_NE(copy.get(), text.get());
  EXPECT_EQ(TextOf(copy.get()), L"plain");

  UncopyableObject uncopyable;
  // Borrowed from `text` without a reference, just to be non-null: a failed copy must overwrite it
  // with null. A holder would be wrong here, as it would release what it never owned.
  VOSObject* failed = text.get();
  EXPECT_FALSE(VDKDeepObjectCopy(&uncopyable, &failed));
  EXPECT_EQ(failed, nullptr);
}

// Two cycles are built: array to list and back to the array, and the map to itself. A copy that
// simply recursed would never return.
TEST_F(VDKCollectionsTest, DeepCopyOfACollectionHoldingItselfEnds) {
  VOSPtr<VOSArray> array = MakeCollection(&VOSObjectFactory::CreateArray, {L"before"});
  VOSPtr<VOSList> list = MakeCollection(&VOSObjectFactory::CreateList, {L"inner"});
  VOSPtr<VOSMap> map;
  ASSERT_TRUE(g_oObjectFactory->CreateMap(map.put()));
  array->Add(list.get());
  list->Add(array.get());  // the array holds itself through the list
  array->Add(map.get());
  VOSPtr<VOSString> key = MakeString(L"self");
  map->Set(key.get(), map.get());  // the map holds itself directly

  VOSPtr<VOSArray> copy;
  ASSERT_TRUE(VDKVDKDeepObjectCopyArray(array.get(), copy.put()));
  const std::vector<VOSInterface*> elements = ElementsOf(copy.get());
  // All three elements of the array survive, since neither the list nor the map is itself being
  // copied when the array reaches it. Only the links back to a collection whose copy is under way
  // are cut.
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(TextOf(elements[0]), L"before");
  VOSPtr<VOSList> copiedList = VOSQuery<VOSList>(elements[1], VOS_LIST_GUID);
  ASSERT_TRUE(copiedList);
  EXPECT_EQ(TextsOf(copiedList.get()), (Texts{L"inner"}));  // the way back is left out
  VOSPtr<VOSMap> copiedMap = VOSQuery<VOSMap>(elements[2], VOS_MAP_GUID);
  ASSERT_TRUE(copiedMap);
  // In a map the way back keeps its key and gets a null value, while in the list above the element
  // disappears. The non-null start value shows that the lookup wrote the null.
  VOSInterface* found = key.get();
  EXPECT_TRUE(copiedMap->Get(key.get(), &found));
  EXPECT_EQ(found, nullptr);

  // Break the cycles so that every object can go.
  list->RemoveAll();
  // Emptying the list has freed the array's cycle, but the map still holds a reference on itself.
  // Without this call its count could never reach zero.
  map->RemoveAll();
}

// ---- Sorting --------------------------------------------------------------------

TEST_F(VDKCollectionsTest, SortOrdersListsAndArraysAndKeepsReferenceCounts) {
  struct Row {
    const char* what;
    Texts input, sorted;
  };
  const Row rows[] = {
      {"empty", {}, {}},
      {"one element", {L"x"}, {L"x"}},
      {"shuffled", {L"3", L"1", L"2"}, {L"1", L"2", L"3"}},
      {"reversed", {L"c", L"b", L"a"}, {L"a", L"b", L"c"}},
      {"with duplicates", {L"b", L"a", L"b", L"a"}, {L"a", L"a", L"b", L"b"}},
  };
  for (const Row& row : rows) {
    VOSPtr<VOSList> list = MakeCollection(&VOSObjectFactory::CreateList, row.input);
    VOSPtr<VOSArray> array = MakeCollection(&VOSObjectFactory::CreateArray, row.input);
    // The same input goes through both overloads, so the list and the array must agree on every
    // row.
    VDKSort(list.get(), TextBefore);
    VDKSort(array.get(), TextBefore);
    EXPECT_EQ(TextsOf(list.get()), row.sorted) << row.what;
    EXPECT_EQ(TextsOf(array.get()), row.sorted) << row.what;
    // A count of 1 shows that sorting moved the elements without keeping an extra reference or
    // giving one up.
    for (VOSInterface* element : ElementsOf(list.get())) EXPECT_EQ(RefCount(element), 1u);
    for (VOSInterface* element : ElementsOf(array.get())) EXPECT_EQ(RefCount(element), 1u);
  }
}

TEST_F(VDKCollectionsTest, SortWithoutPredicateOrCollectionDoesNothing) {
  VOSPtr<VOSList> list = MakeCollection(&VOSObjectFactory::CreateList, {L"3", L"1", L"2"});
  VDKSort(list.get(), nullptr);
  EXPECT_EQ(TextsOf(list.get()), (Texts{L"3", L"1", L"2"}));
  // The casts pick the overload; a bare nullptr would fit both the list and the array version.
  VDKSort(static_cast<VOSList*>(nullptr), TextBefore);
  VDKSort(static_cast<VOSArray*>(nullptr), TextBefore);
}

TEST_F(VDKCollectionsTest, SortWithAnInconsistentPredicateKeepsEveryElement) {
  // "Always before" is no strict weak order; the elements must survive it.
  Texts many(200, L"same");
  // One text differs from the other 199, so losing it or duplicating it changes the result even
  // though the rest look alike.
  many[17] = L"other";
  VOSPtr<VOSArray> array = MakeCollection(&VOSObjectFactory::CreateArray, many);
  VDKSort(array.get(), [](VOSInterface*, VOSInterface*) -> unsigned char { return 1; });
  Texts after = TextsOf(array.get());
  // The order after such a sort means nothing, so both sides are put in a known order and compared
  // only as a set with repeats.
  std::sort(after.begin(), after.end());
  std::sort(many.begin(), many.end());
  EXPECT_EQ(after, many);
}

TEST_F(VDKCollectionsTest, SortedVectorTakesOverTheElementsAndEmptiesTheCollection) {
  VOSPtr<VOSList> list = MakeCollection(&VOSObjectFactory::CreateList, {L"b", L"c", L"a"});
  std::vector<VOSInterface*> sorted;
  VDKCreateSortedVector(list.get(), sorted, TextBefore);
  EXPECT_TRUE(list->IsEmpty());
  ASSERT_EQ(sorted.size(), 3u);
  Texts texts;
  // The vector holds raw pointers and owns one reference for each, so the caller has to release
  // them. The text is read first, because the release destroys the string.
  for (VOSInterface* element : sorted) {
    texts.push_back(TextOf(element));
    EXPECT_EQ(RefCount(element), 1u);  // the vector's reference only
    element->Release();
  }
  EXPECT_EQ(texts, (Texts{L"a", L"b", L"c"}));
}

// ---- Token lists ----------------------------------------------------------------

TEST_F(VDKCollectionsTest, TokenListSplitsAtAnyDelimiterAndSkipsEmptyTokens) {
  struct Row {
    const wchar_t* text;
    const wchar_t* delimiters;  // null: ","
    bool made;
    Texts tokens;
  };
  const Row rows[] = {
      {L"a,b,,c", nullptr, true, {L"a", L"b", L"c"}},          // runs count as one
      {L",,,", nullptr, false, {}},                            // separators only
      {L"a b;c", L" ;", true, {L"a", L"b", L"c"}},              // any character of the set
      {L"", nullptr, false, {}},                               // empty text
      {L",lead and trail,", nullptr, true, {L"lead and trail"}},  // ends skipped
      {L"a,b", L";", true, {L"a,b"}},                          // the given set replaces ","
  };
  for (const Row& row : rows) {
    VOSList* list = reinterpret_cast<VOSList*>(&list);  // any non-null value: must be overwritten
    // The result is false whenever no token is left, whether the text was empty or held only
    // separators. In ",lead and trail," the inner spaces stay, as a space is not in the default
    // set.
    EXPECT_EQ(VDKCreateTokenList(root(), row.text, row.delimiters, &list), row.made) << row.text;
    // Adopts the reference without adding one, and does so before the checks, so a list made
    // against expectation is released as well.
    VOSPtr<VOSList> owned(list, VOSAdopt);
    if (!row.made) {
      EXPECT_EQ(list, nullptr) << row.text;
      continue;
    }
    ASSERT_NE(list, nullptr) << row.text;
    EXPECT_EQ(TextsOf(list), row.tokens) << row.text;
  }
}

TEST_F(VDKCollectionsTest, TokenListWithoutAnObjectFactoryLeavesTheListAlone) {
  TestRoot refusing(root());
  // The root looks only for the presence of the identifier among the refused ones, so the entry's
  // value does not matter.
  refusing.refused[VOS_OBJECT_FACTORY_GUID] = true;
  // An address used purely as a marker and never followed. Without a factory the call must return
  // before it touches the output, whereas a text without tokens sets the output to null.
  VOSList* const sentinel = reinterpret_cast<VOSList*>(&refusing);
  VOSList* untouched = sentinel;
  EXPECT_FALSE(VDKCreateTokenList(&refusing, L"a,b", nullptr, &untouched));
  EXPECT_EQ(untouched, sentinel);
  EXPECT_FALSE(VDKCreateTokenList(nullptr, L"a,b", nullptr, &untouched));
  EXPECT_EQ(untouched, sentinel);
}

TEST_F(VDKCollectionsTest, TokenListLeavesTheTextUnchanged) {
  // A splitter that cut tokens by writing terminators into its input would leave "x" here.
  const wchar_t text[] = L"x,y";
  VOSPtr<VOSList> list;
  ASSERT_TRUE(VDKCreateTokenList(root(), text, nullptr, list.put()));
  EXPECT_STREQ(text, L"x,y");
}

// ---- Versions -------------------------------------------------------------------

TEST(VDKVersion, CreateVersionPutsTheThirdNumberInFieldFour) {
  // The expected values are in field order, not text order: "1,2,3,4" becomes {1, 2, 4, 3},
  // because the third number goes to field4 and the fourth to field3. With "7,8,9" there is no
  // fourth number, so field3 stays 0.
  struct Row {
    const wchar_t* text;
    VOSVERSION expected;  // field1, field2, field3, field4
  };
  const Row rows[] = {
      {L"1,2,3,4", {1, 2, 4, 3}},
      {L"5", {5, 0, 0, 0}},
      {L"", {0, 0, 0, 0}},
      {L"7,8,9", {7, 8, 0, 9}},
      {L"1,x,3,4", {1, 0, 0, 0}},            // reading stops at the first mismatch
      {L"1.2.3.4", {1, 0, 0, 0}},            // only commas separate
      {L"-1,0,0,0", {0xFFFFFFFFu, 0, 0, 0}},  // read as a 32-bit value
  };
  for (const Row& row : rows) {
    const VOSVERSION version = VDKCreateVersion(row.text);
    EXPECT_EQ(version.field1, row.expected.field1) << row.text;
    EXPECT_EQ(version.field2, row.expected.field2) << row.text;
    EXPECT_EQ(version.field3, row.expected.field3) << row.text;
    EXPECT_EQ(version.field4, row.expected.field4) << row.text;
  }
}

// Fields 1 to 3 decide, in that order. "1,2,3,4" against "1,2,3,5" compares field3 as 4 with 5 and
// gives -1, while changing the third number changes only field4 and gives 0.
TEST(VDKVersion, CompareVersionIgnoresFieldFour) {
  struct Row {
    const wchar_t* a;
    const wchar_t* b;
    int expected;
  };
  const Row rows[] = {
      {L"1,2,3,4", L"1,2,9,4", 0},  // the differing number lands in field 4
      {L"1,2,3,4", L"1,2,3,5", -1},
      {L"2,0,0,0", L"1,9,9,9", 1},
      {L"1,2,3,4", L"1,2,3,4", 0},
      {L"1,3", L"1,2,9,9", 1},
      {L"-1", L"1", 1},  // compared unsigned
  };
  for (const Row& row : rows) {
    EXPECT_EQ(VDKCompareVersion(VDKCreateVersion(row.a), VDKCreateVersion(row.b)), row.expected)
        << row.a << " vs " << row.b;
    // Swapping the arguments must flip the sign exactly, so the results are -1, 0 and 1 and not
    // just any negative or positive number.
    EXPECT_EQ(VDKCompareVersion(VDKCreateVersion(row.b), VDKCreateVersion(row.a)), -row.expected)
        << row.b << " vs " << row.a;
  }
}

}  // namespace
