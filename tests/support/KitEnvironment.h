// A fixture for tests of the kit: the kit's environment over a fresh root of
// the local runtime, taken down after every test, with a check that no
// runtime object outlives the test. Traces can be collected on request.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/VOSLocalRuntime.h"
#include "runtime/VOSPtr.h"
#include "vdklib/VDKEnvironment.h"

namespace vdk_test {

// A trace message as sent to the runtime's debug sink, kept beyond the call
// (the sink's pointers are only valid during it).
struct CollectedTrace {
  std::string sourceFile;
  int line;
  std::string function;
  std::array<uint32_t, 4> attributes;
  std::wstring text;
};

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
  void CollectTraces() {
    settings_.traceSink = &KitEnvironmentTest::Collect;
    settings_.traceContext = &traces_;
  }

  // A derived fixture may change these before calling SetUp.
  VOSRuntimeSettings settings_;
  std::wstring resourceFolder_;

  std::vector<CollectedTrace> traces_;

 private:
  static void Collect(void* context, const VOSTraceMessage& message) {
    static_cast<std::vector<CollectedTrace>*>(context)->push_back(
        {message.sourceFile ? message.sourceFile : "", message.line,
         message.function ? message.function : "",
         {message.attributes[0], message.attributes[1], message.attributes[2], message.attributes[3]},
         message.text});
  }

  VOSPtr<VOSRoot> root_;
};

}  // namespace vdk_test
