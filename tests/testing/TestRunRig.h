// A test run on scripted instruments with a small model of the chain, a recording display, a
// virtual clock and a scripted operator. The calibration holds 1 to 10 MHz: generator -20 dBm,
// test level 140 dBuV, forward 30 dBm, reverse 20 dBm. The model: forward power is the
// generator level + 50 dB (+ fwdGain), reverse 10 dB below forward; the induced current is the
// generator level + 110 dB (+ inducedOffset), so 90 dBuA at the calibration level, below the
// limit of 140 - 20 log10(150) = 96.48 dBuA.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "factors/Conversions.h"
#include "shell/BDelay.h"
#include "shell/Clock.h"
#include "shell/ScriptedHost.h"
#include "shell/Speaker.h"
#include "support/ScriptedInstruments.h"
#include "support/TestFiles.h"
#include "testing/TestRun.h"

namespace brimtal::test {

struct RecordingTestDisplay final : TestRunDisplay {
  std::vector<std::string> statuses;
  std::vector<PresentStep> presents;
  RunData rows;
  int rowUpdates = 0;
  std::vector<TestRunState> states;
  std::vector<ManualState> manuals;
  std::vector<std::pair<int, int>> steps;
  std::vector<std::pair<double, double>> times;
  int countdowns = 0;
  std::function<void()> onCountdown;

  void Countdown(double) override {
    ++countdowns;
    if (onCountdown) onCountdown();
  }
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void CurrentStepNumber(int step, int count) override { steps.emplace_back(step, count); }
  void ShowPresentStep(const PresentStep& present) override { presents.push_back(present); }
  void RowsChanged(const RunData& data, int) override {
    rows = data;
    ++rowUpdates;
  }
  void ShowTimes(double elapsed, double remaining) override {
    times.emplace_back(elapsed, remaining);
  }
  void RunStateChanged(TestRunState state) override { states.push_back(state); }
  void ShowManual(const ManualState& manual) override { manuals.push_back(manual); }
};

constexpr float kCalSg = -20;
constexpr float kCalLevel = 140;
constexpr float kCalFwd = 30;
constexpr float kCalRev = 20;
constexpr float kGainDb = 50;
constexpr float kPortDb = 40;
constexpr float kCableDb = 1;
constexpr float kProbeDb = 10;
constexpr float kInducedDb = 110;

struct TestRunRig {
  VirtualClock clock;
  ScriptedHost host{&clock};
  bool halt = false;
  bool active = false;
  BDelay delay{host, clock, halt};
  Speaker speaker{host, clock};
  ScriptedInstruments inst;
  EquipmentConfig equipment;
  TempDir dir;
  RecordingTestDisplay display;
  TestDefinition def;
  std::vector<std::string> log;
  std::unique_ptr<TestRun> run;
  // The chain's deviations from its nominal gains, dB, by frequency.
  std::function<float(double)> fwdGain = [](double) { return 0.0f; };
  std::function<float(double)> inducedOffset = [](double) { return 0.0f; };
  std::function<float(double)> reverseBelowFwd = [](double) { return 10.0f; };
  // RF state at every message and input box, in order.
  std::vector<bool> rfAtMessages;

  TestRunRig() {
    std::string cal;
    for (int f = 1; f <= 10; ++f) cal += std::to_string(f) + ",-20.000,140.00,30.00,20.00,\r\n";
    WriteFileBytes(dir.File("cal.cal"), cal);
    WriteFileBytes(dir.File("cal.bminfo"), "Cal\r\nAmp\r\nCDN\r\n10v\r\n1 - 10\r\n 0 \r\n");
    WriteFlat("cable.los", kCableDb);
    WriteFlat("probe.prb", kProbeDb);
    WriteFlat("fwd.fac", kPortDb);
    WriteFlat("rev.fac", kPortDb);
    equipment.CableLossFile = dir.File("cable.los");
    equipment.ProbeFile = dir.File("probe.prb");
    equipment.FwdPortFile = dir.File("fwd.fac");
    equipment.RevPortFile = dir.File("rev.fac");
    equipment.PmCoupling = 1;
    def.CalInfoFile = dir.File("cal.bminfo");
    def.StartFreq = 1;
    def.StopFreq = 4;
    def.SweepOn = true;
    def.SweepType = 0;
    def.LinStepMHz = 1;
    def.SweepDwell = 2;
    def.InitLevelOffset = -10;
    def.MaxLevelInc = 2;
    def.InterDwell = 0.5f;
    def.CircuitImpedance = 150;
    inst.pmRead = [this](int channel) {
      const double fwd = Fwd();
      return (channel == 2 ? fwd - reverseBelowFwd(inst.Freq()) : fwd) - kPortDb;
    };
    inst.meterRead = [this](int, double) { return Induced() - kCableDb - kProbeDb; };
    host.OnMessage([this](const std::string&) { rfAtMessages.push_back(inst.rfOn()); });
  }

  void WriteFlat(const std::string& name, float value) {
    const std::string v = std::to_string(value);
    WriteFileBytes(dir.File(name), "0.01, " + v + "\r\n1000, " + v + "\r\n");
  }

  // The chain's truth at the generator's present setting.
  double Fwd() const { return inst.Level() + kGainDb + fwdGain(inst.Freq()); }
  double Induced() const { return inst.Level() + kInducedDb + inducedOffset(inst.Freq()); }
  static float Limit(float margin = 0) {
    return kCalLevel - static_cast<float>(AmplitudeToDb(150)) + margin;
  }

  RunEnvironment Env() {
    return RunEnvironment{host,
                          clock,
                          delay,
                          speaker,
                          halt,
                          active,
                          inst,
                          equipment,
                          [this](SettingsDirectory) { return dir.Path().string(); },
                          [this](const std::string& line) { log.push_back(line); }};
  }
  TestRun& Make() {
    run = std::make_unique<TestRun>(Env(), def, display, "PARAMETERS");
    return *run;
  }
  // Prepares and runs; the save question is answered No unless told otherwise.
  RunOutcome Run(MsgAnswer saveAnswer = MsgAnswer::No, bool manualAtOnce = false) {
    TestRun& r = Make();
    EXPECT_TRUE(r.Prepare()) << ::testing::PrintToString(host.MessageTexts());
    host.QueueAnswer(saveAnswer);
    return r.RunCdiTest(manualAtOnce);
  }

  std::vector<float> LevelsSet() const {
    std::vector<float> levels;
    for (const auto& call : inst.CallsOf("SigGenSetFreqLevel")) {
      levels.push_back(static_cast<float>(call.args[1]));
    }
    return levels;
  }
  // The levels set at one frequency, in order.
  std::vector<float> LevelsAt(double mhz) const {
    std::vector<float> levels;
    for (const auto& call : inst.CallsOf("SigGenSetFreqLevel")) {
      if (call.args[0] == mhz) levels.push_back(static_cast<float>(call.args[1]));
    }
    return levels;
  }
  // True when RF was off at every message but those at the given positions.
  bool RfOffAtMessagesExcept(std::vector<std::size_t> heldOn = {}) const {
    for (std::size_t i = 0; i < rfAtMessages.size(); ++i) {
      const bool held = std::find(heldOn.begin(), heldOn.end(), i) != heldOn.end();
      if (rfAtMessages[i] && !held) return false;
    }
    return true;
  }
  bool HasMessage(const std::string& text) const {
    const auto texts = host.MessageTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // The position of the first call "op(args)" in the trace, or -1.
  long TraceIndex(const std::string& line, std::size_t from = 0) const {
    const auto trace = inst.Trace();
    for (std::size_t i = from; i < trace.size(); ++i) {
      if (trace[i] == line) return static_cast<long>(i);
    }
    return -1;
  }
};

}  // namespace brimtal::test
