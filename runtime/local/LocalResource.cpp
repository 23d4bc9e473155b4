// Resources: the resource factory, resource objects and string tables.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/VOSQuery.h"
#include "runtime/VOSResource.h"
#include "runtime/local/LocalObject.h"
#include "runtime/local/LocalObjects.h"
#include "runtime/local/LocalResourceFile.h"
#include "runtime/local/LocalUnicode.h"

namespace vos_local {

namespace {

// Loads a resource file into named tables of key and text pairs and hands those tables out on
// request. The factory parses the file up front and gives the tables to a resource object, which
// keeps them unchanged along with the folder. A request for an ordinary table gets a new string
// table with its own copy of the entries. The image table instead has its file names resolved
// against the folder and goes to a maker looked up in the core.
constexpr std::wstring_view kImageTableName = L"IMAGETABLE";

using Entries = std::vector<std::pair<std::wstring, std::wstring>>;

class LocalStringTable final : public RefCounted<VOSStringTable> {
 public:
  explicit LocalStringTable(Entries entries) : entries_(std::move(entries)) {
    // emplace keeps the first of duplicate keys, so GetString finds the earliest entry while
    // GetCount and GetEntry still cover them all. The index holds positions in entries_, which
    // must therefore not change after construction.
    for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
  }

  const VOSCHAR* GetString(const VOSCHAR* key) const override {
    if (!key) return nullptr;
    const auto found = index_.find(std::wstring_view(key));
    // The text belongs to the table and is valid only as long as the table lives.
    return found == index_.end() ? nullptr : entries_[found->second].second.c_str();
  }

  uint32_t GetCount() const override { return static_cast<uint32_t>(entries_.size()); }

  bool GetEntry(uint32_t index, const VOSCHAR** key, const VOSCHAR** text) const override {
    const bool inRange = index < entries_.size();
    // Either output may be null when the caller does not want it; an index out of range sets those
    // given to null.
    if (key) *key = inRange ? entries_[index].first.c_str() : nullptr;
    if (text) *text = inRange ? entries_[index].second.c_str() : nullptr;
    return inRange;
  }

 private:
  Entries entries_;
  std::map<std::wstring, size_t, std::less<>> index_;
};

// A file name that stays inside the resource folder: relative, and no
// component is "..".
bool StaysInside(std::wstring_view file) {
  if (file.empty() || file.front() == L'/') return false;
  size_t start = 0;
  // The bound is <= so that a name ending in '/' has its empty last component looked at, with
  // start still valid for substr. "a/../b" is refused at its second component, while "a..b/c"
  // passes because only a whole ".." counts.
  while (start <= file.size()) {
    size_t end = file.find(L'/', start);
    if (end == std::wstring_view::npos) end = file.size();
    if (file.substr(start, end - start) == L"..") return false;
    start = end + 1;
  }
  return true;
}

// The image entries as absolute paths; entries that would leave the
// resource folder are dropped.
Entries ResolveImageFiles(const std::wstring& folder, const Entries& entries) {
  Entries resolved;
  for (const auto& [name, file] : entries) {
    if (!StaysInside(file)) continue;
    std::wstring path = folder;
    // The separator is added only when missing, so "/res" and "/res/" both turn "a.png" into
    // "/res/a.png".
    if (!path.empty() && path.back() != L'/') path.push_back(L'/');
    resolved.emplace_back(name, path + file);
  }
  return resolved;
}

class LocalResource final : public RefCounted<VOSResource> {
 public:
  LocalResource(CoreRef core, std::wstring folder, std::vector<ResourceTable> tables)
      : core_(std::move(core)), folder_(std::move(folder)), tables_(std::move(tables)) {}

  bool GetTable(const VOSCHAR* name, void** table) const override {
    if (!table) return false;
    *table = nullptr;
    const ResourceTable* found = name ? Find(name) : nullptr;
    if (!found) return false;
    if (found->name == kImageTableName) return MakeImageTable(*found, table);
    *table = static_cast<VOSStringTable*>(new LocalStringTable(found->entries));
    return true;
  }

  const VOSCHAR* GetFolder() const override { return folder_.c_str(); }

 private:
  // Names must match exactly, case included, and the first of several equal names wins. The
  // pointer stays valid because tables_ is const.
  const ResourceTable* Find(std::wstring_view name) const {
    for (const ResourceTable& candidate : tables_)
      if (candidate.name == name) return &candidate;
    return nullptr;
  }

  // Image tables are the graphics runtime's: its registered maker builds one.
  bool MakeImageTable(const ResourceTable& images, void** table) const {
    void* raw = nullptr;
    // Without a registered maker the image table is unavailable, and *table is still null from
    // GetTable.
    if (!core_->Lookup(VOS_RESOURCE_TABLE_MAKER_GUID, &raw) || !raw) return false;
    VOSPtr<VOSResourceTableMaker> maker(static_cast<VOSResourceTableMaker*>(raw), VOSAdopt);
    // Adopting takes over the new object's first reference, so this function's hold on the entries
    // ends when it returns.
    VOSPtr<VOSStringTable> entries(
        new LocalStringTable(ResolveImageFiles(folder_, images.entries)), VOSAdopt);
    // A maker that reports success but gives no table counts as failed, and the output is reset so
    // that a failure never leaves a pointer behind.
    if (maker->CreateTable(images.name.c_str(), entries.get(), table) && *table) return true;
    *table = nullptr;
    return false;
  }

  CoreRef core_;
  const std::wstring folder_;
  const std::vector<ResourceTable> tables_;
};

bool IsPlainFileName(const VOSCHAR* name) {
  return name && *name && std::wstring_view(name).find(L'/') == std::wstring_view::npos;
}

class LocalResourceFactory final
    : public RefCounted<VOSResourceFactory, &VOS_RESOURCE_FACTORY_GUID> {
 public:
  explicit LocalResourceFactory(CoreRef core) : core_(std::move(core)) {}

  bool CreateResource(const VOSCHAR* folder, const VOSCHAR* fileName,
                      VOSResource** result) override {
    if (!result) return false;
    *result = nullptr;
    if (!folder || !IsPlainFileName(fileName)) return false;
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'/') path.push_back(L'/');
    path += fileName;
    std::vector<ResourceTable> tables;
    // The whole file is read before any object is made, so a file that cannot be read leaves
    // *result null.
    if (!ReadResourceFile(ToUTF8(path.c_str()), tables)) return false;
    // The folder is passed as the caller wrote it, without the separator added to path, so
    // GetFolder returns that same spelling.
    return HandOut<VOSResource>(new LocalResource(core_, folder, std::move(tables)), result);
  }

 private:
  CoreRef core_;
};

}  // namespace

VOSInterface* NewResourceFactory(CoreRef core) { return new LocalResourceFactory(std::move(core)); }

}  // namespace vos_local
