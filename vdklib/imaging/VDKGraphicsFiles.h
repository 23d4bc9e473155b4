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
// The whole picture is encoded in memory first: a failed encoding (no type
// for the extension, an encoder failure) touches nothing on disk. The file
// is then replaced as the stream factory's ReplaceFileContents does
// (runtime/VOSIO.h): a symbolic link is followed and stays; a file with one
// name whose mode, owner and group a new file can take is replaced whole in
// one rename, after its bytes are synced, so a failure (a full disk) leaves
// it as it was; otherwise (other names, an owner or group this process
// cannot give, a folder it cannot write in) the file is written in place,
// keeping its node, names, mode, owner and group, and there a failure while
// writing can leave it damaged. A file this process may not write is
// refused, untouched, and so is anything but a regular file at the path
// (never opened). No temporary file is left on any path. A null path gives
// false without touching the file system. Needs the kit's environment
// (system object, stream factory) and a non-null image.
bool VDKSaveImageToFile(VGSImage* image, const VOSCHAR* path);
