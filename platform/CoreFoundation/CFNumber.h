// Booleans: two shared constants, compared by identity.
#pragma once

#include "CoreFoundation/CFBase.h"

struct CFBooleanObject;
using CFBooleanRef = const CFBooleanObject*;

extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;

CFTypeID CFBooleanGetTypeID();
// The value of a boolean; false for null.
Boolean CFBooleanGetValue(CFBooleanRef boolean);
