// Finding, testing and quitting applications: real bundles made of the probe
// program, launched on their own.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/vdklib/mac/MacTesting.h"

namespace {

using mac_test::MacTest;

// Each test launches bundles under identifiers of its choice through Launch, then asks the lookup
// functions about them by identifier, process ID or ProcessSerialNumber. Launch hands a started
// process to Track before returning its ID.
class MacProcess : public MacTest {
 protected:
  // Launches a bundle and waits until it runs; its process ID, or 0.
  pid_t Launch(const mac_test::fs::path& bundle) {
    unsigned long pid = 0;
    const std::wstring path(bundle.wstring());
    if (!ExecuteShellProcessNoArgs(path.c_str(), kVDKLaunchWait, &pid)) return 0;
    Track(static_cast<pid_t>(pid));
    return static_cast<pid_t>(pid);
  }
};

// 0 stands for a failed conversion, so comparing the result with a launched process ID fails
// instead of reading an unset value.
pid_t PidOf(const ProcessSerialNumber& psn) {
  pid_t pid = 0;
  return GetProcessPID(&psn, &pid) == noErr ? pid : 0;
}

TEST_F(MacProcess, FindsTestsAndQuitsARunningApplication) {
  EXPECT_FALSE(isTarnRunning());
  EXPECT_FALSE(QuitAppRunning(CFSTR("com.kavro.tarn"))) << "nothing to quit: nothing is sent";

  const pid_t tarn = Launch(MakeBundle(scratch_.path(), "Tarn", "com.kavro.tarn"));
  ASSERT_NE(tarn, 0);
  EXPECT_TRUE(IsAppRunning(tarn));
  EXPECT_TRUE(isTarnRunning());
  EXPECT_FALSE(isBrisaRunning());
  ProcessSerialNumber psn{};
  ASSERT_TRUE(GetProcessSerialNumber(CFSTR("com.kavro.tarn"), psn));
  EXPECT_EQ(PidOf(psn), tarn);
  EXPECT_FALSE(GetProcessSerialNumber(CFSTR("com.kavro.Tarn"), psn)) << "letter case counts";
  EXPECT_FALSE(GetProcessSerialNumber(CFSTR("com.kavro.tar"), psn)) << "no substring match";
  // psn is both the result and the exclusion here. It must still name tarn after the two failed
  // lookups above, or the search would find tarn again and return true.
  EXPECT_FALSE(GetProcessSerialNumber(CFSTR("com.kavro.tarn"), psn, psn)) << "the only one is excluded";
  EXPECT_EQ(GetFinderPID(), 0) << "no Finder here";
  EXPECT_FALSE(IsAppRunning(0));

  ASSERT_TRUE(QuitAppRunning(CFSTR("com.kavro.tarn")));
  // The status is collected before the checks at the end, because an ended child that nobody has
  // waited for keeps its process ID as a zombie.
  const std::optional<int> status = WaitForEnd(tarn);
  ASSERT_TRUE(status) << "the application did not end";
  // WTERMSIG has a meaning only when WIFSIGNALED holds, so this check comes first.
  EXPECT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), SIGTERM) << "the quit request is the polite SIGTERM";
  EXPECT_FALSE(IsAppRunning(tarn));
  EXPECT_FALSE(isTarnRunning());
}

TEST_F(MacProcess, EachOfTheNineTestsLooksForItsOwnIdentifier) {
  struct Row {
    const char* identifier;
    bool (*test)();
  };
  const Row rows[] = {
      {"com.apple.iWork.Numbers", isNumbersRunning},   {"com.apple.iWork.Pages", isPagesRunning},
      {"com.apple.iWork.Keynote", isKeynoteRunning},   {"com.microsoft.PowerPoint", isPowerPointRunning},
      {"com.microsoft.Excel", isExcelRunning},         {"com.microsoft.Word", isWordRunning},
      {"com.apple.KeyboardViewerServer", isKeyboardRunning}, {"com.kavro.tarn", isTarnRunning},
      {"com.kavro.brisa", isBrisaRunning},
  };
  // The baseline for the loop below: a true answer there can then only come from a launch made in
  // it.
  for (const Row& row : rows) EXPECT_FALSE(row.test()) << row.identifier << " before any launch";
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].identifier);
    const pid_t pid = Launch(MakeBundle(scratch_.path(), "App" + std::to_string(i), rows[i].identifier));
    ASSERT_NE(pid, 0);
    for (std::size_t j = 0; j < std::size(rows); ++j) {
      // Earlier applications keep running, so after launch i the tests 0 to i are true and the
      // rest false. With i = 2, Numbers, Pages and Keynote answer true, PowerPoint up to Brisa
      // false; two tests with swapped identifiers would show up.
      EXPECT_EQ(rows[j].test(), j <= i) << rows[j].identifier;
    }
  }
}

TEST_F(MacProcess, TheFirstInstanceInProcessOrderIsFound) {
  // Both bundles share a name and an identifier, so each needs a folder of its own.
  const pid_t first = Launch(MakeBundle(scratch_.path() / "one", "Brisa", "com.kavro.brisa"));
  const pid_t second = Launch(MakeBundle(scratch_.path() / "two", "Brisa", "com.kavro.brisa"));
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  // Process IDs can wrap around, so the second launch may have the lower one; the expectations go
  // by number, not by launch order.
  const pid_t lower = std::min(first, second), higher = std::max(first, second);
  ProcessSerialNumber found{};
  ASSERT_TRUE(GetProcessSerialNumber(CFSTR("com.kavro.brisa"), found));
  EXPECT_EQ(PidOf(found), lower) << "process order is ascending process ID";
  ProcessSerialNumber other{};
  ASSERT_TRUE(GetProcessSerialNumber(CFSTR("com.kavro.brisa"), other, found));
  EXPECT_EQ(PidOf(other), higher) << "the excluded one is passed over";
  EXPECT_TRUE(isBrisaRunning());
}

TEST_F(MacProcess, UserInterfaceElementsHaveNoDockPresence) {
  struct Row {
    const char* name;
    const char* uiElement;  // the Info.plist's value element; empty: no entry
    const char* dock;
  };
  // A boolean true and the string "1" both mark an element without Dock presence, while false and
  // a missing entry both leave it present.
  const Row rows[] = {
      {"Element", "<true/>", "0"},
      {"ElementText", "<string>1</string>", "0"},
      {"Visible", "<false/>", "1"},
      {"Plain", "", "1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const mac_test::fs::path report = scratch_ / (std::string(row.name) + ".dock");
    // Set before the launch so that the child inherits it. The child writes its report in its own
    // time, hence the wait for the file.
    const mac_test::ScopedVariable variable("VDK_PROBE_DOCK", report.string());
    ASSERT_NE(Launch(MakeBundle(scratch_.path(), row.name, std::string("com.kavro.") + row.name, row.uiElement)), 0);
    EXPECT_EQ(mac_test::WaitForFile(report), row.dock);
  }
  EXPECT_TRUE(HasDockPresence()) << "a plain program has no LSUIElement";
}

TEST_F(MacProcess, AWalkSeesEveryProcessOnceInAscendingOrder) {
  // kNoProcess as the low part starts the walk at the first process, and the call that finds no
  // further one leaves it there again.
  ProcessSerialNumber walk = {0, kNoProcess};
  std::vector<pid_t> seen;
  while (GetNextProcess(&walk) == noErr) seen.push_back(static_cast<pid_t>(walk.lowLongOfPSN));
  EXPECT_EQ(walk.lowLongOfPSN, kNoProcess);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_NE(std::find(seen.begin(), seen.end(), getpid()), seen.end());

  // A process that ends between two steps only shortens the walk.
  const pid_t brief = Launch(MakeBundle(scratch_.path(), "Brief", "com.kavro.brief"));
  // Must stop the test on 0, since kill with process ID 0 would signal this program's whole
  // process group.
  ASSERT_NE(brief, 0);
  ProcessSerialNumber at{};
  ASSERT_EQ(GetProcessForPID(brief, &at), noErr);
  kill(brief, SIGKILL);
  ASSERT_TRUE(WaitForEnd(brief));
  // The null result pointer is reported even though the process is gone, so the argument check
  // wins over the failed lookup.
  EXPECT_EQ(GetProcessPID(&at, nullptr), paramErr);
  pid_t gone = 0;
  EXPECT_EQ(GetProcessPID(&at, &gone), procNotFound);
  EXPECT_EQ(ProcessInformationCopyDictionary(&at, kProcessDictionaryIncludeAllInformationMask), nullptr);
  // The step goes on from the ended process's number to the next higher one; procNotFound is right
  // when no higher one exists.
  const OSErr next = GetNextProcess(&at);
  EXPECT_TRUE(next == noErr || next == procNotFound);
  if (next == noErr) {
    EXPECT_GT(static_cast<pid_t>(at.lowLongOfPSN), brief);
  }
}

// The last argument is the pointer given at installation, here the test's vector. An event without
// a command parameter is left as not handled.
OSStatus CollectCommand(EventHandlerCallRef, EventRef event, void* collected) {
  HICommand command{};
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) !=
      noErr) {
    return eventNotHandledErr;
  }
  static_cast<std::vector<uint32_t>*>(collected)->push_back(command.commandID);
  return noErr;
}

TEST_F(MacProcess, CommandsArriveLaterInPostingOrderWhenTheLoopRuns) {
  std::vector<uint32_t> collected;
  const EventTypeSpec commands = {kEventClassCommand, kEventCommandProcess};
  EventHandlerRef handler = nullptr;
  ASSERT_EQ(InstallApplicationEventHandler(NewEventHandlerUPP(CollectCommand), 1, &commands, &collected, &handler),
            noErr);
  EXPECT_TRUE(SendCarbonCommand(7));
  // The largest 32-bit value shows that a command ID arrives whole and that none is reserved as a
  // marker.
  EXPECT_TRUE(SendCarbonCommand(0xFFFFFFFFu));
  EXPECT_TRUE(SendCarbonCommand(3));
  EXPECT_TRUE(collected.empty()) << "nothing is handled during the call";
  EXPECT_EQ(CFLiveObjectCount(), 3) << "the queue holds the events";
  // FALSE keeps an iteration from blocking, so the loop ends once nothing is left to dispatch.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(collected, (std::vector<uint32_t>{7, 0xFFFFFFFFu, 3}));
  // The handler holds a pointer to the local vector, so it is removed before that goes out of
  // scope.
  EXPECT_EQ(RemoveEventHandler(handler), noErr);
}

}  // namespace
