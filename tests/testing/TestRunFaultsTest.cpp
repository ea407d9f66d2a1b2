// A short immunity test on the simulated bench with one bus exchange spoiled at a time: every
// write failing, every reply missing and every reply garbled, in turn. Whatever fails, the run
// ends with the generator's output off, the rows of the steps finished before the fault as a
// clean run recorded them, no value recorded from a failed reading, a message naming the
// instrument, and no crash; no box is ever shown while the generator's output is on, as the
// bus transcript and the bench show it (manual mode included).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "sim/SimBus.h"
#include "support/ExampleTestRun.h"

namespace brimtal {
namespace {

// Three steps around the EUT loop's first resonance, where the current limit cuts in.
TestDefinition ShortDefinition() {
  TestDefinition def = test::ExampleTestDefinition();
  def.StartFreq = 9;
  def.StopFreq = 9.5;
  def.LogStepPct = 3;
  def.SweepDwell = 0.5;
  return def;
}

// Notes, for every row, how many bus exchanges had happened when it was begun.
struct RowStartDisplay final : TestRunDisplay {
  explicit RowStartDisplay(const bus::MemoryTranscript& t) : transcript(t) {}
  const bus::MemoryTranscript& transcript;
  std::vector<std::size_t> rowStarts;
  void Countdown(double) override {}
  void ShowStatus(const std::string&) override {}
  void CurrentStepNumber(int, int) override {}
  void ShowPresentStep(const PresentStep&) override {}
  void RowsChanged(const RunData& rows, int) override {
    while (rowStarts.size() < rows.size()) rowStarts.push_back(transcript.Entries().size());
  }
  void ShowTimes(double, double) override {}
  void RunStateChanged(TestRunState) override {}
  void ShowManual(const ManualState&) override {}
};

struct Exchange {
  bool send = false;
  int address = 0;
  int nthOfKind = 0;  // earlier exchanges of the same kind with the address
};

struct ShortRun {
  test::BenchRunRig rig;
  RowStartDisplay display{rig.transcript};
  std::unique_ptr<TestRun> run = test::MakeBenchTestRun(rig, ShortDefinition(), display);
  RunOutcome outcome = RunOutcome::Failed;

  void Go() {
    ASSERT_TRUE(run->Prepare());
    rig.transcript.Clear();
    // The save question; an operator who answers No to anything else asked.
    for (int i = 0; i < 8; ++i) rig.host.QueueAnswer(MsgAnswer::No);
    outcome = run->RunCdiTest();
  }
  std::vector<Exchange> Exchanges() const {
    std::vector<Exchange> list;
    std::map<std::pair<bool, int>, int> seen;
    for (const bus::TranscriptEntry& entry : rig.transcript.Entries()) {
      const bool send = entry.operation == "SEND";
      if (!send && entry.operation != "RECEIVE") continue;
      list.push_back({send, entry.address, seen[{send, entry.address}]++});
    }
    return list;
  }
};

TEST(TestRunFaults, EveryExchangeFailingInTurnEndsSafelyWithTheRowsKept) {
  ShortRun clean;
  clean.Go();
  ASSERT_EQ(clean.outcome, RunOutcome::Complete)
      << ::testing::PrintToString(clean.rig.host.MessageTexts());
  const RunData& cleanRows = clean.run->Rows();
  ASSERT_EQ(cleanRows.size(), 3u);
  const std::vector<Exchange> exchanges = clean.Exchanges();
  // Where each exchange lies in the clean run: the rows finished before it.
  std::vector<std::size_t> exchangeAt;
  for (std::size_t i = 0; i < clean.rig.transcript.Entries().size(); ++i) {
    const auto& op = clean.rig.transcript.Entries()[i].operation;
    if (op == "SEND" || op == "RECEIVE") exchangeAt.push_back(i);
  }
  ASSERT_GT(exchanges.size(), 50u);

  std::map<std::string, int> endings;
  for (std::size_t i = 0; i < exchanges.size(); ++i) {
    const Exchange& x = exchanges[i];
    const std::vector<sim::SimFault> faults =
        x.send ? std::vector<sim::SimFault>{sim::SimFault::WriteFails}
               : std::vector<sim::SimFault>{sim::SimFault::NoReply, sim::SimFault::GarbledReply};
    std::size_t finishedRows = 0;
    while (finishedRows + 1 < clean.display.rowStarts.size() &&
           clean.display.rowStarts[finishedRows + 1] <= exchangeAt[i]) {
      ++finishedRows;
    }
    for (sim::SimFault fault : faults) {
      SCOPED_TRACE("exchange " + std::to_string(i) + " with " + std::to_string(x.address) +
                   (x.send                            ? " write"
                    : fault == sim::SimFault::NoReply ? " no reply"
                                                      : " garbled"));
      ShortRun faulty;
      faulty.rig.sim->InjectFault(fault, x.address, 1, x.nthOfKind);
      try {
        faulty.Go();
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        continue;
      }
      EXPECT_FALSE(faulty.rig.Bench().SigGen().RfOn());
      EXPECT_FALSE(faulty.rig.active);
      const RunData& rows = faulty.run->Rows();
      ASSERT_GE(rows.size(), finishedRows);
      for (std::size_t k = 0; k < finishedRows; ++k) EXPECT_EQ(rows[k], cleanRows[k]) << k;
      for (const RunRow& row : rows) {
        for (const auto& value : {row.SigGen, row.Induced, row.FwdPower, row.RevPower}) {
          if (value) {
            EXPECT_TRUE(std::isfinite(*value) && std::fabs(*value) < 500) << *value;
          }
        }
      }
      for (const test::MessageMoment& moment : faulty.rig.moments) {
        EXPECT_FALSE(faulty.rig.TranscriptRfOn(moment.transcriptEntries)) << moment.text;
        EXPECT_FALSE(moment.benchRfOn) << moment.text;
      }
      if (faulty.outcome != RunOutcome::Complete) {
        const auto texts = faulty.rig.host.MessageTexts();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), test::NamesAnInstrument))
            << ::testing::PrintToString(texts);
      }
      ++endings[faulty.outcome == RunOutcome::Complete ? "completed" : "stopped"];
    }
  }
  std::printf("%zu exchanges spoiled in turn: %d runs stopped, %d completed\n", exchanges.size(),
              endings["stopped"], endings["completed"]);
}

// One bus exchange made while the generator's output is on, spoiled during the leveling with
// the current limit: what the driver says reaches the operator only after the generator's
// RF-off command went out, and before what the run itself says about it.
struct TestFault {
  test::RfOnFault at;
  const char* runText;  // the run's own message after it ("" none)
};

// The example bench: generator at 19, power meter at 13, measuring receiver at 18.
const TestFault kTestRunFaults[] = {
    {{"meter reply missing", false, 18, "", sim::SimFault::NoReply, "Error in reading meter. "},
     "Error reading meter"},
    {{"power meter reply missing", false, 13, "", sim::SimFault::NoReply,
      "Error in reading power meter. "},
     "Error reading power meter"},
    {{"generator level write fails", true, 19, "POW", sim::SimFault::WriteFails,
      "Error in writing command to Signal Generator. "},
     ""},
    {{"meter command write fails", true, 18, "", sim::SimFault::WriteFails,
      "Error in writing command to meter. "},
     ""},
};

TEST(TestRunFaults, DriverMessagesWithRfOnAreShownAfterRfOff) {
  ShortRun clean;
  clean.Go();
  ASSERT_EQ(clean.outcome, RunOutcome::Complete);
  for (const TestFault& c : kTestRunFaults) {
    SCOPED_TRACE(c.at.name);
    ShortRun faulty;
    const auto entry = faulty.rig.SpoilAsIn(clean.rig, c.at);
    ASSERT_TRUE(entry.has_value());
    faulty.Go();
    EXPECT_NE(faulty.outcome, RunOutcome::Complete);
    faulty.rig.ExpectRfOffBeforeEveryBox(*entry, c.at.driverText);
    if (*c.runText != '\0') {
      const auto texts = faulty.rig.host.MessageTexts();
      const auto driver = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) {
        return t.rfind(c.at.driverText, 0) == 0;
      });
      const auto run = std::find(texts.begin(), texts.end(), c.runText);
      ASSERT_NE(run, texts.end()) << ::testing::PrintToString(texts);
      EXPECT_LT(driver, run) << "the driver's message comes first";
    }
  }
}

// Manual mode: the operator lowers the level and the generator's write is lost. RF goes off on
// the bus before the driver's message is shown, the manual window shows RF off, and the run
// goes on in manual mode until the operator halts it.
TEST(TestRunFaults, AFailedManualLevelChangeSwitchesRfOffBeforeTheMessage) {
  ShortRun faulty;
  ASSERT_TRUE(faulty.run->Prepare());
  faulty.rig.transcript.Clear();
  std::size_t faultEntry = 0;
  bool changed = false;
  bool halted = false;
  std::optional<bool> rfOnAfterFailure;
  TestRun& run = *faulty.run;
  faulty.rig.host.OnDoEvents([&] {
    if (!run.Manual().Active) {
      // Manual pressed while the second step is leveled.
      if (!changed && run.Rows().size() == 2) run.RequestManual();
      return;
    }
    if (!changed) {
      changed = true;
      ASSERT_TRUE(faulty.rig.Bench().SigGen().RfOn());
      faultEntry = faulty.rig.transcript.Entries().size();
      faulty.rig.sim->InjectFault(sim::SimFault::WriteFails, 19);
      EXPECT_FALSE(run.ManualLevelOffsetChange(-3));
      rfOnAfterFailure = run.Manual().RfOn;
    } else if (!halted) {
      halted = true;
      run.Halt();
    }
  });
  faulty.rig.host.QueueAnswer(MsgAnswer::No);  // the save question
  EXPECT_EQ(run.RunCdiTest(), RunOutcome::Halted);
  ASSERT_TRUE(changed);
  ASSERT_TRUE(rfOnAfterFailure.has_value());
  EXPECT_FALSE(*rfOnAfterFailure);
  faulty.rig.ExpectRfOffBeforeEveryBox(faultEntry,
                                       "Error in writing command to Signal Generator. ");
  // Shown while manual mode was still on, not only when the run ended.
  const auto texts = faulty.rig.host.MessageTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Would you like to save the testrun data?");
  EXPECT_FALSE(faulty.rig.Bench().SigGen().RfOn());
}

}  // namespace
}  // namespace brimtal
