// The reference counting of a test's stand-in that lives on the heap.
#pragma once

#include <cstdint>

#include "runtime/VOSInterface.h"

namespace vdk_test {

// A reference-counted interface of our own, deleted at its last Release. The
// live count lets a test check that the kit released every reference it took.
template <class Interface>
class CountedObject : public Interface {
 public:
  static int& Live() {
    static int live = 0;
    return live;
  }
  CountedObject() { ++Live(); }
  ~CountedObject() override { --Live(); }

  uint32_t AddRef() override { return ++count_; }
  uint32_t Release() override {
    const uint32_t left = --count_;
    if (left == 0) delete this;
    return left;
  }
  bool QueryInterface(const VOSGUID&, void** out) const override {
    *out = nullptr;
    return false;
  }

 private:
  uint32_t count_ = 1;
};

}  // namespace vdk_test
