// Arrays, lists, maps, metadata collections, iterators and data objects:
// order, references taken and lent, and the edge cases the kit meets.
#include <vector>

#include "tests/runtime/RuntimeTesting.h"
#include "tests/support/StackCounted.h"

namespace {

using CollectionsTest = RuntimeTest;

// The texts an iterator yields (elements or keys that are strings).
std::vector<std::wstring> Walk(const VOSCollection* collection) {
  std::vector<std::wstring> texts;
  VOSPtr<VOSIterator> iterator;
  EXPECT_TRUE(collection->CreateIterator(iterator.put()));
  while (iterator->HasNext()) {
    VOSInterface* element = nullptr;
    EXPECT_TRUE(iterator->GetNext(&element));
    // The cast is unchecked, so Walk suits a collection of VOSString elements, or one with such
    // keys. GetNext lends its pointer, hence no Release here.
    texts.push_back(TextOf(static_cast<VOSString*>(element)));
  }
  // A non-null address to start from makes the null check below prove that GetNext past the end
  // clears its output rather than leaving it alone.
  VOSInterface* past = &*iterator;
  EXPECT_FALSE(iterator->GetNext(&past));
  EXPECT_EQ(past, nullptr);
  return texts;
}

TEST_F(CollectionsTest, ArrayKeepsOrderAndTakesItsOwnReferences) {
  VOSPtr<VOSArray> array;
  ASSERT_TRUE(objects_->CreateArray(array.put()));
  EXPECT_TRUE(array->IsEmpty());
  VOSPtr<VOSString> a = MakeString(L"a");
  VOSPtr<VOSString> b = MakeString(L"b");
  EXPECT_TRUE(array->Add(a.get()));
  EXPECT_TRUE(array->Add(b.get()));
  EXPECT_FALSE(array->Add(nullptr));
  EXPECT_EQ(array->GetSize(), 2u);
  EXPECT_EQ(RefCount(a.get()), 2u);

  VOSInterface* lent = nullptr;
  ASSERT_TRUE(array->GetAt(1, &lent));
  EXPECT_EQ(lent, b.get());
  EXPECT_EQ(RefCount(b.get()), 2u) << "GetAt lends";
  // Set to a non-null element again, so that the null below must have been written by the failing
  // GetAt.
  lent = b.get();
  EXPECT_FALSE(array->GetAt(2, &lent));
  EXPECT_EQ(lent, nullptr);

  VOSPtr<VOSString> c = MakeString(L"c");
  EXPECT_TRUE(array->SetAt(0, c.get()));
  // Index 2 equals the size: SetAt replaces an existing element and does not append.
  EXPECT_FALSE(array->SetAt(2, c.get()));
  EXPECT_EQ(RefCount(a.get()), 1u) << "the replaced element was released";
  EXPECT_EQ(Walk(array.get()), (std::vector<std::wstring>{L"c", L"b"}));

  array->RemoveAll();
  EXPECT_EQ(RefCount(b.get()), 1u);
  EXPECT_EQ(RefCount(c.get()), 1u);
}

// An element that, when its last reference goes, adds another to an array.
class AddsWhenReleased : public vdk_test::StackCounted<VOSInterface> {
 public:
  // Both pointers are borrowed without taking a reference, so the array and the late element have
  // to outlive the last Release.
  AddsWhenReleased(VOSArray* array, VOSInterface* late) : array_(array), late_(late) {}
  uint32_t Release() override {
    const uint32_t remaining = StackCounted::Release();
    // Runs while the array is still inside RemoveAll, so Add re-enters the array in the middle of
    // its clean-up and takes the array's own reference to late_.
    if (remaining == 0) array_->Add(late_);
    return remaining;
  }

 private:
  VOSArray* array_;
  VOSInterface* late_;
};

// RemoveAll releases the elements after they left and keeps the storage for
// the next ones, but not over what a released element added meanwhile.
TEST_F(CollectionsTest, RemoveAllKeepsWhatAReleasedElementAdds) {
  VOSPtr<VOSArray> array;
  ASSERT_TRUE(objects_->CreateArray(array.put()));
  VOSPtr<VOSString> late = MakeString(L"late");
  AddsWhenReleased reaching(array.get(), late.get());
  // The temporary VOSPtr dies with its statement, leaving the array as sole owner of each string,
  // so RemoveAll destroys all hundred.
  for (int n = 0; n < 100; ++n) ASSERT_TRUE(array->Add(MakeString(L"early").get()));
  ASSERT_TRUE(array->Add(&reaching));
  reaching.Release();  // the array's reference is the only one now
  array->RemoveAll();
  EXPECT_EQ(reaching.Count(), 0u);
  EXPECT_EQ(Walk(array.get()), (std::vector<std::wstring>{L"late"}));
  EXPECT_EQ(RefCount(late.get()), 2u);
  // reaching has already left the array, so nothing is added during this second pass and the array
  // ends up empty.
  array->RemoveAll();
  EXPECT_TRUE(array->IsEmpty());
  EXPECT_EQ(RefCount(late.get()), 1u);
}

TEST_F(CollectionsTest, IteratorKeepsTheCollectionAliveAndSeesRemovals) {
  VOSPtr<VOSList> list;
  ASSERT_TRUE(objects_->CreateList(list.put()));
  for (const VOSCHAR* text : {L"1", L"2", L"3"}) list->Add(MakeString(text).get());
  VOSPtr<VOSIterator> walking;
  ASSERT_TRUE(list->CreateIterator(walking.put()));
  // Two iterators over one list: this one advances before the list is emptied, while walking stays
  // at the start until a new element is in.
  VOSPtr<VOSIterator> emptied;
  ASSERT_TRUE(list->CreateIterator(emptied.put()));

  VOSInterface* first = nullptr;
  ASSERT_TRUE(emptied->GetNext(&first));
  // The text is read before RemoveAll, since first is lent and the list holds the string's last
  // reference.
  EXPECT_EQ(TextOf(static_cast<VOSString*>(first)), L"1");
  list->RemoveAll();  // what the kit's sort does while its iterator lives
  EXPECT_FALSE(emptied->HasNext());

  list->Add(MakeString(L"4").get());
  list.reset();  // the iterators still hold the list
  VOSInterface* only = nullptr;
  // walking was made when the list held 1, 2 and 3 but yields 4, so an iterator reads the live
  // list and not a snapshot.
  ASSERT_TRUE(walking->GetNext(&only));
  EXPECT_EQ(TextOf(static_cast<VOSString*>(only)), L"4");
  EXPECT_FALSE(walking->HasNext());
}

TEST_F(CollectionsTest, ShallowCopySharesTheElements) {
  VOSPtr<VOSArray> array;
  ASSERT_TRUE(objects_->CreateArray(array.put()));
  VOSPtr<VOSString> shared = MakeString(L"shared");
  array->Add(shared.get());
  VOSPtr<VOSObject> copy;
  ASSERT_TRUE(array->Copy(copy.put()));
  VOSPtr<VOSArray> copied = VOSQuery<VOSArray>(copy.get(), VOS_ARRAY_GUID);
  ASSERT_TRUE(copied);
  VOSInterface* element = nullptr;
  ASSERT_TRUE(copied->GetAt(0, &element));
  EXPECT_EQ(element, shared.get());
  // Three owners: the test, the original array and the copy. A deep copy would have left the count
  // at 2.
  EXPECT_EQ(RefCount(shared.get()), 3u);
  EXPECT_FALSE(VOSQuery<VOSList>(copy.get(), VOS_LIST_GUID)) << "an array is not a list";
}

TEST_F(CollectionsTest, MapMatchesEqualStringKeysAndStoresNull) {
  VOSPtr<VOSMap> map;
  ASSERT_TRUE(objects_->CreateMap(map.put()));
  VOSPtr<VOSString> key = MakeString(L"k");
  VOSPtr<VOSString> sameText = MakeString(L"k");
  VOSPtr<VOSString> value = MakeString(L"v");
  EXPECT_TRUE(map->Set(key.get(), nullptr));
  EXPECT_FALSE(map->Set(nullptr, value.get()));

  VOSInterface* found = &*value;
  EXPECT_TRUE(map->Get(key.get(), &found)) << "the key is present";
  EXPECT_EQ(found, nullptr) << "with null stored under it";

  EXPECT_TRUE(map->Set(sameText.get(), value.get()));  // replaces under the first key
  EXPECT_EQ(map->GetSize(), 1u);
  ASSERT_TRUE(map->Get(key.get(), &found));
  EXPECT_EQ(found, value.get());
  EXPECT_EQ(RefCount(value.get()), 2u) << "Get lends";
  EXPECT_EQ(RefCount(sameText.get()), 1u) << "the first key object is kept";
  EXPECT_EQ(Walk(map.get()), std::vector<std::wstring>{L"k"});

  VOSPtr<VOSString> other = MakeString(L"other");
  // An absent key also gives null, as the null value stored above did, so the return value is what
  // tells the two apart.
  EXPECT_FALSE(map->Get(other.get(), &found));
  EXPECT_EQ(found, nullptr);
}

TEST_F(CollectionsTest, MetadataGetAddsAReferenceAndIteratesKeysAsStrings) {
  VOSPtr<VOSMetadata> metadata;
  ASSERT_TRUE(objects_->CreateMetadata(metadata.put()));
  VOSPtr<VOSString> value = MakeString(L"v");
  EXPECT_TRUE(metadata->Set(L"second", value.get()));
  EXPECT_TRUE(metadata->Set(L"first", nullptr));
  EXPECT_FALSE(metadata->Set(nullptr, value.get()));

  // Unlike the map's Get, this one hands over a reference, so the result goes into a VOSPtr that
  // releases it. A raw pointer is enough for the null value below, which has no count to drop.
  VOSPtr<VOSInterface> got;
  ASSERT_TRUE(metadata->Get(L"second", got.put()));
  EXPECT_EQ(got.get(), value.get());
  EXPECT_EQ(RefCount(value.get()), 3u) << "ours, the collection's and Get's";
  got.reset();
  VOSInterface* nothing = &*value;
  EXPECT_TRUE(metadata->Get(L"first", &nothing));
  EXPECT_EQ(nothing, nullptr);
  EXPECT_FALSE(metadata->Get(L"absent", &nothing));

  // Keys come in the order they were set: sorting would put first before second.
  EXPECT_EQ(Walk(metadata.get()), (std::vector<std::wstring>{L"second", L"first"}));
  VOSPtr<VOSIterator> iterator;
  ASSERT_TRUE(metadata->CreateIterator(iterator.put()));
  VOSInterface* key = nullptr;
  ASSERT_TRUE(iterator->GetNext(&key));
  EXPECT_TRUE(VOSQuery<VOSObject>(key, VOS_OBJECT_GUID)) << "keys are string objects";
}

TEST_F(CollectionsTest, DataObjectKeepsItsOwnCopyOfTheBytes) {
  unsigned char bytes[] = {1, 2, 3, 4};
  VOSPtr<VOSData> data;
  ASSERT_TRUE(objects_->CreateData(bytes, sizeof bytes, 1, data.put()));
  bytes[0] = 9;
  ASSERT_EQ(data->GetSize(), 4u);
  EXPECT_EQ(static_cast<const unsigned char*>(data->GetBytes())[0], 1);

  VOSPtr<VOSData> refused;
  // Null bytes are refused with a size of 3 but accepted with a size of 0, which makes an empty
  // object.
  EXPECT_FALSE(objects_->CreateData(nullptr, 3, 1, refused.put()));
  VOSPtr<VOSData> empty;
  EXPECT_TRUE(objects_->CreateData(nullptr, 0, 0, empty.put()));
  EXPECT_EQ(empty->GetSize(), 0u);
  // Four bytes against none: no byte differs, so the length decides and the longer object ranks
  // higher.
  EXPECT_GT(data->Compare(empty.get()), 0) << "ordered by bytes, then length";

  VOSPtr<VOSObject> copy;
  ASSERT_TRUE(data->Copy(copy.put()));
  EXPECT_EQ(data->Compare(copy.get()), 0);
  EXPECT_NE(copy.get(), static_cast<VOSObject*>(data.get()));
}

}  // namespace

namespace {

// Arrays large enough for element blocks of their own mapping grow, copy,
// empty and fill again like small ones, and hold their references throughout.
TEST_F(CollectionsTest, LargeArraysGrowCopyAndEmptyLikeSmallOnes) {
  constexpr uint32_t kElements = 100000;  // 800 KB of element pointers
  VOSPtr<VOSString> shared = MakeString(L"shared");
  VOSPtr<VOSArray> array;
  ASSERT_TRUE(objects_->CreateArray(array.put()));
  for (int round = 0; round < 2; ++round) {
    for (uint32_t i = 0; i < kElements; ++i) ASSERT_TRUE(array->Add(shared.get()));
    EXPECT_EQ(RefCount(shared.get()), kElements + 1);
    VOSPtr<VOSObject> copy;
    ASSERT_TRUE(array->Copy(copy.put()));
    EXPECT_EQ(RefCount(shared.get()), 2 * kElements + 1);
    VOSPtr<VOSString> last = MakeString(L"last");
    ASSERT_TRUE(array->SetAt(kElements - 1, last.get()));
    VOSInterface* lent = nullptr;
    ASSERT_TRUE(array->GetAt(kElements - 1, &lent));
    EXPECT_EQ(lent, last.get());
    copy = nullptr;
    // The count of shared goes from 200001 to 200000 when SetAt replaces one element, to 100000
    // when the copy goes and to 1 when RemoveAll releases the remaining 99999.
    array->RemoveAll();
    EXPECT_TRUE(array->IsEmpty());
    EXPECT_EQ(RefCount(shared.get()), 1u);
    EXPECT_EQ(RefCount(last.get()), 1u);
  }
}

}  // namespace
