#include "vdklib/VDKTextFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/VOSPtr.h"
#include "vdklib/VDKEncoding.h"
#include "vdklib/VDKEnvironment.h"

namespace {

constexpr std::uint32_t kCopyChunkBytes = 8192;
constexpr std::uint32_t kUTF16ChunkUnits = 4096;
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
  std::uint32_t done = 0;
  if (!file.Write(&kByteOrderMark, sizeof kByteOrderMark, 1, &done) || done != 1) return false;
  const auto units = static_cast<std::size_t>(g_oSystem->ConvertToUTF16(nullptr, text, VOS_BYTE_ORDER_NATIVE));
  std::vector<VOSCHAR16> utf16(units + 1);
  g_oSystem->ConvertToUTF16(utf16.data(), text, VOS_BYTE_ORDER_NATIVE);
  return WriteAll(file, utf16.data(), sizeof(VOSCHAR16), units);
}

VOSPtr<VOSIO> MakeFileStream() {
  VOSPtr<VOSIO> stream;
  if (g_oIOFactory) g_oIOFactory->CreateIO(stream.put());
  return stream;
}

// Wide text grown chunk by chunk without zero-filling, so a large file costs
// one allocation when its size is known up front.
class WideTextBuilder {
 public:
  explicit WideTextBuilder(std::size_t capacityHint) { Reserve(capacityHint); }

  // Appends the decoded form of zero-terminated UTF-16 units.
  void AppendUTF16(const VOSCHAR16* units) {
    const auto count = static_cast<std::size_t>(g_oSystem->ConvertFromUTF16(nullptr, units, VOS_BYTE_ORDER_NATIVE));
    if (count == 0) return;
    Reserve(size_ + count + 1);
    g_oSystem->ConvertFromUTF16(text_.get() + size_, units, VOS_BYTE_ORDER_NATIVE);
    size_ += count;
  }

  VDKString Finish() const {
    if (size_ == 0) return VDKString();
    text_[size_] = 0;
    return VDKString(text_.get());
  }

 private:
  void Reserve(std::size_t needed) {
    if (needed <= capacity_) return;
    const std::size_t capacity = std::max(needed, capacity_ * 2);
    std::unique_ptr<VOSCHAR[]> grown(new VOSCHAR[capacity]);
    if (size_ > 0) std::memcpy(grown.get(), text_.get(), size_ * sizeof(VOSCHAR));
    text_ = std::move(grown);
    capacity_ = capacity;
  }

  std::unique_ptr<VOSCHAR[]> text_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Every unit left in the stream decodes to at most one character.
std::size_t RemainingUnits(VOSIO& stream) {
  std::uint32_t size = 0;
  std::uint32_t position = 0;
  if (!stream.GetSize(&size)) return 0;
  stream.GetPosition(&position);
  return position < size ? (size - position) / 2 : 0;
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
  const VDKString loaded = (littleEndian || bigEndian)
                               ? VDKLoadUTF16TextFile(file.get(), littleEndian ? 1 : 0)
                               : LoadUTF8TextFile(file.get());
  text = loaded;
  file->Close();
  return true;
}

VDKString LoadUTF8TextFile(VOSIO* stream) {
  stream->SetPosition(0);
  std::uint32_t size = 0;
  if (!stream->GetSize(&size) || size == 0) return VDKString();
  // Only the terminator needs clearing: anything short of a full read is dropped.
  std::unique_ptr<unsigned char[]> bytes(new unsigned char[std::size_t{size} + 1]);
  bytes[size] = 0;
  std::uint32_t read = 0;
  if (!stream->Read(bytes.get(), 1, size, &read) || read != size) return VDKString();
  return VDKString(bytes.get());
}

VDKString VDKLoadUTF16TextFile(VOSIO* stream, unsigned long littleEndian) {
  VOSPtr<VOSIO> units;
  g_oIOFactory->CreateEndianIO(stream, littleEndian ? 1 : 0, units.put());
  WideTextBuilder text(RemainingUnits(*stream) + 1);
  // One unit in front for a high surrogate carried over from the last chunk,
  // one behind for the terminator.
  std::array<VOSCHAR16, 1 + kUTF16ChunkUnits + 1> buffer{};
  std::size_t carried = 0;
  for (;;) {
    std::uint32_t read = 0;
    if (!units->Read(buffer.data() + carried, sizeof(VOSCHAR16), kUTF16ChunkUnits, &read) ||
        read == 0)
      break;
    const std::size_t end = carried + read;
    // A high surrogate at the end waits for its low half at the start of the next chunk.
    carried = IsHighSurrogate(buffer[end - 1]) ? 1 : 0;
    const VOSCHAR16 held = buffer[end - carried];
    buffer[end - carried] = 0;
    text.AppendUTF16(buffer.data());
    if (carried) buffer[0] = held;
  }
  if (carried) {  // the file ends in an unpaired high surrogate
    buffer[1] = 0;
    text.AppendUTF16(buffer.data());
  }
  return text.Finish();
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

VOSGUID VDKLittleEndianToNative(const VOSGUID& guid) {
  VOSGUID converted = guid;
  converted.data1 = g_oSystem->LittleEndianToNative32(guid.data1);
  converted.data2 = g_oSystem->LittleEndianToNative16(guid.data2);
  converted.data3 = g_oSystem->LittleEndianToNative16(guid.data3);
  return converted;
}

VOSGUID VDKBigEndianToNative(const VOSGUID& guid) {
  VOSGUID converted = guid;
  converted.data1 = g_oSystem->BigEndianToNative32(guid.data1);
  converted.data2 = g_oSystem->BigEndianToNative16(guid.data2);
  converted.data3 = g_oSystem->BigEndianToNative16(guid.data3);
  return converted;
}

VOSGUID VDKNativeToLittleEndian(const VOSGUID& guid) {
  VOSGUID converted = guid;
  converted.data1 = g_oSystem->NativeToLittleEndian32(guid.data1);
  converted.data2 = g_oSystem->NativeToLittleEndian16(guid.data2);
  converted.data3 = g_oSystem->NativeToLittleEndian16(guid.data3);
  return converted;
}

// Host order to big-endian is the same byte exchange as big-endian to host.
VOSGUID VDKNativeToBigEndian(const VOSGUID& guid) { return VDKBigEndianToNative(guid); }
