// Every process-wide holder of the kit and the one table that drives their
// fetching, testing, take-down and release at exit.
#include "vdklib/core/internal/VDKHolders.h"

#include <cstddef>
#include <iterator>
#include <type_traits>

#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/core/VDKGraphicsHolders.h"

// constinit: the holders are null before any code runs. They are defined in
// one unit, so their own destructors run in a fixed order; but the release
// at exit is the table's (g_releaseAtExit below, defined after them, runs
// first and leaves them empty).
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
constinit VOSPtr<VGSGraphicsFactory> g_oGraphicsFactory;
constinit VOSPtr<VGSGraphicsManager> g_oGraphicsManager;
constinit VOSPtr<VGSImageTable> g_oImageTable;

namespace {

struct HolderRow {
  VDKHolderSet set;
  int fetchRank;     // place in the set's fetching from the root; 0: not fetched by identifier
  int takedownRank;  // place in the set's take-down
  const VOSGUID* id;
  void (*empty)();
  bool (*filled)();
  void (*fetch)(const VOSGUID& id);
};

template <auto& Holder>
void Empty() {
  Holder.reset();
}

template <auto& Holder>
bool Filled() {
  return static_cast<bool>(Holder);
}

template <auto& Holder>
void Fetch(const VOSGUID& id) {
  using Interface = std::remove_pointer_t<decltype(Holder.get())>;
  Holder.reset();
  Holder = VOSGetInterface<Interface>(g_oRoot.get(), id);
}

template <auto& Holder>
constexpr HolderRow Row(VDKHolderSet set, int fetchRank, int takedownRank,
                        const VOSGUID* id = nullptr) {
  return {set, fetchRank, takedownRank, id, &Empty<Holder>, &Filled<Holder>, &Fetch<Holder>};
}

constexpr VDKHolderSet kEnv = VDKHolderSet::Environment;
constexpr VDKHolderSet kGraphics = VDKHolderSet::Graphics;

// In definition order. Columns: set, fetch rank, take-down rank, identifier.
constexpr HolderRow kHolders[] = {
    Row<g_oRoot>(kEnv, 0, 23),
    Row<g_oEventFactory>(kEnv, 2, 5, &VOS_EVENT_FACTORY_GUID),
    Row<g_oThreadFactory>(kEnv, 3, 6, &VOS_THREAD_FACTORY_GUID),
    Row<g_oServiceFactory>(kEnv, 4, 8, &VOS_SERVICE_FACTORY_GUID),
    Row<g_oIOFactory>(kEnv, 5, 9, &VOS_IO_FACTORY_GUID),
    Row<g_oObjectFactory>(kEnv, 1, 7, &VOS_OBJECT_FACTORY_GUID),
    Row<g_oResourceFactory>(kEnv, 6, 10, &VOS_RESOURCE_FACTORY_GUID),
    Row<g_oGeometryFactory>(kEnv, 7, 11, &VOS_GEOMETRY_FACTORY_GUID),
    Row<g_oXMLFactory>(kEnv, 8, 12, &VOS_XML_FACTORY_GUID),
    Row<g_oJSONFactory>(kEnv, 9, 13, &VOS_JSON_FACTORY_GUID),
    Row<g_oSocketFactory>(kEnv, 10, 14, &VOS_SOCKET_FACTORY_GUID),
    Row<g_oMessageFactory>(kEnv, 11, 15, &VOS_MESSAGE_FACTORY_GUID),
    Row<g_oDatabaseFactory>(kEnv, 0, 16),  // filled only by a host
    Row<g_oDatabaseManager>(kEnv, 0, 17),  // filled only by a host
    Row<g_oThreadManager>(kEnv, 13, 18, &VOS_THREAD_MANAGER_GUID),
    Row<g_oServiceManager>(kEnv, 14, 19, &VOS_SERVICE_MANAGER_GUID),
    Row<g_oMessageBus>(kEnv, 15, 20, &VOS_MESSAGE_BUS_GUID),
    Row<g_oApplicationManager>(kEnv, 16, 21, &VOS_APPLICATION_MANAGER_GUID),
    Row<g_oThreadExchange>(kEnv, 0, 1),
    Row<g_oResource>(kEnv, 0, 3),
    Row<g_oStringTable>(kEnv, 0, 2),
    Row<g_oSystem>(kEnv, 12, 4, &VOS_SYSTEM_GUID),
    Row<g_oDebug>(kEnv, 17, 22, &VOS_DEBUG_GUID),
    Row<g_oGraphicsFactory>(kGraphics, 1, 1, &VGS_GRAPHICS_FACTORY_GUID),
    Row<g_oGraphicsManager>(kGraphics, 2, 2, &VGS_GRAPHICS_MANAGER_GUID),
    Row<g_oImageTable>(kGraphics, 0, 3),  // from the resource's "IMAGETABLE"
};

// Calls visit on the set's rows whose `rank` is set, in the order of it.
template <class Visit>
void InRankOrder(VDKHolderSet set, int HolderRow::*rank, Visit visit) {
  constexpr int kMostRanks = static_cast<int>(std::size(kHolders));
  for (int place = 1; place <= kMostRanks; ++place)
    for (const HolderRow& row : kHolders)
      if (row.set == set && row.*rank == place) visit(row);
}

// Releases, at process exit, whatever the holders still hold, last defined
// first. Defined after every holder, so it runs before their destructors.
struct ReleaseAtExit {
  constexpr ReleaseAtExit() = default;
  ReleaseAtExit(const ReleaseAtExit&) = delete;
  ReleaseAtExit& operator=(const ReleaseAtExit&) = delete;
  ~ReleaseAtExit() {
    for (size_t i = std::size(kHolders); i-- > 0;) kHolders[i].empty();
  }
};
constinit ReleaseAtExit g_releaseAtExit;

}  // namespace

void VDKFetchHolders(VDKHolderSet set) {
  InRankOrder(set, &HolderRow::fetchRank, [](const HolderRow& row) { row.fetch(*row.id); });
}

bool VDKFetchedHoldersFilled(VDKHolderSet set) {
  bool all = true;
  InRankOrder(set, &HolderRow::fetchRank, [&all](const HolderRow& row) { all = all && row.filled(); });
  return all;
}

void VDKEmptyFetchedHolders(VDKHolderSet set) {
  InRankOrder(set, &HolderRow::fetchRank, [](const HolderRow& row) { row.empty(); });
}

void VDKTakeDownHolders(VDKHolderSet set) {
  InRankOrder(set, &HolderRow::takedownRank, [](const HolderRow& row) { row.empty(); });
}
