// A night-long immunity test: 20,000 linear steps from 0.15 to 80 MHz of the example test on the
// simulated bench, virtual time. It measures whether the program slows down or grows as the run
// goes on: the processor time per step over the first and the last 2,000 steps, and the
// resident memory after the first 2,000 steps and at the end, against what the rows kept for
// the run data need.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "support/ExampleTestRun.h"

namespace brimtal {
namespace {

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Resident memory now, kB.
double ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

constexpr int kSteps = 20000;
constexpr int kWindow = 2000;

// Notes time and memory at the window's ends; keeps the test rig's own transcript short, since
// that belongs to the test, not to the program.
struct MeasuringDisplay final : TestRunDisplay {
  explicit MeasuringDisplay(bus::MemoryTranscript& t) : transcript(t) {}
  bus::MemoryTranscript& transcript;
  double firstStart = 0, firstEnd = 0, lastStart = 0, lastEnd = 0;
  double memoryAfterFirst = 0, memoryAtEnd = 0;
  int lastStep = 0;
  void Countdown(double) override {}
  void ShowStatus(const std::string&) override {}
  void CurrentStepNumber(int step, int steps) override {
    if (step == lastStep) return;
    lastStep = step;
    transcript.Clear();
    if (step == 1) firstStart = ProcessSeconds();
    if (step == kWindow + 1) {
      firstEnd = ProcessSeconds();
      memoryAfterFirst = ResidentKb();
    }
    if (step == steps - kWindow + 1) lastStart = ProcessSeconds();
  }
  void ShowPresentStep(const PresentStep&) override {}
  void RowsChanged(const RunData&, int) override {}
  void ShowTimes(double, double) override {}
  void RunStateChanged(TestRunState state) override {
    if (state == TestRunState::Ending && lastEnd == 0) {
      lastEnd = ProcessSeconds();
      memoryAtEnd = ResidentKb();
    }
  }
  void ShowManual(const ManualState&) override {}
};

void BM_LongTestRun(benchmark::State& state) {
  TestDefinition def = test::ExampleTestDefinition();
  def.SweepType = kSweepLinear;
  def.LinStepMHz = (def.StopFreq - def.StartFreq) / (kSteps - 1);
  for (auto _ : state) {
    state.PauseTiming();
    test::BenchRunRig rig;
    MeasuringDisplay display(rig.transcript);
    auto run = test::MakeBenchTestRun(rig, def, display);
    if (!run->Prepare() || static_cast<int>(run->Table().size()) < kSteps) {
      state.SkipWithError("the long test did not prepare");
      return;
    }
    rig.host.QueueAnswer(MsgAnswer::No);
    state.ResumeTiming();
    const RunOutcome outcome = run->RunCdiTest();
    state.PauseTiming();
    if (outcome != RunOutcome::Complete) {
      state.SkipWithError("the long test did not complete");
      return;
    }
    const double rows = static_cast<double>(run->Rows().size());
    state.counters["steps"] = rows;
    state.counters["us_per_step_first_2000"] =
        (display.firstEnd - display.firstStart) * 1e6 / kWindow;
    state.counters["us_per_step_last_2000"] = (display.lastEnd - display.lastStart) * 1e6 / kWindow;
    state.counters["rss_after_2000_kB"] = display.memoryAfterFirst;
    state.counters["rss_at_end_kB"] = display.memoryAtEnd;
    state.counters["growth_bytes_per_step"] =
        (display.memoryAtEnd - display.memoryAfterFirst) * 1024.0 / (rows - kWindow);
    state.counters["row_bytes"] = static_cast<double>(sizeof(RunRow));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LongTestRun)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace brimtal
