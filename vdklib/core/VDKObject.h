// The kit's object model: plain values carried into runtime collections.
//
//   VDKObject<T>          one value of T wrapped as a reference-counted VOSObject
//   VDKObjectHandler<T>   makes VDKObject<T> elements for runtime collections
//   VDKArray<T, Handler>  a typed view of a runtime array of such elements
//   VDKScopeLock          holds a runtime lock for the scope it lives in
//
// Adding a value to a runtime collection follows one protocol, so that the
// collection ends up holding the only reference:
//
//   unsigned char handedOut = 0;
//   VDKObject<T>* element = VDKObjectHandler<T>::CreateNew(value, handedOut);
//   array->Add(element);                       // the array takes its own reference
//   if (handedOut) element->Release();         // drop the creator's
//
// Reference counts are plain counters: an object must not be shared between
// threads without a lock of the caller's.
#pragma once

#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "runtime/VOSPtr.h"
#include "runtime/VOSRuntime.h"
#include "vdklib/core/VDKEnvironment.h"

// Orders two objects of different types by address: the signed distance from
// `other` to `self` in 4-byte units. The full 64-bit distance is kept and then
// clamped to the 32-bit range, so that objects more than 8 GiB apart still
// compare with the right sign instead of wrapping.
int32_t VDKCompareAddresses(const void* self, const void* other);

// Value comparison for VDKObject<T>::Compare: -1, 0 or 1. A type may give
// an overload of its own beside it, found by argument-dependent lookup
// (VDKString compares by its text). Any other T compares byte-wise over its
// storage, so a value that holds a VDKString compares by the runtime string
// it holds, not by its text.
template <class T>
int32_t VDKCompareValues(const T& self, const T& other) {
  const int result = std::memcmp(&self, &other, sizeof(T));
  return (result > 0) - (result < 0);
}

template <class T>
class VDKObject final : public VOSObject {
 public:
  // Copies the value in; the count starts at 1, owned by the creator.
  explicit VDKObject(const T& value) : value_(value) {}
  // Makes the value in place from `arguments`, sparing a copy of a value
  // made only to be copied in (GetTokens makes each token's string so).
  template <class... Arguments>
  explicit VDKObject(std::in_place_t, Arguments&&... arguments)
      : value_(std::forward<Arguments>(arguments)...) {}
  ~VDKObject() override = default;

  VDKObject(const VDKObject&) = delete;
  VDKObject& operator=(const VDKObject&) = delete;

  const T& GetValue() const { return value_; }
  T& GetValue() { return value_; }

  uint32_t AddRef() override { return ++count_; }

  // Destroys the object when the count reaches 0; returns the new count.
  uint32_t Release() override {
    const uint32_t remaining = --count_;
    if (remaining == 0) delete this;
    return remaining;
  }

  // Answers the kit's object type, VOSObject and VOSInterface, in that order.
  bool QueryInterface(const VOSGUID& id, void** out) const override {
    if (id == VDK_OBJECT_GUID || id == VOS_OBJECT_GUID || id == VOS_INTERFACE_GUID) {
      // Handing out a reference is bookkeeping, allowed on a const object.
      auto* self = const_cast<VDKObject*>(this);
      self->AddRef();
      *out = static_cast<VOSObject*>(self);
      return true;
    }
    *out = nullptr;
    return false;
  }

  // A new object holding a copy of the value (for VDKString: a second
  // runtime string with the same text), count 1.
  bool Copy(VOSObject** out) const override {
    *out = new VDKObject(value_);
    return true;
  }

  // 0 for the object itself; values of the same T compare by value (see
  // VDKCompareValues); anything else, whose type identifier differs, orders
  // by address. Every VDKObject reports the same type identifier, so a
  // VDKObject of another T orders by address too rather than having its
  // storage read as a T. A null `other` orders first.
  int32_t Compare(const VOSObject* other) const override {
    if (other == this) return 0;
    if (other == nullptr) return 1;
    const VOSGUID* otherType = other->GetType();
    // An exact type test is enough for a final class, and cheaper than a
    // dynamic_cast in a sort's inner loop.
    if (otherType == nullptr || *otherType != *GetType() || typeid(*other) != typeid(VDKObject)) {
      return VDKCompareAddresses(static_cast<const VOSObject*>(this), other);
    }
    return CompareValueWith(*other);
  }

  const VOSGUID* GetType() const override { return &VDK_OBJECT_GUID; }

 private:
  // `other` is known to be a VDKObject of this T. Kept out of line: inlined
  // into a caller that passes another type's object, the compiler would see
  // this branch, which never runs there, read past that object and warn.
  [[gnu::noinline]] int32_t CompareValueWith(const VOSObject& other) const {
    return VDKCompareValues(value_, static_cast<const VDKObject&>(other).value_);
  }

  T value_;
  uint32_t count_ = 1;
};

template <class T>
class VDKObjectHandler {
 public:
  // A new object holding a copy of `value`, count 1. Sets `handedOut` to 1:
  // the caller owns that reference and releases it once a collection holds
  // its own.
  static VDKObject<T>* CreateNew(const T& value, unsigned char& handedOut) {
    handedOut = 1;
    return new VDKObject<T>(value);
  }
};

// A typed view of a runtime array whose elements are VDKObject<T> made by
// Handler. The runtime array is created on first use by any operation and
// released with the view. Not copyable: a view owns its one array.
template <class T, class Handler = VDKObjectHandler<T>>
class VDKArray {
 public:
  VDKArray() = default;
  VDKArray(const VDKArray&) = delete;
  VDKArray& operator=(const VDKArray&) = delete;
  VDKArray(VDKArray&&) noexcept = default;
  VDKArray& operator=(VDKArray&&) noexcept = default;

  uint32_t GetSize() const { return Verify()->GetSize(); }
  bool IsEmpty() const { return Verify()->IsEmpty(); }

  // A copy of the value at `index`, which must be below GetSize() (not
  // checked). Changing the copy leaves the stored element unchanged. An
  // element the runtime does not deliver, or one that is no VDKObject<T>,
  // reads as a default T rather than being dereferenced.
  T operator[](unsigned long index) const {
    VOSInterface* element = nullptr;
    Verify()->GetAt(static_cast<uint32_t>(index), &element);
    const auto* object = dynamic_cast<const VDKObject<T>*>(element);
    return object ? object->GetValue() : T();
  }

  // Appends a new element holding a copy of `value`; the array holds the
  // only reference to it.
  void Add(const T& value) {
    unsigned char handedOut = 0;
    VDKObject<T>* element = Handler::CreateNew(value, handedOut);
    Verify()->Add(element);
    if (handedOut) element->Release();
  }

  // Replaces the element at `index` (below GetSize()) by a new element
  // holding a copy of `value`; the array holds the only reference to it.
  void SetAt(unsigned long index, const T& value) {
    unsigned char handedOut = 0;
    VDKObject<T>* element = Handler::CreateNew(value, handedOut);
    Verify()->SetAt(static_cast<uint32_t>(index), element);
    if (handedOut) element->Release();
  }
  // Removes every element.
  void RemoveAll() { Verify()->RemoveAll(); }

  // The runtime array, lent (created on first use).
  VOSArray* GetArray() const { return Verify(); }

 private:
  VOSArray* Verify() const {
    if (!array_) g_oObjectFactory->CreateArray(array_.put());
    return array_.get();
  }

  mutable VOSPtr<VOSArray> array_;
};

// Locks a runtime lock for the lifetime of the guard. A null lock is
// neither locked nor unlocked. No reference is taken: the lock must outlive
// the guard.
class VDKScopeLock {
 public:
  explicit VDKScopeLock(VOSThreadSync* sync) : sync_(sync) {
    if (sync_) sync_->Lock();
  }
  ~VDKScopeLock() {
    if (sync_) sync_->Unlock();
  }
  VDKScopeLock(const VDKScopeLock&) = delete;
  VDKScopeLock& operator=(const VDKScopeLock&) = delete;

 private:
  VOSThreadSync* sync_;
};
