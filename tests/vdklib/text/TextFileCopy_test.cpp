// Stream copy (chunks, progress, cancel, restoring the position on failure)
// and the byte order of identifiers.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "TextFileTesting.h"
#include "vdklib/text/VDKTextFile.h"

namespace {

using namespace textfile_testing;

// Records the totals reported, and can raise a cancel flag after a number of reports.
class ProgressLog : public VDKCopyIOCallback {
 public:
  std::vector<uint32_t> totals;
  unsigned char* cancelAfter = nullptr;
  size_t reportsBeforeCancel = 0;

  // The total is stored before the comparison, so reportsBeforeCancel counts the current report:
  // with 1, the flag goes up during the first callback. Equality makes it fire once.
  void OnProgress(uint32_t bytesWritten) override {
    totals.push_back(bytesWritten);
    if (cancelAfter && totals.size() == reportsBeforeCancel) *cancelAfter = 1;
  }
};

// The i / 251 term keeps chunks distinct. Since 8192 is a multiple of 256, i * 7 alone would
// repeat in every chunk; with the term, byte 0 is 0 but byte 8192 is 32, so a repeated or
// misplaced chunk fails the comparison.
Bytes Pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
  return bytes;
}

class CopyIOTest : public KitEnvironmentTest {
 protected:
  // Runs after the test body's smart pointers are gone, so a MemoryStream still alive here means a
  // reference was leaked, possibly by the copy itself.
  void TearDown() override {
    EXPECT_EQ(MemoryStream::Live(), 0) << "a test stream was not released";
    KitEnvironmentTest::TearDown();
  }
  // Uses EXPECT because the ASSERT macros return without a value and cannot be used in a function
  // that returns one.
  VOSPtr<VOSIO> OpenFile(const std::filesystem::path& path, uint32_t mode) {
    VOSPtr<VOSIO> stream;
    EXPECT_TRUE(g_oIOFactory->CreateIO(stream.put()));
    EXPECT_TRUE(stream->Open(WidePath(path).c_str(), mode));
    return stream;
  }
  TempFolder folder_;
};

TEST_F(CopyIOTest, CopiesFilesIn8192ByteChunksReportingTheTotals) {
  ASSERT_TRUE(folder_.ok());
  struct Row {
    size_t size;
    std::vector<uint32_t> totals;
  };
  // Sizes descend while copy.bin is reused, so bytes left over from a longer previous row would
  // break the content comparison.
  const Row rows[] = {
      {10000, {8192, 10000}},
      {8192, {8192}},  // a full chunk, then a read that finds the end
      {8191, {8191}},
      {0, {}},  // the first read finds the end: true at once
  };
  for (const Row& row : rows) {
    const Bytes content = Pattern(row.size);
    WriteBytes(folder_ / "source.bin", content);
    {
      VOSPtr<VOSIO> source = OpenFile(folder_ / "source.bin", VOS_IO_MODE_READ);
      VOSPtr<VOSIO> destination = OpenFile(folder_ / "copy.bin", VOS_IO_MODE_WRITE_TEXT);
      ProgressLog progress;
      EXPECT_TRUE(VDKCopyIO(source.get(), destination.get(), nullptr, &progress)) << row.size;
      EXPECT_EQ(progress.totals, row.totals) << row.size;
    }  // closes the copy
    EXPECT_EQ(ReadBytes(folder_ / "copy.bin"), content) << row.size;
  }
}

TEST_F(CopyIOTest, ChunksAre8192BytesAndTheCallbackIsOptional) {
  VOSPtr<MemoryStream> source(new MemoryStream(Pattern(20000)), VOSAdopt);
  VOSPtr<MemoryStream> destination(new MemoryStream(), VOSAdopt);
  EXPECT_TRUE(VDKCopyIO(source.get(), destination.get(), nullptr, nullptr));
  EXPECT_EQ(destination->content_, source->content_);
  // 20000 bytes arrive as 8192, 8192 and 3616. The short third read ends the copy, with no fourth
  // read to look for the end.
  ASSERT_EQ(source->reads_.size(), 3u);
  for (const auto& read : source->reads_) {
    EXPECT_EQ(read.elementSize, 1u);
    EXPECT_EQ(read.count, 8192u);
  }
  ASSERT_EQ(destination->writes_.size(), 3u);
  // The last write must carry the 3616 bytes actually read, not the full chunk size that was
  // requested.
  EXPECT_EQ(destination->writes_[2].count, 20000u - 2 * 8192);
  EXPECT_TRUE(destination->positionsSet_.empty());
}

TEST_F(CopyIOTest, CancelStopsBeforeTheNextReadAndKeepsWhatWasWritten) {
  VOSPtr<MemoryStream> source(new MemoryStream(Pattern(20000)), VOSAdopt);
  VOSPtr<MemoryStream> destination(new MemoryStream(), VOSAdopt);
  unsigned char cancel = 1;
  EXPECT_FALSE(VDKCopyIO(source.get(), destination.get(), &cancel, nullptr));
  EXPECT_TRUE(source->reads_.empty()) << "a set flag stops the copy before any read";

  cancel = 0;
  ProgressLog progress;
  progress.cancelAfter = &cancel;
  progress.reportsBeforeCancel = 1;
  // The source can be reused because the cancelled call read nothing and left it at position 0.
  // Here the flag goes up while the first chunk is being reported, so it is seen before a second
  // read.
  EXPECT_FALSE(VDKCopyIO(source.get(), destination.get(), &cancel, &progress));
  EXPECT_EQ(progress.totals, std::vector<uint32_t>{8192});
  EXPECT_EQ(source->reads_.size(), 1u);
  EXPECT_EQ(destination->content_.size(), 8192u) << "cancelling restores nothing";
  EXPECT_TRUE(destination->positionsSet_.empty());
}

TEST_F(CopyIOTest, AFailureSetsTheDestinationBackToItsStartingPosition) {
  struct Row {
    size_t readable;  // source bytes readable before reads fail with an error
    size_t writable;  // destination bytes writable before writes fail or come up short
    std::vector<uint32_t> totals;
    const char* what;
  };
  // Totals include bytes from a short write: with 8292 writable, the second write stores 100 and
  // returns success, so 8292 is reported before the copy fails on the count. A write that fails
  // outright adds no report.
  const Row rows[] = {
      {SIZE_MAX, 8192, {8192}, "the second write fails"},
      {SIZE_MAX, 8192 + 100, {8192, 8292}, "the second write comes up short"},
      {SIZE_MAX, 0, {}, "the first write fails"},
      {8192, SIZE_MAX, {8192}, "the second read fails before the end"},
  };
  for (const Row& row : rows) {
    VOSPtr<MemoryStream> source(new MemoryStream(Pattern(20000)), VOSAdopt);
    source->readable_ = row.readable;
    VOSPtr<MemoryStream> destination(new MemoryStream(Bytes(300, 0)), VOSAdopt);
    // A nonzero start tells restoring the position apart from rewinding to 0. Totals still count
    // from the start of the copy, so the first is 8192 and not 8315.
    destination->position_ = 123;
    destination->writable_ = row.writable;
    ProgressLog progress;
    EXPECT_FALSE(VDKCopyIO(source.get(), destination.get(), nullptr, &progress)) << row.what;
    EXPECT_EQ(progress.totals, row.totals) << row.what;
    // Exactly one SetPosition call is expected, made on failure only. It moves the position back
    // but does not remove bytes already written.
    EXPECT_EQ(destination->positionsSet_, std::vector<uint32_t>{123}) << row.what;
    EXPECT_EQ(destination->position_, 123u) << row.what;
  }
}

TEST_F(CopyIOTest, AMissingStreamFails) {
  VOSPtr<MemoryStream> stream(new MemoryStream(Pattern(10)), VOSAdopt);
  EXPECT_FALSE(VDKCopyIO(nullptr, stream.get(), nullptr, nullptr));
  EXPECT_FALSE(VDKCopyIO(stream.get(), nullptr, nullptr, nullptr));
  // A missing destination must be noticed before the source is read, or source data would be
  // consumed for nothing.
  EXPECT_TRUE(stream->reads_.empty());
}

TEST_F(CopyIOTest, IdentifierByteOrder) {
  const VOSGUID guid = VOS_IO_FACTORY_GUID;  // 876D8753-4454-4E78-9F34-D9EC6F82F66C
  VOSGUID swapped = guid;
  // Each field is reversed bytewise on its own: 87 6D 87 53 becomes 53 87 6D 87, and 4454 becomes
  // 5444.
  swapped.data1 = 0x53876D87;
  swapped.data2 = 0x5444;
  swapped.data3 = 0x784E;
  const bool little = std::endian::native == std::endian::little;
  // Converting to or from the host's own order changes nothing; the opposite order swaps. Choosing
  // the expected values this way lets the test hold on either kind of host.
  const VOSGUID& fromLittle = little ? guid : swapped;
  const VOSGUID& fromBig = little ? swapped : guid;

  EXPECT_EQ(VDKLittleEndianToNative(guid), fromLittle);
  EXPECT_EQ(VDKNativeToLittleEndian(guid), fromLittle);
  EXPECT_EQ(VDKBigEndianToNative(guid), fromBig);
  EXPECT_EQ(VDKNativeToBigEndian(guid), fromBig);
  EXPECT_EQ(VDKBigEndianToNative(VDKNativeToBigEndian(guid)), guid);
  // The last eight bytes are never touched.
  EXPECT_EQ(std::memcmp(VDKNativeToBigEndian(guid).data4, guid.data4, 8), 0);
}

}  // namespace
