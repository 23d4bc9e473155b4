// VDKString: the kit's string value type, and the kit's only exception type.
//
// A VDKString is a handle on one runtime string (VOSString). It is a value:
// every copy (copy constructor, operator=, passing by value, Clone) duplicates
// the text, so two handles never share a runtime string. A handle is made
// lazily: until an operation first needs it, the handle holds no runtime
// string and reads as the empty string. Every operation, const ones included,
// makes the runtime string first (Verify), so a VDKString must not be used from
// two threads at once.
//
// All text is wide (wchar_t, one UTF-32 unit per character); narrow text is
// UTF-8. Lengths, indices and search results are `long`; a negative search
// result means "not found". Indices are passed to the runtime string as they
// are; operator[] does not check its index.
//
// Errors: GetLeft, GetRight, GetLeftFrom and GetRightFrom throw a VDKString
// whose text is the message; RunUnitTests throws one on the first failed check.
// Every message ends with a line feed, "vdklib/VDKString", a space and a line
// number, e.g. VDKString("abc").GetLeft(5) throws
//   "Insufficient string length for GetLeft operation. String: abc requested count: 5\n"
//   "vdklib/VDKString 419"
//
// The kit's environment must be set up (VDKSetupEnvironment): strings are made
// with g_oObjectFactory and converted with g_oSystem.
#pragma once

#include <cstdint>

#include "runtime/VOSPtr.h"
#include "runtime/VOSString.h"

template <class T>
class VDKObjectHandler;
template <class T, class Handler>
class VDKArray;

class VDKString;
// The runtime array of strings that GetTokens fills.
using VDKStringArray = VDKArray<VDKString, VDKObjectHandler<VDKString>>;

class VDKString {
 public:
  // ---- Construction and lifetime -------------------------------------------
  // No constructor makes an empty runtime string eagerly: a default handle, a
  // null text and a text that converts to no character leave the handle unmade.

  VDKString() noexcept = default;
  // An independent duplicate of the runtime string (its Copy); the given
  // string's reference count is untouched. Null gives an unmade handle.
  VDKString(const VOSString* string);
  // Duplicates other's text into a runtime string of this handle's own.
  VDKString(const VDKString& other);
  // A copy of the wide text; an empty text makes an empty runtime string.
  VDKString(const wchar_t* text);
  // A one-character string, so a character can stand for a VDKString.
  VDKString(wchar_t ch);
  // UTF-8 text.
  VDKString(const char* text);
  VDKString(const unsigned char* text);
  // UTF-16 text in the machine's byte order.
  VDKString(const unsigned short* text);
  // UTF-32 text in the machine's byte order, given as 32-bit units (wide text
  // can be passed as it is).
  VDKString(const std::uint32_t* text);
  ~VDKString();

  // Releases the held runtime string and returns the address of the empty
  // field, for a runtime call that creates a string into this handle.
  VOSString** Assign();
  // Makes the runtime string if the handle has none yet.
  void Verify() const;

  // ---- Forwarded to the runtime string ---------------------------------------
  long GetLength() const;
  bool IsEmpty() const;
  void Empty();
  wchar_t GetAt(long index) const;
  void SetAt(long index, wchar_t ch);
  // The string's own NUL-terminated text; valid until this string next changes.
  const wchar_t* GetCharArray() const;
  // First occurrence at or after start; negative when absent.
  long Find(wchar_t ch, long start) const;
  long Find(const wchar_t* text, long start) const;
  // Last occurrence, searching backwards from start (-1: from the end);
  // negative when absent. For a text, the index of its first character.
  long ReverseFind(wchar_t ch, long start) const;
  long ReverseFind(const wchar_t* text, long start) const;

  // ---- Pieces, formatting and case -------------------------------------------
  // At most count characters from start (a count past the end stops at the
  // end); empty when the runtime cannot cut the piece.
  VDKString SubString(long start, long count) const;
  // Replaces the text by the formatted text (vswprintf). Output of 4,096
  // characters or more, or output that cannot be formatted, leaves the text as
  // it was (an unmade handle becomes an empty string).
  void Format(const wchar_t* format, ...);
  // Character by character through towlower/towupper in the current locale;
  // the length never changes.
  void MakeLowerCase();
  void MakeUpperCase();
  VDKString GetLowerCase() const;
  VDKString GetUpperCase() const;

  // ---- Assignment and comparison ----------------------------------------------
  // Copies other's text into this handle's own runtime string.
  VDKString& operator=(const VDKString& other);
  bool operator==(const VDKString& other) const;
  bool operator!=(const VDKString& other) const;
  // A null or empty UTF-8 text compares as the empty string.
  bool operator==(const char* text) const;
  // The character at index, unchecked: index must lie in 0 .. length - 1.
  wchar_t operator[](long index) const;

  // ---- Tests -------------------------------------------------------------------
  bool Contains(wchar_t ch) const;
  bool Contains(const VDKString& text) const;
  // True when the first occurrence of text is at index 0; a string starts with
  // itself.
  bool StartsWith(const VDKString& text) const;
  // True when the last occurrence of text ends at the end: "abcdgefg" ends
  // with "g" although "g" also occurs earlier.
  bool EndsWith(const VDKString& text) const;

  // ---- In-place operations (change this string, return it for chaining) -------
  // "12345" -> "54321"; "" stays "".
  VDKString& Reverse();
  // White space: up to U+007F space, tab, line feed, vertical tab, form feed
  // and carriage return; above it, what iswspace says in the current locale.
  VDKString& TrimFront();
  VDKString& TrimBack();
  VDKString& Trim();
  // Every occurrence of find, left to right without overlap, replaced by
  // replacement; the inserted text is never searched again. An empty or absent
  // find leaves the string unchanged. Linear in the length of the string.
  //   "123123".Replace("23", "x")   -> "1x1x"
  //   "aaaa".Replace("aa", "a")     -> "aa"   (no rescanning of the result)
  //   "123123".Replace("123", "123") -> "123123"
  VDKString& Replace(const VDKString& find, const VDKString& replacement);
  // Every occurrence of the character removed.
  VDKString& Remove(wchar_t ch);
  // Every space, tab, line feed and carriage return removed (vertical tab and
  // form feed stay).
  VDKString& RemoveWhiteSpace();

  // ---- Copies and cutting (this string never changes) -------------------------
  // An independent copy, as the copy constructor.
  VDKString Clone() const;
  // The first / last count characters; throws when the string is shorter.
  // "abcde".GetLeft(2) -> "ab", .GetRight(2) -> "de", .GetLeft(0) -> "".
  VDKString GetLeft(long count) const;
  VDKString GetRight(long count) const;
  // The part before / after the first occurrence of separator; throws when it
  // does not occur. "1234512345".GetLeftFrom("45") -> "123",
  // .GetRightFrom("34") -> "512345".
  VDKString GetLeftFrom(VDKString separator) const;
  VDKString GetRightFrom(VDKString separator) const;

  // Fills tokens (its earlier content is discarded) with the pieces between
  // separators, in order. With skipEmpty 0 an empty piece between two
  // separators, or before a leading one, is delivered as an empty token; a
  // trailing separator never gives a trailing empty token. Returns true when
  // at least one token was delivered. Linear in the length of the string.
  //   "a,,b" at ',' -> "a", "", "b" (skipEmpty 0) or "a", "b" (skipEmpty 1)
  //   ",a,"  at ',' -> "", "a" (skipEmpty 0) or "a" (skipEmpty 1)
  //   ""            -> no token, false
  bool GetTokens(wchar_t separator, VDKStringArray& tokens, unsigned char skipEmpty) const;

  // The class's self-check: 103 checks in a fixed order, each announced by a
  // trace through g_oDebug; throws "Failed assertion\nvdklib/VDKString <line>"
  // on the first check that does not hold. Needs the whole environment.
  static void RunUnitTests();

 private:
  friend VDKString operator+(const VDKString& left, const wchar_t* right);
  // Orders two strings through the runtime string itself, rather than
  // through a temporary copy of its text.
  friend std::int32_t VDKCompareValues(const VDKString& self, const VDKString& other);

  mutable VOSPtr<VOSString> string_;
};

// Value comparison of two strings for VDKObject<VDKString>::Compare (found
// there by argument-dependent lookup): -1, 0 or 1 in the runtime string's
// order of their texts.
std::int32_t VDKCompareValues(const VDKString& self, const VDKString& other);

// Concatenation: a new string, the left operand's text followed by the right
// operand's; neither operand changes.
VDKString operator+(const VDKString& left, const wchar_t* right);
// The byte is widened as a signed 8-bit value (0x80 and above become negative
// characters); it is not decoded as UTF-8.
VDKString operator+(const VDKString& left, char right);
VDKString operator+(const VDKString& left, const char* right);
VDKString operator+(const char* left, const VDKString& right);
// "%.20g": 4.5 -> "4.5", 0.1 -> "0.10000000000000000555".
VDKString operator+(const VDKString& left, double right);
// "%ld" and "%d".
VDKString operator+(const VDKString& left, long right);
VDKString operator+(const VDKString& left, int right);
