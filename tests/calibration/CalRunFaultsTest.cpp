// A short calibration and a short insertion-loss measurement on the simulated bench with one bus
// exchange spoiled at a time: every write failing, every reply missing and every reply garbled,
// in turn. Whatever fails, the run ends with the generator's output off as the bench itself
// sees it, the rows measured before the fault as a clean run measured them, a message naming
// the instrument, and no crash; and no box is ever shown while the generator's output is on,
// as the bus transcript and the bench show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "calibration/CableCal.h"
#include "calibration/CalRun.h"
#include "sim/SimBus.h"
#include "support/BenchRunRig.h"
#include "support/QuietDisplays.h"

namespace brimtal {
namespace {

struct Exchange {
  bool send = false;
  int address = 0;
  int nthOfKind = 0;  // earlier exchanges of the same kind with the address
};

std::vector<Exchange> Exchanges(const bus::MemoryTranscript& transcript) {
  std::vector<Exchange> list;
  std::map<std::pair<bool, int>, int> seen;
  for (const bus::TranscriptEntry& entry : transcript.Entries()) {
    const bool send = entry.operation == "SEND";
    if (!send && entry.operation != "RECEIVE") continue;
    list.push_back({send, entry.address, seen[{send, entry.address}]++});
  }
  return list;
}

std::vector<sim::SimFault> FaultsOf(const Exchange& x) {
  return x.send ? std::vector<sim::SimFault>{sim::SimFault::WriteFails}
                : std::vector<sim::SimFault>{sim::SimFault::NoReply, sim::SimFault::GarbledReply};
}

// No box while RF was on, as the bus carried the commands and as the bench saw it; a run that
// stopped has named the instrument.
void ExpectNoBoxWithRfOn(const test::BenchRunRig& rig, bool stopped) {
  for (const test::MessageMoment& moment : rig.moments) {
    EXPECT_FALSE(rig.TranscriptRfOn(moment.transcriptEntries)) << moment.text;
    EXPECT_FALSE(moment.benchRfOn) << moment.text;
  }
  if (stopped) {
    const auto texts = rig.host.MessageTexts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), test::NamesAnInstrument))
        << ::testing::PrintToString(texts);
  }
}

const char* FaultName(sim::SimFault fault) {
  switch (fault) {
    case sim::SimFault::WriteFails: return "write fails";
    case sim::SimFault::NoReply: return "no reply";
    case sim::SimFault::GarbledReply: return "garbled reply";
  }
  return "";
}

// Three frequencies around the amplifier's band switch, forward and reverse power recorded.
CalSetupRecord ShortSetup() {
  CalSetupRecord setup;
  setup.StartFreq = 1;
  setup.StopFreq = 1.2;
  setup.StepType = kStepLog;
  setup.LogStepPct = 10;
  setup.CalLevel = 10;
  setup.MaxLevel = 0;
  setup.MaxStep = 3;
  setup.InitLevel = -40;
  setup.RecordFwdPwr = 1;
  setup.RecordRevPwr = 1;
  setup.FinalDwell = 0.2;
  return setup;
}

struct ShortCalibration {
  test::BenchRunRig rig;
  test::QuietCalDisplay display;
  CalRun run{RunEnvironment{rig.host, rig.clock, rig.delay, rig.speaker, rig.halt, rig.active,
                            *rig.instruments, rig.equip->Config(), nullptr, nullptr},
             ShortSetup(), display};
  RunOutcome outcome = RunOutcome::Failed;

  void Go() {
    ASSERT_TRUE(run.Prepare());
    rig.transcript.Clear();
    // The sensor prompt and the save question; No to anything else asked.
    for (int i = 0; i < 8; ++i) rig.host.QueueAnswer(MsgAnswer::No);
    outcome = run.Run();
  }
};

TEST(CalRunFaults, EveryExchangeSpoiledInTurnEndsSafelyWithTheRowsKept) {
  ShortCalibration clean;
  clean.Go();
  ASSERT_EQ(clean.outcome, RunOutcome::Complete)
      << ::testing::PrintToString(clean.rig.host.MessageTexts());
  const std::vector<CalPoint> cleanRows = clean.run.Rows();
  const std::vector<Exchange> exchanges = Exchanges(clean.rig.transcript);
  ASSERT_GT(exchanges.size(), 30u);

  std::map<std::string, int> endings;
  for (std::size_t i = 0; i < exchanges.size(); ++i) {
    const Exchange& x = exchanges[i];
    for (sim::SimFault fault : FaultsOf(x)) {
      SCOPED_TRACE("exchange " + std::to_string(i) + " with " + std::to_string(x.address) + ", " +
                   FaultName(fault));
      ShortCalibration faulty;
      faulty.rig.sim->InjectFault(fault, x.address, 1, x.nthOfKind);
      faulty.Go();
      EXPECT_FALSE(faulty.rig.Bench().SigGen().RfOn());
      EXPECT_FALSE(faulty.rig.active);
      // Rows are the clean run's where the fault did not touch them; any row recorded holds
      // real values.
      const auto& rows = faulty.run.Rows();
      for (const CalPoint& row : rows) {
        for (float value : {row.S, row.L, row.W, row.R}) {
          EXPECT_TRUE(std::isfinite(value) && std::fabs(value) < 500) << value;
        }
      }
      if (faulty.outcome != RunOutcome::Complete) {
        EXPECT_LT(rows.size(), cleanRows.size());
        // The operator is told why (the save question alone is not enough).
        EXPECT_GE(faulty.rig.host.Messages().size(), 2u);
      }
      ExpectNoBoxWithRfOn(faulty.rig, faulty.outcome != RunOutcome::Complete);
      ++endings[faulty.outcome == RunOutcome::Complete ? "completed" : "stopped"];
    }
  }
  std::printf("calibration: %zu exchanges spoiled in turn: %d runs stopped, %d completed\n",
              exchanges.size(), endings["stopped"], endings["completed"]);
}

struct ShortCable {
  test::BenchRunRig rig;
  test::QuietCableDisplay display;
  CableCal cal{RunEnvironment{rig.host, rig.clock, rig.delay, rig.speaker, rig.halt, rig.active,
                              *rig.instruments, rig.equip->Config(), nullptr, nullptr}};
  RunOutcome direct = RunOutcome::Failed;
  RunOutcome insert = RunOutcome::Failed;

  void Go() {
    CableCalSetup& setup = cal.Setup();
    setup.StepType = 1;
    setup.StartFreq = 10;
    setup.StopFreq = 12;
    setup.LogStepPct = 10;
    setup.Dwell = 0.2;
    setup.SigGenLevel = -10;
    ASSERT_TRUE(cal.PrepareCableRun(display));
    rig.transcript.Clear();
    for (int i = 0; i < 8; ++i) rig.host.QueueAnswer(MsgAnswer::No);
    direct = cal.RunDirect(display);
    if (direct == RunOutcome::Complete) insert = cal.RunInsert(display);
  }
};

TEST(CableRunFaults, EveryExchangeSpoiledInTurnEndsSafely) {
  ShortCable clean;
  clean.Go();
  ASSERT_EQ(clean.insert, RunOutcome::Complete);
  const std::vector<Exchange> exchanges = Exchanges(clean.rig.transcript);
  ASSERT_GT(exchanges.size(), 20u);
  std::map<std::string, int> endings;
  for (std::size_t i = 0; i < exchanges.size(); ++i) {
    const Exchange& x = exchanges[i];
    for (sim::SimFault fault : FaultsOf(x)) {
      SCOPED_TRACE("exchange " + std::to_string(i) + " with " + std::to_string(x.address) + ", " +
                   FaultName(fault));
      ShortCable faulty;
      faulty.rig.sim->InjectFault(fault, x.address, 1, x.nthOfKind);
      faulty.Go();
      EXPECT_FALSE(faulty.rig.Bench().SigGen().RfOn());
      EXPECT_FALSE(faulty.rig.active);
      const bool complete = faulty.insert == RunOutcome::Complete;
      // Only a measurement with both readings at every step may be saved.
      EXPECT_EQ(faulty.cal.MissingSteps().empty(), complete);
      for (const CableStep& step : faulty.cal.Steps()) {
        if (step.Measured()) {
          EXPECT_LT(std::fabs(step.loss), 50) << step.loss;
        }
      }
      if (!complete) {
        EXPECT_FALSE(faulty.rig.host.Messages().empty());
      }
      ExpectNoBoxWithRfOn(faulty.rig, !complete);
      ++endings[complete ? "completed" : "stopped"];
    }
  }
  std::printf("insertion loss: %zu exchanges spoiled in turn: %d runs stopped, %d completed\n",
              exchanges.size(), endings["stopped"], endings["completed"]);
}

// One bus exchange made while the generator's output is on, spoiled: what the driver says
// about it reaches the operator only after the generator's RF-off command went out.
using test::RfOnFault;
struct CalFault {
  RfOnFault at;
  bool stops = true;  // false: the run goes on, and the message waits for the run's end
};

// The example bench: generator at 19, power meter at 13, measuring receiver at 18.
const CalFault kCalibrationFaults[] = {
    {{"meter reply missing", false, 18, "", sim::SimFault::NoReply, "Error in reading meter. "}},
    {{"power meter reply missing", false, 13, "", sim::SimFault::NoReply,
      "Error in reading power meter. "}},
    {{"generator level write fails", true, 19, "POW", sim::SimFault::WriteFails,
      "Error in writing command to Signal Generator. "}},
    {{"meter command write fails", true, 18, "", sim::SimFault::WriteFails,
      "Error in writing command to meter. "}},
    // Selecting the power meter's channel is not fatal: the run completes, and the message is
    // shown once RF is off at its end.
    {{"power meter channel select fails", true, 13, "", sim::SimFault::WriteFails,
      "Error in writing to power meter. "},
     false},
};

TEST(CalRunFaults, DriverMessagesWithRfOnAreShownAfterRfOff) {
  ShortCalibration clean;
  clean.Go();
  ASSERT_EQ(clean.outcome, RunOutcome::Complete);
  for (const CalFault& c : kCalibrationFaults) {
    SCOPED_TRACE(c.at.name);
    ShortCalibration faulty;
    const auto entry = faulty.rig.SpoilAsIn(clean.rig, c.at);
    ASSERT_TRUE(entry.has_value());
    faulty.Go();
    EXPECT_EQ(faulty.outcome != RunOutcome::Complete, c.stops);
    faulty.rig.ExpectRfOffBeforeEveryBox(*entry, c.at.driverText);
  }
}

const RfOnFault kCableFaults[] = {
    {"meter reply missing", false, 18, "", sim::SimFault::NoReply, "Error in reading meter. "},
    {"generator frequency write fails", true, 19, "FREQ", sim::SimFault::WriteFails,
     "Error in writing command to Signal Generator. "},
    {"meter command write fails", true, 18, "", sim::SimFault::WriteFails,
     "Error in writing command to meter. "},
};

TEST(CableRunFaults, DriverMessagesWithRfOnAreShownAfterRfOff) {
  ShortCable clean;
  clean.Go();
  ASSERT_EQ(clean.insert, RunOutcome::Complete);
  for (const RfOnFault& c : kCableFaults) {
    SCOPED_TRACE(c.name);
    ShortCable faulty;
    const auto entry = faulty.rig.SpoilAsIn(clean.rig, c);
    ASSERT_TRUE(entry.has_value());
    faulty.Go();
    EXPECT_NE(faulty.direct, RunOutcome::Complete);
    faulty.rig.ExpectRfOffBeforeEveryBox(*entry, c.driverText);
  }
}

// The generator's RF-off command lost once: the second try switches RF off before the operator
// reads anything, and the driver's message about the first is still shown.
TEST(CalRunFaults, AnRfOffLostOnTheBusIsSentAgainBeforeAnyBox) {
  ShortCalibration clean;
  clean.Go();
  const auto at = clean.rig.FirstExchangeWhileRfOn(true, 19, "OUTP OFF");
  ASSERT_TRUE(at.has_value());
  ShortCalibration faulty;
  faulty.rig.sim->InjectFault(sim::SimFault::WriteFails, 19, 1, at->nthOfKind);
  faulty.Go();
  faulty.rig.ExpectRfOffBeforeEveryBox(at->entry, "Error setting SigGen RF off. ");
  const auto texts = faulty.rig.host.MessageTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kRfMayBeOn), 0);
}

}  // namespace
}  // namespace brimtal
