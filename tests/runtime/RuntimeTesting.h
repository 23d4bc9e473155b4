// A fixture over a fresh root of the local runtime that checks, after every
// test, that every runtime object was released.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "runtime/VOSLocalRuntime.h"
#include "runtime/VOSRuntime.h"
#include "tests/support/ReferenceCount.h"

using vdk_test::RefCount;

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(VOSLiveObjectCount(), 0) << "an earlier test leaked runtime objects";
    ASSERT_TRUE(VOSCreateRoot(settings_, root_.put()));
    objects_ = VOSGetInterface<VOSObjectFactory>(root_.get(), VOS_OBJECT_FACTORY_GUID);
    system_ = VOSGetInterface<VOSSystem>(root_.get(), VOS_SYSTEM_GUID);
    io_ = VOSGetInterface<VOSIOFactory>(root_.get(), VOS_IO_FACTORY_GUID);
    ASSERT_TRUE(objects_ && system_ && io_);
  }

  void TearDown() override {
    objects_.reset();
    system_.reset();
    io_.reset();
    root_.reset();
    EXPECT_EQ(VOSLiveObjectCount(), 0) << "runtime objects leaked";
  }

  VOSPtr<VOSString> MakeString(const VOSCHAR* text) {
    VOSPtr<VOSString> made;
    EXPECT_TRUE(objects_->CreateStringFromChars(text, made.put()));
    return made;
  }

  VOSRuntimeSettings settings_;
  VOSPtr<VOSRoot> root_;
  VOSPtr<VOSObjectFactory> objects_;
  VOSPtr<VOSSystem> system_;
  VOSPtr<VOSIOFactory> io_;
};

// std::wstring of a runtime string, for readable expectations.
inline std::wstring TextOf(const VOSString* text) { return text ? text->GetCharArray() : L"<null>"; }
