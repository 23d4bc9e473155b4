// The kit's imaging: the graphics environment (the three graphics holders,
// their set-up and take-down), resource images and image files.
//
// Everything is drawn by the graphics runtime (runtime/VGSGraphics.h); the
// kit rasterises nothing itself. The kit's environment (VDKSetupEnvironment)
// must be built first, and the graphics environment set up after it and
// taken down before it.
#pragma once

#include "runtime/VOSRuntime.h"
#include "vdklib/VDKString.h"

// Filled by VDKSetupGraphicsEnvironment, emptied by
// VDKTakedownGraphicsEnvironment. Each holds at most one reference and
// releases what it still holds at process exit: the image table first, then
// the manager, then the factory, all before every holder of the kit's
// environment (so before g_oRoot).
extern VOSPtr<VGSGraphicsFactory> g_oGraphicsFactory;
extern VOSPtr<VGSGraphicsManager> g_oGraphicsManager;
extern VOSPtr<VGSImageTable> g_oImageTable;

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

// The image named `name` in g_oImageTable, in `table`, or in the
// "IMAGETABLE" of `resource`. *image is set on every path (null when nothing
// was found) to what the table's GetImage hands out, unchanged; the result is
// whether it is non-null. `resource` must not be null.
bool VDKGetResImage(const VOSCHAR* name, VGSImage** image);
bool VDKGetResImage(const VOSCHAR* name, const VGSImageTable* table, VGSImage** image);
bool VDKGetResImage(const VOSCHAR* name, const VOSResource* resource, VGSImage** image);

// The graphics runtime's image type name for a file extension (the image
// manager's answer, fetched anew for every call), or an empty string.
VDKString VDKGetImageTypeFromExtension(const VOSCHAR* extension);

// Writes the image to the file at `path`, in the type its extension names.
// The image is written to a new file beside the path, which then replaces
// the path's file in one step (a rename): a failed save (no type for the
// extension, an encoder failure, a full disk) leaves a file already at the
// path exactly as it was and leaves no partial file behind. A null path
// gives false without touching the file system. The new file gets the
// stream's creation mode (0644 before the umask), not the old file's, and a
// symbolic link at the path is replaced by the file, not followed. Needs
// the kit's environment (system object, stream factory) and a non-null
// image.
bool VDKSaveImageToFile(VGSImage* image, const VOSCHAR* path);
