/*
 * Keeps one process-wide hook in a function-local static; reaching a point calls it, unless none
 * is installed.
 */
#include "platform/FaultPoints.h"

#include <utility>

namespace {

FaultPointHook& InstalledHook() {
  static FaultPointHook hook;
  return hook;
}

}  // namespace

void SetFaultPointHook(FaultPointHook hook) { InstalledHook() = std::move(hook); }

void ReachFaultPoint(FaultPoint point, const char* name) {
  if (const FaultPointHook& hook = InstalledHook()) hook(point, name);
}
