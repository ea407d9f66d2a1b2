// Manual mode of a test run, driven as the manual window drives it: entering and leaving,
// moving between the steps tested, lowering the level, switching RF and modulation, logging
// thresholds, and the session ending with every way out of it.
#include <gtest/gtest.h>

#include <deque>

#include "calibration/CalInfo.h"
#include "shell/VbText.h"
#include "testing/TestRunRig.h"

namespace brimtal {
namespace {

using test::ScriptedInstruments;
using test::TestRunRig;

// The operator's actions in manual mode, one each time the run lets events through.
struct ManualOperator {
  std::deque<std::function<void(TestRun&)>> actions;

  void Attach(TestRunRig& rig) {
    rig.host.OnDoEvents([this, &rig] {
      if (rig.run && rig.run->Manual().Active && !actions.empty()) {
        auto action = std::move(actions.front());
        actions.pop_front();
        action(*rig.run);
      }
    });
  }
  void Then(std::function<void(TestRun&)> action) { actions.push_back(std::move(action)); }
};

// Presses Manual when the generator is first set at the frequency.
void ManualAt(TestRunRig& rig, double mhz) {
  rig.inst.onCall = [&rig, mhz, pressed = false](const ScriptedInstruments::Call& call) mutable {
    if (!pressed && call.op == "SigGenSetFreqLevel" && call.args[0] == mhz) {
      pressed = true;
      EXPECT_FALSE(rig.run->RequestManual());
    }
  };
}

std::size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

TEST(TestRunManual, LeftAtAnEarlierStepTheRunContinuesAfterIt) {
  TestRunRig rig;
  rig.def.StopFreq = 10;
  rig.def.CalDataUsed = kCalDataFwdPwr;
  ManualAt(rig, 7);
  ManualOperator op;
  op.Attach(rig);
  op.Then([](TestRun& r) { EXPECT_TRUE(r.ManualStepChange(3)); });
  op.Then([](TestRun& r) { EXPECT_TRUE(r.ManualReturn()); });
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);

  // Entered after step 7 was leveled, with steps 1 to 7 to choose from.
  ASSERT_FALSE(rig.display.manuals.empty());
  const ManualState& entry = rig.display.manuals.front();
  EXPECT_TRUE(entry.Active);
  EXPECT_EQ(entry.Step, 7);
  EXPECT_EQ(entry.HighestStep, 7);
  EXPECT_EQ(entry.FreqMhz, 7);
  EXPECT_FALSE(entry.ModEnabled);
  EXPECT_TRUE(entry.RfOn);
  EXPECT_FALSE(rig.display.manuals.back().Active);
  // Step 3 set to its level reached, then steps 4 to 10 leveled again.
  const RunData& rows = rig.run->Rows();
  ASSERT_EQ(rows.size(), 14u);
  std::vector<double> freqs;
  for (const RunRow& row : rows) freqs.push_back(row.Freq);
  EXPECT_EQ(freqs, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 8, 9, 10}));
  const float reached3 = rig.run->Table()[2].ReachedLevel;
  EXPECT_GE(rig.TraceIndex("SigGenSetFreqLevel(3, " +
                           vbtext::GeneralText(static_cast<double>(reached3)) + ")"),
            0);
  // Step 4 follows step 7 as the last step leveled: the falling frequency starts it
  // 20 log10(7 / 4) higher than the ramp's offset.
  const auto at4 = rig.LevelsAt(4);
  const auto fall =
      std::adjacent_find(at4.begin(), at4.end(), [](float a, float b) { return b < a; });
  ASSERT_NE(fall, at4.end());
  EXPECT_NEAR(*(fall + 1), test::kCalSg - 10 + 20 * std::log10(7.0 / 4), 0.01);
  EXPECT_EQ(CountOf(rig.log, "Manual mode entered"), 1u);
  EXPECT_EQ(CountOf(rig.log, "Manual mode exited, test continued"), 1u);
  EXPECT_NE(std::find(rig.display.states.begin(), rig.display.states.end(), TestRunState::Manual),
            rig.display.states.end());
  EXPECT_EQ(CountOf(rig.display.statuses, "Manual Mode"), 1u);
}

TEST(TestRunManual, HandlersActOnlyWhileTheRunIsInManualMode) {
  TestRunRig rig;
  rig.def.StopFreq = 3;
  TestRun& run = rig.Make();
  ASSERT_TRUE(run.Prepare());
  const auto tryAll = [&run] {
    return run.ManualStepChange(1) || run.ManualLevelOffsetChange(-1) || run.ManualReturn() ||
           run.ManualThreshold() || run.ManualRfOn(true) || run.ManualModOn(true);
  };
  EXPECT_FALSE(tryAll());
  ManualAt(rig, 2);
  ManualOperator op;
  op.Attach(rig);
  op.Then([](TestRun& r) { EXPECT_TRUE(r.ManualReturn()); });
  // Left by Return: the handlers do nothing more while the run goes on.
  bool triedAfterReturn = false;
  rig.display.onCountdown = [&] {
    if (!triedAfterReturn && rig.inst.Freq() == 3) {
      triedAfterReturn = true;
      const std::size_t calls = rig.inst.Calls().size();
      EXPECT_FALSE(tryAll());
      EXPECT_EQ(rig.inst.Calls().size(), calls);
    }
  };
  rig.host.QueueAnswer(MsgAnswer::No);
  EXPECT_EQ(run.RunCdiTest(), RunOutcome::Complete);
  EXPECT_TRUE(triedAfterReturn);
  const std::size_t calls = rig.inst.Calls().size();
  EXPECT_FALSE(tryAll());
  EXPECT_EQ(rig.inst.Calls().size(), calls);
}

TEST(TestRunManual, HaltInManualModeEndsTheRunAndTheSession) {
  TestRunRig rig;
  ManualAt(rig, 2);
  ManualOperator op;
  op.Attach(rig);
  op.Then([](TestRun& r) { EXPECT_TRUE(r.ManualRfOn(true)); });
  op.Then([](TestRun& r) { r.Halt(); });
  EXPECT_EQ(rig.Run(), RunOutcome::Halted);
  EXPECT_EQ(rig.run->Rows().size(), 2u);
  EXPECT_EQ(CountOf(rig.log, "Manual mode exited, test continued"), 0u);
  EXPECT_EQ(rig.log.back(), "Instruments taken offline");
  EXPECT_EQ(rig.host.MessageTexts().back(), "Would you like to save the testrun data?");
  EXPECT_FALSE(rig.inst.rfOn());
  // The session ended with the run: RF cannot be switched on again.
  EXPECT_FALSE(rig.run->Manual().Active);
  EXPECT_FALSE(rig.run->ManualRfOn(true));
  EXPECT_FALSE(rig.inst.rfOn());
}

TEST(TestRunManual, ManualBeforeTheFirstStepLevelsTheNextStepAsTheFirst) {
  TestRunRig rig;
  rig.def.CalDataUsed = kCalDataFwdPwr;
  ManualOperator op;
  op.Attach(rig);
  op.Then([](TestRun& r) {
    // Step 1 has no level reached yet: nothing to go back to.
    EXPECT_FALSE(r.ManualLevelOffsetChange(-1));
    EXPECT_TRUE(r.ManualReturn());
  });
  TestRun& run = rig.Make();
  ASSERT_TRUE(run.Prepare());
  // Manual with no run: the start's confirmation, then a run that enters manual mode at once.
  EXPECT_TRUE(run.RequestManual());
  CalInfoRecord info;
  info.AmpUsed = "Amp 50 dB";
  info.DeviceDescription = "CDN M3";
  rig.host.QueueAnswer(MsgAnswer::OK);
  ASSERT_TRUE(ConfirmTestSetUp(rig.host, info));
  EXPECT_EQ(rig.host.Messages()[0].text,
            "Make sure proper amp is hooked up,\r\nAmp 50 dB\r\nand proper coupling device and "
            "cables are connected,\r\nCDN M3");
  EXPECT_EQ(rig.host.Messages()[0].title, "MAKE SURE!!!");
  EXPECT_EQ(rig.host.Messages()[0].buttons, MsgButtons::OKCancel);
  rig.host.QueueAnswer(MsgAnswer::No);
  EXPECT_EQ(run.RunCdiTest(true), RunOutcome::Complete);
  const ManualState& entry = rig.display.manuals.front();
  EXPECT_EQ(entry.Step, 1);
  EXPECT_EQ(entry.HighestStep, 1);
  EXPECT_EQ(rig.LevelsAt(1).size(), 0u);
  // The first step leveled starts 60 dB down.
  EXPECT_EQ(rig.LevelsAt(2).front(), -80.0f);
  EXPECT_EQ(run.Rows().size(), 3u);
}

TEST(TestRunManual, ManualStartsARunOnlyWhenNoRunIsActive) {
  TestRunRig rig;
  rig.def.StopFreq = 1;
  TestRun& run = rig.Make();
  ASSERT_TRUE(run.Prepare());
  EXPECT_TRUE(run.RequestManual());
  // Manual while the run is ending (asking whether to save) neither starts a run nor carries
  // into the next one.
  bool askedWhileEnding = false;
  rig.host.OnMessage([&](const std::string& text) {
    if (text == "Would you like to save the testrun data?") {
      askedWhileEnding = true;
      EXPECT_FALSE(run.RequestManual());
    }
  });
  rig.host.QueueAnswer(MsgAnswer::No);
  EXPECT_EQ(run.RunCdiTest(), RunOutcome::Complete);
  EXPECT_TRUE(askedWhileEnding);
  rig.host.QueueAnswer(MsgAnswer::No);
  EXPECT_EQ(run.RunCdiTest(), RunOutcome::Complete);
  EXPECT_EQ(CountOf(rig.log, "Manual mode entered"), 0u);
}

TEST(TestRunManual, StepChangeAcrossTheBandSwitchesBandAndRfBackOn) {
  TestRunRig rig;
  rig.equipment.AmpType = kAmpIfi;
  rig.equipment.AmpBandSwitchFreq = 2;
  rig.inst.bandChangeSwitchesRfOff = true;
  ManualAt(rig, 4);
  ManualOperator op;
  op.Attach(rig);
  op.Then([](TestRun& r) { EXPECT_TRUE(r.ManualStepChange(1)); });
  op.Then([](TestRun& r) { EXPECT_TRUE(r.ManualRfOn(false)); });
  op.Then([](TestRun& r) { EXPECT_TRUE(r.ManualStepChange(4)); });
  op.Then([](TestRun& r) { EXPECT_TRUE(r.ManualReturn()); });
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  const long band1 = rig.TraceIndex("IfiSetBand(1)", 20);
  ASSERT_GT(band1, 0);
  const auto trace = rig.inst.Trace();
  const auto at = [&](long i) { return trace[static_cast<std::size_t>(i)]; };
  EXPECT_EQ(at(band1 + 1), "SigGenSetFreqLevel(1, -20)");
  EXPECT_EQ(at(band1 + 2), "SigGenRfOn()");
  // With RF unticked the band change leaves it off.
  const long band4 = rig.TraceIndex("IfiSetBand(4)", static_cast<std::size_t>(band1));
  ASSERT_GT(band4, 0);
  EXPECT_EQ(at(band4 + 1), "SigGenSetFreqLevel(4, -20)");
  EXPECT_NE(at(band4 + 2), "SigGenRfOn()");
}

TEST(TestRunManual, FailedBandSwitchEndsTheRun) {
  TestRunRig rig;
  rig.equipment.AmpType = kAmpIfi;
  rig.equipment.AmpBandSwitchFreq = 2;
  ManualAt(rig, 3);
  ManualOperator op;
  op.Attach(rig);
  op.Then([&rig](TestRun& r) {
    rig.inst.FailOn("IfiSetBand", rig.inst.Count("IfiSetBand") + 1);
    EXPECT_FALSE(r.ManualStepChange(1));
  });
  EXPECT_EQ(rig.Run(), RunOutcome::Halted);
  EXPECT_EQ(rig.run->Rows().size(), 3u);
  EXPECT_FALSE(rig.inst.rfOn());
}

TEST(TestRunManual, LevelOffsetOnlyLowersAndLeavesTheRowsAsRecorded) {
  TestRunRig rig;
  ManualAt(rig, 3);
  ManualOperator op;
  op.Attach(rig);
  RunData before;
  std::vector<float> shown;
  op.Then([&](TestRun& r) {
    before = r.Rows();
    for (float offset : {-3.5f, 2.0f, -40.0f}) {
      EXPECT_TRUE(r.ManualLevelOffsetChange(offset));
      shown.push_back(*r.Present().SigGenDbm);
      EXPECT_FALSE(r.Present().InducedMeasured);
    }
    EXPECT_EQ(r.Manual().OffsetDb, -30);
    EXPECT_EQ(r.Rows(), before);
    EXPECT_TRUE(r.ManualReturn());
  });
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  EXPECT_EQ(shown, (std::vector<float>{-23.5f, -20, -50}));
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[2].SigGen, -20.0f);
  EXPECT_EQ(before[2].SigGenMark, kReachedMark);
  EXPECT_GE(rig.TraceIndex("SigGenSetFreqLevel(3, -23.5)"), 0);
  EXPECT_GE(rig.TraceIndex("SigGenSetFreqLevel(3, -50)"), 0);
}

TEST(TestRunManual, ThresholdsAreLoggedBetweenTheStepRowsWithRfHeldOn) {
  TestRunRig rig;
  rig.def.StopFreq = 3;
  ManualAt(rig, 2);
  ManualOperator op;
  op.Attach(rig);
  op.Then([](TestRun& r) { EXPECT_TRUE(r.ManualLevelOffsetChange(-2.5f)); });
  op.Then([](TestRun& r) { EXPECT_TRUE(r.ManualThreshold()); });
  op.Then([](TestRun& r) { EXPECT_TRUE(r.ManualStepChange(1)); });
  op.Then([](TestRun& r) { EXPECT_TRUE(r.ManualThreshold()); });
  // Left at step 1: the run goes on with step 2.
  op.Then([](TestRun& r) { EXPECT_TRUE(r.ManualReturn()); });
  rig.host.QueueInput(std::string("display flickers"));
  rig.host.QueueInput(std::nullopt);
  rig.host.QueueFile(rig.dir.File("t.run"));
  EXPECT_EQ(rig.Run(MsgAnswer::Yes), RunOutcome::Complete);
  EXPECT_EQ(rig.host.InputRequests()[0].prompt, "Enter comments");
  EXPECT_EQ(rig.host.InputRequests()[0].title, "Threshold Comment");
  // The operator holds the exposure while typing the comment.
  EXPECT_TRUE(rig.rfAtMessages[0]);
  EXPECT_EQ(test::ReadFileBytes(rig.dir.File("t.run")),
            "                   Test Run Data\r\n"
            "Note: Data with asterisks indicates item first meeting leveling criteria.\r\n"
            "Freq(MHz), SigGen(dBm), TestLev(dBuv), Probe(dBuA), FwdPwr(dBm), RevPwr(dBm)\r\n"
            "1.0, -20.0 **, 140.0, , , \r\n"
            "2.0, -20.0 **, 140.0, , , \r\n"
            "2, Threshold -2.5dB, display flickers\r\n"
            "1, Threshold -2.5dB, \r\n"
            "2.0, -20.0 **, 140.0, , , \r\n"
            "3.0, -20.0 **, 140.0, , , \r\n");
}

TEST(TestRunManual, ModulationSwitchingKeepsTheConstantPeakAndComesBackOnAtReturn) {
  TestRunRig rig;
  rig.def.StopFreq = 2;
  rig.def.ModType = kModAm;
  rig.def.AmDepth = 80;
  rig.def.AmModFreq = 1;
  rig.def.ModOffBetweenFreqs = true;
  rig.def.ConstantPeak = true;
  ManualAt(rig, 2);
  ManualOperator op;
  op.Attach(rig);
  std::size_t sessionStart = 0;
  op.Then([&](TestRun& r) {
    EXPECT_TRUE(r.Manual().ModEnabled);
    sessionStart = rig.inst.Calls().size();
    EXPECT_TRUE(r.ManualModOn(false));
    EXPECT_TRUE(r.ManualModOn(true));
    EXPECT_TRUE(r.ManualModOn(false));
    EXPECT_TRUE(r.ManualReturn());
  });
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  const auto trace = rig.inst.Trace();
  const std::string peak =
      vbtext::GeneralText(static_cast<double>(test::kCalSg + PeakAdjustmentDb(rig.def)));
  // The session is at step 2, where manual mode began.
  const std::vector<std::string> expected = {
      "SigGenModOff()",
      "SigGenSetFreqLevel(2, -20)",  // off: carrier up to the level
      "SigGenSetFreqLevel(2, " + peak + ")",
      "SigGenAmOn()",  // on: carrier down first
      "SigGenModOff()",
      "SigGenSetFreqLevel(2, -20)",  // off again
      "SigGenSetFreqLevel(2, " + peak + ")",
      "SigGenAmOn()"};  // back on at Return
  ASSERT_GE(trace.size(), sessionStart + expected.size());
  const std::vector<std::string> session(
      trace.begin() + static_cast<long>(sessionStart),
      trace.begin() + static_cast<long>(sessionStart + expected.size()));
  EXPECT_EQ(session, expected);
}

}  // namespace
}  // namespace brimtal
