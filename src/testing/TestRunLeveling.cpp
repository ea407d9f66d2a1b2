// The leveling at one frequency: from a safe start below the calibration's generator level
// the level is ramped up, in the mode the definition chooses, until the generator reaches its
// calibration level, the forward or net power its calibration value, or the induced current
// its limit; a level found above its target is brought back down; then modulation, the dwell
// and the record of the level reached.
#include <algorithm>
#include <cmath>

#include "calibration/clsCalFile.h"
#include "factors/Conversions.h"
#include "shell/BDelay.h"
#include "shell/Host.h"
#include "shell/Speaker.h"
#include "shell/VbText.h"
#include "testing/TestRun.h"
#include "testing/TestRunParts.h"

namespace brimtal {

namespace {

// A calibration value this low is no value.
bool IsNoCalValue(float value) {
  return value < -998.0f;
}

// A reading that is a value: below 998 (no valid reading) and above -998 (nothing at all).
bool IsMeasuredValue(double reading) {
  return IsValidReading(reading) && reading > -998.0;
}

// A step shorter than 0.1 dB is made 0.2 dB, so that the approach always moves.
float StepFloor(float step) {
  return step < 0.1f ? 0.2f : step;
}

constexpr float kStartBelowDb = 60.0f;
// In forward-power mode the generator may stand this far above its calibration level.
constexpr float kMostAboveCalDb = 3.0f;
// In net-power mode the forward power may exceed the calibration's by this much.
constexpr float kForwardHeadroomDb = 2.0f;
constexpr float kGainWarningDb = 3.5f;
constexpr double kConstantPeakSettleS = 0.5;
constexpr float kRoundingDb = 0.001f;
constexpr const char* kGainWarning =
    "Warning, amplifier gain is more than 3dB lower\r\nthan it should be.  Check setup.";

}  // namespace

bool TestRun::LevelAtFrequency(int step) {
  const bool first = !anyLeveled_;
  Status("Ramping level...");
  if (first) carry_ = {};
  Leveling lv;
  lv.step = step;
  const TestStep& entry = table_[static_cast<std::size_t>(step - 1)];
  lv.f = entry.Freq;
  lv.dwell = entry.Dwell;
  lv.limiting = def_.LimitCurrent && def_.UseMonitorProbe;
  RunRow row;
  row.Freq = lv.f;
  rows_.push_back(row);
  currentRow_ = static_cast<int>(rows_.size()) - 1;
  RowChanged();
  present_ = PresentStep{};
  present_.FreqMhz = lv.f;
  ShowPresent();

  if (!CalibrationTargets(lv)) return false;
  const bool powerMode = def_.CalDataUsed == kCalDataFwdPwr || def_.CalDataUsed == kCalDataNetPwr;
  if (powerMode && !inst_.PmSetFreq(lv.f)) return StopWithMessage("Error setting power meter");
  if (inst_.SigGenMinLevel() > lv.calSg) {
    return StopWithMessage(
        "Signal generator can't possibly be set low enough to run this test\r\n"
        "Calibration sig-gen level = " +
        vbtext::GeneralText(lv.calSg) + "\r\nThe minimum possible sig-gen level is " +
        vbtext::GeneralText(inst_.SigGenMinLevel()));
  }
  if (def_.UseMonitorProbe && !FeedbackSetUp(lv)) return false;
  lv.offset = StartOffset(lv.f, first);
  if (first) carry_.LastOffset = 0;
  present_.DwellS = lv.dwell;
  lv.maxInc = MaxIncrementDb(def_);
  if (!CheckMinimumLevel(lv)) return false;

  const float testLevel = cal_->GetTestLevel(lv.f);
  if (!IsNoCalValue(testLevel)) {
    present_.TestLevelDbuv = testLevel + LevelAdjustmentDb(def_);
    Row().TestLevel = present_.TestLevelDbuv;
    RowChanged();
  }
  present_.SigGenDbm = lv.calSg - lv.offset;
  ShowPresent();
  if (!StartAtFrequency(lv)) return false;

  bool approached = false;
  switch (def_.CalDataUsed) {
    case kCalDataFwdPwr: approached = ApproachForward(lv); break;
    case kCalDataNetPwr: approached = ApproachNet(lv); break;
    default: approached = lv.limiting ? ApproachSigGenLimited(lv) : ApproachSigGen(lv); break;
  }
  if (!approached || !ModulationOn(lv)) return false;
  if (!manualRequested_ && !FinalDwell()) return false;
  carry_.PrevFreq = lv.f;
  table_[static_cast<std::size_t>(step - 1)].ReachedLevel = sgLevel_;
  anyLeveled_ = true;
  Status("");
  return true;
}

// The calibration's values at the frequency. A value missing in the calibration stops the
// step before any adjustment is added to it.
bool TestRun::CalibrationTargets(Leveling& lv) {
  const float sigGen = cal_->GetSigGen(lv.f);
  if (IsNoCalValue(sigGen)) {
    return StopWithMessage("Signal generator level data not in calibration file.");
  }
  lv.calSg = sigGen + LevelAdjustmentDb(def_);
  peakAdj_ = PeakAdjustmentDb(def_);
  const float powerAdj = PowerAdjustmentDb(def_);
  const auto forward = [&] {
    const float fwd = cal_->GetFwdPwr(lv.f);
    if (IsNoCalValue(fwd)) {
      return StopWithMessage(
          "Forward power data not in calibration file.\r\nThis calibration file can't be used "
          "for \r\npower leveled tests.");
    }
    lv.targetFwd = fwd + powerAdj;
    return true;
  };
  if (def_.CalDataUsed == kCalDataFwdPwr) return forward();
  if (def_.CalDataUsed == kCalDataNetPwr) {
    const float net = cal_->GetNetPwr(lv.f);
    if (IsNoCalValue(net)) {
      return StopWithMessage(
          "Net power data not in calibration file.\r\nThis calibration file can't be used for "
          "\r\nNet-power leveled tests.");
    }
    lv.targetNet = net + powerAdj;
    return forward();
  }
  return true;
}

bool TestRun::FeedbackSetUp(Leveling& lv) {
  Status("Setting up feedback loop...");
  if (tables_->cable.InterpVal(lv.f, lv.cableLoss, kInterpLinear, kStepHigherValue) != 1) {
    return StopWithMessage("Error interpolating cable loss");
  }
  if (tables_->probe.InterpVal(lv.f, lv.probeFactor, kInterpLogarithmic, kStepHigherValue) != 1) {
    return StopWithMessage("Error interpolating probe factor");
  }
  if (!inst_.MeterSetFreq(lv.f)) return Abort();
  if (def_.LimitCurrent) {
    const float testLevel = cal_->GetTestLevel(lv.f);
    if (IsNoCalValue(testLevel)) return StopWithMessage("Test level data not in calibration file.");
    lv.currentLimit = CurrentLimitDbua(def_, testLevel);
    if (!inst_.MeterSetLevel(lv.currentLimit - lv.cableLoss - lv.probeFactor)) return Abort();
  }
  if (Halted()) return Abort();
  return true;
}

// How far below the calibration level the generator starts. The first step leveled in a run
// starts well down; later steps start the offset of the level ramp below where the previous
// step finished, moved by the frequency change in the power modes. Never above the calibration
// level.
float TestRun::StartOffset(double f, bool first) const {
  float offset = 0;
  if (first) {
    const bool farDown = def_.LimitCurrent || def_.CalDataUsed != kCalDataSigGen;
    offset = farDown ? kStartBelowDb : -def_.InitLevelOffset;
    if (def_.InitLevelOffset < -kStartBelowDb) offset = -def_.InitLevelOffset;
  } else {
    offset = carry_.LastOffset - def_.InitLevelOffset;
    if (def_.CalDataUsed != kCalDataSigGen && carry_.PrevFreq > 0) {
      offset += static_cast<float>(RatioToDb(f, carry_.PrevFreq, 20));
    }
  }
  return std::max(offset, 0.0f);
}

bool TestRun::CheckMinimumLevel(Leveling& lv) {
  const float minimum = inst_.SigGenMinLevel();
  if (lv.calSg - lv.offset >= minimum) return true;
  if (!minLevelAnswered_) {
    RunRfOff(env_);
    const MsgAnswer answer = env_.host.MsgBox(
        "Calibration sig-gen level is above the minimum possible sig-gen level,\r\n"
        "but the starting offset puts it below the minimum. Proceed anyway?",
        MsgButtons::YesNo, MsgIcon::None, "Sig-Gen level conflict");
    if (answer != MsgAnswer::Yes) {
      haltedByOperator_ = true;
      return Abort();
    }
    minLevelAnswered_ = true;
  }
  lv.offset = lv.calSg - minimum;
  return true;
}

// The generator at the start level of the frequency, RF on, the first intermediate dwell.
bool TestRun::StartAtFrequency(Leveling& lv) {
  if (Halted()) return Abort();
  Status("Setting Sig-Gen...");
  if (env_.equipment.AmpType == kAmpIfi && !inst_.IfiSetBand(lv.f)) return Abort();
  if (def_.ModOffBetweenFreqs && !inst_.SigGenModOff()) return Abort();
  if (def_.CalDataUsed != kCalDataSigGen) SensorPrompt(lv.f);
  if (!SetGenerator(lv, lv.calSg - lv.offset, "Error setting SigGen")) return false;
  if (Halted() || !inst_.SigGenRfOn()) return Abort();
  return IntermediateWait("Intermediate dwell...") || Abort();
}

// 12a: generator levels without current limiting: the generator is raised in steps to its
// calibration level.
bool TestRun::ApproachSigGen(Leveling& lv) {
  while (lv.offset > 0) {
    lv.offset = std::max(0.0f, lv.offset - StepFloor(std::min(lv.offset, lv.maxInc)));
    if (Halted()) return Abort();
    Status("Raising sig-gen level...");
    if (!SetGenerator(lv, lv.calSg - lv.offset)) return false;
    if (!IntermediateWait("Intermediate dwell...")) return Abort();
  }
  StartStepDwell(lv);
  carry_.LastOffset = lv.offset;
  if (Halted()) return Abort();
  if (def_.UseMonitorProbe && !SingleMeterReading(lv)) return false;
  Row().SigGenMark = kReachedMark;
  RowChanged();
  return true;
}

// 12b: generator levels with current limiting: up to the calibration level or until the
// induced current reaches its limit, whichever comes first.
bool TestRun::ApproachSigGenLimited(Leveling& lv) {
  if (!GetFeedback(lv)) return false;
  StartStepDwell(lv);
  while (lv.offset > 0 && lv.induced < lv.currentLimit) {
    const float step = StepFloor(std::min(lv.currentLimit - lv.induced + 0.1f, lv.maxInc));
    lv.offset = std::max(0.0f, lv.offset - step);
    if (Halted()) return Abort();
    Status("Raising sig-gen level...");
    if (!SetGenerator(lv, lv.calSg - lv.offset)) return false;
    if (!IntermediateWait("Intermediate dwell...")) return Abort();
    StartStepDwell(lv);
    if (!GetFeedback(lv)) return false;
  }
  lv.limitReached = lv.induced >= lv.currentLimit;
  if (!HoldAtTarget(lv)) return false;
  carry_.LastOffset = lv.offset;
  if (lv.limitReached) Row().InducedMark = kReachedMark;
  if (lv.offset <= 0) Row().SigGenMark = kReachedMark;
  RowChanged();
  return true;
}

// 12c: forward power: up to the calibration's forward power (or the current limit), with the
// generator never more than 3 dB above its calibration level.
bool TestRun::ApproachForward(Leveling& lv) {
  StartStepDwell(lv);
  if (!ReadForward(lv)) return false;
  if (lv.fwd > lv.targetFwd) {
    if (lv.limiting && !GetFeedback(lv)) return false;
  } else {
    for (;;) {
      float step = std::min(lv.targetFwd - lv.fwd + 0.1f, lv.maxInc);
      if (lv.limiting) {
        if (!GetFeedback(lv)) return false;
        if (lv.induced >= lv.currentLimit) {
          StartStepDwell(lv);
          break;
        }
        step = std::min(lv.currentLimit - lv.induced + 0.1f, step);
      }
      if (step <= 0) break;
      step = StepFloor(step);
      if (lv.offset - step < -kMostAboveCalDb) {
        if (lv.offset > 0) lv.offset = 0;
        lv.maxInc = std::min(lv.maxInc, 1.0f);
        step = lv.maxInc;
      }
      lv.offset -= step;
      if (lv.offset < -kMostAboveCalDb) {
        RunRfOff(env_);
        env_.speaker.Tone(1000, 500);
        env_.host.MsgBox(std::string(kGainWarning) +
                         "\r\nCal SigGen = " + vbtext::Format(lv.calSg, "#0.0") + "dBm" +
                         " and Cal FwdPwr = " + vbtext::Format(lv.targetFwd, "#0.0") + "dBm");
        Status("");
        return false;
      }
      if (Halted()) return Abort();
      Status("Raising sig-gen level...");
      if (!SetGenerator(lv, lv.calSg - lv.offset)) return false;
      if (!IntermediateWait("Intermediate Dwell...")) return Abort();
      StartStepDwell(lv);
      Status("Reading forward power...");
      if (lv.limiting && !inst_.MeterTrigger()) return Abort();
      if (!ReadForward(lv)) return false;
      if (lv.fwd > lv.targetFwd) {
        if (lv.limiting && !GetFeedback(lv)) return false;
        break;
      }
    }
  }
  lv.fwdReached = lv.fwd > lv.targetFwd;
  lv.limitReached = lv.limiting && lv.induced >= lv.currentLimit;
  if (!HoldAtTarget(lv)) return false;
  carry_.LastOffset = lv.offset;
  if (lv.fwdReached) {
    Row().PowerMark = kReachedMark;
    carry_.LastOffset += std::max(0.0f, lv.fwd - lv.targetFwd);
  }
  if (lv.limitReached) Row().InducedMark = kReachedMark;
  RowChanged();
  return !def_.UseMonitorProbe || lv.limiting || SingleMeterReading(lv);
}

// 12d: net power: up to the calibration's net power (or the current limit), with the forward
// power never more than 2 dB above the calibration's.
bool TestRun::ApproachNet(Leveling& lv) {
  StartStepDwell(lv);
  if (!ReadForward(lv)) return false;
  bool passes = true;
  if (lv.fwd < lv.targetNet) {
    lv.net = lv.fwd;
  } else {
    if (!ReadNet(lv)) return false;
    if (lv.net >= lv.targetNet) {
      passes = false;
      if (lv.limiting && !GetFeedback(lv)) return false;
    }
  }
  while (passes) {
    // The forward power's cap is tested before every raise.
    if (lv.fwd >= lv.targetFwd + kForwardHeadroomDb) {
      if (lv.limiting && !GetFeedback(lv)) return false;
      break;
    }
    float step = std::min(lv.targetNet - lv.net + 0.1f, lv.maxInc);
    step = std::min(lv.targetFwd - lv.fwd + kForwardHeadroomDb, step);
    if (lv.limiting) {
      if (!GetFeedback(lv)) return false;
      if (lv.induced >= lv.currentLimit) {
        StartStepDwell(lv);
        break;
      }
      step = std::min(lv.currentLimit - lv.induced + 0.1f, step);
    }
    if (step <= 0) break;
    lv.offset -= StepFloor(step);
    if (Halted()) return Abort();
    Status("Raising sig-gen level...");
    if (!SetGenerator(lv, lv.calSg - lv.offset)) return false;
    if (!IntermediateWait("Intermediate Dwell...")) return Abort();
    StartStepDwell(lv);
    Status("Reading forward power...");
    if (lv.limiting && !inst_.MeterTrigger()) return Abort();
    if (!ReadForward(lv)) return false;
    if (lv.offset < 0 && (lv.targetFwd - lv.fwd - kGainWarningDb) > (lv.calSg - sgLevel_)) {
      return StopWithMessage(kGainWarning);
    }
    if (lv.fwd >= lv.targetNet) {
      Status("Reading reverse power...");
      if (!ReadNet(lv)) return false;
      if (lv.net > lv.targetNet) {
        if (lv.limiting && !GetFeedback(lv)) return false;
        break;
      }
    } else {
      lv.net = lv.fwd;
    }
  }
  const bool plus2 = lv.fwd >= lv.targetFwd + kForwardHeadroomDb;
  lv.netReached = lv.net > lv.targetNet;
  lv.limitReached = lv.limiting && lv.induced >= lv.currentLimit;
  if (!HoldAtTarget(lv)) return false;
  carry_.LastOffset = lv.offset;
  if (plus2) Row().PowerMark += kPlus2Mark;
  if (lv.netReached) {
    Row().PowerMark += kReachedMark;
    carry_.LastOffset += std::max(0.0f, lv.net - lv.targetNet);
  }
  if (lv.limitReached) Row().InducedMark = kReachedMark;
  RowChanged();
  return !def_.UseMonitorProbe || lv.limiting || SingleMeterReading(lv);
}

// A reading found more than the tolerance above its target or limit is brought back: the
// generator goes down by the excess and the readings are taken again, before the dwell.
bool TestRun::HoldAtTarget(Leveling& lv) {
  const auto excess = [&] {
    float most = -1e9f;
    if (lv.limiting) most = std::max(most, lv.induced - lv.currentLimit);
    if (def_.CalDataUsed == kCalDataFwdPwr) most = std::max(most, lv.fwd - lv.targetFwd);
    if (def_.CalDataUsed == kCalDataNetPwr) {
      most = std::max(most, lv.net - lv.targetNet);
      most = std::max(most, lv.fwd - (lv.targetFwd + kForwardHeadroomDb));
    }
    return most;
  };
  for (int pass = 0;; ++pass) {
    const float over = excess();
    // An approach ends up to the tolerance above by design; single-precision rounding of that
    // is no excess.
    if (over <= kHoldToleranceDb + kRoundingDb) return true;
    const float level = std::max(sgLevel_ - over, inst_.SigGenMinLevel());
    if (pass == kMaxCorrections || level >= sgLevel_) {
      return StopWithMessage("The level could not be brought down to its target at " +
                             vbtext::Format(lv.f, "#0.0#####") + " MHz.\r\nCheck setup.");
    }
    if (Halted()) return Abort();
    Status("Lowering sig-gen level...");
    if (!SetGenerator(lv, level)) return false;
    lv.offset = lv.calSg - level;
    if (!IntermediateWait("Intermediate dwell...")) return Abort();
    StartStepDwell(lv);
    if (!ReadAfterChange(lv)) return false;
  }
}

// The readings of the step's mode at a new generator level.
bool TestRun::ReadAfterChange(Leveling& lv) {
  if (def_.CalDataUsed != kCalDataSigGen) {
    if (lv.limiting && !inst_.MeterTrigger()) return Abort();
    if (!ReadForward(lv)) return false;
    if (def_.CalDataUsed == kCalDataNetPwr) {
      if (lv.fwd >= lv.targetNet) {
        if (!ReadNet(lv)) return false;
      } else {
        lv.net = lv.fwd;
      }
    }
  }
  return !lv.limiting || GetFeedback(lv);
}

bool TestRun::ModulationOn(Leveling& lv) {
  if (!def_.ModOffBetweenFreqs || def_.ModType == kModNone) return true;
  if (Halted()) return Abort();
  bool on = false;
  switch (def_.ModType) {
    case kModAm:
      // Constant peak: the carrier goes down first, so the modulation's peaks reach only the
      // calibrated level.
      on = (!def_.ConstantPeak || (inst_.SigGenSetFreqLevel(lv.f, sgLevel_ + peakAdj_) &&
                                   env_.delay.PlainWait(kConstantPeakSettleS, true))) &&
           inst_.SigGenAmOn();
      break;
    case kModFm: on = inst_.SigGenFmOn(); break;
    default: on = inst_.SigGenPulseOn(); break;
  }
  if (!on) return Abort();
  StartStepDwell(lv);
  return true;
}

bool TestRun::FinalDwell() {
  Status("Finishing Final Dwell...");
  if (env_.delay.WaitDwell(true, &display_)) return true;
  haltedByOperator_ = true;
  return Abort();
}

// ---- measurements ----

bool TestRun::GetFeedback(Leveling& lv) {
  Status("Getting feedback...");
  if (Halted()) return Abort();
  const double reading = inst_.MeterRead(1, inst_.MeterSettlingTime());
  if (!IsMeasuredValue(reading)) return StopWithMessage("Error reading meter");
  lv.induced = static_cast<float>(reading) + lv.cableLoss + lv.probeFactor;
  ShowInduced(lv.induced);
  return true;
}

bool TestRun::SingleMeterReading(Leveling& lv) {
  Status("Reading Meter...");
  const double reading = inst_.MeterRead(0, inst_.MeterSettlingTime());
  if (!IsMeasuredValue(reading)) return StopWithMessage("Error reading meter");
  lv.induced = static_cast<float>(reading) + lv.cableLoss + lv.probeFactor;
  ShowInduced(lv.induced);
  return true;
}

bool TestRun::ReadForward(Leveling& lv) {
  if (Halted()) return Abort();
  // A power meter split between the couplers of two bands chooses its channel itself.
  const double reading = inst_.PmRead(env_.equipment.PmCoupling == 2 ? 0 : 1);
  float factor = 0;
  if (!IsMeasuredValue(reading) ||
      tables_->fwd.InterpVal(lv.f, factor, kInterpLinear, PortStepRule(lv.f)) != 1) {
    return StopWithMessage("Error reading power meter");
  }
  lv.fwd = static_cast<float>(reading) + factor;
  ShowPower(lv.fwd);
  return true;
}

// Net power from the last forward reading and a reverse reading.
bool TestRun::ReadNet(Leveling& lv) {
  const double reverse = ReadReverse(lv);
  if (!IsValidReading(reverse)) return false;
  const double net = WattsToDbm(DbmToWatts(lv.fwd) - DbmToWatts(reverse));
  if (net <= -998) {
    return StopWithMessage(
        "Error, reverse power reading greater than forward power,\r\ncheck setup carefully.");
  }
  lv.net = static_cast<float>(net);
  return true;
}

// The reverse power, dBm; 999 after the message when there is none.
double TestRun::ReadReverse(Leveling& lv) {
  constexpr double kNoReading = 999;
  if (env_.equipment.PmCoupling != 1) {
    StopWithMessage("Power meter not defined as dual-channel, check setup");
    return kNoReading;
  }
  if (Halted()) {
    Abort();
    return kNoReading;
  }
  const double reading = inst_.PmRead(2);
  float factor = 0;
  if (!IsMeasuredValue(reading) ||
      tables_->rev.InterpVal(lv.f, factor, kInterpLinear, PortStepRule(lv.f)) != 1) {
    StopWithMessage("Error reading power meter");
    return kNoReading;
  }
  const float reverse = static_cast<float>(reading) + factor;
  Row().RevPower = reverse;
  RowChanged();
  return reverse;
}

// Where the power sensor must be for this frequency, told with RF off before RF goes on at it:
// the low-band coupler at and below the amplifier's band-switch frequency, the high-band one
// above it.
void TestRun::SensorPrompt(double f) {
  const EquipmentConfig& eq = env_.equipment;
  if (eq.AmpType != kAmpIfi || eq.PmCoupling == 2) return;
  const double b = eq.AmpBandSwitchFreq;
  const double previous = sensorFreq_;
  sensorFreq_ = f;
  const char* text = nullptr;
  if (previous == 0) {
    text = f <= b ? "Move sensor to low freq coupler" : "Move sensor to high freq coupler";
  } else if (previous <= b && f > b) {
    text = "Move sensor(s) to high freq coupler";
  } else if (previous > b && f <= b) {
    text = "Move sensor(s) to low freq coupler";
  }
  if (text == nullptr) return;
  RunRfOff(env_);
  env_.host.MsgBox(text, MsgButtons::OK, MsgIcon::Information);
}

// A port file that holds both couplers of a band switch is read, at the switch frequency, on
// the low-band side, where the calibration read it.
int TestRun::PortStepRule(double f) const {
  const EquipmentConfig& eq = env_.equipment;
  const bool atOrBelowSwitch =
      (eq.AmpType == kAmpIfi && f <= eq.AmpBandSwitchFreq) ||
      (eq.AmpType != kAmpIfi && eq.PmCoupling == 2 && f <= eq.PmBandSwitchFreq);
  return atOrBelowSwitch ? kStepLowSide : kStepHigherValue;
}

// ---- the generator and the waits ----

// Shows the level and sets the generator to it; never above the generator's maximum.
bool TestRun::SetGenerator(Leveling& lv, float level, const char* failMessage) {
  if (level > inst_.SigGenMaxLevel()) {
    return StopWithMessage("Level requested is higher than the signal generator's maximum level");
  }
  sgLevel_ = level;
  present_.SigGenDbm = level;
  present_.InducedMeasured = false;
  present_.PowerMeasured = false;
  ShowPresent();
  if (!inst_.SigGenSetFreqLevel(lv.f, level)) {
    return failMessage != nullptr ? StopWithMessage(failMessage) : Abort();
  }
  Row().SigGen = level;
  RowChanged();
  return true;
}

bool TestRun::IntermediateWait(const char* status) {
  env_.delay.StartDwell(def_.InterDwell);
  Status(status);
  if (env_.delay.WaitDwell(true, &display_)) return true;
  haltedByOperator_ = true;
  return false;
}

void TestRun::StartStepDwell(const Leveling& lv) {
  env_.delay.StartDwell(lv.dwell);
}

bool TestRun::Halted() {
  if (!env_.haltFlag) return false;
  haltedByOperator_ = true;
  return true;
}

bool TestRun::Abort() {
  Status("");
  RunRfOff(env_);
  return false;
}

bool TestRun::StopWithMessage(const std::string& text) {
  Status("");
  RunRfOff(env_);
  env_.host.MsgBox(text);
  return false;
}

// ---- rows and display ----

void TestRun::RowChanged() {
  display_.RowsChanged(rows_, currentRow_);
}

void TestRun::ShowInduced(float dbua) {
  present_.InducedDbua = dbua;
  present_.InducedMeasured = true;
  ShowPresent();
  Row().Induced = dbua;
  RowChanged();
}

void TestRun::ShowPower(float fwdDbm) {
  present_.FwdPowerDbm = fwdDbm;
  present_.PowerMeasured = true;
  ShowPresent();
  Row().FwdPower = fwdDbm;
  RowChanged();
}

}  // namespace brimtal
