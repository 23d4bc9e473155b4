// A program the bridge tests start: as a plain program, as the executable of
// an application bundle, or through the shell-process launcher. What it
// reports goes to the files its environment names:
//   VDK_PROBE_ARGS    its arguments after the program name, each followed by
//                     a zero byte; then it ends with status 0.
//   VDK_PROBE_DOCK    "1" or "0": HasDockPresence().
//   VDK_PROBE_APPDIR  VDKGetApplicationDirectory, byte form.
// Otherwise (and after the last two) it waits until a signal ends it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vdklib/mac/VDKMac.h"

namespace {

// Written whole to a temporary name, then renamed, so a reader never sees
// half of it.
void Report(const char* variable, const std::string& contents) {
  const char* path = std::getenv(variable);
  if (!path) return;
  const std::string temporary = std::string(path) + ".part";
  if (std::FILE* file = std::fopen(temporary.c_str(), "wb")) {
    std::fwrite(contents.data(), 1, contents.size(), file);
    std::fclose(file);
    std::rename(temporary.c_str(), path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("VDK_PROBE_ARGS")) {
    std::string arguments;
    for (int i = 1; i < argc; ++i) arguments.append(argv[i]).push_back('\0');
    Report("VDK_PROBE_ARGS", arguments);
    return 0;
  }
  Report("VDK_PROBE_DOCK", HasDockPresence() ? "1" : "0");
  unsigned char directory[1024];
  VDKGetApplicationDirectory(directory, sizeof directory);
  Report("VDK_PROBE_APPDIR", reinterpret_cast<const char*>(directory));
  for (;;) pause();
}
