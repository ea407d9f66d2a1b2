// Run displays that show nothing, for tests that look at a run's results only.
#pragma once

#include <vector>

#include "calibration/CableCal.h"
#include "calibration/CalRun.h"

namespace brimtal::test {

// Every CalRunDisplay callback has an empty body, so a calibration run can report frequencies,
// levels, steps, rows and state with nothing shown or kept.
struct QuietCalDisplay final : CalRunDisplay {
  void Countdown(double) override {}
  void ShowFrequency(double) override {}
  void ShowSigGenLevel(float) override {}
  void ShowMeterLevel(float) override {}
  void ShowTestLevel(float) override {}
  void ShowCableLoss(float) override {}
  void ShowFwdPower(double) override {}
  void CurrentStepNumber(int, int) override {}
  void ShowElapsed(double) override {}
  void RowsChanged(const std::vector<CalPoint>&) override {}
  void RunStateChanged(bool) override {}
};

// Cable runs likewise report their setup, each step, timing and state into empty bodies; both
// displays are final.
struct QuietCableDisplay final : CableRunDisplay {
  void Countdown(double) override {}
  void ShowRunSetup(double, double, double, int, double) override {}
  void ClearSteps() override {}
  void ShowCableStep(const CableStep&, double) override {}
  void CurrentStepNumber(int, int) override {}
  void ShowElapsed(double) override {}
  void RunStateChanged(bool) override {}
};

}  // namespace brimtal::test
