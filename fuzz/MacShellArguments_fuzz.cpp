// The shell launcher's argument splitter against its rule written out
// directly, on copies rather than in place: skip white space; an argument
// runs to white space outside a quote or the end; a quote outside a quote
// opens one and starts the argument afresh; the same quote closes it, and
// what follows up to the argument's end is dropped.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "vdklib/mac/VDKMacShell.h"

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::vector<std::string> ReferenceSplit(const std::string& text) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i == text.size()) return arguments;
    std::string argument;
    char quote = 0;
    bool closed = false;
    for (; i < text.size() && (quote || !IsSpace(text[i])); ++i) {
      const char c = text[i];
      if (!quote && (c == '"' || c == '\'')) {
        quote = c;
        argument.clear();
        closed = false;
      } else if (quote && c == quote) {
        quote = 0;
        closed = true;
      } else if (!closed) {
        argument.push_back(c);
      }
    }
    arguments.push_back(argument);
    if (i < text.size()) ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  const std::vector<std::string> expected = ReferenceSplit(text);

  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  std::vector<char*> pieces;
  VDKSplitShellArguments(buffer.data(), &pieces);
  std::vector<std::string> actual;
  for (char* piece : pieces) {
    // Every piece lies inside the buffer and is terminated there.
    if (piece < buffer.data() || piece >= buffer.data() + buffer.size()) std::abort();
    actual.emplace_back(piece);
  }
  if (actual != expected) std::abort();
  return 0;
}
