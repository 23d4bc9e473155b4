// The services the kit only holds: real objects that answer QueryInterface
// for VOS_INTERFACE_GUID and their own identifier, with nothing else.
#include "runtime/VOSServices.h"
#include "runtime/local/LocalObject.h"
#include "runtime/local/LocalObjects.h"

namespace vos_local {

namespace {

template <class Interface, const VOSGUID* Id>
class HeldService final : public RefCounted<Interface, Id> {};

template <class Interface, const VOSGUID* Id>
VOSInterface* MakeIf(const VOSGUID& wanted) {
  return wanted == *Id ? new HeldService<Interface, Id>() : nullptr;
}

}  // namespace

VOSInterface* NewHeldService(const VOSGUID& id) {
  VOSInterface* made = nullptr;
  // Exactly one of these matches a known identifier.
  for (VOSInterface* (*make)(const VOSGUID&) : {
           &MakeIf<VOSEventFactory, &VOS_EVENT_FACTORY_GUID>,
           &MakeIf<VOSServiceFactory, &VOS_SERVICE_FACTORY_GUID>,
           &MakeIf<VOSXMLFactory, &VOS_XML_FACTORY_GUID>,
           &MakeIf<VOSJSONFactory, &VOS_JSON_FACTORY_GUID>,
           &MakeIf<VOSSocketFactory, &VOS_SOCKET_FACTORY_GUID>,
           &MakeIf<VOSMessageFactory, &VOS_MESSAGE_FACTORY_GUID>,
           &MakeIf<VOSServiceManager, &VOS_SERVICE_MANAGER_GUID>,
           &MakeIf<VOSMessageBus, &VOS_MESSAGE_BUS_GUID>,
           &MakeIf<VOSApplicationManager, &VOS_APPLICATION_MANAGER_GUID>,
       }) {
    if (!made) made = make(id);
  }
  return made;
}

}  // namespace vos_local
