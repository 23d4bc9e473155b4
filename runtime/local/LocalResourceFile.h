// Reading resource files ("resource.xml"): named tables of key -> text.
//
//   <resource>
//     <table name="STRINGTABLE">
//       <entry key="GREETING">Hello, world</entry>
//     </table>
//   </resource>
//
// A file is malformed (and gives no tables at all) when it is not
// well-formed XML, its root element is not <resource>, an element other than
// <table> stands in it or other than <entry> in a table, a table has no (or
// an empty) name or repeats an earlier table's name, an entry has no (or an
// empty) key or repeats a key of its table, an entry holds an element, or
// text other than white space stands between elements. Entry texts are kept
// exactly as written (white space included; CDATA allowed).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vos_local {

struct ResourceTable {
  std::wstring name;
  std::vector<std::pair<std::wstring, std::wstring>> entries;  // key, text; file order
};

// Files larger than this are refused rather than read.
inline constexpr size_t kMaxResourceFileSize = 16 * 1024 * 1024;

// Parses the bytes of a resource file (UTF-8, or any encoding the XML
// declaration or a byte-order mark names). False, `tables` empty, for a
// malformed file.
bool ParseResourceFile(const void* bytes, size_t size, std::vector<ResourceTable>& tables);

// Reads and parses the file at the path (UTF-8).
bool ReadResourceFile(const std::string& path, std::vector<ResourceTable>& tables);

}  // namespace vos_local
