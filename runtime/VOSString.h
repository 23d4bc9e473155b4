// The runtime's wide string.
//
// Rules of this runtime's implementation (the kit relies only on the
// operations' contracts below; these answer the cases it leaves open):
//   - Indices are 0-based `long`. GetAt outside 0..length-1 gives 0; SetAt
//     outside that range changes nothing.
//   - IsEqual / IsGreaterThan and the other orderings compare code point by
//     code point (no collation); a shorter text that is a prefix orders
//     first. A null text compares as the empty text.
//   - Find searches forwards from `start` (a negative start counts as 0, one
//     past the end finds nothing); ReverseFind finds the last occurrence
//     that begins at or before `start`, -1 (or any start past the end)
//     meaning from the end, a start below -1 finding nothing. Both return
//     -1 when nothing is found. An empty pattern is found at the start
//     position (Find) or at min(start, length) (ReverseFind).
//     Example: in "abcabc", Find('b', 2) is 4, ReverseFind("bc", 3) is 1.
//   - SubString(start, count): start must lie in 0..length, count >= 0;
//     a count reaching past the end is cut there. Otherwise false, *result
//     null.
#pragma once

#include "runtime/VOSInterface.h"

class VOSString : public VOSObject {
 public:
  virtual long GetLength() const = 0;
  virtual bool IsEmpty() const = 0;
  virtual void Empty() = 0;
  virtual VOSCHAR GetAt(long index) const = 0;
  virtual void SetAt(long index, VOSCHAR ch) = 0;
  // The string's own zero-terminated text; valid until the string changes.
  virtual const VOSCHAR* GetCharArray() const = 0;
  // The content becomes exactly this one character.
  virtual void Set(VOSCHAR ch) = 0;
  // The content becomes a copy of the text (null: empty).
  virtual void Set(const VOSCHAR* text) = 0;
  virtual void Append(VOSCHAR ch) = 0;
  virtual void Append(const VOSCHAR* text) = 0;
  virtual bool IsEqual(const VOSCHAR* text) const = 0;
  virtual bool IsNotEqual(const VOSCHAR* text) const = 0;
  virtual bool IsLessThan(const VOSCHAR* text) const = 0;  // the kit never calls it
  virtual bool IsGreaterThan(const VOSCHAR* text) const = 0;
  virtual bool IsLessOrEqual(const VOSCHAR* text) const = 0;     // never called by the kit
  virtual bool IsGreaterOrEqual(const VOSCHAR* text) const = 0;  // never called by the kit
  // A new string (one reference, the caller's) of at most `count`
  // characters from `start`.
  virtual bool SubString(long start, long count, VOSString** result) const = 0;
  virtual long Find(VOSCHAR ch, long start) const = 0;
  virtual long Find(const VOSCHAR* text, long start) const = 0;
  virtual long ReverseFind(VOSCHAR ch, long start) const = 0;
  virtual long ReverseFind(const VOSCHAR* text, long start) const = 0;

  // Operations added later stand below, in the order they were added, so
  // that the slots above keep their places.

  // Makes room for a text of `capacity` characters, so that growing up to
  // that length allocates nothing more (a loader that knows the most it
  // will append calls it first). The text does not change; a capacity no
  // larger than the current room does nothing.
  virtual void Reserve(long capacity) = 0;
};
