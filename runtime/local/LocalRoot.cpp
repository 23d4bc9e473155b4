// The root: creates the built-in services, hands them out by identifier,
// and takes registrations from other runtimes. Also the host entry points of
// VOSLocalRuntime.h.
#include <memory>
#include <utility>

#include "runtime/VOSLocalRuntime.h"
#include "runtime/local/LocalCore.h"
#include "runtime/local/LocalObject.h"
#include "runtime/local/LocalObjects.h"

namespace vos_local {

namespace {

// The identifiers of the services every root serves itself, in the order
// the kit fetches them.
constexpr const VOSGUID* kBuiltInServices[] = {
    &VOS_OBJECT_FACTORY_GUID,   &VOS_EVENT_FACTORY_GUID,   &VOS_THREAD_FACTORY_GUID,
    &VOS_SERVICE_FACTORY_GUID,  &VOS_IO_FACTORY_GUID,      &VOS_RESOURCE_FACTORY_GUID,
    &VOS_GEOMETRY_FACTORY_GUID, &VOS_XML_FACTORY_GUID,     &VOS_JSON_FACTORY_GUID,
    &VOS_SOCKET_FACTORY_GUID,   &VOS_MESSAGE_FACTORY_GUID, &VOS_SYSTEM_GUID,
    &VOS_THREAD_MANAGER_GUID,   &VOS_SERVICE_MANAGER_GUID, &VOS_MESSAGE_BUS_GUID,
    &VOS_APPLICATION_MANAGER_GUID, &VOS_DEBUG_GUID,
};

bool IsBuiltIn(const VOSGUID& id) {
  if (id == VOS_ROOT_GUID) return true;
  for (const VOSGUID* builtIn : kBuiltInServices)
    if (id == *builtIn) return true;
  return false;
}

VOSInterface* NewService(const VOSGUID& id, const CoreRef& core) {
  if (id == VOS_OBJECT_FACTORY_GUID) return NewObjectFactory(core);
  if (id == VOS_THREAD_FACTORY_GUID) return NewThreadFactory();
  if (id == VOS_IO_FACTORY_GUID) return NewIOFactory();
  if (id == VOS_RESOURCE_FACTORY_GUID) return NewResourceFactory(core);
  if (id == VOS_GEOMETRY_FACTORY_GUID) return NewGeometryFactory();
  if (id == VOS_SYSTEM_GUID) return NewSystem(core);
  if (id == VOS_THREAD_MANAGER_GUID) return NewThreadManager();
  if (id == VOS_DEBUG_GUID) return NewDebug(core);
  return NewHeldService(id);
}

class LocalRegistrar final : public RefCounted<VOSRegistrar, &VOS_REGISTRAR_GUID> {
 public:
  explicit LocalRegistrar(CoreRef core) : core_(std::move(core)) {}

  bool RegisterInterface(const VOSGUID& id, VOSInterface* object) override {
    return !IsBuiltIn(id) && core_->Register(id, object);
  }

 private:
  CoreRef core_;
};

class LocalRoot final : public RefCounted<VOSRoot, &VOS_ROOT_GUID> {
 public:
  explicit LocalRoot(const VOSRuntimeSettings& settings)
      : core_(std::make_shared<Core>(settings)) {
    for (const VOSGUID* id : kBuiltInServices) {
      VOSPtr<VOSInterface> service(NewService(*id, core_), VOSAdopt);
      core_->Register(*id, service.get());
    }
  }


  bool GetInterface(const VOSGUID& id, void** out) override {
    if (!out) return false;
    *out = nullptr;
    return core_->Lookup(id, out);
  }

  // The registrar is a small object of its own over the core, so that it
  // holds no reference to the root.
  bool QueryInterface(const VOSGUID& id, void** out) const override {
    if (!out || id != VOS_REGISTRAR_GUID) return RefCounted::QueryInterface(id, out);
    *out = static_cast<VOSRegistrar*>(new LocalRegistrar(core_));
    return true;
  }

 protected:
  // Services hold the core, and the core holds the services: dropping the
  // registrations breaks that circle.
  ~LocalRoot() override { core_->Clear(); }

 private:
  CoreRef core_;
};

}  // namespace

}  // namespace vos_local

bool VOSCreateRoot(VOSRoot** root) { return VOSCreateRoot(VOSRuntimeSettings{}, root); }

bool VOSCreateRoot(const VOSRuntimeSettings& settings, VOSRoot** root) {
  if (!root) return false;
  *root = new vos_local::LocalRoot(settings);
  return true;
}
