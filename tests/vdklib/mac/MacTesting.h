// What the bridge tests share: the kit's environment with a check that no
// platform object outlives a test, application bundles made of the probe
// program, and waiting for the processes the tests start.
//
// The test process makes itself the reaper of orphaned descendants, so that
// an application launched on its own (a grandchild) comes back to it when it
// ends and its end can be watched with waitpid.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/KitEnvironment.h"
#include "tests/support/TempFolder.h"
#include "vdklib/mac/VDKMac.h"

namespace mac_test {

namespace fs = std::filesystem;

// A bound on every wait of the tests, so a fault fails a test instead of
// hanging it. Not a timing claim: a working bridge answers far sooner.
inline constexpr std::chrono::seconds kPatience{20};

class MacTest : public vdk_test::KitEnvironmentTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    KitEnvironmentTest::SetUp();
    ASSERT_TRUE(scratch_.ok());
  }
  void TearDown() override {
    for (pid_t pid : started_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    KitEnvironmentTest::TearDown();
    EXPECT_EQ(CFLiveObjectCount(), 0) << "a platform object was not released";
  }

  // Kills and reaps `pid` at the end of the test unless it was reaped.
  void Track(pid_t pid) { started_.push_back(pid); }
  void Untrack(pid_t pid) { std::erase(started_, pid); }

  // Waits (within kPatience) for `pid`, a child or an orphan that came back
  // to this process, to end; its wait status, or none.
  std::optional<int> WaitForEnd(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        Untrack(pid);
        return status;
      }
      if (done < 0 && errno != EINTR) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

  // NAME.app in `folder` holding a copy of the probe as NAME, with an
  // Info.plist of the identifier and, when given, the LSUIElement value
  // element ("<true/>", "<string>1</string>", ...).
  fs::path MakeBundle(const fs::path& folder, const std::string& name, const std::string& identifier,
                      const std::string& uiElement = "") {
    const fs::path bundle = folder / (name + ".app");
    fs::create_directories(bundle / "Contents/MacOS");
    fs::copy_file(VDK_MAC_PROBE, bundle / "Contents/MacOS" / name);
    std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    plist += "<key>CFBundleIdentifier</key><string>" + identifier + "</string>";
    plist += "<key>CFBundleExecutable</key><string>" + name + "</string>";
    if (!uiElement.empty()) plist += "<key>LSUIElement</key>" + uiElement;
    plist += "</dict></plist>\n";
    vdk_test::WriteFile(bundle / "Contents/Info.plist", plist);
    return bundle;
  }

  vdk_test::TempFolder scratch_{"vdk-mac"};

 private:
  std::vector<pid_t> started_;
};

// The file's contents once it exists (within kPatience); none otherwise.
inline std::optional<std::string> WaitForFile(const fs::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(path)) return vdk_test::ReadFile(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
  ~ScopedVariable() { unsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
};

// The zero-separated pieces the probe writes.
inline std::vector<std::string> SplitReport(const std::string& report) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t end; (end = report.find('\0', start)) != std::string::npos; start = end + 1) {
    pieces.push_back(report.substr(start, end - start));
  }
  return pieces;
}

}  // namespace mac_test
