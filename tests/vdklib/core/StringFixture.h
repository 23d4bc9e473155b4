// Test fixture for the VDKString tests: the kit's environment per test (see
// KitEnvironment.h) with the debug service's traces collected.
#pragma once

#include <string>

#include "tests/support/KitEnvironment.h"
#include "vdklib/core/VDKString.h"

using vdk_test::CollectedTrace;

class StringTest : public vdk_test::KitEnvironmentTest {
 protected:
  StringTest() { CollectTraces(); }

  // The text of a string, for readable comparisons.
  static std::wstring Text(const VDKString& string) { return string.GetCharArray(); }
};
