// This project's implementation of the component runtime (library
// vdklib::runtime): how a host creates a root, configures it, and checks
// that every runtime object was released.
//
//   VOSPtr<VOSRoot> root;
//   VOSCreateRoot(root.put());
//   VDKSetupEnvironment(root.get(), L"/path/to/resources");
//   ...
//   VDKTakedownEnvironment();
//   root.reset();
//   assert(VOSLiveObjectCount() == 0);
#pragma once

#include "runtime/VOSInterface.h"
#include "runtime/VOSRegistration.h"  // VOSRegisterInterface, VOSLiveObjectCount

// One call of VOSDebug::Trace as the sink receives it. The pointers are
// valid only during the sink call.
struct VOSTraceMessage {
  const char* sourceFile;   // as passed (may be null)
  int32_t line;
  const char* function;     // as passed (may be null)
  uint32_t attributes[4];
  const VOSCHAR* text;      // the formatted text
};

// Receives every trace message. Called on the tracing thread; calls are
// serialised by the runtime.
typedef void (*VOSTraceSink)(void* context, const VOSTraceMessage& message);

struct VOSRuntimeSettings {
  // The value of "%PRODUCT%" in VOSObjectFactory::CreateExpandedString.
  const VOSCHAR* productName = L"kavro";
  // The value of "%DEFAULT_FONT%".
  const VOSCHAR* defaultFontName = L"DejaVu Sans";
  // What VOSSystem::GetFlags returns (bit 20: the host keeps its locale).
  uint32_t systemFlags = 0;
  // Where VOSDebug::Trace writes. Null: standard error, the text alone as
  // UTF-8 (no prefix, no added line break), so that pieces traced one after
  // another read as one text.
  VOSTraceSink traceSink = nullptr;
  void* traceContext = nullptr;
};

// A new root with default settings, one reference, the caller's. The texts
// of the settings are copied.
bool VOSCreateRoot(VOSRoot** root);
bool VOSCreateRoot(const VOSRuntimeSettings& settings, VOSRoot** root);
