// The graphics environment: its holders' set-up and take-down.
#include "vdklib/imaging/VDKGraphicsEnvironment.h"

#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/core/internal/VDKHolders.h"

// The holders are defined with the environment's in VDKHolders.cpp, whose
// table fixes their order of release.

bool VDKSetupGraphicsEnvironment() {
  VDKFetchHolders(VDKHolderSet::Graphics);
  if (!VDKFetchedHoldersFilled(VDKHolderSet::Graphics)) {
    VDKEmptyFetchedHolders(VDKHolderSet::Graphics);
    return false;
  }
  if (g_oResource) {
    g_oImageTable.reset();
    g_oImageTable = VOSGetTable<VGSImageTable>(g_oResource.get(), L"IMAGETABLE");
  }
  return true;
}

void VDKTakedownGraphicsEnvironment() { VDKTakeDownHolders(VDKHolderSet::Graphics); }

void VDKAddGraphicsRequirements(VOSList* list) {
  for (const VOSGUID* id : {&VGS_GRAPHICS_FACTORY_GUID, &VGS_GRAPHICS_MANAGER_GUID}) {
    VOSPtr<VOSData> data;
    g_oObjectFactory->CreateData(id, sizeof(VOSGUID), 1, data.put());
    list->Add(data.get());
  }
}
