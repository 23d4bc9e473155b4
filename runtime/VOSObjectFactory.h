// The object factory: strings, data objects and collections.
//
// Every Create operation clears *result first, stores a new object with one
// reference (the caller's) and returns whether *result is non-null.
#pragma once

#include "runtime/VOSCollections.h"

class VOSObjectFactory : public VOSInterface {
 public:
  // A new empty string.
  virtual bool CreateString(VOSString** result) = 0;
  // A new string holding a copy of the text (null: empty).
  virtual bool CreateStringFromChars(const VOSCHAR* text, VOSString** result) = 0;
  // A string of the text with the runtime's variables written %NAME%
  // replaced by their values: "%PRODUCT%" (the product's name) and
  // "%DEFAULT_FONT%" (the default font's name). Unknown names and a lone
  // '%' are kept as written. Each variable is replaced once; the values
  // are not searched again.
  virtual bool CreateExpandedString(const VOSCHAR* text, VOSString** result) = 0;
  // A data object holding a copy of `size` bytes. `flag` is accepted for
  // compatibility; the bytes are copied whatever its value. A null `bytes`
  // with a non-zero size is refused.
  virtual bool CreateData(const void* bytes, uint32_t size, uint32_t flag, VOSData** result) = 0;
  virtual bool CreateArray(VOSArray** result) = 0;
  virtual bool CreateList(VOSList** result) = 0;
  virtual bool CreateMap(VOSMap** result) = 0;
  virtual bool CreateMetadata(VOSMetadata** result) = 0;
};
