// Trace messages caught from the runtime's debug sink, for a test to inspect.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/VOSLocalRuntime.h"

namespace vdk_test {

// A trace message as the sink received it, copied: the message's pointers
// are only valid during the call.
struct CollectedTrace {
  std::string sourceFile;  // empty when none was passed
  int line;
  std::string function;    // empty when none was passed
  std::array<uint32_t, 4> attributes;
  std::wstring text;
};

// Makes a root created with `settings` append its traces to `traces`, which
// must outlive the root.
inline void CollectTraces(VOSRuntimeSettings& settings, std::vector<CollectedTrace>* traces) {
  settings.traceSink = [](void* context, const VOSTraceMessage& message) {
    static_cast<std::vector<CollectedTrace>*>(context)->push_back(
        {message.sourceFile ? message.sourceFile : "", message.line,
         message.function ? message.function : "",
         {message.attributes[0], message.attributes[1], message.attributes[2], message.attributes[3]},
         message.text});
  };
  settings.traceContext = traces;
}

}  // namespace vdk_test
