// Shell processes through a real child that writes out its arguments,
// application directories, and libraries.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "tests/support/ScopedCtypeLocale.h"
#include "tests/vdklib/mac/MacTesting.h"

namespace {

using mac_test::MacTest;
using Arguments = std::vector<std::string>;

class MacShell : public MacTest {
 protected:
  // Runs `command` with `arguments` through VDKExecuteShellProcess; the
  // arguments the probe received, or "(status N)" when it wrote none.
  Arguments Run(const std::wstring& command, const wchar_t* arguments) {
    const mac_test::fs::path report = scratch_ / ("args-" + std::to_string(++runs_));
    const mac_test::ScopedVariable variable("VDK_PROBE_ARGS", report.string());
    unsigned long pid = 0;
    if (!VDKExecuteShellProcess(command.c_str(), arguments, 0, &pid, nullptr)) return {"(refused)"};
    Track(static_cast<pid_t>(pid));
    const std::optional<int> status = WaitForEnd(static_cast<pid_t>(pid));
    if (!status) return {"(did not end)"};
    if (!mac_test::fs::exists(report)) return {"(status " + std::to_string(WEXITSTATUS(*status)) + ")"};
    return mac_test::SplitReport(vdk_test::ReadFile(report));
  }

  // Runs a shell script through VDKExecuteShellProcess; what it wrote to the
  // file that $VDK_SCRIPT_REPORT names, or "(no report)".
  std::string RunScript(const std::string& script) {
    const mac_test::fs::path report = scratch_ / ("script-" + std::to_string(++runs_));
    const mac_test::ScopedVariable variable("VDK_SCRIPT_REPORT", report.string());
    unsigned long pid = 0;
    const std::wstring arguments = L"-c \"" + Widen(script) + L"\"";
    if (!VDKExecuteShellProcess(L"/bin/sh", arguments.c_str(), 0, &pid, nullptr)) return "(refused)";
    Track(static_cast<pid_t>(pid));
    if (!WaitForEnd(static_cast<pid_t>(pid))) return "(did not end)";
    return mac_test::fs::exists(report) ? vdk_test::ReadFile(report) : "(no report)";
  }

  // Runs `command` with `arguments` through VDKExecuteShellProcess with its
  // standard output in a file; what it wrote there.
  std::string RunCapturingOutput(const std::wstring& command, const wchar_t* arguments) {
    const mac_test::fs::path output = scratch_ / ("output-" + std::to_string(++runs_));
    const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int saved = dup(STDOUT_FILENO);
    if (file < 0 || saved < 0) return "(no output file)";
    std::fflush(stdout);
    dup2(file, STDOUT_FILENO);
    unsigned long pid = 0;
    const bool started = VDKExecuteShellProcess(command.c_str(), arguments, 0, &pid, nullptr);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(file);
    if (!started) return "(refused)";
    Track(static_cast<pid_t>(pid));
    if (!WaitForEnd(static_cast<pid_t>(pid))) return "(did not end)";
    return vdk_test::ReadFile(output);
  }

  std::wstring Probe() const { return Widen(VDK_MAC_PROBE); }
  static std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

 private:
  int runs_ = 0;
};

TEST_F(MacShell, SplitsArgumentsAsTheShellLauncherDoes) {
  struct Row {
    const wchar_t* arguments;
    Arguments expected;
  };
  const Row rows[] = {
      {nullptr, {}},
      {L"", {}},
      {L" \t\n\v\f\r ", {}},
      {L"one", {"one"}},
      {L"  one   two\tthree  ", {"one", "two", "three"}},
      {L"a \"b c\" 'd e'", {"a", "b c", "d e"}},
      {L"x\"y z\"", {"y z"}},
      {L"\"ab\"cd", {"ab"}},
      {L"\"it's\" 'say \"hi\"'", {"it's", "say \"hi\""}},
      {L"\"unclosed quote", {"unclosed quote"}},
      {L"'unclosed to the end  ", {"unclosed to the end  "}},
      {L"\"\" ''", {"", ""}},
      {L"\"ab\"'cd'", {"cd"}},
      {L"caf\u00e9 \U0001F600", {"caf\xC3\xA9", "\xF0\x9F\x98\x80"}},
      {L"\"<a \"b\" 'c'>\"", {"<a \"b\" 'c'>"}},
      {L"\"<", {""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments ? std::string(row.arguments, row.arguments + wcslen(row.arguments)) : "null");
    EXPECT_EQ(Run(Probe(), row.arguments), row.expected);
  }
}

TEST_F(MacShell, AMissingProgramIsAChildThatEndsWith255) {
  EXPECT_EQ(Run(L"/nonexistent/program", L"a b"), Arguments{"(status 255)"});
  EXPECT_EQ(Run(L"vdk-no-such-program-on-the-path", nullptr), Arguments{"(status 255)"});
}

TEST_F(MacShell, ABundleRunsItsOwnExecutableAndAPathInsideOneRunsDirectly) {
  const mac_test::fs::path bundle = MakeBundle(scratch_.path(), "Args", "com.kavro.args");
  EXPECT_EQ(Run(Widen(bundle.string()), L"-a \"two words\""), (Arguments{"-a", "two words"}))
      << "the bundle's executable gets the arguments, no \"open -a\"";
  EXPECT_EQ(Run(Widen((bundle / "Contents/MacOS/Args").string()), L"x"), Arguments{"x"});
  // A name with ".app" in the middle and at the end is not a bundle command.
  EXPECT_EQ(Run(Widen((scratch_ / "no.app.app").string()), nullptr), Arguments{"(status 255)"});
}

TEST_F(MacShell, OverLongCommandsAndTooManyArgumentsAreRefused) {
  // A probe reached through a path of exactly 1023 bytes runs; one byte more
  // is refused, never cut.
  std::string longPath = scratch_.path().string() + "/";
  while (longPath.size() < 1023 - 2) longPath += "x/";
  longPath.resize(1023 - 1);
  longPath += "p";
  std::string folder = longPath.substr(0, longPath.rfind('/'));
  mac_test::fs::create_directories(folder);
  mac_test::fs::copy_file(VDK_MAC_PROBE, longPath);
  ASSERT_EQ(longPath.size(), 1023u);
  EXPECT_EQ(Run(Widen(longPath), L"fits"), Arguments{"fits"});
  unsigned long pid = 0;
  EXPECT_FALSE(VDKExecuteShellProcess(Widen(longPath + "q").c_str(), nullptr, 0, &pid, nullptr));
  EXPECT_EQ(pid, static_cast<unsigned long>(-1)) << "nothing started";

  std::wstring arguments;
  Arguments expected;
  for (int i = 0; i < 126; ++i) {
    arguments += L"a" + std::to_wstring(i) + L" ";
    expected.push_back("a" + std::to_string(i));
  }
  EXPECT_EQ(Run(Probe(), arguments.c_str()), expected) << "the program and 126 arguments fill 127 entries";
  arguments += L"one-too-many";
  EXPECT_EQ(Run(Probe(), arguments.c_str()), Arguments{"(refused)"});
  EXPECT_FALSE(VDKExecuteShellProcess(nullptr, nullptr, 0, &pid, nullptr));

  // Arguments without a UTF-8 form are refused, not dropped.
  const wchar_t unencodable[] = {L'a', L' ', static_cast<wchar_t>(0x110000), 0};
  const wchar_t unencodableSingle[] = {L'"', L'<', static_cast<wchar_t>(0x110000), L'"', 0};
  for (const wchar_t* text : {unencodable, unencodableSingle}) {
    EXPECT_EQ(Run(Probe(), text), Arguments{"(refused)"});
  }
}

TEST_F(MacShell, TheStatusPollNeverWaitsForTheChild) {
  const mac_test::fs::path bundle = MakeBundle(scratch_.path(), "Waiter", "com.kavro.waiter");
  unsigned long pid = 0;
  // The probe without a report variable waits for a signal: a poll that
  // blocked would never return.
  ASSERT_TRUE(VDKExecuteShellProcess(Widen((bundle / "Contents/MacOS/Waiter").string()).c_str(), nullptr, 1, &pid,
                                     nullptr));
  Track(static_cast<pid_t>(pid));
  EXPECT_TRUE(IsAppRunning(static_cast<pid_t>(pid)));
}

TEST_F(MacShell, LaunchingABundleGivesItsProcessAndWaitsUntilItRuns) {
  const mac_test::fs::path bundle = MakeBundle(scratch_.path(), "Launched", "com.kavro.launched");
  for (uint32_t flags : {0u, kVDKLaunchWait, kVDKLaunchFront, kVDKLaunchWait | kVDKLaunchFront}) {
    SCOPED_TRACE(flags);
    unsigned long pid = 0;
    ASSERT_TRUE(ExecuteShellProcessNoArgs(Widen(bundle.string()).c_str(), flags, &pid));
    Track(static_cast<pid_t>(pid));
    EXPECT_TRUE(IsAppRunning(static_cast<pid_t>(pid)));
    EXPECT_NE(getppid(), static_cast<pid_t>(pid));
    EXPECT_EQ(getsid(static_cast<pid_t>(pid)), static_cast<pid_t>(pid)) << "a session of its own";
  }
  unsigned long pid = 0;
  EXPECT_FALSE(ExecuteShellProcessNoArgs(nullptr, kVDKLaunchWait, &pid));
  EXPECT_FALSE(ExecuteShellProcessNoArgs(L"", kVDKLaunchWait, &pid));
  EXPECT_FALSE(ExecuteShellProcessNoArgs(Widen((scratch_ / "Missing.app").string()).c_str(), 0, &pid));
  mac_test::fs::create_directories(scratch_ / "Empty.app/Contents/MacOS");
  EXPECT_FALSE(ExecuteShellProcessNoArgs(Widen((scratch_ / "Empty.app").string()).c_str(), 0, &pid))
      << "a bundle without an executable";
}

// What the process's descriptors from 3 up name (/proc/PID/fd links).
std::vector<std::string> DescriptorTargets(pid_t pid) {
  std::vector<std::string> targets;
  for (const auto& entry : mac_test::fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    if (std::stoi(entry.path().filename().string()) < 3) continue;
    std::error_code error;
    targets.push_back(mac_test::fs::read_symlink(entry.path(), error).string());
  }
  return targets;
}

TEST_F(MacShell, ALaunchedApplicationHoldsNoneOfTheCallersDescriptors) {
  // A pipe this process could pass on: the application lives on its own and
  // would keep its writing end open for as long as it runs.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string pipeTarget = mac_test::fs::read_symlink("/proc/self/fd/" + std::to_string(ends[1])).string();
  const mac_test::fs::path bundle = MakeBundle(scratch_.path(), "Holder", "com.kavro.holder");
  unsigned long pid = 0;
  const bool launched = ExecuteShellProcessNoArgs(Widen(bundle.string()).c_str(), kVDKLaunchWait, &pid);
  close(ends[0]);
  close(ends[1]);
  ASSERT_TRUE(launched);
  Track(static_cast<pid_t>(pid));
  const std::vector<std::string> held = DescriptorTargets(static_cast<pid_t>(pid));
  EXPECT_EQ(std::count(held.begin(), held.end(), pipeTarget), 0) << "the caller's pipe went along";
}

TEST_F(MacShell, AShellChildHoldsNoneOfTheCallersDescriptors) {
  // A pipe left without close-on-exec: a child holding its writing end would
  // keep the reader from ever seeing its end while the child lives.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string pipeTarget = mac_test::fs::read_symlink("/proc/self/fd/" + std::to_string(ends[1])).string();
  const std::string held = RunScript("for f in /proc/$$/fd/*; do readlink $f; done > $VDK_SCRIPT_REPORT");
  close(ends[0]);
  close(ends[1]);
  ASSERT_NE(held, "(no report)");
  EXPECT_EQ(held.find(pipeTarget), std::string::npos) << "the caller's pipe went along:\n" << held;
}

// Sets a signal's action for a scope, and gives the old one back.
class ScopedSignalAction {
 public:
  ScopedSignalAction(int signal, void (*handler)(int)) : signal_(signal) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigaction(signal_, &action, &old_);
  }
  ~ScopedSignalAction() { sigaction(signal_, &old_, nullptr); }
  ScopedSignalAction(const ScopedSignalAction&) = delete;
  ScopedSignalAction& operator=(const ScopedSignalAction&) = delete;

 private:
  int signal_;
  struct sigaction old_ {};
};

// Blocks a signal in the calling thread for a scope.
class ScopedBlockedSignal {
 public:
  explicit ScopedBlockedSignal(int signal) {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, &old_);
  }
  ~ScopedBlockedSignal() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  ScopedBlockedSignal(const ScopedBlockedSignal&) = delete;
  ScopedBlockedSignal& operator=(const ScopedBlockedSignal&) = delete;

 private:
  sigset_t old_{};
};

// The signal set a /proc status line such as "SigIgn:\t0000000000004002"
// gives, from the report of the line's name; all bits set when it is missing.
unsigned long long StatusSignalSet(const std::string& status, const std::string& name) {
  const size_t at = status.find(name + ":");
  if (at == std::string::npos) return ~0ull;
  return std::stoull(status.substr(at + name.size() + 1), nullptr, 16);
}

constexpr unsigned long long Bit(int signal) { return 1ull << (signal - 1); }

TEST_F(MacShell, AShellChildStartsWithNoSignalIgnoredOrBlocked) {
  std::string status;
  {
    const ScopedSignalAction ignoreTerm(SIGTERM, SIG_IGN), ignoreInt(SIGINT, SIG_IGN);
    const ScopedBlockedSignal blockUser(SIGUSR1);
    // grep itself, not a shell: a shell empties its own mask at start.
    status = RunCapturingOutput(L"grep", L"-E ^Sig(Ign|Blk) /proc/self/status");
  }
  const unsigned long long ignored = StatusSignalSet(status, "SigIgn");
  const unsigned long long blocked = StatusSignalSet(status, "SigBlk");
  EXPECT_EQ(ignored & (Bit(SIGTERM) | Bit(SIGINT)), 0u) << status;
  EXPECT_EQ(blocked & Bit(SIGUSR1), 0u) << status;
}

// Where the parent's SIGUSR1 handler ran: it writes its process's number
// to this pipe when that process is not the parent.
int handlerReport = -1;
pid_t handlerParent = 0;
void ReportChildHandler(int) {
  const pid_t self = getpid();
  if (self != handlerParent) (void)!write(handlerReport, &self, sizeof self);
}

// A signal sent to the child the moment its number is known must find the
// default action, never the parent's handler run on the child's copy.
TEST_F(MacShell, ASignalSentAtOnceNeverRunsTheParentsHandlerInTheChild) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  handlerReport = ends[1];
  handlerParent = getpid();
  int ranInChild = 0;
  {
    const ScopedSignalAction report(SIGUSR1, ReportChildHandler);
    for (int run = 0; run < 200; ++run) {
      unsigned long pid = 0;
      ASSERT_TRUE(VDKExecuteShellProcess(L"/bin/true", nullptr, 0, &pid, nullptr));
      kill(static_cast<pid_t>(pid), SIGUSR1);
      while (waitpid(static_cast<pid_t>(pid), nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  pid_t reported = 0;
  while (read(ends[0], &reported, sizeof reported) == sizeof reported) ++ranInChild;
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(ranInChild, 0) << "of 200 children";
}

// Sets PATH for a scope, and gives the old value back.
class ScopedSearchPath {
 public:
  explicit ScopedSearchPath(const std::string& value) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", value.c_str(), 1);
  }
  ~ScopedSearchPath() { setenv("PATH", old_.c_str(), 1); }
  ScopedSearchPath(const ScopedSearchPath&) = delete;
  ScopedSearchPath& operator=(const ScopedSearchPath&) = delete;

 private:
  std::string old_;
};

// The program is found in PATH by the parent, as execvp would find it: the
// first executable file of that name, a script without a "#!" line run by
// the shell, a name found nowhere a child that ends with 255.
TEST_F(MacShell, ABareNameIsSearchedInThePathAsExecvpWould) {
  const mac_test::fs::path early = scratch_ / "early", late = scratch_ / "late";
  mac_test::fs::create_directories(early);
  mac_test::fs::create_directories(late);
  const auto script = [](const mac_test::fs::path& path, const std::string& text, mode_t mode) {
    vdk_test::WriteFile(path, text);
    chmod(path.c_str(), mode);
  };
  script(early / "vdk-which", "echo early > \"$VDK_SCRIPT_REPORT\"\n", 0644);  // not executable: passed over
  script(late / "vdk-which", "echo late $1 > \"$VDK_SCRIPT_REPORT\"\n", 0755);  // no "#!" line
  struct Case {
    const wchar_t* command;
    const char* expected;
  };
  const Case cases[] = {
      {L"vdk-which", "late one\n"},
      {L"vdk-nowhere", "(status 255)"},
  };
  const ScopedSearchPath path(early.string() + ":" + late.string() + ":/usr/bin:/bin");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command, c.command + wcslen(c.command)));
    const mac_test::fs::path report = scratch_ / ("which-" + std::string(c.command, c.command + wcslen(c.command)));
    const mac_test::ScopedVariable variable("VDK_SCRIPT_REPORT", report.string());
    unsigned long pid = 0;
    ASSERT_TRUE(VDKExecuteShellProcess(c.command, L"one", 0, &pid, nullptr));
    Track(static_cast<pid_t>(pid));
    const std::optional<int> status = WaitForEnd(static_cast<pid_t>(pid));
    ASSERT_TRUE(status);
    const std::string got = mac_test::fs::exists(report) ? vdk_test::ReadFile(report)
                                                         : "(status " + std::to_string(WEXITSTATUS(*status)) + ")";
    EXPECT_EQ(got, c.expected);
  }
}

// The folder holding the folder of this test program.
std::string ParentOfProgramFolder() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, static_cast<size_t>(length > 0 ? length : 0));
  path.resize(path.rfind('/'));
  path.resize(path.rfind('/') + 1);
  return path;
}

TEST_F(MacShell, ApplicationDirectoriesOfAPlainProgramAndOfABundle) {
  unsigned char bytes[1024];
  VDKGetApplicationDirectory(bytes, sizeof bytes);
  const std::string expected = ParentOfProgramFolder();
  EXPECT_EQ(reinterpret_cast<const char*>(bytes), expected);
  unsigned char module[1024];
  VDKGetModuleDirectory(module, sizeof module, nullptr);
  EXPECT_EQ(reinterpret_cast<const char*>(module), expected);

  unsigned char small[5];
  std::memset(small, '#', sizeof small);
  VDKGetApplicationDirectory(small, 4);
  EXPECT_EQ(reinterpret_cast<const char*>(small), expected.substr(0, 3));

  vdk_test::ScopedCtypeLocale locale("C.UTF-8");
  ASSERT_TRUE(locale.ok());
  VOSCHAR wide[1024];
  VDKGetApplicationDirectory(wide, 1024);
  EXPECT_EQ(std::wstring(wide), Widen(expected));
  VOSCHAR wideModule[1024];
  VDKGetModuleDirectory(wideModule, 1024, nullptr);
  EXPECT_EQ(std::wstring(wideModule), Widen(expected));
  VOSCHAR wideSmall[5];
  std::wmemset(wideSmall, L'#', 5);  // what a cut result must not run into
  VDKGetApplicationDirectory(wideSmall, 4);
  EXPECT_EQ(std::wstring(wideSmall), Widen(expected.substr(0, 3)));

  // Inside a bundle: the folder that holds the bundle.
  const mac_test::fs::path holder = scratch_ / "Product Folder";
  const mac_test::fs::path bundle = MakeBundle(holder, "Located", "com.kavro.located");
  const mac_test::fs::path report = scratch_ / "appdir";
  const mac_test::ScopedVariable variable("VDK_PROBE_APPDIR", report.string());
  unsigned long pid = 0;
  ASSERT_TRUE(ExecuteShellProcessNoArgs(Widen(bundle.string()).c_str(), 0, &pid));
  Track(static_cast<pid_t>(pid));
  EXPECT_EQ(mac_test::WaitForFile(report), holder.string() + "/");
}

TEST_F(MacShell, LibrariesLoadByRelativeOrAbsoluteName) {
  using Answer = int (*)();
  const std::string absolute = VDK_MAC_TEST_LIBRARY;
  const std::string directory = ParentOfProgramFolder();
  ASSERT_EQ(absolute.compare(0, directory.size(), directory), 0) << "the library lies below the application folder";
  const std::string relative = absolute.substr(directory.size());
  ASSERT_NE(relative.find('/'), std::string::npos) << "a subfolder, a slash and a file name";

  for (const std::string& name : {relative, absolute}) {
    SCOPED_TRACE(name);
    void* library = VDKLoadLibrary(Widen(name).c_str());
    ASSERT_NE(library, nullptr) << dlerror();
    const auto answer = reinterpret_cast<Answer>(VDKGetAddress(library, "vdk_mac_test_library_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(VDKGetAddress(library, "no_such_symbol"), nullptr);
    EXPECT_EQ(VDKFreeLibrary(library), 0);
  }
  EXPECT_EQ(VDKLoadLibrary(L"tests/no-such-library.so"), nullptr);
  EXPECT_EQ(VDKLoadLibrary(nullptr), nullptr);
  EXPECT_EQ(VDKGetAddress(nullptr, "malloc"), nullptr) << "a null handle is not the whole program";
  EXPECT_EQ(VDKFreeLibrary(nullptr), -1);

  // A path over 1023 characters is refused, not cut to one that might exist.
  std::wstring longName = Widen(absolute);
  while (longName.size() <= 1023) longName.insert(0, L"/.");
  EXPECT_EQ(VDKLoadLibrary(longName.c_str()), nullptr);
  std::wstring fits = Widen(absolute);
  while (fits.size() < 1023) fits.insert(0, L"/");
  fits.resize(1023 - Widen(absolute).size() + Widen(absolute).size());
  EXPECT_EQ(fits.size(), 1023u);
  void* library = VDKLoadLibrary(fits.c_str());
  EXPECT_NE(library, nullptr) << "1023 characters still load";
  if (library) VDKFreeLibrary(library);
}

}  // namespace
