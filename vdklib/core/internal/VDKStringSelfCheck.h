// The table behind VDKString::RunUnitTests, and the runner that walks it.
//
// Each check is one row: the line number and expression text its trace and
// failure message carry, an optional set-up run before it, and the check
// itself. The numbers and texts are data, so moving code never changes a
// message. Exposed for the kit's tests; callers use VDKString::RunUnitTests.
#pragma once

#include <span>

#include "vdklib/core/VDKObject.h"
#include "vdklib/core/VDKString.h"

// The objects the checks work on.
struct VDKStringSelfCheckState {
  VDKString str1{"12345"};
  VDKString str2{"abcdefg"};
  VDKString str;
  VDKStringArray tokens;
};

struct VDKStringCheck {
  int line;                                // in the trace and the failure message
  const wchar_t* expression;               // the trace's %ls argument
  void (*setUp)(VDKStringSelfCheckState&);  // run before the check; may be null
  bool (*holds)(VDKStringSelfCheckState&);
};

// The 103 checks of RunUnitTests, in their order.
std::span<const VDKStringCheck> VDKStringSelfCheckTable();

// For each check in order: its set-up, one trace through g_oDebug
// ("vdklib/VDKString", line, "RunUnitTests", 1, 2, 0, 0,
// "VDKString TEST: %ls", expression), then the check. Throws
// "Failed assertion\nvdklib/VDKString <line>" on the first check that does not
// hold; no later check runs.
void VDKRunStringChecks(std::span<const VDKStringCheck> checks, VDKStringSelfCheckState& state);
