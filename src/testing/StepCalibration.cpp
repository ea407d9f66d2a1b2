// The calibration at a test frequency.
#include "testing/StepCalibration.h"

#include <cmath>

#include "calibration/clsCalFile.h"
#include "testing/TestRun.h"

namespace brimtal {

namespace {

// A reading becomes nullopt when it is NaN, infinite or below -998, so such values leave the field
// empty rather than becoming a level.
std::optional<float> CalValue(float value) {
  if (!std::isfinite(value) || value < -998) return std::nullopt;
  return value;
}

std::optional<float> Plus(std::optional<float> value, float adjustment) {
  if (!value) return std::nullopt;
  return *value + adjustment;
}

}  // namespace

// The level is read once because it serves twice: adjusted as TestLevelDbuv, and raw for the
// current limit, since CurrentLimitDbua adds LevelAdjustmentDb itself and passing the adjusted
// value would count it twice.
StepCalibration CalibrationAtStep(clsCalFile& cal, const TestDefinition& def, double mhz) {
  const std::optional<float> level = CalValue(cal.GetTestLevel(mhz));
  StepCalibration at;
  at.SigGenDbm = Plus(CalValue(cal.GetSigGen(mhz)), LevelAdjustmentDb(def));
  at.TestLevelDbuv = Plus(level, LevelAdjustmentDb(def));
  at.FwdPowerDbm = Plus(CalValue(cal.GetFwdPwr(mhz)), PowerAdjustmentDb(def));
  // The limit needs the probe, the limit flag and a calibrated level; otherwise CurrentLimitDbua
  // stays empty.
  if (def.UseMonitorProbe && def.LimitCurrent && level) {
    at.CurrentLimitDbua = CurrentLimitDbua(def, *level);
  }
  return at;
}

}  // namespace brimtal
