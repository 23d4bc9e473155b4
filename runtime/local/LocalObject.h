// Building blocks of this runtime's objects: the shared reference-counting
// base, and the orders objects compare by.
#pragma once

#include <cstdint>

#include "runtime/VOSRefCounted.h"

namespace vos_local {

// The shared base and hand-out helper of every runtime implementation.
using vos_impl::HandOut;
using vos_impl::kNoOwnIdentifier;
using vos_impl::RefCounted;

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
