// Shared by the VDKString fuzz targets: a kit environment over our runtime,
// made once, and the mapping from fuzz bytes to characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/VOSLocalRuntime.h"
#include "vdklib/core/VDKEnvironment.h"

// Sets up the environment on first call. The root stays alive for the
// process; the holders are released at exit.
inline void EnsureStringFuzzEnvironment() {
  static VOSPtr<VOSRoot> root;
  if (root) return;
  if (!VOSCreateRoot(root.put()) || !VDKSetupEnvironment(root.get(), nullptr)) std::abort();
}

// A small alphabet ('a' twice) makes matches and separators frequent; it includes
// characters beyond ASCII and beyond the BMP, and a negative wchar_t (a byte
// widened as signed).
inline wchar_t FuzzCharacter(uint8_t byte) {
  static const wchar_t kAlphabet[] = {L'a', L'b', L'a', L',', L'\u00E9', L'\U0001F600', static_cast<wchar_t>(-23), L' '};
  return kAlphabet[byte % (sizeof(kAlphabet) / sizeof(kAlphabet[0]))];
}

// Reads up to `count` characters from the input.
inline std::wstring TakeFuzzText(const uint8_t*& data, size_t& size, size_t count) {
  std::wstring text;
  while (count-- > 0 && size > 0) {
    text += FuzzCharacter(*data++);
    --size;
  }
  return text;
}
