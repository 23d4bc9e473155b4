// The one main of the benchmark programs (bench/BenchMain.cpp). It reads the
// command line (an unknown flag ends the program with 1), sets the program
// up, runs every registered benchmark through the program's reporter, prints
// the program's ratios and tears it down. A program defines
// BenchProgramOf() instead of a main.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench/FastestRunReporter.h"

struct BenchProgram {
  // The program's reporter; it must live until the program ends.
  FastestRunReporter* reporter = nullptr;
  // Builds what the benchmarks need and registers those made at run time,
  // once the command line is read; false ends the program with 1.
  std::function<bool()> setUp = [] { return true; };
  // Prints the ratios against the peers, after the run.
  std::function<void()> printRatios = [] {};
  // Releases what setUp built.
  std::function<void()> tearDown = [] {};
  // Flags read before the command line's own, which still win.
  std::vector<std::string> leadingFlags;
};

BenchProgram BenchProgramOf();
