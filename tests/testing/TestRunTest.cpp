// The test run on scripted instruments: preparation, initialisation and shutdown, every branch
// of the leveling at one frequency with its marks and limits, the safety of every stop (RF off
// before each message, never above a target or a limit), the times, the log and the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "testing/TestRunRig.h"

namespace brimtal {
namespace {

using test::kCalFwd;
using test::kCalLevel;
using test::kCalSg;
using test::ScriptedInstruments;
using test::TestRunRig;

// Tolerance in dB for comparisons against values the run computes in float; 1e-3 dB absorbs
// rounding in the dB sums without hiding a 0.1 dB step.
constexpr double kEps = 1e-3;

// Switches the definition to leveling on power. The default forward-power mode is used by most
// tests; net-power tests pass kCalDataNetPwr instead.
void PowerMode(TestRunRig& rig, std::int32_t calDataUsed = kCalDataFwdPwr) {
  rig.def.CalDataUsed = calDataUsed;
}
// Current limiting needs both flags: the limit is read through the monitor probe. It also needs a
// nonzero CircuitImpedance (see the refusal case below), which the rig's 150 ohms supplies.
void Limiting(TestRunRig& rig) {
  rig.def.UseMonitorProbe = true;
  rig.def.LimitCurrent = true;
}

// ---- preparation ----

TEST(TestRunPrepare, RefusesWhatCannotBeTestedWithItsMessage) {
  // Each case pairs a change to a fresh rig with the last message Prepare must show.
  struct Case {
    const char* name;
    std::function<void(TestRunRig&)> arrange;
    std::string message;
  };
  const Case cases[] = {
      {"no frequencies", [](TestRunRig& r) { r.def.SweepOn = false; },
       "Error, no frequencies to test? Check setup."},
      {"more steps than step numbers hold",
       [](TestRunRig& r) {
         // From 1 to 10 MHz in 0.0001 MHz steps is 90001 frequencies, more than the 32767 a step
         // number can count.
         r.def.LinStepMHz = 0.0001;
         r.def.StopFreq = 10;
       },
       "Error, more than 32767 frequencies to test. Check setup."},
      {"frequencies beyond the calibration", [](TestRunRig& r) { r.def.StopFreq = 11; },
       "Test frequencies 1 - 11 MHz are not all inside the calibration, 1 - 10 MHz.\r\nCheck "
       "setup."},
      {"current limit without an impedance",
       [](TestRunRig& r) {
         Limiting(r);
         r.def.CircuitImpedance = 0;
       },
       "The induced current cannot be limited without a circuit impedance.\r\nCheck setup."},
      {"missing cable loss file",
       [](TestRunRig& r) {
         r.def.UseMonitorProbe = true;
         r.equipment.CableLossFile = r.dir.File("none.los");
       },
       "Error loading cable loss file."},
      {"probe file not covering the table",
       [](TestRunRig& r) {
         // The probe file covers only 1 to 3.9 MHz, while the table runs from 1 to 4 MHz.
         r.def.UseMonitorProbe = true;
         test::WriteFileBytes(r.dir.File("probe.prb"), "1, 10\r\n3.9, 10\r\n");
       },
       "Probe factor file does not cover frequency range"},
      {"forward port file not covering the table",
       [](TestRunRig& r) { test::WriteFileBytes(r.dir.File("fwd.fac"), "2, 40\r\n9, 40\r\n"); },
       "Forward port file does not cover frequency range"},
      {"missing reverse port file",
       [](TestRunRig& r) { r.equipment.RevPortFile = r.dir.File("none.fac"); },
       "Error loading reverse coupling port file"},
      {"power leveling without a forward port file",
       [](TestRunRig& r) {
         PowerMode(r);
         r.equipment.FwdPortFile.clear();
       },
       "No forward coupler port file has been selected"},
  };
  // A new rig per case, so no file, flag or queued answer leaks from one case into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRunRig rig;
    c.arrange(rig);
    TestRun& run = rig.Make();
    // After a refused Prepare, RunCdiTest must fail at once and touch no instrument, not even
    // GPIB.
    EXPECT_FALSE(run.Prepare());
    // A file that cannot be read has its reader's message first.
    ASSERT_FALSE(rig.host.MessageTexts().empty());
    EXPECT_EQ(rig.host.MessageTexts().back(), c.message);
    EXPECT_EQ(run.RunCdiTest(), RunOutcome::Failed);
    EXPECT_TRUE(rig.inst.Calls().empty());
  }
}

// Without the calibration info file, Prepare stops with a single message from the file reader,
// titled "Error".
TEST(TestRunPrepare, AMissingCalibrationFailsWithTheReadersMessage) {
  TestRunRig rig;
  rig.def.CalInfoFile = rig.dir.File("none.bminfo");
  EXPECT_FALSE(rig.Make().Prepare());
  ASSERT_EQ(rig.host.Messages().size(), 1u);
  EXPECT_EQ(rig.host.Messages()[0].title, "Error");
}

// With the default sweep of 1 to 4 MHz in 1 MHz steps, the table holds 4 rows.
TEST(TestRunPrepare, TableAndEstimate) {
  TestRunRig rig;
  TestRun& run = rig.Make();
  ASSERT_TRUE(run.Prepare());
  ASSERT_EQ(run.Table().size(), 4u);
  // 4 x (10 dB / 2 dB x 0.5 s) + 4 x 2 s.
  EXPECT_DOUBLE_EQ(run.EstimatedMinutes(), 18.0 / 60);
  // Prepare alone moves the display to Idle and to no other state.
  EXPECT_EQ(rig.display.states, std::vector<TestRunState>{TestRunState::Idle});
}

// ---- one whole run ----

TEST(TestRun, SigGenLevelsRampToTheCalibrationLevelAndRecordEachStep) {
  // Default rig: level leveling, 1 to 4 MHz, offset -10 dB, increment 2 dB, intermediate dwell 0.5
  // s and sweep dwell 2 s.
  TestRunRig rig;
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  const auto trace = rig.inst.Trace();
  // The fixed opening: interface clear, generator init and modulation off, amplifier init, then
  // the first level of -30 (-20 calibration minus the 10 dB offset) set before RF is switched on.
  const std::vector<std::string> opening = {
      "AnnounceSetup(1)",   "GpibSendIfc()",
      "SigGenInit(0, -60)", "SigGenModOff()",
      "IfiInit(2, 230)",    "SigGenSetFreqLevel(1, -30)",
      "SigGenRfOn()",       "SigGenSetFreqLevel(1, -28)",
  };
  // Guards the slice below against a trace shorter than eight entries.
  ASSERT_GE(trace.size(), opening.size());
  EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 8), opening);
  EXPECT_EQ(std::vector<std::string>(trace.end() - 2, trace.end()),
            (std::vector<std::string>{"SigGenRfOff()", "SigGenShutdown()"}));
  // Every frequency starts the level offset below its calibration level and climbs in steps of
  // the increment.
  for (double f : {1.0, 2.0, 3.0, 4.0}) {
    SCOPED_TRACE(f);
    // -30 up to -20 in 2 dB steps gives six settings at each frequency.
    const auto levels = rig.LevelsAt(f);
    EXPECT_EQ(levels, (std::vector<float>{-30, -28, -26, -24, -22, -20}));
  }
  const RunData& rows = rig.run->Rows();
  ASSERT_EQ(rows.size(), 4u);
  // Level mode reads neither the probe nor the power meter, so each row carries only the generator
  // level, marked as reached.
  for (const RunRow& row : rows) {
    EXPECT_EQ(row.SigGen, -20.0f);
    EXPECT_EQ(row.SigGenMark, kReachedMark);
    EXPECT_EQ(row.TestLevel, kCalLevel);
    EXPECT_FALSE(row.Induced || row.FwdPower || row.RevPower);
  }
  // The display received the same rows the run keeps.
  EXPECT_EQ(rig.display.rows, rows);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(rig.run->Table()[k].ReachedLevel, -20.0f);
  EXPECT_EQ(rig.log,
            (std::vector<std::string>{"Test run started\r\nPARAMETERS", "Frequency sweep finished",
                                      "Instruments taken offline"}));
  EXPECT_EQ(rig.host.MessageTexts(),
            std::vector<std::string>{"Would you like to save the testrun data?"});
  EXPECT_EQ(rig.host.Messages()[0].title, "Save Run Data");
  EXPECT_TRUE(rig.RfOffAtMessagesExcept());
  EXPECT_EQ(rig.display.states,
            (std::vector<TestRunState>{TestRunState::Idle, TestRunState::Running,
                                       TestRunState::Ending, TestRunState::Idle}));
  // At the end halt is left set and active cleared, so a later run starts only when the caller
  // resets halt.
  EXPECT_TRUE(rig.halt);
  EXPECT_FALSE(rig.active);
  // The alarm at the end: 2 s of 50 ms tones.
  EXPECT_EQ(rig.host.Tones().size(), 40u);
  // Each step: six intermediate dwells of 0.5 s, then the dwell of 2 s.
  EXPECT_EQ(rig.clock.TickMs() - 2000, 4 * 5000);
}

// Each case runs a single frequency and compares the first levels of the ramp.
TEST(TestRun, LevelIncrementRulesShapeTheRamp) {
  struct Case {
    float maxLevelInc;
    float initOffset;
    std::vector<float> expected;
  };
  // With increment 0 the step is 6 dB: -30, -24, then clipped to -20. With 3 dB the last step is
  // clipped from -18 to -20. An offset of -70 starts at -90, because in level mode it is not
  // capped at 60 dB.
  const Case cases[] = {
      {0, -10, {-30, -24, -20}},  // 0 means 6 dB
      {3, -10, {-30, -27, -24, -21, -20}},
      {2, 0, {-20}},    // no offset: at the calibration level at once
      {2, -70, {-90}},  // an offset beyond 60 dB is kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxLevelInc);
    TestRunRig rig;
    rig.def.MaxLevelInc = c.maxLevelInc;
    rig.def.InitLevelOffset = c.initOffset;
    rig.def.StopFreq = 1;
    EXPECT_EQ(rig.Run(), RunOutcome::Complete);
    const auto levels = rig.LevelsAt(1);
    ASSERT_GE(levels.size(), c.expected.size());
    EXPECT_EQ(std::vector<float>(levels.begin(), levels.begin() + c.expected.size()), c.expected);
    // Every ramp ends exactly at the calibration level, whatever its increment.
    EXPECT_EQ(levels.back(), -20.0f);
  }
}

// An increment of 0.01 dB is not used as given: from -21 to -20 the ramp takes 0.1 dB steps, 10
// raises and 11 levels.
TEST(TestRun, TinyIncrementRampsInTenthsOfADecibel) {
  TestRunRig rig;
  rig.def.MaxLevelInc = 0.01f;
  rig.def.InitLevelOffset = -1;
  rig.def.StopFreq = 1;
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  const auto levels = rig.LevelsAt(1);
  ASSERT_EQ(levels.size(), 11u);
  for (std::size_t i = 1; i < levels.size(); ++i) EXPECT_NEAR(levels[i] - levels[i - 1], 0.1, kEps);
}

// Probe on, limiting off: the current is only measured, once at the final level, not fed back.
TEST(TestRun, MonitorProbeWithoutLimitReadsOnceWithRangingAndShowsTheCurrent) {
  TestRunRig rig;
  rig.def.UseMonitorProbe = true;
  rig.def.StopFreq = 1;
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  const auto reads = rig.inst.CallsOf("MeterRead");
  ASSERT_EQ(reads.size(), 1u);
  // The first argument 0 selects the meter's automatic ranging; with limiting on, the reads below
  // pass 1.
  EXPECT_EQ(reads[0].args[0], 0);  // automatic ranging
  EXPECT_NEAR(reads[0].args[1], 0.2, 1e-6);
  EXPECT_EQ(rig.inst.Count("MeterSetFreq"), 1);
  EXPECT_EQ(rig.inst.Count("MeterSetLevel"), 0);
  ASSERT_TRUE(rig.run->Rows()[0].Induced);
  // At -20 dBm the rig model gives -20 + 110 = 90 dBuA, shown without a mark because no limit
  // applies.
  EXPECT_NEAR(*rig.run->Rows()[0].Induced, -20 + test::kInducedDb, kEps);
  EXPECT_TRUE(rig.run->Rows()[0].InducedMark.empty());
  EXPECT_TRUE(rig.display.presents.back().InducedMeasured);
}

// ---- current limiting with generator levels ----

TEST(TestRun, CurrentLimitStopsTheRampJustAboveTheLimit) {
  // inducedOffset 10 makes the current Level + 120 dBuA. The limit of 96.48 is then reached at
  // -23.52 dBm, below the -20 dBm calibration level.
  TestRunRig rig;
  Limiting(rig);
  rig.def.StopFreq = 2;
  // The current reaches the limit 3.52 dB below the calibration level.
  rig.inducedOffset = [](double) { return 10.0f; };
  float inducedBefore = -999;
  float worstOvershoot = -999;
  // Recording the current at each meter read and comparing it with every later raise shows whether
  // the run ever raised past what that reading allowed.
  rig.inst.onCall = [&](const ScriptedInstruments::Call& call) {
    if (call.op == "MeterRead") inducedBefore = static_cast<float>(rig.Induced());
    if (call.op == "SigGenSetFreqLevel" && inducedBefore > -999) {
      // What the raise will give, against what the last reading allowed: the distance to the
      // limit + 0.1 dB.
      const float raise = static_cast<float>(call.args[1]) - rig.inst.Level();
      worstOvershoot =
          std::max(worstOvershoot, inducedBefore + raise - (TestRunRig::Limit() + 0.1f));
    }
  };
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  // No raise was predicted to go more than 0.1 dB past the limit.
  EXPECT_LE(worstOvershoot, kEps);
  // Each row stops within 0.1 dB above the limit, and is marked on the current rather than the
  // generator level.
  for (const RunRow& row : rig.run->Rows()) {
    EXPECT_EQ(row.InducedMark, kReachedMark);
    EXPECT_TRUE(row.SigGenMark.empty());
    ASSERT_TRUE(row.Induced);
    EXPECT_NEAR(*row.Induced, TestRunRig::Limit() + 0.1f, kEps);
  }
  // The first frequency starts 60 dB down; the meter expects the limit.
  EXPECT_EQ(rig.LevelsAt(1).front(), -80.0f);
  // The meter's expected level is the limit referred to its input: 96.48 - 1 dB cable - 10 dB
  // probe = 85.48.
  EXPECT_NEAR(rig.inst.CallsOf("MeterSetLevel")[0].args[0],
              TestRunRig::Limit() - test::kCableDb - test::kProbeDb, kEps);
  // Feedback reads without ranging.
  EXPECT_EQ(rig.inst.CallsOf("MeterRead")[0].args[0], 1);
}

// Margin 2 puts the limit at 98.48 dBuA. At -20 dBm the current is 90, so the ramp ends on the
// generator level and leaves the current unmarked.
TEST(TestRun, CurrentLimitNotReachedEndsAtTheCalibrationLevel) {
  TestRunRig rig;
  Limiting(rig);
  rig.def.StopFreq = 1;
  rig.def.LimitMargin = 2;
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  EXPECT_EQ(rig.LevelsAt(1).back(), -20.0f);
  EXPECT_EQ(rig.run->Rows()[0].SigGenMark, kReachedMark);
  EXPECT_TRUE(rig.run->Rows()[0].InducedMark.empty());
  // The margin moves the limit.
  EXPECT_NEAR(rig.inst.CallsOf("MeterSetLevel")[0].args[0],
              TestRunRig::Limit(2) - test::kCableDb - test::kProbeDb, kEps);
}

// With offset 0 the second frequency starts at the level carried over from the first.
TEST(TestRun, CurrentAlreadyAboveTheLimitIsBroughtDownBeforeTheDwell) {
  TestRunRig rig;
  Limiting(rig);
  rig.def.StopFreq = 2;
  rig.def.InitLevelOffset = 0;
  // At 2 MHz the same generator level gives 5 dB more current.
  rig.inducedOffset = [](double f) { return f < 1.5 ? 10.0f : 15.0f; };
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  // 1 MHz ended 0.1 dB above the limit; 2 MHz starts at the same offset, 5.1 dB above it, and
  // goes down by that much.
  const auto at2 = rig.LevelsAt(2);
  // Two settings only: the start, then the single correction, with no further raise.
  ASSERT_EQ(at2.size(), 2u);
  EXPECT_NEAR(at2[1], at2[0] - 5.1, kEps);
  EXPECT_NEAR(rig.Induced(), TestRunRig::Limit(), kEps);
  EXPECT_NEAR(*rig.run->Rows()[1].Induced, TestRunRig::Limit(), kEps);
  EXPECT_EQ(rig.run->Rows()[1].InducedMark, kReachedMark);
}

// ---- forward power ----

TEST(TestRun, ForwardPowerReachesItsCalibrationValue) {
  // Forward leveling with the rig model: fwd = Level + 50, so 30 dBm is reached at -20 dBm.
  TestRunRig rig;
  PowerMode(rig);
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  // Forward power must pass 30 dBm and end no more than 0.1 dB above it.
  for (const RunRow& row : rig.run->Rows()) {
    SCOPED_TRACE(row.Freq);
    ASSERT_TRUE(row.FwdPower);
    EXPECT_GT(*row.FwdPower, kCalFwd);
    EXPECT_LE(*row.FwdPower, kCalFwd + 0.1f + kEps);
    EXPECT_EQ(row.PowerMark, kReachedMark);
    EXPECT_TRUE(row.SigGenMark.empty());
  }
  // The first step starts 60 dB down; a rising frequency starts 20 log10 of the ratio further
  // down than the offset of the ramp.
  EXPECT_EQ(rig.LevelsAt(1).front(), -80.0f);
  // At 2 MHz the start is -20 - 10 - 6.02 = -36.02 dBm. At 3 MHz the ratio 1.5 takes 3.52 dB off
  // instead.
  EXPECT_NEAR(rig.LevelsAt(2).front(), -20 - 10 - 20 * std::log10(2.0), kEps);
  EXPECT_NEAR(rig.LevelsAt(3).front(), -20 - 10 - 20 * std::log10(1.5), kEps);
  // Forward power is read on channel 1, with one meter frequency setting per frequency.
  EXPECT_EQ(rig.inst.CallsOf("PmRead")[0].args[0], 1);
  EXPECT_EQ(rig.inst.Count("PmSetFreq"), 4);
}

TEST(TestRun, ForwardPowerWithTheGeneratorSlightlyAboveItsCalibrationEndsNormally) {
  // An amplifier 0.5 dB low needs -19.5 dBm, 0.5 dB over the generator calibration. That is inside
  // the 3 dB allowed, so the run ends normally, near -19.4, and shows only the save question.
  TestRunRig rig;
  PowerMode(rig);
  rig.def.StopFreq = 1;
  rig.fwdGain = [](double) { return -0.5f; };
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  EXPECT_NEAR(rig.LevelsAt(1).back(), -19.4, 0.05);
  EXPECT_EQ(rig.host.MessageTexts().size(), 1u);
}

TEST(TestRun, ForwardPowerNeverTakesTheGeneratorMoreThanThreeDecibelsAboveItsCalibration) {
  // With 5 dB less gain the target needs -15 dBm. Above -20 the run climbs 1 dB at a time,
  // although MaxLevelInc is 6, and gives up at -17, 3 dB above calibration.
  TestRunRig rig;
  PowerMode(rig);
  rig.def.StopFreq = 1;
  rig.def.MaxLevelInc = 6;
  rig.fwdGain = [](double) { return -5.0f; };
  bool rfAtWarning = true;
  // Records whether RF was on when the gain warning appeared; it must already be off.
  rig.host.OnMessage([&](const std::string& text) {
    if (text.rfind("Warning", 0) == 0) rfAtWarning = rig.inst.rfOn();
  });
  EXPECT_EQ(rig.Run(), RunOutcome::Failed);
  // Up to the calibration level, then 1 dB steps to 3 dB above it.
  const auto levels = rig.LevelsAt(1);
  ASSERT_GE(levels.size(), 4u);
  EXPECT_EQ(std::vector<float>(levels.end() - 4, levels.end()),
            (std::vector<float>{-20, -19, -18, -17}));
  EXPECT_EQ(rig.inst.HighestLevel(), -17.0f);
  EXPECT_EQ(rig.host.MessageTexts()[0],
            "Warning, amplifier gain is more than 3dB lower\r\nthan it should be.  Check "
            "setup.\r\nCal SigGen = -20.0dBm and Cal FwdPwr = 30.0dBm");
  EXPECT_FALSE(rfAtWarning);
  EXPECT_EQ(rig.host.Tones()[0], (std::pair<int, int>{1000, 500}));
  // A failed sweep still takes the instruments offline, but never logs that the sweep finished.
  EXPECT_TRUE(rig.log.back() == "Instruments taken offline");
  EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "Frequency sweep finished"), 0);
}

TEST(TestRun, ForwardPowerFoundAboveItsTargetIsBroughtDown) {
  // At 2 MHz, with offset 0, the start is -20 - 6.02 = -26.02 dBm. The 8 dB extra gain gives 31.98
  // dBm, about 2 dB over the 30 dBm target.
  TestRunRig rig;
  PowerMode(rig);
  rig.def.StopFreq = 2;
  rig.def.InitLevelOffset = 0;
  // At 2 MHz the amplifier gives 8 dB more than the calibration expects; the start (2 dB
  // below the calibration level after the frequency change... plus 6 dB) lies 2 dB above.
  rig.fwdGain = [](double f) { return f < 1.5f ? 0.0f : 8.0f; };
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  const auto at2 = rig.LevelsAt(2);
  // One correction brings forward power down to 30 dBm, with no raise after it.
  ASSERT_EQ(at2.size(), 2u);
  EXPECT_NEAR(at2[0], -20 - 20 * std::log10(2.0), kEps);
  EXPECT_LE(rig.Fwd(), kCalFwd + 0.1 + kEps);
  EXPECT_NEAR(*rig.run->Rows()[1].FwdPower, kCalFwd, kEps);
  EXPECT_EQ(rig.run->Rows()[1].PowerMark, kReachedMark);
}

TEST(TestRun, ForwardPowerWithCurrentLimitStopsAtTheLimitFirst) {
  // With inducedOffset 10 the current limit is reached at -23.52 dBm, before forward power reaches
  // 30 dBm at -20.
  TestRunRig rig;
  PowerMode(rig);
  Limiting(rig);
  rig.def.StopFreq = 2;
  rig.inducedOffset = [](double) { return 10.0f; };
  float inducedBefore = -999;
  float worstOvershoot = -999;
  // The same overshoot check as in the level-mode current test, now with forward leveling as well.
  rig.inst.onCall = [&](const ScriptedInstruments::Call& call) {
    if (call.op == "MeterRead") inducedBefore = static_cast<float>(rig.Induced());
    if (call.op == "SigGenSetFreqLevel" && inducedBefore > -999) {
      const float raise = static_cast<float>(call.args[1]) - rig.inst.Level();
      worstOvershoot =
          std::max(worstOvershoot, inducedBefore + raise - (TestRunRig::Limit() + 0.1f));
    }
  };
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  EXPECT_LE(worstOvershoot, kEps);
  // The current ends the ramp: each row is marked on it, and none on power.
  for (const RunRow& row : rig.run->Rows()) {
    EXPECT_EQ(row.InducedMark, kReachedMark);
    EXPECT_TRUE(row.PowerMark.empty());
    EXPECT_LE(*row.Induced, TestRunRig::Limit() + 0.1f + kEps);
  }
  // The meter is started before each forward reading of a pass.
  EXPECT_GT(rig.inst.Count("MeterTrigger"), 0);
}

TEST(TestRun, CarriedOffsetNeverStartsAboveTheCalibrationLevel) {
  // Discrete frequencies 2 and 1.5 are added to the 1 to 2 MHz sweep, so 2 MHz is visited twice in
  // a row.
  TestRunRig rig;
  PowerMode(rig);
  rig.def.StopFreq = 2;
  rig.def.InitLevelOffset = 0;
  rig.def.DiscretesOn = true;
  rig.def.DiscreteListFile = rig.dir.File("d.lst");
  rig.def.DiscreteDwell = 1;
  test::WriteFileBytes(rig.def.DiscreteListFile, "2\r\n1.5\r\n");
  // The amplifier is 2 dB low: every step ends 2 dB above the calibration level, and the next
  // step at the same frequency would start there.
  rig.fwdGain = [](double) { return -2.0f; };
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  ASSERT_EQ(rig.run->Table().size(), 4u);  // 1, 1.5, 2, 2
  const auto at2 = rig.LevelsAt(2);
  // The second visit of 2 MHz starts at the calibration level, not above it.
  const auto sets = rig.inst.CallsOf("SigGenSetFreqLevel");
  std::vector<float> starts;
  // A setting at 2 MHz that follows another at 2 MHz and is lower than it can only be the restart
  // of the second visit, since ramps only rise.
  for (std::size_t i = 0; i < sets.size(); ++i) {
    if (sets[i].args[0] == 2 && (i == 0 || sets[i - 1].args[0] == 2) && i > 0 &&
        sets[i].args[1] < sets[i - 1].args[1]) {
      starts.push_back(static_cast<float>(sets[i].args[1]));
    }
  }
  ASSERT_EQ(starts.size(), 1u);
  // The second visit starts at -20, not at the -18 where the first visit ended, even with offset
  // 0.
  EXPECT_EQ(starts[0], kCalSg);
  // The amplifier 2 dB low still takes that visit to about -18 dBm.
  EXPECT_GT(at2.back(), kCalSg + 1.9f);
}

// ---- net power ----

TEST(TestRun, NetPowerReachesItsCalibrationValue) {
  // Net power target: calibration forward 30 dBm (1 W) minus reverse 20 dBm (0.1 W) is 0.9 W,
  // about 29.54 dBm.
  TestRunRig rig;
  PowerMode(rig, kCalDataNetPwr);
  rig.def.StopFreq = 2;
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  const float targetNet = static_cast<float>(WattsToDbm(1 - 0.1));
  for (const RunRow& row : rig.run->Rows()) {
    EXPECT_EQ(row.PowerMark, kReachedMark);
    ASSERT_TRUE(row.RevPower);
    // Net power is computed as the run would compute it, from the recorded forward and reverse
    // values in watts.
    const float net =
        static_cast<float>(WattsToDbm(DbmToWatts(*row.FwdPower) - DbmToWatts(*row.RevPower)));
    EXPECT_GT(net, targetNet);
    EXPECT_LE(net, targetNet + 0.1f + kEps);
  }
}

TEST(TestRun, NetPowerStopsWhenForwardPowerReachesTwoDecibelsAboveItsCalibration) {
  // Reverse only 3 dB below forward leaves about 0.499 of forward as net. Reaching 0.9 W needs
  // 32.56 dBm forward, 2.56 dB over calibration.
  TestRunRig rig;
  PowerMode(rig, kCalDataNetPwr);
  rig.def.StopFreq = 1;
  // A worse match than at calibration: the net target would need 2.6 dB more forward power.
  rig.reverseBelowFwd = [](double) { return 3.0f; };
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  const RunRow& row = rig.run->Rows()[0];
  // The run stops on the cap instead: forward between 32 and 32.1 dBm, marked with kPlus2Mark, and
  // the generator no higher than -17.9 dBm.
  EXPECT_EQ(row.PowerMark, kPlus2Mark);
  EXPECT_GE(*row.FwdPower, kCalFwd + 2);
  EXPECT_LE(*row.FwdPower, kCalFwd + 2.1f + kEps);
  EXPECT_LE(rig.inst.HighestLevel(), kCalSg + 2.1f + kEps);
}

TEST(TestRun, NetPowerForwardAlreadyAboveItsCapIsNotRaised) {
  // At 2 MHz the start is -26.02 dBm; with 9 dB more gain forward power is 32.98 dBm, over the 32
  // dBm cap. Net is about 0.99 W, already over the 0.9 W target.
  TestRunRig rig;
  PowerMode(rig, kCalDataNetPwr);
  rig.def.StopFreq = 2;
  rig.def.InitLevelOffset = 0;
  rig.reverseBelowFwd = [](double f) { return f < 1.5 ? 10.0f : 3.0f; };
  // At 2 MHz the start lies 6 dB lower in level but the amplifier gives 9 dB more.
  rig.fwdGain = [](double f) { return f < 1.5 ? 0.0f : 9.0f; };
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  const auto at2 = rig.LevelsAt(2);
  // Never raised: the start, then only the correction down to the cap. The net power was
  // reached at the start as well.
  ASSERT_EQ(at2.size(), 2u);
  // Only the start and one correction down to 32 dBm. The row carries both marks, for the cap and
  // for the net power reached.
  EXPECT_LT(at2[1], at2[0]);
  EXPECT_NEAR(rig.Fwd(), kCalFwd + 2, kEps);
  EXPECT_EQ(rig.run->Rows()[1].PowerMark, std::string(kPlus2Mark) + kReachedMark);
}

TEST(TestRun, NetPowerStopsWhenReverseExceedsForward) {
  struct Case {
    const char* name;
    std::function<void(TestRunRig&)> arrange;
    std::string message;
    bool reverseRecorded;
  };
  // Each case lists the first message expected and whether a reverse reading is kept in the row.
  const Case cases[] = {
      {"reverse above forward inside a pass",
       [](TestRunRig& r) { r.reverseBelowFwd = [](double) { return -1.0f; }; },
       "Error, reverse power reading greater than forward power,\r\ncheck setup carefully.", true},
      {"a failed reverse reading at the start",
       [](TestRunRig& r) {
         // So much gain that the first reading is already above the net target.
         r.fwdGain = [](double) { return 70.0f; };
         // r is the rig of this case, which outlives the run that calls the lambda.
         r.inst.pmRead = [&r](int channel) {
           return channel == 2 ? 999.0 : r.Fwd() - test::kPortDb;
         };
       },
       "Error reading power meter", false},
      {"a single-channel power meter",
       [](TestRunRig& r) {
         // Coupling 0 makes the power meter single-channel, so net power cannot be measured.
         r.equipment.PmCoupling = 0;
         r.fwdGain = [](double) { return 70.0f; };
       },
       "Power meter not defined as dual-channel, check setup", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRunRig rig;
    PowerMode(rig, kCalDataNetPwr);
    c.arrange(rig);
    // Every case fails with RF off at each message and left off at the end.
    EXPECT_EQ(rig.Run(), RunOutcome::Failed);
    EXPECT_EQ(rig.host.MessageTexts()[0], c.message);
    EXPECT_TRUE(rig.RfOffAtMessagesExcept());
    // A reverse reading above the forward one is a reading; a failed one is none.
    const RunRow& row = rig.run->Rows()[0];
    // A reverse reading greater than forward is still a reading and is recorded; 999 from the
    // meter is a failure and is not.
    EXPECT_EQ(row.RevPower.has_value(), c.reverseRecorded);
    if (c.reverseRecorded) {
      EXPECT_GT(*row.RevPower, *row.FwdPower);
    }
    EXPECT_FALSE(rig.inst.rfOn());
  }
}

// ---- adjustments ----

TEST(TestRun, AdjustmentsOfLevelPowerAndPeak) {
  // A default definition gives no power adjustment.
  TestDefinition def;
  EXPECT_EQ(PowerAdjustmentDb(def), 0);
  def.AdjustLevels = true;
  def.AdjustLevelsDb = -3;
  EXPECT_FLOAT_EQ(LevelAdjustmentDb(def), -3);
  def.ModType = kModAm;
  def.AmDepth = 80;
  // The power meter sees the average of 80 % AM: 10 log10(1 + 0.8^2 / 2) above the carrier.
  EXPECT_NEAR(PowerAdjustmentDb(def), -3 + 10 * std::log10(1.32), 1e-5);
  def.ModOffBetweenFreqs = true;
  // With the modulation off between frequencies, the AM term is dropped and only the level
  // adjustment is left.
  EXPECT_FLOAT_EQ(PowerAdjustmentDb(def), -3);
  def.ModOffBetweenFreqs = false;
  def.ModType = kModPulse;
  def.PulseWidth = 1;
  def.PulsePeriod = 10;
  // A 1 in 10 duty cycle gives 10 log10(0.1) = -10 dB, added to the -3.
  EXPECT_NEAR(PowerAdjustmentDb(def), -13, 1e-5);
  def.ModType = kModFm;
  // FM adds nothing to the power.
  EXPECT_FLOAT_EQ(PowerAdjustmentDb(def), -3);
  def.ModType = kModAm;
  EXPECT_FLOAT_EQ(PeakAdjustmentDb(def), 0);
  def.ConstantPeak = true;
  // Keeping the AM peak constant lowers the carrier by 20 log10(1.8) = 5.1 dB.
  EXPECT_NEAR(PeakAdjustmentDb(def), -20 * std::log10(1.8), 1e-5);
}

TEST(TestRun, PulsedForwardPowerIsLeveledOnItsPeak) {
  // Pulse width 1 and period 10 are the units the test's own comment calls ms.
  TestRunRig rig;
  PowerMode(rig);
  rig.def.StopFreq = 1;
  rig.def.ModType = kModPulse;
  rig.def.PulseWidth = 1;
  rig.def.PulsePeriod = 10;
  // The power meter reads the average: 10 dB below the peak.
  rig.inst.pmRead = [&rig](int) { return rig.Fwd() - 10 - test::kPortDb; };
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  EXPECT_NEAR(rig.LevelsAt(1).back(), kCalSg, 0.11);
  // A period of 10 ms repeats at 0.1 kHz.
  ASSERT_EQ(rig.inst.CallsOf("SigGenSetPulse").size(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(rig.inst.CallsOf("SigGenSetPulse")[0].args[0]), 0.1f);
  EXPECT_EQ(rig.inst.CallsOf("SigGenSetPulse")[0].args[1], 1);
  // The pulse is set and switched on before the modulation-off call and the amplifier init in the
  // opening trace.
  EXPECT_EQ(rig.inst.Trace()[4], "SigGenPulseOn()");
}

TEST(TestRun, ModulationOffBetweenFrequenciesWithConstantPeak) {
  TestRunRig rig;
  rig.def.StopFreq = 1;
  rig.def.ModType = kModAm;
  rig.def.AmDepth = 80;
  rig.def.AmModFreq = 1;
  rig.def.ModOffBetweenFreqs = true;
  rig.def.ConstantPeak = true;
  rig.def.UseAmDepthForModOff = true;
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  const auto trace = rig.inst.Trace();
  // AM is set up and switched on at init; the later trace entry shows it switched off again before
  // the ramp, as ModOffBetweenFreqs asks.
  EXPECT_EQ(trace[3], "SigGenSetAm(1, 80, 1)");
  EXPECT_EQ(trace[4], "SigGenAmOn()");
  EXPECT_EQ(trace[6], "SigGenModOff()");
  // After the ramp: the carrier goes to the peak-adjusted level, then AM on, then the dwell.
  const long amOn = rig.TraceIndex("SigGenAmOn()", 7);
  ASSERT_GT(amOn, 0);
  const auto& sets = rig.inst.CallsOf("SigGenSetFreqLevel");
  // The last setting is -20 - 5.1 = -25.1 dBm, the peak-adjusted carrier, set just before AM is
  // switched back on.
  EXPECT_NEAR(sets.back().args[1], kCalSg - 20 * std::log10(1.8), kEps);
  EXPECT_EQ(trace[static_cast<std::size_t>(amOn) - 1].rfind("SigGenSetFreqLevel(1, -25.1", 0), 0u);
  // The level reached is the carrier's calibration level.
  EXPECT_EQ(rig.run->Table()[0].ReachedLevel, kCalSg);
}

// ---- missing calibration data, minimum level ----

TEST(TestRun, CalibrationValueNextToAMissingOneIsNoValue) {
  TestRunRig rig;
  // The 3 MHz calibration point has no forward or reverse power.
  test::WriteFileBytes(rig.dir.File("cal.cal"),
                       "1,-20.000,140.00,30.00,20.00,\r\n2,-20.000,140.00,30.00,20.00,\r\n"
                       "3,-20.000,140.00,na,na,\r\n4,-20.000,140.00,30.00,20.00,\r\n");
  PowerMode(rig);
  // AM raises the target: the missing value must be caught before that is added.
  rig.def.ModType = kModAm;
  rig.def.AmDepth = 80;
  rig.def.StopFreq = 4;
  // 2 to 4 MHz in 0.5 MHz steps. 2.5 MHz lies between the 2 MHz point and the empty 3 MHz point.
  rig.def.StartFreq = 2;
  rig.def.LinStepMHz = 0.5;
  EXPECT_EQ(rig.Run(), RunOutcome::Failed);
  EXPECT_EQ(rig.host.MessageTexts()[0],
            "Forward power data not in calibration file.\r\nThis calibration file can't be used "
            "for \r\npower leveled tests.");
  // The failing step's row is kept next to the completed 2 MHz row.
  EXPECT_EQ(rig.run->Rows().size(), 2u);  // 2 and 2.5 MHz
  EXPECT_TRUE(rig.RfOffAtMessagesExcept());
}

TEST(TestRun, StartBelowTheGeneratorMinimumIsAskedOnceAndThenStartsAtTheMinimum) {
  TestRunRig rig;
  // At 2 and 3 MHz calibration is -32 dBm. The 10 dB offset would start at -42, below the -35
  // minimum, although -32 itself is above it.
  test::WriteFileBytes(rig.dir.File("cal.cal"),
                       "1,-20.000,140.00,30.00,20.00,\r\n2,-32.000,140.00,30.00,20.00,\r\n"
                       "3,-32.000,140.00,30.00,20.00,\r\n4,-20.000,140.00,30.00,20.00,\r\n");
  rig.inst.minLevel = -35;
  TestRun& run = rig.Make();
  ASSERT_TRUE(run.Prepare());
  // Yes to the level conflict question, then No to the save question.
  rig.host.QueueAnswer(MsgAnswer::Yes);
  rig.host.QueueAnswer(MsgAnswer::No);
  EXPECT_EQ(run.RunCdiTest(), RunOutcome::Complete);
  const auto& messages = rig.host.Messages();
  // The question is asked once; at 3 MHz the run starts at the minimum without asking again.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text,
            "Calibration sig-gen level is above the minimum possible sig-gen level,\r\nbut the "
            "starting offset puts it below the minimum. Proceed anyway?");
  EXPECT_EQ(messages[0].title, "Sig-Gen level conflict");
  // Asked at 2 MHz with RF off, though RF was on from 1 MHz.
  EXPECT_TRUE(rig.RfOffAtMessagesExcept());
  EXPECT_EQ(rig.LevelsAt(2).front(), -35.0f);
  EXPECT_EQ(rig.LevelsAt(3).front(), -35.0f);
}

TEST(TestRun, StartBelowTheMinimumAnsweredNoEndsTheRun) {
  TestRunRig rig;
  // A minimum of -25 puts the very first start, -30, below it. Answering No halts the run before
  // RF is ever on, and the second No declines saving.
  rig.inst.minLevel = -25;
  TestRun& run = rig.Make();
  ASSERT_TRUE(run.Prepare());
  rig.host.QueueAnswer(MsgAnswer::No);
  rig.host.QueueAnswer(MsgAnswer::No);
  EXPECT_EQ(run.RunCdiTest(), RunOutcome::Halted);
  EXPECT_EQ(rig.inst.Count("SigGenRfOn"), 0);
}

TEST(TestRun, CalibrationLevelBelowTheGeneratorMinimumStopsWithBothLevels) {
  TestRunRig rig;
  // The 2 MHz calibration level of -50.5 lies below the -40 minimum, which no offset can get
  // around.
  test::WriteFileBytes(rig.dir.File("cal.cal"),
                       "1,-20.000,140.00,30.00,20.00,\r\n2,-50.500,140.00,30.00,20.00,\r\n"
                       "4,-20.000,140.00,30.00,20.00,\r\n");
  rig.inst.minLevel = -40;
  EXPECT_EQ(rig.Run(), RunOutcome::Failed);
  EXPECT_EQ(rig.host.MessageTexts()[0],
            "Signal generator can't possibly be set low enough to run this test\r\nCalibration "
            "sig-gen level = -50.5\r\nThe minimum possible sig-gen level is -40");
  EXPECT_TRUE(rig.RfOffAtMessagesExcept());
  // The run stops at 2 MHz, keeping its row next to the 1 MHz row.
  EXPECT_EQ(rig.run->Rows().size(), 2u);
}

// ---- every stop is safe ----

TEST(TestRun, EveryStopAtTheSecondStepSwitchesRfOffBeforeItsMessage) {
  struct Case {
    const char* name;
    std::function<void(TestRunRig&)> arrange;
    std::string message;
  };
  // Each case makes the second frequency fail in a different way, with the message it must show
  // first.
  const Case cases[] = {
      {"power meter frequency",
       [](TestRunRig& r) {
         PowerMode(r);
         r.inst.FailOn("PmSetFreq", 2);
       },
       "Error setting power meter"},
      {"first generator setting",
       [](TestRunRig& r) { r.inst.FailOn("SigGenSetFreqLevel", 7); },  // 6 sets at 1 MHz
       "Error setting SigGen"},
      {"meter reading failed",
       [](TestRunRig& r) {
         Limiting(r);
         r.inst.meterRead = [&r](int, double) {
           // 999 stands for a failed meter reading; 1000 in the next case for a reading over the
           // meter's range.
           return r.inst.Freq() == 2 ? 999.0 : r.Induced() - test::kCableDb - test::kProbeDb;
         };
       },
       "Error reading meter"},
      {"meter over its range",
       [](TestRunRig& r) {
         r.def.UseMonitorProbe = true;
         r.inst.meterRead = [&r](int, double) {
           return r.inst.Freq() == 2 ? 1000.0 : r.Induced() - test::kCableDb - test::kProbeDb;
         };
       },
       "Error reading meter"},
      {"forward reading failed",
       [](TestRunRig& r) {
         PowerMode(r);
         r.inst.pmRead = [&r](int) { return r.inst.Freq() == 2 ? 999.0 : r.Fwd() - test::kPortDb; };
       },
       "Error reading power meter"},
      {"forward reading of nothing",
       [](TestRunRig& r) {
         PowerMode(r);
         r.inst.pmRead = [&r](int) {
           return r.inst.Freq() == 2 ? -999.0 : r.Fwd() - test::kPortDb;
         };
       },
       "Error reading power meter"},
      {"a level above the generator's maximum",
       [](TestRunRig& r) {
         PowerMode(r);
         // The amplifier 2 dB low at 2 MHz needs about -18 dBm there, above the -19.5 maximum. 1
         // MHz still ends inside it.
         r.inst.maxLevel = -19.5f;
         r.fwdGain = [](double f) { return f < 1.5 ? 0.0f : -2.0f; };
       },
       "Level requested is higher than the signal generator's maximum level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRunRig rig;
    c.arrange(rig);
    EXPECT_EQ(rig.Run(), RunOutcome::Failed);
    // Error message first, then the save question.
    ASSERT_GE(rig.host.MessageTexts().size(), 2u);
    EXPECT_EQ(rig.host.MessageTexts()[0], c.message);
    EXPECT_TRUE(rig.RfOffAtMessagesExcept());
    // The step of 1 MHz stays as recorded; the failed step keeps no reading of the failure.
    ASSERT_EQ(rig.run->Rows().size(), 2u);
    // A sentinel such as 999 or -999 must never land in the failed step's row.
    EXPECT_FALSE(rig.run->Rows()[1].Induced && *rig.run->Rows()[1].Induced > 500);
    EXPECT_FALSE(rig.run->Rows()[1].FwdPower && std::fabs(*rig.run->Rows()[1].FwdPower) > 500);
    // No level above the generator's maximum was ever sent, and the generator was shut down
    // exactly once.
    EXPECT_LE(rig.inst.HighestLevel(), rig.inst.maxLevel);
    EXPECT_EQ(rig.inst.Count("SigGenShutdown"), 1);
    EXPECT_FALSE(rig.inst.rfOn());
    EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "Frequency sweep finished"), 0);
  }
}

TEST(TestRun, HaltIsHonouredBeforeEveryRfOnAndEveryRaise) {
  // Halt pressed while the named operation runs, at its nth call.
  struct Case {
    const char* op;
    int nth;
    std::function<void(TestRunRig&)> arrange;
  };
  // Each case sets halt during the nth call of the named operation, somewhere inside the ramp or
  // its readings.
  const Case cases[] = {
      {"PmSetFreq", 2, [](TestRunRig& r) { PowerMode(r); }},
      {"SigGenSetFreqLevel", 7, [](TestRunRig&) {}},
      {"SigGenSetFreqLevel", 3, [](TestRunRig& r) { PowerMode(r); }},
      {"MeterRead", 3, [](TestRunRig& r) { Limiting(r); }},
      {"PmRead", 2, [](TestRunRig& r) { PowerMode(r, kCalDataNetPwr); }},
      {"MeterSetFreq", 2, [](TestRunRig& r) { r.def.UseMonitorProbe = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.nth));
    TestRunRig rig;
    c.arrange(rig);
    int seen = 0;
    std::size_t haltedAt = 0;
    float levelAtHalt = 0;
    // haltedAt and levelAtHalt mark where halt became true. Every call after that point is
    // checked.
    rig.inst.onCall = [&](const ScriptedInstruments::Call& call) {
      if (call.op == c.op && ++seen == c.nth) {
        rig.halt = true;
        haltedAt = rig.inst.Calls().size();
        levelAtHalt = rig.inst.Level();
      }
    };
    EXPECT_EQ(rig.Run(), RunOutcome::Halted);
    ASSERT_GT(haltedAt, 0u);
    const auto& calls = rig.inst.Calls();
    // After the halt, RF is never switched on again and the level is never raised above the level
    // at the halt.
    for (std::size_t i = haltedAt; i < calls.size(); ++i) {
      EXPECT_NE(calls[i].op, "SigGenRfOn") << i;
      if (calls[i].op == "SigGenSetFreqLevel") {
        EXPECT_LE(calls[i].args[1], levelAtHalt) << i;
      }
    }
    // The step itself switched RF off, before the shutdown did it again.
    int rfOffs = 0;
    // Counts RF-off calls from the halt up to the first shutdown call.
    for (std::size_t i = haltedAt;
         i < calls.size() && calls[i].op.find("Shutdown") == std::string::npos; ++i) {
      if (calls[i].op == "SigGenRfOff") ++rfOffs;
    }
    EXPECT_EQ(rfOffs, 2);
    EXPECT_FALSE(rig.inst.rfOn());
    // A halt shows no error message, only the save question.
    EXPECT_EQ(rig.host.MessageTexts(),
              std::vector<std::string>{"Would you like to save the testrun data?"});
  }
}

TEST(TestRun, FailedRfOffAtTheEndIsReportedLoudlyAndLogged) {
  TestRunRig rig;
  rig.def.StopFreq = 1;
  // RF off is tried twice before the operator is asked to act.
  rig.inst.FailOn("SigGenRfOff", 1);
  rig.inst.FailOn("SigGenRfOff", 2);
  // The sweep itself completed; the failed RF-off does not change the outcome.
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  ASSERT_GE(rig.host.Messages().size(), 2u);
  EXPECT_EQ(rig.host.Messages()[0].text, "RF may still be on: switch the amplifier off");
  EXPECT_EQ(rig.host.Messages()[0].icon, MsgIcon::Critical);
  EXPECT_NE(std::find(rig.log.begin(), rig.log.end(), kRfMayBeOn), rig.log.end());
}

TEST(TestRun, DwellOfZeroHoldsRfOnUntilTheOperatorGoesOn) {
  TestRunRig rig;
  rig.def.StopFreq = 2;
  // A sweep dwell of 0 replaces the timed dwell with an operator prompt at each step.
  rig.def.SweepDwell = 0;
  TestRun& run = rig.Make();
  ASSERT_TRUE(run.Prepare());
  // OK continues after the first step, Cancel halts at the second, and No declines saving.
  rig.host.QueueAnswer(MsgAnswer::OK);
  rig.host.QueueAnswer(MsgAnswer::Cancel);
  rig.host.QueueAnswer(MsgAnswer::No);
  EXPECT_EQ(run.RunCdiTest(), RunOutcome::Halted);
  EXPECT_EQ(rig.host.Messages()[0].text, "Press Enter to continue, Escape to halt");
  EXPECT_EQ(rig.host.Messages()[0].title, "Wait for user");
  // The operator holds the exposure on purpose: RF stays on while asked.
  EXPECT_TRUE(rig.RfOffAtMessagesExcept({0, 1}));
  EXPECT_TRUE(rig.rfAtMessages[1]);
  EXPECT_EQ(run.Rows().size(), 2u);
  // The second step has a row, but cancelling at its prompt leaves its table level at kNotLeveled.
  EXPECT_EQ(run.Table()[1].ReachedLevel, kNotLeveled);
}

// ---- sensor positions and band switching ----

TEST(TestRun, SensorPromptsAreDecidedBeforeRfOnAndShownWithRfOff) {
  TestRunRig rig;
  PowerMode(rig);
  // The band switches at 2 MHz. From 2 to 4 MHz the run asks for the low coupler once, at 2 MHz,
  // and for the high coupler once, at 3 MHz.
  rig.equipment.AmpType = kAmpIfi;
  rig.equipment.AmpBandSwitchFreq = 2;
  // 2 MHz, at the switch frequency, is still the low band.
  rig.def.StartFreq = 2;
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  EXPECT_EQ(rig.host.MessageTexts(),
            (std::vector<std::string>{"Move sensor to low freq coupler",
                                      "Move sensor(s) to high freq coupler",
                                      "Would you like to save the testrun data?"}));
  EXPECT_EQ(rig.host.Messages()[0].icon, MsgIcon::Information);
  EXPECT_TRUE(rig.RfOffAtMessagesExcept());
  // The amplifier init arguments differ from the default rig's "IfiInit(2, 230)" once the
  // amplifier type and switch frequency are set.
  EXPECT_EQ(rig.inst.Trace()[5], "IfiInit(1, 2)");
  // At 3 MHz: band, prompt (RF off), the generator, then RF on.
  const long band = rig.TraceIndex("IfiSetBand(3)");
  ASSERT_GT(band, 0);
  const auto trace = rig.inst.Trace();
  // Band first, then RF off for the prompt, one trace entry between them, then RF on. RF is never
  // on while the operator moves the sensor.
  EXPECT_EQ(trace[static_cast<std::size_t>(band) + 1], "SigGenRfOff()");
  EXPECT_EQ(trace[static_cast<std::size_t>(band) + 3], "SigGenRfOn()");
  // The amplifier is reset once, at shutdown.
  EXPECT_EQ(rig.inst.Count("IfiReset"), 1);
}

TEST(TestRun, SplitBandPowerMeterChoosesItsChannelAndNeedsNoPrompt) {
  TestRunRig rig;
  PowerMode(rig);
  rig.equipment.AmpType = kAmpIfi;
  rig.equipment.AmpBandSwitchFreq = 2;
  // Coupling 2 gives the meter a channel per band, so every read uses channel 0 and no sensor
  // prompt is shown.
  rig.equipment.PmCoupling = 2;
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  for (const auto& call : rig.inst.CallsOf("PmRead")) EXPECT_EQ(call.args[0], 0);
  EXPECT_EQ(rig.host.MessageTexts().size(), 1u);
}

// ---- initialisation ----

TEST(TestRun, FailedInitialisationShutsDownWhatWasOnLineAndStillAsksToSave) {
  struct Case {
    const char* failing;
    std::function<void(TestRunRig&)> arrange;
    std::string message;
    MsgIcon icon;
    std::vector<const char*> shutDown;
  };
  // Brings all instruments into use: power meter, probe meter and an amplifier whose switch
  // frequency of 200 MHz lies above the tested range.
  const auto all = [](TestRunRig& r) {
    PowerMode(r);
    r.def.UseMonitorProbe = true;
    r.equipment.AmpType = kAmpIfi;
    r.equipment.AmpBandSwitchFreq = 200;
  };
  // Instruments start in a fixed order. A failure shuts down, in reverse, only those already
  // started. Where failing is "none", the failure comes from the generator's modulation
  // capability, with no icon.
  const Case cases[] = {
      {"GpibSendIfc", all, "Error initializing GPIB", MsgIcon::Critical, {}},
      {"SigGenInit", all, "Error initializing signal generator", MsgIcon::Critical, {}},
      {"PmInit", all, "Error initializing Power Meter", MsgIcon::Critical, {"SigGenShutdown"}},
      {"MeterInit",
       all,
       "Error initializing meter",
       MsgIcon::Critical,
       {"PmShutdown", "SigGenShutdown"}},
      {"IfiInit",
       all,
       "Error initializing IFI amp",
       MsgIcon::Critical,
       {"MeterShutdown", "PmShutdown", "SigGenShutdown"}},
      {"none",
       [](TestRunRig& r) {
         r.def.ModType = kModAm;
         r.inst.amCapable = false;
       },
       "Signal generator can't do Amplitude Modulation",
       MsgIcon::None,
       {"SigGenShutdown"}},
      {"none",
       [](TestRunRig& r) {
         r.def.ModType = kModFm;
         r.inst.fmCapable = false;
       },
       "Signal generator can't do Frequency Modulation",
       MsgIcon::None,
       {"SigGenShutdown"}},
      {"none",
       [](TestRunRig& r) {
         r.def.ModType = kModPulse;
         r.inst.pulseCapable = false;
       },
       "Signal generator can't do Pulse Modulation",
       MsgIcon::None,
       {"SigGenShutdown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TestRunRig rig;
    c.arrange(rig);
    rig.inst.FailOn(c.failing);
    // Yes to saving finds no rows and says so.
    EXPECT_EQ(rig.Run(MsgAnswer::Yes), RunOutcome::Failed);
    EXPECT_EQ(rig.host.MessageTexts(),
              (std::vector<std::string>{c.message, "Would you like to save the testrun data?",
                                        "No run data to save"}));
    EXPECT_EQ(rig.host.Messages()[0].icon, c.icon);
    std::vector<std::string> shutdown;
    for (const auto& call : rig.inst.Calls()) {
      if (call.op.find("Shutdown") != std::string::npos || call.op == "IfiReset") {
        shutdown.push_back(call.op == "IfiReset" ? "IfiReset" : call.op);
      }
    }
    EXPECT_EQ(shutdown, std::vector<std::string>(c.shutDown.begin(), c.shutDown.end()));
    // RF is switched off once, and the log holds only the offline line.
    EXPECT_EQ(rig.inst.Count("SigGenRfOff"), 1);
    EXPECT_EQ(rig.log, std::vector<std::string>{"Instruments taken offline"});
    EXPECT_FALSE(rig.active);
  }
}

TEST(TestRun, SharedAddressOfPowerMeterAndMeterWaitsBeforeEach) {
  TestRunRig rig;
  PowerMode(rig);
  rig.def.UseMonitorProbe = true;
  rig.def.StopFreq = 1;
  // Giving the meter the power meter's address makes the run wait before each of their inits.
  rig.inst.meterAddress = rig.inst.pmAddress;
  std::vector<std::pair<std::string, std::int64_t>> times;
  rig.inst.onCall = [&](const ScriptedInstruments::Call& call) {
    times.emplace_back(call.op, rig.clock.TickMs());
  };
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  ASSERT_GE(times.size(), 7u);
  EXPECT_EQ(times[4].first, "PmInit");
  EXPECT_EQ(times[5].first, "MeterInit");
  // At least 5 s passes before the power meter init and before the meter init.
  EXPECT_GE(times[4].second - times[3].second, 5000);
  EXPECT_GE(times[5].second - times[4].second, 5000);
}

// ---- times, saving, one run at a time ----

TEST(TestRun, RemainingTimeCountsTheStepsStillToDo) {
  TestRunRig rig;
  // Five frequencies, each taking 3 s of intermediate dwells plus 2 s of dwell, 5 s in all.
  rig.def.StopFreq = 5;
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  // Shown after steps 3, 4 and 5; every step takes 5 s.
  ASSERT_EQ(rig.display.times.size(), 3u);
  const double step = 5.0 / 60;
  // At the first display: 10 s (2 steps) elapsed and 2 steps left. The remaining time then falls
  // one step per display and is 0 at the last.
  EXPECT_NEAR(rig.display.times[0].first, 2 * step, 1e-6);
  EXPECT_NEAR(rig.display.times[0].second, 2 * step, 1e-6);
  EXPECT_NEAR(rig.display.times[1].second, 1 * step, 1e-6);
  EXPECT_EQ(rig.display.times[2].second, 0);
}

TEST(TestRun, SavedFileOfAHaltedRunHoldsTheStepsDone) {
  TestRunRig rig;
  // Halt during the dwell of the first step: that step is recorded as far as it went.
  rig.host.At(4000, [&rig] { rig.halt = true; });
  // The queued path answers the file dialog that follows the Yes to saving.
  rig.host.QueueFile(rig.dir.File("result.run"));
  EXPECT_EQ(rig.Run(MsgAnswer::Yes), RunOutcome::Halted);
  const auto& request = rig.host.FileRequests().back();
  EXPECT_EQ(request.title, "Select run file");
  EXPECT_EQ(request.filter, "Test Run Files (*.run)|*.run|All Files|*.*");
  EXPECT_EQ(request.startDir, rig.dir.Path().string());
  // The single row shows the generator level marked "**" and empty probe and power columns, since
  // none were read.
  EXPECT_EQ(test::ReadFileBytes(rig.dir.File("result.run")),
            "                   Test Run Data\r\n"
            "Note: Data with asterisks indicates item first meeting leveling criteria.\r\n"
            "Freq(MHz), SigGen(dBm), TestLev(dBuv), Probe(dBuA), FwdPwr(dBm), RevPwr(dBm)\r\n"
            "1.0, -20.0 **, 140.0, , , \r\n");
  EXPECT_EQ(rig.run->SavedPath(), rig.dir.File("result.run"));
}

TEST(TestRun, OnlyOneRunAtATime) {
  TestRunRig rig;
  TestRun& run = rig.Make();
  ASSERT_TRUE(run.Prepare());
  // An active flag already set blocks both a run and a manual request, before any instrument call.
  rig.active = true;
  EXPECT_EQ(run.RunCdiTest(), RunOutcome::Failed);
  EXPECT_TRUE(rig.inst.Calls().empty());
  EXPECT_FALSE(run.RequestManual());
}

TEST(TestRun, EveryRunStartsAfresh) {
  TestRunRig rig;
  rig.def.StopFreq = 2;
  TestRun& run = rig.Make();
  ASSERT_TRUE(run.Prepare());
  rig.host.QueueAnswer(MsgAnswer::No);
  // Each run needs its own answer to the save question.
  EXPECT_EQ(run.RunCdiTest(), RunOutcome::Complete);
  rig.host.QueueAnswer(MsgAnswer::No);
  EXPECT_EQ(run.RunCdiTest(), RunOutcome::Complete);
  // The second run replaces the rows of the first instead of adding to them.
  EXPECT_EQ(run.Rows().size(), 2u);
  EXPECT_EQ(run.HighestStep(), 2);
  // The second run's first step is a first step again.
  const auto sets = rig.inst.CallsOf("SigGenSetFreqLevel");
  // The -30 dBm start at 1 MHz appears once per run, so the second run began with a first step
  // too.
  EXPECT_EQ(std::count_if(sets.begin(), sets.end(),
                          [](const auto& c) { return c.args[0] == 1 && c.args[1] == -30; }),
            2);
  // A third run halted in its first step has reached step 1 only.
  rig.host.At(rig.clock.TickMs() + 1000, [&rig] { rig.halt = true; });
  rig.host.QueueAnswer(MsgAnswer::No);
  EXPECT_EQ(run.RunCdiTest(), RunOutcome::Halted);
  EXPECT_EQ(run.HighestStep(), 0);
  EXPECT_EQ(run.Rows().size(), 1u);
  // The second table entry, leveled in the earlier runs, is reset to kNotLeveled.
  EXPECT_EQ(run.Table()[1].ReachedLevel, kNotLeveled);
}

}  // namespace
}  // namespace brimtal
