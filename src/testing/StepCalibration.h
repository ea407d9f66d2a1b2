// The calibration at a test frequency as a test run plays it back: what the generator, the test
// level and the forward power were calibrated to, with the definition's adjustments, and the
// limit of the induced current there. The run window's plot, the printouts and the reports put
// the run's rows beside these values.
#pragma once

#include <optional>

#include "testing/TestSetup.h"

namespace brimtal {

class clsCalFile;

struct StepCalibration {
  std::optional<float> SigGenDbm;         // generator level + level adjustment
  std::optional<float> TestLevelDbuv;     // test level + level adjustment
  std::optional<float> FwdPowerDbm;       // forward power + power adjustment
  std::optional<float> CurrentLimitDbua;  // only when the run limits the induced current

  bool operator==(const StepCalibration&) const = default;
};

// Nothing where the calibration has no value (outside its range, a power not recorded).
StepCalibration CalibrationAtStep(clsCalFile& cal, const TestDefinition& def, double mhz);

}  // namespace brimtal
