// The object factory: strings (with the runtime's %NAME% variables), data
// objects and collections.
#include <string>
#include <string_view>
#include <utility>

#include "runtime/VOSObjectFactory.h"
#include "runtime/local/LocalObject.h"
#include "runtime/local/LocalObjects.h"

namespace vos_local {

namespace {

// The value of a variable, or null for a name the runtime does not know.
const std::wstring* VariableValue(const Core& core, std::wstring_view name) {
  if (name == L"PRODUCT") return &core.ProductName();
  if (name == L"DEFAULT_FONT") return &core.DefaultFontName();
  return nullptr;
}

// Replaces each %NAME% whose name is known; everything else, a lone '%'
// included, is kept as written. Values are not searched again. Linear.
std::wstring Expand(const Core& core, std::wstring_view text) {
  std::wstring expanded;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find(L'%', i);
    if (open == std::wstring_view::npos) break;
    expanded.append(text.substr(i, open - i));
    const size_t close = text.find(L'%', open + 1);
    const std::wstring* value =
        close == std::wstring_view::npos ? nullptr
                                         : VariableValue(core, text.substr(open + 1, close - open - 1));
    if (value) {
      expanded.append(*value);
      i = close + 1;
    } else {
      expanded.push_back(L'%');  // the closing '%' may open the next variable
      i = open + 1;
    }
  }
  if (i < text.size()) expanded.append(text.substr(i));
  return expanded;
}

class LocalObjectFactory final : public RefCounted<VOSObjectFactory, &VOS_OBJECT_FACTORY_GUID> {
 public:
  explicit LocalObjectFactory(CoreRef core) : core_(std::move(core)) {}

  bool CreateString(VOSString** result) override { return HandOut(NewString({}), result); }
  bool CreateStringFromChars(const VOSCHAR* text, VOSString** result) override {
    return HandOut(NewString(ViewOf(text)), result);
  }
  bool CreateExpandedString(const VOSCHAR* text, VOSString** result) override {
    return HandOut(NewString(Expand(*core_, ViewOf(text))), result);
  }
  bool CreateData(const void* bytes, uint32_t size, uint32_t /*flag: always copied*/,
                  VOSData** result) override {
    return HandOut(NewData(bytes, size), result);
  }
  bool CreateArray(VOSArray** result) override { return HandOut(NewArray(), result); }
  bool CreateList(VOSList** result) override { return HandOut(NewList(), result); }
  bool CreateMap(VOSMap** result) override { return HandOut(NewMap(), result); }
  bool CreateMetadata(VOSMetadata** result) override { return HandOut(NewMetadata(), result); }

 private:
  CoreRef core_;
};

}  // namespace

VOSInterface* NewObjectFactory(CoreRef core) { return new LocalObjectFactory(std::move(core)); }

}  // namespace vos_local
