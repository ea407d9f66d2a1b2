// The example immunity test on the simulated bench with the program's own drivers, checked
// against the bench's physics rather than its readings: the open-circuit test voltage of the
// coupling device stays within 0.5 dB of the calibrated test level (or below it where the
// current limit cuts in) and the current induced in the EUT never rises more than 0.5 dB above
// the limit. The calibrated test level is the voltage the calibration's generator level gave in
// its fixture: the calibration accepts a level up to 0.5 dB above the nominal 10 V and records
// the middle of that window, and the program's 15.5 dB for the fixture is 0.1 dB short of the
// bench's, so it lies about 0.35 dB above 140 dBuV.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "calibration/clsCalFile.h"
#include "factors/Conversions.h"
#include "sim/ChainModel.h"
#include "support/ExampleTestRun.h"

namespace brimtal {
namespace {

// Remembers the activity shown, so that the truth can be sampled during the final dwell.
struct StatusDisplay final : TestRunDisplay {
  std::string status;
  void Countdown(double) override {}
  void ShowStatus(const std::string& text) override { status = text; }
  void CurrentStepNumber(int, int) override {}
  void ShowPresentStep(const PresentStep&) override {}
  void RowsChanged(const RunData&, int) override {}
  void ShowTimes(double, double) override {}
  void RunStateChanged(TestRunState) override {}
  void ShowManual(const ManualState&) override {}
};

struct Truth {
  double testVoltageDbuv = 0;
  double inducedDbua = 0;
  double levelDbuv = 0;
  double limitDbua = 0;
};

// The test voltage the calibration's generator level gave in the calibration fixture, as the
// bench's model has it.
double CalibratedVoltage(clsCalFile& cal, double f) {
  sim::GeneratorOutput out;
  out.freqMhz = f;
  out.carrierDbm = cal.GetSigGen(f);
  sim::AmplifierPath path;
  path.operating = true;
  return sim::ChainModel::Compute(out, path, bus::BenchSetup::CalibrationFixture).testVoltageDbuv;
}

constexpr double kWithinDb = 0.5;

TEST(TestRunBench, ExampleTestHoldsTheTestLevelAndTheCurrentLimit) {
  test::BenchRunRig rig;
  StatusDisplay display;
  const TestDefinition def = test::ExampleTestDefinition();
  clsCalFile cal(rig.host);
  ASSERT_TRUE(cal.LoadFile(def.CalInfoFile));
  const double ohmsDb = AmplitudeToDb(def.CircuitImpedance);
  auto run = test::MakeBenchTestRun(rig, def, display);
  ASSERT_TRUE(run->Prepare());

  // The bench's own values at every turn of the event loop, whatever the run is doing.
  Truth worst{-1e9, -1e9, 0, 0};
  std::map<int, Truth> atDwell;
  rig.host.OnDoEvents([&] {
    const sim::ChainSignals s = rig.Bench().Signals();
    if (s.testVoltageDbuv <= sim::kNoSignalDbm) return;
    const double f = rig.Bench().SigGen().FreqHz() / 1e6;
    Truth t;
    t.testVoltageDbuv = s.testVoltageDbuv;
    t.inducedDbua = s.inducedCurrentDbua;
    t.levelDbuv = CalibratedVoltage(cal, f);
    t.limitDbua = cal.GetTestLevel(f) - ohmsDb + def.LimitMargin;
    worst.testVoltageDbuv = std::max(worst.testVoltageDbuv, t.testVoltageDbuv - t.levelDbuv);
    worst.inducedDbua = std::max(worst.inducedDbua, t.inducedDbua - t.limitDbua);
    if (display.status == "Finishing Final Dwell...") atDwell[run->CurrentStep()] = t;
  });
  rig.host.QueueAnswer(MsgAnswer::No);
  ASSERT_EQ(run->RunCdiTest(), RunOutcome::Complete)
      << ::testing::PrintToString(rig.host.MessageTexts());
  EXPECT_EQ(rig.host.MessageTexts(),
            (std::vector<std::string>{"Move sensor to low freq coupler",
                                      "Would you like to save the testrun data?"}));
  EXPECT_FALSE(rig.Bench().SigGen().RfOn());

  const RunData& rows = run->Rows();
  const std::size_t steps = run->Table().size();
  ASSERT_EQ(rows.size(), steps);
  ASSERT_EQ(atDwell.size(), steps);
  int limited = 0;
  double mostBelow = 0;
  double mostAboveNominal = -1e9;
  for (std::size_t k = 0; k < steps; ++k) {
    const RunRow& row = rows[k];
    const Truth& t = atDwell[static_cast<int>(k) + 1];
    SCOPED_TRACE(row.Freq);
    ASSERT_TRUE(row.FwdPower && row.Induced && row.SigGen);
    EXPECT_LE(t.inducedDbua, t.limitDbua + kWithinDb);
    EXPECT_LE(t.testVoltageDbuv, t.levelDbuv + kWithinDb);
    if (row.InducedMark == kReachedMark) {
      ++limited;
      // Held at the limit, so the voltage is lower than the test level.
      EXPECT_GE(t.inducedDbua, t.limitDbua - kWithinDb);
    } else {
      EXPECT_EQ(row.PowerMark, kReachedMark);
      EXPECT_GE(t.testVoltageDbuv, t.levelDbuv - kWithinDb);
      mostBelow = std::min(mostBelow, t.testVoltageDbuv - t.levelDbuv);
    }
    mostAboveNominal = std::max(mostAboveNominal, t.testVoltageDbuv - cal.GetTestLevel(row.Freq));
  }
  // The EUT loop's resonances bring the limit into play at some frequencies, not at all.
  EXPECT_GT(limited, 0);
  EXPECT_LT(limited, static_cast<int>(steps) / 2);
  EXPECT_LE(worst.testVoltageDbuv, kWithinDb);
  EXPECT_LE(worst.inducedDbua, kWithinDb);
  std::printf(
      "%zu steps, %d limited by the current; test voltage at most %.2f dB above and %.2f "
      "dB below the calibrated level (%.2f dB above the nominal level at the dwell); "
      "current at most %.2f dB above the limit; %.1f h of test time\n",
      steps, limited, worst.testVoltageDbuv, -mostBelow, mostAboveNominal, worst.inducedDbua,
      static_cast<double>(rig.clock.TickMs()) / 3.6e6);
}

// A test without modulation runs on the real generator driver: the driver's modulation off
// after the initialisation has nothing to switch off, which is no failure.
TEST(TestRunBench, AnUnmodulatedTestRunsOnTheRealDrivers) {
  test::BenchRunRig rig;
  test::QuietTestDisplay display;
  TestDefinition def = test::ExampleTestDefinition();
  def.StartFreq = 9;
  def.StopFreq = 9.5;
  def.LogStepPct = 3;
  def.ModType = kModNone;
  const auto run = test::MakeBenchTestRun(rig, def, display);
  ASSERT_TRUE(run->Prepare());
  rig.host.QueueAnswer(MsgAnswer::No);  // the save question
  EXPECT_EQ(run->RunCdiTest(), RunOutcome::Complete)
      << ::testing::PrintToString(rig.host.MessageTexts());
  EXPECT_EQ(run->Rows().size(), 3u);
  EXPECT_FALSE(rig.Bench().SigGen().RfOn());
}

}  // namespace
}  // namespace brimtal
