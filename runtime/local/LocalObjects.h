// Constructors of this runtime's objects, for the factories and services
// that hand them out. Each returns a new object with one reference.
#pragma once

#include <string>
#include <string_view>

#include "runtime/VOSCollections.h"
#include "runtime/VOSIO.h"
#include "runtime/VOSShapes.h"
#include "runtime/local/LocalCore.h"

namespace vos_local {

// A runtime text as a view; a null text is the empty one.
inline std::wstring_view ViewOf(const VOSCHAR* text) {
  return text ? std::wstring_view(text) : std::wstring_view();
}

VOSString* NewString(std::wstring_view text);
VOSArray* NewArray();
VOSList* NewList();
VOSMap* NewMap();
VOSMetadata* NewMetadata();
VOSData* NewData(const void* bytes, uint32_t size);
VOSIO* NewFileIO();
VOSIO* NewEndianIO(VOSIO* source, bool littleEndian);
VOSPolygonShape* NewPolygon(const VOSPOINT* points, uint32_t count, bool closed);

// The root's built-in services.
VOSInterface* NewObjectFactory(CoreRef core);
VOSInterface* NewIOFactory();
VOSInterface* NewResourceFactory(CoreRef core);
VOSInterface* NewGeometryFactory();
VOSInterface* NewThreadFactory();
VOSInterface* NewThreadManager();
VOSInterface* NewSystem(CoreRef core);
VOSInterface* NewDebug(CoreRef core);
// The services the kit only holds, one per identifier (null for another id).
VOSInterface* NewHeldService(const VOSGUID& id);

// Type identifiers of this runtime's own object kinds (GetType), beside the
// collection identifiers.
extern const VOSGUID kStringType;
extern const VOSGUID kDataType;
extern const VOSGUID kPolygonType;

}  // namespace vos_local
