// What a runtime implementation and a host share without linking any
// runtime for it: registering a service with a root, and the process-wide
// live-object count. Header-only, so that the graphics runtime needs no
// part of the component runtime but its interfaces. VOSLocalRuntime.h
// includes this header, so hosts keep including that one.
#pragma once

#include "runtime/VOSInterface.h"
#include "runtime/VOSQuery.h"
#include "runtime/VOSRefCounted.h"
#include "runtime/VOSResource.h"

// Registers `object` under `id` with a root, through the VOSRegistrar the
// root answers (see runtime/VOSResource.h for the rules). False for a root
// that answers no registrar and for a registration the registrar refuses.
inline bool VOSRegisterInterface(VOSRoot* root, const VOSGUID& id, VOSInterface* object) {
  VOSPtr<VOSRegistrar> registrar = VOSQuery<VOSRegistrar>(root, VOS_REGISTRAR_GUID);
  return registrar && registrar->RegisterInterface(id, object);
}

// The number of runtime objects alive in the process, whichever runtime made
// them (roots, services, strings, collections, streams, bitmaps, ...). Zero
// once everything was released.
inline long VOSLiveObjectCount() { return vos_impl::LiveObjectCount(); }
