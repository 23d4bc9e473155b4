// Reading a runtime object's reference count in a test.
#pragma once

#include <cstdint>

#include "runtime/VOSInterface.h"

namespace vdk_test {

// The current count, read through the counting operations themselves (the
// interface has no other way to tell it); leaves the count as it was.
inline uint32_t RefCount(VOSInterface* object) {
  const uint32_t raised = object->AddRef();
  object->Release();
  return raised - 1;
}

}  // namespace vdk_test
