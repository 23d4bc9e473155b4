// Saving and loading text files: exact bytes, detection of the encoding, round
// trips with iconv, the 4096-unit chunks of UTF-16 files and split pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "TextFileTesting.h"
#include "tests/support/ScopedCtypeLocale.h"
#include "vdklib/text/VDKTextFile.h"

namespace {

using namespace textfile_testing;

// The bytes of UTF-16 units in the given order.
Bytes UnitBytes(const std::vector<uint16_t>& units, bool littleEndian) {
  Bytes bytes;
  for (uint16_t unit : units) {
    const unsigned char low = unit & 0xFF, high = unit >> 8;
    if (littleEndian) {
      bytes.insert(bytes.end(), {low, high});
    } else {
      bytes.insert(bytes.end(), {high, low});
    }
  }
  return bytes;
}

// The bytes of UTF-16 units in the host's order, as the writer stores them.
Bytes HostUnits(std::initializer_list<uint16_t> units) {
  return UnitBytes(units, std::endian::native == std::endian::little);
}

// Stands in a factory for g_oIOFactory while it lives.
class ScopedIOFactory {
 public:
  explicit ScopedIOFactory(VOSIOFactory* standIn) : real_(g_oIOFactory) {
    g_oIOFactory = VOSPtr<VOSIOFactory>(standIn, VOSAdopt);
  }
  ~ScopedIOFactory() { g_oIOFactory = real_; }

 private:
  VOSPtr<VOSIOFactory> real_;
};

class TextFileTest : public KitEnvironmentTest {
 protected:
  void SetUp() override {
    KitEnvironmentTest::SetUp();
    ASSERT_TRUE(folder_.ok());
  }
  std::filesystem::path File(const std::string& name) const { return folder_ / name; }

  // Loads the file, returning the text and the UTF-8 flag (2 when untouched).
  struct Loaded {
    bool ok;
    std::wstring text;
    unsigned char isUTF8;
  };
  Loaded Load(const std::filesystem::path& path) const {
    VDKString text;
    unsigned char isUTF8 = 2;
    const bool ok = VDKLoadTextFile(WidePath(path).c_str(), text, &isUTF8);
    return {ok, text.GetCharArray(), isUTF8};
  }

 private:
  TempFolder folder_;
};

// Text with one, two, three and four byte UTF-8 forms and a surrogate pair in UTF-16.
const std::wstring kMixedText = L"Gr\u00FC\u00DFe \u20AC 5, \u6771\u4EAC \U0001F600 end\n";

TEST_F(TextFileTest, SavedBytesFollowTheFlags) {
  struct Row {
    const wchar_t* text;
    unsigned char utf8;
    Bytes expected;
    const char* what;
  };
  const Row rows[] = {
      {L"abc", 0, Concat(HostUnits({0xFEFF}), HostUnits({'a', 'b', 'c'})),
       "UTF-16: mark, then units"},
      {L"abc", 1, {'a', 'b', 'c'}, "UTF-8: no mark"},
      {L"", 0, HostUnits({0xFEFF}), "empty UTF-16 text: the mark alone"},
      {L"", 1, {}, "empty UTF-8 text: an empty file"},
      {L"\u00E9\u20AC\U0001F600",
       1,
       {0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80},
       "UTF-8 of two, three and four bytes"},
      {L"\u00E9\u20AC\U0001F600", 0, HostUnits({0xFEFF, 0x00E9, 0x20AC, 0xD83D, 0xDE00}),
       "UTF-16 with an astral character as a pair"},
  };
  for (const Row& row : rows) {
    const auto path = File("saved.txt");
    ASSERT_TRUE(VDKSaveTextFile(WidePath(path).c_str(), row.text, row.utf8, 0)) << row.what;
    EXPECT_EQ(ReadBytes(path), row.expected) << row.what;
  }
}

TEST_F(TextFileTest, SavingReplacesALongerFileAndFailsWithoutAFolder) {
  const auto path = File("replaced.txt");
  WriteBytes(path, Bytes(100, 'x'));
  ASSERT_TRUE(VDKSaveTextFile(WidePath(path).c_str(), L"ab", 1, 0));
  EXPECT_EQ(ReadBytes(path), (Bytes{'a', 'b'}));

  const auto missing = File("no-such-folder") / "file.txt";
  EXPECT_FALSE(VDKSaveTextFile(WidePath(missing).c_str(), L"ab", 1, 0));
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(TextFileTest, SavedFilesDecodeWithIconv) {
  const std::wstring texts[] = {L"abc", kMixedText, std::wstring(5000, L'\u6771') + L"\U0001F600"};
  for (const std::wstring& text : texts) {
    const auto utf16 = File("utf16.txt");
    const auto utf8 = File("utf8.txt");
    ASSERT_TRUE(VDKSaveTextFile(WidePath(utf16).c_str(), text.c_str(), 0, 0));
    ASSERT_TRUE(VDKSaveTextFile(WidePath(utf8).c_str(), text.c_str(), 1, 0));
    // "UTF-16" makes iconv read the mark and drop it.
    EXPECT_EQ(Decode(ReadBytes(utf16), "UTF-16"), text);
    EXPECT_EQ(Decode(ReadBytes(utf8), "UTF-8"), text);
  }
}

TEST_F(TextFileTest, LoadDetectsTheEncodingOfIconvFiles) {
  const std::wstring mark = L"\uFEFF";
  struct Row {
    Bytes bytes;
    std::wstring expected;
    unsigned char isUTF8;
    const char* what;
  };
  const Row rows[] = {
      {Encode(mark + kMixedText, "UTF-16LE"), kMixedText, 0, "UTF-16LE with a mark"},
      {Encode(mark + kMixedText, "UTF-16BE"), kMixedText, 0, "UTF-16BE with a mark"},
      {Encode(kMixedText, "UTF-8"), kMixedText, 1, "UTF-8 without a mark"},
      {Encode(mark + kMixedText, "UTF-8"), mark + kMixedText, 1,
       "UTF-8 with a mark, kept in the text"},
      {{0xFF, 0xFE}, L"", 0, "a little-endian mark alone"},
      {{0xFE, 0xFF}, L"", 0, "a big-endian mark alone"},
      {{'a'}, L"a", 1, "a single byte"},
      {{0xFF, 'a'}, L"\uFFFDa", 1, "half a mark is UTF-8"},
  };
  for (const Row& row : rows) {
    const auto path = File("loaded.txt");
    WriteBytes(path, row.bytes);
    const Loaded loaded = Load(path);
    EXPECT_TRUE(loaded.ok) << row.what;
    EXPECT_EQ(loaded.text, row.expected) << row.what;
    EXPECT_EQ(loaded.isUTF8, row.isUTF8) << row.what;
  }
}

TEST_F(TextFileTest, LoadRoundTripsWhatSaveWrote) {
  for (unsigned char utf8 : {0, 1}) {
    const auto path = File("round.txt");
    ASSERT_TRUE(VDKSaveTextFile(WidePath(path).c_str(), kMixedText.c_str(), utf8, 0));
    const Loaded loaded = Load(path);
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.text, kMixedText);
    EXPECT_EQ(loaded.isUTF8, utf8);
  }
}

TEST_F(TextFileTest, LoadFailsOnAnEmptyOrMissingFileAndKeepsTheText) {
  const auto empty = File("empty.txt");
  WriteBytes(empty, {});
  for (const auto& path : {empty, File("missing.txt")}) {
    VDKString text(L"kept");
    unsigned char isUTF8 = 2;
    EXPECT_FALSE(VDKLoadTextFile(WidePath(path).c_str(), text, &isUTF8)) << path;
    EXPECT_EQ(std::wstring(text.GetCharArray()), L"kept") << path;
    EXPECT_EQ(isUTF8, 2) << path;
  }
  VDKString text;
  const auto present = File("present.txt");
  WriteBytes(present, {'o', 'k'});
  EXPECT_TRUE(VDKLoadTextFile(WidePath(present).c_str(), text, nullptr));  // the flag is optional
  EXPECT_EQ(std::wstring(text.GetCharArray()), L"ok");
}

TEST_F(TextFileTest, AShortUTF8ReadLoadsAsEmptyText) {
  VOSPtr<MemoryStream> stream(new MemoryStream(Bytes{'a', 'b', 'c', 'd'}), VOSAdopt);
  stream->readable_ = 3;  // the full read comes up one byte short
  EXPECT_TRUE(LoadUTF8TextFile(stream.get()).IsEmpty());

  VOSPtr<MemoryStream> whole(new MemoryStream(Bytes{'a', 'b', 'c', 'd'}), VOSAdopt);
  whole->position_ = 2;  // the whole stream is read, whatever its position
  EXPECT_EQ(std::wstring(LoadUTF8TextFile(whole.get()).GetCharArray()), L"abcd");
  ASSERT_EQ(whole->reads_.size(), 1u);  // in one piece of the full size
  EXPECT_EQ(whole->reads_[0].elementSize * whole->reads_[0].count, 4u);
}

// The runtime's decoding of the whole buffer in one call: what the loader,
// which decodes in pieces, must match.
std::wstring DecodeInOnePiece(Bytes bytes) {
  bytes.push_back(0);
  std::wstring text(bytes.size(), L'\0');
  text.resize(static_cast<size_t>(g_oSystem->ConvertFromUTF8(text.data(), bytes.data())));
  return text;
}

TEST_F(TextFileTest, UTF8DecodesAcrossPieceEndsAsInOnePiece) {
  const Bytes emoji = {0xF0, 0x9F, 0x98, 0x80};
  const Bytes euro = {0xE2, 0x82, 0xAC};
  struct Row {
    Bytes unit;  // repeated across several 16 KB piece ends
    bool valid;  // also checked against iconv
    const char* what;
  };
  const Row rows[] = {
      {emoji, true, "four-byte sequences"},
      {euro, true, "three-byte sequences"},
      {{0xC3, 0xA9, 'x'}, true, "two-byte sequences and ASCII"},
      {{0x80}, false, "a long run of stray continuation bytes"},
      {{0xF0, 0x9F, 0x98}, false, "cut four-byte sequences"},
      {{0xE0, 0x80, 0x80, 0xED, 0xA0, 0x80, 0xF8, 0x88},
       false,
       "overlong forms, surrogates, bad leads"},
  };
  for (const Row& row : rows) {
    for (size_t pad = 0; pad < 4; ++pad) {  // moves the piece ends through each sequence
      Bytes bytes(pad, 'a');
      while (bytes.size() < 3 * 16384 + 100)
        bytes.insert(bytes.end(), row.unit.begin(), row.unit.end());
      VOSPtr<MemoryStream> stream(new MemoryStream(bytes), VOSAdopt);
      const std::wstring loaded = LoadUTF8TextFile(stream.get()).GetCharArray();
      EXPECT_TRUE(loaded == DecodeInOnePiece(bytes)) << row.what << ", pad " << pad;
      if (row.valid) {
        EXPECT_TRUE(Decode(bytes, "UTF-8") == loaded) << row.what << ", pad " << pad;
      }
    }
  }
}

TEST_F(TextFileTest, UTF8DecodingStopsAtAZeroByte) {
  Bytes bytes(40000, 'a');
  bytes[20000] = 0;  // in the second piece
  VOSPtr<MemoryStream> stream(new MemoryStream(bytes), VOSAdopt);
  EXPECT_TRUE(std::wstring(LoadUTF8TextFile(stream.get()).GetCharArray()) ==
              std::wstring(20000, L'a'));
}

// Records the reads the loader makes through the converting stream, so the
// chunking of UTF-16 files can be seen.
class RecordingStream : public CountedObject<VOSIO> {
 public:
  explicit RecordingStream(VOSPtr<VOSIO> inner) : inner_(std::move(inner)) {}
  struct ReadCall {
    uint32_t count;
    uint32_t done;
    bool ok;
  };
  std::vector<ReadCall>* reads_ = nullptr;

  bool Open(const VOSCHAR* path, uint32_t mode) override { return inner_->Open(path, mode); }
  void Close() override { inner_->Close(); }
  bool Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* done) override {
    uint32_t got = 0;
    const bool ok = inner_->Read(buffer, elementSize, count, &got);
    if (done) *done = got;
    EXPECT_EQ(elementSize, 2u);
    reads_->push_back({count, got, ok});
    return ok;
  }
  bool Write(const void* buffer, uint32_t elementSize, uint32_t count, uint32_t* done) override {
    return inner_->Write(buffer, elementSize, count, done);
  }
  void GetPosition(uint32_t* position) override { inner_->GetPosition(position); }
  void SetPosition(uint32_t position) override { inner_->SetPosition(position); }
  bool GetSize(uint32_t* size) override { return inner_->GetSize(size); }
  uint32_t GetState() override { return inner_->GetState(); }

 private:
  VOSPtr<VOSIO> inner_;
};

// Stands in for the IO factory while a test runs: converting streams come
// wrapped in a RecordingStream.
class RecordingFactory : public CountedObject<VOSIOFactory> {
 public:
  explicit RecordingFactory(VOSPtr<VOSIOFactory> real) : real_(std::move(real)) {}
  std::vector<RecordingStream::ReadCall> reads_;

  bool CreateIO(VOSIO** result) override { return real_->CreateIO(result); }
  bool CreateEndianIO(VOSIO* source, uint32_t littleEndian, VOSIO** result) override {
    VOSPtr<VOSIO> converting;
    if (!real_->CreateEndianIO(source, littleEndian, converting.put())) return false;
    auto* recording = new RecordingStream(std::move(converting));
    recording->reads_ = &reads_;
    *result = recording;
    return true;
  }

 private:
  VOSPtr<VOSIOFactory> real_;
};

class UTF16ChunkTest : public TextFileTest {
 protected:
  void SetUp() override {
    TextFileTest::SetUp();
    recording_ = new RecordingFactory(g_oIOFactory);
    standIn_.emplace(recording_);
  }
  void TearDown() override {
    standIn_.reset();
    EXPECT_EQ(RecordingStream::Live(), 0);
    TextFileTest::TearDown();
  }
  // Loads a file holding a mark and the given units in the given order.
  std::wstring LoadUnits(const std::vector<uint16_t>& units, bool littleEndian) {
    const Bytes bytes = Concat(littleEndian ? Bytes{0xFF, 0xFE} : Bytes{0xFE, 0xFF}, UnitBytes(units, littleEndian));
    const auto path = File("units.txt");
    WriteBytes(path, bytes);
    recording_->reads_.clear();
    const Loaded loaded = Load(path);
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.isUTF8, 0);
    return loaded.text;
  }
  std::vector<uint32_t> ReadSizes() const {
    std::vector<uint32_t> sizes;
    for (const auto& read : recording_->reads_) {
      EXPECT_EQ(read.count, 4096u);
      sizes.push_back(read.ok ? read.done : 0);
    }
    return sizes;
  }

  RecordingFactory* recording_ = nullptr;

 private:
  std::optional<ScopedIOFactory> standIn_;
};

TEST_F(UTF16ChunkTest, FilesAreReadIn4096UnitChunks) {
  struct Row {
    size_t units;
    std::vector<uint32_t> reads;  // units per read; 0 for the read that fails at the end
  };
  const Row rows[] = {
      {4095, {4095, 0}},
      {4096, {4096, 0}},  // exactly one chunk
      {4097, {4096, 1, 0}},
      {3 * 4096 + 5, {4096, 4096, 4096, 5, 0}},
  };
  for (const Row& row : rows) {
    std::vector<uint16_t> units(row.units);
    for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<uint16_t>('a' + i % 26);
    const std::wstring expected(units.begin(), units.end());
    EXPECT_TRUE(LoadUnits(units, true) == expected) << row.units;
    EXPECT_EQ(ReadSizes(), row.reads) << row.units;
  }
}

TEST_F(UTF16ChunkTest, ASurrogatePairAcrossChunksIsOneCharacter) {
  struct Row {
    size_t before;  // units of 'x' before the tail
    std::vector<uint16_t> tail;
    std::wstring expectedTail;
    const char* what;
  };
  const Row rows[] = {
      {4095, {0xD83D, 0xDE00, 'b'}, L"\U0001F600b", "pair split by the first chunk's end"},
      {4095, {0xD83D, 0xDE00}, L"\U0001F600", "pair split, nothing after it"},
      {2 * 4096 - 1, {0xD83D, 0xDE00}, L"\U0001F600", "pair split by the second chunk's end"},
      {4094, {0xD83D, 0xDE00, 'b'}, L"\U0001F600b", "pair inside the first chunk"},
      {4095, {0xD83D, 'b'}, L"\uFFFDb", "a high surrogate at a chunk's end without its low half"},
      {4095, {0xD83D}, L"\uFFFD", "the file ends in a high surrogate"},
      {4096, {0xDE00, 'b'}, L"\uFFFDb", "a lone low surrogate opening a chunk"},
  };
  for (bool littleEndian : {true, false}) {
    for (const Row& row : rows) {
      std::vector<uint16_t> units(row.before, 'x');
      units.insert(units.end(), row.tail.begin(), row.tail.end());
      const std::wstring text = LoadUnits(units, littleEndian);
      const char* order = littleEndian ? " (LE)" : " (BE)";
      // Only the tail is printed on failure: the run of 'x' is thousands long.
      EXPECT_TRUE(text.compare(0, row.before, std::wstring(row.before, L'x')) == 0)
          << row.what << order;
      EXPECT_EQ(text.substr(std::min(row.before, text.size())), row.expectedTail)
          << row.what << order;
    }
  }
}

// The narrow writer uses the current locale, so these tests set LC_CTYPE and
// put it back afterwards.
class NarrowTextFileTest : public TextFileTest {
 protected:
  void SetUp() override {
    TextFileTest::SetUp();
    keptLocale_.emplace();
  }
  void TearDown() override {
    keptLocale_.reset();
    TextFileTest::TearDown();
  }
  Bytes SaveNarrow(const wchar_t* text, unsigned char utf8, bool* ok) {
    const auto path = File("narrow.txt");
    *ok = VDKSaveTextFile(WidePath(path).c_str(), text, utf8, 1);
    return ReadBytes(path);
  }

 private:
  std::optional<vdk_test::ScopedCtypeLocale> keptLocale_;  // the one the environment left
};

TEST_F(NarrowTextFileTest, NarrowWinsOverUTF8) {
  // A Latin-1 locale shows which flag won: e-acute is one byte there, two in UTF-8.
  TempFolder locales;
  const auto latin1 = locales / "fr_FR.ISO-8859-1";
  const std::string build =
      "localedef -i fr_FR -f ISO-8859-1 '" + latin1.string() + "' >/dev/null 2>&1";
  if (std::system(build.c_str()) != 0)
    GTEST_SKIP() << "localedef cannot build a Latin-1 locale here";
  const std::string folder = latin1.parent_path().string();
  setenv("LOCPATH", folder.c_str(), 1);
  const char* chosen = std::setlocale(LC_CTYPE, "fr_FR.ISO-8859-1");
  unsetenv("LOCPATH");
  if (!chosen) GTEST_SKIP() << "the Latin-1 locale does not load";

  bool ok = false;
  EXPECT_EQ(SaveNarrow(L"caf\u00E9", 1, &ok), (Bytes{'c', 'a', 'f', 0xE9}));
  EXPECT_TRUE(ok);
}

TEST_F(NarrowTextFileTest, NarrowTextIsWrittenWholeOrNotAtAll) {
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8"));
  bool ok = false;
  // Three characters of three bytes each: all nine bytes, none cut off.
  EXPECT_EQ(SaveNarrow(L"\u20AC\u20AC\u20AC", 0, &ok),
            (Bytes{0xE2, 0x82, 0xAC, 0xE2, 0x82, 0xAC, 0xE2, 0x82, 0xAC}));
  EXPECT_TRUE(ok);

  // Plain ASCII has no form for e-acute: the save fails instead of writing part of the text.
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "C"));
  EXPECT_EQ(SaveNarrow(L"caf\u00E9", 0, &ok), Bytes{});
  EXPECT_FALSE(ok);
  EXPECT_EQ(SaveNarrow(L"cafe", 0, &ok), (Bytes{'c', 'a', 'f', 'e'}));
  EXPECT_TRUE(ok);
}

// Stands in for the IO factory while it lives: each file stream it makes is
// a memory stream over `content` whose reads fail after `readable` bytes.
class FailingReadsFactory : public CountedObject<VOSIOFactory> {
 public:
  FailingReadsFactory(VOSPtr<VOSIOFactory> real, Bytes content, size_t readable)
      : real_(std::move(real)), content_(std::move(content)), readable_(readable) {}

  bool CreateIO(VOSIO** result) override {
    auto* stream = new MemoryStream(content_);
    stream->readable_ = readable_;
    *result = stream;
    return true;
  }
  bool CreateEndianIO(VOSIO* source, uint32_t littleEndian, VOSIO** result) override {
    return real_->CreateEndianIO(source, littleEndian, result);
  }

 private:
  VOSPtr<VOSIOFactory> real_;
  Bytes content_;
  size_t readable_;
};

TEST_F(TextFileTest, ALoadThatCannotReadTheWholeFileFailsAndKeepsTheText) {
  Bytes longUTF16 = {0xFF, 0xFE};
  for (int i = 0; i < 5000; ++i) longUTF16.insert(longUTF16.end(), {'x', 0});
  struct Row {
    const char* what;
    Bytes content;
    size_t readable;  // bytes the stream delivers before reads fail
    bool loads;
    std::wstring text;
  };
  const Row rows[] = {
      {"UTF-8 read in full", {'a', 'b', 'c', 'd'}, SIZE_MAX, true, L"abcd"},
      {"UTF-8 body read short after the two-byte head", {'a', 'b', 'c', 'd'}, 2 + 3, false, L"kept"},
      {"UTF-16 read up to the end of the data", {0xFF, 0xFE, 'h', 0, 'i', 0}, SIZE_MAX, true, L"hi"},
      {"UTF-16 read failing after its first chunk", longUTF16, 2 + 4096 * 2, false, L"kept"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    VDKString text(L"kept");
    {
      ScopedIOFactory standIn(new FailingReadsFactory(g_oIOFactory, row.content, row.readable));
      EXPECT_EQ(VDKLoadTextFile(L"stand-in", text, nullptr), row.loads);
    }
    EXPECT_EQ(std::wstring(text.GetCharArray()), row.text);
    EXPECT_EQ(MemoryStream::Live(), 0);
  }
}

TEST_F(TextFileTest, AUTF8FileTooLargeForTheStreamFailsToLoad) {
  // Sparse: only its last bytes take room. Its size does not fit the
  // stream's 32-bit positions, so it cannot be read in full.
  const auto path = File("huge.txt");
  WriteBytes(path, {'a', 'b'});
  std::filesystem::resize_file(path, (std::uintmax_t{1} << 32) + 16);
  VDKString text(L"kept");
  EXPECT_FALSE(VDKLoadTextFile(WidePath(path).c_str(), text, nullptr));
  EXPECT_EQ(std::wstring(text.GetCharArray()), L"kept");
}

}  // namespace
