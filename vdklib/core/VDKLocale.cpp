/*
 * Switches the whole process's C character handling to UTF-8.
 */
#include "vdklib/core/VDKLocale.h"

#include <clocale>

// A later VDKSetupEnvironment can override this through LC_ALL.
void VDKSetAppLocale() { std::setlocale(LC_CTYPE, "en_US.UTF-8"); }
