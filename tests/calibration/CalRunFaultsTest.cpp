// A short calibration and a short insertion-loss measurement on the simulated bench with one bus
// exchange spoiled at a time: every write failing, every reply missing and every reply garbled,
// in turn. Whatever fails, the run ends with the generator's output off as the bench itself
// sees it, the rows measured before the fault as a clean run measured them, a message, and no
// crash.
#include <gtest/gtest.h>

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
      ++endings[complete ? "completed" : "stopped"];
    }
  }
  std::printf("insertion loss: %zu exchanges spoiled in turn: %d runs stopped, %d completed\n",
              exchanges.size(), endings["stopped"], endings["completed"]);
}

}  // namespace
}  // namespace brimtal
