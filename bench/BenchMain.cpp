/*
 * Splices the program's leading flags into the command line, then runs its hooks around one
 * benchmark run.
 */
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  BenchProgram program = BenchProgramOf();
  std::vector<char*> arguments(argv, argv + argc);
  // Inserting backwards at index 1 keeps the order: {A, B} puts in B, then A, giving name, A, B,
  // user flags.
  for (auto flag = program.leadingFlags.rbegin(); flag != program.leadingFlags.rend(); ++flag)
    arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), flag->data());
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);  // argv's own terminator
  benchmark::Initialize(&count, arguments.data());
  // Initialize took out the flags it knows and lowered count.
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  if (!program.setUp()) return 1;
  benchmark::RunSpecifiedBenchmarks(program.reporter);
  program.printRatios();
  program.tearDown();
  benchmark::Shutdown();
  return 0;
}
