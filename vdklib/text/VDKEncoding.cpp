// The conversion buffers (declared in VDKEncoding.h). The UTF-8 encoders
// live in VDKEncodingUTF8.cpp.

#include "vdklib/text/VDKEncoding.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "vdklib/core/VDKEnvironment.h"

namespace {

// A zero-filled array of n units; filling first keeps every array terminated
// even if a conversion writes less than it announced.
template <class Unit>
std::unique_ptr<Unit[]> ZeroedArray(size_t n) {
  return std::unique_ptr<Unit[]>(new Unit[n]());
}

bool IsNonEmpty(const wchar_t* text) { return text && text[0] != 0; }

}  // namespace

VDKUTF8String::VDKUTF8String(const wchar_t* text) {
  // Without the environment there is no system service: the buffer stays empty.
  if (IsNonEmpty(text) && g_oSystem) {
    const long count = g_oSystem->ConvertToUTF8(nullptr, text);
    if (count > 0) {
      m_pbyData = ZeroedArray<unsigned char>(static_cast<size_t>(count) + 1);
      g_oSystem->ConvertToUTF8(m_pbyData.get(), text);
    }
  }
  if (!m_pbyData) m_pbyData = ZeroedArray<unsigned char>(1);
}

VDKUTF8String::~VDKUTF8String() = default;

VDKUTF16String::VDKUTF16String(const wchar_t* text) {
  Convert(text, g_oSystem.get(), VOS_BYTE_ORDER_NATIVE);
}

VDKUTF16String::VDKUTF16String(const wchar_t* text, VOSSystem* system) {
  Convert(text, system, system ? system->GetByteOrder() : VOS_BYTE_ORDER_NATIVE);
}

void VDKUTF16String::Convert(const wchar_t* text, VOSSystem* system, uint32_t byteOrder) {
  if (IsNonEmpty(text) && system) {
    const long count = system->ConvertToUTF16(nullptr, text, byteOrder);
    if (count > 0) {
      m_pwData = ZeroedArray<unsigned short>(static_cast<size_t>(count) + 1);
      system->ConvertToUTF16(m_pwData.get(), text, byteOrder);
    }
  }
  if (!m_pwData) m_pwData = ZeroedArray<unsigned short>(1);
}

std::size_t VDKUTF16String::length() const {
  std::size_t units = 0;
  while (m_pwData[units] != 0) ++units;
  return units;
}

VDKUTF16String::~VDKUTF16String() = default;

ShortString::ShortString(const wchar_t* text) {
  if (!text) {
    m_pszData = ZeroedArray<char>(1);
    return;
  }
  // Two bytes per character and a terminator: a longer narrow form is cut,
  // possibly inside a character.
  const size_t size = 2 * std::wcslen(text) + 2;
  m_pszData = ZeroedArray<char>(size);
  // A character the locale cannot convert fails the whole formatting, which
  // may leave part of the text behind: such a text gives an empty buffer.
  if (std::snprintf(m_pszData.get(), size, "%ls", text) < 0) m_pszData[0] = 0;
}

ShortString::~ShortString() = default;

LongString::LongString(const char* text) {
  if (!text) {
    m_pwszData = ZeroedArray<wchar_t>(1);
    return;
  }
  // Decoding never yields more characters than bytes: one per byte is room.
  const size_t size = std::strlen(text) + 1;
  m_pwszData = ZeroedArray<wchar_t>(size);
  // A byte sequence the locale cannot decode gives an empty buffer.
  if (std::swprintf(m_pwszData.get(), size, L"%hs", text) < 0) m_pwszData[0] = 0;
}

LongString::~LongString() = default;
