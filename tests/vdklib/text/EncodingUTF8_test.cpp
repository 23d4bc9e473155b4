// The UTF-16 and UTF-32 to UTF-8 encoders: the byte table, counting equals
// writing, failure answers, the writing pass staying inside count + 1 bytes,
// every encoder path against a plain reference (also at every block edge of
// the vector code), and ICU on valid text.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "vdklib/text/VDKEncoding.h"

// Names the path in test listings.
void PrintTo(INKEncoderPath path, std::ostream* out) { *out << (path == INKEncoderPath::kScalar ? "scalar" : "avx2"); }

namespace {

using Bytes = std::vector<unsigned char>;
using Text16 = std::vector<uint16_t>;
using Text32 = std::vector<uint32_t>;

// ---- A plain reference, written the slow way: one unit at a time, each
// sequence written from its end backwards, the whole output discarded on
// failure.
void AppendReverse(Bytes& out, uint32_t c) {
  static const unsigned char kMarks[] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
  const int count = c <= 0x7F ? 1 : c <= 0x7FF ? 2 : c <= 0xFFFF ? 3 : 4;
  unsigned char sequence[4];
  for (int k = count - 1; k > 0; --k, c >>= 6) sequence[k] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  sequence[0] = static_cast<unsigned char>(c | kMarks[count]);
  out.insert(out.end(), sequence, sequence + count);
}

// Empty optional-like answer: {false, {}} on failure.
struct Expected {
  bool ok;
  Bytes bytes;
};

Expected Reference16(const Text16& text) {
  Expected result{true, {}};
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == text.size()) return {false, {}};
      const uint32_t d = text[i + 1];
      if (d >= 0xDC00 && d <= 0xDFFF) {
        c = ((c - 0xD800) << 10) + (d - 0xDC00) + 0x10000;
        ++i;
      }
    }
    AppendReverse(result.bytes, c);
  }
  return result;
}

Expected Reference32(const Text32& text) {
  Expected result{true, {}};
  for (uint32_t c : text) {
    if (c >= 0x110000) return {false, {}};
    AppendReverse(result.bytes, c);
  }
  return result;
}

// ---- Running an encoder: the counting call, then the writing call into a
// buffer of count + 1 bytes followed by guard bytes that must stay untouched.
constexpr unsigned char kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;

struct Outcome {
  unsigned long counted;
  unsigned long written;
  Bytes bytes;           // the written bytes before the terminator
  bool terminated;       // a zero byte at destination[written]
  bool guardsIntact;     // nothing written past count + 1 bytes
};

template <class Encode>
Outcome EncodeWith(Encode encode) {
  Outcome outcome{};
  outcome.counted = encode(nullptr);
  Bytes buffer(outcome.counted + 1 + kGuardBytes, kGuard);
  outcome.written = encode(buffer.data());
  outcome.terminated = outcome.written <= outcome.counted && buffer[outcome.written] == 0;
  outcome.bytes.assign(buffer.begin(), buffer.begin() + static_cast<long>(std::min(outcome.written, outcome.counted)));
  outcome.guardsIntact = true;
  for (size_t k = outcome.counted + 1; k < buffer.size(); ++k) outcome.guardsIntact &= buffer[k] == kGuard;
  return outcome;
}

// Units are copied behind `offset` units of an aligned buffer so that the
// vector scans start at every position within their 32-byte blocks.
template <class Unit>
struct PlacedText {
  std::vector<Unit> storage;
  const Unit* units;
  PlacedText(const std::vector<Unit>& text, size_t offset) : storage(offset + text.size() + 1 + 64, 0x7777) {
    std::copy(text.begin(), text.end(), storage.begin() + static_cast<long>(offset));
    storage[offset + text.size()] = 0;
    units = storage.data() + offset;
  }
};

Outcome Encode16(const Text16& text, size_t offset = 0) {
  PlacedText<uint16_t> placed(text, offset);
  return EncodeWith([&](unsigned char* d) { return INKConvertVOSCHAR16ToVOSCHAR8(d, placed.units); });
}

Outcome Encode32(const Text32& text, size_t offset = 0) {
  PlacedText<uint32_t> placed(text, offset);
  return EncodeWith([&](unsigned char* d) { return INKConvertVOSCHAR32ToVOSCHAR8(d, placed.units); });
}

void ExpectOutcome(const Outcome& got, const Expected& want, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(got.counted, got.written) << "counting and writing disagree";
  EXPECT_TRUE(got.terminated);
  EXPECT_TRUE(got.guardsIntact) << "wrote past count + 1 bytes";
  if (want.ok) {
    EXPECT_EQ(got.written, want.bytes.size());
    EXPECT_EQ(got.bytes, want.bytes);
  } else {
    EXPECT_EQ(got.written, 0u) << "a failing text must give 0";
  }
}

// Every path the processor runs; the test restores the default after.
class EncoderPaths : public ::testing::TestWithParam<INKEncoderPath> {
 protected:
  void SetUp() override {
    saved_ = INKCurrentEncoderPath();
    if (!INKSelectEncoderPath(GetParam())) GTEST_SKIP() << "processor lacks this path";
  }
  void TearDown() override { INKSelectEncoderPath(saved_); }
  INKEncoderPath saved_{};
};

INSTANTIATE_TEST_SUITE_P(Encoders, EncoderPaths,
                         ::testing::Values(INKEncoderPath::kScalar, INKEncoderPath::kAvx2),
                         [](const ::testing::TestParamInfo<INKEncoderPath>& path) {
                           return path.param == INKEncoderPath::kScalar ? "Scalar" : "Avx2";
                         });

struct Row16 {
  const char* comment;
  Text16 units;
  bool ok;
  Bytes bytes;
};

const Row16 kRows16[] = {
    {"empty text", {}, true, {}},
    {"ASCII", {'a', 'b', 'c'}, true, {0x61, 0x62, 0x63}},
    {"last 1-byte value", {0x7F}, true, {0x7F}},
    {"first 2-byte value", {0x80}, true, {0xC2, 0x80}},
    {"e acute", {0xE9}, true, {0xC3, 0xA9}},
    {"last 2-byte value", {0x7FF}, true, {0xDF, 0xBF}},
    {"first 3-byte value", {0x800}, true, {0xE0, 0xA0, 0x80}},
    {"euro sign", {0x20AC}, true, {0xE2, 0x82, 0xAC}},
    {"last BMP value", {0xFFFF}, true, {0xEF, 0xBF, 0xBF}},
    {"pair: grinning face", {0xD83D, 0xDE00}, true, {0xF0, 0x9F, 0x98, 0x80}},
    {"first pair", {0xD800, 0xDC00}, true, {0xF0, 0x90, 0x80, 0x80}},
    {"last pair", {0xDBFF, 0xDFFF}, true, {0xF4, 0x8F, 0xBF, 0xBF}},
    {"unpaired high before a letter", {0xD800, 'a'}, true, {0xED, 0xA0, 0x80, 0x61}},
    {"unpaired low", {0xDC00, 'a'}, true, {0xED, 0xB0, 0x80, 0x61}},
    {"low then high: no pair", {0xDC00, 0xD800, 'a'}, true, {0xED, 0xB0, 0x80, 0xED, 0xA0, 0x80, 0x61}},
    {"high, then a pair", {0xD800, 0xD800, 0xDC00}, true, {0xED, 0xA0, 0x80, 0xF0, 0x90, 0x80, 0x80}},
    {"text ends in a high surrogate", {0xD800}, false, {}},
    {"valid text before a trailing high", {'a', 'b', 0xE9, 0xD83D, 0xDE00, 0xDBFF}, false, {}},
    {"two trailing highs", {0xD800, 0xD800}, false, {}},
    {"ends in an unpaired low: fine", {'a', 0xDFFF}, true, {0x61, 0xED, 0xBF, 0xBF}},
};

TEST_P(EncoderPaths, Utf16ByteTable) {
  // Each row alone, and inside a long text so that the vector code meets it:
  // 60 CJK units before, and 60 ASCII units after unless that would end the
  // failing trailing-surrogate cases.
  const Text16 before(60, 0x4E2D), after(60, 'x');
  const Bytes beforeBytes = Reference16(before).bytes;
  for (const Row16& row : kRows16) {
    ExpectOutcome(Encode16(row.units), {row.ok, row.bytes}, row.comment);
    Text16 wrapped = before;
    wrapped.insert(wrapped.end(), row.units.begin(), row.units.end());
    Bytes wrappedBytes = beforeBytes;
    wrappedBytes.insert(wrappedBytes.end(), row.bytes.begin(), row.bytes.end());
    if (row.ok) {
      wrapped.insert(wrapped.end(), after.begin(), after.end());
      wrappedBytes.insert(wrappedBytes.end(), after.begin(), after.end());
    }
    ExpectOutcome(Encode16(wrapped), {row.ok, wrappedBytes}, std::string(row.comment) + " (in a long text)");
  }
}

struct Row32 {
  const char* comment;
  Text32 units;
  bool ok;
  Bytes bytes;
};

const Row32 kRows32[] = {
    {"empty text", {}, true, {}},
    {"ASCII", {'a', 'b', 'c'}, true, {0x61, 0x62, 0x63}},
    {"e acute", {0xE9}, true, {0xC3, 0xA9}},
    {"last 2-byte value", {0x7FF}, true, {0xDF, 0xBF}},
    {"euro sign", {0x20AC}, true, {0xE2, 0x82, 0xAC}},
    {"last BMP value", {0xFFFF}, true, {0xEF, 0xBF, 0xBF}},
    {"first 4-byte value", {0x10000}, true, {0xF0, 0x90, 0x80, 0x80}},
    {"grinning face", {0x1F600}, true, {0xF0, 0x9F, 0x98, 0x80}},
    {"last code point", {0x10FFFF}, true, {0xF4, 0x8F, 0xBF, 0xBF}},
    {"surrogate values are plain 3-byte values", {0xD800, 0xDC00}, true, {0xED, 0xA0, 0x80, 0xED, 0xB0, 0x80}},
    {"0x110000 fails", {0x110000}, false, {}},
    {"0x110000 after valid text fails", {'a', 0x1F600, 0x110000}, false, {}},
    {"0x110000 before valid text fails", {0x110000, 'a', 'b'}, false, {}},
    {"top bit set fails", {'a', 0x80000000u}, false, {}},
    {"all bits set fails", {0xFFFFFFFFu, 'a'}, false, {}},
};

TEST_P(EncoderPaths, Utf32ByteTable) {
  const Text32 before(60, 0x4E2D), after(60, 0x1F600);
  for (const Row32& row : kRows32) {
    ExpectOutcome(Encode32(row.units), {row.ok, row.bytes}, row.comment);
    Text32 wrapped = before;
    wrapped.insert(wrapped.end(), row.units.begin(), row.units.end());
    wrapped.insert(wrapped.end(), after.begin(), after.end());
    ExpectOutcome(Encode32(wrapped), Reference32(wrapped), std::string(row.comment) + " (in a long text)");
  }
}

TEST_P(EncoderPaths, NativeToUtfEncodesWideText) {
  const wchar_t text[] = L"a\u00e9\u20ac\U0001F600";
  const Outcome got = EncodeWith([&](unsigned char* d) { return INKNativeToUTF(d, text); });
  ExpectOutcome(got, {true, {0x61, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}}, "wide text");
  const wchar_t tooLarge[] = {L'a', static_cast<wchar_t>(0x110000), 0};
  ExpectOutcome(EncodeWith([&](unsigned char* d) { return INKNativeToUTF(d, tooLarge); }), {false, {}}, "0x110000");
}

TEST_P(EncoderPaths, NullSourceCountsAsEmpty) {
  ExpectOutcome(EncodeWith([](unsigned char* d) { return INKConvertVOSCHAR16ToVOSCHAR8(d, nullptr); }), {true, {}}, "16");
  ExpectOutcome(EncodeWith([](unsigned char* d) { return INKConvertVOSCHAR32ToVOSCHAR8(d, nullptr); }), {true, {}}, "32");
  ExpectOutcome(EncodeWith([](unsigned char* d) { return INKNativeToUTF(d, nullptr); }), {true, {}}, "wide");
}

// ---- Random text: runs of one kind, so that the vector code sees both
// uniform blocks (its fast cases) and every mixture at every offset.
enum class Kind { kAscii, kTwoByte, kThreeByte, kPair, kLoneHigh, kLoneLow, kTooLarge };

uint32_t RandomValue(std::mt19937& rng, Kind kind) {
  auto in = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(rng); };
  switch (kind) {
    case Kind::kAscii: return in(1, 0x7F);
    case Kind::kTwoByte: return in(0x80, 0x7FF);
    case Kind::kThreeByte: {
      const uint32_t c = in(0x800, 0xFFFF - 0x800);
      return c >= 0xD800 ? c + 0x800 : c;  // skip the surrogate range
    }
    case Kind::kPair: return in(0x10000, 0x10FFFF);
    case Kind::kLoneHigh: return in(0xD800, 0xDBFF);
    case Kind::kLoneLow: return in(0xDC00, 0xDFFF);
    case Kind::kTooLarge: return in(0x110000, 0xFFFFFFFF);
  }
  return 'a';
}

// A random text of code points; `allowed` lists the kinds it may hold.
Text32 RandomCodePoints(std::mt19937& rng, size_t length, const std::vector<Kind>& allowed) {
  Text32 text;
  while (text.size() < length) {
    const Kind kind = allowed[rng() % allowed.size()];
    const size_t run = 1 + rng() % (rng() % 4 == 0 ? 80 : 6);
    for (size_t k = 0; k < run && text.size() < length; ++k) text.push_back(RandomValue(rng, kind));
  }
  return text;
}

Text16 ToUtf16Units(const Text32& codePoints) {
  Text16 units;
  for (uint32_t c : codePoints) {
    if (c >= 0x10000) {
      units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(c));
    }
  }
  return units;
}

TEST_P(EncoderPaths, Utf16AgreesWithReferenceOnRandomText) {
  std::mt19937 rng(16);
  const std::vector<Kind> kinds{Kind::kAscii, Kind::kTwoByte, Kind::kThreeByte, Kind::kPair, Kind::kLoneHigh,
                                Kind::kLoneLow};
  for (int round = 0; round < 3000; ++round) {
    Text16 text = ToUtf16Units(RandomCodePoints(rng, rng() % 300, kinds));
    if (round % 7 == 0) text.push_back(static_cast<uint16_t>(RandomValue(rng, Kind::kLoneHigh)));  // fails
    const size_t offset = rng() % 16;
    const Expected want = Reference16(text);
    const Outcome got = Encode16(text, offset);
    ExpectOutcome(got, want, "round " + std::to_string(round));
    if (HasFailure()) return;
  }
}

TEST_P(EncoderPaths, Utf32AgreesWithReferenceOnRandomText) {
  std::mt19937 rng(32);
  std::vector<Kind> kinds{Kind::kAscii, Kind::kTwoByte, Kind::kThreeByte, Kind::kPair, Kind::kLoneHigh,
                          Kind::kLoneLow};
  for (int round = 0; round < 3000; ++round) {
    Text32 text = RandomCodePoints(rng, rng() % 300, kinds);
    if (round % 7 == 0 && !text.empty()) text[rng() % text.size()] = RandomValue(rng, Kind::kTooLarge);
    const size_t offset = rng() % 8;
    ExpectOutcome(Encode32(text, offset), Reference32(text), "round " + std::to_string(round));
    if (HasFailure()) return;
  }
}

TEST_P(EncoderPaths, LongTextsAgreeWithReference) {
  // Long enough for the scans' counters to be emptied along the way.
  std::mt19937 rng(64);
  const std::vector<Kind> kinds{Kind::kAscii, Kind::kTwoByte, Kind::kThreeByte, Kind::kPair, Kind::kLoneLow};
  const Text32 text = RandomCodePoints(rng, 400000, kinds);
  ExpectOutcome(Encode32(text), Reference32(text), "UTF-32");
  const Text16 text16 = ToUtf16Units(text);
  ExpectOutcome(Encode16(text16), Reference16(text16), "UTF-16");
  const Text16 ascii(400000, 'a');
  ExpectOutcome(Encode16(ascii), Reference16(ascii), "UTF-16 ASCII");
  // Plain ASCII blocks between the others: the scans count the two kinds
  // apart, and must still add them up right after emptying their counters.
  Text32 alternating;
  for (size_t run = 0; alternating.size() < 300000; ++run)
    alternating.insert(alternating.end(), 64 + run % 61, run % 2 ? 'a' : (run % 3 ? 0x4E2D : 0x1F600));
  ExpectOutcome(Encode32(alternating), Reference32(alternating), "UTF-32 alternating");
  const Text16 alternating16 = ToUtf16Units(alternating);
  ExpectOutcome(Encode16(alternating16), Reference16(alternating16), "UTF-16 alternating");
  // ASCII with one 2-byte unit in every 64: no block is plain ASCII, and the
  // per-lane counts grow as fast as they can.
  Text16 nearlyAscii(600000, 'a');
  for (size_t k = 0; k < nearlyAscii.size(); k += 64) nearlyAscii[k] = 0xE9;
  ExpectOutcome(Encode16(nearlyAscii), Reference16(nearlyAscii), "UTF-16 nearly ASCII");
}

// ---- Block edges. The vector code takes whole blocks of plain ASCII in one
// step and hands any other block to slower code, so one unit that is not
// ASCII is put at every position of an ASCII text long enough for several
// blocks of every size the code uses, with the text shifted against the
// blocks' alignment. Failing units and surrogate pairs thereby also fall on
// and across every block edge.
struct Special16 {
  const char* comment;
  Text16 units;
};

// `first`, `gap` ASCII units, then `last`.
Text16 Apart(uint16_t first, size_t gap, uint16_t last) {
  Text16 units(gap + 2, 'q');
  units.front() = first;
  units.back() = last;
  return units;
}

const Special16 kSpecials16[] = {
    {"2-byte value", {0xE9}},
    {"3-byte value", {0x4E2D}},
    {"surrogate pair", {0xD83D, 0xDE00}},
    {"unpaired high", {0xD800}},  // fails where it ends the text
    {"unpaired low", {0xDFFF}},
    {"low then high", {0xDC00, 0xDBFF}},
    // No pair: a block of plain ASCII between them must not carry the high on.
    {"high and low a 64-unit block apart", Apart(0xDBFF, 64, 0xDC00)},
};

struct Special32 {
  const char* comment;
  uint32_t value;
};

const Special32 kSpecials32[] = {
    {"2-byte value", 0xE9},
    {"3-byte value", 0x4E2D},
    {"4-byte value", 0x1F600},
    {"surrogate value", 0xD800},
    {"first value too large", 0x110000},  // fails anywhere
    {"all bits set", 0xFFFFFFFFu},
};

constexpr size_t kEdgeTextUnits = 200;
const size_t kEdgeOffsets[] = {0, 3, 17};  // units before the text in an aligned buffer

TEST_P(EncoderPaths, Utf16UnitAtEveryPositionOfAsciiBlocks) {
  for (const Special16& special : kSpecials16) {
    for (size_t position = 0; position + special.units.size() <= kEdgeTextUnits; ++position) {
      Text16 text(kEdgeTextUnits, 'q');
      std::copy(special.units.begin(), special.units.end(), text.begin() + static_cast<long>(position));
      for (size_t offset : kEdgeOffsets) {
        ExpectOutcome(Encode16(text, offset), Reference16(text),
                      std::string(special.comment) + " at " + std::to_string(position) + ", offset " +
                          std::to_string(offset));
        if (HasFailure()) return;
      }
    }
  }
}

TEST_P(EncoderPaths, Utf32ValueAtEveryPositionOfAsciiBlocks) {
  for (const Special32& special : kSpecials32) {
    for (size_t position = 0; position < kEdgeTextUnits; ++position) {
      Text32 text(kEdgeTextUnits, 'q');
      text[position] = special.value;
      for (size_t offset : kEdgeOffsets) {
        ExpectOutcome(Encode32(text, offset), Reference32(text),
                      std::string(special.comment) + " at " + std::to_string(position) + ", offset " +
                          std::to_string(offset));
        if (HasFailure()) return;
      }
    }
  }
}

TEST_P(EncoderPaths, AsciiTextsOfEveryLengthEndInTheRightPlace) {
  // Plain ASCII of every length across several blocks, alone and followed by
  // a last unit that is not ASCII (a trailing high surrogate fails it).
  for (size_t length = 0; length <= kEdgeTextUnits; ++length) {
    for (size_t offset : kEdgeOffsets) {
      const std::string where = "length " + std::to_string(length) + ", offset " + std::to_string(offset);
      Text16 text16(length, 'q');
      Text32 text32(length, 'q');
      ExpectOutcome(Encode16(text16, offset), Reference16(text16), "UTF-16, " + where);
      ExpectOutcome(Encode32(text32, offset), Reference32(text32), "UTF-32, " + where);
      for (uint16_t last : {uint16_t{0xE9}, uint16_t{0xD800}}) {
        text16.push_back(last);
        ExpectOutcome(Encode16(text16, offset), Reference16(text16), "UTF-16 + last unit, " + where);
        text16.pop_back();
      }
      for (uint32_t last : {0x1F600u, 0x110000u}) {
        text32.push_back(last);
        ExpectOutcome(Encode32(text32, offset), Reference32(text32), "UTF-32 + last value, " + where);
        text32.pop_back();
      }
      if (HasFailure()) return;
    }
  }
}

// The scans read ahead in aligned blocks; a text that ends, or starts, at a
// page boundary next to an unreadable page must not fault.
class GuardedPages {
 public:
  GuardedPages() : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    void* base = mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return;
    base_ = static_cast<unsigned char*>(base);
    mprotect(base_, page_, PROT_NONE);
    mprotect(base_ + 2 * page_, page_, PROT_NONE);
  }
  ~GuardedPages() {
    if (base_) munmap(base_, 3 * page_);
  }
  GuardedPages(const GuardedPages&) = delete;
  GuardedPages& operator=(const GuardedPages&) = delete;

  bool ok() const { return base_ != nullptr; }
  unsigned char* begin() const { return base_ + page_; }
  unsigned char* end() const { return base_ + 2 * page_; }

 private:
  size_t page_;
  unsigned char* base_ = nullptr;
};

TEST_P(EncoderPaths, ScansStayInsideTheTextsPages) {
  GuardedPages pages;
  ASSERT_TRUE(pages.ok());
  const Text32 text = {'a', 0xE9, 0x20AC, 0x1F600, 'z'};
  for (size_t length = 0; length <= text.size(); ++length) {
    const Text32 part32(text.begin(), text.begin() + static_cast<long>(length));
    const Text16 part16 = ToUtf16Units(part32);
    // The terminator is the last unit of the readable page...
    uint32_t* start32 = reinterpret_cast<uint32_t*>(pages.end()) - 1 - part32.size();
    std::copy(part32.begin(), part32.end(), start32);
    start32[part32.size()] = 0;
    ExpectOutcome(EncodeWith([&](unsigned char* d) { return INKConvertVOSCHAR32ToVOSCHAR8(d, start32); }),
                  Reference32(part32), "UTF-32 ending at the page's end");
    uint16_t* start16 = reinterpret_cast<uint16_t*>(pages.end()) - 1 - part16.size();
    std::copy(part16.begin(), part16.end(), start16);
    start16[part16.size()] = 0;
    ExpectOutcome(EncodeWith([&](unsigned char* d) { return INKConvertVOSCHAR16ToVOSCHAR8(d, start16); }),
                  Reference16(part16), "UTF-16 ending at the page's end");
    // ...or the text starts at the page's first byte.
    start16 = reinterpret_cast<uint16_t*>(pages.begin());
    std::copy(part16.begin(), part16.end(), start16);
    start16[part16.size()] = 0;
    ExpectOutcome(EncodeWith([&](unsigned char* d) { return INKConvertVOSCHAR16ToVOSCHAR8(d, start16); }),
                  Reference16(part16), "UTF-16 starting at the page's start");
  }
}

// ---- ICU on random valid text (no unpaired surrogates, nothing too large).
Bytes IcuUtf8(const Text16& text) {
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &length, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
              &status);
  Bytes out(static_cast<size_t>(length) + 1);
  status = U_ZERO_ERROR;
  u_strToUTF8(reinterpret_cast<char*>(out.data()), length + 1, &length, reinterpret_cast<const UChar*>(text.data()),
              static_cast<int32_t>(text.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(static_cast<size_t>(length));
  return out;
}

Text16 IcuUtf16FromUtf32(const Text32& text) {
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF32(nullptr, 0, &length, reinterpret_cast<const UChar32*>(text.data()),
                 static_cast<int32_t>(text.size()), &status);
  Text16 out(static_cast<size_t>(length) + 1);
  status = U_ZERO_ERROR;
  u_strFromUTF32(reinterpret_cast<UChar*>(out.data()), length + 1, &length,
                 reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(static_cast<size_t>(length));
  return out;
}

TEST_P(EncoderPaths, AgreesWithIcuOnRandomValidText) {
  std::mt19937 rng(8);
  const std::vector<Kind> kinds{Kind::kAscii, Kind::kTwoByte, Kind::kThreeByte, Kind::kPair};
  for (int round = 0; round < 1000; ++round) {
    const Text32 text = RandomCodePoints(rng, rng() % 500, kinds);
    const Bytes icu = IcuUtf8(IcuUtf16FromUtf32(text));
    ExpectOutcome(Encode32(text), {true, icu}, "UTF-32, round " + std::to_string(round));
    ExpectOutcome(Encode16(ToUtf16Units(text)), {true, icu}, "UTF-16, round " + std::to_string(round));
    if (HasFailure()) return;
  }
}

TEST(EncoderPathSelection, ScalarIsAlwaysAvailable) {
  const INKEncoderPath saved = INKCurrentEncoderPath();
  EXPECT_TRUE(INKSelectEncoderPath(INKEncoderPath::kScalar));
  EXPECT_EQ(INKCurrentEncoderPath(), INKEncoderPath::kScalar);
  INKSelectEncoderPath(saved);
}

}  // namespace
