// Test fixture for the VDKString tests: a fresh runtime and kit environment
// per test, traces collected from the debug service, and a check that every
// runtime object was released when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runtime/VOSLocalRuntime.h"
#include "vdklib/VDKEnvironment.h"
#include "vdklib/VDKString.h"

struct CollectedTrace {
  std::string sourceFile;
  int line;
  std::string function;
  std::array<uint32_t, 4> attributes;
  std::wstring text;
};

class StringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOSRuntimeSettings settings;
    settings.traceSink = &StringTest::Collect;
    settings.traceContext = this;
    ASSERT_TRUE(VOSCreateRoot(settings, root_.put()));
    ASSERT_TRUE(VDKSetupEnvironment(root_.get(), nullptr));
  }

  void TearDown() override {
    VDKTakedownEnvironment();
    root_.reset();
    EXPECT_EQ(VOSLiveObjectCount(), 0) << "a runtime object was not released";
  }

  // The text of a string, for readable comparisons.
  static std::wstring Text(const VDKString& string) { return string.GetCharArray(); }

  std::vector<CollectedTrace> traces_;

 private:
  static void Collect(void* context, const VOSTraceMessage& message) {
    auto* self = static_cast<StringTest*>(context);
    self->traces_.push_back({message.sourceFile ? message.sourceFile : "", message.line,
                             message.function ? message.function : "",
                             {message.attributes[0], message.attributes[1], message.attributes[2],
                              message.attributes[3]},
                             message.text});
  }

  VOSPtr<VOSRoot> root_;
};
