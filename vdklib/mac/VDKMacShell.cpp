#include "vdklib/mac/VDKMacShell.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <Carbon/Carbon.h>
#include <CoreFoundation/CoreFoundation.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "vdklib/mac/VDKMacCoreFoundation.h"
#include "vdklib/text/VDKEncoding.h"
#include "platform/ChildProcess.h"

namespace {

// The UTF-8 form of a wide text; the empty text when it has none.
std::string UTF8Of(const VOSCHAR* text) {
  std::string bytes(INKNativeToUTF(nullptr, text), '\0');
  INKNativeToUTF(reinterpret_cast<unsigned char*>(bytes.data()), text);
  return bytes;
}

// What the child runs, made complete before the fork: the child reads no
// variable and allocates nothing.
struct PreparedCommand {
  std::string program;             // as named; also the vector's first entry
  std::string file;                // the file that runs it, found in PATH for a bare name
  std::vector<char> argumentText;  // split in place
  std::vector<char*> arguments;
  std::vector<char*> vector;        // null-terminated, for execv
  std::vector<char*> scriptVector;  // the shell's, for a file exec takes for no program
};

constexpr const char* kShell = "/bin/sh";

// The file execvp would run for `program`: a name with a "/" as it is; a
// bare name the first executable regular file of that name in the folders
// of PATH (an empty entry is the working folder; "/bin:/usr/bin" without
// PATH, as the C library takes). Empty when there is none, so that the exec
// fails as execvp's would.
std::string FileRunning(const std::string& program) {
  if (program.empty() || program.find('/') != std::string::npos) return program;
  const char* variable = std::getenv("PATH");
  const std::string folders = variable ? variable : "/bin:/usr/bin";
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = folders.substr(start, end - start);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        faccessat(AT_FDCWD, candidate.c_str(), X_OK, AT_EACCESS) == 0) {
      return candidate;
    }
    if (end == folders.size()) return {};
    start = end + 1;
  }
}

// Whether the first ".app" in the command is at its very end.
bool NamesApplicationBundle(const std::string& command) {
  const std::size_t found = command.find(".app");
  return found != std::string::npos && found + 4 == command.size();
}

// The executable inside an application bundle; empty when it has none, so
// that the child ends with 255 as for any program that cannot be found.
std::string ExecutableOfBundle(const std::string& bundle) {
  const VDKCFOwned<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bundle.data()), static_cast<CFIndex>(bundle.size()), true));
  const VDKCFOwned<CFBundleRef> application(CFBundleCreate(kCFAllocatorDefault, url.get()));
  const VDKCFOwned<CFURLRef> executable(application ? CFBundleCopyExecutableURL(application.get()) : nullptr);
  char path[PATH_MAX];
  if (!executable ||
      !CFURLGetFileSystemRepresentation(executable.get(), true, reinterpret_cast<UInt8*>(path), sizeof path)) {
    return {};
  }
  return path;
}

// False when the arguments have no UTF-8 form: running the program without
// them would run something else.
bool PrepareArguments(const VOSCHAR* arguments, PreparedCommand* prepared) {
  if (!arguments) return true;
  const std::size_t length = std::wcslen(arguments);
  if (length > 0 && INKNativeToUTF(nullptr, arguments) == 0) return false;
  if (length >= 2 && arguments[0] == L'"' && arguments[1] == L'<') {
    // One argument: the whole text less its first and last character.
    const std::wstring inner(arguments + 1, length - 2);
    const std::string single = UTF8Of(inner.c_str());
    prepared->argumentText.assign(single.begin(), single.end());
    prepared->argumentText.push_back('\0');
    prepared->arguments.push_back(prepared->argumentText.data());
    return true;
  }
  prepared->argumentText.assign((4 * length + 16) & ~std::size_t{15}, '\0');
  INKNativeToUTF(reinterpret_cast<unsigned char*>(prepared->argumentText.data()), arguments);
  VDKSplitShellArguments(prepared->argumentText.data(), &prepared->arguments);
  return true;
}

// False when the command must be refused: too long, arguments without a
// UTF-8 form, or too many entries.
bool Prepare(const VOSCHAR* command, const VOSCHAR* arguments, PreparedCommand* prepared) {
  if (INKNativeToUTF(nullptr, command) > kVDKLongestCommand) return false;
  const std::string utf8 = UTF8Of(command);
  prepared->program = NamesApplicationBundle(utf8) ? ExecutableOfBundle(utf8) : utf8;
  if (!PrepareArguments(arguments, prepared)) return false;
  if (1 + prepared->arguments.size() > kVDKMostArgumentEntries) return false;
  prepared->file = FileRunning(prepared->program);
  prepared->vector.push_back(prepared->program.data());
  prepared->vector.insert(prepared->vector.end(), prepared->arguments.begin(), prepared->arguments.end());
  prepared->vector.push_back(nullptr);
  // As execvp does with a file the kernel cannot run: the shell reads it.
  prepared->scriptVector = {const_cast<char*>(kShell), prepared->file.data()};
  prepared->scriptVector.insert(prepared->scriptVector.end(), prepared->vector.begin() + 1, prepared->vector.end());
  return true;
}

LSLaunchFlags LaunchFlagsFor(uint32_t flags) {
  const bool wait = (flags & kVDKLaunchWait) != 0, front = (flags & kVDKLaunchFront) != 0;
  if (!wait) return front ? kLSLaunchAsync : kLSLaunchAsync | kLSLaunchDontSwitch;
  return front ? LSLaunchFlags{0} : LSLaunchFlags{kLSLaunchDontSwitch};
}

bool WaitUntilRunning(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kVDKLaunchWaitLimitMilliseconds);
  while (!(pid != 0 && getsid(pid) != -1)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(100);
  }
  return true;
}

// The application directory's bytes from a working buffer of `room` bytes;
// false when the location does not fit in it.
bool ApplicationDirectory(std::size_t room, std::string* directory) {
  directory->clear();
  std::vector<char> path(room, '\0');
  const VDKCFOwned<CFURLRef> url(CFBundleCopyBundleURL(CFBundleGetMainBundle()));
  if (!url || !CFURLGetFileSystemRepresentation(url.get(), true, reinterpret_cast<UInt8*>(path.data()),
                                                static_cast<CFIndex>(room))) {
    return false;
  }
  const char* last = std::strrchr(path.data(), '/');
  if (!last) return false;
  directory->assign(path.data(), static_cast<std::size_t>(last - path.data()));
  directory->push_back('/');
  return true;
}

}  // namespace

void VDKSplitShellArguments(char* text, std::vector<char*>* arguments) {
  char* cursor = text;
  for (;;) {
    while (*cursor && std::isspace(static_cast<unsigned char>(*cursor))) ++cursor;
    if (!*cursor) return;
    arguments->push_back(cursor);
    char quote = 0;
    for (; *cursor && (quote || !std::isspace(static_cast<unsigned char>(*cursor))); ++cursor) {
      if (!quote && (*cursor == '"' || *cursor == '\'')) {
        quote = *cursor;
        arguments->back() = cursor + 1;  // what came before the quote is dropped
      } else if (quote && *cursor == quote) {
        quote = 0;
        *cursor = '\0';  // what follows, up to the argument's end, is dropped
      }
    }
    if (*cursor) *cursor++ = '\0';
  }
}

bool VDKExecuteShellProcess(const VOSCHAR* command, const VOSCHAR* arguments, uint32_t flags, unsigned long* pid,
                            VOSDebug*) {
  PreparedCommand prepared;
  if (!command || !Prepare(command, arguments, &prepared)) {
    if (pid) *pid = static_cast<unsigned long>(-1);
    return false;
  }
  // The program gets none of the host's descriptors or signal settings.
  const ChildProcessPreparation preparation;
  const pid_t child = preparation.Fork();
  if (child == 0) {
    execv(prepared.file.c_str(), prepared.vector.data());
    if (errno == ENOEXEC) execv(kShell, prepared.scriptVector.data());
    _exit(255);  // no clean-up of the parent's state
  }
  if (pid) *pid = static_cast<unsigned long>(static_cast<long>(child));
  if (child > 0 && (flags & kVDKShellCollectStatus) != 0) {
    int status = 0;
    waitpid(child, &status, WNOHANG);
  }
  return true;
}

bool ExecuteShellProcessNoArgs(const VOSCHAR* application, uint32_t flags, unsigned long* pid) {
  if (!application || !application[0]) return false;
  unsigned char path[1025];
  if (INKNativeToUTF(nullptr, application) >= sizeof path) return false;
  INKNativeToUTF(path, application);
  FSRef reference;
  Boolean isDirectory = false;
  if (FSPathMakeRef(path, &reference, &isDirectory) != noErr) return false;
  const LSApplicationParameters parameters = {0, LaunchFlagsFor(flags), &reference, nullptr, nullptr, nullptr, nullptr};
  ProcessSerialNumber psn = {0, kNoProcess};
  if (LSOpenApplication(&parameters, &psn) != noErr) return false;
  pid_t launched = 0;
  if (GetProcessPID(&psn, &launched) != noErr) return false;
  if (pid) *pid = static_cast<unsigned long>(launched);
  return (flags & kVDKLaunchWait) == 0 || WaitUntilRunning(launched);
}

void VDKGetApplicationDirectory(unsigned char* buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  std::string directory;
  ApplicationDirectory(1024, &directory);
  std::snprintf(reinterpret_cast<char*>(buffer), size, "%s", directory.c_str());
}

void VDKGetApplicationDirectory(VOSCHAR* buffer, std::size_t size) {
  if (!buffer || size == 0) return;
  char narrow[1024];
  VDKGetApplicationDirectory(reinterpret_cast<unsigned char*>(narrow), sizeof narrow);
  // The C library's swprintf leaves a cut result unterminated: start from
  // zeros and end the buffer with one, so a cut result is a prefix.
  std::wmemset(buffer, 0, size);
  std::swprintf(buffer, size, L"%s", narrow);
  buffer[size - 1] = 0;
}

void VDKGetModuleDirectory(unsigned char* buffer, std::size_t size, void*) { VDKGetApplicationDirectory(buffer, size); }

void VDKGetModuleDirectory(VOSCHAR* buffer, std::size_t size, void*) { VDKGetApplicationDirectory(buffer, size); }

void* VDKLoadLibrary(const VOSCHAR* name) {
  if (!name) return nullptr;
  std::wstring path;
  if (name[0] != L'/') {
    std::string directory;
    if (!ApplicationDirectory(PATH_MAX, &directory)) return nullptr;
    std::vector<VOSCHAR> wide(directory.size() + 1, 0);
    if (std::swprintf(wide.data(), wide.size(), L"%s", directory.c_str()) < 0) return nullptr;
    path = wide.data();
  }
  path += name;
  if (path.size() > kVDKLongestLibraryPath) return nullptr;
  std::vector<char> narrow(4 * path.size() + 4, '\0');
  const int written = std::snprintf(narrow.data(), narrow.size(), "%ls", path.c_str());
  if (written < 0 || static_cast<std::size_t>(written) >= narrow.size()) return nullptr;
  return dlopen(narrow.data(), RTLD_NOW | RTLD_GLOBAL);
}

void* VDKGetAddress(void* handle, const char* symbol) { return handle && symbol ? dlsym(handle, symbol) : nullptr; }

int VDKFreeLibrary(void* handle) { return handle ? dlclose(handle) : -1; }
