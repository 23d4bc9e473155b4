// Text, URL and colour bridges, checked against the framework results the
// platform equivalents match.
#include <memory>
#include <string>
#include <vector>

#include "runtime/VOSQuery.h"
#include "tests/support/RecordingSystem.h"
#include "tests/support/StackCounted.h"
#include "tests/vdklib/core/EnvironmentTesting.h"
#include "tests/vdklib/mac/MacTesting.h"

namespace {

using mac_test::MacTest;

// A null string becomes a marker text, so a failed conversion shows as a readable mismatch instead
// of a crash.
std::wstring TextOf(const VOSString* string) { return string ? string->GetCharArray() : L"(null)"; }

// Null and text that cannot be encoded, such as a lone surrogate, each give their own marker, so a
// comparison tells the two apart.
std::string UTF8Of(CFStringRef string) {
  if (!string) return "(null)";
  // The maximum size leaves out the terminating zero that CFStringGetCString writes, hence the
  // extra byte.
  std::vector<char> bytes(static_cast<size_t>(CFStringGetMaximumSizeForEncoding(CFStringGetLength(string),
                                                                                 kCFStringEncodingUTF8)) + 1);
  if (!CFStringGetCString(string, bytes.data(), static_cast<CFIndex>(bytes.size()), kCFStringEncodingUTF8)) {
    return "(no UTF-8)";
  }
  return bytes.data();
}

// Reads the raw UTF-16 units without any conversion, so surrogate pairs can be checked half by
// half.
std::vector<UniChar> UnitsOf(CFStringRef string) {
  std::vector<UniChar> units(static_cast<size_t>(CFStringGetLength(string)));
  CFStringGetCharacters(string, CFRangeMake(0, CFStringGetLength(string)), units.data());
  return units;
}

class MacCoreFoundation : public MacTest {};

TEST_F(MacCoreFoundation, WideTextAndRuntimeStringsBecomePlatformStrings) {
  // Empty and null are different inputs: the first gives a real string of length 0, the others
  // below give null.
  const VDKCFOwned<CFStringRef> empty(CreateCFStringFromVOSChars(L""));
  ASSERT_TRUE(empty) << "the empty text gives an empty string, not null";
  EXPECT_EQ(CFStringGetLength(empty.get()), 0);
  EXPECT_EQ(CreateCFStringFromVOSChars(nullptr), nullptr);
  EXPECT_EQ(CreateCFStringFromVOSString(nullptr), nullptr);
  EXPECT_EQ(CreateCFMutableStringFromVOSString(nullptr), nullptr);
  EXPECT_EQ(CreateCFMutableStringFromVOSChars(nullptr), nullptr);

  // Three characters that need four UTF-16 units, so a bridge that takes the character count for
  // the unit count would lose the last one.
  VOSPtr<VOSString> smiley;
  ASSERT_TRUE(g_oObjectFactory->CreateStringFromChars(L"a\U0001F600\u00e9", smiley.put()));
  const VDKCFOwned<CFStringRef> fromString(CreateCFStringFromVOSString(smiley.get()));
  const VDKCFOwned<CFStringRef> fromChars(CreateCFStringFromVOSChars(L"a\U0001F600\u00e9"));
  const VDKCFOwned<CFMutableStringRef> mutableCopy(CreateCFMutableStringFromVOSString(smiley.get()));
  const VDKCFOwned<CFMutableStringRef> mutableFromChars(CreateCFMutableStringFromVOSChars(L"a\U0001F600\u00e9"));
  // U+1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D, and its lower ten,
  // 0x200, give 0xDE00.
  const std::vector<UniChar> want = {u'a', 0xD83D, 0xDE00, 0x00E9};
  for (CFStringRef made : {fromString.get(), fromChars.get(), static_cast<CFStringRef>(mutableCopy.get()),
                           static_cast<CFStringRef>(mutableFromChars.get())}) {
    ASSERT_TRUE(made);
    EXPECT_EQ(UnitsOf(made), want) << "one surrogate pair for U+1F600";
    // One reference, held by the caller: VDKCFOwned gives it back, and a higher count would mean a
    // leak.
    EXPECT_EQ(CFGetRetainCount(made), 1);
  }
  // The mutable copies have no length limit.
  CFStringAppend(mutableCopy.get(), fromChars.get());
  // Four units of its own plus the four appended.
  EXPECT_EQ(CFStringGetLength(mutableCopy.get()), 8);
}

TEST_F(MacCoreFoundation, PlatformStringsComeBackAsRuntimeStrings) {
  struct Row {
    const wchar_t* text;
    long length;
  };
  // The length counts characters, not UTF-16 units: U+1F600 is 1 although it takes two units, and
  // the last text is 4 characters in five units.
  for (const Row& row : {Row{L"", 0}, Row{L"\U0001F600", 1}, Row{L"x\u20ac\U00010348y", 4}}) {
    const VDKCFOwned<CFStringRef> platform(CreateCFStringFromVOSChars(row.text));
    VOSPtr<VOSString> back;
    ASSERT_TRUE(CreateVOSStringFromCFString(platform.get(), back.put()));
    EXPECT_EQ(TextOf(back.get()), row.text);
    EXPECT_EQ(back->GetLength(), row.length);
  }
  VOSPtr<VOSString> none;
  // A null input must report failure and leave the result null, which the next check confirms.
  EXPECT_FALSE(CreateVOSStringFromCFString(nullptr, none.put()));
  EXPECT_FALSE(none);
}

TEST_F(MacCoreFoundation, ConversionsAskTheByteOrderBeforeEachConversion) {
  // The recorded calls carry the byte order as a number, so the expected entries are built from
  // what this machine's service returns.
  const std::string order = std::to_string(g_oSystem->GetByteOrder());
  vdk_test::RecordingSystem system(g_oSystem.get());
  const VDKCFOwned<CFStringRef> made(CreateCFStringFromVOSChars(L"ab\U0001F600", &system));
  // Towards UTF-16 the order is asked once and serves both conversions. On the way back, further
  // down, it is asked again before the second one. The log is compared whole, so an extra or
  // missing call fails.
  EXPECT_EQ(system.calls, (std::vector<std::string>{"GetByteOrder", "ConvertToUTF16(" + order + ")",
                                                   "ConvertToUTF16(" + order + ")"}));
  // Cleared so that the next comparison sees the calls of one conversion alone.
  system.calls.clear();
  VOSPtr<VOSString> back;
  ASSERT_TRUE(CreateVOSStringFromCFString(made.get(), back.put(), &system, g_oObjectFactory.get()));
  EXPECT_EQ(TextOf(back.get()), L"ab\U0001F600");
  EXPECT_EQ(system.calls, (std::vector<std::string>{"GetByteOrder", "ConvertFromUTF16(" + order + ")",
                                                   "GetByteOrder", "ConvertFromUTF16(" + order + ")"}));
  // An empty string needs no second conversion.
  system.calls.clear();
  const VDKCFOwned<CFStringRef> empty(CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingUTF8));
  // Released first, so that the result checked below can only come from this call and not from the
  // one before.
  back.reset();
  ASSERT_TRUE(CreateVOSStringFromCFString(empty.get(), back.put(), &system, g_oObjectFactory.get()));
  EXPECT_EQ(TextOf(back.get()), L"");
  EXPECT_EQ(system.calls, (std::vector<std::string>{"GetByteOrder", "ConvertFromUTF16(" + order + ")"}));
}

TEST_F(MacCoreFoundation, PathsBecomeFileURLsAndOtherTextsParsedURLs) {
  struct Row {
    const wchar_t* text;
    const char* url;   // CFURLGetString; null: no URL
    const char* path;  // CFURLCopyFileSystemPath: the path, unescaped
  };
  // A text that starts with the separator is taken as a path, where a percent sign is an ordinary
  // character: /tmp/%41 is stored as %2541 and reads back as %41. Other texts are parsed as URLs,
  // with characters such as spaces escaped.
  const Row rows[] = {
      {L"/Users/Shared", "file:///Users/Shared", "/Users/Shared"},
      {L"/Users/Shared/", "file:///Users/Shared", "/Users/Shared"},  // not a directory: trailing slashes go
      {L"/tmp/a b/r\u00e9sum\u00e9", "file:///tmp/a%20b/r%C3%A9sum%C3%A9", "/tmp/a b/r\xC3\xA9sum\xC3\xA9"},
      {L"/tmp/%41", "file:///tmp/%2541", "/tmp/%41"},
      {L"http://example.com/a b?q=1#top", "http://example.com/a%20b?q=1#top", "/a b"},
      {L"relative/path", "relative/path", "relative/path"},  // a relative URL, not a path
      {L"docs/caf\u00e9.txt", "docs/caf%C3%A9.txt", "docs/caf\xC3\xA9.txt"},
      {L"http://[bad", nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "URL " << (row.url ? row.url : "(none)"));
    const VDKCFOwned<CFURLRef> url(CreateCFURLFromVOSChars(row.text));
    // A row without a URL must give null, and the remaining checks would have nothing to read.
    if (!row.url) {
      EXPECT_FALSE(url);
      continue;
    }
    ASSERT_TRUE(url);
    // CFURLGetString shows the escaped form, while the path below is unescaped; checking both
    // catches a text that was escaped twice or not at all.
    EXPECT_EQ(UTF8Of(CFURLGetString(url.get())), row.url);
    EXPECT_EQ(CFURLGetBaseURL(url.get()), nullptr) << "made without a base";
    // A Copy function hands over a reference, so the result is owned here, unlike the string from
    // CFURLGetString above.
    const VDKCFOwned<CFStringRef> path(CFURLCopyFileSystemPath(url.get(), kCFURLPOSIXPathStyle));
    EXPECT_EQ(UTF8Of(path.get()), row.path);
  }
  VOSPtr<VOSString> string;
  ASSERT_TRUE(g_oObjectFactory->CreateStringFromChars(L"/Users/Shared", string.put()));
  // The runtime string overload must take the same path branch as plain characters.
  const VDKCFOwned<CFURLRef> fromString(CreateCFURLFromVOSString(string.get()));
  EXPECT_EQ(UTF8Of(CFURLGetString(fromString.get())), "file:///Users/Shared");
  EXPECT_EQ(CreateCFURLFromVOSChars(nullptr), nullptr);
  EXPECT_EQ(CreateCFURLFromVOSString(nullptr), nullptr);
}

TEST_F(MacCoreFoundation, FileSystemPathsComeBackAsTheyWere) {
  struct Row {
    const char* path;
    const wchar_t* wide;  // null: no result
  };
  // Each accepted path has to come back character for character: escapes, reserved URL characters
  // and a trailing slash included. Bytes that are not UTF-8 and the empty path give null.
  const Row rows[] = {
      {"/tmp/a b/", L"/tmp/a b/"},
      {"/tmp/%41 b", L"/tmp/%41 b"},
      {"/tmp/100%", L"/tmp/100%"},
      {"/tmp/r\xC3\xA9sum\xC3\xA9", L"/tmp/r\u00e9sum\u00e9"},
      {"/tmp/\xF0\x9F\x98\x80.txt", L"/tmp/\U0001F600.txt"},  // one character, not its surrogate halves
      {"/", L"/"},
      {"relative/name", L"relative/name"},
      {"a:b/c", L"a:b/c"},  // a relative path, not a URL of scheme "a"
      {"/tmp/#?;[]", L"/tmp/#?;[]"},
      {"/tmp/\xFF", nullptr},  // no UTF-8
      {"", nullptr},
  };
  // The pass with the environment has to come first, because the second pass takes it down and
  // nothing here sets it up again.
  for (bool withEnvironment : {true, false}) {
    if (!withEnvironment) VDKTakedownEnvironment();  // "/" is then the separator
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << row.path << (withEnvironment ? "" : " without the environment"));
      // The result is an array the caller owns, so it is held by the array form of unique_ptr,
      // which frees it with delete[].
      const std::unique_ptr<VOSCHAR[]> wide(CreateVOSCHARFromFileSystemPath(row.path));
      if (!row.wide) {
        EXPECT_FALSE(wide);
        continue;
      }
      ASSERT_TRUE(wide);
      EXPECT_EQ(std::wstring(wide.get()), row.wide);
    }
  }
  EXPECT_EQ(CreateVOSCHARFromFileSystemPath(nullptr), nullptr);
}

// A runtime string that passes every call on to a real one and writes the
// calls that read it into a shared log.
class RecordingString final : public vdk_test::StackCounted<VOSString> {
 public:
  // Both pointers are borrowed and must outlive the object. Given the log of a RecordingSystem,
  // the calls on the string and on the service land in one sequence, which makes their order
  // checkable.
  RecordingString(VOSString* real, std::vector<std::string>* log) : real_(real), log_(log) {}
  // The copy is one of the real string, so reads of it are not logged.
  bool Copy(VOSObject** out) const override { return real_->Copy(out); }
  int32_t Compare(const VOSObject* other) const override { return real_->Compare(other); }
  const VOSGUID* GetType() const override { return real_->GetType(); }
  // Of all the methods, this one and GetCharArray write to the log; the others, such as GetAt and
  // IsEmpty, pass through without a trace.
  long GetLength() const override {
    log_->push_back("GetLength");
    return real_->GetLength();
  }
  bool IsEmpty() const override { return real_->IsEmpty(); }
  void Empty() override { real_->Empty(); }
  VOSCHAR GetAt(long index) const override { return real_->GetAt(index); }
  void SetAt(long index, VOSCHAR ch) override { real_->SetAt(index, ch); }
  const VOSCHAR* GetCharArray() const override {
    log_->push_back("GetCharArray");
    return real_->GetCharArray();
  }
  void Set(VOSCHAR ch) override { real_->Set(ch); }
  void Set(const VOSCHAR* text) override { real_->Set(text); }
  void Append(VOSCHAR ch) override { real_->Append(ch); }
  void Append(const VOSCHAR* text) override { real_->Append(text); }
  bool IsEqual(const VOSCHAR* text) const override { return real_->IsEqual(text); }
  bool IsNotEqual(const VOSCHAR* text) const override { return real_->IsNotEqual(text); }
  bool IsLessThan(const VOSCHAR* text) const override { return real_->IsLessThan(text); }
  bool IsGreaterThan(const VOSCHAR* text) const override { return real_->IsGreaterThan(text); }
  bool IsLessOrEqual(const VOSCHAR* text) const override { return real_->IsLessOrEqual(text); }
  bool IsGreaterOrEqual(const VOSCHAR* text) const override { return real_->IsGreaterOrEqual(text); }
  bool SubString(long start, long count, VOSString** result) const override {
    return real_->SubString(start, count, result);
  }
  long Find(VOSCHAR ch, long start) const override { return real_->Find(ch, start); }
  long Find(const VOSCHAR* text, long start) const override { return real_->Find(text, start); }
  long ReverseFind(VOSCHAR ch, long start) const override { return real_->ReverseFind(ch, start); }
  long ReverseFind(const VOSCHAR* text, long start) const override { return real_->ReverseFind(text, start); }
  void Reserve(long capacity) override { real_->Reserve(capacity); }

 private:
  VOSString* real_;
  std::vector<std::string>* log_;
};

// The kit's environment over a real root whose system service is `system`.
class SubstitutedSystem : public ::testing::Test {
 protected:
  // Order matters: the substitute has to be in the root before VDKSetupEnvironment is given that
  // root, or the kit could pick up the real service and the log would stay empty.
  void SetUp() override {
    ASSERT_TRUE(VOSCreateRoot(real_.put()));
    realSystem_ = VOSGetInterface<VOSSystem>(real_.get(), VOS_SYSTEM_GUID);
    ASSERT_TRUE(realSystem_);
    system_ = std::make_unique<vdk_test::RecordingSystem>(realSystem_.get());
    root_ = std::make_unique<TestRoot>(real_.get());
    // The cast passes the address of the VOSSystem interface, not that of the recording class,
    // which need not be the same.
    root_->Substitute(VOS_SYSTEM_GUID, static_cast<VOSSystem*>(system_.get()));
    ASSERT_TRUE(VDKSetupEnvironment(root_.get()));
  }
  // Goes from user to provider: the kit lets go first, then the wrapping root, then the service
  // and the real root. Until all of them are released the live counts cannot reach zero.
  void TearDown() override {
    VDKTakedownEnvironment();
    root_.reset();
    realSystem_.reset();
    real_.reset();
    EXPECT_EQ(VOSLiveObjectCount(), 0);
    EXPECT_EQ(CFLiveObjectCount(), 0);
  }
  vdk_test::RecordingSystem& system() { return *system_; }
  // Asks the real service directly, so that finding the expected value does not add a GetByteOrder
  // entry to the log under test.
  uint32_t hostOrder() { return realSystem_->GetByteOrder(); }

 private:
  // The real root and service are held here for the whole test, since system_ and root_ are built
  // on plain pointers to them.
  VOSPtr<VOSRoot> real_;
  VOSPtr<VOSSystem> realSystem_;
  std::unique_ptr<vdk_test::RecordingSystem> system_;
  std::unique_ptr<TestRoot> root_;
};

TEST_F(SubstitutedSystem, ARuntimeStringIsMeasuredThenReadThenConverted) {
  VOSPtr<VOSString> real;
  ASSERT_TRUE(g_oObjectFactory->CreateStringFromChars(L"x\U0001F600", real.put()));
  // Writes into the system's own log. That log is not cleared first, so the expected list also
  // shows that nothing used the service between setup and this point.
  RecordingString string(real.get(), &system().calls);
  const VDKCFOwned<CFStringRef> made(CreateCFStringFromVOSString(&string));
  ASSERT_TRUE(made);
  // One unit for x and two for the surrogate pair.
  EXPECT_EQ(CFStringGetLength(made.get()), 3);
  const std::string order = std::to_string(hostOrder());
  // A single conversion, where bare characters take two: the string reports its length, which is
  // asked for before anything else.
  EXPECT_EQ(system().calls, (std::vector<std::string>{"GetLength", "GetByteOrder", "GetCharArray",
                                                     "ConvertToUTF16(" + order + ")"}));
}

TEST_F(SubstitutedSystem, TheSystemServiceSaysWhatAPathIs) {
  // The kit asks the service for the separator, so changing it here changes what counts as a path
  // without touching the kit.
  system().separator = L'\\';
  // Only a text that starts with the service's separator is a path.
  const VDKCFOwned<CFURLRef> notAPath(CreateCFURLFromVOSChars(L"/tmp/x"));
  // With a file scheme in front this would have been taken as a path; the bare text shows that the
  // slash no longer marks one.
  EXPECT_EQ(UTF8Of(CFURLGetString(notAPath.get())), "/tmp/x");
  EXPECT_FALSE(CFURLGetBaseURL(notAPath.get())) << "a URL text, not a relative path";
  const VDKCFOwned<CFURLRef> path(CreateCFURLFromVOSChars(L"\\share"));
  // The backslash is character 0x5C and not allowed in a URL, so it is escaped; to a POSIX path it
  // is just part of a name.
  EXPECT_EQ(UTF8Of(CFURLGetString(path.get())), "%5Cshare");
  EXPECT_TRUE(CFURLGetBaseURL(path.get())) << "a path without '/' is relative to the current folder";
  // A last byte equal to the separator makes a folder, which gains a "/".
  const std::unique_ptr<VOSCHAR[]> folder(CreateVOSCHARFromFileSystemPath("/tmp/a\\"));
  ASSERT_TRUE(folder);
  // The backslash stays as part of the name and the slash is added after it.
  EXPECT_EQ(std::wstring(folder.get()), L"/tmp/a\\/");
  const std::unique_ptr<VOSCHAR[]> file(CreateVOSCHARFromFileSystemPath("/tmp/a/"));
  ASSERT_TRUE(file);
  EXPECT_EQ(std::wstring(file.get()), L"/tmp/a") << "not a folder for this service: trailing slashes go";
}

TEST_F(MacCoreFoundation, ColoursConvertBothWaysAndUndoEachOther) {
  // A 16-bit channel is 257 times its 8-bit value: 32896 / 257 = 128, so green is 0x80. The
  // platform colour has no alpha, and the word is made opaque.
  const VOSCOLOR word = ConvertRGBColorToVOSCOLOR(RGBColor{65535, 32896, 0});
  EXPECT_EQ(word, 0xFFFF8000u);
  // The alpha byte 0x12 has nowhere to go and is dropped; 0x40 becomes 64 x 257 = 16448 and 0x20
  // becomes 8224.
  const RGBColor color = ConvertVOSCOLORToRGBColor(0x12804020u);
  EXPECT_EQ(color.red, 32896);
  EXPECT_EQ(color.green, 16448);
  EXPECT_EQ(color.blue, 8224);
  // Every 16-bit channel as the single-precision formula gives it, and every
  // 8-bit value back and forth.
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    const auto channel = static_cast<unsigned short>(c);
    // The result is cut off, not rounded: 256 gives 0.996 and so 0. A value near a whole number
    // can fall on either side depending on precision, so the expectation is worked out in float as
    // well.
    const auto expected = static_cast<uint32_t>(static_cast<float>(c) / 65535.0f * 255.0f);
    ASSERT_EQ(ConvertRGBColorToVOSCOLOR(RGBColor{channel, 0, 0}), 0xFF000000u | expected << 16) << c;
  }
  // Grey puts the same value in all three channels, so one comparison covers the return trip of
  // each. The input has alpha 0 and comes back with 0xFF.
  for (uint32_t v = 0; v <= 0xFF; ++v) {
    const VOSCOLOR grey = v << 16 | v << 8 | v;
    const RGBColor wide = ConvertVOSCOLORToRGBColor(grey);
    ASSERT_EQ(wide.red, static_cast<unsigned short>(static_cast<float>(v) / 255.0f * 65535.0f)) << v;
    ASSERT_EQ(ConvertRGBColorToVOSCOLOR(wide), 0xFF000000u | grey) << v;
  }
}

}  // namespace
