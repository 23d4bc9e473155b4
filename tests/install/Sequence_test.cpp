// The helper run end to end: the test build of the real binary in a temporary
// product folder, its fixed folders below "root" beside it, with probe
// applications, a stand-in system component and a stand-in installer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <tuple>

#include "install/Applications.h"
#include "sequence/SequenceTestSupport.h"

namespace {

using namespace sequence_test;
using testing::ElementsAre;
using testing::IsEmpty;

// What a path is, for "nothing here changed" checks.
using Entry = std::tuple<fs::file_type, fs::perms, uid_t, std::string>;

std::map<std::string, Entry> Snapshot(const fs::path& folder) {
  std::map<std::string, Entry> snapshot;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    struct stat status {};
    lstat(item.path().c_str(), &status);
    fs::file_status type = fs::symlink_status(item.path());
    std::string contents = fs::is_regular_file(type) ? ReadFile(item.path())
                           : fs::is_symlink(type)    ? fs::read_symlink(item.path()).string()
                                                     : "";
    snapshot[item.path().string()] = {type.type(), type.permissions(), status.st_uid, contents};
  }
  return snapshot;
}

uid_t OwnerOf(const fs::path& path) {
  struct stat status {};
  lstat(path.c_str(), &status);
  return status.st_uid;
}

uid_t UnusedUserId() {
  uid_t uid = 54321;
  while (getpwuid(uid) != nullptr) ++uid;
  return uid;
}

class UpdateRun : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(product);
    fs::copy_file(HELPER_TEST_BUILD_PATH, helper);
    home = root / fs::path(getpwuid(getuid())->pw_dir).relative_path();
    fs::create_directories(home);
    WriteFile(outside / "secret", "secret");
    fs::permissions(outside / "secret", fs::perms::owner_read | fs::perms::owner_write);
    WriteFile(outside / "hard", "hard");
    fs::permissions(outside / "hard", fs::perms::owner_read | fs::perms::owner_write);
  }

  void TearDown() override {
    // Leftovers of this tree only (the token is in every path of it).
    testing::internal::CaptureStdout();
    KillApplicationRunning(tree.token.c_str());
    testing::internal::GetCapturedStdout();
  }

  // The stand-in system component: a script that logs its arguments and starts
  // its background part, which creates the install marker after `markerAt` ms
  // (never when negative) and exits at `exitAt` ms (never when 0).
  void AddSystemComponent(int markerAt = 300, int exitAt = 900, const std::string& extra = "") {
    fs::path macos = product / "vedarudo.app" / "Contents" / "MacOS";
    fs::create_directories(macos);
    WriteFile(product / "vedarudo.app" / "Contents" / "Info.plist", InfoPlist("com.kavro.vedarudo"));
    fs::copy_file(PROBE_APP_PATH, macos / "vedarudo-daemon");
    std::string schedule = markerAt < 0 ? "" : std::to_string(markerAt) + " \"$product/.install-complete\" ";
    if (exitAt > 0) schedule += std::to_string(exitAt) + " \"" + log.string() + "\"";
    WriteFile(macos / "vedarudo",
              "#!/bin/sh\n"
              "here=$(dirname \"$0\")\n"
              "product=$here/../../..\n"
              "echo \"vedarudo $*\" >> \"" + log.string() + "\"\n" + extra +
              "\"$here/vedarudo-daemon\" " + std::to_string(exitAt) + " " + schedule + " &\n");
    fs::permissions(macos / "vedarudo", fs::perms::owner_all);
  }

  // A suite application bundled in the product folder, started by the test.
  std::unique_ptr<ScopedProcess> StartApplication(const fs::path& folder, const std::string& name,
                                                  const std::string& identifier,
                                                  const std::vector<std::string>& schedule) {
    std::vector<std::string> arguments = {MakeBundle(folder, name, identifier).string()};
    arguments.insert(arguments.end(), schedule.begin(), schedule.end());
    auto process = std::make_unique<ScopedProcess>(arguments);
    EXPECT_TRUE(process->started());
    return process;
  }

  void ChooseKillMode() {
    fs::path probe = home / "Library" / "Preferences" / "kavro" / "user.reg";
    WriteFile(probe, "");
    ASSERT_EQ(chown(probe.c_str(), UnusedUserId(), static_cast<gid_t>(-1)), 0);
  }

  ProgramRun Run(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> all = {helper.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunProgram(all, tree.path);
  }

  void ExpectMarkersLeft() {
    EXPECT_FALSE(fs::exists(fs::symlink_status(product / ".install-complete")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(product / ".install-app-complete")));
    EXPECT_EQ(fs::file_size(product / ".install-app-complete"), 0u);
    EXPECT_EQ(ModeOf(product / ".install-app-complete"), fs::perms(0666));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(product / ".restart-complete")));
  }

  void ExpectNoMarkersMade() {
    EXPECT_FALSE(fs::exists(fs::symlink_status(product / ".install-app-complete")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(product / ".restart-complete")));
  }

  TemporaryTree tree;
  fs::path product = tree.path / "product";
  fs::path root = tree.path / "root";
  fs::path outside = tree.path / "outside";  // the rest of the machine: must never change
  fs::path log = tree.path / "log";
  fs::path helper = product / "installhelper";
  fs::path home;
};

TEST_F(UpdateRun, WaitModeWaitsForTheApplicationThenMergesRunsTheComponentAndLeavesMarkers) {
  std::string writer = tree.token + "Writer";
  auto application = StartApplication(product, writer, "com.kavro.writer", {"700", "700", log.string()});
  AddSystemComponent();
  WriteFile(product / "notes.txt", "old");
  WriteFile(product / "gone.txt", "to be deleted");
  WriteFile(product / "update" / "notes.txt", "new");
  WriteFile(product / "update" / "gone.txt", "");
  WriteFile(product / "update" / "added" / "nested.txt", "nested");
  WriteFile(product / ".install-complete", "stale");

  ProgramRun run = Run();

  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_THAT(run.output, IsEmpty()) << "nothing killed in wait mode";
  // The application quit before the component ran; the helper waited for the
  // component's background part to exit.
  EXPECT_THAT(Lines(ReadFile(log)),
              ElementsAre(writer + " 700", "vedarudo -install", "vedarudo-daemon 900"));
  EXPECT_EQ(ReadFile(product / "notes.txt"), "new");
  EXPECT_FALSE(fs::exists(product / "gone.txt"));
  EXPECT_EQ(ReadFile(product / "added" / "nested.txt"), "nested");
  EXPECT_FALSE(fs::exists(product / "update"));
  EXPECT_EQ(ModeOf(product) & fs::perms::others_write, fs::perms::others_write);
  EXPECT_EQ(ModeOf(product / "added" / "nested.txt") & fs::perms::others_write, fs::perms::others_write)
      << "opened up again after the merge";
  ExpectMarkersLeft();
}

TEST_F(UpdateRun, KillModeKillsEachRunningSuiteApplicationButNoLookAlike) {
  // Without kill mode the helper would wait for these applications forever.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the probe another owner";
  ASSERT_NO_FATAL_FAILURE(ChooseKillMode());
  std::string writer = tree.token + "Writer";
  auto first = StartApplication(product, writer, "com.kavro.writer", {"0"});
  auto second = StartApplication(product / "Writer-copy.app", writer, "com.kavro.writer", {"0"});
  auto otherMaker = StartApplication(tree.path / "elsewhere", writer, "com.example.writer", {"0"});
  AddSystemComponent();

  ProgramRun run = Run();

  EXPECT_EQ(run.status, 0) << run.errors;
  // The copy's path holds both bundle names. When the census of the second name
  // runs before the killed copy has left the process table, it is signalled
  // again; the lines then name it twice, and never anything else.
  std::string killFirst = "kill -9 " + std::to_string(first->pid());
  std::string killSecond = "kill -9 " + std::to_string(second->pid());
  EXPECT_THAT(Lines(run.output), testing::IsSupersetOf({killFirst, killSecond}));
  EXPECT_THAT(Lines(run.output), testing::Each(testing::AnyOf(killFirst, killSecond)));
  EXPECT_THAT(Lines(run.output), testing::Contains(killFirst).Times(1));
  EXPECT_EQ(first->Wait(), 128 + SIGKILL);
  EXPECT_EQ(second->Wait(), 128 + SIGKILL);
  EXPECT_TRUE(otherMaker->IsRunning());
  ExpectMarkersLeft();
}

TEST_F(UpdateRun, ComponentNamedBundlesAreNotWaitedForButTheComponentIsKilled) {
  auto extra = StartApplication(product, "Extra-VEDARUDO-" + tree.token, "com.kavro.extra", {"0"});
  AddSystemComponent();
  auto oldComponent = std::make_unique<ScopedProcess>(
      std::vector<std::string>{(product / "vedarudo.app/Contents/MacOS/vedarudo-daemon").string(), "0"});

  ProgramRun run = Run();  // in wait mode: would never return if it waited for these

  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_THAT(Lines(run.output), testing::UnorderedElementsAre("kill -9 " + std::to_string(extra->pid()),
                                                               "kill -9 " + std::to_string(oldComponent->pid())));
  EXPECT_EQ(extra->Wait(), 128 + SIGKILL);
  EXPECT_EQ(oldComponent->Wait(), 128 + SIGKILL);
  ExpectMarkersLeft();
}

TEST_F(UpdateRun, WithoutAnUpdateFolderTheComponentStillRunsAndMarkersAreLeft) {
  AddSystemComponent();
  WriteFile(product / ".install-app-complete", "old contents");
  fs::permissions(product / ".install-app-complete", fs::perms::owner_read);

  ProgramRun run = Run();

  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_THAT(Lines(ReadFile(log)), ElementsAre("vedarudo -install", "vedarudo-daemon 900"));
  ExpectMarkersLeft();
}

TEST_F(UpdateRun, AFailedMergeEndsWith255BeforeTheComponentAndTheMarkers) {
  AddSystemComponent();
  WriteFile(product / ".install-complete", "stale");
  // An update path longer than any path the helper accepts.
  fs::path deep = product / "update";
  while (deep.string().size() <= 1100) deep /= std::string(200, 'd');
  WriteFile(deep / "file", "contents");

  ProgramRun run = Run();

  EXPECT_EQ(run.status, 255);
  EXPECT_FALSE(fs::exists(log)) << "the component never ran";
  EXPECT_TRUE(fs::exists(product / ".install-complete")) << "no marker removed";
  ExpectNoMarkersMade();
}

TEST_F(UpdateRun, ARestartMarkerThatCannotBeCreatedStillEndsWith0) {
  AddSystemComponent();
  fs::create_directories(product / ".restart-complete" / "inside");

  ProgramRun run = Run();

  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(fs::is_directory(product / ".restart-complete"));
  EXPECT_EQ(ModeOf(product / ".install-app-complete"), fs::perms(0666));
}

TEST_F(UpdateRun, AComponentThatNeverFinishesEndsTheRunWithItsOwnStatus) {
  struct Case {
    int markerAt;
    int exitAt;
    std::string extra;
    const char* why;
  } cases[] = {
      {-1, 900, "", "the install marker never appears"},
      {300, 0, "", "the component never quits"},
      {300, 900, "exec \"$here/vedarudo-daemon\" 0\n", "the install step itself never returns"},
  };
  for (const Case& c : cases) {
    fs::remove_all(product / "vedarudo.app");
    AddSystemComponent(c.markerAt, c.exitAt, c.extra);

    ProgramRun run = Run();

    EXPECT_EQ(run.status, 3) << c.why;
    EXPECT_EQ(Lines(run.errors).size(), 1u) << c.why << ": " << run.errors;
    ExpectNoMarkersMade();
    TearDown();
  }
}

TEST_F(UpdateRun, AProductFolderPathTooLongIsRefusedBeforeAnythingChanges) {
  fs::path deepProduct = tree.path / "deep";
  while (deepProduct.string().size() <= 1030) deepProduct /= std::string(100, 'p');
  fs::create_directories(deepProduct);
  fs::copy_file(helper, deepProduct / "installhelper");
  WriteFile(deepProduct / "update" / "file", "contents");
  fs::path deepRoot = deepProduct.parent_path() / "root";
  fs::create_directories(deepRoot / home.lexically_relative(root));
  auto before = Snapshot(tree.path);

  ProgramRun run = RunProgram({(deepProduct / "installhelper").string()}, outside);

  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(Lines(run.errors).size(), 1u) << run.errors;
  fs::remove(outside / "run-output");
  fs::remove(outside / "run-errors");
  EXPECT_EQ(Snapshot(tree.path), before) << "nothing touched, not even the preferences folder";
}

TEST_F(UpdateRun, AFolderWithoutTheSystemComponentIsRefusedBeforeAnythingChanges) {
  struct Case {
    std::function<void(const fs::path& folder, const fs::path& elsewhere)> lay;
    const char* why;
  } cases[] = {
      {[](const fs::path&, const fs::path&) {}, "no bundle at all: a scratch folder, a folder on PATH"},
      {[](const fs::path& folder, const fs::path&) { fs::create_directories(folder / "vedarudo.app/Contents"); },
       "a bundle without its executable"},
      {[](const fs::path& folder, const fs::path&) {
         fs::create_directories(folder / "vedarudo.app/Contents/MacOS/vedarudo");
       },
       "a folder where the executable belongs"},
      {[](const fs::path& folder, const fs::path& elsewhere) {
         WriteFile(elsewhere / "vedarudo.app/Contents/MacOS/vedarudo", "#!/bin/sh\n");
         fs::create_directory_symlink(elsewhere / "vedarudo.app", folder / "vedarudo.app");
       },
       "a link to a bundle elsewhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    fs::remove_all(product / "vedarudo.app");
    fs::remove_all(outside / "bundle");
    c.lay(product, outside / "bundle");
    fs::permissions(product, fs::perms(0755));
    WriteFile(product / "tool", "tool");
    fs::permissions(product / "tool", fs::perms(0700));
    WriteFile(product / "update" / "tool", "replacement");
    WriteFile(product / ".install-complete", "stale");
    auto before = Snapshot(tree.path);

    ProgramRun run = RunProgram({helper.string()}, outside);

    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(Lines(run.errors).size(), 1u) << run.errors;
    EXPECT_THAT(run.errors, testing::HasSubstr(product.string())) << "names the folder it refused";
    fs::remove(outside / "run-output");
    fs::remove(outside / "run-errors");
    EXPECT_EQ(Snapshot(tree.path), before) << "nothing touched, not even the preferences folder";
    EXPECT_EQ(ModeOf(product), fs::perms(0755));
  }
}

TEST_F(UpdateRun, PlantedLinksNeverMakeTheHelperChangeAnythingOutside) {
  AddSystemComponent();
  fs::create_directories(outside / "victim");
  fs::permissions(outside / "victim", fs::perms::owner_all);
  fs::path temporary = root / "tmp" / "kavro";
  fs::path shared = root / "Users" / "Shared" / "kavro";
  // Each opened-up folder is once a link itself and once a folder holding links.
  for (bool sharedIsTheLink : {false, true}) {
    fs::path linked = sharedIsTheLink ? shared : temporary;
    fs::path real = sharedIsTheLink ? temporary : shared;
    fs::remove_all(temporary);
    fs::remove_all(shared);
    fs::create_directories(linked.parent_path());
    fs::create_directory_symlink(outside / "victim", linked);
    WriteFile(real / "sub" / "file", "inside");
    fs::permissions(real / "sub", fs::perms::owner_all);
    fs::permissions(real / "sub" / "file", fs::perms::owner_read);
    fs::create_symlink(outside / "secret", real / "link");
    fs::create_symlink(outside / "missing", real / "dangling");
    fs::create_hard_link(outside / "hard", real / "hard");
    for (const char* name : {"link", "hard", ".install-complete", ".install-app-complete", ".restart-complete"}) {
      fs::remove(product / name);
    }
    fs::create_symlink(outside / "secret", product / "link");  // in the product folder
    fs::create_hard_link(outside / "hard", product / "hard");
    fs::create_symlink(outside / "secret", product / ".install-complete");  // at each marker
    fs::create_symlink(outside / "secret", product / ".install-app-complete");
    fs::create_symlink(outside / "created-by-helper", product / ".restart-complete");  // dangling
    auto before = Snapshot(outside);

    ProgramRun run = Run();

    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(Snapshot(outside), before) << "link at " << linked;
    EXPECT_EQ(ModeOf(real), fs::perms(0777));
    EXPECT_EQ(ModeOf(real / "sub"), fs::perms(0777));
    EXPECT_EQ(ModeOf(real / "sub" / "file"), fs::perms(0777));
    EXPECT_TRUE(fs::is_symlink(real / "link"));
    ExpectMarkersLeft();
  }
}

TEST_F(UpdateRun, UserPreferenceFoldersGoOnlyToExistingAccountsThroughRealFolders) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand folders to other accounts";
  struct Case {
    const char* user;
    const char* planted;  // how the folder is laid out below Users/USER
    bool handedOver;
    const char* why;
  } cases[] = {
      {"nobody", "real", true, "an account with a real preference folder"},
      {"daemon", "Library/Preferences is a link", false, "a link below the home"},
      {"bin", "kavro is a link", false, "a link at the folder itself"},
      {"sys", "links inside", true, "the folder changes, what its links point at does not"},
      {"-nobody", "real", false, "a name that looks like an option is no account"},
      {"Shared", "real", false, "the shared folder is no user"},
  };
  uid_t nobody = 0;
  for (const Case& c : cases) {
    passwd* account = getpwnam(c.user);
    if (c.handedOver && account == nullptr) GTEST_SKIP() << "no account " << c.user;
    fs::path preferences = root / "Users" / c.user / "Library" / "Preferences";
    std::string planted = c.planted;
    if (planted == "Library/Preferences is a link") {
      WriteFile(outside / c.user / "kavro" / "file", "theirs");
      fs::create_directories(preferences.parent_path());
      fs::create_directory_symlink(outside / c.user, preferences);
    } else if (planted == "kavro is a link") {
      WriteFile(outside / c.user / "file", "theirs");
      fs::create_directories(preferences);
      fs::create_directory_symlink(outside / c.user, preferences / "kavro");
    } else {
      WriteFile(preferences / "kavro" / "sub" / "file", "prefs");
      if (planted == "links inside") {
        fs::create_symlink(outside / "secret", preferences / "kavro" / "link");
        fs::create_hard_link(outside / "hard", preferences / "kavro" / "hard");
      }
    }
    if (std::string(c.user) == "nobody") nobody = account->pw_uid;
  }
  AddSystemComponent();
  auto before = Snapshot(outside);

  ProgramRun run = Run();

  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(Snapshot(outside), before);
  for (const Case& c : cases) {
    fs::path kavro = root / "Users" / c.user / "Library" / "Preferences" / "kavro";
    if (fs::is_symlink(kavro) || fs::is_symlink(kavro.parent_path())) continue;  // checked by the snapshot
    passwd* account = getpwnam(c.user);
    uid_t expected = c.handedOver ? account->pw_uid : 0;
    EXPECT_EQ(OwnerOf(kavro), expected) << c.why;
    EXPECT_EQ(OwnerOf(kavro / "sub" / "file"), expected) << c.why;
    EXPECT_EQ(OwnerOf(kavro.parent_path()), 0u) << c.why << ": only the suite's folder changes hands";
  }
  EXPECT_NE(nobody, 0u);
}

TEST_F(UpdateRun, APreferencesFolderBehindALinkIsNeitherCreatedNorRead) {
  fs::create_directories(outside / "library");
  fs::create_directory_symlink(outside / "library", home / "Library");
  AddSystemComponent();
  auto before = Snapshot(outside);

  ProgramRun run = Run();

  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(Snapshot(outside), before);
}

TEST_F(UpdateRun, ASuitePreferencesFolderBehindALinkCannotBorrowAnotherUsersFileForKillMode) {
  fs::path borrowed = outside / "other-user" / "kavro" / "user.reg";
  WriteFile(borrowed, "");
  ASSERT_EQ(chown(borrowed.c_str(), UnusedUserId(), static_cast<gid_t>(-1)), 0);
  fs::create_directories(home / "Library" / "Preferences");
  fs::create_directory_symlink(borrowed.parent_path(), home / "Library" / "Preferences" / "kavro");
  std::string writer = tree.token + "Writer";
  auto application = StartApplication(product, writer, "com.kavro.writer", {"300"});
  AddSystemComponent();

  ProgramRun run = Run();

  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_THAT(run.output, IsEmpty()) << "wait mode kills nothing";
  EXPECT_EQ(application->Wait(), 0) << "the application was waited for, not killed";
}

TEST_F(UpdateRun, AMissingPreferencesFolderIsCreated) {
  AddSystemComponent();

  ProgramRun run = Run();

  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(home / "Library" / "Preferences")));
}

// Installer mode, with a stand-in installer first on PATH that records its
// arguments and ends as each case asks. The shipped helper is run: this mode
// touches no fixed folder.
TEST(InstallerMode, RunsTheInstallerWithThePackageAndReturnsItsExitCode) {
  TemporaryTree tree;
  fs::path record = tree.path / "arguments";
  struct Case {
    std::vector<std::string> helperArguments;
    std::string ending;  // the stand-in's last line
    int status;
    std::vector<std::string> recorded;
    const char* why;
  } cases[] = {
      {{"suite.pkg"}, "exit 0", 0, {"-package", "suite.pkg", "-target", "/"}, "success"},
      {{"suite.pkg"}, "exit 3", 3, {"-package", "suite.pkg", "-target", "/"}, "a failed install reports failure"},
      {{"suite.pkg"}, "kill -KILL $$", 128 + SIGKILL, {"-package", "suite.pkg", "-target", "/"}, "killed"},
      {{""}, "exit 0", 0, {"-package", "", "-target", "/"}, "an empty path still selects installer mode"},
      {{"first.pkg", "second"}, "exit 0", 0, {"-package", "first.pkg", "-target", "/"}, "only the first"},
      {{"-x $(id) 'q\"*"}, "exit 0", 0, {"-package", "-x $(id) 'q\"*", "-target", "/"}, "passed verbatim"},
      {{"--help"}, "exit 0", 0, {"-package", "--help", "-target", "/"}, "no options: every word is a package"},
  };
  std::string savedPath = getenv("PATH");
  setenv("PATH", (tree.path.string() + ":" + savedPath).c_str(), 1);
  for (const Case& c : cases) {
    WriteFile(tree.path / "installer",
              "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record.string() + "\"\n" +
                  c.ending + "\n");
    fs::permissions(tree.path / "installer", fs::perms::owner_all);
    std::vector<std::string> arguments = {SHIPPED_HELPER_PATH};
    arguments.insert(arguments.end(), c.helperArguments.begin(), c.helperArguments.end());

    ProgramRun run = RunProgram(arguments, tree.path);

    EXPECT_EQ(run.status, c.status) << c.why;
    EXPECT_EQ(Lines(ReadFile(record)), c.recorded) << c.why;
  }
  setenv("PATH", savedPath.c_str(), 1);
}

// Not found and found but not executable: the shell's status 127 and one line
// saying why; an installer that itself exits 127 is reported as it ran.
TEST(InstallerMode, AnInstallerThatCannotBeStartedGives127AndOneLine) {
  TemporaryTree tree;
  struct Case {
    const char* installer;  // contents of the stand-in, or null for none
    fs::perms mode;
    size_t errorLines;
    const char* why;
  } cases[] = {
      {nullptr, fs::perms::none, 1, "no installer on the command search path"},
      {"#!/bin/sh\nexit 0\n", fs::perms::owner_read, 1, "an installer that may not be run"},
      {"#!/bin/sh\nexit 127\n", fs::perms::owner_all, 0, "an installer that ran and reported 127"},
  };
  std::string savedPath = getenv("PATH");
  setenv("PATH", tree.path.c_str(), 1);  // nothing else: no installer of the machine is found
  for (const Case& c : cases) {
    fs::remove(tree.path / "installer");
    if (c.installer != nullptr) {
      WriteFile(tree.path / "installer", c.installer);
      fs::permissions(tree.path / "installer", c.mode);
    }

    ProgramRun run = RunProgram({SHIPPED_HELPER_PATH, "suite.pkg"}, tree.path);

    EXPECT_EQ(run.status, 127) << c.why;
    EXPECT_EQ(Lines(run.errors).size(), c.errorLines) << c.why << ": " << run.errors;
  }
  setenv("PATH", savedPath.c_str(), 1);
}

// Daemons often ignore SIGCHLD, and their children inherit that across exec:
// the helper must still get the installer's status to report it.
TEST(InstallerMode, ReportsTheInstallersExitCodeWhenStartedByAParentIgnoringChildSignals) {
  TemporaryTree tree;
  std::string savedPath = getenv("PATH");
  setenv("PATH", (tree.path.string() + ":" + savedPath).c_str(), 1);
  for (int code : {0, 3}) {
    WriteFile(tree.path / "installer", "#!/bin/sh\nexit " + std::to_string(code) + "\n");
    fs::permissions(tree.path / "installer", fs::perms::owner_all);

    ProgramRun run = RunProgram({"env", "--ignore-signal=CHLD", SHIPPED_HELPER_PATH, "suite.pkg"}, tree.path);

    EXPECT_EQ(run.status, code) << run.errors;
  }
  setenv("PATH", savedPath.c_str(), 1);
}

}  // namespace
