// This project's implementation of the graphics runtime (library
// vdklib::graphics): how a host adds it to a root of the component runtime.
//
//   VOSPtr<VOSRoot> root;
//   VOSCreateRoot(root.put());
//   VGSRegisterGraphicsRuntime(root.get());
//   VDKSetupEnvironment(root.get(), L"/path/to/resources");
//   VDKSetupGraphicsEnvironment();
//   ...
//   VDKTakedownGraphicsEnvironment();
//   VDKTakedownEnvironment();
//   root.reset();
//   assert(VOSLiveObjectCount() == 0);  // counts this runtime's objects too
#pragma once

#include <cstddef>

#include "runtime/VOSInterface.h"

// Registers the graphics factory (VGS_GRAPHICS_FACTORY_GUID), the graphics
// manager (VGS_GRAPHICS_MANAGER_GUID), the image manager
// (VGS_IMAGE_MANAGER_GUID) and the maker of "IMAGETABLE" tables
// (VOS_RESOURCE_TABLE_MAKER_GUID) with the root, through the registrar the
// root answers (VOSRegisterInterface). The services keep references to the
// root's object and IO factories, never to the root. False, with nothing
// registered, for a null root, a root that answers no registrar or lacks
// those factories, or a registration the registrar refuses. Registering
// again replaces the earlier registration.
bool VGSRegisterGraphicsRuntime(VOSRoot* root);

// The default of VGSSetPixelPoolLimit: two 4096 x 4096 bitmaps.
inline constexpr size_t VGS_DEFAULT_PIXEL_POOL_BYTES = size_t{128} << 20;

// Sets how many bytes of freed large pixel buffers (2 MiB and more: bitmaps,
// surfaces, decoded pictures) the graphics runtime keeps mapped for reuse,
// process-wide, so that bitmaps of similar sizes made one after another
// reuse warm memory instead of faulting in fresh pages. 0 turns keeping off;
// lowering the limit gives back what is above it at once. Whatever the
// limit, nothing is kept once the runtime's last object is released. Any
// thread may call it at any time.
void VGSSetPixelPoolLimit(size_t bytes);
