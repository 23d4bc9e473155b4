#include "ApplicationServices/LaunchServices.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "CoreFoundation/CFRuntime.h"
#include "platform/ChildProcess.h"
#include "platform/ScopedDescriptor.h"

namespace {

struct Pipe {
  ScopedDescriptor read, write;
  bool Open() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    read.reset(ends[0]);
    write.reset(ends[1]);
    return true;
  }
};

// Reads exactly `size` bytes; false at the end of the data first.
bool ReadExactly(int fd, void* data, size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = ::read(fd, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

OSStatus CodeForExecError(int error) {
  switch (error) {
    case ENOENT: return fnfErr;
    case EACCES: return afpAccessDenied;
    case EPERM: return afpAccessDenied;
    case ENOEXEC: return kLSNoExecutableErr;
    default: return ioErr;
  }
}

// Starts the program in a grandchild, so that it belongs to no one here, in
// a session of its own. Everything is prepared before forking: the children
// only fork, exec, write to a pipe and exit; the middle child, a copy of a
// process that may have other threads, forks with _Fork, which unlike fork
// is async-signal-safe. Returns once the exec succeeded (the exec pipe
// closes) or failed (the error comes through it).
OSStatus StartDetached(const std::string& executable, const std::vector<std::string>& arguments, pid_t* started) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const ChildProcessPreparation preparation;
  Pipe started_pid, exec_status;
  if (!started_pid.Open() || !exec_status.Open()) return ioErr;

  const pid_t child = preparation.Fork();
  if (child < 0) return memFullErr;
  if (child == 0) {
    const pid_t grandchild = _Fork();
    if (grandchild == 0) {
      setsid();
      execv(executable.c_str(), argv.data());
      const int error = errno;
      (void)!::write(exec_status.write.get(), &error, sizeof error);
      _exit(127);
    }
    (void)!::write(started_pid.write.get(), &grandchild, sizeof grandchild);
    _exit(0);
  }
  started_pid.write.reset();
  exec_status.write.reset();
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_t grandchild = -1;
  if (!ReadExactly(started_pid.read.get(), &grandchild, sizeof grandchild) || grandchild <= 0) return memFullErr;
  int error = 0;
  if (ReadExactly(exec_status.read.get(), &error, sizeof error)) return CodeForExecError(error);
  *started = grandchild;
  return noErr;
}

// The path of the bundle's executable; empty when it has none.
std::string ExecutableOfBundle(const std::string& bundle) {
  const CFOwned<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bundle.data()), static_cast<CFIndex>(bundle.size()), true));
  const CFOwned<CFBundleRef> application(CFBundleCreate(kCFAllocatorDefault, url.get()));
  const CFOwned<CFURLRef> executable(CFBundleCopyExecutableURL(application.get()));
  char path[4096] = "";
  if (!CFURLGetFileSystemRepresentation(executable.get(), true, reinterpret_cast<UInt8*>(path), sizeof path)) {
    path[0] = 0;
  }
  return path;
}

bool AppendArguments(CFArrayRef array, std::vector<std::string>* arguments) {
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
    const auto* string = static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i));
    if (CFGetTypeID(string) != CFStringGetTypeID()) return false;
    std::string utf8(static_cast<size_t>(
                         CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8)) + 1,
                     '\0');
    if (!CFStringGetCString(string, utf8.data(), static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8)) {
      return false;
    }
    utf8.resize(std::strlen(utf8.c_str()));
    arguments->push_back(std::move(utf8));
  }
  return true;
}

}  // namespace

OSStatus LSOpenApplication(const LSApplicationParameters* appParams, ProcessSerialNumber* outPSN) {
  if (outPSN) *outPSN = {0, kNoProcess};
  if (!appParams || appParams->version != 0 || !appParams->application || !appParams->application->valid() ||
      appParams->environment || appParams->initialEvent) {
    return paramErr;
  }
  const std::string bundle = FSRefMakePath(*appParams->application);
  if (bundle.empty()) return kLSApplicationNotFoundErr;
  const std::string executable = ExecutableOfBundle(bundle);
  if (executable.empty()) return kLSNoExecutableErr;
  std::vector<std::string> arguments{executable};
  if (appParams->argv && !AppendArguments(appParams->argv, &arguments)) return paramErr;

  pid_t pid = 0;
  if (OSStatus status = StartDetached(executable, arguments, &pid)) return status;
  // A program that ended at once keeps a serial number that names no process.
  if (outPSN && GetProcessForPID(pid, outPSN) != noErr) *outPSN = {kProcessSerialNumberMark, static_cast<UInt32>(pid)};
  return noErr;
}
