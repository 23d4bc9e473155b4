// Four-character codes written as text, so that no multi-character literal
// is needed: kFourCharCode("kpid") is 'kpid'.
#pragma once

#include <MacTypes.h>

constexpr FourCharCode MakeFourCharCode(const char (&code)[5]) {
  return static_cast<FourCharCode>(static_cast<unsigned char>(code[0])) << 24 |
         static_cast<FourCharCode>(static_cast<unsigned char>(code[1])) << 16 |
         static_cast<FourCharCode>(static_cast<unsigned char>(code[2])) << 8 |
         static_cast<FourCharCode>(static_cast<unsigned char>(code[3]));
}
