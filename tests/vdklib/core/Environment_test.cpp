// VDKSetupEnvironment and VDKTakedownEnvironment over a test root that
// wraps the local runtime: what is fetched, in which order, what is held,
// and that every reference taken is released exactly once.
#include <clocale>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/local/LocalUnicode.h"
#include "tests/support/ReferenceCount.h"
#include "tests/support/StackCounted.h"
#include "tests/support/TempFolder.h"
#include "tests/vdklib/core/EnvironmentTesting.h"

namespace {

// One row ties a holder's name for messages to the identifier it is fetched by and to a test of
// whether it is filled. The holders have different types, so the row stores a function instead of
// a pointer to the holder.
struct HolderCase {
  const char* name;
  const VOSGUID* id;
  bool (*held)();
};

// Takes the holder itself as a template argument. Each instance is then a plain function without
// parameters, and all of them fit the one pointer type in HolderCase.
template <auto& Holder>
bool IsHeld() {
  return static_cast<bool>(Holder);
}

// The seventeen services, in the order set-up fetches them.
const HolderCase kServiceHolders[] = {
    {"g_oObjectFactory", &VOS_OBJECT_FACTORY_GUID, &IsHeld<g_oObjectFactory>},
    {"g_oEventFactory", &VOS_EVENT_FACTORY_GUID, &IsHeld<g_oEventFactory>},
    {"g_oThreadFactory", &VOS_THREAD_FACTORY_GUID, &IsHeld<g_oThreadFactory>},
    {"g_oServiceFactory", &VOS_SERVICE_FACTORY_GUID, &IsHeld<g_oServiceFactory>},
    {"g_oIOFactory", &VOS_IO_FACTORY_GUID, &IsHeld<g_oIOFactory>},
    {"g_oResourceFactory", &VOS_RESOURCE_FACTORY_GUID, &IsHeld<g_oResourceFactory>},
    {"g_oGeometryFactory", &VOS_GEOMETRY_FACTORY_GUID, &IsHeld<g_oGeometryFactory>},
    {"g_oXMLFactory", &VOS_XML_FACTORY_GUID, &IsHeld<g_oXMLFactory>},
    {"g_oJSONFactory", &VOS_JSON_FACTORY_GUID, &IsHeld<g_oJSONFactory>},
    {"g_oSocketFactory", &VOS_SOCKET_FACTORY_GUID, &IsHeld<g_oSocketFactory>},
    {"g_oMessageFactory", &VOS_MESSAGE_FACTORY_GUID, &IsHeld<g_oMessageFactory>},
    {"g_oSystem", &VOS_SYSTEM_GUID, &IsHeld<g_oSystem>},
    {"g_oThreadManager", &VOS_THREAD_MANAGER_GUID, &IsHeld<g_oThreadManager>},
    {"g_oServiceManager", &VOS_SERVICE_MANAGER_GUID, &IsHeld<g_oServiceManager>},
    {"g_oMessageBus", &VOS_MESSAGE_BUS_GUID, &IsHeld<g_oMessageBus>},
    {"g_oApplicationManager", &VOS_APPLICATION_MANAGER_GUID, &IsHeld<g_oApplicationManager>},
    {"g_oDebug", &VOS_DEBUG_GUID, &IsHeld<g_oDebug>},
};

// Covers the seventeen services and also the holders set-up fills by other means or leaves to the
// host, such as the thread exchange, the string table and the database pair.
bool NothingHeld() {
  for (const HolderCase& holder : kServiceHolders)
    if (holder.held()) return false;
  return !g_oRoot && !g_oThreadExchange && !g_oResource && !g_oStringTable &&
         !g_oDatabaseFactory && !g_oDatabaseManager;
}

class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The holders and the live object count are global to the process. Starting from a known empty
    // state makes anything left over in TearDown the doing of this test.
    ASSERT_EQ(VOSLiveObjectCount(), 0);
    ASSERT_TRUE(NothingHeld());
    settings_.systemFlags = 0x100000;  // leave the test process's locale alone
    ASSERT_TRUE(VOSCreateRoot(settings_, real_.put()));
    root_ = std::make_unique<TestRoot>(real_.get());
    // Takes a reference of the fixture's own on each real service, so that the counts can still be
    // read after take-down. It asks the real root directly, which keeps the wrapper's `asked` list
    // empty for the tests.
    for (const HolderCase& holder : kServiceHolders)
      services_.push_back(VOSGetInterface<VOSInterface>(real_.get(), *holder.id));
  }

  // The order matters: the environment must let go before the wrapper's references are checked,
  // and the fixture's own references on the services and the real root must go before the live
  // count can be zero.
  void TearDown() override {
    VDKTakedownEnvironment();
    EXPECT_TRUE(NothingHeld());
    EXPECT_EQ(root_->HeldReferences(), 0u) << "every reference on the root was released";
    services_.clear();
    real_.reset();
    folder_.reset();
    EXPECT_EQ(VOSLiveObjectCount(), 0);
  }

  // References held on each real service right now, in fetching order.
  std::vector<uint32_t> ServiceCounts() const {
    std::vector<uint32_t> counts;
    for (const VOSPtr<VOSInterface>& service : services_) counts.push_back(vdk_test::RefCount(service.get()));
    return counts;
  }

  // Gives the counts expected after set-up: one more for each service, apart from the one whose
  // identifier is `except`; null excludes none. Identifiers are compared by address, so pass a
  // pointer taken from kServiceHolders. With the second excluded, {2, 2, 2} becomes {3, 2, 3}.
  static std::vector<uint32_t> PlusOne(std::vector<uint32_t> counts, const VOSGUID* except) {
    for (size_t i = 0; i < counts.size(); ++i)
      if (kServiceHolders[i].id != except) ++counts[i];
    return counts;
  }

  // A resource folder holding `contents` as its resource.xml.
  std::wstring ResourceFolder(const std::string& contents) {
    // A second call in the same test destroys the previous folder, with its files, before making
    // the new one.
    folder_.emplace("vdk-environment");
    EXPECT_TRUE(folder_->ok());
    vdk_test::WriteFile(*folder_ / "resource.xml", contents);
    return vos_local::DecodeUTF8(folder_->path().string());
  }

  VOSRuntimeSettings settings_;
  VOSPtr<VOSRoot> real_;
  std::unique_ptr<TestRoot> root_;
  std::vector<VOSPtr<VOSInterface>> services_;
  std::optional<vdk_test::TempFolder> folder_;  // made by ResourceFolder
};

TEST_F(EnvironmentTest, NullRootFillsNothing) {
  EXPECT_FALSE(VDKSetupEnvironment(nullptr, nullptr));
  EXPECT_TRUE(NothingHeld());
}

TEST_F(EnvironmentTest, RootRefusingItsIdentifierFillsNothing) {
  root_->refuseRootQuery = true;
  EXPECT_FALSE(VDKSetupEnvironment(root_.get(), nullptr));
  EXPECT_TRUE(NothingHeld());
  // An empty list shows that set-up queries the root for its own interface before it asks for any
  // service.
  EXPECT_TRUE(root_->asked.empty());
}

TEST_F(EnvironmentTest, CompleteRootWithoutResourceFolderSucceeds) {
  const std::vector<uint32_t> before = ServiceCounts();
  ASSERT_TRUE(VDKSetupEnvironment(root_.get(), nullptr));

  EXPECT_EQ(g_oRoot.get(), root_.get());
  // The root is held once, by g_oRoot; references taken on the way must have been given back.
  EXPECT_EQ(root_->HeldReferences(), 1u);
  for (const HolderCase& holder : kServiceHolders) EXPECT_TRUE(holder.held()) << holder.name;
  // The exchange is created by the thread factory and not fetched from the root, which is why it
  // has no row in kServiceHolders.
  EXPECT_TRUE(g_oThreadExchange);
  EXPECT_FALSE(g_oResource);
  EXPECT_FALSE(g_oStringTable);
  EXPECT_EQ(ServiceCounts(), PlusOne(before, nullptr)) << "one reference per holder";

  std::vector<VOSGUID> expectedOrder;
  for (const HolderCase& holder : kServiceHolders) expectedOrder.push_back(*holder.id);
  // Comparing the whole vector checks the order and also that no service was asked for twice or in
  // addition.
  EXPECT_EQ(root_->asked, expectedOrder);

  VDKTakedownEnvironment();
  EXPECT_EQ(ServiceCounts(), before) << "each holder released once";
  EXPECT_TRUE(NothingHeld());
  VDKTakedownEnvironment();  // a second take-down finds nothing to release
  EXPECT_EQ(ServiceCounts(), before);
}

TEST_F(EnvironmentTest, MissingServiceFailsWithTheOthersFilled) {
  for (const HolderCase& missing : kServiceHolders) {
    SCOPED_TRACE(missing.name);
    // Replaces the previous round's entry, so exactly one service is refused each time. The record
    // of requests is cleared as well, because it would otherwise grow across rounds.
    root_->refused = {{*missing.id, true}};
    root_->asked.clear();
    const std::vector<uint32_t> before = ServiceCounts();

    EXPECT_FALSE(VDKSetupEnvironment(root_.get(), nullptr));
    EXPECT_EQ(root_->asked.size(), 17u) << "all are fetched before any is tested";
    for (const HolderCase& holder : kServiceHolders)
      EXPECT_EQ(holder.held(), &holder != &missing) << holder.name;
    EXPECT_FALSE(g_oThreadExchange) << "set-up stops before the thread exchange";
    EXPECT_EQ(ServiceCounts(), PlusOne(before, missing.id));

    // A failed set-up leaves the other sixteen holders filled, so take-down is needed after
    // failure just as after success.
    VDKTakedownEnvironment();
    EXPECT_EQ(ServiceCounts(), before);
    EXPECT_EQ(root_->HeldReferences(), 0u);
  }
}

TEST_F(EnvironmentTest, SecondSetUpRefillsWithoutLeaking) {
  const std::vector<uint32_t> before = ServiceCounts();
  ASSERT_TRUE(VDKSetupEnvironment(root_.get(), nullptr));
  ASSERT_TRUE(VDKSetupEnvironment(root_.get(), nullptr));
  // Still one above the starting counts and not two: refilling a holder releases what it held
  // before.
  EXPECT_EQ(ServiceCounts(), PlusOne(before, nullptr));
  EXPECT_EQ(root_->HeldReferences(), 1u);
}

TEST_F(EnvironmentTest, SetUpAgainWithTheRootItHoldsKeepsThatRoot) {
  VOSRuntimeSettings settings;
  settings.systemFlags = 0x100000;  // leave the locale alone
  VOSPtr<VOSRoot> root;
  ASSERT_TRUE(VOSCreateRoot(settings, root.put()));
  ASSERT_TRUE(VDKSetupEnvironment(root.get(), nullptr));
  // From here the argument passed below is kept alive by g_oRoot alone. Set-up must take its new
  // reference before it drops the old one, or the root would be destroyed while in use.
  root.reset();  // the environment now holds the root's only reference
  EXPECT_TRUE(VDKSetupEnvironment(g_oRoot.get(), nullptr));
  EXPECT_TRUE(g_oSystem);
}

// Hands out no thread exchange.
class BrokenThreadFactory final : public vdk_test::StackCounted<VOSThreadFactory> {
 public:
  bool CreateThreadExchange(VOSThreadExchange** result) override {
    *result = nullptr;
    return false;
  }
  bool CreateThreadSync(VOSThreadSync** result) override {
    *result = nullptr;
    return false;
  }
};

TEST_F(EnvironmentTest, MissingThreadExchangeFailsButSetUpGoesOn) {
  BrokenThreadFactory threads;
  // The explicit template argument makes Substitute store the address as a VOSThreadFactory
  // pointer, which is the type the caller will read back from the untyped result.
  root_->Substitute<VOSThreadFactory>(VOS_THREAD_FACTORY_GUID, &threads);
  const std::wstring folder = ResourceFolder(
      "<resource><table name='STRINGTABLE'><entry key='K'>v</entry></table></resource>");
  EXPECT_FALSE(VDKSetupEnvironment(root_.get(), folder.c_str()));
  EXPECT_FALSE(g_oThreadExchange);
  EXPECT_TRUE(g_oResource) << "the resource is still loaded";
  EXPECT_TRUE(g_oStringTable);
  // Done here and not left to TearDown, because the holder points to `threads`, which is gone once
  // the test body ends.
  VDKTakedownEnvironment();
  EXPECT_EQ(threads.Count(), 1u);
}

TEST_F(EnvironmentTest, LoadsTheResourceAndItsStringTable) {
  const std::wstring folder = ResourceFolder(
      "<resource><table name='STRINGTABLE'><entry key='HELLO'>Hello</entry></table></resource>");
  ASSERT_TRUE(VDKSetupEnvironment(root_.get(), folder.c_str()));
  ASSERT_TRUE(g_oStringTable);
  EXPECT_STREQ(g_oStringTable->GetString(L"HELLO"), L"Hello");
}

TEST_F(EnvironmentTest, ResourceProblemsFailWithEverythingElseFilled) {
  struct Case {
    const char* contents;  // null: no resource file at all
    bool resourceHeld;
    const char* note;
  };
  const Case cases[] = {
      {nullptr, false, "no resource.xml in the folder"},
      {"<resource><table name='STRINGTABLE'>", false, "malformed file"},
      {"<resource><table name='IMAGETABLE'/></resource>", true, "no STRINGTABLE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    // For the case without a file this writes an empty one, which the next line deletes, leaving
    // an existing folder with nothing in it.
    std::wstring folder = ResourceFolder(c.contents ? c.contents : "");
    if (!c.contents) std::filesystem::remove(*folder_ / "resource.xml");
    EXPECT_FALSE(VDKSetupEnvironment(root_.get(), folder.c_str()));
    EXPECT_TRUE(g_oThreadExchange);
    EXPECT_TRUE(g_oDebug);
    // A file that parses is kept even when it has no STRINGTABLE; set-up still reports failure,
    // but the resource itself stays usable.
    EXPECT_EQ(static_cast<bool>(g_oResource), c.resourceHeld);
    EXPECT_FALSE(g_oStringTable);
    VDKTakedownEnvironment();
    folder_.reset();
  }
}

// A database factory a host could hand to the kit's holder itself.
using HostDatabaseFactory = vdk_test::StackCounted<VOSDatabaseFactory>;

TEST_F(EnvironmentTest, TakeDownReleasesAHolderTheHostFilled) {
  ASSERT_TRUE(VDKSetupEnvironment(root_.get(), nullptr));
  HostDatabaseFactory database;
  // The database holders are never filled by set-up; a host may fill them.
  g_oDatabaseFactory = VOSPtr<VOSDatabaseFactory>(&database);
  // One reference is the test's own and one the holder's: constructing a VOSPtr from a plain
  // pointer, without VOSAdopt, adds a reference.
  EXPECT_EQ(database.Count(), 2u);
  VDKTakedownEnvironment();
  EXPECT_FALSE(g_oDatabaseFactory);
  EXPECT_EQ(database.Count(), 1u);
}

class LocaleTest : public EnvironmentTest {
 protected:
  void SetUp() override {
    EnvironmentTest::SetUp();
    std::setlocale(LC_ALL, "C");
    // LC_ALL overrides the other locale variables, so a set-up that takes the locale from the
    // environment must end up with C.UTF-8, whatever the machine uses.
    setenv("LC_ALL", "C.UTF-8", 1);
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    unsetenv("LC_ALL");
    EnvironmentTest::TearDown();
  }
  // Set-up over a root whose system reports `flags`.
  bool SetUpWithFlags(uint32_t flags) {
    VOSRuntimeSettings settings;
    settings.systemFlags = flags;
    VOSPtr<VOSRoot> root;
    VOSCreateRoot(settings, root.put());
    // The local root is released on return, and the environment keeps it alive until take-down.
    const bool built = VDKSetupEnvironment(root.get(), nullptr);
    return built;
  }
};

TEST_F(LocaleTest, FlagBit20ClearTakesTheLocaleButKeepsNumbersInC) {
  ASSERT_TRUE(SetUpWithFlags(0));
  // A null locale name only queries the current setting and changes nothing.
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(LocaleTest, FlagBit20SetLeavesTheLocaleAlone) {
  // Bit 20 is 0x100000. Another bit is set beside it, so the test fails if set-up compares the
  // whole value instead of testing the one bit.
  ASSERT_TRUE(SetUpWithFlags(0x100000 | 0x1));
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
}

}  // namespace
