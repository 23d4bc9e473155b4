// The platform's application services this system uses: the colour record,
// the Process Manager, Apple Events and LaunchServices, as equivalents over
// Linux facilities with the frameworks' names.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <MacTypes.h>

#include "ApplicationServices/AppleEvents.h"
#include "ApplicationServices/LaunchServices.h"
#include "ApplicationServices/Processes.h"
#include "ApplicationServices/QuickdrawTypes.h"
