#include "runtime/local/LocalResourceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_set>

#include "runtime/local/LocalFileOpen.h"
#include "runtime/local/LocalUnicode.h"

namespace vos_local {

namespace {

bool IsWhiteSpace(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// pugixml hands out UTF-8; our decoder turns anything ill-formed into U+FFFD.
std::wstring Wide(const char* utf8) { return DecodeUTF8(std::string_view(utf8)); }

// True for a text or CDATA node holding only white space, which may stand
// between elements.
bool IsIgnorableText(const pugi::xml_node& node) {
  return (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) &&
         IsWhiteSpace(node.value());
}

bool IsSkippable(const pugi::xml_node& node) {
  return node.type() == pugi::node_comment || node.type() == pugi::node_pi ||
         node.type() == pugi::node_declaration || node.type() == pugi::node_doctype ||
         IsIgnorableText(node);
}

// The entry's text: its text and CDATA children joined; false if it holds
// an element.
bool ReadEntryText(const pugi::xml_node& entry, std::string& text) {
  for (const pugi::xml_node& child : entry.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text += child.value();
    else if (child.type() != pugi::node_comment && child.type() != pugi::node_pi)
      return false;
  }
  return true;
}

bool ReadTable(const pugi::xml_node& node, ResourceTable& table) {
  table.name = Wide(node.attribute("name").value());
  if (table.name.empty()) return false;
  std::unordered_set<std::wstring> keys;  // a key given twice makes the file malformed
  for (const pugi::xml_node& child : node.children()) {
    if (IsSkippable(child)) continue;
    if (child.type() != pugi::node_element || std::strcmp(child.name(), "entry") != 0) return false;
    std::wstring key = Wide(child.attribute("key").value());
    std::string text;
    if (key.empty() || !keys.insert(key).second || !ReadEntryText(child, text)) return false;
    table.entries.emplace_back(std::move(key), DecodeUTF8(std::string_view(text)));
  }
  return true;
}

bool ReadTables(const pugi::xml_node& resource, std::vector<ResourceTable>& tables) {
  std::unordered_set<std::wstring> names;  // so are two tables of one name
  for (const pugi::xml_node& child : resource.children()) {
    if (IsSkippable(child)) continue;
    if (child.type() != pugi::node_element || std::strcmp(child.name(), "table") != 0) return false;
    ResourceTable table;
    if (!ReadTable(child, table) || !names.insert(table.name).second) return false;
    tables.push_back(std::move(table));
  }
  return true;
}

}  // namespace

bool ParseResourceFile(const void* bytes, size_t size, std::vector<ResourceTable>& tables) {
  tables.clear();
  if (!bytes || size > kMaxResourceFileSize) return false;
  pugi::xml_document document;
  // Keep white space inside entries exactly; entities and CDATA as usual.
  const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata;
  if (!document.load_buffer(bytes, size, options, pugi::encoding_auto)) return false;
  const pugi::xml_node resource = document.document_element();
  if (!resource || std::strcmp(resource.name(), "resource") != 0) return false;
  for (const pugi::xml_node& top : document.children())
    if (top != resource && !IsSkippable(top)) return false;
  if (!ReadTables(resource, tables)) {
    tables.clear();
    return false;
  }
  return true;
}

bool ReadResourceFile(const std::string& path, std::vector<ResourceTable>& tables) {
  tables.clear();
  // A FIFO or device in the file's place can neither stall nor feed us.
  const ScopedFd fd = OpenRegularFileAt(AT_FDCWD, path.c_str(), O_RDONLY);
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0) return false;
  if (info.st_size < 0 || static_cast<size_t>(info.st_size) > kMaxResourceFileSize) return false;
  std::string contents(static_cast<size_t>(info.st_size), '\0');
  size_t got = 0;
  while (got < contents.size()) {
    const ssize_t n = ::read(fd.get(), contents.data() + got, contents.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  contents.resize(got);  // the file may have shrunk meanwhile
  return ParseResourceFile(contents.data(), contents.size(), tables);
}

}  // namespace vos_local
