// Small file contents of the kinds an update holds, for tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace merge_test {

// A bare 64-bit x86-64 ELF header of type `elfType` (2: executable, 3: shared
// object), padded with zeros to `size` bytes (at least 64).
inline std::string ElfSample(std::uint16_t elfType = 2, std::size_t size = 1024) {
  std::string bytes(size < 64 ? 64 : size, '\0');
  const unsigned char ident[] = {0x7F, 'E', 'L', 'F', 2 /*64-bit*/, 1 /*little-endian*/, 1 /*version*/};
  for (std::size_t i = 0; i < sizeof ident; ++i) bytes[i] = static_cast<char>(ident[i]);
  auto put16 = [&](std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
  };
  put16(16, elfType);
  put16(18, 0x3E);  // x86-64
  bytes[20] = 1;    // version
  put16(52, 64);    // header size
  put16(54, 56);    // program header entry size
  put16(58, 64);    // section header entry size
  return bytes;
}

}  // namespace merge_test
