/*
 * Counts references and live objects, and sends equality and hashing to the object's virtual
 * methods. Type numbers and the live count are process-wide atomics, so no lock is taken.
 */
#include "CoreFoundation/CFRuntime.h"

#include <limits>

namespace {

std::atomic<CFIndex> g_liveObjects{0};
// Numbers are handed out from 1, which leaves 0 for CFGetTypeID to report for null.
std::atomic<CFTypeID> g_lastType{0};

// The cast from a plain address holds only while CFRuntimeBase lies at the very start of each
// object.
const CFRuntimeBase* BaseOf(CFTypeRef object) { return static_cast<const CFRuntimeBase*>(object); }

}  // namespace

CFRuntimeBase::CFRuntimeBase(CFTypeID type) : type_(type), immortal_(false) { ++g_liveObjects; }

CFRuntimeBase::CFRuntimeBase(CFTypeID type, Immortal) : type_(type), immortal_(true) {}

CFRuntimeBase::~CFRuntimeBase() {
  if (!immortal_) --g_liveObjects;
}

bool CFRuntimeBase::Equals(const CFRuntimeBase& other) const { return this == &other; }

CFHashCode CFRuntimeBase::Hash() const { return reinterpret_cast<CFHashCode>(this); }

CFTypeID CFRuntimeRegisterType() { return ++g_lastType; }

CFTypeRef CFRetain(CFTypeRef object) {
  const CFRuntimeBase* base = BaseOf(object);
  // Relaxed order is enough, since the caller already holds a reference that keeps the object
  // alive.
  if (base && !base->immortal_) const_cast<CFRuntimeBase*>(base)->count_.fetch_add(1, std::memory_order_relaxed);
  return object;
}

void CFRelease(CFTypeRef object) {
  const CFRuntimeBase* base = BaseOf(object);
  if (!base || base->immortal_) return;
  // fetch_sub returns the count before the drop, so 1 means the last reference. The acquire and
  // release order lets the deleting thread see what others wrote before their release.
  if (const_cast<CFRuntimeBase*>(base)->count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete base;
}

CFIndex CFGetRetainCount(CFTypeRef object) {
  const CFRuntimeBase* base = BaseOf(object);
  if (!base) return 0;
  if (base->immortal_) return std::numeric_limits<CFIndex>::max();
  return base->count_.load(std::memory_order_relaxed);
}

Boolean CFEqual(CFTypeRef first, CFTypeRef second) {
  if (!first || !second) return false;
  if (first == second) return true;
  return BaseOf(first)->type() == BaseOf(second)->type() && BaseOf(first)->Equals(*BaseOf(second));
}

CFHashCode CFHash(CFTypeRef object) { return object ? BaseOf(object)->Hash() : 0; }

CFTypeID CFGetTypeID(CFTypeRef object) { return object ? BaseOf(object)->type() : 0; }

CFIndex CFLiveObjectCount() { return g_liveObjects.load(); }
