// The runtime's wide string. A short text lies in the same heap block as the
// object, so most strings cost a single allocation; a long text, or one that
// outgrows that room, has a buffer of its own, whose address then takes the
// room's place.
#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "runtime/local/LocalObject.h"
#include "runtime/local/LocalObjects.h"

namespace vos_local {

// 5D0E5C31-6B3C-4C55-9D5E-2F3A8E21C7A4
const VOSGUID kStringType = {
    0x5D0E5C31, 0x6B3C, 0x4C55, {0x9D, 0x5E, 0x2F, 0x3A, 0x8E, 0x21, 0xC7, 0xA4}};

namespace {

// Code point order; a prefix orders first. wchar_t is signed here, so the
// units are compared as unsigned values.
int32_t CompareCodePoints(std::wstring_view a, std::wstring_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const auto x = static_cast<uint32_t>(a[i]);
    const auto y = static_cast<uint32_t>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return ThreeWay(a.size(), b.size());
}

class LocalString final : public RefCounted<VOSString> {
 public:
  // A string holding `text`; a short one is kept in the object's block.
  static LocalString* Make(std::wstring_view text) {
    const size_t inlineRoom = text.size() <= kMostInlineCharacters ? text.size() : 0;
    auto* made = new (InlineRoom{inlineRoom}) LocalString(inlineRoom);
    made->Assign(text);
    return made;
  }

  ~LocalString() override {
    if (OnHeap()) delete[] Heap().text;
  }

  // The block came from the sized operator new below; the unsized release
  // matches it whatever room the block had.
  static void operator delete(void* block) { ::operator delete(block); }

  bool Copy(VOSObject** out) const override { return HandOut<VOSObject>(NewString(View()), out); }

  int32_t Compare(const VOSObject* other) const override {
    if (other == this) return 0;
    if (!other) return 1;
    if (*other->GetType() != kStringType) return CompareByAddress(this, other);
    return CompareCodePoints(View(), static_cast<const LocalString*>(other)->View());
  }

  const VOSGUID* GetType() const override { return &kStringType; }

  long GetLength() const override { return static_cast<long>(length_); }
  bool IsEmpty() const override { return length_ == 0; }
  void Empty() override { SetLength(0); }

  VOSCHAR GetAt(long index) const override { return InRange(index) ? Text()[Index(index)] : 0; }
  void SetAt(long index, VOSCHAR ch) override {
    if (InRange(index)) Text()[Index(index)] = ch;
  }

  const VOSCHAR* GetCharArray() const override { return Text(); }
  void Set(VOSCHAR ch) override { Assign(std::wstring_view(&ch, 1)); }
  void Set(const VOSCHAR* text) override { Assign(ViewOf(text)); }
  void Append(VOSCHAR ch) override { Append(std::wstring_view(&ch, 1)); }
  void Append(const VOSCHAR* text) override { Append(ViewOf(text)); }

  bool IsEqual(const VOSCHAR* text) const override { return CompareWith(text) == 0; }
  bool IsNotEqual(const VOSCHAR* text) const override { return CompareWith(text) != 0; }
  bool IsLessThan(const VOSCHAR* text) const override { return CompareWith(text) < 0; }
  bool IsGreaterThan(const VOSCHAR* text) const override { return CompareWith(text) > 0; }
  bool IsLessOrEqual(const VOSCHAR* text) const override { return CompareWith(text) <= 0; }
  bool IsGreaterOrEqual(const VOSCHAR* text) const override { return CompareWith(text) >= 0; }

  bool SubString(long start, long count, VOSString** result) const override {
    if (!result) return false;
    *result = nullptr;
    if (start < 0 || start > GetLength() || count < 0) return false;
    return HandOut(NewString(View().substr(Index(start), Index(count))), result);
  }

  long Find(VOSCHAR ch, long start) const override { return Find(std::wstring_view(&ch, 1), start); }
  long Find(const VOSCHAR* text, long start) const override { return Find(ViewOf(text), start); }
  long ReverseFind(VOSCHAR ch, long start) const override {
    return ReverseFind(std::wstring_view(&ch, 1), start);
  }
  long ReverseFind(const VOSCHAR* text, long start) const override {
    return ReverseFind(ViewOf(text), start);
  }

  void Reserve(long capacity) override {
    if (capacity > 0 && Index(capacity) > Capacity()) MoveToBuffer(Index(capacity));
  }

 private:
  // Longer texts get a buffer of their own, so that a large text that grows
  // does not leave its first room unused in the block for the string's life.
  static constexpr size_t kMostInlineCharacters = 64;
  // Marks a string whose text lives in a heap buffer.
  static constexpr uint32_t kOnHeap = UINT32_MAX;

  // Where the text lives once it outgrew the block: kept in the block's
  // room, which the text no longer uses, so that inline strings (most of
  // them) carry no pointer of their own.
  struct HeapText {
    VOSCHAR* text;    // zero-terminated
    size_t capacity;  // characters it can hold besides the terminator
  };

  // The room, in characters besides the terminator, that a block carries
  // behind the object.
  struct InlineRoom {
    size_t characters;
  };

  static constexpr size_t RoomBytes(size_t characters) {
    return std::max((characters + 1) * sizeof(VOSCHAR), sizeof(HeapText));
  }

  static void* operator new(size_t objectSize, InlineRoom room) {
    return ::operator new(objectSize + RoomBytes(room.characters));
  }
  // Called only when the constructor throws, which it does not.
  static void operator delete(void* block, InlineRoom) { ::operator delete(block); }

  explicit LocalString(size_t inlineRoom) : inlineRoom_(static_cast<uint32_t>(inlineRoom)) {
    InlineText()[0] = 0;
  }

  unsigned char* Room() const {
    return reinterpret_cast<unsigned char*>(const_cast<LocalString*>(this)) + sizeof(LocalString);
  }
  VOSCHAR* InlineText() const { return reinterpret_cast<VOSCHAR*>(Room()); }
  HeapText& Heap() const { return *std::launder(reinterpret_cast<HeapText*>(Room())); }
  bool OnHeap() const { return inlineRoom_ == kOnHeap; }

  VOSCHAR* Text() const { return OnHeap() ? Heap().text : InlineText(); }
  size_t Capacity() const { return OnHeap() ? Heap().capacity : inlineRoom_; }
  std::wstring_view View() const { return {Text(), length_}; }

  void SetLength(size_t length) {
    length_ = length;
    Text()[length_] = 0;
  }

  // The text may lie inside this string's own text: it is then no longer
  // than the room, and the move copes with the overlap.
  void Assign(std::wstring_view text) {
    if (text.size() > Capacity()) {
      SetLength(0);  // the old text is not kept: nothing to carry over
      MoveToBuffer(text.size());
    }
    std::wmemmove(Text(), text.data(), text.size());
    SetLength(text.size());
  }

  // A text from inside this string is read from the new buffer once the
  // room grew: the old inline room then holds the buffer's address.
  void Append(std::wstring_view text) {
    const size_t length = length_ + text.size();
    if (length > Capacity()) {
      const VOSCHAR* own = Text();
      const bool fromItself =
          std::less_equal<>()(own, text.data()) && std::less<>()(text.data(), own + Capacity() + 1);
      const size_t offset = fromItself ? static_cast<size_t>(text.data() - own) : 0;
      MoveToBuffer(std::max(length, 2 * Capacity()));
      std::wmemcpy(Text() + length_, fromItself ? Text() + offset : text.data(), text.size());
    } else {
      std::wmemmove(Text() + length_, text.data(), text.size());
    }
    SetLength(length);
  }

  // Moves the text to a buffer of exactly `capacity` characters (besides the
  // terminator) and releases the previous one.
  void MoveToBuffer(size_t capacity) {
    auto buffer = std::make_unique_for_overwrite<VOSCHAR[]>(capacity + 1);
    std::wmemcpy(buffer.get(), Text(), length_ + 1);
    const std::unique_ptr<VOSCHAR[]> old(OnHeap() ? Heap().text : nullptr);
    new (Room()) HeapText{buffer.release(), capacity};
    inlineRoom_ = kOnHeap;
  }

  bool InRange(long index) const { return index >= 0 && index < GetLength(); }
  static size_t Index(long index) { return static_cast<size_t>(index); }
  int32_t CompareWith(const VOSCHAR* text) const { return CompareCodePoints(View(), ViewOf(text)); }

  long Find(std::wstring_view pattern, long start) const {
    if (start < 0) start = 0;
    if (start > GetLength()) return -1;
    const size_t at = View().find(pattern, Index(start));
    return at == std::wstring_view::npos ? -1 : static_cast<long>(at);
  }

  long ReverseFind(std::wstring_view pattern, long start) const {
    if (start < -1) return -1;
    const size_t from = (start == -1 || start >= GetLength()) ? std::wstring_view::npos : Index(start);
    const size_t at = View().rfind(pattern, from);
    return at == std::wstring_view::npos ? -1 : static_cast<long>(at);
  }

  // Fills the room the reference count leaves before the next 8-byte field,
  // so that the object is 24 bytes and a 10-character string's block 68.
  uint32_t inlineRoom_;  // characters the block's room holds besides the terminator, or kOnHeap
  size_t length_ = 0;
};

static_assert(sizeof(LocalString) == 24, "the count and the room share one 8-byte word");

}  // namespace

VOSString* NewString(std::wstring_view text) { return LocalString::Make(text); }

}  // namespace vos_local
