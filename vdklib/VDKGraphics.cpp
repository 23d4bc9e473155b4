#include "vdklib/VDKGraphics.h"

#include <unistd.h>

#include <atomic>
#include <string>

#include "vdklib/VDKEnvironment.h"
#include "vdklib/VDKHolders.h"

namespace {

// Names a new file beside `path` for the save to write into; a process-wide
// counter keeps the names of one process apart, the process id those of
// others.
std::wstring SiblingPath(const VOSCHAR* path) {
  static std::atomic<unsigned long> counter{0};
  return std::wstring(path) + L".save-" + std::to_wstring(::getpid()) + L"-" +
         std::to_wstring(++counter);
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

// The holders are defined with the environment's in VDKHolders.cpp, whose
// table fixes their order of release.

bool VDKSetupGraphicsEnvironment() {
  VDKFetchHolders(VDKHolderSet::Graphics);
  if (!VDKFetchedHoldersFilled(VDKHolderSet::Graphics)) {
    VDKEmptyFetchedHolders(VDKHolderSet::Graphics);
    return false;
  }
  if (g_oResource) {
    g_oImageTable.reset();
    g_oImageTable = VOSGetTable<VGSImageTable>(g_oResource.get(), L"IMAGETABLE");
  }
  return true;
}

void VDKTakedownGraphicsEnvironment() { VDKTakeDownHolders(VDKHolderSet::Graphics); }

void VDKAddGraphicsRequirements(VOSList* list) {
  for (const VOSGUID* id : {&VGS_GRAPHICS_FACTORY_GUID, &VGS_GRAPHICS_MANAGER_GUID}) {
    VOSPtr<VOSData> data;
    g_oObjectFactory->CreateData(id, sizeof(VOSGUID), 1, data.put());
    list->Add(data.get());
  }
}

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
