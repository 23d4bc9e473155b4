// How a platform type of this layer is built: the shared object base.
//
// A type's objects derive from CFRuntimeBase, get their type identifier from
// CFRuntimeRegisterType once, and are made with `new (std::nothrow)`. The
// base then gives them everything CFBase.h promises: the count starts at 1,
// CFRetain and CFRelease count (thread-safely), the last CFRelease deletes
// the object through its virtual destructor, CFLiveObjectCount counts it
// while it lives, and CFEqual and CFHash ask Equals and Hash (identity
// unless the type overrides them). Constants that must never be destroyed
// pass kImmortal: they ignore CFRetain and CFRelease and are not counted.
//
// A new type in another platform folder, for example:
//
//   struct CGImageObject final : CFRuntimeBase {
//     CGImageObject() : CFRuntimeBase(CGImageGetTypeID()) {}
//   };
//   CFTypeID CGImageGetTypeID() {
//     static const CFTypeID type = CFRuntimeRegisterType();
//     return type;
//   }
//   CGImageRef CGImageCreate(...) { return new (std::nothrow) CGImageObject(...); }
//   const CGImageObject* image = CFRuntimeCast<CGImageObject>(ref, CGImageGetTypeID());
#pragma once

#include <atomic>
#include <memory>
#include <type_traits>

#include "CoreFoundation/CFBase.h"

class CFRuntimeBase {
 public:
  struct Immortal {};
  static constexpr Immortal kImmortal{};

  explicit CFRuntimeBase(CFTypeID type);
  CFRuntimeBase(CFTypeID type, Immortal);
  CFRuntimeBase(const CFRuntimeBase&) = delete;
  CFRuntimeBase& operator=(const CFRuntimeBase&) = delete;
  virtual ~CFRuntimeBase();

  CFTypeID type() const { return type_; }

  // Value equality with an object of the same type (CFEqual has checked
  // the type and that the two are different objects).
  virtual bool Equals(const CFRuntimeBase& other) const;
  virtual CFHashCode Hash() const;

 private:
  friend CFTypeRef CFRetain(CFTypeRef);
  friend void CFRelease(CFTypeRef);
  friend CFIndex CFGetRetainCount(CFTypeRef);

  const CFTypeID type_;
  const bool immortal_;
  std::atomic<CFIndex> count_{1};
};

// A type identifier no other type has.
CFTypeID CFRuntimeRegisterType();

// The object behind a reference when it is of `type`; null otherwise.
template <class Object>
const Object* CFRuntimeCast(CFTypeRef ref, CFTypeID type) {
  const auto* base = static_cast<const CFRuntimeBase*>(ref);
  return base && base->type() == type ? static_cast<const Object*>(base) : nullptr;
}

// The same for a mutable object (the framework's mutable references).
template <class Object>
Object* CFRuntimeCastMutable(CFTypeRef ref, CFTypeID type) {
  return const_cast<Object*>(CFRuntimeCast<Object>(ref, type));
}

// Owns one reference and gives it back when it goes.
struct CFReleaser {
  void operator()(CFTypeRef object) const { CFRelease(object); }
};
template <class Ref>
using CFOwned = std::unique_ptr<std::remove_pointer_t<Ref>, CFReleaser>;
