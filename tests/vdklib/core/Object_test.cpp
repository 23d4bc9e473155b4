// VDKObject, VDKObjectHandler, VDKArray and VDKScopeLock.
#include "vdklib/core/VDKObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>

#include "tests/support/KitEnvironment.h"
#include "tests/support/ReferenceCount.h"
#include "tests/support/StackCounted.h"
#include "vdklib/core/VDKString.h"

namespace {

using vdk_test::RefCount;

std::string GuidText(const VOSGUID& id) {
  // Eight, four, four, four and twelve digits with four hyphens make 36 characters, and the 37th
  // holds the terminator.
  char text[37];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", id.data1,
                id.data2, id.data3, id.data4[0], id.data4[1], id.data4[2], id.data4[3],
                id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
  return text;
}

// A runtime object of a type of its own, so Compare falls back to addresses.
// Lives on the caller's storage.
class ForeignObject final : public vdk_test::StackCounted<VOSObject> {
 public:
  bool Copy(VOSObject** out) const override {
    *out = nullptr;
    return false;
  }
  // The address test calls Compare on the wrapper and expects no zero, so an answer taken from
  // here by mistake would show.
  int32_t Compare(const VOSObject*) const override { return 0; }
  const VOSGUID* GetType() const override { return &kType; }

 private:
  static constexpr VOSGUID kType = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
};

// Counts how often its value is destroyed.
struct DestructionProbe {
  // Borrowed counter, which must outlive each copy of the probe. Copies carry the same pointer, so
  // the destruction of a temporary is counted too.
  int* destroyed;
  ~DestructionProbe() { ++*destroyed; }
};

// Each test runs against a fresh runtime and ends with nothing left alive.
using RuntimeTest = vdk_test::KitEnvironmentTest;

using VDKStringObject = VDKObject<VDKString>;

TEST(VDKObjectIdentity, TypeIdentifiersHoldTheirFixedValues) {
  struct Row {
    const VOSGUID& id;
    const char* text;
  };
  const Row rows[] = {
      {VDK_OBJECT_GUID, "A160633E-0B7D-499B-8DAA-390CD41B271C"},
      {VOS_OBJECT_GUID, "FBD9751F-E092-4C95-A285-78A919C409EF"},
      {VOS_INTERFACE_GUID, "9F22A7FD-AB24-443D-9727-9B4D26AAB19F"},
  };
  for (const Row& row : rows) EXPECT_EQ(GuidText(row.id), row.text);
}

// Compares the pointers that GetType returns, not the identifiers behind them, so a copy of the
// identifier per value type would fail even with equal bytes.
TEST(VDKObjectIdentity, EveryInstantiationReportsTheSameTypeAddress) {
  VDKObject<int> number(7);
  VDKObject<double> real(1.5);
  EXPECT_EQ(number.GetType(), &VDK_OBJECT_GUID);
  EXPECT_EQ(real.GetType(), &VDK_OBJECT_GUID);
}

// A new object starts with one reference, so AddRef goes from 1 to 2 and the releases go to 1 and
// then 0. The value's destructor may run only at 0. The counter is a local outside the object, so
// it can still be read once the object is gone.
TEST(VDKObjectCounting, AddRefAndReleaseReturnTheNewCountAndTheLastReleaseDestroys) {
  int destroyed = 0;
  auto* object = new VDKObject<DestructionProbe>(DestructionProbe{&destroyed});
  destroyed = 0;  // the temporary the value was copied from is gone
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

TEST(VDKObjectCounting, QueryInterfaceAnswersItsThreeIdentifiersOnly) {
  VOSGUID nearMiss = VDK_OBJECT_GUID;
  // Flips the lowest bit of the last byte, 0x1C to 0x1D, so a comparison that stopped one byte
  // early would wrongly accept this identifier.
  nearMiss.data4[7] ^= 1;
  struct Row {
    const char* what;
    VOSGUID id;
    bool answers;
  };
  const Row rows[] = {
      {"the kit's object type", VDK_OBJECT_GUID, true},
      {"VOSObject", VOS_OBJECT_GUID, true},
      {"VOSInterface", VOS_INTERFACE_GUID, true},
      {"a collection", VOS_ARRAY_GUID, false},
      {"the root", VOS_ROOT_GUID, false},
      {"the object type but for its last byte", nearMiss, false},
  };
  auto* object = new VDKObject<int>(3);
  for (const Row& row : rows) {
    void* out = object;  // must be overwritten either way
    EXPECT_EQ(object->QueryInterface(row.id, &out), row.answers) << row.what;
    // The object is cast to VOSObject before void because the address of a base part may differ
    // from that of the whole object. The caller casts the void pointer back, so it has to be the
    // base address.
    EXPECT_EQ(out, row.answers ? static_cast<void*>(static_cast<VOSObject*>(object)) : nullptr)
        << row.what;
    // A successful query adds a reference for the caller and a refused one adds none. The release
    // below brings the count back to 1, so each row starts alike and the final Release gives 0.
    EXPECT_EQ(RefCount(object), row.answers ? 2u : 1u) << row.what;
    if (row.answers) object->Release();
  }
  EXPECT_EQ(object->Release(), 0u);
}

TEST(VDKObjectHandler, CreateNewHandsOutOneReferenceAndSaysSo) {
  // Starts at 0, so the 1 expected below can only have been written by CreateNew.
  unsigned char handedOut = 0;
  VDKObject<int>* object = VDKObjectHandler<int>::CreateNew(42, handedOut);
  EXPECT_EQ(handedOut, 1);
  EXPECT_EQ(object->GetValue(), 42);
  EXPECT_EQ(object->Release(), 0u);
}

TEST(VDKObjectCompare, PlainValuesCompareByteWise) {
  using Bytes = std::array<unsigned char, 3>;
  struct Row {
    const char* what;
    Bytes self, other;
    int32_t expected;
  };
  // The first byte that differs decides: in the second row 9 against 2 gives 1, although the last
  // bytes, 0 and 3, point the other way. In the last row 0x80 is 128 and beats 127; read as signed
  // it would be -128 and give -1.
  const Row rows[] = {
      {"equal bytes", {1, 2, 3}, {1, 2, 3}, 0},
      {"first differing byte greater", {1, 9, 0}, {1, 2, 3}, 1},
      {"first differing byte smaller", {1, 2, 3}, {1, 2, 4}, -1},
      {"bytes compare unsigned", {0x80, 0, 0}, {0x7F, 0, 0}, 1},
  };
  for (const Row& row : rows) {
    VDKObject<Bytes> self(row.self), other(row.other);
    EXPECT_EQ(self.Compare(&other), row.expected) << row.what;
    EXPECT_EQ(self.Compare(&self), 0) << row.what;
  }
}

TEST(VDKObjectCompare, ObjectsOfOtherTypesOrderByAddressWithTheSignKeptFarApart) {
  // Reserve 12 GiB of address space and use only its first and last page:
  // 12 GiB in 4-byte units is 3 * 2^30, beyond the 32-bit range, where a
  // plain truncation to 32 bits would flip the sign.
  constexpr size_t kPage = 4096;
  constexpr size_t kSpan = size_t{12} << 30;
  // PROT_NONE with MAP_NORESERVE claims addresses without asking for 12 GiB of memory. The extra
  // page keeps the one that starts at high inside the mapping.
  void* region = mmap(nullptr, kSpan + kPage, PROT_NONE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (region == MAP_FAILED) GTEST_SKIP() << "cannot reserve 12 GiB of address space";
  char* low = static_cast<char*>(region);
  char* high = low + kSpan;
  // Only the two end pages become usable; touching anything between them faults.
  ASSERT_EQ(mprotect(low, kPage, PROT_READ | PROT_WRITE), 0);
  ASSERT_EQ(mprotect(high, kPage, PROT_READ | PROT_WRITE), 0);

  struct Row {
    const char* what;
    char* wrapperAt;
    char* foreignAt;
    int32_t expected;
  };
  // The expected value is the wrapper's address minus the foreign one in 4-byte units, so 256
  // bytes give 64, negative when the foreign object lies above. 12 GiB gives 3221225472 units,
  // past the limit of 2147483647, so the result stops at the end of the range. Cut to 32 bits,
  // -3221225472 would turn into +1073741824.
  const Row rows[] = {
      {"foreign object 256 bytes above", low, low + 256, -64},
      {"foreign object 256 bytes below", low + 256, low, 64},
      {"foreign object 12 GiB above", low, high, std::numeric_limits<int32_t>::min()},
      {"foreign object 12 GiB below", high, low, std::numeric_limits<int32_t>::max()},
  };
  for (const Row& row : rows) {
    auto* wrapper = new (row.wrapperAt) VDKObject<int>(1);
    auto* foreign = new (row.foreignAt) ForeignObject();
    EXPECT_EQ(wrapper->Compare(foreign), row.expected) << row.what;
    // Both objects were built in place inside the mapping, so they are destroyed by hand and not
    // released. Their storage goes back with munmap, and the next row builds on the same
    // addresses.
    foreign->~ForeignObject();
    wrapper->~VDKObject();
  }
  munmap(region, kSpan + kPage);
}

TEST(VDKObjectCompare, WrappersOfAnotherValueTypeOrderByAddress) {
  // Both report the kit's object type; the wider value must not be read out
  // of the narrower object's storage.
  auto* narrow = new VDKObject<int>(1);
  auto* wide = new VDKObject<std::array<char, 64>>(std::array<char, 64>{});
  // Heap addresses change from run to run, so the expected value is computed by the address
  // helper, once for each direction.
  EXPECT_EQ(narrow->Compare(wide), VDKCompareAddresses(narrow, wide));
  EXPECT_EQ(wide->Compare(narrow), VDKCompareAddresses(wide, narrow));
  // A null argument orders before any object here and is not read.
  EXPECT_EQ(narrow->Compare(nullptr), 1);
  narrow->Release();
  wide->Release();
}

TEST(VDKScopeLock, LocksForItsScopeAndUnlocksOnLeaving) {
  class MockThreadSync : public VOSThreadSync {
   public:
    MOCK_METHOD(uint32_t, AddRef, (), (override));
    MOCK_METHOD(uint32_t, Release, (), (override));
    MOCK_METHOD(bool, QueryInterface, (const VOSGUID&, void**), (const, override));
    MOCK_METHOD(void, Lock, (), (override));
    MOCK_METHOD(void, Unlock, (), (override));
    // Not part of the interface: a marker the test calls itself, to place the body of the scope
    // between Lock and Unlock.
    MOCK_METHOD(void, InScope, ());
  };
  ::testing::StrictMock<MockThreadSync> sync;
  {
    ::testing::InSequence order;
    // Expectations set while the InSequence object lives must be met in this order, even after it
    // has gone out of scope.
    EXPECT_CALL(sync, Lock());
    EXPECT_CALL(sync, InScope());
    EXPECT_CALL(sync, Unlock());
  }
  {
    VDKScopeLock lock(&sync);  // takes no reference: AddRef would fail the strict mock
    sync.InScope();
  }
}

class VDKScopeLockRuntimeTest : public RuntimeTest {};

TEST_F(VDKScopeLockRuntimeTest, HoldsARuntimeLockAgainstOtherThreadsForItsScope) {
  VOSPtr<VOSThreadSync> sync;
  ASSERT_TRUE(g_oThreadFactory->CreateThreadSync(sync.put()));
  std::atomic<bool> otherGotIt{false};
  // Declared outside the guard's block because it can only be joined after the guard is gone;
  // joining inside would wait for ever on a thread that waits for the lock.
  std::thread other;
  {
    VDKScopeLock lock(sync.get());
    EXPECT_EQ(RefCount(sync.get()), 1u);  // the guard takes no reference
    other = std::thread([&] {
      sync->Lock();
      otherGotIt = true;
      sync->Unlock();
    });
    // Whatever the scheduling, the other thread cannot get the lock while
    // the guard holds it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Must be read before the closing brace, since the other thread may set the flag as soon as
    // the guard unlocks. The sleep only gives that thread time to reach Lock.
    EXPECT_FALSE(otherGotIt);
  }
  // The join waits until the thread has taken and left the lock, so the flag is certain to be set
  // on the next line.
  other.join();
  EXPECT_TRUE(otherGotIt);
}

class VDKStringObjectTest : public RuntimeTest {};

TEST_F(VDKStringObjectTest, StringsCompareByText) {
  struct Row {
    const wchar_t* self;
    const wchar_t* other;
    int32_t expected;
  };
  const Row rows[] = {
      {L"abc", L"abc", 0},
      {L"b", L"a", 1},
      {L"a", L"b", -1},
      {L"ab", L"abc", -1},  // a prefix orders first
      {L"", L"", 0},
  };
  for (const Row& row : rows) {
    VDKStringObject self{VDKString(row.self)}, other{VDKString(row.other)};
    EXPECT_EQ(self.Compare(&other), row.expected) << "'" << row.self << "' vs '" << row.other;
    EXPECT_EQ(self.Compare(&self), 0);
  }
}

TEST_F(VDKStringObjectTest, AnUnmadeStringComparesAsEmpty) {
  // The braces matter: with parentheses around VDKString() the first declaration would be read as
  // a function.
  VDKStringObject unmade{VDKString()}, empty{VDKString(L"")};
  EXPECT_EQ(unmade.Compare(&empty), 0);
  EXPECT_EQ(empty.Compare(&unmade), 0);
}

TEST_F(VDKStringObjectTest, WrapperHoldsItsOwnStringAndCopyHoldsAnother) {
  VDKString text(L"abc");
  VDKStringObject original(text);
  EXPECT_NE(original.GetValue().GetCharArray(), text.GetCharArray());

  VOSPtr<VOSObject> copy;
  ASSERT_TRUE(original.Copy(copy.put()));
  // Copy hands back a plain VOSObject, so the cast proves that the copy is a wrapper of the same
  // value type before its value is used.
  auto* copied = dynamic_cast<VDKStringObject*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(RefCount(copied), 1u);
  EXPECT_EQ(copied->Compare(&original), 0);

  // Writes through the copy. If any two of the three handles shared a runtime string, one of the
  // checks below would see the new text.
  copied->GetValue() = VDKString(L"xyz");
  EXPECT_TRUE(original.GetValue() == "abc");
  EXPECT_TRUE(text == "abc");
}

TEST_F(VDKStringObjectTest, RuntimeMapMatchesWrappedKeysByText) {
  // The runtime's map takes two keys of one type as the same when Compare
  // gives 0: wrapped strings with equal texts name one entry.
  VOSPtr<VOSMap> map;
  ASSERT_TRUE(g_oObjectFactory->CreateMap(map.put()));
  // VOSAdopt takes over the reference that new created instead of adding one, so the pointer's
  // release balances it.
  VOSPtr<VDKStringObject> stored(new VDKStringObject(VDKString(L"key")), VOSAdopt);
  VOSPtr<VDKStringObject> lookup(new VDKStringObject(VDKString(L"key")), VOSAdopt);
  VOSPtr<VDKStringObject> other(new VDKStringObject(VDKString(L"kez")), VOSAdopt);
  ASSERT_TRUE(map->Set(stored.get(), other.get()));
  VOSInterface* found = nullptr;
  EXPECT_TRUE(map->Get(lookup.get(), &found));
  EXPECT_EQ(found, other.get());
  // This wrapper was stored as a value, not as a key, and its text differs from "key" in the last
  // letter, so the lookup must fail.
  EXPECT_FALSE(map->Get(other.get(), &found));
}

TEST_F(VDKStringObjectTest, ValueHoldingAStringComparesByItsRuntimeStringNotItsText) {
  // As for any value other than a string alone: the handle's bytes are what
  // is compared, and two handles never share a runtime string.
  struct Captioned {
    VDKString text;
    float width;
  };
  VDKObject<Captioned> first(Captioned{VDKString(L"same"), 1.0f});
  VDKObject<Captioned> second(Captioned{VDKString(L"same"), 1.0f});
  const int32_t order = first.Compare(&second);
  // Text and width are equal, so the order comes from the two runtime string pointers. Which is
  // greater is up to the allocator, hence only a non-zero result and its mirror image are checked.
  EXPECT_NE(order, 0);
  EXPECT_EQ(second.Compare(&first), -order);
}

class VDKArrayTest : public RuntimeTest {};

TEST_F(VDKArrayTest, MakesItsRuntimeArrayOnFirstUseAndReleasesItWithTheView) {
  const long before = VOSLiveObjectCount();
  {
    VDKStringArray strings;
    EXPECT_EQ(VOSLiveObjectCount(), before);
    // Even asking for the size makes the runtime array, which the next line sees as one more live
    // object.
    EXPECT_EQ(strings.GetSize(), 0u);
    EXPECT_EQ(VOSLiveObjectCount(), before + 1);
    EXPECT_NE(strings.GetArray(), nullptr);
  }
  EXPECT_EQ(VOSLiveObjectCount(), before);
}

TEST_F(VDKArrayTest, AddedValuesReadBackInOrderAsCopies) {
  VDKStringArray strings;
  strings.Add(VDKString(L"123"));
  strings.Add(VDKString(L"abc"));
  ASSERT_EQ(strings.GetSize(), 2u);
  EXPECT_TRUE(strings[0] == "123");
  EXPECT_TRUE(strings[1] == "abc");

  VDKString read = strings[1];
  read = VDKString(L"changed");
  EXPECT_TRUE(strings[1] == "abc");
}

TEST_F(VDKArrayTest, ArrayHoldsTheOnlyReferenceToEachElement) {
  VDKStringArray strings;
  strings.Add(VDKString(L"only"));
  VOSInterface* element = nullptr;
  // GetAt lends the element without adding a reference: the count is still 1 afterwards, and
  // nothing is released here.
  ASSERT_TRUE(strings.GetArray()->GetAt(0, &element));
  EXPECT_EQ(RefCount(element), 1u);
}

TEST_F(VDKArrayTest, RemoveAllEmptiesTheArray) {
  VDKStringArray strings;
  strings.Add(VDKString(L"a"));
  strings.Add(VDKString(L"b"));
  strings.RemoveAll();
  EXPECT_EQ(strings.GetSize(), 0u);
  EXPECT_TRUE(strings.IsEmpty());
}

TEST_F(VDKArrayTest, AnElementOfAnotherKindReadsAsADefaultValue) {
  VDKStringArray strings;
  VOSPtr<VOSString> foreign;
  ASSERT_TRUE(g_oObjectFactory->CreateStringFromChars(L"not wrapped", foreign.put()));
  // Goes past the view to put a bare runtime string into the array. Reading it through the view
  // must notice that it is no wrapper and give an empty string instead of reading a value from it.
  ASSERT_TRUE(strings.GetArray()->Add(foreign.get()));
  EXPECT_TRUE(strings[0] == "");
}

}  // namespace
