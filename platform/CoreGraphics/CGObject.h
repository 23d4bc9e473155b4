// Private to this layer: the reference counting every object of the layer
// shares, and the number of objects alive (tests end with 0).
#pragma once

#include <atomic>

class CGObject {
 public:
  CGObject() noexcept { liveObjects_.fetch_add(1, std::memory_order_relaxed); }
  CGObject(const CGObject&) = delete;
  CGObject& operator=(const CGObject&) = delete;
  virtual ~CGObject() { liveObjects_.fetch_sub(1, std::memory_order_relaxed); }

  void Retain() { count_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  long RetainCount() const { return count_.load(std::memory_order_relaxed); }

  static long LiveObjects() { return liveObjects_.load(std::memory_order_relaxed); }

 private:
  std::atomic<long> count_{1};
  static inline constinit std::atomic<long> liveObjects_{0};
};

// Retains a possibly null object of the layer and returns it.
template <class Object>
Object* CGObjectRetain(Object* object) {
  if (object) object->Retain();
  return object;
}
inline void CGObjectRelease(CGObject* object) {
  if (object) object->Release();
}

// The number of this layer's objects alive now.
inline long CGLiveObjectCount() { return CGObject::LiveObjects(); }
