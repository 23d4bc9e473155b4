// A graphics factory for tests that records what the kit asks of every
// context it makes. Each context wraps a real one of the factory it wraps
// (so the drawing really happens and can be read back), or, without a real
// factory, stands alone and draws nothing. With a stand-in measurer set,
// every context measures text with it instead (so a layout can be checked
// against worked numbers while the drawing is real).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/VOSRuntime.h"
#include "tests/support/HeapCounted.h"
#include "tests/support/StackCounted.h"

namespace vdk_test {

struct GraphicsCall {
  std::string name;   // the operation: "DrawText", "MeasureText", "DrawImage", ...
  std::wstring text;  // text and font of the text calls
  std::wstring font;
  VOSRECT rect{};     // the rectangle of DrawImage, DrawText and FillRect
  float size = 0;     // font size, or the line width of DrawLines and DrawShape
  uint32_t values[4] = {};  // the numeric arguments in order (style, alignment, flags / dash, caps, join)
  VOSCOLOR colour = 0;
  std::vector<VOSPOINT> points;  // of DrawLines
  const void* object = nullptr;  // the image or shape passed
  bool flag = false;             // SetSmoothing's
};

struct ContextRecord {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<GraphicsCall> calls;
  std::vector<const GraphicsCall*> Named(const std::string& name) const {
    std::vector<const GraphicsCall*> found;
    for (const GraphicsCall& call : calls)
      if (call.name == name) found.push_back(&call);
    return found;
  }
};

// Measures a text at a size (for contexts without a real one).
using Measurer = std::function<VOSSIZE(const std::wstring& text, float size)>;

class RecordingGraphics final : public CountedObject<VGSGraphics> {
 public:
  RecordingGraphics(VOSPtr<VGSGraphics> real, std::shared_ptr<std::vector<ContextRecord>> log,
                    size_t index, const Measurer* measurer)
      : real_(std::move(real)), log_(std::move(log)), index_(index), measurer_(measurer) {}

  bool DrawImage(const VGSImage* image, VOSRECT rect) override {
    GraphicsCall& call = Note("DrawImage");
    call.object = image;
    call.rect = rect;
    return !real_ || real_->DrawImage(image, rect);
  }
  bool GetImage(VGSBitmapImage** bitmap) override {
    Note("GetImage");
    if (real_) return real_->GetImage(bitmap);
    *bitmap = nullptr;
    return false;
  }
  bool DrawText(const VOSCHAR* text, VOSRECT rect, const VOSCHAR* font, float fontSize, uint32_t style,
                uint32_t alignment, uint32_t flags, VOSCOLOR colour) override {
    GraphicsCall& call = NoteText("DrawText", text, font, fontSize, {style, alignment, flags});
    call.rect = rect;
    call.colour = colour;
    return !real_ || real_->DrawText(text, rect, font, fontSize, style, alignment, flags, colour);
  }
  bool MeasureText(const VOSCHAR* text, const VOSCHAR* font, float fontSize, uint32_t alignment,
                   uint32_t style, uint32_t flags, VOSSIZE* size) override {
    NoteText("MeasureText", text, font, fontSize, {alignment, style, flags});
    if (measurer_ && *measurer_) {
      *size = (*measurer_)(text ? text : L"", fontSize);
      return true;
    }
    if (real_) return real_->MeasureText(text, font, fontSize, alignment, style, flags, size);
    *size = VOSSIZE{0, 0};
    return true;
  }
  bool DrawLines(const VOSPOINT* points, uint32_t count, VOSCOLOR colour, float width, uint32_t dash,
                 uint32_t startCap, uint32_t endCap, uint32_t join) override {
    GraphicsCall& call = Note("DrawLines");
    call.points.assign(points, points + count);
    call.colour = colour;
    call.size = width;
    Values(call, {dash, startCap, endCap, join});
    return !real_ || real_->DrawLines(points, count, colour, width, dash, startCap, endCap, join);
  }
  bool DrawShape(const VOSShape* shape, VOSCOLOR colour, float width, uint32_t dash, uint32_t join,
                 uint32_t flags) override {
    GraphicsCall& call = Note("DrawShape");
    call.object = shape;
    call.colour = colour;
    call.size = width;
    Values(call, {dash, join, flags});
    return !real_ || real_->DrawShape(shape, colour, width, dash, join, flags);
  }
  bool FillShape(const VOSShape* shape, VOSCOLOR colour) override {
    GraphicsCall& call = Note("FillShape");
    call.object = shape;
    call.colour = colour;
    return !real_ || real_->FillShape(shape, colour);
  }
  bool FillRect(VOSRECT rect, VOSCOLOR colour) override {
    GraphicsCall& call = Note("FillRect");
    call.rect = rect;
    call.colour = colour;
    return !real_ || real_->FillRect(rect, colour);
  }
  void SetSmoothing(bool smoothing) override {
    Note("SetSmoothing").flag = smoothing;
    smoothing_ = smoothing;
    if (real_) real_->SetSmoothing(smoothing);
  }
  bool GetSmoothing() const override { return real_ ? real_->GetSmoothing() : smoothing_; }
  bool SetClip(const VOSShape* shape, uint32_t mode) override {
    GraphicsCall& call = Note("SetClip");
    call.object = shape;
    Values(call, {mode});
    return !real_ || real_->SetClip(shape, mode);
  }
  bool SaveState() override {
    Note("SaveState");
    return !real_ || real_->SaveState();
  }
  bool RestoreState() override {
    Note("RestoreState");
    return !real_ || real_->RestoreState();
  }

 private:
  GraphicsCall& Note(const char* name) {
    std::vector<GraphicsCall>& calls = (*log_)[index_].calls;
    calls.push_back({});
    calls.back().name = name;
    return calls.back();
  }
  GraphicsCall& NoteText(const char* name, const VOSCHAR* text, const VOSCHAR* font, float size,
                         std::initializer_list<uint32_t> values) {
    GraphicsCall& call = Note(name);
    call.text = text ? text : L"(null)";
    call.font = font ? font : L"(null)";
    call.size = size;
    Values(call, values);
    return call;
  }
  static void Values(GraphicsCall& call, std::initializer_list<uint32_t> values) {
    size_t i = 0;
    for (const uint32_t v : values) call.values[i++] = v;
  }

  VOSPtr<VGSGraphics> real_;
  std::shared_ptr<std::vector<ContextRecord>> log_;
  size_t index_;
  const Measurer* measurer_;
  bool smoothing_ = true;
};

// Wraps `real` (may be null); records every context made through
// CreateGraphics and CreateImageGraphics in `contexts`, in the order made.
// Refuses the context asked for as number `refuseContext` (from 1).
class RecordingFactory final : public StackCounted<VGSGraphicsFactory> {
 public:
  explicit RecordingFactory(VGSGraphicsFactory* real) : real_(real) {}

  bool CreateImageGraphics(VGSBitmapImage* bitmap, VGSGraphics** result) override {
    *result = nullptr;
    VOSPtr<VGSGraphics> real;
    if (real_ && !real_->CreateImageGraphics(bitmap, real.put())) return false;
    return Wrap(std::move(real), bitmap ? bitmap->GetWidth() : 0, bitmap ? bitmap->GetHeight() : 0, result);
  }
  bool CreateGraphics(uint32_t width, uint32_t height, VGSGraphics** result) override {
    *result = nullptr;
    VOSPtr<VGSGraphics> real;
    if (real_ && !real_->CreateGraphics(width, height, real.put())) return false;
    return Wrap(std::move(real), width, height, result);
  }
  bool CreateBitmapImageFromIO(VOSIO* stream, const VOSCHAR* type, VGSBitmapImage** result) override {
    *result = nullptr;
    return real_ && real_->CreateBitmapImageFromIO(stream, type, result);
  }
  bool CreateBitmapImage(uint32_t width, uint32_t height, const VOSCOLOR* pixels,
                         VGSBitmapImage** result) override {
    *result = nullptr;
    ++bitmapsAsked;
    return real_ && real_->CreateBitmapImage(width, height, pixels, result);
  }

  const std::vector<ContextRecord>& contexts() const { return *log_; }
  Measurer measurer;
  int refuseContext = 0;  // 0: none is refused
  int bitmapsAsked = 0;

 private:
  bool Wrap(VOSPtr<VGSGraphics> real, uint32_t width, uint32_t height, VGSGraphics** result) {
    if (++contextsAsked_ == refuseContext) return false;
    log_->push_back({width, height, {}});
    *result = new RecordingGraphics(std::move(real), log_, log_->size() - 1, &measurer);
    return true;
  }

  VGSGraphicsFactory* real_;
  int contextsAsked_ = 0;
  std::shared_ptr<std::vector<ContextRecord>> log_ = std::make_shared<std::vector<ContextRecord>>();
};

}  // namespace vdk_test
