// Umbrella header of the component kit: includes every public header of the
// kit, concern by concern (the bridges have their own, vdklib/mac/VDKMac.h).
#pragma once

#include "vdklib/VDKVersion.h"
#include "vdklib/core/VDKCollections.h"
#include "vdklib/core/VDKEnvironment.h"
#include "vdklib/core/VDKGraphicsHolders.h"
#include "vdklib/core/VDKLocale.h"
#include "vdklib/core/VDKObject.h"
#include "vdklib/core/VDKServices.h"
#include "vdklib/core/VDKString.h"
#include "vdklib/geometry/VDKFraction.h"
#include "vdklib/geometry/VDKGeometry.h"
#include "vdklib/geometry/VDKPolyline.h"
#include "vdklib/imaging/VDKGraphicsButtons.h"
#include "vdklib/imaging/VDKGraphicsComposite.h"
#include "vdklib/imaging/VDKGraphicsEnvironment.h"
#include "vdklib/imaging/VDKGraphicsExport.h"
#include "vdklib/imaging/VDKGraphicsFiles.h"
#include "vdklib/imaging/VDKGraphicsTransforms.h"
#include "vdklib/text/VDKEncoding.h"
#include "vdklib/text/VDKTextFile.h"
