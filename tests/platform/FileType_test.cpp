// The in-process type report must decide "executable" exactly as `file -b`
// does, over a corpus of the kinds of files an update holds.
#include "platform/FileType.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "tests/install/merge/Samples.h"
#include "tests/install/merge/TreeFixture.h"

// Writes sample files, describes each with the installed `file` tool and with the in-process
// report, and compares the yes-or-no answer drawn from the two texts, whose wording may differ. A
// fixed expectation per sample guards against both being wrong together. Further tests take real
// programs and a folder, ready-made report texts and an invalid descriptor. The tool runs as a
// child process whose output comes back through a pipe, which needs the environment declared here.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using merge_test::ScratchFolder;
using merge_test::WriteBytes;

// What `file -b path` prints, without the line break; empty if it cannot run.
std::string FileToolReport(const fs::path& path) {
  int pipeEnds[2];
  // Close-on-exec keeps both pipe ends out of the new program. Its standard output stays open,
  // because the copy made by dup2 does not inherit the flag.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  std::string pathText = path.string();
  char tool[] = "file", brief[] = "-b";
  char* arguments[] = {tool, brief, pathText.data(), nullptr};
  pid_t pid = -1;
  const int started = posix_spawnp(&pid, "file", &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end before reading, or the loop below would never see the
  // end of the output.
  close(pipeEnds[1]);
  std::string report;
  char buffer[512];
  // Reads only if the child started, and stops at end of file or on an error.
  for (ssize_t n; started == 0 && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeEnds[0]);
  // Waits only after the pipe is read to its end, since a child blocked on a full pipe would never
  // exit. The wait also keeps it from staying a zombie.
  if (started == 0) waitpid(pid, nullptr, 0);
  while (!report.empty() && report.back() == '\n') report.pop_back();
  return report;
}

std::string InProcessReport(const fs::path& path) {
  // Without O_NONBLOCK, opening a FIFO could hang.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::string report;
  EXPECT_TRUE(descriptor >= 0 && DescribeFileType(descriptor, &report)) << path;
  if (descriptor >= 0) close(descriptor);
  return report;
}

// The C++ standard fixes this generator's sequence, so one seed gives the same bytes in each run
// and a failure can be repeated.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

struct Sample {
  const char* name;
  std::string bytes;
  bool executable;  // what the decision must be (also held against `file -b`)
};

std::vector<Sample> Corpus() {
  // The explicit length 16 is needed because the bytes contain zeros, which would end a plain
  // literal. With the 1008 zeros the sample has 1024 bytes.
  const std::string machO64 = std::string("\xCF\xFA\xED\xFE\x07\x00\x00\x01\x03\x00\x00\x00\x02\x00\x00\x00", 16) +
                              std::string(1008, '\0');
  // Several texts contain the words executable or directory, so a decision that looked at content
  // instead of type would fail. Where a literal is split before an `e`, the split ends the hex
  // escape, which would otherwise take the letter as a further digit.
  return {
      {"elf-executable", merge_test::ElfSample(2), true},
      {"elf-shared-object", merge_test::ElfSample(3), false},
      {"macho-executable", machO64, true},
      {"dos-executable", "MZ" + std::string(1022, '\0'), true},
      {"sh-script", "#!/bin/sh\necho hello\n", true},
      {"bash-script-space", "#! /bin/bash\nset -e\n", true},
      {"env-python-script", "#!/usr/bin/env python3\nprint('hi')\n", true},
      {"perl-script-crlf", "#!/usr/bin/perl\r\nprint 1;\r\n", true},
      {"script-no-newline", "#!/bin/sh", true},
      // Scripts behind a byte-order mark are recognised only once decoded.
      {"utf8-bom-script", "\xEF\xBB\xBF#!/bin/sh\necho hello\n", true},
      {"utf16le-bom-script", std::string("\xFF\xFE#\0!\0/\0b\0i\0n\0/\0s\0h\0\n\0", 20), true},
      {"ascii-text", "Plain notes about the executable and its directory.\n", false},
      {"utf8-text", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, \xE6\x97\xA5\xE6\x9C\xAC\n", false},
      {"latin1-text", "Gr\xFC\xDF" "e aus K\xF6ln\n", false},
      {"utf16le-bom-text", std::string("\xFF\xFEh\0i\0\n\0", 8), false},
      {"utf16be-text", std::string("\xFE\xFF\0h\0i\0\n", 8), false},
      {"json", "{\"executable\": true, \"directory\": \"/bin\"}\n", false},
      {"csv", "name,kind\nrun,executable\nbin,directory\n", false},
      {"random-binary", RandomBytes(2048, 7), false},
      {"zeros", std::string(4096, '\0'), false},
      {"gzip-header", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10) + RandomBytes(200, 3), false},
      {"png-header", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + std::string(100, '\0'), false},
      {"empty", "", false},
  };
}

TEST(FileTypeTest, ExecutableDecisionMatchesTheFileTool) {
  ScratchFolder scratch;
  // The running test program surely exists, so an empty report means that the tool could not be
  // run.
  if (FileToolReport("/proc/self/exe").empty()) GTEST_SKIP() << "the file tool is not installed";
  for (const Sample& sample : Corpus()) {
    SCOPED_TRACE(sample.name);
    const fs::path path = scratch / sample.name;
    WriteBytes(path, sample.bytes);
    const std::string tool = FileToolReport(path);
    const std::string ours = InProcessReport(path);
    EXPECT_EQ(IsExecutableTypeReport(ours), IsExecutableTypeReport(tool)) << "ours: " << ours << "\nfile: " << tool;
    EXPECT_EQ(IsExecutableTypeReport(ours), sample.executable) << ours;
  }
}

TEST(FileTypeTest, FoldersAndRealProgramsAreExecutable) {
  ScratchFolder scratch;
  // The folder counts as well, and opening /bin/sh follows a link to the shell behind it.
  const fs::path objects[] = {scratch.path(), "/proc/self/exe", "/bin/sh"};
  for (const fs::path& object : objects) {
    SCOPED_TRACE(object);
    const int descriptor = open(object.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    std::string report;
    EXPECT_TRUE(DescribeFileType(descriptor, &report));
    close(descriptor);
    EXPECT_TRUE(IsExecutableTypeReport(report)) << report;
  }
}

TEST(FileTypeTest, OnlyTheReportIsTested) {
  struct Case {
    const char* report;
    bool executable;
  };
  const Case cases[] = {
      {"ELF 64-bit LSB pie executable, x86-64", true},
      {"POSIX shell script, ASCII text executable", true},
      {"directory", true},
      {"ASCII text", false},
      {"Executable", false},  // case-sensitive, as the tool's words are
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsExecutableTypeReport(c.report), c.executable) << c.report;
}

TEST(FileTypeTest, UnreadableDescriptorGivesNoReport) {
  // Starts with text in it, to show that a failed call clears the old report.
  std::string report = "stale";
  EXPECT_FALSE(DescribeFileType(-1, &report));
  EXPECT_TRUE(report.empty());
}

}  // namespace
