// For runtime implementations only (the kit never uses it): the one
// reference-counting base every runtime's objects share, the hand-out helper
// of create operations, and the process-wide live-object count behind
// VOSLiveObjectCount(), so that a test ending at zero proves every runtime
// clean at once.
#pragma once

#include <atomic>
#include <type_traits>

#include "runtime/VOSInterface.h"

namespace vos_impl {

// The number of runtime objects alive in the process, whichever runtime made
// them. One variable for the whole program (an inline variable); constant-
// initialised and trivially destructible, so it stays usable while static
// destructors release runtime objects at exit.
inline constinit std::atomic<long> g_liveObjectCount{0};

inline void NoteObjectCreated() noexcept {
  g_liveObjectCount.fetch_add(1, std::memory_order_relaxed);
}
inline void NoteObjectDestroyed() noexcept {
  g_liveObjectCount.fetch_sub(1, std::memory_order_relaxed);
}
inline long LiveObjectCount() noexcept {
  return g_liveObjectCount.load(std::memory_order_relaxed);
}

// Stands for "no identifier of its own" in RefCounted.
inline constexpr VOSGUID kNoOwnIdentifier{};

// Implements VOSInterface for an object whose interface is `Interface` and
// whose own identifier (answered besides VOS_INTERFACE_GUID and, for
// objects, VOS_OBJECT_GUID) is `OwnId`, or none for kNoOwnIdentifier.
// The count starts at 1: the creator's reference. Counted in the live-object
// count from construction to destruction.
template <class Interface, const VOSGUID* OwnId = &kNoOwnIdentifier>
class RefCounted : public Interface {
 public:
  RefCounted() noexcept { NoteObjectCreated(); }
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  uint32_t AddRef() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }

  uint32_t Release() override {
    // The caller's reference is the only one, so no other thread can add
    // one: no need for the read-modify-write. The acquire pairs with the
    // releases of the references given up before.
    if (count_.load(std::memory_order_acquire) == 1) {
      delete this;
      return 0;
    }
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

 protected:
  // Only the last Release destroys a counted object: never a caller's
  // delete, nor an object on the stack.
  ~RefCounted() override { NoteObjectDestroyed(); }

 private:
  std::atomic<uint32_t> count_{1};
};

// Stores a newly made object in an out-pointer; true when there is one.
// Without an out-pointer the object is released and the result is false.
template <class Interface>
bool HandOut(Interface* made, Interface** result) {
  if (!result) {
    if (made) made->Release();
    return false;
  }
  *result = made;
  return made != nullptr;
}

}  // namespace vos_impl
