// Environment services: thin functions over the environment's holders
// (VDKEnvironment.h), plus the removal of the product's name from a text.
#pragma once

#include "runtime/VOSInterface.h"
#include "runtime/VOSString.h"
#include "runtime/VOSThreads.h"
#include "vdklib/core/VDKString.h"

// The string table's text for key, or null when no string table is held or
// the key is absent. The text belongs to the string table.
const VOSCHAR* VDKGetResString(const VOSCHAR* key);

// The thread services of g_oThreadManager. They test nothing: call them only
// between VDKSetupEnvironment and VDKTakedownEnvironment.
// The calling thread, with a reference the caller releases; *thread is
// cleared first and stays null on failure.
bool VDKGetCurrentThread(VOSThread** thread);
// Gives up the processor; the flag's meaning is the runtime's.
void VDKYield(unsigned char flag);
void VDKSleep(unsigned long milliseconds);

// The default font's name ("%DEFAULT_FONT%" expanded by the runtime); empty
// when no object factory is held.
VDKString VDKGetDefaultFont();

// Removes the product's name ("%PRODUCT%" expanded through root's object
// factory) from text, one occurrence per pass until none is left. A pass
// drops the first occurrence and every space and hyphen, and writes the
// remaining characters back with one space where a run of spaces and hyphens
// stood between two of them. With the product name "Foo":
//   "Foo Bar - Baz" -> "Bar Baz"     "Bar  Foo-Baz" -> "Bar Baz"
//   "Foo Foo Bar"   -> "Bar"         "Bar-Baz"      -> "Bar-Baz" (no name: unchanged)
// Every call ends:
//   - an empty product name, or a root that refuses the factory, leaves the
//     text unchanged;
//   - a text that is nothing but occurrences of the name, spaces and hyphens
//     ("Foo", "- Foo -") becomes the empty text;
//   - a pass that does not shorten the text (a name made only of spaces and
//     hyphens, such as " " in "a b") is the last one.
// The result is false in every case; root and text must not be null.
bool VDKStripProductName(VOSRoot* root, VOSString* text);

// source when kind is 1, else null.
void* GetEventSourceImpl(void* source, unsigned long kind);
