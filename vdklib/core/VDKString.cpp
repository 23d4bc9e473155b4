#include "vdklib/core/VDKString.h"

#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/core/VDKObject.h"

namespace {

// The source path and the line numbers that the cutting errors name. They are
// part of the messages callers may match on, so they are fixed here rather
// than taken from wherever the throwing code happens to stand.
constexpr const char* kSourcePath = "vdklib/VDKString";
constexpr int kGetLeftErrorLine = 419;
constexpr int kGetRightErrorLine = 426;
constexpr int kGetLeftFromErrorLine = 433;
constexpr int kGetRightFromErrorLine = 440;
constexpr const char* kGetLeftTooShort = "Insufficient string length for GetLeft operation. String: ";
constexpr const char* kGetRightTooShort = "Insufficient string length for GetRight operation. String: ";

constexpr size_t kFormatSmallBuffer = 1024;
constexpr size_t kFormatLargeBuffer = 4096;
constexpr size_t kDoubleBuffer = 64;
constexpr size_t kIntegerBuffer = 32;

// The text of a made string, with the length the runtime reports.
std::wstring_view TextOf(const VDKString& string) {
  return {string.GetCharArray(), static_cast<size_t>(string.GetLength())};
}

// Finds the occurrences of a pattern from left to right in time linear in the
// text scanned plus the pattern (Knuth-Morris-Pratt, jumping with wmemchr to
// the next candidate first character while no partial match is pending).
class PatternFinder {
 public:
  explicit PatternFinder(std::wstring_view pattern) : pattern_(pattern), fallback_(pattern.size(), 0) {
    size_t matched = 0;
    for (size_t i = 1; i < pattern_.size(); ++i) {
      while (matched > 0 && pattern_[i] != pattern_[matched]) matched = fallback_[matched - 1];
      if (pattern_[i] == pattern_[matched]) ++matched;
      fallback_[i] = matched;
    }
  }

  // Index of the first occurrence starting at or after `from`, or npos.
  size_t FindIn(std::wstring_view text, size_t from) const {
    const size_t patternSize = pattern_.size();
    size_t matched = 0;
    size_t i = from;
    while (i < text.size()) {
      if (matched == 0) {
        const wchar_t* next = std::wmemchr(text.data() + i, pattern_[0], text.size() - i);
        if (next == nullptr) return std::wstring_view::npos;
        i = static_cast<size_t>(next - text.data()) + 1;
        matched = 1;
      } else if (text[i] == pattern_[matched]) {
        ++i;
        ++matched;
      } else {
        matched = fallback_[matched - 1];
        continue;
      }
      if (matched == patternSize) return i - patternSize;
    }
    return std::wstring_view::npos;
  }

 private:
  std::wstring_view pattern_;
  std::vector<size_t> fallback_;  // longest proper border of pattern_[0..i]
};

bool IsTrimmedWhiteSpace(wchar_t ch) {
  const auto unit = static_cast<std::uint32_t>(ch);
  if (unit <= 0x7F) return unit == L' ' || (unit >= L'\t' && unit <= L'\r');
  return std::iswspace(static_cast<wint_t>(ch)) != 0;
}

// Runs a two-pass conversion from UTF-8/16/32 into a new runtime string held in
// `field`. A null source or one that converts to no character leaves it null.
template <class Unit, class Convert>
void ConstructConverted(VOSPtr<VOSString>& field, const Unit* source, Convert convert) {
  if (source == nullptr) return;
  const long count = convert(nullptr, source);
  if (count <= 0) return;
  auto buffer = std::make_unique_for_overwrite<wchar_t[]>(static_cast<size_t>(count) + 1);
  convert(buffer.get(), source);
  buffer[static_cast<size_t>(count)] = L'\0';
  g_oObjectFactory->CreateStringFromChars(buffer.get(), field.put());
}

// `lead` is the message's first piece, which names the operation.
[[noreturn]] void ThrowTooShort(const char* lead, const VDKString& string, long count, int line) {
  throw VDKString(lead) + string.GetCharArray() + " requested count: " + count + "\n" + kSourcePath + " " + line;
}

[[noreturn]] void ThrowMissingSeparator(const VDKString& string, const VDKString& separator, int line) {
  throw VDKString("String: ") + string.GetCharArray() + " does not contain: " + separator.GetCharArray() + "\n" +
      kSourcePath + " " + line;
}

}  // namespace

// ---- Construction and lifetime -------------------------------------------------

// A string's Copy is a string of the same kind, so the VOSObject it hands out
// is a VOSString.
VDKString::VDKString(const VOSString* string) {
  if (string == nullptr) return;
  VOSObject* duplicate = nullptr;
  string->Copy(&duplicate);
  string_.attach(static_cast<VOSString*>(duplicate));
}

VDKString::VDKString(const VDKString& other) {
  other.Verify();
  VOSObject* duplicate = nullptr;
  other.string_->Copy(&duplicate);
  string_.attach(static_cast<VOSString*>(duplicate));
}

VDKString::VDKString(const wchar_t* text) {
  if (text != nullptr) g_oObjectFactory->CreateStringFromChars(text, string_.put());
}

VDKString::VDKString(wchar_t ch) {
  g_oObjectFactory->CreateString(string_.put());
  string_->Set(ch);
}

VDKString::VDKString(const char* text) : VDKString(reinterpret_cast<const unsigned char*>(text)) {}

VDKString::VDKString(const unsigned char* text) {
  ConstructConverted(string_, text,
                     [](wchar_t* out, const unsigned char* in) { return g_oSystem->ConvertFromUTF8(out, in); });
}

VDKString::VDKString(const unsigned short* text) {
  ConstructConverted(string_, text, [](wchar_t* out, const unsigned short* in) {
    return g_oSystem->ConvertFromUTF16(out, in, VOS_BYTE_ORDER_NATIVE);
  });
}

VDKString::VDKString(const std::uint32_t* text) {
  ConstructConverted(string_, text, [](wchar_t* out, const std::uint32_t* in) {
    return g_oSystem->ConvertFromUTF32(out, in, VOS_BYTE_ORDER_NATIVE);
  });
}

VDKString::~VDKString() = default;

VOSString** VDKString::Assign() {
  string_.reset();
  return string_.put();
}

void VDKString::Verify() const {
  if (!string_) g_oObjectFactory->CreateString(string_.put());
}

// ---- Forwarded operations --------------------------------------------------------

long VDKString::GetLength() const {
  Verify();
  return string_->GetLength();
}

bool VDKString::IsEmpty() const {
  Verify();
  return string_->IsEmpty();
}

void VDKString::Empty() {
  Verify();
  string_->Empty();
}

wchar_t VDKString::GetAt(long index) const {
  Verify();
  return string_->GetAt(index);
}

void VDKString::SetAt(long index, wchar_t ch) {
  Verify();
  string_->SetAt(index, ch);
}

const wchar_t* VDKString::GetCharArray() const {
  Verify();
  return string_->GetCharArray();
}

long VDKString::Find(wchar_t ch, long start) const {
  Verify();
  return string_->Find(ch, start);
}

long VDKString::Find(const wchar_t* text, long start) const {
  Verify();
  return string_->Find(text, start);
}

long VDKString::ReverseFind(wchar_t ch, long start) const {
  Verify();
  return string_->ReverseFind(ch, start);
}

long VDKString::ReverseFind(const wchar_t* text, long start) const {
  Verify();
  return string_->ReverseFind(text, start);
}

// ---- Pieces, formatting and case ---------------------------------------------------

VDKString VDKString::SubString(long start, long count) const {
  Verify();
  VOSPtr<VOSString> piece;
  if (!string_->SubString(start, count, piece.put()) || !piece) return VDKString();
  // The piece is copied into a string of the kit's own making.
  VDKString local;
  if (const wchar_t* text = piece->GetCharArray()) g_oObjectFactory->CreateStringFromChars(text, local.Assign());
  return local;
}

void VDKString::Format(const wchar_t* format, ...) {
  Verify();
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  va_copy(again, arguments);
  // vswprintf gives -1 when the output does not fit: one retry in a larger buffer.
  wchar_t firstTry[kFormatSmallBuffer];
  if (std::vswprintf(firstTry, kFormatSmallBuffer, format, arguments) >= 0) {
    string_->Set(firstTry);
  } else {
    wchar_t secondTry[kFormatLargeBuffer];
    if (std::vswprintf(secondTry, kFormatLargeBuffer, format, again) >= 0) string_->Set(secondTry);
  }
  va_end(again);
  va_end(arguments);
}

void VDKString::MakeLowerCase() {
  const long length = GetLength();
  for (long i = 0; i < length; ++i) SetAt(i, static_cast<wchar_t>(std::towlower(static_cast<wint_t>(GetAt(i)))));
}

void VDKString::MakeUpperCase() {
  const long length = GetLength();
  for (long i = 0; i < length; ++i) SetAt(i, static_cast<wchar_t>(std::towupper(static_cast<wint_t>(GetAt(i)))));
}

VDKString VDKString::GetLowerCase() const {
  VDKString copy(*this);
  copy.MakeLowerCase();
  return copy;
}

VDKString VDKString::GetUpperCase() const {
  VDKString copy(*this);
  copy.MakeUpperCase();
  return copy;
}

// ---- Assignment and comparison --------------------------------------------------------

VDKString& VDKString::operator=(const VDKString& other) {
  if (&other != this) {
    Verify();
    string_->Set(other.GetCharArray());
  }
  return *this;
}

bool VDKString::operator==(const VDKString& other) const {
  Verify();
  return string_->IsEqual(other.GetCharArray());
}

bool VDKString::operator!=(const VDKString& other) const {
  Verify();
  return string_->IsNotEqual(other.GetCharArray());
}

bool VDKString::operator==(const char* text) const {
  const VDKString other(text);
  Verify();
  return string_->IsEqual(other.GetCharArray());
}

wchar_t VDKString::operator[](long index) const { return GetCharArray()[index]; }

// ---- Tests --------------------------------------------------------------------------------

bool VDKString::Contains(wchar_t ch) const { return Find(ch, 0) >= 0; }

bool VDKString::Contains(const VDKString& text) const { return Find(text.GetCharArray(), 0) >= 0; }

bool VDKString::StartsWith(const VDKString& text) const { return Find(text.GetCharArray(), 0) == 0; }

bool VDKString::EndsWith(const VDKString& text) const {
  const long position = ReverseFind(text.GetCharArray(), -1);
  return position >= 0 && GetLength() - text.GetLength() == position;
}

// ---- In-place operations ----------------------------------------------------------------

VDKString& VDKString::Reverse() {
  const std::wstring_view text = TextOf(*this);
  const std::wstring reversed(text.rbegin(), text.rend());
  string_->Set(reversed.c_str());
  return *this;
}

VDKString& VDKString::TrimFront() {
  const std::wstring_view text = TextOf(*this);
  size_t first = 0;
  while (first < text.size() && IsTrimmedWhiteSpace(text[first])) ++first;
  const long length = static_cast<long>(text.size());
  *this = SubString(static_cast<long>(first), length - static_cast<long>(first));
  return *this;
}

VDKString& VDKString::TrimBack() {
  const std::wstring_view text = TextOf(*this);
  size_t kept = text.size();
  while (kept > 0 && IsTrimmedWhiteSpace(text[kept - 1])) --kept;
  *this = SubString(0, static_cast<long>(kept));
  return *this;
}

VDKString& VDKString::Trim() {
  TrimFront();
  return TrimBack();
}

// One left-to-right pass: each occurrence found is replaced and the search goes
// on after it, so replaced text is never searched again. This gives the same
// text as replacing the first occurrence and then the rest of the string after
// it, without recursion and in linear time.
VDKString& VDKString::Replace(const VDKString& find, const VDKString& replacement) {
  const std::wstring_view pattern(find.GetCharArray());
  if (pattern.empty()) return *this;
  const std::wstring_view text = TextOf(*this);
  const PatternFinder finder(pattern);
  size_t match = finder.FindIn(text, 0);
  if (match == std::wstring_view::npos) return *this;

  const std::wstring_view inserted(replacement.GetCharArray());
  std::wstring result;
  result.reserve(text.size());  // exact when the two texts are as long; spares most regrowth otherwise
  size_t copied = 0;
  while (match != std::wstring_view::npos) {
    result.append(text.substr(copied, match - copied));
    result.append(inserted);
    copied = match + pattern.size();
    match = finder.FindIn(text, copied);
  }
  result.append(text.substr(copied));
  string_->Set(result.c_str());
  return *this;
}

VDKString& VDKString::Remove(wchar_t ch) { return Replace(VDKString(ch), VDKString(L"")); }

VDKString& VDKString::RemoveWhiteSpace() { return Remove(L' ').Remove(L'\t').Remove(L'\n').Remove(L'\r'); }

// ---- Copies and cutting ----------------------------------------------------------------------

VDKString VDKString::Clone() const { return VDKString(*this); }

VDKString VDKString::GetLeft(long count) const {
  if (GetLength() < count) ThrowTooShort(kGetLeftTooShort, *this, count, kGetLeftErrorLine);
  return SubString(0, count);
}

VDKString VDKString::GetRight(long count) const {
  const long length = GetLength();
  if (length < count) ThrowTooShort(kGetRightTooShort, *this, count, kGetRightErrorLine);
  return SubString(length - count, count);
}

VDKString VDKString::GetLeftFrom(VDKString separator) const {
  const long position = Find(separator.GetCharArray(), 0);
  if (position < 0) ThrowMissingSeparator(*this, separator, kGetLeftFromErrorLine);
  return GetLeft(position);
}

VDKString VDKString::GetRightFrom(VDKString separator) const {
  const long position = Find(separator.GetCharArray(), 0);
  if (position < 0) ThrowMissingSeparator(*this, separator, kGetRightFromErrorLine);
  return GetRight(GetLength() - position - separator.GetLength());
}

// One pass over the text: each token is copied once into a reused buffer
// that gives it its terminator, and from there into the element's own
// runtime string, made in place inside the element; the rest of the string
// is never copied again.
bool VDKString::GetTokens(wchar_t separator, VDKStringArray& tokens, unsigned char skipEmpty) const {
  tokens.RemoveAll();
  VOSArray* array = tokens.GetArray();
  std::wstring token;
  const auto deliver = [&](std::wstring_view text) {
    token.assign(text);
    auto* element = new VDKObject<VDKString>(std::in_place, token.c_str());
    array->Add(element);
    element->Release();  // the array holds the only reference now
  };

  const std::wstring_view text = TextOf(*this);
  size_t start = 0;
  while (const wchar_t* next = std::wmemchr(text.data() + start, separator, text.size() - start)) {
    const size_t end = static_cast<size_t>(next - text.data());
    if (end > start || !skipEmpty) deliver(text.substr(start, end - start));
    start = end + 1;
  }
  // A remainder is delivered only when it is not empty, whatever skipEmpty says.
  if (start < text.size()) deliver(text.substr(start));
  return !tokens.IsEmpty();
}

// ---- Concatenation -------------------------------------------------------------------------------

VDKString operator+(const VDKString& left, const wchar_t* right) {
  VDKString result(left);
  result.Verify();
  result.string_->Append(right);
  return result;
}

VDKString operator+(const VDKString& left, char right) {
  // Widened as a signed byte, as the C type promotes it; never decoded as UTF-8.
  const wchar_t character[] = {static_cast<wchar_t>(static_cast<signed char>(right)), L'\0'};
  return left + character;
}

VDKString operator+(const VDKString& left, const char* right) { return left + VDKString(right).GetCharArray(); }

VDKString operator+(const char* left, const VDKString& right) {
  const wchar_t* rightText = right.GetCharArray();
  return VDKString(left) + rightText;
}

VDKString operator+(const VDKString& left, double right) {
  wchar_t number[kDoubleBuffer];
  std::swprintf(number, kDoubleBuffer, L"%.20g", right);
  return left + number;
}

VDKString operator+(const VDKString& left, long right) {
  wchar_t number[kIntegerBuffer];
  std::swprintf(number, kIntegerBuffer, L"%ld", right);
  return left + number;
}

VDKString operator+(const VDKString& left, int right) {
  wchar_t number[kIntegerBuffer];
  std::swprintf(number, kIntegerBuffer, L"%d", right);
  return left + number;
}

std::int32_t VDKCompareValues(const VDKString& self, const VDKString& other) {
  if (self == other) return 0;  // makes self's runtime string
  const VOSString& mine = *self.string_;
  const wchar_t* theirs = other.GetCharArray();
  if (!mine.IsGreaterThan(theirs)) return -1;
  // The order is that of self's text up to its first NUL. The whole text
  // orders the same way unless a NUL was set inside it; only then is a
  // string cut at that NUL needed.
  if (std::wcslen(mine.GetCharArray()) == static_cast<size_t>(mine.GetLength())) return 1;
  VOSPtr<VOSString> cut;
  g_oObjectFactory->CreateStringFromChars(mine.GetCharArray(), cut.put());
  return cut && cut->IsGreaterThan(theirs) ? 1 : -1;
}
