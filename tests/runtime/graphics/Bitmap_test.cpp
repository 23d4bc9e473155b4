// Registration with a root, bitmaps made from pixels, size limits, copies,
// comparison and the image types of extensions.
#include <type_traits>

#include "runtime/VOSRefCounted.h"
#include "runtime/VOSResource.h"
#include "tests/runtime/graphics/GraphicsTesting.h"

namespace vgs_test {
namespace {

using BitmapTest = GraphicsTest;

// A counted object goes with its last Release: no caller can delete one.
static_assert(!std::is_destructible_v<vos_impl::RefCounted<VOSInterface>>);
// The trait is false when the destructor cannot be reached from outside, which also rules out
// objects on the stack. This line covers the form of the template that takes an interface id.
static_assert(!std::is_destructible_v<vos_impl::RefCounted<VGSBitmapImage, &VGS_BITMAP_IMAGE_GUID>>);

// A root that answers nothing: no registrar, no services.
class BareRoot final : public vos_impl::RefCounted<VOSRoot, &VOS_ROOT_GUID> {
 public:
  // Clears the result as well as failing, so a caller that looks at the pointer does not find an
  // old value. A null out is accepted.
  bool GetInterface(const VOSGUID&, void** out) override {
    if (out) *out = nullptr;
    return false;
  }
};

TEST_F(BitmapTest, RegistrationServesEveryService) {
  for (const VOSGUID* id : {&VGS_GRAPHICS_FACTORY_GUID, &VGS_GRAPHICS_MANAGER_GUID,
                            &VGS_IMAGE_MANAGER_GUID, &VOS_RESOURCE_TABLE_MAKER_GUID}) {
    void* service = nullptr;
    EXPECT_TRUE(root_->GetInterface(*id, &service));
    ASSERT_NE(service, nullptr);
    // GetInterface hands over a counted reference through a void pointer, with no smart pointer to
    // give it back, so it is released by hand.
    static_cast<VOSInterface*>(service)->Release();
  }
  EXPECT_FALSE(VGSRegisterGraphicsRuntime(nullptr));
  VOSPtr<VOSRoot> bare(new BareRoot, VOSAdopt);
  EXPECT_FALSE(VGSRegisterGraphicsRuntime(bare.get())) << "a root without a registrar";
  EXPECT_TRUE(VGSRegisterGraphicsRuntime(root_.get())) << "registering again replaces";
}

TEST_F(BitmapTest, PixelsComeBackBitForBitForEveryAlpha) {
  // Every alpha with colours whose premultiplied form would lose bits.
  const uint32_t width = 256, height = 4;
  // Four rows of 256, with the column as the alpha. At alpha 0 the first row holds 0x00FF7F01,
  // whose colour would become 0 if premultiplied; in the third row alpha 1 gives 0x0107FE5B.
  Pixels pixels(width * height);
  for (uint32_t a = 0; a < 256; ++a) {
    pixels[a] = (a << 24) | 0x00FF7F01;
    pixels[256 + a] = (a << 24) | 0x00010203;
    pixels[512 + a] = (a << 24) | ((a * 7 & 0xFF) << 16) | ((255 - a) << 8) | (a ^ 0x5A);
    pixels[768 + a] = (a << 24) | 0x00FFFFFF;
  }
  VOSPtr<VGSBitmapImage> bitmap = Bitmap(width, height, pixels);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(PixelsOf(bitmap.get()), pixels);

  // Still after the bitmap was drawn elsewhere and a context was made on it.
  VOSPtr<VGSGraphics> other = Context(width, height);
  ASSERT_TRUE(other->DrawImage(bitmap.get(), {0, 0, float(width), float(height)}));
  VOSPtr<VGSGraphics> onIt;
  ASSERT_TRUE(factory_->CreateImageGraphics(bitmap.get(), onIt.put()));
  EXPECT_EQ(PixelsOf(bitmap.get()), pixels) << "making a context draws nothing";

  VOSPtr<VOSObject> copy;
  ASSERT_TRUE(bitmap->Copy(copy.put()));
  EXPECT_EQ(PixelsOf(static_cast<VGSBitmapImage*>(copy.get())), pixels);
  EXPECT_EQ(copy->Compare(bitmap.get()), 0);
  EXPECT_EQ(*copy->GetType(), VGS_BITMAP_IMAGE_GUID);
}

TEST_F(BitmapTest, SizesAreCheckedBeforeAnythingIsMade) {
  struct Case {
    uint32_t width, height;
    bool allowed;
    const char* note;
  };
  // Two limits apply: 32767 for a side and 2^28 for the area. 16384 x 16385 is 268451840, just
  // above 268435456, with both sides allowed. In 32 bits the last product wraps to 1 and would
  // pass for a single pixel.
  const Case cases[] = {
      {0, 0, true, "empty"},
      {0, 5, true, "no columns"},
      {7, 0, true, "no rows"},
      {32767, 1, true, "the widest"},
      {32768, 1, false, "one column too many"},
      {1, 32768, false, "one row too many"},
      {16384, 16385, false, "more than 2^28 pixels"},
      {0xFFFFFFFF, 0xFFFFFFFF, false, "a product that wraps 32 bits"},
  };
  for (const Case& c : cases) {
    VOSPtr<VGSBitmapImage> bitmap;
    EXPECT_EQ(factory_->CreateBitmapImage(c.width, c.height, nullptr, bitmap.put()), c.allowed)
        << c.note;
    // The pointer has to agree with the return value: set when allowed, even for an empty size,
    // and null when refused.
    EXPECT_EQ(bool(bitmap), c.allowed) << c.note;
    VOSPtr<VGSGraphics> graphics;
    EXPECT_EQ(factory_->CreateGraphics(c.width, c.height, graphics.put()), c.allowed) << c.note;
    if (bitmap) {
      EXPECT_EQ(bitmap->GetWidth(), c.width);
      EXPECT_EQ(bitmap->GetHeight(), c.height);
    }
  }
}

TEST_F(BitmapTest, EmptyBitmapsWorkEverywhere) {
  VOSPtr<VGSGraphics> graphics = Context(0, 3);
  ASSERT_TRUE(graphics);
  EXPECT_TRUE(graphics->FillRect({0, 0, 10, 10}, 0xFFFF0000));
  // Not released by the test: the pointer is borrowed from the context, which has to stay alive
  // while it is used.
  VGSBitmapImage* bitmap = nullptr;
  ASSERT_TRUE(graphics->GetImage(&bitmap));
  EXPECT_TRUE(bitmap->GetPixels(nullptr)) << "nothing to copy";
  VOSPtr<VGSGraphics> target = Context(4, 4);
  EXPECT_TRUE(target->DrawImage(bitmap, {0, 0, 4, 4}));
  EXPECT_EQ(PixelsOf(target.get()), Pixels(16, 0));
  // Opened for writing, so the failed save comes from the picture and not from the stream.
  VOSPtr<VOSIO> stream = Open(folder_ / "empty.png", VOS_IO_MODE_READ_WRITE);
  EXPECT_FALSE(bitmap->SaveToIO(stream.get(), VGS_IMAGE_TYPE_PNG)) << "no format holds 0 rows";
}

TEST_F(BitmapTest, NewBitmapsAreTransparentBlackAndCopiesIndependent) {
  VOSPtr<VGSGraphics> graphics = Context(3, 2);
  EXPECT_EQ(PixelsOf(graphics.get()), Pixels(6, 0));
  EXPECT_FALSE(graphics->GetSmoothing()) << "smoothing is the caller's to switch on";
  VGSBitmapImage* drawn = nullptr;
  ASSERT_TRUE(graphics->GetImage(&drawn));
  VOSPtr<VOSObject> before;
  // The copy must be taken before the fill. It is what shows that later drawing reaches the
  // context's own bitmap and not the copy.
  ASSERT_TRUE(drawn->Copy(before.put()));
  ASSERT_TRUE(graphics->FillRect({0, 0, 3, 2}, 0xFF336699));
  EXPECT_EQ(PixelsOf(drawn), Pixels(6, 0xFF336699)) << "the context's bitmap shows the fill";
  EXPECT_EQ(PixelsOf(static_cast<VGSBitmapImage*>(before.get())), Pixels(6, 0))
      << "the copy made before does not";
  // The order holds only if pixel words are compared as unsigned; as signed numbers 0xFF336699
  // would be negative and come before 0.
  EXPECT_LT(before->Compare(drawn), 0) << "0x0 words order before 0xFF336699";
  EXPECT_GT(drawn->Compare(before.get()), 0);

  VOSPtr<VGSBitmapImage> wide = Bitmap(4, 1, Pixels(4, 0));
  // The wide bitmap has fewer rows and pixels of 0, so by height or by pixels it would order
  // first. The width is therefore compared before both.
  EXPECT_GT(wide->Compare(drawn), 0) << "a wider bitmap orders after";
}

TEST_F(BitmapTest, ImageTypesOfExtensions) {
  VOSPtr<VGSImageManager> images =
      VOSGetInterface<VGSImageManager>(root_.get(), VGS_IMAGE_MANAGER_GUID);
  ASSERT_TRUE(images);
  struct Case {
    const VOSCHAR* extension;
    const VOSCHAR* type;  // null: unknown
  };
  // Letter case is ignored and one leading dot is skipped, but a second dot or a trailing space is
  // not.
  const Case cases[] = {
      {L"png", L"png"},   {L"PNG", L"png"},   {L".png", L"png"},  {L"jpg", L"jpeg"},
      {L"JPEG", L"jpeg"}, {L".Jpe", L"jpeg"}, {L"jpeg", L"jpeg"}, {L"gif", nullptr},
      {L"", nullptr},     {L".", nullptr},    {L"pn", nullptr},   {L"png ", nullptr},
      {L"..png", nullptr}, {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Starts as the variable's own address, which is not null, so finding null afterwards proves
    // that the call cleared it.
    VOSString* type = reinterpret_cast<VOSString*>(&type);  // must be cleared
    const bool known = images->GetImageTypeFromExtension(c.extension, &type);
    // Takes over the returned reference at once, so it is given back on both paths, including the
    // continue.
    VOSPtr<VOSString> owned(type, VOSAdopt);
    // A null extension is replaced first, since building a std::wstring from a null pointer is
    // undefined.
    const std::wstring shown = c.extension ? c.extension : L"(null)";
    if (!c.type) {
      EXPECT_FALSE(known) << std::string(shown.begin(), shown.end());
      EXPECT_EQ(type, nullptr);
      continue;
    }
    ASSERT_TRUE(known && type);
    EXPECT_STREQ(type->GetCharArray(), c.type);
  }
}

}  // namespace
}  // namespace vgs_test
