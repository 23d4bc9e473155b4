// Kit-internal helpers shared by the imaging units.
#pragma once

#include <cstdint>

#include "runtime/VOSRuntime.h"

// A float size truncated toward zero to whole pixels: a negative or
// not-a-number size gives 0, one past 32 bits the largest 32-bit value
// (which the runtime refuses), so no conversion is ever undefined.
uint32_t VDKTruncateToPixels(float size);

// A new width x height context from g_oGraphicsFactory, or null.
VOSPtr<VGSGraphics> VDKCreateGraphics(uint32_t width, uint32_t height);

// Copies the context's bitmap (which stays the context's) into *result;
// true when *result holds the copy, a new bitmap of the caller's.
bool VDKCopyContextBitmap(VGSGraphics* graphics, VGSBitmapImage** result);

// Sets the context's smoothing for the guard's lifetime and gives it back
// the setting it had when the guard goes. The context must outlive the
// guard.
class VDKScopedSmoothing {
 public:
  VDKScopedSmoothing(VGSGraphics* graphics, bool smoothing)
      : graphics_(graphics), saved_(graphics->GetSmoothing()) {
    graphics_->SetSmoothing(smoothing);
  }
  ~VDKScopedSmoothing() { graphics_->SetSmoothing(saved_); }
  VDKScopedSmoothing(const VDKScopedSmoothing&) = delete;
  VDKScopedSmoothing& operator=(const VDKScopedSmoothing&) = delete;

 private:
  VGSGraphics* graphics_;
  bool saved_;
};

// Saves the context's state (clip, smoothing and the rest) for the guard's
// lifetime and restores it when the guard goes. The context must outlive
// the guard.
class VDKScopedState {
 public:
  explicit VDKScopedState(VGSGraphics* graphics) : graphics_(graphics) { graphics_->SaveState(); }
  ~VDKScopedState() { graphics_->RestoreState(); }
  VDKScopedState(const VDKScopedState&) = delete;
  VDKScopedState& operator=(const VDKScopedState&) = delete;

 private:
  VGSGraphics* graphics_;
};
