// The graphics environment, resource images, image types and saving to a
// file, over a test root that wraps the local runtime and hands out
// stand-ins for the graphics services (or refuses them).
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "runtime/local/LocalUnicode.h"
#include "tests/support/ReferenceCount.h"
#include "tests/support/TempFolder.h"
#include "tests/vdklib/core/EnvironmentTesting.h"
#include "tests/vdklib/imaging/GraphicsStandIns.h"
#include "vdklib/imaging/VDKGraphicsEnvironment.h"
#include "vdklib/imaging/VDKGraphicsFiles.h"

namespace {

using vdk_test::StandInImage;

class GraphicsEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.systemFlags = 0x100000;  // leave the test process's locale alone
    ASSERT_TRUE(VOSCreateRoot(settings_, real_.put()));
    ASSERT_TRUE(VOSRegisterInterface(real_.get(), VOS_RESOURCE_TABLE_MAKER_GUID, &maker_));
    root_.emplace(real_.get());
    root_->Substitute<VGSGraphicsFactory>(VGS_GRAPHICS_FACTORY_GUID, &factory_);
    root_->Substitute<VGSGraphicsManager>(VGS_GRAPHICS_MANAGER_GUID, &manager_);
    ASSERT_TRUE(folder_.ok());
  }

  // The graphics holders go first, then the kit's environment, then the image manager built on its
  // object factory, and real_ last; the live-object count is read after that. The take-downs also
  // run after tests that have already called them.
  void TearDown() override {
    VDKTakedownGraphicsEnvironment();
    VDKTakedownEnvironment();
    EXPECT_FALSE(g_oGraphicsFactory || g_oGraphicsManager || g_oImageTable);
    imageManager_.reset();
    real_.reset();
    EXPECT_EQ(VOSLiveObjectCount(), 0);
    EXPECT_EQ(factory_.Count(), 1u) << "every reference on the factory was released";
    EXPECT_EQ(manager_.Count(), 1u);
    EXPECT_EQ(table_.Count(), 1u);
    EXPECT_EQ(maker_.Count(), 1u);
  }

  // The kit's environment over the test root, with a resource holding
  // `resource` as its resource.xml (none: no resource folder).
  void SetUpEnvironment(const char* resource) {
    // Declared outside the if so that c_str() stays valid for the set-up call. Path("") ends in a
    // separator, as joining an empty name adds one.
    std::wstring folder;
    if (resource) {
      vdk_test::WriteFile(folder_ / "resource.xml", resource);
      folder = Path("");
    }
    VDKSetupEnvironment(&*root_, resource ? folder.c_str() : nullptr);
    ASSERT_TRUE(g_oSystem && g_oObjectFactory);
    // Can be built only now, because the object factory it takes exists once the environment is
    // set up.
    imageManager_.emplace(g_oObjectFactory.get());
    root_->Substitute<VGSImageManager>(VGS_IMAGE_MANAGER_GUID, &*imageManager_);
  }

  std::wstring Path(const std::string& name) const {
    return vos_local::DecodeUTF8((folder_.path() / name).string());
  }
  // The names in the test folder besides resource.xml.
  std::set<std::string> FilesInFolder() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      if (entry.path().filename() != "resource.xml") names.insert(entry.path().filename().string());
    return names;
  }

  // Both resources have the STRINGTABLE, so the IMAGETABLE is the one difference between them.
  static constexpr const char* kWithImages =
      "<resource><table name='STRINGTABLE'><entry key='K'>v</entry></table>"
      "<table name='IMAGETABLE'><entry key='icon'>icon.png</entry></table></resource>";
  static constexpr const char* kWithoutImages =
      "<resource><table name='STRINGTABLE'><entry key='K'>v</entry></table></resource>";

  VOSRuntimeSettings settings_;
  VOSPtr<VOSRoot> real_;
  std::optional<TestRoot> root_;
  vdk_test::StandInGraphicsFactory factory_;
  vdk_test::StandInGraphicsManager manager_;
  vdk_test::StandInImageTable table_;
  vdk_test::StandInTableMaker maker_{&table_};
  std::optional<vdk_test::StandInImageManager> imageManager_;
  vdk_test::TempFolder folder_{"vdk-graphics"};
};

// Both GUIDs are asked for in each case, even after the factory was refused, and a service
// obtained while the other is missing is released again. Success comes last because the step after
// the loop needs the image table it leaves behind.
TEST_F(GraphicsEnvironmentTest, SetUpNeedsBothTheFactoryAndTheManager) {
  SetUpEnvironment(kWithImages);
  struct Case {
    const VOSGUID* refused;  // null: both are served
    bool result;
  };
  const Case cases[] = {
      {&VGS_GRAPHICS_MANAGER_GUID, false},  // the root answers only the factory
      {&VGS_GRAPHICS_FACTORY_GUID, false},
      {nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    root_->refused.clear();
    if (c.refused) root_->refused[*c.refused] = true;
    // Drops the requests made before, so that the list holds this call's two alone.
    root_->asked.clear();
    EXPECT_EQ(VDKSetupGraphicsEnvironment(), c.result);
    EXPECT_EQ(static_cast<bool>(g_oGraphicsFactory), c.result);
    EXPECT_EQ(static_cast<bool>(g_oGraphicsManager), c.result);
    EXPECT_EQ(static_cast<bool>(g_oImageTable), c.result) << "the table is fetched only on success";
    EXPECT_EQ(root_->asked, (std::vector<VOSGUID>{VGS_GRAPHICS_FACTORY_GUID, VGS_GRAPHICS_MANAGER_GUID}));
    EXPECT_EQ(factory_.Count(), c.result ? 2u : 1u) << "a failed set-up keeps no factory";
    EXPECT_EQ(manager_.Count(), c.result ? 2u : 1u);
  }
  root_->refused[VGS_GRAPHICS_MANAGER_GUID] = true;
  EXPECT_FALSE(VDKSetupGraphicsEnvironment());
  EXPECT_TRUE(g_oImageTable) << "a failed set-up leaves the image table as it was";
}

// Without a resource or its IMAGETABLE the set-up still succeeds, but lookups fail and clear their
// output. The loop takes the environment down itself so that the second pass starts from nothing.
TEST_F(GraphicsEnvironmentTest, MissingResourceOrImageTableIsNoFailure) {
  for (const char* resource : {static_cast<const char*>(nullptr), kWithoutImages}) {
    SCOPED_TRACE(resource ? "resource without IMAGETABLE" : "no resource");
    SetUpEnvironment(resource);
    EXPECT_TRUE(VDKSetupGraphicsEnvironment());
    EXPECT_FALSE(g_oImageTable);
    VGSImage* image = reinterpret_cast<VGSImage*>(&table_);  // must be cleared
    EXPECT_FALSE(VDKGetResImage(L"icon", &image));
    EXPECT_EQ(image, nullptr);
    VDKTakedownGraphicsEnvironment();
    VDKTakedownEnvironment();
  }
}

TEST_F(GraphicsEnvironmentTest, RepeatedSetUpWithoutResourceKeepsTheImageTable) {
  SetUpEnvironment(kWithImages);
  ASSERT_TRUE(VDKSetupGraphicsEnvironment());
  ASSERT_EQ(g_oImageTable.get(), &table_);
  // With the resource gone, the second set-up has nowhere to fetch a table from and keeps the
  // first, adding no reference. The factory is fetched again; a count of 3 would mean that the old
  // reference was kept too.
  g_oResource.reset();
  EXPECT_TRUE(VDKSetupGraphicsEnvironment());
  EXPECT_EQ(g_oImageTable.get(), &table_);
  EXPECT_EQ(table_.Count(), 2u);
  EXPECT_EQ(factory_.Count(), 2u) << "the refill released the factory it held";
}

// Notes the order in which the holders let go of their stand-ins.
template <class Base>
class NotingRelease final : public Base {
 public:
  NotingRelease(std::vector<std::string>* log, const char* name) : log_(log), name_(name) {}
  // Notes each call, not just the one that drops the last reference.
  uint32_t Release() override {
    log_->push_back(name_);
    return Base::Release();
  }

 private:
  std::vector<std::string>* log_;
  const char* name_;
};

TEST_F(GraphicsEnvironmentTest, TakeDownReleasesFactoryManagerTableInOrderAndTwiceIsHarmless) {
  std::vector<std::string> log;
  NotingRelease<vdk_test::StandInGraphicsFactory> factory(&log, "factory");
  NotingRelease<vdk_test::StandInGraphicsManager> manager(&log, "manager");
  NotingRelease<vdk_test::StandInImageTable> table(&log, "table");
  SetUpEnvironment(kWithoutImages);
  g_oGraphicsFactory = VOSPtr<VGSGraphicsFactory>(&factory);
  g_oGraphicsManager = VOSPtr<VGSGraphicsManager>(&manager);
  g_oImageTable = VOSPtr<VGSImageTable>(&table);
  VDKTakedownEnvironment();
  EXPECT_TRUE(log.empty()) << "the environment's take-down leaves the graphics holders alone";
  EXPECT_TRUE(g_oGraphicsFactory && g_oGraphicsManager && g_oImageTable);

  VDKTakedownGraphicsEnvironment();
  EXPECT_EQ(log, (std::vector<std::string>{"factory", "manager", "table"}));
  VDKTakedownGraphicsEnvironment();
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(factory.Count() + manager.Count() + table.Count(), 3u);
}

// Images are looked up in g_oImageTable, in a given table and in the table of a given resource.
// The caller owns one reference to each image found, hence the Release after each success and the
// count of 1 at the end.
TEST_F(GraphicsEnvironmentTest, ResourceImagesFromEveryKindOfTable) {
  StandInImage icon("icon");
  table_.images[L"icon"] = &icon;
  SetUpEnvironment(kWithImages);
  ASSERT_TRUE(VDKSetupGraphicsEnvironment());

  VGSImage* image = nullptr;
  EXPECT_TRUE(VDKGetResImage(L"icon", &image));
  EXPECT_EQ(image, &icon);
  EXPECT_EQ(icon.Count(), 2u) << "the table's own reference is passed on, none added";
  icon.Release();

  EXPECT_TRUE(VDKGetResImage(L"icon", &table_, &image));
  EXPECT_EQ(image, &icon);
  icon.Release();
  EXPECT_FALSE(VDKGetResImage(L"missing", &table_, &image));
  EXPECT_EQ(image, nullptr);
  // The cast picks the overload; a bare nullptr would fit a resource pointer as well.
  EXPECT_FALSE(VDKGetResImage(L"icon", static_cast<const VGSImageTable*>(nullptr), &image));

  EXPECT_TRUE(VDKGetResImage(L"icon", g_oResource.get(), &image));
  EXPECT_EQ(image, &icon);
  icon.Release();
  EXPECT_EQ(table_.Count(), 2u) << "the table fetched from the resource was released";

  VOSPtr<VOSResource> plain;
  ASSERT_TRUE(g_oResourceFactory->CreateResource(Path("").c_str(), L"resource.xml", plain.put()));
  vdk_test::WriteFile(folder_ / "resource.xml", kWithoutImages);
  plain.reset();
  ASSERT_TRUE(g_oResourceFactory->CreateResource(Path("").c_str(), L"resource.xml", plain.put()));
  // A non-null start value shows that the failing call clears it.
  image = &icon;
  EXPECT_FALSE(VDKGetResImage(L"icon", plain.get(), &image)) << "a resource without IMAGETABLE";
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(icon.Count(), 1u);
}

// The list gets two data objects, the factory's identifier first. The size is asserted before
// memcmp reads 16 bytes. GetNext lends its pointer, as the count of 1 shows, so nothing is
// released here.
TEST_F(GraphicsEnvironmentTest, AddsTheTwoGraphicsIdentifiersToARequirementList) {
  SetUpEnvironment(nullptr);
  VOSPtr<VOSList> list;
  ASSERT_TRUE(g_oObjectFactory->CreateList(list.put()));
  VDKAddGraphicsRequirements(list.get());
  ASSERT_EQ(list->GetSize(), 2u);
  VOSPtr<VOSIterator> items;
  ASSERT_TRUE(list->CreateIterator(items.put()));
  for (const VOSGUID* expected : {&VGS_GRAPHICS_FACTORY_GUID, &VGS_GRAPHICS_MANAGER_GUID}) {
    VOSInterface* item = nullptr;
    ASSERT_TRUE(items->GetNext(&item));
    // The list holds what the kit added: data objects, seen as interfaces.
    VOSData* data = static_cast<VOSData*>(item);
    ASSERT_EQ(data->GetSize(), 16u);
    EXPECT_EQ(std::memcmp(data->GetBytes(), expected, 16), 0);
    EXPECT_EQ(vdk_test::RefCount(data), 1u) << "only the list holds it";
  }
}

// A type name comes back, not the extension: jpg gives jpeg. An unknown extension and a refused
// image manager both give an empty string. The manager is fetched anew on each call, so the
// refusal takes effect at once.
TEST_F(GraphicsEnvironmentTest, ImageTypeComesFromAFreshImageManager) {
  SetUpEnvironment(nullptr);
  EXPECT_EQ(VDKGetImageTypeFromExtension(L"png"), "png");
  EXPECT_EQ(VDKGetImageTypeFromExtension(L"jpg"), "jpeg");
  EXPECT_TRUE(VDKGetImageTypeFromExtension(L"tiff").IsEmpty());
  EXPECT_EQ(imageManager_->asked, (std::vector<std::wstring>{L"png", L"jpg", L"tiff"}))
      << "the extension is handed over unchanged";
  EXPECT_EQ(imageManager_->Count(), 1u) << "each call released its image manager";

  root_->refused[VGS_IMAGE_MANAGER_GUID] = true;
  EXPECT_TRUE(VDKGetImageTypeFromExtension(L"png").IsEmpty());
}

class SaveImageTest : public GraphicsEnvironmentTest {
 protected:
  void SetUp() override {
    GraphicsEnvironmentTest::SetUp();
    SetUpEnvironment(nullptr);
  }
  // Writes its prefix followed by the type it was asked for, so a file's content shows which type
  // was used.
  StandInImage image_{"PIXELS:"};
};

// The path is checked before anything else: no type is looked up and nothing is encoded.
TEST_F(SaveImageTest, NullPathTouchesNothing) {
  EXPECT_FALSE(VDKSaveImageToFile(&image_, nullptr));
  EXPECT_TRUE(image_.savedTypes.empty());
  EXPECT_TRUE(imageManager_->asked.empty());
  EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(SaveImageTest, WritesTheTypeOfTheExtensionAndReplacesAnExistingFileWhole) {
  EXPECT_TRUE(VDKSaveImageToFile(&image_, Path("new.png").c_str()));
  EXPECT_EQ(vdk_test::ReadFile(folder_ / "new.png"), "PIXELS:png");

  // Writing in place without cutting the file would leave old bytes after the 11 new ones.
  vdk_test::WriteFile(folder_ / "old.jpg", std::string(10000, 'o'));  // longer than the new one
  EXPECT_TRUE(VDKSaveImageToFile(&image_, Path("old.jpg").c_str()));
  EXPECT_EQ(vdk_test::ReadFile(folder_ / "old.jpg"), "PIXELS:jpeg");
  EXPECT_EQ(FilesInFolder(), (std::set<std::string>{"new.png", "old.jpg"})) << "nothing left beside";
  EXPECT_EQ(imageManager_->asked, (std::vector<std::wstring>{L"png", L"jpg"}));
}

// An empty type does not stop the save early: SaveToIO is still called once and fails. Each case
// runs twice, first over an existing file, which must keep its content, then with that file
// removed, when nothing may appear.
TEST_F(SaveImageTest, FailedSaveLeavesTheOldFileAsItWasAndNoPartialFile) {
  struct Case {
    const char* name;
    bool encoderFails;
    const char* note;
  };
  const Case cases[] = {
      {"picture.tiff", false, "an extension without a type: SaveToIO gets an empty type"},
      {"picture", false, "no extension at all"},
      {"picture.png", true, "the encoder fails half-way"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    vdk_test::WriteFile(folder_ / c.name, "the old picture");
    image_.failHalfWay = c.encoderFails;
    image_.savedTypes.clear();
    EXPECT_FALSE(VDKSaveImageToFile(&image_, Path(c.name).c_str()));
    EXPECT_EQ(image_.savedTypes.size(), 1u) << "the save was tried";
    EXPECT_EQ(vdk_test::ReadFile(folder_ / c.name), "the old picture");
    EXPECT_EQ(FilesInFolder(), (std::set<std::string>{c.name}));
    std::filesystem::remove(folder_ / c.name);

    EXPECT_FALSE(VDKSaveImageToFile(&image_, Path(c.name).c_str()));
    EXPECT_TRUE(FilesInFolder().empty()) << "no partial file where there was none";
  }
}

TEST_F(SaveImageTest, SavesUnderTheLongestNameTheFileSystemAllows) {
  // 255 bytes: the most one path component may have; the file written
  // first, before it replaces the path's, must fit beside it too.
  const std::string longest = std::string(251, 'p') + ".png";
  vdk_test::WriteFile(folder_ / longest, "the old picture");
  EXPECT_TRUE(VDKSaveImageToFile(&image_, Path(longest).c_str()));
  EXPECT_EQ(vdk_test::ReadFile(folder_ / longest), "PIXELS:png");
  EXPECT_EQ(FilesInFolder(), (std::set<std::string>{longest}));
}

// A newly created folder would show up in FilesInFolder too, so the empty set proves that none was
// made for the path.
TEST_F(SaveImageTest, AMissingFolderFailsAndCreatesNothing) {
  EXPECT_FALSE(VDKSaveImageToFile(&image_, Path("missing/picture.png").c_str()));
  EXPECT_EQ(image_.savedTypes.size(), 1u) << "encoded first, in memory";
  EXPECT_TRUE(FilesInFolder().empty());
}

}  // namespace
