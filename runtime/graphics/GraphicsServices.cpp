// The services the graphics runtime registers with a root: the graphics
// factory, the graphics manager, the image manager and the maker of
// "IMAGETABLE" tables; and the host entry point of VGSLocalGraphics.h.
#include <string>
#include <utility>
#include <vector>

#include "runtime/VGSLocalGraphics.h"
#include "runtime/VOSObjectFactory.h"
#include "runtime/VOSPtr.h"
#include "runtime/VOSQuery.h"
#include "runtime/VOSRegistration.h"
#include "runtime/VOSResource.h"
#include "runtime/graphics/GraphicsBitmap.h"
#include "runtime/graphics/GraphicsCodecs.h"
#include "runtime/graphics/GraphicsContext.h"
#include "runtime/graphics/GraphicsPool.h"

namespace vgs_local {

namespace {

using vos_impl::HandOut;
using vos_impl::RefCounted;

constexpr const VOSCHAR* kImageTableName = L"IMAGETABLE";

// The image type an extension names, or null.
const VOSCHAR* ImageTypeOfExtension(const VOSCHAR* extension) {
  const ImageCodec* codec = FindCodecOfExtension(extension);
  return codec ? codec->type : nullptr;
}

// The image type of a file path's extension, or null.
const VOSCHAR* ImageTypeOfPath(const std::wstring& path) {
  const size_t dot = path.rfind(L'.');
  const size_t slash = path.rfind(L'/');
  // A dot before the last slash belongs to a directory: "a.b/file" has no extension, while
  // "pics/a.tar.png" yields "png".
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return nullptr;
  return ImageTypeOfExtension(path.c_str() + dot + 1);
}

bool DecodeFromStream(VOSIO* stream, const VOSCHAR* type, VGSBitmapImage** result) {
  // The type alone selects the codec; the stream's content is not examined here to find a format.
  // The decoded pixels are then moved into the bitmap, which is made only once decoding has
  // succeeded.
  const ImageCodec* codec = FindCodec(type);
  if (!codec || !stream) return false;
  DecodedImage image;
  if (!codec->decode(stream, image)) return false;
  return HandOut<VGSBitmapImage>(
      Bitmap::FromStraight(image.width, image.height, std::move(image.pixels)), result);
}

// Makes bitmaps and the graphics that draw on them. Each method clears *result before doing any
// work, so a failed call does not leave a stale pointer with the caller. As a PoolUser the factory
// counts as a live object, so the pool may keep freed buffers between bitmaps for as long as the
// factory exists.
class GraphicsFactory final
    : public RefCounted<VGSGraphicsFactory, &VGS_GRAPHICS_FACTORY_GUID>, private PoolUser {
 public:
  bool CreateImageGraphics(VGSBitmapImage* bitmap, VGSGraphics** result) override {
    if (!result) return false;
    *result = nullptr;
    return HandOut(NewGraphics(AsBitmap(bitmap)), result);
  }

  bool CreateGraphics(uint32_t width, uint32_t height, VGSGraphics** result) override {
    if (!result) return false;
    *result = nullptr;
    // The local pointer owns the new bitmap only until this method returns; after that the
    // graphics has to keep it alive. A bitmap that could not be made ends the call before a
    // graphics is created.
    VOSPtr<Bitmap> bitmap(Bitmap::ForDrawing(width, height), VOSAdopt);
    return bitmap && HandOut(NewGraphics(bitmap.get()), result);
  }

  bool CreateBitmapImageFromIO(VOSIO* stream, const VOSCHAR* type,
                               VGSBitmapImage** result) override {
    if (!result) return false;
    *result = nullptr;
    return DecodeFromStream(stream, type, result);
  }

  bool CreateBitmapImage(uint32_t width, uint32_t height, const VOSCOLOR* pixels,
                         VGSBitmapImage** result) override {
    if (!result) return false;
    *result = nullptr;
    return HandOut<VGSBitmapImage>(Bitmap::FromCopy(width, height, pixels), result);
  }
};

// Adds no methods of its own; it gives the root an object to return for the manager's GUID.
class GraphicsManager final
    : public RefCounted<VGSGraphicsManager, &VGS_GRAPHICS_MANAGER_GUID>, private PoolUser {};

class ImageManager final
    : public RefCounted<VGSImageManager, &VGS_IMAGE_MANAGER_GUID>, private PoolUser {
 public:
  explicit ImageManager(VOSPtr<VOSObjectFactory> strings) : strings_(std::move(strings)) {}

  bool GetImageTypeFromExtension(const VOSCHAR* extension, VOSString** type) override {
    if (!type) return false;
    *type = nullptr;
    const VOSCHAR* name = ImageTypeOfExtension(extension);
    // Success needs a known extension, a successful call and a string actually delivered, so true
    // means that *type is set.
    return name && strings_->CreateStringFromChars(name, type) && *type;
  }

 private:
  const VOSPtr<VOSObjectFactory> strings_;
};

// Names and files of a resource's images; each GetImage decodes the file.
class ImageTable final : public RefCounted<VGSImageTable>, private PoolUser {
 public:
  ImageTable(VOSPtr<VOSIOFactory> streams, const VOSStringTable& entries)
      : streams_(std::move(streams)) {
    // Keys and paths are copied into strings of the table's own, so the entries need not outlive
    // the constructor. Entries lacking a key or a path are skipped.
    for (uint32_t i = 0; i < entries.GetCount(); ++i) {
      const VOSCHAR *key = nullptr, *path = nullptr;
      if (entries.GetEntry(i, &key, &path) && key && path) images_.emplace_back(key, path);
    }
  }

  // Looks up the path, opens it on a new stream and decodes it with the codec its extension names.
  // Nothing is cached, so asking twice for one name reads the file twice and gives two separate
  // bitmaps.
  bool GetImage(const VOSCHAR* name, VGSImage** image) const override {
    if (!image) return false;
    *image = nullptr;
    const std::wstring* path = name ? Find(name) : nullptr;
    VOSPtr<VOSIO> stream;
    if (!path || !streams_->CreateIO(stream.put()) || !stream) return false;
    if (!stream->Open(path->c_str(), VOS_IO_MODE_READ)) return false;
    // DecodeFromStream needs a VGSBitmapImage pointer to fill, so the result is converted to the
    // base type only after success.
    VGSBitmapImage* bitmap = nullptr;
    if (!DecodeFromStream(stream.get(), ImageTypeOfPath(*path), &bitmap)) return false;
    *image = bitmap;
    return true;
  }

 private:
  // The first entry of that name, as a string table finds it.
  const std::wstring* Find(const VOSCHAR* name) const {
    // The comparison is exact, including case, and the search is linear in the number of entries.
    for (const auto& [key, path] : images_)
      if (key == name) return &path;
    return nullptr;
  }

  const VOSPtr<VOSIOFactory> streams_;
  std::vector<std::pair<std::wstring, std::wstring>> images_;
};

class ImageTableMaker final
    : public RefCounted<VOSResourceTableMaker, &VOS_RESOURCE_TABLE_MAKER_GUID>, private PoolUser {
 public:
  explicit ImageTableMaker(VOSPtr<VOSIOFactory> streams) : streams_(std::move(streams)) {}

  bool CreateTable(const VOSCHAR* name, const VOSStringTable* entries, void** table) override {
    if (!table) return false;
    *table = nullptr;
    // The null test must precede the string_view, which may not be built from null. The table is
    // cast to VGSImageTable before it becomes a void pointer, because the receiver can only cast
    // back to that same type.
    if (!name || std::wstring_view(name) != kImageTableName || !entries) return false;
    *table = static_cast<VGSImageTable*>(new ImageTable(streams_, *entries));
    return true;
  }

 private:
  const VOSPtr<VOSIOFactory> streams_;
};

}  // namespace

}  // namespace vgs_local

// Registers the four services with the root, or none of them. It needs the root's object factory
// and stream factory to be registered already and returns false before creating anything if either
// is absent.
bool VGSRegisterGraphicsRuntime(VOSRoot* root) {
  using namespace vgs_local;
  if (!root) return false;
  VOSPtr<VOSObjectFactory> strings = VOSGetInterface<VOSObjectFactory>(root, VOS_OBJECT_FACTORY_GUID);
  VOSPtr<VOSIOFactory> streams = VOSGetInterface<VOSIOFactory>(root, VOS_IO_FACTORY_GUID);
  if (!strings || !streams) return false;
  // The array holds one reference to each service and drops it on return, so a registered service
  // lives on through the root.
  const std::pair<const VOSGUID*, VOSPtr<VOSInterface>> services[] = {
      {&VGS_GRAPHICS_FACTORY_GUID, VOSPtr<VOSInterface>(new GraphicsFactory, VOSAdopt)},
      {&VGS_GRAPHICS_MANAGER_GUID, VOSPtr<VOSInterface>(new GraphicsManager, VOSAdopt)},
      {&VGS_IMAGE_MANAGER_GUID, VOSPtr<VOSInterface>(new ImageManager(strings), VOSAdopt)},
      {&VOS_RESOURCE_TABLE_MAKER_GUID, VOSPtr<VOSInterface>(new ImageTableMaker(streams), VOSAdopt)},
  };
  for (const auto& [id, service] : services) {
    if (VOSRegisterInterface(root, *id, service.get())) continue;
    // Leave nothing half registered.
    for (const auto& [registered, unused] : services) {
      // Undoes only the registrations made before the failing one: if the third fails, the first
      // two are set to null and the loop stops at the third. Comparing addresses is enough, since
      // both loops walk the same array.
      if (registered == id) break;
      VOSRegisterInterface(root, *registered, nullptr);
    }
    return false;
  }
  return true;
}
