// Building blocks of every object of this runtime: the live-object count,
// the reference count and the answer to QueryInterface.
#pragma once

#include <atomic>
#include <type_traits>

#include "runtime/VOSInterface.h"

namespace vos_local {

// Kept up to date by every object's constructor and destructor. Constant-
// initialised and trivially destructible, so it stays usable while static
// destructors elsewhere release runtime objects at exit.
void NoteObjectCreated() noexcept;
void NoteObjectDestroyed() noexcept;

// Stands for "no identifier of its own" in RefCounted.
inline constexpr VOSGUID kNoOwnIdentifier{};

// Implements VOSInterface for an object whose interface is `Interface` and
// whose own identifier (answered besides VOS_INTERFACE_GUID and, for
// objects, VOS_OBJECT_GUID) is `OwnId`, or none for kNoOwnIdentifier.
// The count starts at 1: the creator's reference.
template <class Interface, const VOSGUID* OwnId = &kNoOwnIdentifier>
class RefCounted : public Interface {
 public:
  RefCounted() noexcept { NoteObjectCreated(); }
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;
  ~RefCounted() override { NoteObjectDestroyed(); }

  uint32_t AddRef() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

  uint32_t Release() override {
    const uint32_t remaining = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0) delete this;
    return remaining;
  }

  bool QueryInterface(const VOSGUID& id, void** out) const override {
    if (!out) return false;
    *out = nullptr;
    // Handing out a reference is bookkeeping, allowed on a const object.
    auto* self = const_cast<RefCounted*>(this);
    void* answer = nullptr;
    if (OwnId != &kNoOwnIdentifier && id == *OwnId) answer = static_cast<Interface*>(self);
    if constexpr (std::is_base_of_v<VOSObject, Interface>) {
      if (!answer && id == VOS_OBJECT_GUID) answer = static_cast<VOSObject*>(self);
    }
    if (!answer && id == VOS_INTERFACE_GUID) answer = static_cast<VOSInterface*>(self);
    if (!answer) return false;
    self->AddRef();
    *out = answer;
    return true;
  }

 private:
  std::atomic<uint32_t> count_{1};
};

// Stores a newly made object in an out-pointer; true when there is one.
template <class Interface>
bool HandOut(Interface* made, Interface** result) {
  if (!result) {
    if (made) made->Release();
    return false;
  }
  *result = made;
  return made != nullptr;
}

// -1, 0 or 1.
template <class T>
int32_t ThreeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// The order objects of different types fall back on: by address.
inline int32_t CompareByAddress(const void* self, const void* other) {
  return ThreeWay(reinterpret_cast<uintptr_t>(self), reinterpret_cast<uintptr_t>(other));
}

}  // namespace vos_local
