// The kit's process-wide environment: the holders of the runtime's root,
// factories, services and managers, the thread exchange, the resource and
// its string table, and the set-up and take-down that fill and empty them.
//
// Every holder is null at process start (no start-up code runs for it),
// holds at most one reference, and releases what it still holds at process
// exit, in the reverse of the definition order below, so g_oRoot goes last.
// Set-up and take-down run on one thread while no other thread uses the kit.
#pragma once

#include "runtime/VOSRuntime.h"

// In definition order (which fixes the order of release at exit).
extern VOSPtr<VOSRoot> g_oRoot;
extern VOSPtr<VOSEventFactory> g_oEventFactory;
extern VOSPtr<VOSThreadFactory> g_oThreadFactory;
extern VOSPtr<VOSServiceFactory> g_oServiceFactory;
extern VOSPtr<VOSIOFactory> g_oIOFactory;
extern VOSPtr<VOSObjectFactory> g_oObjectFactory;
extern VOSPtr<VOSResourceFactory> g_oResourceFactory;
extern VOSPtr<VOSGeometryFactory> g_oGeometryFactory;
extern VOSPtr<VOSXMLFactory> g_oXMLFactory;
extern VOSPtr<VOSJSONFactory> g_oJSONFactory;
extern VOSPtr<VOSSocketFactory> g_oSocketFactory;
extern VOSPtr<VOSMessageFactory> g_oMessageFactory;
extern VOSPtr<VOSDatabaseFactory> g_oDatabaseFactory;  // never filled by set-up
extern VOSPtr<VOSDatabaseManager> g_oDatabaseManager;  // never filled by set-up
extern VOSPtr<VOSThreadManager> g_oThreadManager;
extern VOSPtr<VOSServiceManager> g_oServiceManager;
extern VOSPtr<VOSMessageBus> g_oMessageBus;
extern VOSPtr<VOSApplicationManager> g_oApplicationManager;
extern VOSPtr<VOSThreadExchange> g_oThreadExchange;
extern VOSPtr<VOSResource> g_oResource;
extern VOSPtr<VOSStringTable> g_oStringTable;
extern VOSPtr<VOSSystem> g_oSystem;
extern VOSPtr<VOSDebug> g_oDebug;

// Builds the environment from `root`:
//  1. g_oRoot from the root's QueryInterface(VOS_ROOT_GUID); false if refused
//     (or the root is null).
//  2. The seventeen services from g_oRoot's GetInterface, all fetched before
//     any is tested; false if one is missing (the others stay filled).
//  3. Unless the system flags have bit 20 (0x100000) set: the C locale of
//     every category from the environment, then LC_NUMERIC back to "C".
//  4. The thread exchange from the thread factory; without it the result
//     will be false, but set-up goes on.
//  5. With a resource folder: the resource "resource.xml" in it and its
//     "STRINGTABLE"; false when either is missing.
// Never undoes what it filled: VDKTakedownEnvironment releases it. A second
// set-up refills every holder, releasing what each held.
bool VDKSetupEnvironment(VOSRoot* root, const VOSCHAR* resourceFolder = nullptr);

// Releases and empties every holder above (empty ones are skipped), g_oRoot
// last. Harmless when the environment is already empty. The graphics
// holders are not touched.
void VDKTakedownEnvironment();
