// Utilities over the runtime's collections: deep copy, sorting, token lists,
// and four-number versions.
//
// Ownership follows the runtime's rules: the copies and the token list are
// handed out with one reference, owned by the caller; sorting leaves every
// element's reference count as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/VOSRuntime.h"

// A caller's ordering: true when `first` is to stand before `second`. It must
// be a strict weak order for the result to be sorted; an inconsistent one
// gives some permutation of the elements, never a crash.
using VDKSortPredicate = unsigned char (*)(VOSInterface* first, VOSInterface* second);

// Deep copy of any runtime object. Arrays, lists, maps and metadata are copied
// by the typed copies below (tried in that order); any other object by its own
// Copy. `copy` is cleared first and is null when nothing was made.
bool VDKDeepObjectCopy(const VOSObject* source, VOSObject** copy);

// A new array (list) whose elements are deep copies of the source's, in
// order. Elements that are not VOSObjects are shared, not copied. An element
// whose own copy fails is left out, and so is a collection met again inside
// itself (a cycle). True when the new collection exists.
bool VDKVDKDeepObjectCopyArray(const VOSArray* source, VOSArray** copy);
bool VDKVDKDeepObjectCopyList(const VOSList* source, VOSList** copy);

// A new map with the same key objects (never copied); values that are
// VOSObjects are deep-copied, others shared; a null value, or one whose copy
// fails (a cycle included), is stored as null.
bool VDKVDKDeepObjectCopyMap(const VOSMap* source, VOSMap** copy);

// A new metadata collection with the same keys; its values are shared with
// the source, not copied.
bool VDKVDKDeepObjectCopyMetadata(const VOSMetadata* source, VOSMetadata** copy);

// Moves the collection's elements, sorted by `before`, to the end of
// `sorted`, which then owns one reference to each; the collection is left
// empty. Equivalent elements may come out in any order.
void VDKCreateSortedVector(VOSCollection* collection, std::vector<VOSInterface*>& sorted,
                           VDKSortPredicate before);

// Sorts the collection in place by `before`; the elements and their
// reference counts stay the same. A null collection or predicate does nothing.
void VDKSort(VOSList* list, VDKSortPredicate before);
void VDKSort(VOSArray* array, VDKSortPredicate before);

// Splits `text` at any character of `delimiters` ("," when null); runs of
// delimiters count as one and no token is empty: "a,b,,c" gives "a", "b", "c".
// On success `list` holds a new list of one string per token. False when the
// root refuses the object factory (`list` untouched) or the text has no token
// (`list` null).
bool VDKCreateTokenList(VOSRoot* root, const VOSCHAR* text, const VOSCHAR* delimiters,
                        VOSList** list);

// Reads up to four comma-separated decimal numbers ("1,2,3,4"); reading stops
// at the first that does not match and the rest stay 0. The numbers land in
// fields 1, 2, 4 and 3, in that order: the third number goes to field 4.
VOSVERSION VDKCreateVersion(const VOSCHAR* text);

// Compares fields 1, 2 and 3 as unsigned numbers, in that order: 1 when `a`
// is the greater at the first difference, -1 when smaller, 0 when all three
// are equal. Field 4 is not compared.
int VDKCompareVersion(VOSVERSION a, VOSVERSION b);
