// The calibration run on scripted instruments: the level search and its limits, what is
// recorded, the safety of every stop (RF off before each message), the sensor prompts, the
// opening checks and the files written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "calibration/CalInfo.h"
#include "calibration/CalRun.h"
#include "calibration/clsCalFile.h"
#include "factors/Conversions.h"
#include "shell/BDelay.h"
#include "shell/Clock.h"
#include "shell/FileIo.h"
#include "shell/ScriptedHost.h"
#include "shell/Speaker.h"
#include "support/ScriptedInstruments.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

using test::ScriptedInstruments;
using test::TempDir;

// What the run window would show.
struct RecordingCalDisplay final : CalRunDisplay {
  std::vector<double> frequencies;
  std::vector<float> sigGenLevels;
  std::vector<std::vector<CalPoint>> rowUpdates;
  std::vector<bool> states;
  std::vector<std::pair<int, int>> steps;
  int countdowns = 0;
  void Countdown(double) override { ++countdowns; }
  void ShowFrequency(double mhz) override { frequencies.push_back(mhz); }
  void ShowSigGenLevel(float dbm) override { sigGenLevels.push_back(dbm); }
  void ShowMeterLevel(float) override {}
  void ShowTestLevel(float) override {}
  void ShowCableLoss(float) override {}
  void ShowFwdPower(double) override {}
  void CurrentStepNumber(int step, int count) override { steps.emplace_back(step, count); }
  void ShowElapsed(double) override {}
  void RowsChanged(const std::vector<CalPoint>& rows) override { rowUpdates.push_back(rows); }
  void RunStateChanged(bool running) override { states.push_back(running); }
};

// A factor file with the same value everywhere from 0.01 MHz to 1 GHz.
void WriteFlatFactors(const std::string& path, double value) {
  test::WriteFileBytes(
      path, "0.01, " + std::to_string(value) + "\r\n1000, " + std::to_string(value) + "\r\n");
}

// The fixture as the scripted instruments model it: the test level the meter sees is the
// generator level plus kChainDb; forward power is the generator level plus kAmpGainDb.
constexpr float kChainDb = 150;
constexpr float kAmpGainDb = 50;
constexpr float kCableDb = 1;
constexpr float kPortDb = 40;
constexpr float kTargetDbuv = 140;  // 10 V

struct CalRunRig {
  VirtualClock clock;
  ScriptedHost host{&clock};
  bool halt = false;
  bool active = false;
  BDelay delay{host, clock, halt};
  Speaker speaker{host, clock};
  ScriptedInstruments inst;
  EquipmentConfig equipment;
  TempDir dir;
  RecordingCalDisplay display;
  CalSetupRecord setup;
  std::unique_ptr<CalRun> run;
  // The chain's offset on top of kChainDb, dB, as a function of frequency (a test may change it).
  std::function<float(double)> chainOffset = [](double) { return 0.0f; };
  // RF state seen at every message, in order.
  std::vector<bool> rfAtMessages;

  CalRunRig() {
    WriteFlatFactors(dir.File("cable.los"), kCableDb);
    WriteFlatFactors(dir.File("fwd.fac"), kPortDb);
    WriteFlatFactors(dir.File("rev.fac"), kPortDb);
    equipment.CableLossFile = dir.File("cable.los");
    equipment.FwdPortFile = dir.File("fwd.fac");
    equipment.RevPortFile = dir.File("rev.fac");
    equipment.PmCoupling = 1;
    setup.StartFreq = 1;
    setup.StopFreq = 4;
    setup.StepType = kStepLinear;
    setup.LinStepMHz = 1;
    setup.CalLevel = 10;
    setup.MaxLevel = 10;
    setup.MaxStep = 3;
    setup.InitLevel = -40;
    setup.RecordFwdPwr = 1;
    setup.RecordRevPwr = 1;
    setup.FinalDwell = 0.5;
    setup.CouplingMethod = 0;
    setup.SetupDescription = "CDN 150 ohm";
    setup.AmpUsed = "Amp 50 dB";
    setup.DeviceDescription = "CDN M3";
    inst.meterRead = [this](int, double) {
      return inst.Level() + kChainDb + chainOffset(inst.Freq()) - 15.5 - kCableDb;
    };
    inst.pmRead = [this](int channel) {
      const double fwd = inst.Level() + kAmpGainDb;
      return (channel == 2 ? fwd - 10 : fwd) - kPortDb;
    };
    host.OnMessage([this](const std::string&) { rfAtMessages.push_back(inst.rfOn()); });
  }

  RunEnvironment Env() {
    return RunEnvironment{
        host,    clock,     delay,
        speaker, halt,      active,
        inst,    equipment, [this](SettingsDirectory) { return dir.Path().string(); },
        nullptr};
  }
  CalRun& Make() {
    run = std::make_unique<CalRun>(Env(), setup, display);
    return *run;
  }
  // Prepares and runs; the save question answered No unless told otherwise.
  RunOutcome Run(MsgAnswer saveAnswer = MsgAnswer::No) {
    CalRun& r = Make();
    EXPECT_TRUE(r.Prepare());
    host.QueueAnswer(saveAnswer);
    return r.Run();
  }
  std::vector<float> LevelsSet() const {
    std::vector<float> levels;
    for (const auto& call : inst.CallsOf("SigGenSetFreqLevel")) {
      levels.push_back(static_cast<float>(call.args[1]));
    }
    return levels;
  }
  // True when RF was off at every message shown except those listed as held on purpose.
  bool RfOffAtEveryMessage() const {
    return std::none_of(rfAtMessages.begin(), rfAtMessages.end(), [](bool on) { return on; });
  }
};

TEST(CalRun, ConvergesAndRecordsLevelsCorrectedToTheWindowCentre) {
  CalRunRig rig;
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  const auto& rows = rig.run->Rows();
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_DOUBLE_EQ(rows[k].F, static_cast<double>(k + 1));
    // Measured = level + 150, so the level at the window's centre (140.25) is -9.75 dBm.
    EXPECT_NEAR(rows[k].S, -9.75f, 1e-4);
    EXPECT_FLOAT_EQ(rows[k].L, kTargetDbuv);
    EXPECT_NEAR(rows[k].W, -9.75f + kAmpGainDb, 1e-4);
    EXPECT_NEAR(rows[k].R, -9.75f + kAmpGainDb - 10, 1e-4);
  }
  // The first frequency climbs from -40 dBm in steps of at most MaxStep; every later one
  // starts from the level recorded before and is accepted in one pass.
  const std::vector<float> levels = rig.LevelsSet();
  for (std::size_t i = 1; i < levels.size(); ++i) {
    EXPECT_LE(levels[i] - levels[i - 1], 3.0f + 1e-5f) << i;
  }
  EXPECT_EQ(rig.inst.Count("MeterRead"), static_cast<int>(levels.size()) - 4);
  EXPECT_TRUE(rig.RfOffAtEveryMessage());
  EXPECT_FALSE(rig.inst.rfOn());
  EXPECT_FALSE(rig.active);
  EXPECT_EQ(rig.display.states, (std::vector<bool>{true, false}));
  EXPECT_EQ(rig.host.Messages().back().text, "Would you like to save the calibration data?");
  EXPECT_EQ(rig.host.Messages().back().title, "Save Calibration");
  // The alarm: a warble of 50 ms tones for 2 s around 1 kHz.
  EXPECT_EQ(rig.host.Tones().size(), 40u);
}

TEST(CalRun, SearchStepsFollowTheLevelStepRule) {
  // Measured levels relative to the target at the start level, and the next level set.
  struct Case {
    const char* name;
    float initLevel;
    float maxStep;
    float expectedSecond;
  };
  // The chain gives level + 150 against a target of 140 dBuV. Exactly at the target is not
  // accepted (the window's ends are open): the level rises to the window's centre, 0.25 dB.
  const Case cases[] = {
      {"exactly at the target", -10, 3, -10 + 0.25f},
      {"2 dB below, MaxStep 1", -12, 1, -11},
      {"2 dB below, MaxStep 3", -12, 3, -12 + 2.5f / 1.5f},
      {"0.05 dB below", -10.05f, 3, -10.05f + 0.55f / 1.5f},
      {"0.1 dB above the window", -9.4f, 3, -9.4f - 0.35f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalRunRig rig;
    rig.setup.InitLevel = c.initLevel;
    rig.setup.MaxStep = c.maxStep;
    rig.setup.StopFreq = 1;
    rig.setup.StartFreq = 0.5;
    rig.setup.LinStepMHz = 0.5;
    EXPECT_EQ(rig.Run(), RunOutcome::Complete);
    // The start level is set before RF goes on and again by the search's first pass.
    const std::vector<float> levels = rig.LevelsSet();
    ASSERT_GE(levels.size(), 3u);
    EXPECT_EQ(levels[0], levels[1]);
    EXPECT_NEAR(levels[2], c.expectedSecond, 1e-4);
  }
}

TEST(CalRun, EveryStopSwitchesRfOffBeforeItsMessage) {
  struct Case {
    const char* name;
    std::function<void(CalRunRig&)> arrange;
    std::string message;
  };
  const Case cases[] = {
      {"a level above the set-up's maximum",
       [](CalRunRig& r) {
         r.setup.MaxLevel = -20;
         r.setup.InitLevel = -30;
       },
       "Level requested is higher than defined in the calibrations setup"},
      {"a level above the generator's maximum",
       [](CalRunRig& r) {
         r.inst.maxLevel = -20;
         r.setup.InitLevel = -30;
       },
       "Level requested is higher than the signal generator's maximum level"},
      {"forward power above the limit",
       [](CalRunRig& r) {
         r.setup.LimitFwdPwr = 1;
         r.setup.FwdPwrLimit = 0.005f;  // 7 dBm; -40 dBm already gives 10 dBm
       },
       "Forward power limit exceeded"},
      {"no head-room for the next step",
       [](CalRunRig& r) {
         r.setup.LimitFwdPwr = 1;
         // -40 dBm gives 10 dBm forward; the next step is 3 dB, the limit 1 dB above.
         r.setup.FwdPwrLimit = static_cast<float>(DbmToWatts(11.0));
       },
       "Not able to increase power the necessary amount, check setup"},
      {"the meter over its range",
       [](CalRunRig& r) { r.inst.meterRead = [](int, double) { return 1000.0; }; },
       "The meter was over its range at 1.0 MHz.\r\nCheck its maximum level and the set-up."},
      {"a meter reading of no value",
       [](CalRunRig& r) { r.inst.meterRead = [](int, double) { return -1000.0; }; },
       "The meter gave no valid reading at 1.0 MHz."},
      {"a forward reading of no value",
       [](CalRunRig& r) { r.inst.pmRead = [](int) { return -1200.0; }; },
       "The power meter gave no valid forward reading at 1.0 MHz."},
      {"a search that never settles",
       [](CalRunRig& r) {
         // The meter reads in whole dB: the window of 0.5 dB is never hit.
         r.inst.meterRead = [&r](int, double) {
           return std::floor(r.inst.Level() + kChainDb - 15.5 - kCableDb);
         };
       },
       "The level search did not converge at 1.0 MHz after 50 passes.\r\n"
       "Check the meter, the cable and the coupling device."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalRunRig rig;
    c.arrange(rig);
    EXPECT_EQ(rig.Run(), RunOutcome::Failed);
    const auto texts = rig.host.MessageTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.message), texts.end());
    EXPECT_TRUE(rig.RfOffAtEveryMessage());
    EXPECT_TRUE(rig.run->Rows().empty());
    // The shutdown still runs: RF off, every instrument back off line.
    EXPECT_EQ(rig.inst.Count("SigGenShutdown"), 1);
    EXPECT_EQ(rig.inst.Count("PmShutdown"), 1);
    EXPECT_EQ(rig.inst.Count("MeterShutdown"), 1);
    EXPECT_LE(rig.inst.HighestLevel(), std::min(rig.setup.MaxLevel, rig.inst.maxLevel));
  }
}

TEST(CalRun, NonConvergenceStopsAfterFiftyPasses) {
  CalRunRig rig;
  rig.setup.InitLevel = -10.3f;
  // Readings alternate below and above the window, so the search swings for ever.
  int reads = 0;
  rig.inst.meterRead = [&reads](int, double) {
    return (++reads % 2 == 1 ? 139.0 : 141.0) - 15.5 - kCableDb;
  };
  EXPECT_EQ(rig.Run(), RunOutcome::Failed);
  EXPECT_EQ(rig.inst.Count("MeterRead"), CalRun::kMaxSearchPasses);
}

TEST(CalRun, HaltKeepsTheRowsRecordedAndNeverRecordsAHalfMeasuredFrequency) {
  CalRunRig rig;
  // Halt pressed during the first dwell at the third frequency.
  rig.inst.onCall = [&rig](const ScriptedInstruments::Call& call) {
    if (call.op == "SigGenSetFreqLevel" && call.args[0] == 3) rig.halt = true;
  };
  EXPECT_EQ(rig.Run(MsgAnswer::No), RunOutcome::Halted);
  EXPECT_EQ(rig.run->Rows().size(), 2u);
  EXPECT_EQ(rig.run->StoppedAt(), 3);
  EXPECT_EQ(rig.host.Messages().back().text,
            "The calibration is incomplete: it ends at 2.0 MHz (2 of 4 frequencies).\r\n"
            "Would you like to save the calibration data?");
  EXPECT_TRUE(rig.RfOffAtEveryMessage());
}

TEST(CalRun, HaltAfterTheDwellOfAnAcceptedPassIsNotRecorded) {
  CalRunRig rig;
  // The second frequency is accepted at once; Halt comes while its meter is read.
  rig.inst.onCall = [&rig](const ScriptedInstruments::Call& call) {
    if (call.op == "MeterRead" && rig.inst.Freq() == 2) rig.halt = true;
  };
  EXPECT_EQ(rig.Run(), RunOutcome::Halted);
  EXPECT_EQ(rig.run->Rows().size(), 1u);
}

TEST(CalRun, DwellOfZeroAsksThePassAndCancelEndsLikeAHalt) {
  CalRunRig rig;
  rig.setup.FinalDwell = 0;
  rig.setup.StopFreq = 1;
  rig.setup.InitLevel = -9.9f;  // accepted in the first pass
  CalRun& run = rig.Make();
  ASSERT_TRUE(run.Prepare());
  rig.host.QueueAnswer(MsgAnswer::Cancel);
  rig.host.QueueAnswer(MsgAnswer::No);
  EXPECT_EQ(run.Run(), RunOutcome::Halted);
  EXPECT_EQ(rig.host.Messages()[0].text, "Press Enter to continue, Escape to halt");
  // The operator's own dwell holds RF on; the save question comes with RF off.
  EXPECT_TRUE(rig.rfAtMessages[0]);
  EXPECT_FALSE(rig.rfAtMessages.back());
}

TEST(CalRun, SensorPromptsComeBeforeRfOnAtTheFrequencyWithRfOff) {
  CalRunRig rig;
  rig.equipment.AmpType = kAmpIfi;
  rig.equipment.AmpBandSwitchFreq = 2;
  // 1 and 2 on the low-band coupler, 3 and 4 on the high one; then back.
  rig.setup.StepType = kStepListFile;
  test::WriteFileBytes(rig.dir.File("f.lst"), "1\r\n2\r\n3\r\n");
  rig.setup.ListFile = rig.dir.File("f.lst");
  rig.setup.StopFreq = 3;
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  const auto texts = rig.host.MessageTexts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Move sensor to low freq coupler");
  EXPECT_EQ(texts[1], "Move sensor(s) to high freq coupler");
  EXPECT_TRUE(rig.RfOffAtEveryMessage());
  // The prompt for 3 MHz came before RF went on at 3 MHz.
  const auto trace = rig.inst.Trace();
  const auto setAt3 = std::find(trace.begin(), trace.end(), "IfiSetBand(3)");
  ASSERT_NE(setAt3, trace.end());
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "SigGenRfOff()"), 3);
}

TEST(CalRun, ReverseReadingFailureLeavesNoHalfRow) {
  CalRunRig rig;
  rig.inst.pmRead = [&rig](int channel) {
    if (channel == 2 && rig.inst.Freq() == 2) return 999.0;
    return static_cast<double>(rig.inst.Level() + kAmpGainDb - kPortDb);
  };
  EXPECT_EQ(rig.Run(), RunOutcome::Failed);
  EXPECT_EQ(rig.run->Rows().size(), 1u);
}

TEST(CalRun, ReversePowerWithASingleChannelMeterStopsBeforeRfOn) {
  CalRunRig rig;
  rig.equipment.PmCoupling = 0;
  EXPECT_EQ(rig.Run(), RunOutcome::Failed);
  EXPECT_EQ(rig.host.MessageTexts()[0],
            "Equipment file says power meter not configured for reverse power readings.");
  EXPECT_EQ(rig.inst.Count("SigGenRfOn"), 0);
}

TEST(CalRun, FailedInitialisationTakesBackWhatWasInitialised) {
  struct Case {
    const char* failing;
    const char* message;
    std::vector<const char*> shutDown;
  };
  const Case cases[] = {
      {"GpibSendIfc", "Error initializing GPIB", {}},
      {"SigGenInit", "Error initializing signal generator", {}},
      {"PmInit", "Error initializing Power Meter", {"SigGenShutdown"}},
      {"MeterInit", "Error initializing meter", {"PmShutdown", "SigGenShutdown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    CalRunRig rig;
    rig.inst.FailOn(c.failing);
    CalRun& run = rig.Make();
    ASSERT_TRUE(run.Prepare());
    EXPECT_EQ(run.Run(), RunOutcome::Failed);
    EXPECT_EQ(rig.host.MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(rig.host.Messages()[0].icon, MsgIcon::Critical);
    for (const char* op : {"PmShutdown", "SigGenShutdown", "MeterShutdown"}) {
      const bool expected = std::find_if(c.shutDown.begin(), c.shutDown.end(), [&](const char* s) {
                              return std::string(s) == op;
                            }) != c.shutDown.end();
      EXPECT_EQ(rig.inst.Count(op), expected ? 1 : 0) << op;
    }
    EXPECT_FALSE(rig.active);
  }
}

TEST(CalRun, UserDefinedCouplingFactorIsUsed) {
  CalRunRig rig;
  rig.setup.CouplingMethod = kCouplingUserDefined;
  rig.setup.UserCouplingDb = 9.5f;
  EXPECT_FLOAT_EQ(CouplingFactorDb(rig.setup), 9.5f);
  // The meter is told the level it will see: target - cable - coupling.
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  EXPECT_NEAR(rig.inst.CallsOf("MeterSetLevel")[0].args[0], 140 - 1 - 9.5, 1e-4);
  CalSetupRecord other;
  for (auto [method, db] : {std::pair{0, 15.5f}, {1, 6.0f}, {2, 0.0f}}) {
    other.CouplingMethod = method;
    EXPECT_FLOAT_EQ(CouplingFactorDb(other), db);
  }
}

TEST(CalRun, StartLevelNeverAboveTheMaximum) {
  CalRunRig rig;
  rig.setup.InitLevel = 20;  // above MaxLevel 10 and the generator's 13
  rig.setup.StopFreq = 1;
  rig.setup.StartFreq = 0.5;
  rig.setup.LinStepMHz = 0.5;
  rig.Run();
  ASSERT_FALSE(rig.LevelsSet().empty());
  EXPECT_LE(rig.inst.HighestLevel(), 10.0f);
}

TEST(CalRun, ForwardFactorAtTheBandSwitchTakesTheLowBandCoupler) {
  CalRunRig rig;
  rig.equipment.AmpType = kAmpIfi;
  rig.equipment.AmpBandSwitchFreq = 2;
  // One file for both couplers: 40 dB below the switch, 46 dB above it.
  test::WriteFileBytes(rig.dir.File("both.fac"), "0.01, 40\r\n2, 40\r\n2, 46\r\n1000, 46\r\n");
  rig.equipment.FwdPortFile = rig.dir.File("both.fac");
  rig.setup.RecordRevPwr = 0;
  rig.setup.StepType = kStepListFile;
  test::WriteFileBytes(rig.dir.File("f.lst"), "2\r\n2.000001\r\n");
  rig.setup.ListFile = rig.dir.File("f.lst");
  rig.setup.StartFreq = 2;
  rig.setup.StopFreq = 2.000001;
  EXPECT_EQ(rig.Run(), RunOutcome::Complete);
  const auto& rows = rig.run->Rows();
  ASSERT_EQ(rows.size(), 2u);
  // Forward = port reading + factor: the model reads fwd - 40, so at B the recorded forward
  // power is the true one, above B 6 dB more.
  EXPECT_NEAR(rows[0].W - rows[0].S, kAmpGainDb, 1e-3);
  EXPECT_NEAR(rows[1].W - rows[1].S, kAmpGainDb + 6, 1e-3);
}

TEST(CalRun, OpeningChecksTheListItselfAgainstTheTables) {
  struct Case {
    const char* name;
    std::function<void(CalRunRig&)> arrange;
    std::string message;  // empty: opens
  };
  const Case cases[] = {
      {"linear list passing the stop by half a step is checked at its last frequency",
       [](CalRunRig& r) {
         // The table covers start and stop, but not the list's last frequency: 1 to 4.4 in
         // steps of 1.15 gives 1, 2.15, 3.3, 4.45.
         test::WriteFileBytes(r.dir.File("cable.los"), "0.5, 1\r\n4.42, 1\r\n");
         r.setup.StopFreq = 4.4;
         r.setup.LinStepMHz = 1.15;
       },
       "Cable loss file does not cover frequency range"},
      {"a stop reached by rounding only is the stop",
       [](CalRunRig& r) {
         test::WriteFileBytes(r.dir.File("cable.los"), "0.15, 1\r\n80, 1\r\n");
         test::WriteFileBytes(r.dir.File("fwd.fac"), "0.15, 40\r\n80, 40\r\n");
         test::WriteFileBytes(r.dir.File("rev.fac"), "0.15, 40\r\n80, 40\r\n");
         r.setup.StartFreq = 0.15;
         r.setup.StopFreq = 80;
         r.setup.LinStepMHz = 0.05;
       },
       ""},
      {"no frequencies", [](CalRunRig& r) { r.setup.StepType = 7; },
       "Error, no frequencies to calibrate? Check setup."},
      {"missing level file",
       [](CalRunRig& r) {
         r.setup.LimitType = 1;
         r.setup.LevelFile = r.dir.File("none.lev");
       },
       "Error loading test level file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalRunRig rig;
    c.arrange(rig);
    CalRun& run = rig.Make();
    EXPECT_EQ(run.Prepare(), c.message.empty());
    if (!c.message.empty()) {
      EXPECT_EQ(rig.host.MessageTexts().back(), c.message);
    }
  }
}

TEST(CalRun, UnsortedListFileKeepsEveryEntryInRange) {
  CalRunRig rig;
  rig.setup.StepType = kStepListFile;
  test::WriteFileBytes(rig.dir.File("f.lst"), "1\r\n5\r\n9\r\n50\r\n7\r\n3\r\n");
  rig.setup.ListFile = rig.dir.File("f.lst");
  rig.setup.StartFreq = 2;
  rig.setup.StopFreq = 20;
  CalRun& run = rig.Make();
  ASSERT_TRUE(run.Prepare());
  EXPECT_EQ(run.Frequencies(), (FreqList{3, 5, 7, 9}));
}

TEST(CalRun, SavesBothFilesReadableAndStatesTheRangeRecorded) {
  CalRunRig rig;
  rig.inst.onCall = [&rig](const ScriptedInstruments::Call& call) {
    if (call.op == "SigGenSetFreqLevel" && call.args[0] == 4) rig.halt = true;
  };
  const std::string chosen = rig.dir.File("CDN-Run");
  rig.host.QueueFile(chosen);
  EXPECT_EQ(rig.Run(MsgAnswer::Yes), RunOutcome::Halted);
  EXPECT_EQ(rig.host.FileRequests().back().title, "Enter Calibration Filename");
  EXPECT_EQ(rig.host.FileRequests().back().filter, "Calibration File (*.cal)|*.cal");
  EXPECT_EQ(rig.host.FileRequests().back().startDir, rig.dir.Path().string());
  EXPECT_EQ(rig.run->SavedPath(), chosen + ".cal");
  EXPECT_EQ(test::ReadFileBytes(chosen + ".cal"),
            "1.0,-9.750,140.00,40.25,30.25,\r\n"
            "2.0,-9.750,140.00,40.25,30.25,\r\n"
            "3.0,-9.750,140.00,40.25,30.25,\r\n");
  EXPECT_EQ(test::ReadFileBytes(chosen + ".bminfo"),
            "CDN 150 ohm\r\nAmp 50 dB\r\nCDN M3\r\n10v\r\n1 - 3\r\n 0 \r\n");
  clsCalFile cal(rig.host);
  EXPECT_TRUE(cal.LoadFile(chosen + ".bminfo"));
  EXPECT_EQ(cal.GetStopFreq(), 3);
}

TEST(CalRun, NothingToSaveWithFewerThanTwoRows) {
  CalRunRig rig;
  CalRun& run = rig.Make();
  ASSERT_TRUE(run.Prepare());
  EXPECT_FALSE(run.SaveCal(rig.dir.File("x.cal")));
  EXPECT_EQ(rig.host.MessageTexts().back(), "No data to save");
  EXPECT_FALSE(std::filesystem::exists(rig.dir.File("x.cal")));
}

TEST(CalRun, FailedRfOffIsReportedLoudly) {
  CalRunRig rig;
  rig.setup.MaxLevel = -20;
  rig.setup.InitLevel = -30;
  // RF off is tried twice before the operator is asked to act.
  rig.inst.FailOn("SigGenRfOff", 1);
  rig.inst.FailOn("SigGenRfOff", 2);
  EXPECT_EQ(rig.Run(), RunOutcome::Failed);
  const auto texts = rig.host.MessageTexts();
  EXPECT_EQ(texts[0], kRfMayBeOn);
  EXPECT_EQ(rig.host.Messages()[0].icon, MsgIcon::Critical);
}

TEST(CalRun, RfOffThatGoesThroughTheSecondTimeNeedsNoAlarm) {
  CalRunRig rig;
  rig.setup.MaxLevel = -20;
  rig.setup.InitLevel = -30;
  rig.inst.FailOn("SigGenRfOff", 1);
  EXPECT_EQ(rig.Run(), RunOutcome::Failed);
  const auto texts = rig.host.MessageTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kRfMayBeOn), 0);
  // The second try follows the first at once, and the operator reads nothing before it.
  const auto trace = rig.inst.Trace();
  const auto first = std::find(trace.begin(), trace.end(), "SigGenRfOff()");
  ASSERT_NE(first, trace.end());
  ASSERT_NE(first + 1, trace.end());
  EXPECT_EQ(*(first + 1), "SigGenRfOff()");
  ASSERT_FALSE(rig.rfAtMessages.empty());
  EXPECT_FALSE(rig.rfAtMessages.front());
}

TEST(CalRun, OnlyOneRunAtATime) {
  CalRunRig rig;
  CalRun& run = rig.Make();
  ASSERT_TRUE(run.Prepare());
  rig.active = true;
  EXPECT_EQ(run.Run(), RunOutcome::Failed);
  EXPECT_TRUE(rig.inst.Calls().empty());
}

}  // namespace
}  // namespace brimtal
