// The runtime's wide string: a std::wstring behind VOSString.
#include <algorithm>
#include <string>

#include "runtime/local/LocalObject.h"
#include "runtime/local/LocalObjects.h"

namespace vos_local {

// 5D0E5C31-6B3C-4C55-9D5E-2F3A8E21C7A4
const VOSGUID kStringType = {
    0x5D0E5C31, 0x6B3C, 0x4C55, {0x9D, 0x5E, 0x2F, 0x3A, 0x8E, 0x21, 0xC7, 0xA4}};

namespace {

std::wstring_view ViewOf(const VOSCHAR* text) {
  return text ? std::wstring_view(text) : std::wstring_view();
}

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
  explicit LocalString(std::wstring_view text) : text_(text) {}

  bool Copy(VOSObject** out) const override { return HandOut<VOSObject>(NewString(text_), out); }

  int32_t Compare(const VOSObject* other) const override {
    if (other == this) return 0;
    if (!other) return 1;
    if (*other->GetType() != kStringType) return CompareByAddress(this, other);
    return CompareCodePoints(text_, static_cast<const LocalString*>(other)->text_);
  }

  const VOSGUID* GetType() const override { return &kStringType; }

  long GetLength() const override { return static_cast<long>(text_.size()); }
  bool IsEmpty() const override { return text_.empty(); }
  void Empty() override { text_.clear(); }

  VOSCHAR GetAt(long index) const override { return InRange(index) ? text_[Index(index)] : 0; }
  void SetAt(long index, VOSCHAR ch) override {
    if (InRange(index)) text_[Index(index)] = ch;
  }

  const VOSCHAR* GetCharArray() const override { return text_.c_str(); }
  void Set(VOSCHAR ch) override { text_.assign(1, ch); }
  // Assigning from a view copes with a text that points into this string.
  void Set(const VOSCHAR* text) override { text_ = std::wstring(ViewOf(text)); }
  void Append(VOSCHAR ch) override { text_.push_back(ch); }
  void Append(const VOSCHAR* text) override { text_.append(std::wstring(ViewOf(text))); }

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
    return HandOut(NewString(std::wstring_view(text_).substr(Index(start), Index(count))), result);
  }

  long Find(VOSCHAR ch, long start) const override { return Find(std::wstring_view(&ch, 1), start); }
  long Find(const VOSCHAR* text, long start) const override { return Find(ViewOf(text), start); }
  long ReverseFind(VOSCHAR ch, long start) const override {
    return ReverseFind(std::wstring_view(&ch, 1), start);
  }
  long ReverseFind(const VOSCHAR* text, long start) const override {
    return ReverseFind(ViewOf(text), start);
  }

 private:
  bool InRange(long index) const { return index >= 0 && index < GetLength(); }
  static size_t Index(long index) { return static_cast<size_t>(index); }
  int32_t CompareWith(const VOSCHAR* text) const { return CompareCodePoints(text_, ViewOf(text)); }

  long Find(std::wstring_view pattern, long start) const {
    if (start < 0) start = 0;
    if (start > GetLength()) return -1;
    const size_t at = text_.find(pattern, Index(start));
    return at == std::wstring::npos ? -1 : static_cast<long>(at);
  }

  long ReverseFind(std::wstring_view pattern, long start) const {
    if (start < -1) return -1;
    const size_t from = (start == -1 || start >= GetLength()) ? std::wstring::npos : Index(start);
    const size_t at = text_.rfind(pattern, from);
    return at == std::wstring::npos ? -1 : static_cast<long>(at);
  }

  std::wstring text_;
};

}  // namespace

VOSString* NewString(std::wstring_view text) { return new LocalString(text); }

}  // namespace vos_local
