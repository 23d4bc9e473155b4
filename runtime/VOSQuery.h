// Typed helpers that fetch an interface as an owning VOSPtr<T>: null on
// failure, so nothing leaks and the failure is visible.
//
//   VOSPtr<VOSArray> array = VOSQuery<VOSArray>(object, VOS_ARRAY_GUID);
//   holder = VOSGetInterface<VOSSystem>(root, VOS_SYSTEM_GUID);
//   table = VOSGetTable<VOSStringTable>(resource, L"STRINGTABLE");
//
// T must be the interface that the identifier (or table name) stands for:
// the callee hands out its object as that interface.
#pragma once

#include "runtime/VOSInterface.h"
#include "runtime/VOSPtr.h"
#include "runtime/VOSResource.h"

template <class T>
VOSPtr<T> VOSQuery(const VOSInterface* source, const VOSGUID& id) {
  VOSPtr<T> result;
  void* raw = nullptr;
  if (source && source->QueryInterface(id, &raw) && raw) result.attach(static_cast<T*>(raw));
  return result;
}

template <class T>
VOSPtr<T> VOSGetInterface(VOSRoot* root, const VOSGUID& id) {
  VOSPtr<T> result;
  void* raw = nullptr;
  if (root && root->GetInterface(id, &raw) && raw) result.attach(static_cast<T*>(raw));
  return result;
}

template <class T>
VOSPtr<T> VOSGetTable(const VOSResource* resource, const VOSCHAR* name) {
  VOSPtr<T> result;
  void* raw = nullptr;
  if (resource && resource->GetTable(name, &raw) && raw) result.attach(static_cast<T*>(raw));
  return result;
}
