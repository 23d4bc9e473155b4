// The resource-file reader on arbitrary bytes: it either refuses the file
// or gives tables that keep the format's rules. Inputs whose first byte is
// odd are placed inside a valid skeleton, so that the fuzzer reaches the
// table and entry rules without first having to find the root element.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/local/LocalResourceFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  if (size > 0 && (data[0] & 1))
    file = "<resource><table name='STRINGTABLE'><entry key='k'>" + file.substr(1) +
           "</entry></table></resource>";
  std::vector<vos_local::ResourceTable> tables;
  if (!vos_local::ParseResourceFile(file.data(), file.size(), tables)) {
    if (!tables.empty()) __builtin_trap();
    return 0;
  }
  for (size_t t = 0; t < tables.size(); ++t) {
    if (tables[t].name.empty()) __builtin_trap();
    for (size_t u = 0; u < t; ++u)
      if (tables[u].name == tables[t].name) __builtin_trap();
    for (const auto& entry : tables[t].entries)
      if (entry.first.empty()) __builtin_trap();
  }
  return 0;
}
