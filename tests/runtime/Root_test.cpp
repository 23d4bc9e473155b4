// The root: what it answers, what it hands out, and the reference counting
// of what it hands out.
#include "tests/runtime/RuntimeTesting.h"
#include "tests/support/StackCounted.h"

namespace {

// Checks how the root answers queries, serves its built-in services and takes outside ones. The
// tests compare reference counts around a call, so a reference kept or lost shows up as a wrong
// number. A table of identifiers feeds one loop over the built-in services, while ExternalService
// and WrappingRoot are stack objects used to follow registrations. A registration holds a
// reference to such an object, so the root has to drop it before the object goes out of scope.
struct ServiceCase {
  const char* name;
  const VOSGUID* id;
};

// Every identifier the root serves, in the kit's order of fetching.
constexpr ServiceCase kServices[] = {
    {"object factory", &VOS_OBJECT_FACTORY_GUID},
    {"event factory", &VOS_EVENT_FACTORY_GUID},
    {"thread factory", &VOS_THREAD_FACTORY_GUID},
    {"service factory", &VOS_SERVICE_FACTORY_GUID},
    {"IO factory", &VOS_IO_FACTORY_GUID},
    {"resource factory", &VOS_RESOURCE_FACTORY_GUID},
    {"geometry factory", &VOS_GEOMETRY_FACTORY_GUID},
    {"XML factory", &VOS_XML_FACTORY_GUID},
    {"JSON factory", &VOS_JSON_FACTORY_GUID},
    {"socket factory", &VOS_SOCKET_FACTORY_GUID},
    {"message factory", &VOS_MESSAGE_FACTORY_GUID},
    {"system", &VOS_SYSTEM_GUID},
    {"thread manager", &VOS_THREAD_MANAGER_GUID},
    {"service manager", &VOS_SERVICE_MANAGER_GUID},
    {"message bus", &VOS_MESSAGE_BUS_GUID},
    {"application manager", &VOS_APPLICATION_MANAGER_GUID},
    {"debug", &VOS_DEBUG_GUID},
};

using RootTest = RuntimeTest;

TEST_F(RootTest, AnswersItsOwnIdentifierAndTheBaseOnly) {
  void* raw = nullptr;
  ASSERT_TRUE(root_->QueryInterface(VOS_ROOT_GUID, &raw));
  EXPECT_EQ(raw, static_cast<void*>(root_.get()));
  EXPECT_EQ(RefCount(root_.get()), 2u);
  // The query handed out a reference through a plain void pointer, which nothing releases on its
  // own. Without this call the count would not be back at 1 at the end of the test.
  root_->Release();

  VOSPtr<VOSInterface> base = VOSQuery<VOSInterface>(root_.get(), VOS_INTERFACE_GUID);
  EXPECT_TRUE(base);
  base.reset();

  raw = &raw;  // must be cleared on refusal
  EXPECT_FALSE(root_->QueryInterface(VOS_OBJECT_GUID, &raw));
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(RefCount(root_.get()), 1u);
}

TEST_F(RootTest, ServesEveryServiceAsARealObjectAnsweringItsIdentifier) {
  for (const ServiceCase& service : kServices) {
    SCOPED_TRACE(service.name);
    VOSPtr<VOSInterface> held = VOSGetInterface<VOSInterface>(root_.get(), *service.id);
    ASSERT_TRUE(held);
    // Services are shared by the whole process and may have other holders, such as the fixture, so
    // later counts are compared with this starting value and not with a fixed number.
    const uint32_t count = RefCount(held.get());
    VOSPtr<VOSInterface> queried = VOSQuery<VOSInterface>(held.get(), *service.id);
    EXPECT_EQ(queried.get(), held.get());
    EXPECT_EQ(RefCount(held.get()), count + 1);
    EXPECT_TRUE(VOSQuery<VOSInterface>(held.get(), VOS_INTERFACE_GUID));
    EXPECT_FALSE(VOSQuery<VOSInterface>(held.get(), VOS_ROOT_GUID));
    // The same process-wide object every time, with one reference more.
    VOSPtr<VOSInterface> again = VOSGetInterface<VOSInterface>(root_.get(), *service.id);
    EXPECT_EQ(again.get(), held.get());
    EXPECT_EQ(RefCount(held.get()), count + 2);
  }
}

TEST_F(RootTest, RefusesUnknownIdentifiersWithANullResult) {
  // The root answers its own identifier through QueryInterface but not through this lookup. The
  // last two can be served after a registration, and none is made here.
  for (const VOSGUID* id : {&VOS_ROOT_GUID, &VOS_ARRAY_GUID, &VGS_GRAPHICS_FACTORY_GUID,
                            &VOS_RESOURCE_TABLE_MAKER_GUID}) {
    void* raw = &raw;
    EXPECT_FALSE(root_->GetInterface(*id, &raw));
    EXPECT_EQ(raw, nullptr);
  }
}

TEST_F(RootTest, ReleaseCountsDownAndDestroysAtZero) {
  VOSPtr<VOSString> text = MakeString(L"x");
  const long before = VOSLiveObjectCount();
  // detach takes the pointer away from text without releasing it, so the one reference is now
  // released by hand. Otherwise text would release the string again after it is gone.
  VOSString* raw = text.detach();
  EXPECT_EQ(raw->AddRef(), 2u);
  EXPECT_EQ(raw->Release(), 1u);
  EXPECT_EQ(raw->Release(), 0u);
  EXPECT_EQ(VOSLiveObjectCount(), before - 1);
}

TEST_F(RootTest, ServicesOutliveTheRootWhileHeld) {
  root_.reset();
  // The fixture's services still work after the root is gone.
  VOSPtr<VOSString> text = MakeString(L"still here");
  EXPECT_EQ(TextOf(text.get()), L"still here");
  EXPECT_EQ(system_->GetPathSeparator(), L'/');
}

// A stand-in for another runtime's service.
class ExternalService final : public vdk_test::StackCounted<VOSInterface> {
 public:
  bool QueryInterface(const VOSGUID& id, void** out) const override {
    *out = nullptr;
    if (id != VGS_GRAPHICS_FACTORY_GUID && id != VOS_INTERFACE_GUID) return false;
    *out = const_cast<ExternalService*>(this);
    const_cast<ExternalService*>(this)->AddRef();
    return true;
  }
};

TEST_F(RootTest, HandsOutRegisteredInterfacesAndReleasesThemWithTheRoot) {
  ExternalService external;
  EXPECT_FALSE(VOSRegisterInterface(root_.get(), VOS_SYSTEM_GUID, &external)) << "built-in";
  EXPECT_FALSE(VOSRegisterInterface(root_.get(), VGS_IMAGE_MANAGER_GUID, &external))
      << "an object that does not answer the identifier";
  ASSERT_TRUE(VOSRegisterInterface(root_.get(), VGS_GRAPHICS_FACTORY_GUID, &external));
  // One reference is the object's own and one the registration's; the two refused calls above left
  // none behind.
  EXPECT_EQ(external.Count(), 2u);

  VOSPtr<VOSInterface> served = VOSGetInterface<VOSInterface>(root_.get(), VGS_GRAPHICS_FACTORY_GUID);
  EXPECT_EQ(served.get(), &external);
  served.reset();

  root_.reset();
  EXPECT_EQ(external.Count(), 1u);
}

TEST_F(RootTest, RegisteringNullRemovesARegistration) {
  ExternalService external;
  ASSERT_TRUE(VOSRegisterInterface(root_.get(), VGS_GRAPHICS_FACTORY_GUID, &external));
  ASSERT_TRUE(VOSRegisterInterface(root_.get(), VGS_GRAPHICS_FACTORY_GUID, nullptr));
  EXPECT_EQ(external.Count(), 1u);
  EXPECT_FALSE(VOSGetInterface<VOSInterface>(root_.get(), VGS_GRAPHICS_FACTORY_GUID));
}

// A host's root that wraps the real one, passing queries and lookups on (as
// the kit's set-up tests do).
class WrappingRoot final : public vdk_test::StackCounted<VOSRoot> {
 public:
  explicit WrappingRoot(VOSRoot* inner) : inner_(inner) {}
  // The answer and its reference come from the inner root, so asking the wrapper for the root
  // identifier yields the inner root, not the wrapper.
  bool QueryInterface(const VOSGUID& id, void** out) const override {
    return inner_->QueryInterface(id, out);
  }
  bool GetInterface(const VOSGUID& id, void** out) override { return inner_->GetInterface(id, out); }

 private:
  // Not counted: the inner root must outlive every use of the wrapper.
  VOSRoot* inner_;
};

TEST_F(RootTest, ARootThatPassesQueriesOnPassesRegistrationsOn) {
  ExternalService external;
  WrappingRoot wrapper(root_.get());
  ASSERT_TRUE(VOSRegisterInterface(&wrapper, VGS_GRAPHICS_FACTORY_GUID, &external));
  // The lookup goes to the real root, past the wrapper, which shows where the registration ended
  // up.
  EXPECT_EQ(VOSGetInterface<VOSInterface>(root_.get(), VGS_GRAPHICS_FACTORY_GUID).get(), &external);

  struct RootWithoutRegistrar final : vdk_test::StackCounted<VOSRoot> {
    // The comma operator clears the result first and then returns false.
    bool GetInterface(const VOSGUID&, void** out) override { return *out = nullptr, false; }
  } answersNothing;
  EXPECT_FALSE(VOSRegisterInterface(&answersNothing, VGS_GRAPHICS_FACTORY_GUID, &external));
  EXPECT_FALSE(VOSRegisterInterface(nullptr, VGS_GRAPHICS_FACTORY_GUID, &external));
  // Gives up the registration while external is still alive. The count of 1 then also shows that
  // the two refused calls kept no reference.
  root_.reset();
  EXPECT_EQ(external.Count(), 1u);
}

}  // namespace
