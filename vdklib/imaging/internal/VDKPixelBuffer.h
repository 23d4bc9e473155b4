// Kit-internal: a buffer of pixel words that faults little, by the project's
// one allocation policy for large pixel buffers (runtime/VOSPixelMemory.h):
// from 2 MiB a 2 MiB-aligned mapping with huge-page advice, given back to the
// system when freed; not initialised; empty() when it cannot be had.
#pragma once

#include "runtime/VOSPixelMemory.h"

using VDKPixelBuffer = vos_pixels::PixelWords;
