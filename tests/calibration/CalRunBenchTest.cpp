// A whole calibration of the example set-up on the simulated bench with the program's own
// drivers: it converges at every frequency, what it records agrees with the bench's physics,
// its files read back, and the example calibration of the bench is what such a run gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "calibration/CalRun.h"
#include "calibration/clsCalFile.h"
#include "factors/Conversions.h"
#include "sim/ChainModel.h"
#include "support/BenchRunRig.h"
#include "support/QuietDisplays.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

// The example set-up: IEC 61000-4-6 with a 150 ohm CDN, 0.15 to 80 MHz in 1 % steps, 10 V.
CalSetupRecord ExampleSetup() {
  CalSetupRecord setup;
  setup.StartFreq = 0.15;
  setup.StopFreq = 80;
  setup.StepType = kStepLog;
  setup.LogStepPct = 1;
  setup.LimitType = 0;
  setup.CalLevel = 10;
  setup.MaxLevel = 0;
  setup.MaxStep = 3;
  setup.InitLevel = -40;
  setup.RecordFwdPwr = 1;
  setup.RecordRevPwr = 1;
  setup.FinalDwell = 0.5;
  setup.CouplingMethod = 0;
  setup.SetupDescription = "IEC 61000-4-6 level 3, 150 ohm CDN";
  setup.AmpUsed = "Simulated amplifier pair, 50 dB";
  setup.DeviceDescription = "150 ohm CDN in its calibration fixture";
  return setup;
}

TEST(CalRunBench, FullCalibrationConvergesEverywhereAndReadsBack) {
  test::BenchRunRig rig;
  test::TempDir dir;
  test::QuietCalDisplay display;
  CalRun run(RunEnvironment{rig.host, rig.clock, rig.delay, rig.speaker, rig.halt, rig.active,
                            *rig.instruments, rig.equip->Config(),
                            [&dir](SettingsDirectory) { return dir.Path().string(); }, nullptr},
             ExampleSetup(), display);
  ASSERT_TRUE(run.Prepare());
  rig.host.QueueAnswer(MsgAnswer::Yes);
  rig.host.QueueFile(dir.File("cdn.cal"));
  ASSERT_EQ(run.Run(), RunOutcome::Complete) << ::testing::PrintToString(rig.host.MessageTexts());
  ASSERT_EQ(run.Rows().size(), run.Frequencies().size());
  // One message: where the power sensor goes; then the save question.
  EXPECT_EQ(rig.host.MessageTexts(),
            (std::vector<std::string>{"Move sensor to low freq coupler",
                                      "Would you like to save the calibration data?"}));

  const std::vector<int>& passes = run.SearchPasses();
  const double mean =
      std::accumulate(passes.begin(), passes.end(), 0.0) / static_cast<double>(passes.size());
  const int most = *std::max_element(passes.begin(), passes.end());
  std::printf("level search passes per frequency: mean %.2f, maximum %d, %zu frequencies\n", mean,
              most, passes.size());
  EXPECT_LT(most, CalRun::kMaxSearchPasses);

  // The recorded generator level puts the fixture's open-circuit voltage at the target: the
  // bench's own model says so, without any measurement noise.
  for (const CalPoint& row : run.Rows()) {
    SCOPED_TRACE(row.F);
    sim::GeneratorOutput out;
    out.freqMhz = row.F;
    out.carrierDbm = row.S;
    sim::AmplifierPath path;
    path.operating = true;
    path.lowMhz = 0.01;
    path.highMhz = 1000;
    const sim::ChainSignals truth =
        sim::ChainModel::Compute(out, path, bus::BenchSetup::CalibrationFixture);
    // The row's level is where the search aims, the middle of its 0.5 dB window, seen through
    // the program's 15.5 dB for the 150 ohm fixture where the bench's adapter loses 15.6 dB.
    const double fixtureError = sim::ChainModel::kFixtureLossDb - CouplingFactorDb(ExampleSetup());
    EXPECT_NEAR(truth.testVoltageDbuv, row.L + 0.25 + fixtureError, 0.2);
    EXPECT_NEAR(truth.forwardDbm, row.W, 0.3);
    // The reverse port also sees the forward wave through the coupler's finite directivity:
    // the recorded reverse power is the port reading corrected by the coupling factor.
    EXPECT_NEAR(truth.reversePortDbm + sim::ChainModel::ReverseCouplingDb(row.F), row.R, 0.3);
  }

  clsCalFile cal(rig.host);
  ASSERT_TRUE(cal.LoadFile(dir.File("cdn.bminfo")));
  EXPECT_EQ(cal.GetStartFreq(), 0.15);
  EXPECT_EQ(cal.GetStopFreq(), 80);
  EXPECT_EQ(cal.GetNumSteps() + 1, static_cast<int>(run.Rows().size()));

  // The example calibration of the bench is such a run (seed 1); BRIMTAL_WRITE_EXAMPLES=1
  // writes it anew.
  const std::string example = test::ExampleFile("bench/iec61000-4-6-cdn.cal");
  if (std::getenv("BRIMTAL_WRITE_EXAMPLES") != nullptr) {
    ASSERT_TRUE(run.SaveCal(example));
  }
  clsCalFile shipped(rig.host);
  ASSERT_TRUE(shipped.LoadFile(test::ExampleFile("bench/iec61000-4-6-cdn.bminfo")));
  for (const CalPoint& row : run.Rows()) {
    EXPECT_NEAR(shipped.GetSigGen(row.F), row.S, 0.05) << row.F;
  }
}

}  // namespace
}  // namespace brimtal
