// Every interface of the component and graphics runtimes, in one include.
#pragma once

#include "runtime/VGSGraphics.h"
#include "runtime/VOSCollections.h"
#include "runtime/VOSDebug.h"
#include "runtime/VOSGuids.h"
#include "runtime/VOSIO.h"
#include "runtime/VOSInterface.h"
#include "runtime/VOSObjectFactory.h"
#include "runtime/VOSPtr.h"
#include "runtime/VOSQuery.h"
#include "runtime/VOSResource.h"
#include "runtime/VOSServices.h"
#include "runtime/VOSShapes.h"
#include "runtime/VOSString.h"
#include "runtime/VOSSystem.h"
#include "runtime/VOSThreads.h"
#include "runtime/VOSTypes.h"
