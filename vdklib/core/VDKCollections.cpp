#include "vdklib/core/VDKCollections.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "runtime/VOSPtr.h"
#include "vdklib/core/VDKEnvironment.h"

namespace {

// The collections whose deep copy is under way on this thread, by object
// identity. A collection that holds itself, directly or further down, would
// otherwise be copied without end; met again, it counts as an element whose
// copy failed.
thread_local std::vector<const void*> t_copiesUnderWay;

const void* IdentityOf(const VOSInterface* object) { return dynamic_cast<const void*>(object); }

bool IsBeingCopied(const VOSInterface* object) {
  return std::find(t_copiesUnderWay.begin(), t_copiesUnderWay.end(), IdentityOf(object)) !=
         t_copiesUnderWay.end();
}

// Marks a collection as being copied for the guard's lifetime.
class CopyUnderWay {
 public:
  explicit CopyUnderWay(const VOSInterface* collection) {
    t_copiesUnderWay.push_back(IdentityOf(collection));
  }
  ~CopyUnderWay() { t_copiesUnderWay.pop_back(); }
  CopyUnderWay(const CopyUnderWay&) = delete;
  CopyUnderWay& operator=(const CopyUnderWay&) = delete;
};

// A deep copy of `element` when it is a VOSObject, else `element` itself
// shared. Null when the copy fails.
VOSPtr<VOSInterface> CopyOrShare(VOSInterface* element) {
  VOSPtr<VOSObject> object = VOSQuery<VOSObject>(element, VOS_OBJECT_GUID);
  if (!object) return VOSPtr<VOSInterface>(element);
  VOSPtr<VOSObject> copy;
  VDKDeepObjectCopy(object.get(), copy.put());
  return VOSPtr<VOSInterface>(std::move(copy));
}

// Calls `visit` with each element the collection's iterator yields (lent).
template <class Visit>
void ForEachElement(const VOSCollection* collection, Visit visit) {
  VOSPtr<VOSIterator> iterator;
  collection->CreateIterator(iterator.put());
  while (iterator && iterator->HasNext()) {
    VOSInterface* element = nullptr;
    if (!iterator->GetNext(&element)) break;
    visit(element);
  }
}

// Array and list copies differ only in how the new collection is made.
template <class Collection>
bool CopySequence(const Collection* source, Collection** copy,
                  bool (VOSObjectFactory::*create)(Collection**)) {
  *copy = nullptr;
  VOSPtr<Collection> target;
  (g_oObjectFactory.get()->*create)(target.put());
  if (!target) return false;
  CopyUnderWay guard(source);
  ForEachElement(source, [&](VOSInterface* element) {
    VOSPtr<VOSInterface> added = CopyOrShare(element);
    if (added) target->Add(added.get());
  });
  *copy = target.detach();
  return true;
}

// Asks `source` for the collection interface `id` and, if it answers, deep
// copies it with `copyAs` into `copy`. True when a copy was made.
template <class Collection>
bool TryCopyAs(const VOSObject* source, const VOSGUID& id,
               bool (*copyAs)(const Collection*, Collection**), VOSObject** copy) {
  VOSPtr<Collection> asCollection = VOSQuery<Collection>(source, id);
  if (!asCollection) return false;
  Collection* made = nullptr;
  copyAs(asCollection.get(), &made);
  *copy = made;
  return made != nullptr;
}

// Sorts the collection in place: its elements move into an owning vector,
// come back in order, and the vector's references are dropped.
template <class Collection>
void SortInPlace(Collection* collection, VDKSortPredicate before) {
  if (!collection || !before) return;
  std::vector<VOSInterface*> sorted;
  VDKCreateSortedVector(collection, sorted, before);
  for (VOSInterface* element : sorted) {
    collection->Add(element);
    element->Release();
  }
}

}  // namespace

bool VDKDeepObjectCopy(const VOSObject* source, VOSObject** copy) {
  *copy = nullptr;
  if (!source || IsBeingCopied(source)) return false;
  if (TryCopyAs<VOSArray>(source, VOS_ARRAY_GUID, VDKVDKDeepObjectCopyArray, copy)) return true;
  if (TryCopyAs<VOSList>(source, VOS_LIST_GUID, VDKVDKDeepObjectCopyList, copy)) return true;
  if (TryCopyAs<VOSMap>(source, VOS_MAP_GUID, VDKVDKDeepObjectCopyMap, copy)) return true;
  if (TryCopyAs<VOSMetadata>(source, VOS_METADATA_GUID, VDKVDKDeepObjectCopyMetadata, copy))
    return true;
  return source->Copy(copy);
}

bool VDKVDKDeepObjectCopyArray(const VOSArray* source, VOSArray** copy) {
  return CopySequence(source, copy, &VOSObjectFactory::CreateArray);
}

bool VDKVDKDeepObjectCopyList(const VOSList* source, VOSList** copy) {
  return CopySequence(source, copy, &VOSObjectFactory::CreateList);
}

bool VDKVDKDeepObjectCopyMap(const VOSMap* source, VOSMap** copy) {
  *copy = nullptr;
  VOSPtr<VOSMap> target;
  g_oObjectFactory->CreateMap(target.put());
  if (!target) return false;
  CopyUnderWay guard(source);
  ForEachElement(source, [&](VOSInterface* key) {
    VOSInterface* value = nullptr;  // lent by the map: never released here
    source->Get(key, &value);
    VOSPtr<VOSInterface> stored = value ? CopyOrShare(value) : VOSPtr<VOSInterface>();
    target->Set(key, stored.get());
  });
  *copy = target.detach();
  return true;
}

bool VDKVDKDeepObjectCopyMetadata(const VOSMetadata* source, VOSMetadata** copy) {
  *copy = nullptr;
  VOSPtr<VOSMetadata> target;
  g_oObjectFactory->CreateMetadata(target.put());
  if (!target) return false;
  ForEachElement(source, [&](VOSInterface* keyElement) {
    auto* key = dynamic_cast<VOSString*>(keyElement);
    if (!key) return;
    VOSPtr<VOSInterface> value;
    source->Get(key->GetCharArray(), value.put());
    target->Set(key->GetCharArray(), value.get());
  });
  *copy = target.detach();
  return true;
}

void VDKCreateSortedVector(VOSCollection* collection, std::vector<VOSInterface*>& sorted,
                           VDKSortPredicate before) {
  ForEachElement(collection, [&](VOSInterface* element) {
    element->AddRef();
    sorted.push_back(element);
  });
  // A merge sort stays within the vector even when the predicate is not a
  // strict weak order, where an unguarded quicksort could run off its end.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [before](VOSInterface* a, VOSInterface* b) { return before(a, b) != 0; });
  collection->RemoveAll();
}

void VDKSort(VOSList* list, VDKSortPredicate before) { SortInPlace(list, before); }

void VDKSort(VOSArray* array, VDKSortPredicate before) { SortInPlace(array, before); }

bool VDKCreateTokenList(VOSRoot* root, const VOSCHAR* text, const VOSCHAR* delimiters,
                        VOSList** list) {
  VOSPtr<VOSObjectFactory> factory =
      VOSGetInterface<VOSObjectFactory>(root, VOS_OBJECT_FACTORY_GUID);
  if (!factory) return false;
  *list = nullptr;
  if (!text) return false;
  // wcstok writes into the text it splits: work on a copy of our own.
  std::wstring buffer(text);
  const wchar_t* separators = delimiters ? delimiters : L",";
  wchar_t* state = nullptr;
  VOSPtr<VOSList> tokens;
  for (wchar_t* token = std::wcstok(buffer.data(), separators, &state); token;
       token = std::wcstok(nullptr, separators, &state)) {
    if (!tokens && !factory->CreateList(tokens.put())) break;
    VOSPtr<VOSString> piece;
    if (factory->CreateStringFromChars(token, piece.put())) tokens->Add(piece.get());
  }
  *list = tokens.detach();
  return *list != nullptr;
}

VOSVERSION VDKCreateVersion(const VOSCHAR* text) {
  int32_t numbers[4] = {0, 0, 0, 0};
  if (text) std::swscanf(text, L"%d,%d,%d,%d", &numbers[0], &numbers[1], &numbers[2], &numbers[3]);
  VOSVERSION version{};
  version.field1 = static_cast<uint32_t>(numbers[0]);
  version.field2 = static_cast<uint32_t>(numbers[1]);
  version.field4 = static_cast<uint32_t>(numbers[2]);  // the third number goes to field 4
  version.field3 = static_cast<uint32_t>(numbers[3]);
  return version;
}

int VDKCompareVersion(VOSVERSION a, VOSVERSION b) {
  const uint32_t left[3] = {a.field1, a.field2, a.field3};
  const uint32_t right[3] = {b.field1, b.field2, b.field3};
  for (int i = 0; i < 3; ++i) {
    if (left[i] != right[i]) return left[i] > right[i] ? 1 : -1;
  }
  return 0;
}
