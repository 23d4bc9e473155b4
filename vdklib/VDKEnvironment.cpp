#include "vdklib/VDKEnvironment.h"

#include <clocale>

// constinit: the holders are null before any code runs, and their release at
// exit is registered in this definition order, so it runs last to first.
constinit VOSPtr<VOSRoot> g_oRoot;
constinit VOSPtr<VOSEventFactory> g_oEventFactory;
constinit VOSPtr<VOSThreadFactory> g_oThreadFactory;
constinit VOSPtr<VOSServiceFactory> g_oServiceFactory;
constinit VOSPtr<VOSIOFactory> g_oIOFactory;
constinit VOSPtr<VOSObjectFactory> g_oObjectFactory;
constinit VOSPtr<VOSResourceFactory> g_oResourceFactory;
constinit VOSPtr<VOSGeometryFactory> g_oGeometryFactory;
constinit VOSPtr<VOSXMLFactory> g_oXMLFactory;
constinit VOSPtr<VOSJSONFactory> g_oJSONFactory;
constinit VOSPtr<VOSSocketFactory> g_oSocketFactory;
constinit VOSPtr<VOSMessageFactory> g_oMessageFactory;
constinit VOSPtr<VOSDatabaseFactory> g_oDatabaseFactory;
constinit VOSPtr<VOSDatabaseManager> g_oDatabaseManager;
constinit VOSPtr<VOSThreadManager> g_oThreadManager;
constinit VOSPtr<VOSServiceManager> g_oServiceManager;
constinit VOSPtr<VOSMessageBus> g_oMessageBus;
constinit VOSPtr<VOSApplicationManager> g_oApplicationManager;
constinit VOSPtr<VOSThreadExchange> g_oThreadExchange;
constinit VOSPtr<VOSResource> g_oResource;
constinit VOSPtr<VOSStringTable> g_oStringTable;
constinit VOSPtr<VOSSystem> g_oSystem;
constinit VOSPtr<VOSDebug> g_oDebug;

namespace {

constexpr uint32_t kHostKeepsLocaleFlag = 0x100000;  // bit 20 of the system flags

// Empties the holder, then fills it from g_oRoot.
template <class T>
void Fetch(VOSPtr<T>& holder, const VOSGUID& id) {
  holder.reset();
  holder = VOSGetInterface<T>(g_oRoot.get(), id);
}

// The seventeen services, in the order of fetching.
void FetchServices() {
  Fetch(g_oObjectFactory, VOS_OBJECT_FACTORY_GUID);
  Fetch(g_oEventFactory, VOS_EVENT_FACTORY_GUID);
  Fetch(g_oThreadFactory, VOS_THREAD_FACTORY_GUID);
  Fetch(g_oServiceFactory, VOS_SERVICE_FACTORY_GUID);
  Fetch(g_oIOFactory, VOS_IO_FACTORY_GUID);
  Fetch(g_oResourceFactory, VOS_RESOURCE_FACTORY_GUID);
  Fetch(g_oGeometryFactory, VOS_GEOMETRY_FACTORY_GUID);
  Fetch(g_oXMLFactory, VOS_XML_FACTORY_GUID);
  Fetch(g_oJSONFactory, VOS_JSON_FACTORY_GUID);
  Fetch(g_oSocketFactory, VOS_SOCKET_FACTORY_GUID);
  Fetch(g_oMessageFactory, VOS_MESSAGE_FACTORY_GUID);
  Fetch(g_oSystem, VOS_SYSTEM_GUID);
  Fetch(g_oThreadManager, VOS_THREAD_MANAGER_GUID);
  Fetch(g_oServiceManager, VOS_SERVICE_MANAGER_GUID);
  Fetch(g_oMessageBus, VOS_MESSAGE_BUS_GUID);
  Fetch(g_oApplicationManager, VOS_APPLICATION_MANAGER_GUID);
  Fetch(g_oDebug, VOS_DEBUG_GUID);
}

bool AllServicesHeld() {
  return g_oObjectFactory && g_oEventFactory && g_oThreadFactory && g_oServiceFactory &&
         g_oIOFactory && g_oResourceFactory && g_oGeometryFactory && g_oXMLFactory &&
         g_oJSONFactory && g_oSocketFactory && g_oMessageFactory && g_oSystem &&
         g_oThreadManager && g_oServiceManager && g_oMessageBus && g_oApplicationManager &&
         g_oDebug;
}

// Takes the locale from the environment, but keeps numbers in the C form so
// that formatting and parsing of numbers do not depend on the user.
void SetLocaleUnlessHostKeepsIt() {
  if (g_oSystem->GetFlags() & kHostKeepsLocaleFlag) return;
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
}

// True when both the resource and its string table are held.
bool LoadResource(const VOSCHAR* resourceFolder) {
  g_oResource.reset();
  g_oResourceFactory->CreateResource(resourceFolder, L"resource.xml", g_oResource.put());
  if (g_oResource) {
    g_oStringTable.reset();
    g_oStringTable = VOSGetTable<VOSStringTable>(g_oResource.get(), L"STRINGTABLE");
  }
  return g_oResource && g_oStringTable;
}

}  // namespace

bool VDKSetupEnvironment(VOSRoot* root, const VOSCHAR* resourceFolder) {
  if (!root) return false;
  // The new reference is taken before the old one goes: `root` may be the
  // root g_oRoot alone keeps alive.
  g_oRoot = VOSQuery<VOSRoot>(root, VOS_ROOT_GUID);
  if (!g_oRoot) return false;

  FetchServices();
  if (!AllServicesHeld()) return false;

  SetLocaleUnlessHostKeepsIt();

  g_oThreadExchange.reset();
  g_oThreadFactory->CreateThreadExchange(g_oThreadExchange.put());
  const bool provisional = static_cast<bool>(g_oThreadExchange);

  if (!resourceFolder) return provisional;
  return LoadResource(resourceFolder) && provisional;
}

void VDKTakedownEnvironment() {
  g_oThreadExchange.reset();
  g_oStringTable.reset();
  g_oResource.reset();
  g_oSystem.reset();
  g_oEventFactory.reset();
  g_oThreadFactory.reset();
  g_oObjectFactory.reset();
  g_oServiceFactory.reset();
  g_oIOFactory.reset();
  g_oResourceFactory.reset();
  g_oGeometryFactory.reset();
  g_oXMLFactory.reset();
  g_oJSONFactory.reset();
  g_oSocketFactory.reset();
  g_oMessageFactory.reset();
  g_oDatabaseFactory.reset();
  g_oDatabaseManager.reset();
  g_oThreadManager.reset();
  g_oServiceManager.reset();
  g_oMessageBus.reset();
  g_oApplicationManager.reset();
  g_oDebug.reset();
  g_oRoot.reset();
}
