// Umbrella header of the component kit: includes every public header of the kit.
#pragma once
#include "vdklib/VDKEnvironment.h"
#include "vdklib/VDKLocale.h"
#include "vdklib/VDKServices.h"
#include "vdklib/VDKTextFile.h"
#include "vdklib/VDKString.h"
#include "vdklib/VDKObject.h"
#include "vdklib/VDKCollections.h"
#include "vdklib/VDKGeometry.h"
#include "vdklib/VDKGraphics.h"
#include "vdklib/VDKEncoding.h"
