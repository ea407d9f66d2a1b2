// The example immunity test of the simulated bench, for the end-to-end test and the benchmark:
// IEC 61000-4-6 level 3 (10 V) played back from the example calibration of the 150 ohm CDN,
// 0.15 to 80 MHz in 1 % steps, 80 % AM at 1 kHz, forward-power leveling, and the induced
// current watched with the monitor probe and limited to what 10 V drives into 150 ohms.
#pragma once

#include <memory>

#include "support/BenchRunRig.h"
#include "testing/TestRun.h"

namespace brimtal::test {

TestDefinition ExampleTestDefinition();

// A run window that shows nothing.
struct QuietTestDisplay final : TestRunDisplay {
  void Countdown(double) override {}
  void ShowStatus(const std::string&) override {}
  void CurrentStepNumber(int, int) override {}
  void ShowPresentStep(const PresentStep&) override {}
  void RowsChanged(const RunData&, int) override {}
  void ShowTimes(double, double) override {}
  void RunStateChanged(TestRunState) override {}
  void ShowManual(const ManualState&) override {}
};

// A test run of the definition on the rig's simulated bench with its example equipment.
std::unique_ptr<TestRun> MakeBenchTestRun(BenchRunRig& rig, const TestDefinition& def,
                                          TestRunDisplay& display);

}  // namespace brimtal::test
