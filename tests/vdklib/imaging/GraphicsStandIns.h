// Stand-ins for the graphics runtime's services, living on the test's
// storage (vdk_test::StackCounted): a factory that makes nothing, a manager,
// an image manager with a small table of types, an image whose SaveToIO
// writes known bytes or fails half-way, an image table of named images and
// a table maker that hands one image table out for "IMAGETABLE".
#pragma once

#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "runtime/VOSRuntime.h"
#include "tests/support/StackCounted.h"

namespace vdk_test {

// Answers QueryInterface for one identifier, as registered services must.
template <class Interface, const VOSGUID* Id>
class Answering : public StackCounted<Interface> {
 public:
  bool QueryInterface(const VOSGUID& id, void** out) const override {
    *out = nullptr;
    if (id != *Id) return false;
    auto* self = const_cast<Answering*>(this);
    self->AddRef();
    *out = static_cast<Interface*>(self);
    return true;
  }
};

class StandInGraphicsFactory
    : public Answering<VGSGraphicsFactory, &VGS_GRAPHICS_FACTORY_GUID> {
 public:
  bool CreateImageGraphics(VGSBitmapImage*, VGSGraphics** result) override { return Refuse(result); }
  bool CreateGraphics(uint32_t, uint32_t, VGSGraphics** result) override { return Refuse(result); }
  bool CreateBitmapImageFromIO(VOSIO*, const VOSCHAR*, VGSBitmapImage** result) override {
    return Refuse(result);
  }
  bool CreateBitmapImage(uint32_t, uint32_t, const VOSCOLOR*, VGSBitmapImage** result) override {
    return Refuse(result);
  }

 private:
  template <class T>
  static bool Refuse(T** result) {
    *result = nullptr;
    return false;
  }
};

using StandInGraphicsManager = Answering<VGSGraphicsManager, &VGS_GRAPHICS_MANAGER_GUID>;

// Knows "png" -> "png" and "jpg" -> "jpeg", exactly as written; records
// every extension it was asked for.
class StandInImageManager final : public Answering<VGSImageManager, &VGS_IMAGE_MANAGER_GUID> {
 public:
  explicit StandInImageManager(VOSObjectFactory* strings) : strings_(strings) {}
  bool GetImageTypeFromExtension(const VOSCHAR* extension, VOSString** type) override {
    *type = nullptr;
    asked.emplace_back(extension ? extension : L"(null)");
    if (!extension) return false;
    const std::wstring name(extension);
    const VOSCHAR* known = name == L"png" ? L"png" : name == L"jpg" ? L"jpeg" : nullptr;
    return known && strings_->CreateStringFromChars(known, type);
  }
  std::vector<std::wstring> asked;

 private:
  VOSObjectFactory* strings_;
};

// An image whose SaveToIO writes `bytes` and then the type name, and
// succeeds for a non-empty type; with failHalfWay it writes half the bytes
// and fails, as an encoder that runs out of room would.
class StandInImage final : public StackCounted<VGSImage> {
 public:
  explicit StandInImage(std::string bytes) : bytes_(std::move(bytes)) {}

  bool SaveToIO(VOSIO* stream, const VOSCHAR* type) const override {
    savedTypes.emplace_back(type ? type : L"(null)");
    if (failHalfWay) {
      stream->Write(bytes_.data(), 1, static_cast<uint32_t>(bytes_.size() / 2), nullptr);
      return false;
    }
    if (!type || !*type) return false;
    const std::string name(type, type + std::wcslen(type));
    const std::string written = bytes_ + name;
    uint32_t done = 0;
    return stream->Write(written.data(), 1, static_cast<uint32_t>(written.size()), &done) &&
           done == written.size();
  }
  uint32_t GetWidth() const override { return 1; }
  uint32_t GetHeight() const override { return 1; }
  bool Copy(VOSObject** copy) const override {
    *copy = nullptr;
    return false;
  }
  int32_t Compare(const VOSObject*) const override { return 0; }
  const VOSGUID* GetType() const override { return &VOS_OBJECT_GUID; }

  bool failHalfWay = false;
  mutable std::vector<std::wstring> savedTypes;

 private:
  std::string bytes_;
};

// Hands out the images it was given by name, a reference added each time.
class StandInImageTable : public StackCounted<VGSImageTable> {
 public:
  bool GetImage(const VOSCHAR* name, VGSImage** image) const override {
    *image = nullptr;
    const auto found = images.find(name ? name : L"");
    if (found == images.end()) return false;
    found->second->AddRef();
    *image = found->second;
    return true;
  }
  std::map<std::wstring, VGSImage*> images;
};

// Makes `table` the "IMAGETABLE" of every resource that has one.
class StandInTableMaker final
    : public Answering<VOSResourceTableMaker, &VOS_RESOURCE_TABLE_MAKER_GUID> {
 public:
  explicit StandInTableMaker(StandInImageTable* table) : table_(table) {}
  bool CreateTable(const VOSCHAR* name, const VOSStringTable*, void** table) override {
    *table = nullptr;
    if (std::wstring(name) != L"IMAGETABLE") return false;
    table_->AddRef();
    *table = static_cast<VGSImageTable*>(table_);
    return true;
  }

 private:
  StandInImageTable* table_;
};

}  // namespace vdk_test
