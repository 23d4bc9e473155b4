// The kit's graphics holders. They are defined, with the environment's
// holders, in VDKHolders.cpp; vdklib/imaging/VDKGraphicsEnvironment.h fills
// and empties them.
#pragma once

#include "runtime/VOSRuntime.h"

// Filled by VDKSetupGraphicsEnvironment, emptied by
// VDKTakedownGraphicsEnvironment. Each holds at most one reference and
// releases what it still holds at process exit: the image table first, then
// the manager, then the factory, all before every holder of the kit's
// environment (so before g_oRoot).
extern VOSPtr<VGSGraphicsFactory> g_oGraphicsFactory;
extern VOSPtr<VGSGraphicsManager> g_oGraphicsManager;
extern VOSPtr<VGSImageTable> g_oImageTable;
