// A console reporter that also keeps, for each benchmark, the real time per
// iteration of its fastest repetition, so that a program can print ratios
// against its peers after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class FastestRunReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // The fastest repetition: the machine's noise only ever adds.
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      auto [entry, inserted] = times_.emplace(run.run_name.function_name, run.GetAdjustedRealTime());
      if (!inserted) entry->second = std::min(entry->second, run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The time per iteration, in the benchmark's own unit; 0 when it did not run.
  double TimeOf(const std::string& name) const {
    const auto found = times_.find(name);
    return found == times_.end() ? 0 : found->second;
  }

 private:
  std::map<std::string, double> times_;  // by the name the benchmark was registered under
};
