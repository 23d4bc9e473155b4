// Arrays, lists, maps, metadata collections, their iterator, and data
// objects.
#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "runtime/VOSQuery.h"
#include "runtime/local/LocalObject.h"
#include "runtime/local/LocalObjects.h"

namespace vos_local {

// 0B7C2E55-8F1D-4E77-A3C9-6D41F08B52E3
const VOSGUID kDataType = {
    0x0B7C2E55, 0x8F1D, 0x4E77, {0xA3, 0xC9, 0x6D, 0x41, 0xF0, 0x8B, 0x52, 0xE3}};

namespace {

using Element = VOSPtr<VOSInterface>;

// Gives blocks of 128 KB and more (the elements of a large array) mappings of
// their own, the rest from the heap. Freeing such a block from the heap
// would merge every small block freed before it (the elements just
// released) and hand the heap's top back to the system, which the next
// large collection then faults in again page by page.
template <class T>
class LargeBlockAllocator {
 public:
  using value_type = T;

  LargeBlockAllocator() noexcept = default;
  template <class U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    if (bytes < kMappedBlockBytes) return static_cast<T*>(::operator new(bytes));
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(block);
  }

  void deallocate(T* block, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    if (bytes < kMappedBlockBytes) {
      ::operator delete(block);
    } else {
      munmap(block, bytes);
    }
  }

  friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator&) noexcept { return true; }

 private:
  static constexpr std::size_t kMappedBlockBytes = 128 * 1024;
};

using Elements = std::vector<Element, LargeBlockAllocator<Element>>;

// What an iterator walks: the collection's elements by position.
class IterationSource {
 public:
  virtual uint32_t IteratedCount() const = 0;
  virtual VOSInterface* IteratedAt(uint32_t index) const = 0;

 protected:
  ~IterationSource() = default;
};

class LocalIterator final : public RefCounted<VOSIterator> {
 public:
  // `keepAlive` is the collection itself, held so that `source` outlives us.
  LocalIterator(VOSInterface* keepAlive, const IterationSource* source)
      : keepAlive_(keepAlive), source_(source) {}

  bool HasNext() const override { return next_ < source_->IteratedCount(); }

  bool GetNext(VOSInterface** element) override {
    if (!element) return false;
    *element = nullptr;
    if (!HasNext()) return false;
    *element = source_->IteratedAt(next_++);
    return true;
  }

 private:
  VOSPtr<VOSInterface> keepAlive_;
  const IterationSource* source_;
  uint32_t next_ = 0;
};

// Shared by every collection: the object operations, sizes and iteration.
template <class Interface, const VOSGUID* TypeId>
class CollectionBase : public RefCounted<Interface, TypeId>, public IterationSource {
 public:
  int32_t Compare(const VOSObject* other) const override {
    return other == this ? 0 : CompareByAddress(this, other);
  }
  const VOSGUID* GetType() const override { return TypeId; }
  bool IsEmpty() const override { return GetSize() == 0; }
  uint32_t GetSize() const override { return IteratedCount(); }

  bool CreateIterator(VOSIterator** iterator) const override {
    auto* self = const_cast<CollectionBase*>(this);
    return HandOut<VOSIterator>(new LocalIterator(static_cast<VOSInterface*>(self), this), iterator);
  }
};

// Arrays and lists: elements in order.
template <class Interface, const VOSGUID* TypeId>
class Sequence : public CollectionBase<Interface, TypeId> {
 public:
  void RemoveAll() override { DropAll(elements_); }

  bool Add(VOSInterface* element) override {
    if (!element) return false;
    elements_.emplace_back(element);
    return true;
  }

  uint32_t IteratedCount() const override { return static_cast<uint32_t>(elements_.size()); }
  VOSInterface* IteratedAt(uint32_t index) const override { return elements_[index].get(); }

 protected:
  // Elements are released after they left the collection, so that a
  // destructor reaching back into it sees a consistent state. The storage
  // is kept for the elements to come, unless one of those destructors added
  // some meanwhile: a collection emptied to be filled again (as GetTokens
  // does) then grows no more, and no large block is given back or taken
  // while the released elements' blocks are freed.
  static void DropAll(Elements& elements) {
    Elements dropped;
    dropped.swap(elements);
    for (Element& element : dropped) element.reset();
    dropped.clear();
    if (elements.empty()) elements.swap(dropped);
  }

  Elements elements_;
};

class LocalArray final : public Sequence<VOSArray, &VOS_ARRAY_GUID> {
 public:
  bool Copy(VOSObject** out) const override {
    auto* copy = new LocalArray();
    copy->elements_ = elements_;
    return HandOut<VOSObject>(copy, out);
  }

  bool SetAt(uint32_t index, VOSInterface* element) override {
    if (!element || index >= elements_.size()) return false;
    Element old = std::exchange(elements_[index], Element(element));
    return true;  // `old` is released here, after the replacement is in place
  }

  bool GetAt(uint32_t index, VOSInterface** element) const override {
    if (!element) return false;
    *element = index < elements_.size() ? elements_[index].get() : nullptr;
    return *element != nullptr;
  }
};

class LocalList final : public Sequence<VOSList, &VOS_LIST_GUID> {
 public:
  bool Copy(VOSObject** out) const override {
    auto* copy = new LocalList();
    copy->elements_ = elements_;
    return HandOut<VOSObject>(copy, out);
  }
};

// Keys equal by identity, or as two objects of one type that compare equal.
bool SameKey(const VOSInterface* a, const VOSInterface* b) {
  if (a == b) return true;
  VOSPtr<VOSObject> x = VOSQuery<VOSObject>(a, VOS_OBJECT_GUID);
  VOSPtr<VOSObject> y = VOSQuery<VOSObject>(b, VOS_OBJECT_GUID);
  if (!x || !y || *x->GetType() != *y->GetType()) return false;
  return x->Compare(y.get()) == 0;
}

class LocalMap final : public CollectionBase<VOSMap, &VOS_MAP_GUID> {
 public:
  bool Copy(VOSObject** out) const override {
    auto* copy = new LocalMap();
    copy->entries_ = entries_;
    return HandOut<VOSObject>(copy, out);
  }

  void RemoveAll() override {
    std::vector<Entry> dropped;
    dropped.swap(entries_);
  }

  bool Set(VOSInterface* key, VOSInterface* value) override {
    if (!key) return false;
    if (Entry* entry = Find(key)) {
      Element old = std::exchange(entry->value, Element(value));
      return true;
    }
    entries_.push_back({Element(key), Element(value)});
    return true;
  }

  bool Get(const VOSInterface* key, VOSInterface** value) const override {
    if (!value) return false;
    *value = nullptr;
    const Entry* entry = key ? const_cast<LocalMap*>(this)->Find(key) : nullptr;
    if (!entry) return false;
    *value = entry->value.get();
    return true;
  }

  uint32_t IteratedCount() const override { return static_cast<uint32_t>(entries_.size()); }
  VOSInterface* IteratedAt(uint32_t index) const override { return entries_[index].key.get(); }

 private:
  struct Entry {
    Element key;
    Element value;  // may be null
  };

  Entry* Find(const VOSInterface* key) {
    for (Entry& entry : entries_)
      if (SameKey(entry.key.get(), key)) return &entry;
    return nullptr;
  }

  std::vector<Entry> entries_;
};

class LocalMetadata final : public CollectionBase<VOSMetadata, &VOS_METADATA_GUID> {
 public:
  bool Copy(VOSObject** out) const override {
    auto* copy = new LocalMetadata();
    copy->entries_ = entries_;
    return HandOut<VOSObject>(copy, out);
  }

  void RemoveAll() override {
    std::vector<Entry> dropped;
    dropped.swap(entries_);
  }

  bool Set(const VOSCHAR* key, VOSInterface* value) override {
    if (!key) return false;
    if (Entry* entry = Find(key)) {
      Element old = std::exchange(entry->value, Element(value));
      return true;
    }
    entries_.push_back({VOSPtr<VOSString>(NewString(key), VOSAdopt), Element(value)});
    return true;
  }

  bool Get(const VOSCHAR* key, VOSInterface** value) const override {
    if (!value) return false;
    *value = nullptr;
    const Entry* entry = key ? const_cast<LocalMetadata*>(this)->Find(key) : nullptr;
    if (!entry) return false;
    if (entry->value) entry->value->AddRef();
    *value = entry->value.get();
    return true;
  }

  uint32_t IteratedCount() const override { return static_cast<uint32_t>(entries_.size()); }
  VOSInterface* IteratedAt(uint32_t index) const override { return entries_[index].key.get(); }

 private:
  struct Entry {
    VOSPtr<VOSString> key;  // handed out by the iterator
    Element value;          // may be null
  };

  Entry* Find(const VOSCHAR* key) {
    for (Entry& entry : entries_)
      if (entry.key->IsEqual(key)) return &entry;
    return nullptr;
  }

  std::vector<Entry> entries_;
};

class LocalData final : public RefCounted<VOSData> {
 public:
  LocalData(const void* bytes, uint32_t size)
      : bytes_(static_cast<const unsigned char*>(bytes),
               static_cast<const unsigned char*>(bytes) + size) {}

  bool Copy(VOSObject** out) const override {
    return HandOut<VOSObject>(new LocalData(bytes_.data(), GetSize()), out);
  }

  int32_t Compare(const VOSObject* other) const override {
    if (other == this) return 0;
    if (!other) return 1;
    if (*other->GetType() != kDataType) return CompareByAddress(this, other);
    const auto& theirs = static_cast<const LocalData*>(other)->bytes_;
    const size_t common = std::min(bytes_.size(), theirs.size());
    const int order = common ? std::memcmp(bytes_.data(), theirs.data(), common) : 0;
    if (order != 0) return order < 0 ? -1 : 1;
    return ThreeWay(bytes_.size(), theirs.size());
  }

  const VOSGUID* GetType() const override { return &kDataType; }
  const void* GetBytes() const override { return bytes_.data(); }
  uint32_t GetSize() const override { return static_cast<uint32_t>(bytes_.size()); }

 private:
  std::vector<unsigned char> bytes_;
};

}  // namespace

VOSArray* NewArray() { return new LocalArray(); }
VOSList* NewList() { return new LocalList(); }
VOSMap* NewMap() { return new LocalMap(); }
VOSMetadata* NewMetadata() { return new LocalMetadata(); }

VOSData* NewData(const void* bytes, uint32_t size) {
  if (!bytes && size != 0) return nullptr;
  return new LocalData(size ? bytes : "", size);
}

}  // namespace vos_local
