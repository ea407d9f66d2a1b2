// The insertion-loss calibration: the set-up's checks, the step lists, the direct and insert
// runs on scripted instruments (halts, failures, what is kept), the .los file to the column,
// and both runs on the simulated bench against the bench's own cable.
#include <gtest/gtest.h>

#include <cmath>

#include "calibration/CableCal.h"
#include "factors/InterpClass.h"
#include "shell/BDelay.h"
#include "shell/Clock.h"
#include "shell/ScriptedHost.h"
#include "shell/Speaker.h"
#include "sim/ChainModel.h"
#include "support/BenchRunRig.h"
#include "support/ScriptedInstruments.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

using test::ScriptedInstruments;
using test::TempDir;

// Keeps what the runs show so the tests can check it without a window: every step row since the
// last clear, each change of the running state in order, and the step count and time estimate from
// the set-up. The countdown, step number and elapsed time are ignored.
struct RecordingCableDisplay final : CableRunDisplay {
  std::vector<CableStep> rows;
  std::vector<bool> states;
  int steps = 0;
  double est = 0;
  void Countdown(double) override {}
  // With the rig's 10 steps of 1 s dwell, the test expects 10 steps and (1 + 0.2) * 10 / 60 = 0.2
  // minutes, which is 1.2 s for each step.
  void ShowRunSetup(double, double, double, int n, double minutes) override {
    steps = n;
    est = minutes;
  }
  // Clearing here is why two 10-step runs leave 10 rows and not 20, as the rig's first test
  // expects.
  void ClearSteps() override { rows.clear(); }
  void ShowCableStep(const CableStep& step, double) override { rows.push_back(step); }
  void CurrentStepNumber(int, int) override {}
  void ShowElapsed(double) override {}
  // One run gives true and then false, so a direct and an insert run give {true, false, true,
  // false}.
  void RunStateChanged(bool running) override { states.push_back(running); }
};

// Reduces the kept steps to their frequencies, so that a test can compare which steps a halt or
// failure left.
std::vector<double> Freqs(const std::vector<CableStep>& steps) {
  std::vector<double> freqs;
  for (const CableStep& step : steps) freqs.push_back(step.freq);
  return freqs;
}

// Step type 0 is linear, 1 log and 2 a list. In the list case, 1 is below the start and 50 above
// the stop, and 7 is dropped as well although it lies in range, because it comes after 50. A log
// step of 1e-15 and a linear step of 0 give no steps at all.
TEST(CableSteps, LinearLogAndListSteps) {
  const struct {
    const char* name;
    std::int32_t type;
    double start, stop, step;
    std::vector<double> list;
    std::vector<double> expected;
  } cases[] = {
      // 3.5 steps round to 4 (halves to even), the last beyond the stop.
      {"linear", 0, 1, 11, 4, {}, {1, 5, 9, 13}},
      {"linear, stop a little higher", 0, 1, 11.5, 4, {}, {1, 5, 9, 13}},
      {"log", 1, 10, 20, 50, {}, {10, 15, 20}},
      {"log, start at stop", 1, 20, 20, 10, {}, {20}},
      {"list", 2, 2, 20, 0, {1, 5, 9, 50, 7}, {5, 9}},
      {"log that never ends", 1, 1, 10, 1e-15, {}, {}},
      {"linear step 0", 0, 1, 10, 0, {}, {}},
  };
  // Both step fields get the case's step, because only the one that belongs to the step type is
  // used.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CableCalSetup setup;
    setup.StepType = c.type;
    setup.StartFreq = c.start;
    setup.StopFreq = c.stop;
    setup.LinStepMHz = c.step;
    setup.LogStepPct = c.step;
    setup.SigGenLevel = -10;
    const std::vector<CableStep> steps = BuildCableSteps(setup, c.list);
    ASSERT_EQ(steps.size(), c.expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_NEAR(steps[i].freq, c.expected[i], 1e-9);
      // Nothing unset: the set-up's level, and no readings yet.
      EXPECT_EQ(steps[i].level, -10.0f);
      EXPECT_EQ(steps[i].direct, kCableNoValue);
      EXPECT_EQ(steps[i].loss, kCableNoValue);
    }
  }
}

// CollectCableSetup returns the first refused box, in the order the boxes are checked. It leaves
// the set-up untouched on any refusal. In the good texts, option 1 is the log step with 10 %,
// dwell 1.0 s and level -60.
TEST(CableSetup, EachBadBoxIsNamedInOrderAndNothingIsStored) {
  const CableSetupTexts good{"1", "100", "1", "10", "1.0", "-60", 1, ""};
  const struct {
    const char* name;
    std::function<void(CableSetupTexts&)> change;
    CableSetupBox box;
  } cases[] = {
      {"start not a number", [](auto& t) { t.startFreq = "x"; }, CableSetupBox::StartFreq},
      {"both bad: start first",
       [](auto& t) {
         // Both the start and the level are bad here, and only the start is named.
         t.startFreq = "";
         t.level = "y";
       },
       CableSetupBox::StartFreq},
      {"stop not a number", [](auto& t) { t.stopFreq = "1e"; }, CableSetupBox::StopFreq},
      {"log step not a number", [](auto& t) { t.logStep = "-"; }, CableSetupBox::LogStep},
      {"dwell not a number", [](auto& t) { t.dwell = "a"; }, CableSetupBox::Dwell},
      {"level not a number", [](auto& t) { t.level = "b"; }, CableSetupBox::Level},
      {"start 0", [](auto& t) { t.startFreq = "0"; }, CableSetupBox::StartFreq},
      {"start equals stop as singles", [](auto& t) { t.startFreq = "100.0000001"; },
       CableSetupBox::StopFreq},
      {"log step 0", [](auto& t) { t.logStep = "0"; }, CableSetupBox::LogStep},
      {"log step that never ends", [](auto& t) { t.logStep = "1e-15"; }, CableSetupBox::LogStep},
      {"log step too fine", [](auto& t) { t.logStep = "0.001"; }, CableSetupBox::LogStep},
      {"linear step 0",
       [](auto& t) {
         t.stepOption = 0;
         t.linearStep = "0";
       },
       CableSetupBox::LinearStep},
      {"linear step too fine",
       [](auto& t) {
         t.stepOption = 0;
         t.linearStep = "0.001";
       },
       CableSetupBox::LinearStep},
      {"negative dwell", [](auto& t) { t.dwell = "-1"; }, CableSetupBox::Dwell},
      {"dwell over a day", [](auto& t) { t.dwell = "86401"; }, CableSetupBox::Dwell},
  };
  // Each case starts from the good texts with one change. StartFreq is preset to 7 so that a
  // partial write into the set-up would show.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CableSetupTexts texts = good;
    c.change(texts);
    CableCalSetup setup;
    setup.StartFreq = 7;
    EXPECT_EQ(CollectCableSetup(texts, setup), c.box);
    EXPECT_EQ(setup.StartFreq, 7);
  }
  // A linear step box that is not used is not checked.
  CableSetupTexts texts = good;
  // With the log option chosen, the linear step box is never parsed, so nonsense in it passes.
  texts.linearStep = "nonsense";
  CableCalSetup setup;
  ASSERT_FALSE(CollectCableSetup(texts, setup).has_value());
  EXPECT_EQ(setup.StepType, 1);
  EXPECT_EQ(setup.LogStepPct, 10);
  EXPECT_EQ(setup.SigGenLevel, -60.0f);
  EXPECT_EQ(setup.Dwell, 1.0);
  // No option chosen leaves the step type as it was; the list option chooses the list.
  texts.stepOption = -1;
  setup.StepType = 0;
  ASSERT_FALSE(CollectCableSetup(texts, setup).has_value());
  EXPECT_EQ(setup.StepType, 0);
  texts.stepOption = 2;
  texts.listFile = "/lists/a.lst";
  ASSERT_FALSE(CollectCableSetup(texts, setup).has_value());
  EXPECT_EQ(setup.StepType, 2);
  EXPECT_EQ(setup.ListFile, "/lists/a.lst");
}

// Two steps with every reading set go to file lines. The header carries the path padded to column
// 35, followed by blank form lines.
TEST(CableFile, LosLinesToTheColumnAndReadBackAsFactors) {
  CableStep a;
  a.freq = 1;
  a.direct = 85.0;
  a.insert = 83.5;
  a.loss = 1.5;
  CableStep b;
  b.freq = 123.456789;
  b.direct = 100.123;
  b.insert = 90;
  b.loss = 10.123;
  // The frequency column is 14 characters wide and the others 10. The frequency keeps at least
  // three decimals, as 1 becomes 1.000 and 123.456789 stays whole. The readings keep one or two
  // decimals, so 10.123 becomes 10.12 and 90 becomes 90.0.
  const std::vector<std::string> lines = LosFileLines("/data/cable.los", {a, b});
  // The path starts in column 35.
  const std::vector<std::string> expected = {
      "                                  /data/cable.los",
      "",
      "Date:__________________________________________________",
      "",
      "Performed by:__________________________________________",
      "",
      "Device:________________________________________________",
      "",
      "Equipment Used:________________________________________",
      "",
      "",
      "Frequency,    InsLoss,  Direct,   Insert",
      "1.000,        1.5,      85.0,     83.5",
      "123.456789,   10.12,    100.12,   90.0",
  };
  EXPECT_EQ(lines, expected);

  TempDir dir;
  ScriptedHost host;
  std::string text;
  // The lines are joined with CRLF, as a file on disk would have them, before InterpClass reads
  // them back.
  for (const std::string& line : lines) text += line + "\r\n";
  test::WriteFileBytes(dir.File("c.los"), text);
  InterpClass table(host);
  ASSERT_EQ(table.InitInterp(dir.File("c.los")), 1);
  float loss = 0;
  // At 1 MHz the table gives 1.5, the loss column. The file is therefore read as a factor table
  // with the loss first.
  ASSERT_EQ(table.InterpVal(1, loss, kInterpLinear, kStepHigherValue), 1);
  EXPECT_FLOAT_EQ(loss, 1.5f);
  EXPECT_TRUE(host.Messages().empty());
}

// The cable as the scripted meter sees it: the generator level in dBuV, less 2 dB with the
// cable in.
struct CableRig {
  // The virtual clock lets dwells and delays pass without real waiting.
  VirtualClock clock;
  ScriptedHost host{&clock};
  bool halt = false;
  bool active = false;
  BDelay delay{host, clock, halt};
  Speaker speaker{host, clock};
  ScriptedInstruments inst;
  EquipmentConfig equipment;
  TempDir dir;
  RecordingCableDisplay display;
  bool cableIn = false;
  // Records whether RF was on at each message, so a test can prove that RF went off before the
  // operator was told.
  std::vector<bool> rfAtMessages;
  // The settings directory lambda points at the temporary folder, which is where the list and .los
  // files of these tests live.
  CableCal cal{RunEnvironment{host, clock, delay, speaker, halt, active, inst, equipment,
                              [this](SettingsDirectory) { return dir.Path().string(); }, nullptr}};

  CableRig() {
    CableCalSetup& setup = cal.Setup();
    // Linear steps from 1 to 10 MHz, 1 MHz apart, at -20 dBm: ten steps.
    setup.StepType = 0;
    setup.StartFreq = 1;
    setup.StopFreq = 10;
    setup.LinStepMHz = 1;
    setup.Dwell = 1;
    setup.SigGenLevel = -20;
    // The meter reads the generator level plus 107, less 2 with the cable in. At -20 dBm, that is
    // 87 direct and 85 with the cable, so the loss is 2 dB.
    inst.meterRead = [this](int, double) { return inst.Level() + 107.0 - (cableIn ? 2.0 : 0.0); };
    host.OnMessage([this](const std::string&) { rfAtMessages.push_back(inst.rfOn()); });
  }
  // Presses Halt when the run sets the generator for the nth time.
  void HaltAtSetting(int nth) {
    // Count includes the call being made and runs over the rig's whole life. An insert run after a
    // full 10-step direct run therefore halts at its step 5 with 10 + 5.
    inst.onCall = [this, nth](const ScriptedInstruments::Call& call) {
      if (call.op == "SigGenSetFreqLevel" && inst.Count("SigGenSetFreqLevel") == nth) halt = true;
    };
  }
};

TEST(CableRuns, DirectThenInsertGiveTheLossAndTheFile) {
  CableRig rig;
  ASSERT_TRUE(rig.cal.PrepareCableRun(rig.display));
  EXPECT_EQ(rig.display.steps, 10);
  EXPECT_NEAR(rig.display.est, (1 + 0.2) * 10 / 60, 1e-6);
  // RF is off after a completed direct run, before the cable goes in.
  EXPECT_EQ(rig.cal.RunDirect(rig.display), RunOutcome::Complete);
  EXPECT_FALSE(rig.inst.rfOn());
  rig.cableIn = true;
  EXPECT_EQ(rig.cal.RunInsert(rig.display), RunOutcome::Complete);
  ASSERT_EQ(rig.cal.Steps().size(), 10u);
  for (const CableStep& step : rig.cal.Steps()) {
    EXPECT_DOUBLE_EQ(step.direct, 87);
    EXPECT_DOUBLE_EQ(step.insert, 85);
    EXPECT_DOUBLE_EQ(step.loss, 2);
  }
  EXPECT_EQ(rig.display.rows.size(), 10u);
  // Each run is counted once, which the two shutdowns of each instrument below confirm.
  EXPECT_EQ(rig.display.states, (std::vector<bool>{true, false, true, false}));
  // Each run: the bus told what is connected, RF off and both instruments shut down at its end.
  const std::vector<std::string> trace = rig.inst.Trace();
  // AnnounceSetup(2) comes before any other instrument call.
  EXPECT_EQ(trace.front(), "AnnounceSetup(2)");
  EXPECT_EQ(rig.inst.Count("MeterShutdown"), 2);
  EXPECT_EQ(rig.inst.Count("SigGenShutdown"), 2);
  // The generator never went above the set-up's -20 dBm.
  EXPECT_EQ(rig.inst.HighestLevel(), -20.0f);

  // The queued file answers the save dialog, whose title is checked as the code shows it.
  rig.host.QueueFile(rig.dir.File("cable.los"));
  ASSERT_TRUE(rig.cal.SaveFile());
  EXPECT_EQ(rig.host.FileRequests().back().title, "Select Filname");
  InterpClass table(rig.host);
  ASSERT_EQ(table.InitInterp(rig.dir.File("cable.los")), 1);
  // The saved table spans exactly the ten steps, 1 to 10 MHz.
  EXPECT_EQ(table.MinFreq(), 1);
  EXPECT_EQ(table.MaxFreq(), 10);
}

TEST(CableRuns, AHaltKeepsExactlyTheStepsMeasured) {
  {
    // Halt pressed while step 4 is set: its dwell ends the run, steps 1-3 stay.
    CableRig rig;
    ASSERT_TRUE(rig.cal.PrepareCableRun(rig.display));
    // The fourth generator setting raises Halt, so the fourth step's dwell ends the run with no
    // reading for it.
    rig.HaltAtSetting(4);
    EXPECT_EQ(rig.cal.RunDirect(rig.display), RunOutcome::Halted);
    EXPECT_EQ(Freqs(rig.cal.Steps()), (std::vector<double>{1, 2, 3}));
    EXPECT_FALSE(rig.inst.rfOn());
    // The insert run measures those three.
    rig.inst.onCall = nullptr;
    rig.cableIn = true;
    EXPECT_EQ(rig.cal.RunInsert(rig.display), RunOutcome::Complete);
    EXPECT_TRUE(rig.cal.MissingSteps().empty());
  }
  {
    // Halt pressed after step 1's reading (during the meter read): step 1 is good and stays.
    CableRig rig;
    ASSERT_TRUE(rig.cal.PrepareCableRun(rig.display));
    // Halt is raised during the first meter read, yet that reading completes and step 1 is kept.
    rig.inst.onCall = [&rig](const ScriptedInstruments::Call& call) {
      if (call.op == "MeterRead") rig.halt = true;
    };
    EXPECT_EQ(rig.cal.RunDirect(rig.display), RunOutcome::Halted);
    EXPECT_EQ(Freqs(rig.cal.Steps()), (std::vector<double>{1}));
  }
  {
    // Halted before any reading: the list stays whole for another direct run.
    CableRig rig;
    ASSERT_TRUE(rig.cal.PrepareCableRun(rig.display));
    // Halted at the first setting: nothing is measured and the list is not cut down.
    rig.HaltAtSetting(1);
    EXPECT_EQ(rig.cal.RunDirect(rig.display), RunOutcome::Halted);
    EXPECT_EQ(rig.cal.Steps().size(), 10u);
    EXPECT_EQ(rig.cal.MissingSteps().size(), 10u);
    // RF never went on.
    EXPECT_EQ(rig.inst.Count("SigGenRfOn"), 0);
    // With no direct readings, the insert run refuses after a message, which the queued OK
    // answers.
    rig.host.QueueAnswer(MsgAnswer::OK);
    EXPECT_EQ(rig.cal.RunInsert(rig.display), RunOutcome::Failed);
    EXPECT_EQ(rig.host.MessageTexts().back(), "You must take direct readings first");
  }
}

TEST(CableRuns, SaveNeedsBothReadingsOfEveryStepOfTheCurrentLists) {
  CableRig rig;
  ASSERT_TRUE(rig.cal.PrepareCableRun(rig.display));
  // Saving before any run is refused with a message, and so is saving after a direct run alone.
  EXPECT_FALSE(rig.cal.SaveFile());
  EXPECT_EQ(rig.host.MessageTexts().back(),
            "Need to run Direct and Insert before file can be saved");
  ASSERT_EQ(rig.cal.RunDirect(rig.display), RunOutcome::Complete);
  EXPECT_FALSE(rig.cal.SaveFile());
  // An insert run halted at step 5 leaves 5-10 without a reading: Save names them.
  rig.cableIn = true;
  // Halting at setting 15 stops the insert run at its step 5. Steps 5 to 10 have no insert
  // reading, and Save lists them as a range.
  rig.HaltAtSetting(10 + 5);
  EXPECT_EQ(rig.cal.RunInsert(rig.display), RunOutcome::Halted);
  EXPECT_FALSE(rig.cal.SaveFile());
  EXPECT_EQ(rig.host.MessageTexts().back(),
            "Need to run Direct and Insert before file can be saved\r\nSteps without both "
            "readings: 5-10");
  // A new direct run drops the insert readings of the old one.
  rig.inst.onCall = nullptr;
  rig.cableIn = false;
  // A complete new direct run clears the old insert readings, so all 10 steps are missing again.
  // The failed saves never opened a file dialog.
  ASSERT_EQ(rig.cal.RunDirect(rig.display), RunOutcome::Complete);
  EXPECT_EQ(rig.cal.MissingSteps().size(), 10u);
  EXPECT_TRUE(rig.host.FileRequests().empty());
}

TEST(CableRuns, FailuresStopWithRfOffBeforeTheirMessages) {
  {
    CableRig rig;
    ASSERT_TRUE(rig.cal.PrepareCableRun(rig.display));
    // The third meter read fails: steps 1 and 2 are kept, and exactly one message is shown, with
    // RF already off.
    rig.inst.FailOn("MeterRead", 3);
    EXPECT_EQ(rig.cal.RunDirect(rig.display), RunOutcome::Failed);
    EXPECT_EQ(rig.host.MessageTexts(), std::vector<std::string>{"Run halted due to errors"});
    EXPECT_EQ(rig.rfAtMessages, std::vector<bool>{false});
    EXPECT_EQ(Freqs(rig.cal.Steps()), (std::vector<double>{1, 2}));
  }
  {
    CableRig rig;
    ASSERT_TRUE(rig.cal.PrepareCableRun(rig.display));
    // A failed meter start shows a critical message. The generator is shut down without RF ever
    // going on, the run shows as started and stopped, and the active flag is cleared.
    rig.inst.FailOn("MeterInit");
    EXPECT_EQ(rig.cal.RunDirect(rig.display), RunOutcome::Failed);
    EXPECT_EQ(rig.host.MessageTexts(), std::vector<std::string>{"Error initializing meter"});
    EXPECT_EQ(rig.host.Messages().back().icon, MsgIcon::Critical);
    EXPECT_EQ(rig.inst.Count("SigGenShutdown"), 1);
    EXPECT_EQ(rig.inst.Count("SigGenRfOn"), 0);
    EXPECT_EQ(rig.display.states, (std::vector<bool>{true, false}));
    EXPECT_FALSE(rig.active);
  }
}

TEST(CableRuns, AListStepWithoutAFileSaysSo) {
  CableRig rig;
  // The list step type without a list file is refused before any run.
  rig.cal.Setup().StepType = 2;
  EXPECT_FALSE(rig.cal.PrepareCableRun(rig.display));
  EXPECT_EQ(rig.host.MessageTexts(),
            std::vector<std::string>{"Need filename, please pick frequency list file"});
  // A list file: a start and stop of 0 become its ends.
  test::WriteFileBytes(rig.dir.File("l.lst"), "2\r\n3\r\n5\r\n");
  rig.cal.Setup().ListFile = rig.dir.File("l.lst");
  // With start and stop at 0, the list's own ends, 2 and 5, bound it, so all three frequencies are
  // kept.
  rig.cal.Setup().StartFreq = 0;
  rig.cal.Setup().StopFreq = 0;
  ASSERT_TRUE(rig.cal.PrepareCableRun(rig.display));
  EXPECT_EQ(Freqs(rig.cal.Steps()), (std::vector<double>{2, 3, 5}));
}

TEST(CableRunsBench, DirectAndInsertGiveBackTheBenchCable) {
  test::BenchRunRig rig;
  RecordingCableDisplay display;
  // The bench's own instruments and configuration are used, with no settings directory.
  CableCal cal(RunEnvironment{rig.host, rig.clock, rig.delay, rig.speaker, rig.halt, rig.active,
                              *rig.instruments, rig.equip->Config(), nullptr, nullptr});
  CableCalSetup& setup = cal.Setup();
  // Log steps of 5 % from 0.15 to 230 MHz give more than 100 steps.
  setup.StepType = 1;
  setup.StartFreq = 0.15;
  setup.StopFreq = 230;
  setup.LogStepPct = 5;
  setup.Dwell = 0.2;
  setup.SigGenLevel = -10;
  ASSERT_TRUE(cal.PrepareCableRun(display));
  ASSERT_EQ(cal.RunDirect(display), RunOutcome::Complete);
  ASSERT_EQ(cal.RunInsert(display), RunOutcome::Complete);
  ASSERT_GT(cal.Steps().size(), 100u);
  // Each loss is the difference of two receiver readings with 0.05 dB of noise each (0.07 dB
  // together): no bias, a spread as small as the noise, and no step further off than 4 sigma.
  double sum = 0;
  double squares = 0;
  for (const CableStep& step : cal.Steps()) {
    const double error = step.loss - sim::ChainModel::CableLossDb(step.freq);
    // 0.3 dB is a little over 4 times the 0.07 dB spread.
    EXPECT_LT(std::fabs(error), 0.3) << step.freq;
    sum += error;
    squares += error * error;
  }
  const double n = static_cast<double>(cal.Steps().size());
  // The mean error under 0.02 dB checks for bias. The RMS under 0.09 dB checks that the spread
  // stays close to the 0.07 dB of noise.
  EXPECT_LT(std::fabs(sum / n), 0.02);
  EXPECT_LT(std::sqrt(squares / n), 0.09);
  EXPECT_TRUE(rig.host.Messages().empty());
  EXPECT_FALSE(rig.sigGen->RfIsOn());
}

}  // namespace
}  // namespace brimtal
