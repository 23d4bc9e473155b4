// The abstract bases of every runtime interface, and the root.
//
// Reference counting:
//   - An interface received through an out-pointer from QueryInterface,
//     VOSRoot::GetInterface, a factory's Create operation or
//     VOSMetadata::Get carries one reference, which the receiver releases.
//   - VOSIterator::GetNext, VOSArray::GetAt and VOSMap::Get lend: a caller
//     keeping such an element adds its own reference.
//   - Adding to a collection (VOSArray::Add/SetAt, VOSList::Add, VOSMap::Set,
//     VOSMetadata::Set) takes the collection's own reference.
//   - Out-pointers are cleared by the callee first; a failed call leaves them
//     null. No exception crosses an interface.
//
// Operations that only read (QueryInterface, Copy, Compare, GetType, sizes,
// lookups) are const: a reference count is bookkeeping, not the object's
// value, so handing out a new reference from a const object is allowed.
#pragma once

#include "runtime/VOSGuids.h"
#include "runtime/VOSTypes.h"

class VOSInterface {
 public:
  virtual ~VOSInterface() = default;

  // Adds a reference; returns the new count.
  virtual uint32_t AddRef() = 0;
  // Drops a reference; at zero the object destroys itself. Returns the new
  // count (0 once destroyed).
  virtual uint32_t Release() = 0;
  // On success *out holds this object as the interface named by `id`, with a
  // reference added, and the result is true. Otherwise *out is null.
  virtual bool QueryInterface(const VOSGUID& id, void** out) const = 0;
};

class VOSObject : public VOSInterface {
 public:
  // A new independent object with the same value, one reference, in *out.
  virtual bool Copy(VOSObject** out) const = 0;
  // Negative, zero or positive as this object orders before, with or after
  // `other`. Objects of different types order by address.
  virtual int32_t Compare(const VOSObject* other) const = 0;
  // The identifier of the object's type (the address of a fixed identifier).
  virtual const VOSGUID* GetType() const = 0;
};

// The object a host hands to the kit. Answers QueryInterface for
// VOS_ROOT_GUID (and VOS_INTERFACE_GUID).
class VOSRoot : public VOSInterface {
 public:
  // Hands out, with a reference added, the process-wide object registered
  // under `id`: the factories, system, managers, message bus and debug
  // service, and the graphics runtime's factory and managers when that
  // runtime is present. False and *out null for an unknown identifier.
  virtual bool GetInterface(const VOSGUID& id, void** out) = 0;
};
