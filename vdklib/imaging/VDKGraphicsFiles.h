// Resource images and image files: images by name from image tables, the
// image type of a file extension, and saving an image to a file.
#pragma once

#include "runtime/VOSRuntime.h"
#include "vdklib/core/VDKString.h"
#include "vdklib/imaging/VDKGraphicsEnvironment.h"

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
