// The environment services: resource strings, thread services, the default
// font, product-name stripping and the event-source accessor.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "runtime/VOSQuery.h"
#include "tests/vdklib/text/TextFileTesting.h"
#include "vdklib/core/VDKServices.h"

namespace {

using namespace textfile_testing;

// The texts of a runtime string and a string made from wide text.
std::wstring TextOf(const VOSString& string) { return string.GetCharArray(); }

// Needs a running environment, because it goes through g_oObjectFactory. A failed creation is
// recorded but does not stop the test, and the pointer then comes back empty.
VOSPtr<VOSString> MakeString(const wchar_t* text) {
  VOSPtr<VOSString> string;
  EXPECT_TRUE(g_oObjectFactory->CreateStringFromChars(text, string.put()));
  return string;
}

// Runs VDKStripProductName on text with the root of the current environment.
std::wstring Strip(VOSRoot* root, const wchar_t* text) {
  VOSPtr<VOSString> string = MakeString(text);
  // The string is edited in place. The return value is false whether or not the text changed, so
  // the outcome has to be read from the string.
  EXPECT_FALSE(VDKStripProductName(root, string.get()));
  return TextOf(*string);
}

class ProductNameTest : public KitEnvironmentTest {
 protected:
  void SetUp() override {
    // The name has to be in the settings before the base SetUp builds the environment from them.
    settings_.productName = L"Foo";
    KitEnvironmentTest::SetUp();
  }
};

TEST_F(ProductNameTest, TheNameIsCutOutAndSeparatorsShrink) {
  struct Row {
    const wchar_t* text;
    const wchar_t* expected;
    const char* what;
  };
  // Separators shrink only when the name was found. In the first row, cutting the name leaves "
  // Bar - Baz"; the leading space then goes and " - " becomes one space, giving "Bar Baz".
  // "Bar-Baz" holds no name and keeps its hyphen.
  const Row rows[] = {
      {L"Foo Bar - Baz", L"Bar Baz", "name at the start, a spaced hyphen"},
      {L"Bar  Foo-Baz", L"Bar Baz", "name in the middle, two spaces"},
      {L"Foo Foo Bar", L"Bar", "two occurrences, one per pass"},
      {L"Bar-Baz", L"Bar-Baz", "no name: unchanged, hyphen kept"},
      {L"Bar Baz Foo", L"Bar Baz", "name at the end"},
      {L"  Bar--Foo  ", L"Bar", "leading and trailing separators vanish"},
      {L"BarFooBaz", L"BarBaz", "name inside a word"},
      {L"foo Bar", L"foo Bar", "the match is exact, case included"},
      {L"Fo-o Bar", L"Fo-o Bar", "a hyphen splits the name"},
      {L"Foo", L"", "nothing but the name: empty"},
      {L"- Foo -", L"", "nothing but the name and separators: empty"},
      {L"Foo-Foo", L"", "nothing but two names: empty"},
      {L"", L"", "empty text"},
  };
  for (const Row& row : rows) EXPECT_EQ(Strip(root(), row.text), row.expected) << row.what;
}

TEST_F(ProductNameTest, ARootRefusingTheFactoryEndsTheFirstPassWithTheTextUnchanged) {
  class RefusingRoot : public CountedObject<VOSRoot> {
   public:
    bool GetInterface(const VOSGUID&, void** out) override {
      *out = nullptr;
      // Counts the requests: a single one shows that the refusal ends the work rather than leading
      // to another pass.
      ++asked;
      return false;
    }
    int asked = 0;
  };
  VOSPtr<RefusingRoot> refusing(new RefusingRoot, VOSAdopt);
  // Only the stripping sees the refusing root. The text itself is still made by the fixture's
  // factory.
  EXPECT_EQ(Strip(refusing.get(), L"Foo Bar"), L"Foo Bar");
  EXPECT_EQ(refusing->asked, 1);
  // Drops the test's reference first, so that the live count below reveals a reference kept by the
  // stripping.
  refusing = nullptr;
  EXPECT_EQ(CountedObject<VOSRoot>::Live(), 0);
}

// Names that would make the passes go on for ever if nothing stopped them.
class DegenerateProductNameTest : public KitEnvironmentTest {};

TEST_F(DegenerateProductNameTest, PassesEndForEveryName) {
  struct Row {
    const wchar_t* name;
    const wchar_t* text;
    const wchar_t* expected;
    const char* what;
  };
  // After a pass with a name of one space, "a b" still contains the name, so the passes cannot
  // wait for it to disappear. They have to end once a pass leaves the text as it was.
  const Row rows[] = {
      {L"", L"Bar  Baz", L"Bar  Baz", "an empty name cuts nothing"},
      {L" ", L"a b", L"a b", "a name of one space: the pass changes nothing"},
      {L" ", L"a  - b", L"a b", "a name of one space: separators shrink once"},
      {L"-", L"a-b", L"a b", "a name of one hyphen"},
      {L"Foo Bar", L"x Foo Bar y", L"x y", "a name holding a space"},
  };
  for (const Row& row : rows) {
    // The product name is a setting of the root, so each row needs a root of its own. The
    // fixture's environment stays in place and supplies the factory for the strings.
    VOSRuntimeSettings settings;
    settings.productName = row.name;
    VOSPtr<VOSRoot> root;
    ASSERT_TRUE(VOSCreateRoot(settings, root.put()));
    EXPECT_EQ(Strip(root.get(), row.text), row.expected) << row.what;
  }
}

TEST(ServicesWithoutEnvironment, ResourceStringsAndFontAreEmpty) {
  EXPECT_EQ(VDKGetResString(L"anything"), nullptr);
  // Declared outside the block so that it outlives the font handle and the environment. The order
  // of leaving is handle, environment, root, and only then can the live count be 0.
  VOSPtr<VOSRoot> root;
  {
    VDKString font = VDKGetDefaultFont();  // no object factory: an unmade string
    ASSERT_TRUE(VOSCreateRoot(root.put()));
    ASSERT_TRUE(VDKSetupEnvironment(root.get(), nullptr));
    EXPECT_TRUE(font.IsEmpty());  // reading it needs the environment
    EXPECT_EQ(VDKGetResString(L"anything"), nullptr) << "no resource folder: no string table";
  }
  VDKTakedownEnvironment();
  root.reset();
  EXPECT_EQ(VOSLiveObjectCount(), 0);
}

class ServicesTest : public KitEnvironmentTest {
 protected:
  void SetUp() override {
    settings_.defaultFontName = L"Test Serif";
    KitEnvironmentTest::SetUp();
  }
};

TEST_F(ServicesTest, DefaultFontIsTheRuntimesValue) {
  // The handle is a temporary, so its text is copied into a std::wstring before the handle dies at
  // the end of the statement.
  EXPECT_EQ(std::wstring(VDKGetDefaultFont().GetCharArray()), L"Test Serif");
}

TEST_F(ServicesTest, CurrentThreadIsTheCallingThread) {
  VOSThread* first = reinterpret_cast<VOSThread*>(1);  // must be cleared or filled
  ASSERT_TRUE(VDKGetCurrentThread(&first));
  ASSERT_NE(first, nullptr);
  // The call hands out a reference, which is adopted here so that it is released exactly once.
  VOSPtr<VOSThread> here(first, VOSAdopt);

  VOSPtr<VOSThread> again;
  ASSERT_TRUE(VDKGetCurrentThread(again.put()));
  // Identifiers are compared rather than pointers, so the test does not demand the same object
  // from both calls.
  EXPECT_EQ(again->GetIdentifier(), here->GetIdentifier());

  // Starts as this thread's own identifier, so a failed lookup in the new thread leaves the two
  // equal and fails the check below.
  uint64_t other = here->GetIdentifier();
  std::thread([&other] {
    VOSPtr<VOSThread> there;
    if (VDKGetCurrentThread(there.put())) other = there->GetIdentifier();
  }).join();
  EXPECT_NE(other, here->GetIdentifier());
}

class ResourceStringTest : public KitEnvironmentTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<resource>\n"
        "  <table name=\"STRINGTABLE\">\n"
        "    <entry key=\"GREETING\">Hello, world</entry>\n"
        "    <entry key=\"ACCENT\">caf\xC3\xA9</entry>\n"
        "  </table>\n"
        "</resource>\n";
    // The file must be written, and its folder named, before the base SetUp, which sets up the
    // environment that reads it.
    WriteBytes(folder_ / "resource.xml", Bytes(xml.begin(), xml.end()));
    resourceFolder_ = WidePath(folder_ / "");
    KitEnvironmentTest::SetUp();
  }
  TempFolder folder_;
};

TEST_F(ResourceStringTest, KeysGiveTheirTextsExactly) {
  struct Row {
    const wchar_t* key;
    const wchar_t* expected;  // null: no such entry
  };
  const Row rows[] = {
      {L"GREETING", L"Hello, world"}, {L"ACCENT", L"caf\u00E9"},
      {L"greeting", nullptr},  // keys are compared exactly
      {L"MISSING", nullptr},          {L"", nullptr},
  };
  for (const Row& row : rows) {
    const VOSCHAR* text = VDKGetResString(row.key);
    if (row.expected) {
      // Stops the test on null, because building a std::wstring from a null pointer is undefined.
      ASSERT_NE(text, nullptr) << row.key;
      EXPECT_EQ(std::wstring(text), row.expected);
    } else {
      EXPECT_EQ(text, nullptr) << row.key;
    }
  }
}

TEST(EventSource, OnlyKindOneHandsTheSourceBack) {
  int object = 0;
  struct Row {
    unsigned long kind;
    void* expected;
  };
  // The kind must equal 1 as a whole: ~0ul has its lowest bit set too, so a test of that bit alone
  // would wrongly accept it.
  const Row rows[] = {{1, &object}, {0, nullptr}, {2, nullptr}, {~0ul, nullptr}};
  for (const Row& row : rows)
    EXPECT_EQ(GetEventSourceImpl(&object, row.kind), row.expected) << row.kind;
  EXPECT_EQ(GetEventSourceImpl(nullptr, 1), nullptr);
}

}  // namespace
