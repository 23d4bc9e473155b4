// Points where a test build can step into an operation, to run a rival
// process at exactly the worst moment of a race, deterministically. Only the
// test build (VDK_FAULT_POINTS) has them; elsewhere they compile to nothing.
#pragma once

#include <functional>

enum class FaultPoint {
  kEntryPinned,      // a privileged walk or the merge pinned the entry, nothing checked yet
  kLinkCountTested,  // the merge found the pinned file's link count to be 1
};

// Called at each point reached, with the name of the entry concerned.
using FaultPointHook = std::function<void(FaultPoint point, const char* name)>;

#ifdef VDK_FAULT_POINTS
// Installs `hook` (an empty one removes it). It may be called from several
// threads at once; install it before the operation starts.
void SetFaultPointHook(FaultPointHook hook);
void ReachFaultPoint(FaultPoint point, const char* name);
#else
inline void ReachFaultPoint(FaultPoint, const char*) {}
#endif
