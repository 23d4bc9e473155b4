/*
 * Converts text between UTF-16 units and UTF-8 bytes one character at a time, passing through a
 * 32-bit code point. Towards UTF-8, surrogate pairs are joined before AppendUTF8 picks the byte
 * count; towards UTF-16, ReadLead sizes each sequence and the decoded value is checked before its
 * units are stored. Output is appended, so text already in the destination stays.
 */
#include "platform/UnicodeText.h"

namespace {

// The length of the sequence a lead byte starts, and the smallest value it
// may encode (anything below is an over-long form); 0 for a byte that
// cannot lead.
struct SequenceStart {
  int length;
  std::uint32_t smallest;
  std::uint32_t bits;
};

SequenceStart ReadLead(unsigned char lead) {
  if (lead < 0x80) return {1, 0, lead};
  if ((lead & 0xE0) == 0xC0) return {2, 0x80, lead & 0x1Fu};
  if ((lead & 0xF0) == 0xE0) return {3, 0x800, lead & 0x0Fu};
  if ((lead & 0xF8) == 0xF0) return {4, 0x10000, lead & 0x07u};
  return {0, 0, 0};
}

}  // namespace

void AppendUTF8(std::uint32_t character, std::string* bytes) {
  if (character < 0x80) {
    bytes->push_back(static_cast<char>(character));
  } else if (character < 0x800) {
    bytes->push_back(static_cast<char>(0xC0 | (character >> 6)));
    bytes->push_back(static_cast<char>(0x80 | (character & 0x3F)));
  } else if (character < 0x10000) {
    // U+20AC takes this branch: 0x2, 0x02 and 0x2C are its bit groups, giving E2 82 AC.
    bytes->push_back(static_cast<char>(0xE0 | (character >> 12)));
    bytes->push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
    bytes->push_back(static_cast<char>(0x80 | (character & 0x3F)));
  } else {
    bytes->push_back(static_cast<char>(0xF0 | (character >> 18)));
    bytes->push_back(static_cast<char>(0x80 | ((character >> 12) & 0x3F)));
    bytes->push_back(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
    bytes->push_back(static_cast<char>(0x80 | (character & 0x3F)));
  }
}

bool AppendUTF8FromUTF16(const UniChar* units, std::size_t length, std::string* bytes) {
  for (std::size_t i = 0; i < length; ++i) {
    std::uint32_t character = units[i];
    if (IsHighSurrogate(character)) {
      // The bound is tested first, so a high surrogate in last place fails without a read past the
      // units.
      if (i + 1 >= length || !IsLowSurrogate(units[i + 1])) return false;
      character = CombineSurrogates(character, units[++i]);
    } else if (IsLowSurrogate(character)) {
      return false;
    }
    AppendUTF8(character, bytes);
  }
  return true;
}

bool AppendUTF16FromUTF8(const char* bytes, std::size_t length, std::vector<UniChar>* units) {
  std::size_t i = 0;
  while (i < length) {
    const SequenceStart start = ReadLead(static_cast<unsigned char>(bytes[i]));
    // i is below length here, so the subtraction cannot wrap, and a sequence cut short by the end
    // fails before its missing bytes are read.
    if (start.length == 0 || length - i < static_cast<std::size_t>(start.length)) return false;
    std::uint32_t character = start.bits;
    for (int k = 1; k < start.length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      character = (character << 6) | (next & 0x3Fu);
    }
    // C0 80 decodes to 0, below the 0x80 a two-byte form must reach, so it fails here although its
    // bit patterns are well formed.
    if (character < start.smallest || character > 0x10FFFF ||
        (character >= 0xD800 && character <= 0xDFFF)) {
      return false;
    }
    if (character >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction: the top bits 0x3D give D83D, the low ten bits
      // 0x200 give DE00.
      units->push_back(static_cast<UniChar>(0xD800 + ((character - 0x10000) >> 10)));
      units->push_back(static_cast<UniChar>(0xDC00 + ((character - 0x10000) & 0x3FF)));
    } else {
      units->push_back(static_cast<UniChar>(character));
    }
    i += static_cast<std::size_t>(start.length);
  }
  return true;
}
