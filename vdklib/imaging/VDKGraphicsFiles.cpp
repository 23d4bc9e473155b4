// Resource images and image files.
#include "vdklib/imaging/VDKGraphicsFiles.h"

#include "vdklib/core/VDKEnvironment.h"

// The global table may be null, since set-up accepts a resource without one; the overload below
// then answers false.
bool VDKGetResImage(const VOSCHAR* name, VGSImage** image) {
  return VDKGetResImage(name, g_oImageTable.get(), image);
}

bool VDKGetResImage(const VOSCHAR* name, const VGSImageTable* table, VGSImage** image) {
  *image = nullptr;
  // What GetImage returns is ignored: the pointer, cleared beforehand, decides the result.
  if (table) table->GetImage(name, image);
  return *image != nullptr;
}

bool VDKGetResImage(const VOSCHAR* name, const VOSResource* resource, VGSImage** image) {
  *image = nullptr;
  // The table is held for this call only and released on return. A resource without one gives a
  // null table, which ends as a null image and false.
  const VOSPtr<VGSImageTable> table = VOSGetTable<VGSImageTable>(resource, L"IMAGETABLE");
  return VDKGetResImage(name, table.get(), image);
}

VDKString VDKGetImageTypeFromExtension(const VOSCHAR* extension) {
  const VOSPtr<VGSImageManager> manager =
      VOSGetInterface<VGSImageManager>(g_oRoot.get(), VGS_IMAGE_MANAGER_GUID);
  VDKString type;
  // Without a manager the string stays empty, so callers see the same answer as for an extension
  // without a type.
  if (manager) manager->GetImageTypeFromExtension(extension, type.Assign());
  return type;
}

bool VDKSaveImageToFile(VGSImage* image, const VOSCHAR* path) {
  if (!path) return false;
  VOSPtr<VOSFileSystem> files;
  if (!g_oSystem->CreateFileSystem(files.put()) || !files) return false;
  VDKString extension;
  files->GetExtension(path, extension.Assign());

  // The whole picture is encoded before anything on disk changes; the
  // runtime then replaces the file's contents keeping what the file was.
  VOSPtr<VOSIO> encoded;
  if (!g_oIOFactory->CreateMemoryIO(encoded.put()) || !encoded) return false;
  const VDKString type = VDKGetImageTypeFromExtension(extension.GetCharArray());
  // Leaving here drops the memory stream with whatever was encoded so far, and the file at the
  // path has not been opened.
  if (!image->SaveToIO(encoded.get(), type.GetCharArray())) return false;
  return g_oIOFactory->ReplaceFileContents(path, encoded.get());
}
