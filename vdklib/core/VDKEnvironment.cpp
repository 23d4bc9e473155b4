#include "vdklib/core/VDKEnvironment.h"

#include <clocale>

#include "vdklib/core/internal/VDKHolders.h"

namespace {

constexpr uint32_t kHostKeepsLocaleFlag = 0x100000;  // bit 20 of the system flags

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

  VDKFetchHolders(VDKHolderSet::Environment);
  if (!VDKFetchedHoldersFilled(VDKHolderSet::Environment)) return false;

  SetLocaleUnlessHostKeepsIt();

  g_oThreadExchange.reset();
  g_oThreadFactory->CreateThreadExchange(g_oThreadExchange.put());
  const bool provisional = static_cast<bool>(g_oThreadExchange);

  if (!resourceFolder) return provisional;
  return LoadResource(resourceFolder) && provisional;
}

void VDKTakedownEnvironment() { VDKTakeDownHolders(VDKHolderSet::Environment); }
