// The kit's graphics environment: the three graphics holders (declared in
// vdklib/core/VDKGraphicsHolders.h), their set-up and take-down, and the
// graphics components a host requires.
//
// Everything is drawn by the graphics runtime (runtime/VGSGraphics.h); the
// kit rasterises nothing itself. The kit's environment (VDKSetupEnvironment)
// must be built first, and the graphics environment set up after it and
// taken down before it; every imaging operation of the kit needs it.
#pragma once

#include "runtime/VOSRuntime.h"
#include "vdklib/core/VDKGraphicsHolders.h"

// Empties and refetches the factory and the manager from g_oRoot. With both,
// and when g_oResource is held, empties g_oImageTable and takes the
// resource's "IMAGETABLE" into it (a missing table is no failure); true.
// Without both, empties the two and returns false; the image table is then
// left as it was.
bool VDKSetupGraphicsEnvironment();

// Releases and empties the factory, the manager and the image table, in that
// order. Harmless when they are empty.
void VDKTakedownGraphicsEnvironment();

// Appends to the host's list of required components one data object for
// each of VGS_GRAPHICS_FACTORY_GUID and VGS_GRAPHICS_MANAGER_GUID, holding
// the identifier's 16 bytes. What the creation and the list answer is not
// looked at.
void VDKAddGraphicsRequirements(VOSList* list);
