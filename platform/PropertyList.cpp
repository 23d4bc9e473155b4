#include "platform/PropertyList.h"

#include <strings.h>

#include <pugixml.hpp>

#include "platform/GuardedFile.h"

namespace {

// Property lists are small; a bound keeps a hostile file from eating memory.
constexpr size_t kLargestPropertyList = 1 << 20;

bool EndsWithAppSuffix(const std::string& name) {
  static constexpr char kSuffix[] = ".app";
  constexpr size_t kSuffixLength = sizeof kSuffix - 1;
  return name.size() > kSuffixLength &&
         strcasecmp(name.c_str() + name.size() - kSuffixLength, kSuffix) == 0;
}

}  // namespace

namespace {

// Only a top-level key is ever looked up, so pugixml reads the XML and a few
// lines walk the dictionary; no property-list library is needed for that.
// The value element of `key` in the top-level dictionary; none when the file
// cannot be read or has no such key.
pugi::xml_node FindValue(pugi::xml_document* document, const char* path, const char* key) {
  std::string contents;
  // No following a link planted at the file itself: bundles may lie in
  // folders that others can write.
  if (!ReadGuardedFile(path, kLargestPropertyList, GuardedFileLink::kRefuse, &contents)) return {};
  if (!document->load_buffer(contents.data(), contents.size())) return {};
  pugi::xml_node dictionary = document->child("plist").child("dict");
  // A dictionary alternates <key> elements with their value elements.
  for (pugi::xml_node item = dictionary.child("key"); item; item = item.next_sibling("key")) {
    if (std::string_view(item.child_value()) == key) return item.next_sibling();
  }
  return {};
}

bool ParseBooleanText(const char* text, bool* value) {
  for (const char* yes : {"1", "YES", "true"}) {
    if (strcasecmp(text, yes) == 0) return *value = true;
  }
  for (const char* no : {"0", "NO", "false"}) {
    if (strcasecmp(text, no) == 0) return !(*value = false);
  }
  return false;
}

}  // namespace

bool ReadPropertyListString(const char* path, const char* key, std::string* value) {
  value->clear();
  pugi::xml_document document;
  pugi::xml_node entry = FindValue(&document, path, key);
  if (std::string_view(entry.name()) != "string") return false;
  *value = entry.child_value();
  return true;
}

bool ReadPropertyListBoolean(const char* path, const char* key, bool* value) {
  *value = false;
  pugi::xml_document document;
  pugi::xml_node entry = FindValue(&document, path, key);
  const std::string_view type = entry.name();
  if (type == "true" || type == "false") {
    *value = type == "true";
    return true;
  }
  if (type != "string" && type != "integer") return false;
  return ParseBooleanText(entry.child_value(), value);
}

bool FindBundleOfExecutable(const std::string& executablePath, std::string* bundle) {
  bundle->clear();
  std::string folder = executablePath;
  for (;;) {
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    folder.resize(slash);
    if (EndsWithAppSuffix(folder.substr(folder.rfind('/') + 1))) break;
  }
  *bundle = std::move(folder);
  return true;
}

std::string InfoPropertyListOfBundle(const std::string& bundle) { return bundle + "/Contents/Info.plist"; }

bool ReadBundleIdentifierOfExecutable(const std::string& executablePath, std::string* identifier) {
  identifier->clear();
  std::string bundle;
  if (!FindBundleOfExecutable(executablePath, &bundle)) return false;
  return ReadPropertyListString(InfoPropertyListOfBundle(bundle).c_str(), "CFBundleIdentifier", identifier);
}
