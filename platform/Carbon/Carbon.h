// The platform's Carbon layer this system uses: the application services
// and Carbon events.
#pragma once

#include <ApplicationServices/ApplicationServices.h>

#include "Carbon/CarbonEvents.h"
