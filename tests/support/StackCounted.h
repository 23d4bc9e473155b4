// The reference counting of a test's stand-in for a runtime interface.
#pragma once

#include <cstdint>

#include "runtime/VOSInterface.h"

namespace vdk_test {

// Implements `Interface`'s counting for an object that lives on the test's
// own storage: it counts its references but never deletes itself, so the
// test can read the count after the code under test let go. It answers no
// query; a stand-in that must, overrides QueryInterface.
template <class Interface>
class StackCounted : public Interface {
 public:
  uint32_t AddRef() override { return ++count_; }
  uint32_t Release() override { return --count_; }
  bool QueryInterface(const VOSGUID&, void** out) const override {
    *out = nullptr;
    return false;
  }
  uint32_t Count() const { return count_; }

 private:
  uint32_t count_ = 1;  // the test's own
};

}  // namespace vdk_test
