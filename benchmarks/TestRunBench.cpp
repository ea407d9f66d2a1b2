// The example immunity test (0.15 to 80 MHz in 1 % steps, forward-power leveling with current
// limiting, AM) run whole on the simulated bench with a virtual clock: the processor time the
// program spends per frequency step, and the instrument operations and bus exchanges per step
// against the fewest the leveling needs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>

#include "support/ExampleTestRun.h"
#include "testing/TestTable.h"

namespace brimtal {
namespace {

// A write to or a read from an instrument (not a timeout setting or a bus-wide control).
bool IsExchange(const bus::TranscriptEntry& entry) {
  return entry.operation == "SEND" || entry.operation == "RECEIVE";
}

// The program's drivers, counting the operations the run asks of them and the bus exchanges
// each kind of operation costs.
class CountingInstruments final : public RunInstruments {
 public:
  CountingInstruments(RunInstruments& inner, const bus::MemoryTranscript& transcript)
      : inner_(inner), transcript_(transcript) {}

  struct Cost {
    long calls = 0;
    long exchanges = 0;
  };
  const std::map<std::string, Cost>& Costs() const { return costs_; }
  long Calls() const {
    long total = 0;
    for (const auto& [op, cost] : costs_) total += cost.calls;
    return total;
  }
  double ExchangesPerCall(const std::string& op) const {
    const auto it = costs_.find(op);
    return it == costs_.end() || it->second.calls == 0
               ? 0.0
               : static_cast<double>(it->second.exchanges) / static_cast<double>(it->second.calls);
  }

  void AnnounceSetup(bus::BenchSetup setup) override { inner_.AnnounceSetup(setup); }
  bool GpibSendIfc() override {
    return Count("GpibSendIfc", [&] { return inner_.GpibSendIfc(); });
  }
  bool SigGenInit(double f, float l) override {
    return Count("SigGenInit", [&] { return inner_.SigGenInit(f, l); });
  }
  bool SigGenSetFreqLevel(double f, float l) override {
    return Count("SigGenSetFreqLevel", [&] { return inner_.SigGenSetFreqLevel(f, l); });
  }
  bool SigGenRfOn() override {
    return Count("SigGenRfOn", [&] { return inner_.SigGenRfOn(); });
  }
  bool SigGenRfOff() override {
    return Count("SigGenRfOff", [&] { return inner_.SigGenRfOff(); });
  }
  bool SigGenShutdown() override {
    return Count("SigGenShutdown", [&] { return inner_.SigGenShutdown(); });
  }
  bool SigGenSetAm(float a, float b, bool c) override {
    return Count("SigGenSetAm", [&] { return inner_.SigGenSetAm(a, b, c); });
  }
  bool SigGenSetFm(float a, float b) override {
    return Count("SigGenSetFm", [&] { return inner_.SigGenSetFm(a, b); });
  }
  bool SigGenSetPulse(float a, float b) override {
    return Count("SigGenSetPulse", [&] { return inner_.SigGenSetPulse(a, b); });
  }
  bool SigGenAmOn() override {
    return Count("SigGenAmOn", [&] { return inner_.SigGenAmOn(); });
  }
  bool SigGenFmOn() override {
    return Count("SigGenFmOn", [&] { return inner_.SigGenFmOn(); });
  }
  bool SigGenPulseOn() override {
    return Count("SigGenPulseOn", [&] { return inner_.SigGenPulseOn(); });
  }
  bool SigGenModOff() override {
    return Count("SigGenModOff", [&] { return inner_.SigGenModOff(); });
  }
  bool SigGenAmCapable() const override { return inner_.SigGenAmCapable(); }
  bool SigGenFmCapable() const override { return inner_.SigGenFmCapable(); }
  bool SigGenPulseCapable() const override { return inner_.SigGenPulseCapable(); }
  float SigGenMinLevel() const override { return inner_.SigGenMinLevel(); }
  float SigGenMaxLevel() const override { return inner_.SigGenMaxLevel(); }
  bool RfIsOn() const override { return inner_.RfIsOn(); }
  bool PmInit() override {
    return Count("PmInit", [&] { return inner_.PmInit(); });
  }
  bool PmSetFreq(double f) override {
    return Count("PmSetFreq", [&] { return inner_.PmSetFreq(f); });
  }
  double PmRead(int channel) override {
    return Count("PmRead", [&] { return inner_.PmRead(channel); });
  }
  bool PmShutdown() override {
    return Count("PmShutdown", [&] { return inner_.PmShutdown(); });
  }
  std::int16_t PmAddress() const override { return inner_.PmAddress(); }
  bool MeterInit() override {
    return Count("MeterInit", [&] { return inner_.MeterInit(); });
  }
  bool MeterSetFreq(double f) override {
    return Count("MeterSetFreq", [&] { return inner_.MeterSetFreq(f); });
  }
  bool MeterSetLevel(double l) override {
    return Count("MeterSetLevel", [&] { return inner_.MeterSetLevel(l); });
  }
  bool MeterTrigger() override {
    return Count("MeterTrigger", [&] { return inner_.MeterTrigger(); });
  }
  double MeterRead(int mode, double settle) override {
    return Count("MeterRead", [&] { return inner_.MeterRead(mode, settle); });
  }
  bool MeterShutdown() override {
    return Count("MeterShutdown", [&] { return inner_.MeterShutdown(); });
  }
  std::int16_t MeterAddress() const override { return inner_.MeterAddress(); }
  float MeterSettlingTime() const override { return inner_.MeterSettlingTime(); }
  bool IfiInit(std::int32_t mode, double b) override {
    return Count("IfiInit", [&] { return inner_.IfiInit(mode, b); });
  }
  bool IfiSetBand(double f) override {
    return Count("IfiSetBand", [&] { return inner_.IfiSetBand(f); });
  }
  bool IfiReadPower(float& a, float& b) override {
    return Count("IfiReadPower", [&] { return inner_.IfiReadPower(a, b); });
  }
  bool IfiReset() override {
    return Count("IfiReset", [&] { return inner_.IfiReset(); });
  }

 private:
  template <typename F>
  auto Count(const char* op, F call) -> decltype(call()) {
    const std::size_t before = transcript_.Entries().size();
    auto result = call();
    Cost& cost = costs_[op];
    ++cost.calls;
    const auto& entries = transcript_.Entries();
    for (std::size_t i = before; i < entries.size(); ++i) {
      if (IsExchange(entries[i])) ++cost.exchanges;
    }
    return result;
  }

  RunInstruments& inner_;
  const bus::MemoryTranscript& transcript_;
  std::map<std::string, Cost> costs_;
};

// The fewest operations a step of the example needs: the set-up at the frequency (power meter
// and meter tuned, the meter's expected level, the band, the generator at its start, RF on), a
// first forward reading, then the passes that climb from the start, InitLevelOffset plus the
// 1 % frequency step's 20 log10(1.01) below the target, in increments of MaxLevelInc until
// just above it, each a feedback reading, a raise, the meter's start and a forward reading;
// and the feedback at the level reached.
std::map<std::string, int> MinimumStep(const TestDefinition& def) {
  const double start = -def.InitLevelOffset + 20 * std::log10(1 + def.LogStepPct / 100);
  const int passes = static_cast<int>(std::floor(start / MaxIncrementDb(def))) + 1;
  return {{"PmSetFreq", 1},
          {"MeterSetFreq", 1},
          {"MeterSetLevel", 1},
          {"IfiSetBand", 1},
          {"SigGenSetFreqLevel", 1 + passes},
          {"SigGenRfOn", 1},
          {"PmRead", 1 + passes},
          {"MeterRead", passes + 1},
          {"MeterTrigger", passes}};
}

// One iteration is the whole run; the counters give the processor time of one step and the
// operations and bus exchanges per step, measured and at the minimum.
void BM_ExampleTestRun(benchmark::State& state) {
  const TestDefinition def = test::ExampleTestDefinition();
  double steps = 0;
  double calls = 0;
  double exchanges = 0;
  double minCalls = 0;
  double minExchanges = 0;
  double testHours = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto rig = std::make_unique<test::BenchRunRig>();
    CountingInstruments counting(*rig->instruments, rig->transcript);
    test::QuietTestDisplay display;
    TestRun run(RunEnvironment{rig->host, rig->clock, rig->delay, rig->speaker, rig->halt,
                               rig->active, counting, rig->equip->Config(), nullptr, nullptr},
                def, display);
    if (!run.Prepare()) {
      state.SkipWithError("the example test did not prepare");
      return;
    }
    rig->host.QueueAnswer(MsgAnswer::No);
    rig->transcript.Clear();
    state.ResumeTiming();
    const RunOutcome outcome = run.RunCdiTest();
    state.PauseTiming();
    if (outcome != RunOutcome::Complete) {
      state.SkipWithError("the example test did not complete");
      return;
    }
    steps = static_cast<double>(run.Table().size());
    calls = static_cast<double>(counting.Calls());
    exchanges = 0;
    for (const auto& entry : rig->transcript.Entries()) {
      if (IsExchange(entry)) ++exchanges;
    }
    minCalls = 0;
    minExchanges = 0;
    for (const auto& [op, count] : MinimumStep(def)) {
      minCalls += count;
      minExchanges += count * counting.ExchangesPerCall(op);
    }
    testHours = static_cast<double>(rig->clock.TickMs()) / 3.6e6;
    rig.reset();
    state.ResumeTiming();
  }
  state.counters["steps"] = steps;
  state.counters["time_per_step"] = benchmark::Counter(
      steps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["ops_per_step"] = calls / steps;
  state.counters["min_ops_per_step"] = minCalls;
  state.counters["bus_per_step"] = exchanges / steps;
  state.counters["min_bus_per_step"] = minExchanges;
  state.counters["test_hours"] = testHours;
}
BENCHMARK(BM_ExampleTestRun)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace brimtal
