// The runtime's collections, their iterator, and the data object.
//
// Collections hold runtime interfaces and keep one reference to each element
// they hold (null elements are allowed where stated). Indices and sizes are
// 32-bit.
#pragma once

#include "runtime/VOSString.h"

// Walks a collection from the first element on. It keeps the collection
// alive; elements removed from the collection after the iterator was made
// are no longer visited.
class VOSIterator : public VOSInterface {
 public:
  // True while an element remains.
  virtual bool HasNext() const = 0;
  // Lends the next element (no reference added) and moves on. False with
  // *element null when none remains. Arrays and lists give their elements
  // in order, maps their keys, metadata collections their keys as VOSString
  // objects (static_cast the element to VOSString*).
  virtual bool GetNext(VOSInterface** element) = 0;
};

class VOSCollection : public VOSObject {
 public:
  virtual bool IsEmpty() const = 0;
  virtual uint32_t GetSize() const = 0;
  // Drops every element (and, for maps, every key).
  virtual void RemoveAll() = 0;
  // A new iterator, one reference, the caller's.
  virtual bool CreateIterator(VOSIterator** iterator) const = 0;
};

// Answers QueryInterface for VOS_ARRAY_GUID. Copy gives a shallow copy
// (the same elements, each with a reference added).
class VOSArray : public VOSCollection {
 public:
  // Appends, taking the array's own reference. A null element is refused.
  virtual bool Add(VOSInterface* element) = 0;
  // Replaces the element at `index` (below GetSize), taking a reference to
  // the new one and releasing the old one. False for an index out of range.
  virtual bool SetAt(uint32_t index, VOSInterface* element) = 0;
  // Lends the element at `index`. False with *element null out of range.
  virtual bool GetAt(uint32_t index, VOSInterface** element) const = 0;
};

// Answers QueryInterface for VOS_LIST_GUID. Copy is shallow.
class VOSList : public VOSCollection {
 public:
  // Appends, taking the list's own reference. A null element is refused.
  virtual bool Add(VOSInterface* element) = 0;
};

// Answers QueryInterface for VOS_MAP_GUID. Keys are matched by identity, or,
// for two VOSObject keys of the same type, by Compare() == 0 (so two strings
// with the same text are the same key). Iteration follows first insertion.
// Copy is shallow.
class VOSMap : public VOSCollection {
 public:
  // Stores `value` (which may be null) under `key`, taking references to
  // both; replaces (and releases) an earlier value under an equal key, whose
  // key object is kept. A null key is refused.
  virtual bool Set(VOSInterface* key, VOSInterface* value) = 0;
  // Lends the value under `key`. False with *value null when the key is
  // absent; true with *value null when null is stored under it.
  virtual bool Get(const VOSInterface* key, VOSInterface** value) const = 0;
};

// Answers QueryInterface for VOS_METADATA_GUID: a map keyed by wide text
// (compared code point by code point). Iteration follows first insertion.
class VOSMetadata : public VOSCollection {
 public:
  // As VOSMap::Set, keyed by a copy of the text. A null key is refused.
  virtual bool Set(const VOSCHAR* key, VOSInterface* value) = 0;
  // Hands out the value under the key WITH a reference added (the caller
  // releases it). False with *value null when the key is absent.
  virtual bool Get(const VOSCHAR* key, VOSInterface** value) const = 0;
};

// An immutable run of bytes made by VOSObjectFactory::CreateData. The data
// object always keeps its own copy of the bytes. Compare orders two data
// objects by their bytes (memcmp, then length).
class VOSData : public VOSObject {
 public:
  virtual const void* GetBytes() const = 0;
  virtual uint32_t GetSize() const = 0;
};
