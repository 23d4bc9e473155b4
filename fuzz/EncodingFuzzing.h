// Shared by the encoder fuzzers: turning fuzz data into zero-terminated
// units at a chosen offset, and running an encoder's two passes on every
// path into a buffer of exactly count + 1 bytes (the address checker sees
// any byte written past it).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vdklib/text/VDKEncoding.h"

namespace encoding_fuzzing {

inline void Require(bool condition) {
  if (!condition) std::abort();
}

// The first byte picks the offset of the text within its 32-byte block; the
// rest are the units, up to the first zero unit.
template <class Unit>
std::vector<Unit> UnitsFrom(const uint8_t* data, size_t size, size_t& offset) {
  offset = size > 0 ? data[0] % (32 / sizeof(Unit)) : 0;
  std::vector<Unit> units(offset, static_cast<Unit>(0x4E2D));
  for (size_t i = 1; i + sizeof(Unit) <= size; i += sizeof(Unit)) {
    Unit unit;
    std::memcpy(&unit, data + i, sizeof(Unit));
    if (unit == 0) break;
    units.push_back(unit);
  }
  units.push_back(0);
  return units;
}

// Runs both passes on every path the processor has; all must agree. Returns
// the bytes (empty when the conversion failed) and whether it failed.
template <class Encode>
std::vector<unsigned char> EncodeOnEveryPath(Encode encode, bool& failed) {
  std::vector<unsigned char> first;
  bool haveFirst = false;
  for (INKEncoderPath path : {INKEncoderPath::kScalar, INKEncoderPath::kAvx2}) {
    if (!INKSelectEncoderPath(path)) continue;
    const unsigned long count = encode(nullptr);
    // Exactly count + 1 bytes, so the sanitizer sees any write past them.
    std::vector<unsigned char> bytes(count + 1, 0xAA);
    const unsigned long written = encode(bytes.data());
    Require(written == count);
    Require(bytes[count] == 0);
    bytes.pop_back();
    Require(std::find(bytes.begin(), bytes.end(), 0) == bytes.end());
    if (haveFirst) Require(bytes == first);
    first = bytes;
    haveFirst = true;
  }
  failed = first.empty();
  return first;
}

}  // namespace encoding_fuzzing
