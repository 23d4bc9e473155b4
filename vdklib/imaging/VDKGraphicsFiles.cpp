// Resource images and image files.
#include "vdklib/imaging/VDKGraphicsFiles.h"

#include <unistd.h>

#include <atomic>
#include <string>
#include <string_view>

#include "vdklib/core/VDKEnvironment.h"

namespace {

// Names a new file in the folder of `path` for the save to write into; a
// process-wide counter keeps the names of one process apart, the process id
// those of others. The name is short and not derived from the file's own, so
// that it fits wherever the file's name fits.
std::wstring SiblingPath(const VOSCHAR* path) {
  static std::atomic<unsigned long> counter{0};
  const std::wstring_view whole(path);
  const size_t slash = whole.rfind(L'/');
  const std::wstring_view folder = slash == std::wstring_view::npos ? std::wstring_view() : whole.substr(0, slash + 1);
  return std::wstring(folder) + L".vdk-save-" + std::to_wstring(::getpid()) + L"-" + std::to_wstring(++counter);
}

// A stream on a new file beside `path`, whose name goes to *sibling; null
// when none can be made. Never opens or empties anything already there.
VOSPtr<VOSIO> OpenSibling(const VOSCHAR* path, std::wstring* sibling) {
  constexpr int kNameTries = 8;  // another process may hold a name already
  VOSPtr<VOSIO> stream;
  g_oIOFactory->CreateIO(stream.put());
  if (!stream) return stream;
  for (int tries = 0; tries < kNameTries; ++tries) {
    *sibling = SiblingPath(path);
    if (stream->Open(sibling->c_str(), VOS_IO_MODE_READ_WRITE_NEW)) return stream;
  }
  return nullptr;
}

}  // namespace

bool VDKGetResImage(const VOSCHAR* name, VGSImage** image) {
  return VDKGetResImage(name, g_oImageTable.get(), image);
}

bool VDKGetResImage(const VOSCHAR* name, const VGSImageTable* table, VGSImage** image) {
  *image = nullptr;
  if (table) table->GetImage(name, image);
  return *image != nullptr;
}

bool VDKGetResImage(const VOSCHAR* name, const VOSResource* resource, VGSImage** image) {
  *image = nullptr;
  const VOSPtr<VGSImageTable> table = VOSGetTable<VGSImageTable>(resource, L"IMAGETABLE");
  return VDKGetResImage(name, table.get(), image);
}

VDKString VDKGetImageTypeFromExtension(const VOSCHAR* extension) {
  const VOSPtr<VGSImageManager> manager =
      VOSGetInterface<VGSImageManager>(g_oRoot.get(), VGS_IMAGE_MANAGER_GUID);
  VDKString type;
  if (manager) manager->GetImageTypeFromExtension(extension, type.Assign());
  return type;
}

bool VDKSaveImageToFile(VGSImage* image, const VOSCHAR* path) {
  if (!path) return false;
  VOSPtr<VOSFileSystem> files;
  if (!g_oSystem->CreateFileSystem(files.put()) || !files) return false;
  VDKString extension;
  files->GetExtension(path, extension.Assign());

  std::wstring sibling;
  VOSPtr<VOSIO> stream = OpenSibling(path, &sibling);
  if (!stream) return false;
  const VDKString type = VDKGetImageTypeFromExtension(extension.GetCharArray());
  const bool written = image->SaveToIO(stream.get(), type.GetCharArray());
  stream.reset();  // releasing closes the file

  if (written && files->Rename(sibling.c_str(), path)) return true;
  files->Remove(sibling.c_str());
  return false;
}
