// The kit's bridges to the platform, and through them every platform name
// they use (CoreFoundation, CoreGraphics, Icon Services, the Process
// Manager, Apple Events, LaunchServices and Carbon events).
#pragma once

#include <ApplicationServices/ApplicationServices.h>
#include <Carbon/Carbon.h>
#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CoreGraphics.h>
#include <IconServices/Icons.h>

#include "vdklib/mac/VDKMacCoreFoundation.h"
#include "vdklib/mac/VDKMacCoreGraphics.h"
#include "vdklib/mac/VDKMacProcess.h"
#include "vdklib/mac/VDKMacShell.h"
