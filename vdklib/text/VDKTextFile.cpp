#include "vdklib/text/VDKTextFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/VOSPtr.h"
#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/text/VDKEncoding.h"

namespace {

constexpr std::uint32_t kCopyChunkBytes = 8192;
constexpr std::uint32_t kUTF16ChunkUnits = 4096;
// UTF-8 is decoded in pieces of at most this many bytes (see PieceByPieceText).
constexpr std::size_t kUTF8PieceBytes = 16384;
constexpr VOSCHAR16 kByteOrderMark = 0xFEFF;

bool IsHighSurrogate(VOSCHAR16 unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Writes count elements, going on after partial writes. A stream that
// reports success without writing anything counts as a failure, so the loop
// always ends.
bool WriteAll(VOSIO& stream, const void* data, std::uint32_t elementSize, std::size_t count) {
  const auto* next = static_cast<const unsigned char*>(data);
  while (count > 0) {
    const auto asked = static_cast<std::uint32_t>(
        std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max()));
    std::uint32_t done = 0;
    if (!stream.Write(next, elementSize, asked, &done) || done == 0 || done > asked) return false;
    count -= done;
    next += static_cast<std::size_t>(done) * elementSize;
  }
  return true;
}

// The text in the current locale's multibyte encoding, sized exactly; none
// when a character has no form in that encoding.
std::optional<std::vector<char>> NarrowForm(const VOSCHAR* text) {
  std::mbstate_t state{};
  const VOSCHAR* cursor = text;
  const std::size_t size = std::wcsrtombs(nullptr, &cursor, 0, &state);
  if (size == static_cast<std::size_t>(-1)) return std::nullopt;
  std::vector<char> narrow(size + 1);
  state = {};
  cursor = text;
  std::wcsrtombs(narrow.data(), &cursor, narrow.size(), &state);
  narrow.pop_back();  // the terminator
  return narrow;
}

bool WriteNarrow(VOSIO& file, const VOSCHAR* text) {
  const std::optional<std::vector<char>> narrow = NarrowForm(text);
  return narrow && WriteAll(file, narrow->data(), 1, narrow->size());
}

bool WriteUTF8(VOSIO& file, const VOSCHAR* text) {
  const VDKUTF8String utf8(text);
  const char* bytes = utf8;
  return WriteAll(file, bytes, 1, std::strlen(bytes));
}

bool WriteUTF16(VOSIO& file, const VOSCHAR* text) {
  if (!WriteAll(file, &kByteOrderMark, sizeof kByteOrderMark, 1)) return false;
  const VDKUTF16String utf16(text, g_oSystem.get());
  return WriteAll(file, static_cast<const unsigned short*>(utf16), sizeof(VOSCHAR16), utf16.length());
}

VOSPtr<VOSIO> MakeFileStream() {
  VOSPtr<VOSIO> stream;
  if (g_oIOFactory) g_oIOFactory->CreateIO(stream.put());
  return stream;
}

// A runtime string built piece by piece: each piece is decoded into a small
// buffer that stays in the cache and then appended, which is faster than
// decoding a whole file into one large buffer and copying it once more.
// No input unit (byte or 16-bit unit) decodes to more than one character (a
// malformed sequence gives one U+FFFD), so a count of units bounds both a
// piece's characters and the whole text's, and no counting pass is needed.
class PieceByPieceText {
 public:
  // maxPieceUnits: the most input units of a piece. totalUnits: the most
  // input units of the whole text; the string is given room for that many
  // characters at once, so it never regrows (pages never written are never
  // touched).
  PieceByPieceText(std::size_t maxPieceUnits, std::size_t totalUnits)
      : decoded_(new VOSCHAR[maxPieceUnits + 1]), reserved_(totalUnits) {}

  void AppendUTF16(const VOSCHAR16* zeroTerminatedUnits) {
    if (g_oSystem->ConvertFromUTF16(decoded_.get(), zeroTerminatedUnits, VOS_BYTE_ORDER_NATIVE) > 0)
      Append();
  }
  void AppendUTF8(const VOSCHAR8* zeroTerminatedBytes) {
    if (g_oSystem->ConvertFromUTF8(decoded_.get(), zeroTerminatedBytes) > 0) Append();
  }

  // Hands the text over (nothing is copied); none, the empty text, when
  // nothing was appended.
  VOSPtr<VOSString> Take() { return std::move(text_); }

 private:
  void Append() {
    if (!text_) {
      g_oObjectFactory->CreateString(text_.put());
      text_->Reserve(static_cast<long>(reserved_));
    }
    text_->Append(decoded_.get());
  }

  std::unique_ptr<VOSCHAR[]> decoded_;
  std::size_t reserved_;
  VOSPtr<VOSString> text_;
};

bool IsUTF8ContinuationByte(VOSCHAR8 byte) { return (byte & 0xC0) == 0x80; }

// Where to end a UTF-8 piece that should end near `target`: before the byte
// that begins the sequence under the cut, so that no sequence, well-formed or
// not, is split. A sequence is at most four bytes, so its first byte lies at
// most three places back; when those are all continuation bytes, the byte at
// `target` belongs to no sequence before it and the cut stays there.
std::size_t UTF8PieceEnd(const VOSCHAR8* bytes, std::size_t start, std::size_t target,
                         std::size_t end) {
  if (target >= end) return end;
  for (std::size_t back = 0; back <= 3 && target - back > start; ++back) {
    if (!IsUTF8ContinuationByte(bytes[target - back])) return target - back;
  }
  return target;
}

// Decodes bytes[0, size) up to its first zero byte, piece by piece, with the
// same result as decoding it in one piece.
VOSPtr<VOSString> DecodeUTF8(VOSCHAR8* bytes, std::size_t size) {
  const auto* zero = static_cast<const VOSCHAR8*>(std::memchr(bytes, 0, size));
  const std::size_t end = zero ? static_cast<std::size_t>(zero - bytes) : size;
  PieceByPieceText text(kUTF8PieceBytes, end);
  for (std::size_t start = 0; start < end;) {
    const std::size_t cut = UTF8PieceEnd(bytes, start, start + kUTF8PieceBytes, end);
    const VOSCHAR8 held = bytes[cut];
    bytes[cut] = 0;  // bytes[size] is the buffer's own terminator
    text.AppendUTF8(bytes + start);
    bytes[cut] = held;
    start = cut;
  }
  return text.Take();
}

// The loaders hand over the runtime string they built, so that a large text
// is never copied from one runtime string into another; none stands for the
// empty text.

// The whole stream, from position 0, decoded from UTF-8. False, with no
// text, when the size is unknown or the read comes up short.
bool LoadUTF8(VOSIO& stream, VOSPtr<VOSString>* text) {
  text->reset();
  stream.SetPosition(0);
  std::uint32_t size = 0;
  if (!stream.GetSize(&size)) return false;
  if (size == 0) return true;
  // Only the terminator needs clearing: anything short of a full read is dropped.
  std::unique_ptr<VOSCHAR8[]> bytes(new VOSCHAR8[std::size_t{size} + 1]);
  bytes[size] = 0;
  std::uint32_t read = 0;
  if (!stream.Read(bytes.get(), 1, size, &read) || read != size) return false;
  *text = DecodeUTF8(bytes.get(), size);
  return true;
}

// The most 16-bit units the rest of the stream can hold; 0 when the stream
// cannot tell (the text then grows as it is appended).
std::size_t UnitsLeft(VOSIO& units) {
  std::uint32_t size = 0;
  std::uint32_t position = 0;
  if (!units.GetSize(&size)) return 0;
  units.GetPosition(&position);
  return position < size ? (size - position) / sizeof(VOSCHAR16) : 0;
}

// The rest of the stream decoded from UTF-16 in chunks of kUTF16ChunkUnits.
// False when a read fails before the end of the data; the text then holds
// what came before.
bool LoadUTF16(VOSIO& stream, std::uint32_t littleEndian, VOSPtr<VOSString>* text) {
  text->reset();
  VOSPtr<VOSIO> units;
  if (!g_oIOFactory->CreateEndianIO(&stream, littleEndian, units.put())) return false;
  // One unit in front for a high surrogate carried over from the last chunk,
  // one behind for the terminator.
  std::array<VOSCHAR16, 1 + kUTF16ChunkUnits + 1> buffer{};
  PieceByPieceText decoded(buffer.size() - 1, UnitsLeft(*units));
  std::size_t carried = 0;
  bool complete = true;
  for (;;) {
    std::uint32_t read = 0;
    if (!units->Read(buffer.data() + carried, sizeof(VOSCHAR16), kUTF16ChunkUnits, &read)) {
      complete = units->GetState() == VOS_IO_STATE_END;
      break;
    }
    if (read == 0) break;
    const std::size_t end = carried + read;
    // A high surrogate at the end waits for its low half at the start of the next chunk.
    carried = IsHighSurrogate(buffer[end - 1]) ? 1 : 0;
    const VOSCHAR16 held = buffer[end - carried];
    buffer[end - carried] = 0;
    decoded.AppendUTF16(buffer.data());
    if (carried) buffer[0] = held;
  }
  if (carried) {  // the file ends in an unpaired high surrogate
    buffer[1] = 0;
    decoded.AppendUTF16(buffer.data());
  }
  *text = decoded.Take();
  return complete;
}

VDKString Holding(VOSPtr<VOSString> text) {
  VDKString result;
  *result.Assign() = text.detach();
  return result;
}

}  // namespace

bool VDKSaveTextFile(const VOSCHAR* path, const VOSCHAR* text, unsigned char utf8,
                     unsigned char narrow) {
  if (!text) text = L"";
  const VOSPtr<VOSIO> file = MakeFileStream();
  if (!file || !file->Open(path, VOS_IO_MODE_WRITE_TEXT)) return false;
  if (narrow) return WriteNarrow(*file, text);
  if (utf8) return WriteUTF8(*file, text);
  return WriteUTF16(*file, text);
}

bool VDKLoadTextFile(const VOSCHAR* path, VDKString& text, unsigned char* isUTF8) {
  const VOSPtr<VOSIO> file = MakeFileStream();
  if (!file) return false;
  if (!file->Open(path, VOS_IO_MODE_READ)) {
    file->Close();
    return false;
  }
  unsigned char head[2] = {0, 0};
  std::uint32_t done = 0;
  if (!file->Read(head, 1, sizeof head, &done)) {
    file->Close();
    return false;
  }
  const bool littleEndian = head[0] == 0xFF && head[1] == 0xFE;
  const bool bigEndian = head[0] == 0xFE && head[1] == 0xFF;
  if (isUTF8) *isUTF8 = (littleEndian || bigEndian) ? 0 : 1;
  VOSPtr<VOSString> loaded;
  // A text that could not be read in full must not pass for the file's
  // contents: saved back, it would replace them.
  const bool complete = (littleEndian || bigEndian) ? LoadUTF16(*file, littleEndian ? 1 : 0, &loaded)
                                                    : LoadUTF8(*file, &loaded);
  file->Close();
  if (!complete) return false;
  *text.Assign() = loaded.detach();
  return true;
}

VDKString LoadUTF8TextFile(VOSIO* stream) {
  VOSPtr<VOSString> text;
  LoadUTF8(*stream, &text);
  return Holding(std::move(text));
}

VDKString VDKLoadUTF16TextFile(VOSIO* stream, unsigned long littleEndian) {
  VOSPtr<VOSString> text;
  LoadUTF16(*stream, littleEndian ? 1 : 0, &text);
  return Holding(std::move(text));
}

bool VDKCopyIO(VOSIO* source, VOSIO* destination, unsigned char* cancel,
               VDKCopyIOCallback* callback) {
  if (!source || !destination) return false;
  std::uint32_t start = 0;
  destination->GetPosition(&start);
  std::uint32_t total = 0;
  std::array<unsigned char, kCopyChunkBytes> chunk;
  for (;;) {
    if (cancel && *cancel) return false;
    std::uint32_t read = 0;
    if (!source->Read(chunk.data(), 1, kCopyChunkBytes, &read)) {
      if (source->GetState() == VOS_IO_STATE_END) return true;
      destination->SetPosition(start);
      return false;
    }
    if (read == 0) return true;  // nothing left; a zero-byte write could only fail
    std::uint32_t written = 0;
    const bool wrote = destination->Write(chunk.data(), 1, read, &written);
    if (wrote && callback) {
      total += written;
      callback->OnProgress(total);
    }
    if (!wrote || written < read) {
      destination->SetPosition(start);
      return false;
    }
    if (read < kCopyChunkBytes) return true;
  }
}

namespace {

// The identifier with its three integer fields passed through the system's
// conversions; its eight bytes stay as they are.
VOSGUID ConvertFields(const VOSGUID& guid, uint32_t (VOSSystem::*convert32)(uint32_t),
                      uint16_t (VOSSystem::*convert16)(uint16_t)) {
  VOSSystem& system = *g_oSystem;
  VOSGUID converted = guid;
  converted.data1 = (system.*convert32)(guid.data1);
  converted.data2 = (system.*convert16)(guid.data2);
  converted.data3 = (system.*convert16)(guid.data3);
  return converted;
}

}  // namespace

VOSGUID VDKLittleEndianToNative(const VOSGUID& guid) {
  return ConvertFields(guid, &VOSSystem::LittleEndianToNative32, &VOSSystem::LittleEndianToNative16);
}

VOSGUID VDKBigEndianToNative(const VOSGUID& guid) {
  return ConvertFields(guid, &VOSSystem::BigEndianToNative32, &VOSSystem::BigEndianToNative16);
}

VOSGUID VDKNativeToLittleEndian(const VOSGUID& guid) {
  return ConvertFields(guid, &VOSSystem::NativeToLittleEndian32, &VOSSystem::NativeToLittleEndian16);
}

// Host order to big-endian is the same byte exchange as big-endian to host.
VOSGUID VDKNativeToBigEndian(const VOSGUID& guid) { return VDKBigEndianToNative(guid); }
