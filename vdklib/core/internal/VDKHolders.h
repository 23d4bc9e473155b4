// Kit-internal: the walks over the one table of process-wide holders (the
// environment's and the graphics ones), which lives in VDKHolders.cpp with
// the holders themselves.
//
// The table lists the holders in their definition order, which fixes the
// order of release at process exit (last to first, so g_oRoot goes last);
// each row also gives the holder's place in its set's fetching from the root
// and in its set's take-down. Defining every holder in that one unit, beside
// the table, keeps these orders whatever order the kit's units are linked in.
#pragma once

#include <cstdint>

enum class VDKHolderSet : std::uint8_t {
  Environment,  // VDKSetupEnvironment / VDKTakedownEnvironment
  Graphics,     // VDKSetupGraphicsEnvironment / VDKTakedownGraphicsEnvironment
};

// Empties and refills from g_oRoot's GetInterface, in fetching order, every
// holder of the set that is fetched by identifier. All are fetched before
// any is tested.
void VDKFetchHolders(VDKHolderSet set);

// True when every holder of the set that is fetched by identifier is filled.
bool VDKFetchedHoldersFilled(VDKHolderSet set);

// Empties, in fetching order, the holders of the set fetched by identifier.
void VDKEmptyFetchedHolders(VDKHolderSet set);

// Empties every holder of the set in its take-down order; empty ones are
// skipped.
void VDKTakeDownHolders(VDKHolderSet set);
