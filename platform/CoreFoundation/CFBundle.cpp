/*
 * Maps a folder to a bundle object and derives from it the bundle's own URL and that of its
 * executable. An object holds just the folder path, so the executable is worked out again at each
 * call instead of being stored. The main bundle starts from the path of the running process, while
 * other bundles start from a URL whose folder must exist when they are made.
 */
#include "CoreFoundation/CFBundle.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>

#include "CoreFoundation/CFRuntime.h"
#include "platform/ProcessTable.h"
#include "platform/PropertyList.h"

struct CFBundleObject final : CFRuntimeBase {
  CFBundleObject(std::string folder, Immortal immortal)
      : CFRuntimeBase(CFBundleGetTypeID(), immortal), path(std::move(folder)) {}
  explicit CFBundleObject(std::string folder) : CFRuntimeBase(CFBundleGetTypeID()), path(std::move(folder)) {}
  const std::string path;
};

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
  // The length test comes first, as the subtraction would wrap around for a text shorter than the
  // tail.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The main bundle's folder for an executable path.
std::string BundleFolderOf(const std::string& executable) {
  // "/opt/tool" gives "/opt", while "/tool" gives an empty folder, which the return below turns
  // into "/".
  const std::string folder = executable.substr(0, executable.rfind('/'));
  static const std::string kExecutableFolder = "/Contents/MacOS";
  if (EndsWith(folder, kExecutableFolder)) {
    const std::string bundle = folder.substr(0, folder.size() - kExecutableFolder.size());
    // "/Applications/Demo.app/Contents/MacOS/Demo" ends here as "/Applications/Demo.app"; without
    // the ".app" the folder of the executable itself is used.
    if (EndsWith(bundle, ".app")) return bundle;
  }
  return folder.empty() ? "/" : folder;
}

CFURLRef FileURLOf(const std::string& path, bool isDirectory) {
  return CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()),
                                                 static_cast<CFIndex>(path.size()), isDirectory);
}

std::string ExecutableNameOf(const std::string& bundle) {
  std::string name;
  if (ReadPropertyListString(InfoPropertyListOfBundle(bundle).c_str(), "CFBundleExecutable", &name)) return name;
  name = bundle.substr(bundle.rfind('/') + 1);
  // The suffix matches in any case, and a folder named just ".app" keeps its name, as cutting it
  // would leave nothing.
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".app") == 0) name.resize(name.size() - 4);
  return name;
}

// The name may come from a property list, so a slash or ".." in it could lead the joined path out
// of Contents/MacOS.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

CFTypeID CFBundleGetTypeID() {
  static const CFTypeID type = CFRuntimeRegisterType();
  return type;
}

CFBundleRef CFBundleGetMainBundle() {
  // Made once: the executable of a running process does not change.
  static CFBundleObject* const mainBundle = []() -> CFBundleObject* {
    std::string executable;
    // A failure is kept as well: the static is set once, so later calls return the same null.
    if (!ReadProcessExecutablePath(getpid(), &executable) || executable.front() != '/') return nullptr;
    return new CFBundleObject(BundleFolderOf(executable), CFRuntimeBase::kImmortal);
  }();
  return mainBundle;
}

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL) {
  char path[4096];
  struct stat status {};
  if (!CFURLGetFileSystemRepresentation(bundleURL, true, reinterpret_cast<UInt8*>(path), sizeof path) ||
      stat(path, &status) != 0 || !S_ISDIR(status.st_mode)) {
    return nullptr;
  }
  return new (std::nothrow) CFBundleObject(path);
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) {
  const auto* object = CFRuntimeCast<CFBundleObject>(bundle, CFBundleGetTypeID());
  return object ? FileURLOf(object->path, true) : nullptr;
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle) {
  const auto* object = CFRuntimeCast<CFBundleObject>(bundle, CFBundleGetTypeID());
  if (!object) return nullptr;
  const std::string name = ExecutableNameOf(object->path);
  if (!IsPlainFileName(name)) return nullptr;
  const std::string executable = object->path + "/Contents/MacOS/" + name;
  struct stat status {};
  if (stat(executable.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  return FileURLOf(executable, false);
}
