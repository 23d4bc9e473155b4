// The runtime's wide string. A short text lies in the same heap block as the
// object, so most strings cost a single allocation; a long text, or one that
// outgrows that room, has a buffer of its own.
#include <algorithm>
#include <cwchar>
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

  VOSCHAR GetAt(long index) const override { return InRange(index) ? text_[Index(index)] : 0; }
  void SetAt(long index, VOSCHAR ch) override {
    if (InRange(index)) text_[Index(index)] = ch;
  }

  const VOSCHAR* GetCharArray() const override { return text_; }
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
    if (capacity > 0 && Index(capacity) > capacity_) MoveToBuffer(Index(capacity));
  }

 private:
  // Longer texts get a buffer of their own, so that a large text that grows
  // does not leave its first room unused in the block for the string's life.
  static constexpr size_t kMostInlineCharacters = 64;

  // The room, in characters besides the terminator, that a block carries
  // behind the object.
  struct InlineRoom {
    size_t characters;
  };

  static void* operator new(size_t objectSize, InlineRoom room) {
    return ::operator new(objectSize + (room.characters + 1) * sizeof(VOSCHAR));
  }
  // Called only when the constructor throws, which it does not.
  static void operator delete(void* block, InlineRoom) { ::operator delete(block); }

  explicit LocalString(size_t inlineRoom) : text_(InlineText()), capacity_(inlineRoom) {
    text_[0] = 0;
  }

  VOSCHAR* InlineText() {
    return reinterpret_cast<VOSCHAR*>(reinterpret_cast<unsigned char*>(this) + sizeof(LocalString));
  }

  std::wstring_view View() const { return {text_, length_}; }

  void SetLength(size_t length) {
    length_ = length;
    text_[length_] = 0;
  }

  // The text may lie inside this string's own text: it is then no longer
  // than the room, and the move copes with the overlap.
  void Assign(std::wstring_view text) {
    if (text.size() > capacity_) {
      SetLength(0);  // the old text is not kept: nothing to carry over
      MoveToBuffer(text.size());
    }
    std::wmemmove(text_, text.data(), text.size());
    SetLength(text.size());
  }

  // A text from inside this string stays readable while the room grows:
  // the old buffer is released only after the copy.
  void Append(std::wstring_view text) {
    const size_t length = length_ + text.size();
    if (length > capacity_) {
      std::unique_ptr<VOSCHAR[]> old = Grow(std::max(length, 2 * capacity_));
      std::wmemcpy(text_ + length_, text.data(), text.size());
    } else {
      std::wmemmove(text_ + length_, text.data(), text.size());
    }
    SetLength(length);
  }

  // Moves the text to a buffer of exactly `capacity` characters (besides the
  // terminator) and releases the previous one.
  void MoveToBuffer(size_t capacity) { static_cast<void>(Grow(capacity)); }

  // As MoveToBuffer, but hands the previous heap buffer (if any) back to the
  // caller, who may still read from it.
  [[nodiscard]] std::unique_ptr<VOSCHAR[]> Grow(size_t capacity) {
    auto buffer = std::make_unique_for_overwrite<VOSCHAR[]>(capacity + 1);
    std::wmemcpy(buffer.get(), text_, length_ + 1);
    std::unique_ptr<VOSCHAR[]> old = std::exchange(heap_, std::move(buffer));
    text_ = heap_.get();
    capacity_ = capacity;
    return old;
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

  VOSCHAR* text_;                   // the inline room or heap_, zero-terminated
  size_t length_ = 0;
  size_t capacity_;                 // characters text_ can hold besides the terminator
  std::unique_ptr<VOSCHAR[]> heap_;  // the text once it outgrew the inline room
};

}  // namespace

VOSString* NewString(std::wstring_view text) { return LocalString::Make(text); }

}  // namespace vos_local
