// A fixture for tests of the kit: the kit's environment over a fresh root of
// the local runtime, taken down after every test, with a check that no
// runtime object outlives the test. Traces can be collected on request.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/VOSLocalRuntime.h"
#include "runtime/VOSPtr.h"
#include "tests/support/TraceCapture.h"
#include "vdklib/core/VDKEnvironment.h"

namespace vdk_test {

class KitEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(VOSCreateRoot(settings_, root_.put()));
    ASSERT_TRUE(VDKSetupEnvironment(root_.get(),
                                    resourceFolder_.empty() ? nullptr : resourceFolder_.c_str()));
  }
  void TearDown() override {
    VDKTakedownEnvironment();
    root_.reset();
    EXPECT_EQ(VOSLiveObjectCount(), 0) << "a runtime object was not released";
  }
  VOSRoot* root() const { return root_.get(); }

  // Sends the runtime's traces to traces_. Call before SetUp.
  void CollectTraces() { vdk_test::CollectTraces(settings_, &traces_); }

  // A derived fixture may change these before calling SetUp.
  VOSRuntimeSettings settings_;
  std::wstring resourceFolder_;

  std::vector<CollectedTrace> traces_;

 private:
  VOSPtr<VOSRoot> root_;
};

}  // namespace vdk_test
