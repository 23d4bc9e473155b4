// Locale set-up for programs built on the kit.
#pragma once

// Sets the C library's character-type category (LC_CTYPE) to "en_US.UTF-8".
// When that locale is not installed the category stays as it was; the result
// is not reported.
void VDKSetAppLocale();
