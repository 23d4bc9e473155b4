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
