// The system's file-system object and flags, the object factory's
// variables, the debug service's sinks, thread services and polygons.
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "runtime/local/LocalUnicode.h"
#include "tests/runtime/RuntimeTesting.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TraceCapture.h"

namespace {

using ServicesTest = RuntimeTest;

// Exercises services reached through the fixture's root: file names and files, variable expansion,
// traces, threads and polygons. Tests on plain settings use the base fixture, and those that need
// a product name, flags or a trace sink use ConfiguredTest, which fills in the settings before the
// root is made. Traces sent through the debug service then land in a vector the test reads. The
// file and polygon tests mix accepted calls with refused ones, such as a null argument.
TEST_F(ServicesTest, FileSystemAnswersAPathsExtension) {
  VOSPtr<VOSFileSystem> files;
  ASSERT_TRUE(system_->CreateFileSystem(files.put()));
  struct Case {
    const VOSCHAR* path;
    const VOSCHAR* extension;  // null: none
  };
  const Case cases[] = {
      {L"/a/b/icon.png", L"png"},
      {L"x.tar.gz", L"gz"},          // only the last dot counts
      {L"/a.dir/file", nullptr},     // a dot in a folder name is not the file's
      {L".profile", nullptr},        // a leading dot starts a hidden name
      {L"/a/.profile", nullptr},
      {L"trailing.", nullptr},
      {L"", nullptr},
      {L"/a/b/", nullptr},
      {L"Photo.JPEG", L"JPEG"},      // case kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    VOSPtr<VOSString> extension;
    // The returned flag says whether there is an extension, so "trailing." gives false and no
    // string, not an empty one.
    EXPECT_EQ(files->GetExtension(c.path, extension.put()), c.extension != nullptr);
    if (c.extension) EXPECT_EQ(TextOf(extension.get()), c.extension);
    else EXPECT_FALSE(extension);
  }
  VOSPtr<VOSString> none;
  EXPECT_FALSE(files->GetExtension(nullptr, none.put()));
}

TEST_F(ServicesTest, FileSystemRenamesOverAFileAndRemovesFiles) {
  vdk_test::TempFolder folder("vdk-files");
  ASSERT_TRUE(folder.ok());
  // Returns a temporary string, so c_str() on it is good until the end of the calling statement,
  // which is as long as the calls below need.
  const auto path = [&](const char* name) { return vos_local::DecodeUTF8((folder / name).string()); };
  vdk_test::WriteFile(folder / "new", "new bytes");
  vdk_test::WriteFile(folder / "old", "old bytes");
  std::filesystem::create_directory(folder / "dir");
  VOSPtr<VOSFileSystem> files;
  ASSERT_TRUE(system_->CreateFileSystem(files.put()));

  EXPECT_TRUE(files->Rename(path("new").c_str(), path("old").c_str())) << "replaces the file there";
  EXPECT_EQ(vdk_test::ReadFile(folder / "old"), "new bytes");
  EXPECT_FALSE(std::filesystem::exists(folder / "new"));
  EXPECT_FALSE(files->Rename(path("missing").c_str(), path("other").c_str()));
  EXPECT_FALSE(files->Rename(nullptr, path("old").c_str()));
  EXPECT_FALSE(files->Rename(path("old").c_str(), L""));
  EXPECT_EQ(vdk_test::ReadFile(folder / "old"), "new bytes") << "a failed rename changes nothing";

  EXPECT_TRUE(files->Remove(path("old").c_str()));
  EXPECT_FALSE(std::filesystem::exists(folder / "old"));
  EXPECT_FALSE(files->Remove(path("old").c_str())) << "nothing left to remove";
  // The folder is empty, so the C library's remove would delete it on a POSIX system. The refusal
  // must come from a rule about folders, not from their contents.
  EXPECT_FALSE(files->Remove(path("dir").c_str())) << "never a folder";
  EXPECT_TRUE(std::filesystem::is_directory(folder / "dir"));
  EXPECT_FALSE(files->Remove(nullptr));
}

class ConfiguredTest : public RuntimeTest {
 protected:
  void SetUp() override {
    settings_.productName = L"Foo";
    settings_.defaultFontName = L"Serif";
    settings_.systemFlags = 0x100000;
    vdk_test::CollectTraces(settings_, &traces_);
    // The base class makes the root from settings_, so the values have to be in place before this
    // call.
    RuntimeTest::SetUp();
  }
  std::vector<vdk_test::CollectedTrace> traces_;
};

TEST_F(ConfiguredTest, ExpandsTheRuntimesVariables) {
  struct Case {
    const VOSCHAR* text;
    const VOSCHAR* expanded;
  };
  // A name is replaced when it is known and has a percent sign on both sides. In %%PRODUCT% the
  // first sign stays as text and the second opens the name, giving %Foo.
  const Case cases[] = {
      {L"%PRODUCT%", L"Foo"},
      {L"%DEFAULT_FONT%", L"Serif"},
      {L"a %PRODUCT% b %PRODUCT%", L"a Foo b Foo"},
      {L"%UNKNOWN%", L"%UNKNOWN%"},
      {L"100% sure", L"100% sure"},
      {L"%%PRODUCT%", L"%Foo"},     // a lone '%' before a variable
      {L"%PRODUCT", L"%PRODUCT"},   // not closed
      {L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases);
    VOSPtr<VOSString> expanded;
    ASSERT_TRUE(objects_->CreateExpandedString(c.text, expanded.put()));
    EXPECT_EQ(TextOf(expanded.get()), c.expanded);
  }
  EXPECT_EQ(system_->GetFlags(), 0x100000u);
}

TEST_F(ConfiguredTest, TraceReachesTheHostsSink) {
  VOSPtr<VOSDebug> debug = VOSGetInterface<VOSDebug>(root_.get(), VOS_DEBUG_GUID);
  ASSERT_TRUE(debug);
  debug->Trace("vdklib/VDKString", 42, "RunUnitTests", 1, 2, 0, 0, L"VDKString TEST: %ls",
               L"a == b");
  ASSERT_EQ(traces_.size(), 1u);
  EXPECT_EQ(traces_[0].sourceFile, "vdklib/VDKString");
  EXPECT_EQ(traces_[0].line, 42);
  EXPECT_EQ(traces_[0].function, "RunUnitTests");
  EXPECT_EQ(traces_[0].attributes[0], 1u);
  EXPECT_EQ(traces_[0].attributes[1], 2u);
  EXPECT_EQ(traces_[0].text, L"VDKString TEST: a == b");

  const std::wstring longText(5000, L'x');  // beyond the first buffers
  debug->Trace(nullptr, 0, nullptr, 0, 2, 0, 0, L"%ls", longText.c_str());
  ASSERT_EQ(traces_.size(), 2u);
  EXPECT_EQ(traces_[1].text, longText);

  // The limit lies somewhere between 5000 and 70000 characters. Text over it is dropped whole
  // rather than cut, so the vector keeps its two entries.
  const std::wstring tooLong(70000, L'y');
  debug->Trace(nullptr, 0, nullptr, 0, 0, 0, 0, L"%ls", tooLong.c_str());
  debug->Trace(nullptr, 0, nullptr, 0, 0, 0, 0, nullptr);
  EXPECT_EQ(traces_.size(), 2u) << "nothing is sent for output over the limit or no format";
}

TEST_F(ServicesTest, TraceWritesToStandardErrorByDefault) {
  VOSPtr<VOSDebug> debug = VOSGetInterface<VOSDebug>(root_.get(), VOS_DEBUG_GUID);
  testing::internal::CaptureStderr();
  debug->Trace("f", 1, "g", 0, 2, 0, 0, L"0x%.8x", 0xFFu);
  debug->Trace("f", 2, "g", 0, 2, 0, 0, L" %ls\n", L"caf\u00E9");
  // The two traces run together on one line: 0xFF is padded to eight digits, and both the space
  // and the newline come from the second format. The sink adds no file name, line number or line
  // end of its own, and writes the accented letter as the UTF-8 bytes C3 A9.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "0x000000ff caf\xC3\xA9\n");
  EXPECT_EQ(system_->GetFlags(), 0u) << "the default flags";
}

TEST_F(ServicesTest, ThreadServicesWork) {
  VOSPtr<VOSThreadManager> threads = VOSGetInterface<VOSThreadManager>(root_.get(), VOS_THREAD_MANAGER_GUID);
  VOSPtr<VOSThreadFactory> factory = VOSGetInterface<VOSThreadFactory>(root_.get(), VOS_THREAD_FACTORY_GUID);
  ASSERT_TRUE(threads && factory);
  threads->Sleep(1);
  threads->Yield(0);
  threads->Yield(1);

  VOSPtr<VOSThread> here;
  ASSERT_TRUE(threads->GetCurrentThread(here.put()));
  uint64_t elsewhere = 0;
  std::thread([&] {
    VOSPtr<VOSThread> there;
    threads->GetCurrentThread(there.put());
    elsewhere = there->GetIdentifier();
  }).join();
  // The other thread has been joined, so its write to elsewhere is complete. This thread is still
  // running, so its identifier cannot have been passed on to the other.
  EXPECT_NE(here->GetIdentifier(), elsewhere);

  VOSPtr<VOSThreadExchange> exchange;
  EXPECT_TRUE(factory->CreateThreadExchange(exchange.put()));

  // The lock serialises a read-modify-write done from several threads, and
  // is recursive.
  VOSPtr<VOSThreadSync> lock;
  ASSERT_TRUE(factory->CreateThreadSync(lock.put()));
  long counter = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        lock->Lock();
        // A second lock by the same thread must not block, and it then takes two unlocks to let
        // another thread in.
        lock->Lock();
        // counter is a plain long. Without the lock two threads could both read 7 and both write
        // 8, losing a step, and the total would fall short of 4 x 10000 = 40000.
        const long seen = counter;
        counter = seen + 1;
        lock->Unlock();
        lock->Unlock();
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(counter, 40000);
}

TEST_F(ServicesTest, PolygonGivesItsPointsBack) {
  VOSPtr<VOSGeometryFactory> geometry =
      VOSGetInterface<VOSGeometryFactory>(root_.get(), VOS_GEOMETRY_FACTORY_GUID);
  ASSERT_TRUE(geometry);
  VOSPOINT points[] = {{2, 3}, {-1, 5}, {4, -2}};
  VOSPtr<VOSPolygonShape> shape;
  ASSERT_TRUE(geometry->CreatePolygonShape(points, 3, 0, shape.put()));
  points[0].x = 99;  // the shape keeps its own copy
  ASSERT_EQ(shape->GetPointCount(), 3u);
  EXPECT_EQ(shape->GetPoints()[0].x, 2);
  EXPECT_EQ(shape->GetPoints()[2].y, -2);
  EXPECT_TRUE(shape->IsClosed());
  // The x values 2, -1 and 4 give left -1 and right 4; the y values 3, 5 and -2 give top -2 and
  // bottom 5. Right and bottom are the largest coordinates themselves, not one past them.
  const VOSRECT bounds = shape->GetBounds();
  EXPECT_EQ(bounds.left, -1);
  EXPECT_EQ(bounds.top, -2);
  EXPECT_EQ(bounds.right, 4);
  EXPECT_EQ(bounds.bottom, 5);

  VOSPtr<VOSObject> copy;
  ASSERT_TRUE(shape->Copy(copy.put()));
  EXPECT_EQ(shape->Compare(copy.get()), 0);

  VOSPtr<VOSPolygonShape> open;
  ASSERT_TRUE(geometry->CreatePolygonShape(points, 2, VOS_POLYGON_OPEN, open.put()));
  EXPECT_FALSE(open->IsClosed());
  VOSPtr<VOSPolygonShape> refused;
  // A null array is refused when the count promises points, but with a count of 0 it gives a valid
  // empty shape.
  EXPECT_FALSE(geometry->CreatePolygonShape(nullptr, 3, 0, refused.put()));
  VOSPtr<VOSPolygonShape> empty;
  ASSERT_TRUE(geometry->CreatePolygonShape(nullptr, 0, 0, empty.put()));
  EXPECT_EQ(empty->GetPointCount(), 0u);
}

}  // namespace
