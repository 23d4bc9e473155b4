// A root that wraps the local runtime's real one for the environment tests:
// it can refuse chosen identifiers, put a stand-in in place of a service,
// records what it is asked for, and counts the references held on itself.
// The services it passes on are the real ones, whose counts the tests read.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "runtime/VOSLocalRuntime.h"
#include "vdklib/core/VDKEnvironment.h"

inline bool operator<(const VOSGUID& a, const VOSGUID& b) {
  return std::memcmp(&a, &b, sizeof(VOSGUID)) < 0;
}

class TestRoot final : public VOSRoot {
 public:
  explicit TestRoot(VOSRoot* real) : real_(real) {}

  uint32_t AddRef() override { return ++count; }
  // Lives on the test's stack: never deletes itself.
  uint32_t Release() override { return --count; }
  bool QueryInterface(const VOSGUID& id, void** out) const override {
    *out = nullptr;
    if (refuseRootQuery || (id != VOS_ROOT_GUID && id != VOS_INTERFACE_GUID)) return false;
    auto* self = const_cast<TestRoot*>(this);
    self->AddRef();
    *out = static_cast<VOSRoot*>(self);
    return true;
  }
  bool GetInterface(const VOSGUID& id, void** out) override {
    asked.push_back(id);
    *out = nullptr;
    if (refused.count(id)) return false;
    if (auto found = substitutes_.find(id); found != substitutes_.end()) {
      found->second.owner->AddRef();
      *out = found->second.asInterface;
      return true;
    }
    return real_->GetInterface(id, out);
  }

  // Hands out `service` (as T) for `id` instead of the real service.
  template <class T>
  void Substitute(const VOSGUID& id, T* service) {
    substitutes_[id] = {service, static_cast<void*>(service)};
  }

  // The references held on this root right now (besides its owner's 1).
  uint32_t HeldReferences() const { return count - 1; }

  bool refuseRootQuery = false;
  std::map<VOSGUID, bool> refused;
  std::vector<VOSGUID> asked;
  uint32_t count = 1;

 private:
  struct Substitution {
    VOSInterface* owner;
    void* asInterface;
  };
  VOSRoot* real_;
  std::map<VOSGUID, Substitution> substitutes_;
};
