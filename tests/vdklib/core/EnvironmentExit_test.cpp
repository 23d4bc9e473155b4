// Exits with the whole environment built, resource and string table
// included. Passes when no runtime object is left after static destruction
// (checked from a .fini_array function, which glibc runs after every
// handler registered for static destructors).
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/VOSLocalRuntime.h"
#include "runtime/local/LocalUnicode.h"
#include "vdklib/core/VDKEnvironment.h"

namespace {

// Deliberately leaked: it must outlive everything else, and it owns nothing.
std::string* g_folder = nullptr;

__attribute__((destructor)) void CheckEverythingWasReleased() {
  if (g_folder) std::filesystem::remove_all(*g_folder);
  const long left = VOSLiveObjectCount();
  if (left != 0) {
    std::fprintf(stderr, "%ld runtime objects were not released at exit\n", left);
    _exit(1);
  }
  std::fprintf(stderr, "every runtime object was released at exit\n");
}

}  // namespace

int main() {
  char pattern[] = "/tmp/vdk-exit-XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  g_folder = new std::string(pattern);
  std::ofstream(*g_folder + "/resource.xml")
      << "<resource><table name='STRINGTABLE'><entry key='K'>v</entry></table></resource>";

  VOSRuntimeSettings settings;
  settings.systemFlags = 0x100000;
  VOSRoot* root = nullptr;
  if (!VOSCreateRoot(settings, &root)) return 2;
  const bool built = VDKSetupEnvironment(root, vos_local::DecodeUTF8(*g_folder).c_str());
  root->Release();  // g_oRoot keeps it
  if (!built || !g_oStringTable) return 3;
  if (VOSLiveObjectCount() == 0) return 4;
  return 0;  // the holders release at exit
}
