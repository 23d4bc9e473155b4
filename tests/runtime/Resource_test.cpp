// Resource files: tables read from real files, malformed files refused,
// image tables handed to a registered maker with paths kept inside the
// resource folder.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/local/LocalUnicode.h"
#include "tests/runtime/RuntimeTesting.h"
#include "tests/support/StackCounted.h"
#include "tests/support/TempFolder.h"

namespace {

// Drives the resource factory with small XML files written into a temporary folder. Load writes
// its text to resource.xml, asks the factory to open it and hands back the result, so a test
// states just the file's text. Tables are then fetched from the resource by name: string tables
// are read directly, while an image table goes through a maker registered with the root. The
// fixture takes its factory after the base class has made the root and drops it before the base
// class checks for leaks.
class ResourceTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    ASSERT_TRUE(folder_.ok());
    factory_ = VOSGetInterface<VOSResourceFactory>(root_.get(), VOS_RESOURCE_FACTORY_GUID);
    ASSERT_TRUE(factory_);
  }
  void TearDown() override {
    factory_.reset();
    RuntimeTest::TearDown();
  }

  // The success flag and the pointer must agree: true with a resource, false with null. Callers
  // can therefore test the pointer alone.
  VOSPtr<VOSResource> Load(const std::string& contents) {
    vdk_test::WriteFile(folder_ / "resource.xml", contents);
    VOSPtr<VOSResource> resource;
    const bool made = factory_->CreateResource(Folder().c_str(), L"resource.xml", resource.put());
    EXPECT_EQ(made, static_cast<bool>(resource));
    return resource;
  }
  std::wstring Folder() const { return vos_local::DecodeUTF8(folder_.path().string()); }

  vdk_test::TempFolder folder_{"vdk-resource"};
  VOSPtr<VOSResourceFactory> factory_;
};

// Tests rely on the number and order of these entries: GREETING comes first and STRINGTABLE holds
// five, the empty one included. Of the three image entries the last two name files outside the
// folder, so one is left for the maker.
constexpr const char* kValidFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- strings and images of the demo -->
<resource>
  <table name="STRINGTABLE">
    <entry key="GREETING">Hello, world</entry>
    <entry key="SPACED">  two  spaces  </entry>
    <entry key="MARKUP"><![CDATA[<b>&amp;</b>]]> &lt;ok&gt;</entry>
    <entry key="EMPTY"/>
    <entry key="UNICODE">caf&#xE9; &#x1F600;</entry>
  </table>
  <table name="IMAGETABLE">
    <entry key="logo">images/logo.png</entry>
    <entry key="escape">../outside.png</entry>
    <entry key="absolute">/etc/passwd</entry>
  </table>
</resource>
)";

TEST_F(ResourceTest, ReadsTheStringTable) {
  VOSPtr<VOSResource> resource = Load(kValidFile);
  ASSERT_TRUE(resource);
  EXPECT_EQ(std::wstring(resource->GetFolder()), Folder());
  VOSPtr<VOSStringTable> strings = VOSGetTable<VOSStringTable>(resource.get(), L"STRINGTABLE");
  ASSERT_TRUE(strings);
  struct Case {
    const VOSCHAR* key;
    const VOSCHAR* text;  // null: absent
  };
  const Case cases[] = {
      {L"GREETING", L"Hello, world"},
      {L"SPACED", L"  two  spaces  "},       // white space kept as written
      {L"MARKUP", L"<b>&amp;</b> <ok>"},     // CDATA raw, entities decoded
      {L"EMPTY", L""},
      {L"UNICODE", L"caf\u00E9 \U0001F600"},
      {L"greeting", nullptr},                // keys are exact
      {L"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    const VOSCHAR* text = strings->GetString(c.key);
    if (c.text)
      EXPECT_STREQ(text, c.text);
    else
      EXPECT_EQ(text, nullptr);
  }
  EXPECT_EQ(strings->GetString(nullptr), nullptr);
  EXPECT_EQ(strings->GetCount(), 5u);
  const VOSCHAR* key = nullptr;
  const VOSCHAR* text = nullptr;
  ASSERT_TRUE(strings->GetEntry(0, &key, &text));
  EXPECT_STREQ(key, L"GREETING");
  // Five entries have the indexes 0 to 4, so 5 is one past the end. The key still points at
  // GREETING from the call before, which lets the next check show that a refused call clears it.
  EXPECT_FALSE(strings->GetEntry(5, &key, &text));
  EXPECT_EQ(key, nullptr);

  // The first name is not in the file. The second is, but no maker is registered in this test, so
  // it gives no table either.
  EXPECT_FALSE(VOSGetTable<VOSStringTable>(resource.get(), L"NOSUCHTABLE"));
  EXPECT_FALSE(VOSGetTable<VOSStringTable>(resource.get(), L"IMAGETABLE"))
      << "no image table without the graphics runtime's maker";
}

TEST_F(ResourceTest, MalformedFilesGiveNoResource) {
  struct Case {
    const char* contents;
    const char* note;
  };
  const Case cases[] = {
      {"", "empty file"},
      {"<resource>", "not closed"},
      {"<resource><table name='A'><entry key='k'>x</entry></table>", "cut short"},
      {"<strings/>", "wrong root element"},
      {"<resource><list name='A'/></resource>", "unknown element"},
      {"<resource><table><entry key='k'/></table></resource>", "table without a name"},
      {"<resource><table name='A'/><table name='A'/></resource>", "repeated table"},
      {"<resource><table name='A'><entry>x</entry></table></resource>", "entry without a key"},
      {"<resource><table name='A'><entry key='k'/><entry key='k'/></table></resource>",
       "repeated key"},
      {"<resource><table name='A'><entry key='k'><b/></entry></table></resource>",
       "element inside an entry"},
      {"<resource>stray<table name='A'/></resource>", "text between elements"},
      {"<resource/><resource/>", "two root elements"},
      {"\xFF\xFE", "a byte-order mark and nothing else"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    // The text becomes a std::string at this call and ends at its first zero byte, so a case with
    // a zero byte inside would be cut short.
    EXPECT_FALSE(Load(c.contents));
  }
}

TEST_F(ResourceTest, RefusesMissingFilesSpecialFilesAndNamesWithAFolder) {
  VOSPtr<VOSResource> resource;
  EXPECT_FALSE(factory_->CreateResource(Folder().c_str(), L"absent.xml", resource.put()));
  // A well-formed file is in place from here on, so the refusals of a null folder and an empty
  // name below do not come from a missing file.
  vdk_test::WriteFile(folder_ / "resource.xml", "<resource/>");
  EXPECT_FALSE(factory_->CreateResource(Folder().c_str(), L"../resource.xml", resource.put()));
  EXPECT_FALSE(factory_->CreateResource(nullptr, L"resource.xml", resource.put()));
  EXPECT_FALSE(factory_->CreateResource(Folder().c_str(), L"", resource.put()));
  std::filesystem::create_directory(folder_ / "dir.xml");
  EXPECT_FALSE(factory_->CreateResource(Folder().c_str(), L"dir.xml", resource.put()));
  // Would block for ever in the open if a FIFO could stall it.
  ASSERT_EQ(mkfifo((folder_ / "fifo.xml").c_str(), 0644), 0);
  EXPECT_FALSE(factory_->CreateResource(Folder().c_str(), L"fifo.xml", resource.put()));
  // The control case: the same file is accepted once the arguments are good, and a root element
  // without tables is a valid resource.
  EXPECT_TRUE(factory_->CreateResource(Folder().c_str(), L"resource.xml", resource.put()));
}

// Stands in for the graphics runtime: records what it was given and hands
// out a table of its own (a string table of the resolved entries here).
class RecordingMaker final : public vdk_test::StackCounted<VOSResourceTableMaker> {
 public:
  bool QueryInterface(const VOSGUID& id, void** out) const override {
    *out = nullptr;
    if (id != VOS_RESOURCE_TABLE_MAKER_GUID) return false;
    *out = static_cast<VOSResourceTableMaker*>(const_cast<RecordingMaker*>(this));
    const_cast<RecordingMaker*>(this)->AddRef();
    return true;
  }
  // Copies what it is given into strings of its own, since the test reads them after this call has
  // returned. Each entry becomes key=path, in table order.
  bool CreateTable(const VOSCHAR* name, const VOSStringTable* entries, void** table) override {
    madeFor = name;
    for (uint32_t i = 0; i < entries->GetCount(); ++i) {
      const VOSCHAR* key = nullptr;
      const VOSCHAR* file = nullptr;
      entries->GetEntry(i, &key, &file);
      received.push_back(std::wstring(key) + L"=" + file);
    }
    *table = nullptr;
    return false;  // no image table after all
  }
  std::wstring madeFor;
  // Grows with each call and is not cleared, so the test's comparison with a single element also
  // shows that the maker was asked once.
  std::vector<std::wstring> received;
};

TEST_F(ResourceTest, ImageTableGoesToTheMakerWithPathsInsideTheFolder) {
  RecordingMaker maker;
  ASSERT_TRUE(VOSRegisterInterface(root_.get(), VOS_RESOURCE_TABLE_MAKER_GUID, &maker));
  VOSPtr<VOSResource> resource = Load(kValidFile);
  ASSERT_TRUE(resource);
  // Starts as a non-null value, so the null seen afterwards must have been written by GetTable.
  void* table = &table;
  EXPECT_FALSE(resource->GetTable(L"IMAGETABLE", &table));
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(maker.madeFor, L"IMAGETABLE");
  EXPECT_EQ(maker.received, std::vector<std::wstring>{L"logo=" + Folder() + L"/images/logo.png"})
      << "the escaping and absolute entries are dropped";
  resource.reset();
  // The root holds a reference to the maker, which lives on this test's stack. Waiting for
  // TearDown to release the root would be too late, as the maker is gone by then.
  root_.reset();
  EXPECT_EQ(maker.Count(), 1u);
}

}  // namespace
