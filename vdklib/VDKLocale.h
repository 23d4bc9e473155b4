// The install helper's include of the locale set-up, until it names
// vdklib/core/VDKLocale.h itself. Not installed.
#pragma once

#include "vdklib/core/VDKLocale.h"
