// The calibration run.
#include "calibration/CalRun.h"

#include <algorithm>
#include <cmath>

#include "calibration/CalInfo.h"
#include "factors/Conversions.h"
#include "factors/InterpClass.h"
#include "instruments/SigGen.h"
#include "shell/BDelay.h"
#include "shell/BmGlobals.h"
#include "shell/Clock.h"
#include "shell/FileIo.h"
#include "shell/Host.h"
#include "shell/Speaker.h"
#include "shell/VbText.h"

namespace brimtal {

namespace {

constexpr const char* kSaveQuestion = "Would you like to save the calibration data?";
// A dwell this short (but not 0, which asks the operator) is made this long.
constexpr double kShortestDwellS = 0.001;
// This value marks a forward or reverse power that the run does not record.
constexpr float kNoPower = -999.0f;

std::string MhzText(double mhz) {
  return FreqText(mhz) + " MHz";
}

// An instrument reading below this holds no value (a sensor reading 0 W or less).
bool IsNoValue(double reading) {
  return reading < -998.0;
}

}  // namespace

// The factor is added to every meter reading and subtracted from the meter's target level. A
// coupling method outside the three handled here contributes 0 dB.
float CouplingFactorDb(const CalSetupRecord& setup) {
  switch (setup.CouplingMethod) {
    case 0: return 15.5f;
    case 1: return 6.0f;
    case kCouplingUserDefined: return setup.UserCouplingDb;
    default: return 0.0f;
  }
}

// The four tables are held through a unique_ptr. The destructor is defaulted in this file, where
// Tables is a complete type.
struct CalRun::Tables {
  explicit Tables(Host& host) : cable(host), level(host), fwd(host), rev(host) {}
  InterpClass cable;
  InterpClass level;
  InterpClass fwd;
  InterpClass rev;
};

// The coupling factor is computed once, here, from the set-up. inst_ refers into env_, so env_
// must be initialised first.
CalRun::CalRun(RunEnvironment env, const CalSetupRecord& setup, CalRunDisplay& display)
    : env_(std::move(env)),
      inst_(env_.instruments),
      setup_(setup),
      display_(display),
      tables_(std::make_unique<Tables>(env_.host)),
      coupling_(CouplingFactorDb(setup)) {}

CalRun::~CalRun() = default;

// ---- opening ----

bool CalRun::Prepare() {
  // prepared_ is cleared first, so a failed Prepare keeps Run from starting.
  prepared_ = false;
  // A list set-up has no step size and passes 0.
  const double step = setup_.StepType == kStepLinear ? setup_.LinStepMHz
                      : setup_.StepType == kStepLog  ? setup_.LogStepPct
                                                     : 0.0;
  MakeFreqList(env_.host, env_.equipment, setup_.StepType, setup_.StartFreq, setup_.StopFreq, step,
               freqs_, setup_.ListFile);
  if (freqs_.empty()) {
    env_.host.MsgBox("Error, no frequencies to calibrate? Check setup.");
    return false;
  }
  if (!LoadTables()) return false;
  prepared_ = true;
  return true;
}

bool CalRun::CoversList(const InterpClass& table) const {
  // The generated list itself is what the run visits: a linear list may end beyond the stop.
  return table.MinFreq() <= freqs_.front() && table.MaxFreq() >= freqs_.back();
}

// The cable loss table is always loaded. The level, forward and reverse tables are loaded only
// when the set-up uses them. The first table that fails to load, or that does not span the whole
// frequency list, stops with its own message.
bool CalRun::LoadTables() {
  struct Entry {
    bool used;
    InterpClass& table;
    const std::string& file;
    const char* loadFailed;
    const char* notCovering;
  };
  const Entry entries[] = {
      {true, tables_->cable, env_.equipment.CableLossFile, "Error loading cable loss file",
       "Cable loss file does not cover frequency range"},
      {setup_.LimitType == 1, tables_->level, setup_.LevelFile, "Error loading test level file",
       "Test Level file does not cover frequency range"},
      {setup_.RecordFwdPwr == 1, tables_->fwd, env_.equipment.FwdPortFile,
       "Error loading foward coupling port file",
       "Forward port file does not cover frequency range"},
      {setup_.RecordRevPwr == 1, tables_->rev, env_.equipment.RevPortFile,
       "Error loading reverse coupling port file",
       "Reverse port file does not cover frequency range"},
  };
  for (const Entry& entry : entries) {
    if (!entry.used) continue;
    if (entry.table.InitInterp(entry.file) != 1) {
      env_.host.MsgBox(entry.loadFailed);
      return false;
    }
    if (!CoversList(entry.table)) {
      env_.host.MsgBox(entry.notCovering);
      return false;
    }
  }
  return true;
}

// ---- the run ----

RunOutcome CalRun::Run() {
  // Rows from an earlier run stay in rows_ until RecordRow overwrites them. Only the per-run
  // counters and the stop point are reset here.
  if (!prepared_ || env_.runActive) return RunOutcome::Failed;
  env_.runActive = true;
  env_.haltFlag = false;
  display_.RunStateChanged(true);
  recordedThisRun_ = 0;
  passes_.clear();
  stoppedAt_ = 0;
  haltedByOperator_ = false;
  inst_.AnnounceSetup(bus::BenchSetup::CalibrationFixture);
  // When initialisation fails, the outcome stays Failed and no save is offered.
  RunOutcome outcome = RunOutcome::Failed;
  bool initialised = false;
  {
    // The drivers' messages wait for RF off; what the shutdown had to say is shown before the
    // save question.
    RunMessageHold hold(env_);
    initialised = Initialise();
    if (initialised) {
      outcome = Sweep();
      ShutDown();
      // Unlike the cable calibration, the alarm sounds after every initialised run, whatever its
      // outcome.
      env_.speaker.Alarm(1000, 2000);
    }
  }
  // The save question is asked after the hold ends, so the messages it held appear first.
  if (initialised) OfferSave(outcome);
  env_.runActive = false;
  display_.RunStateChanged(false);
  return outcome;
}

bool CalRun::Initialise() {
  BusyPointer busy(env_.host);
  // The online flags record what has come up, so that ShutDownInitialised and ShutDown touch only
  // those instruments.
  pmOnline_ = meterOnline_ = ifiOnline_ = false;
  // RF has not been switched on yet: the drivers' messages that say what failed come first.
  const auto tell = [this](const char* message) {
    ShowHeldMessages(env_);
    env_.host.MsgBox(message, MsgButtons::OK, MsgIcon::Critical);
  };
  const auto fail = [this, &tell](const char* message) {
    tell(message);
    ShutDownInitialised();
    return false;
  };
  // The bus and generator failures have nothing else online yet, so they report without any
  // shutdown.
  if (!inst_.GpibSendIfc()) {
    tell("Error initializing GPIB");
    return false;
  }
  if (!inst_.SigGenInit(0, -60)) {
    tell("Error initializing signal generator");
    return false;
  }
  // The power meter is initialised only when forward power is recorded. lastSensorFreq_ = 0 makes
  // the first frequency always prompt for the sensor position.
  if (setup_.RecordFwdPwr == 1) {
    if (!inst_.PmInit()) return fail("Error initializing Power Meter");
    pmOnline_ = true;
    lastSensorFreq_ = 0;
  }
  if (!inst_.MeterInit()) {
    // When the meter and the power meter share an address, the failure is reported only after a
    // five-second wait.
    if (inst_.MeterAddress() == inst_.PmAddress()) env_.delay.PlainWait(5, false);
    return fail("Error initializing meter");
  }
  meterOnline_ = true;
  if (env_.equipment.AmpType == kAmpIfi) {
    if (!inst_.IfiInit(1, env_.equipment.AmpBandSwitchFreq))
      return fail("Error initializing IFI amp");
    ifiOnline_ = true;
  } else {
    // Other amplifier types still call IfiInit, but its result is ignored and ifiOnline_ stays
    // false, so no IFI reset follows later.
    inst_.IfiInit(2, 230);
  }
  return true;
}

// After a failed initialisation: what was initialised goes back off line, so that no
// instrument is left in remote.
void CalRun::ShutDownInitialised() {
  if (meterOnline_) inst_.MeterShutdown();
  if (ifiOnline_) inst_.IfiReset();
  if (pmOnline_) inst_.PmShutdown();
  inst_.SigGenShutdown();
  pmOnline_ = meterOnline_ = ifiOnline_ = false;
}

// startLevel carries over from one frequency to the next: each frequency starts from the corrected
// level found at the previous one. The frequency at which the run stopped is kept in stoppedAt_.
RunOutcome CalRun::Sweep() {
  float startLevel = std::min(setup_.InitLevel, MaxLevel());
  display_.CurrentStepNumber(0, static_cast<int>(freqs_.size()));
  startMs_ = env_.clock.TickMs();
  for (std::size_t k = 1; k <= freqs_.size(); ++k) {
    if (!CalibrateFrequency(static_cast<int>(k), startLevel)) {
      stoppedAt_ = freqs_[k - 1];
      return haltedByOperator_ ? RunOutcome::Halted : RunOutcome::Failed;
    }
  }
  return RunOutcome::Complete;
}

bool CalRun::CalibrateFrequency(int k, float& startLevel) {
  const double f = freqs_[static_cast<std::size_t>(k - 1)];
  display_.ShowFrequency(f);
  if (env_.equipment.AmpType == kAmpIfi && !inst_.IfiSetBand(f)) return false;

  float target = 0;
  // The target comes either from the level table (volts, interpolated logarithmically) or from the
  // fixed calibration level, and in both cases is converted to dBuV.
  if (setup_.LimitType == 1) {
    float volts = 0;
    if (tables_->level.InterpVal(f, volts, kInterpLogarithmic, kStepHigherValue) != 1) {
      return StopWithMessage("Error interpolating limit");
    }
    target = static_cast<float>(VoltsToDbuv(volts));
  } else {
    target = static_cast<float>(VoltsToDbuv(setup_.CalLevel));
  }
  float cableLoss = 0;
  if (tables_->cable.InterpVal(f, cableLoss, kInterpLinear, kStepHigherValue) != 1) {
    return StopWithMessage("error interpolating cable loss");
  }
  display_.ShowCableLoss(cableLoss);
  // The meter is set to the level expected at its input. For example, a target of 120 dBuV, 2 dB
  // of cable loss and 15.5 dB of coupling give 102.5 dBuV.
  if (!inst_.MeterSetFreq(f) || !inst_.MeterSetLevel(target - cableLoss - coupling_)) return false;

  // Everything that could stop the frequency with a message is settled before RF goes on.
  float fwdFactor = 0;
  float revFactor = 0;
  // Coupler factors at or below the band switch use the low-side rule for stepped tables, and
  // those above it use the higher value.
  const int portRule = AtOrBelowBandSwitch(f) ? kStepLowSide : kStepHigherValue;
  if (setup_.RecordFwdPwr == 1) {
    if (!inst_.PmSetFreq(f)) return false;
    if (tables_->fwd.InterpVal(f, fwdFactor, kInterpLinear, portRule) != 1) {
      return StopWithMessage("Error interpolating forward coupler factor");
    }
  }
  if (setup_.RecordRevPwr == 1 &&
      tables_->rev.InterpVal(f, revFactor, kInterpLinear, portRule) != 1) {
    return StopWithMessage("Error interpolating reverse coupler factor");
  }
  // Reverse readings need the equipment's power meter coupling to be 1. This is checked before RF
  // goes on, so the stop happens with RF off.
  if (setup_.RecordRevPwr == 1 && env_.equipment.PmCoupling != 1) {
    return StopWithMessage(
        "Equipment file says power meter not configured for reverse power readings.");
  }
  SensorPrompt(f);

  const float level = std::min(startLevel, MaxLevel());
  // A halt is honoured here, before RF goes on, and the frequency is not recorded.
  if (env_.haltFlag) {
    haltedByOperator_ = true;
    return false;
  }
  if (!inst_.SigGenSetFreqLevel(f, level) || !inst_.SigGenRfOn()) return false;
  float measured = 0;
  double fwdDbm = kNoPower;
  if (!Search(f, target, cableLoss, fwdFactor, level, measured, fwdDbm)) return false;
  if (env_.haltFlag) {
    // Halt pressed after the dwell of the pass that reached the window: not recorded.
    haltedByOperator_ = true;
    return false;
  }
  // c is how far the measured level sits above the centre of the window. For example, a level
  // measured at target + kWindowDb / 2 + 0.3 gives c = 0.3.
  const float c = measured - target - kWindowDb / 2;
  if (!RecordRow(k, f, target, c, fwdDbm, revFactor)) return false;
  // The next frequency starts from the generator level corrected by c, still capped.
  startLevel = std::min(sigGenLevel_ - c, MaxLevel());
  return true;
}

bool CalRun::AtOrBelowBandSwitch(double mhz) const {
  // With an IFI amplifier, the amplifier's band switch decides. Otherwise it is decided by a
  // split-band power meter (coupling 2), and with neither, every frequency counts as above the
  // switch.
  if (env_.equipment.AmpType == kAmpIfi) return mhz <= env_.equipment.AmpBandSwitchFreq;
  if (env_.equipment.PmCoupling == 2) return mhz <= env_.equipment.PmBandSwitchFreq;
  return false;
}

// The sensor moves between the couplers of the two amplifier bands: told with RF off, before
// RF goes on at the new frequency.
void CalRun::SensorPrompt(double mhz) {
  // A prompt is needed only when forward power is recorded with an IFI amplifier and a power meter
  // that is not split-band. The first frequency always prompts. After that, a prompt comes only
  // when a frequency crosses the band switch.
  if (setup_.RecordFwdPwr != 1 || env_.equipment.AmpType != kAmpIfi ||
      env_.equipment.PmCoupling == 2) {
    return;
  }
  const double b = env_.equipment.AmpBandSwitchFreq;
  const double previous = lastSensorFreq_;
  lastSensorFreq_ = mhz;
  const char* text = nullptr;
  if (previous == 0) {
    text = mhz <= b ? "Move sensor to low freq coupler" : "Move sensor to high freq coupler";
  } else if (mhz > b && previous <= b) {
    text = "Move sensor(s) to high freq coupler";
  } else if (mhz <= b && previous > b) {
    text = "Move sensor(s) to low freq coupler";
  }
  if (text == nullptr) return;
  RunRfOff(env_);
  env_.host.MsgBox(text, MsgButtons::OK, MsgIcon::Information);
}

bool CalRun::Search(double mhz, float target, float cableLoss, float fwdFactor, float startLevel,
                    float& measured, double& fwdDbm) {
  // A dwell of 0 is passed on unchanged. A positive dwell under 1 ms becomes 1 ms.
  const double dwell = setup_.FinalDwell > 0 && setup_.FinalDwell < kShortestDwellS
                           ? kShortestDwellS
                           : setup_.FinalDwell;
  float level = startLevel;
  // Each pass sets the level, dwells, and then reads the forward power and the meter. The level is
  // corrected until the measurement falls inside the window or a limit stops the search. The pass
  // count is kept for the row.
  for (int pass = 1;; ++pass) {
    if (pass > kMaxSearchPasses) {
      return StopWithMessage("The level search did not converge at " + MhzText(mhz) + " after " +
                             std::to_string(kMaxSearchPasses) + " passes." + "\r\n" +
                             "Check the meter, the cable and the coupling device.");
    }
    passesHere_ = pass;
    display_.ShowSigGenLevel(level);
    if (!inst_.SigGenSetFreqLevel(mhz, level)) return false;
    sigGenLevel_ = level;
    env_.delay.StartDwell(dwell);
    if (!env_.delay.WaitDwell(true, &display_)) {
      haltedByOperator_ = true;
      return false;
    }
    // The meter is triggered only when it does not share the power meter's address.
    if (inst_.MeterAddress() != inst_.PmAddress() && !inst_.MeterTrigger()) return false;
    if (env_.equipment.AmpType == kAmpIfi && env_.equipment.IfiMonitorPower) {
      float first = 0;
      float second = 0;
      // The IFI power readings are taken and checked for success but not kept.
      if (!inst_.IfiReadPower(first, second)) return false;
    }
    if (setup_.RecordFwdPwr == 1 && !ReadForward(mhz, fwdFactor, fwdDbm)) return false;
    float meter = 0;
    if (!ReadMeter(mhz, meter)) return false;
    // The measurement is referred back to the test point by adding the coupling and the cable loss
    // that the meter level setting subtracted.
    measured = meter + coupling_ + cableLoss;
    display_.ShowTestLevel(static_cast<float>(DbuvToVolts(measured)));
    // Both ends of the window are open, so a measurement exactly on target or on target +
    // kWindowDb triggers another pass.
    if (target < measured && measured < target + kWindowDb) return true;

    // The step is capped at the set-up's maximum step. A step needing more forward power than the
    // limit leaves is refused before the level changes.
    float step = SigGen::LevelStep(measured, target, kWindowDb);
    if (step > setup_.MaxStep) step = setup_.MaxStep;
    if (setup_.LimitFwdPwr == 1 && RatioToDb(setup_.FwdPwrLimit, DbmToWatts(fwdDbm), 10) < step) {
      return StopWithMessage("Not able to increase power the necessary amount, check setup");
    }
    // The step is added to the level actually set, so it may lower the level as well as raise it.
    level = sigGenLevel_ + step;
    if (level > setup_.MaxLevel) {
      return StopWithMessage("Level requested is higher than defined in the calibrations setup");
    }
    if (level > inst_.SigGenMaxLevel()) {
      return StopWithMessage("Level requested is higher than the signal generator's maximum level");
    }
  }
}

bool CalRun::ReadForward(double mhz, float fwdFactor, double& fwdDbm) {
  const bool splitBand = env_.equipment.AmpType == kAmpIfi && env_.equipment.PmCoupling == 2;
  // The power meter channel depends on whether the IFI amplifier is used with a split-band power
  // meter.
  const double reading = inst_.PmRead(splitBand ? 0 : 1);
  // A failed read stops the run without a message of its own: RF goes off, and the driver's held
  // messages explain the failure.
  if (!IsValidReading(reading)) {
    RunRfOff(env_);
    return false;
  }
  if (IsNoValue(reading)) {
    return StopWithMessage("The power meter gave no valid forward reading at " + MhzText(mhz) +
                           ".");
  }
  // The coupler factor turns the sensor reading into the forward power at the coupler.
  fwdDbm = reading + fwdFactor;
  const double watts = DbmToWatts(fwdDbm);
  display_.ShowFwdPower(watts);
  if (setup_.LimitFwdPwr == 1 && watts > setup_.FwdPwrLimit) {
    return StopWithMessage("Forward power limit exceeded");
  }
  return true;
}

bool CalRun::ReadMeter(double mhz, float& dbuv) {
  const double reading = inst_.MeterRead(1, -1);
  // An over-range reading is checked before validity, so it gets its own message rather than the
  // generic failure.
  if (reading >= kMeterOverRangeReading) {
    return StopWithMessage("The meter was over its range at " + MhzText(mhz) + "." + "\r\n" +
                           "Check its maximum level and the set-up.");
  }
  if (!IsValidReading(reading)) {
    RunRfOff(env_);
    return false;
  }
  if (IsNoValue(reading)) {
    return StopWithMessage("The meter gave no valid reading at " + MhzText(mhz) + ".");
  }
  dbuv = static_cast<float>(reading);
  display_.ShowMeterLevel(dbuv);
  return true;
}

// Each stored value is corrected by c to the level at the window's centre: the generator level,
// the forward power, and the reverse reading plus its factor. Forward and reverse power are
// kNoPower when they are not recorded.
bool CalRun::RecordRow(int k, double mhz, float target, float c, double fwdDbm, float revFactor) {
  CalPoint row;
  row.F = mhz;
  row.S = sigGenLevel_ - c;
  row.L = target;
  row.W = setup_.RecordFwdPwr == 1 ? static_cast<float>(fwdDbm) - c : kNoPower;
  row.R = kNoPower;
  if (setup_.RecordRevPwr == 1) {
    // The reverse power is read once, after the window is reached, not on every pass.
    const double reading = inst_.PmRead(2);
    if (!IsValidReading(reading)) {
      RunRfOff(env_);
      return false;
    }
    if (IsNoValue(reading)) {
      return StopWithMessage("The power meter gave no valid reverse reading at " + MhzText(mhz) +
                             ".");
    }
    row.R = static_cast<float>(revFactor + reading) - c;
  }
  // A row goes in only when every value of it is known; recording row k drops whatever an
  // earlier run left after it.
  rows_.resize(static_cast<std::size_t>(k - 1));
  rows_.push_back(row);
  ++recordedThisRun_;
  passes_.push_back(passesHere_);
  display_.RowsChanged(rows_);
  display_.CurrentStepNumber(k, static_cast<int>(freqs_.size()));
  display_.ShowElapsed(static_cast<double>(env_.clock.TickMs() - startMs_) / 60000.0);
  return true;
}

// RF goes off before any instrument is shut down.
void CalRun::ShutDown() {
  BusyPointer busy(env_.host);
  RunRfOff(env_);
  if (meterOnline_) inst_.MeterShutdown();
  if (ifiOnline_) inst_.IfiReset();
  if (pmOnline_) inst_.PmShutdown();
  inst_.SigGenShutdown();
  pmOnline_ = meterOnline_ = ifiOnline_ = false;
}

void CalRun::OfferSave(RunOutcome outcome) {
  std::string question = kSaveQuestion;
  // A run that did not finish and leaves an incomplete set of rows is described before the
  // question, using the last recorded frequency and the number of rows.
  if (outcome != RunOutcome::Complete && !rows_.empty() && !Complete()) {
    question = "The calibration is incomplete: it ends at " + MhzText(rows_.back().F) + " (" +
               std::to_string(rows_.size()) + " of " + std::to_string(freqs_.size()) +
               " frequencies)." + "\r\n" + question;
  }
  if (env_.host.MsgBox(question, MsgButtons::YesNo, MsgIcon::Question, "Save Calibration") ==
      MsgAnswer::Yes) {
    SaveAs();
  }
}

// RF goes off before the box opens. The method always returns false, so callers can return its
// result directly.
bool CalRun::StopWithMessage(const std::string& text) {
  RunRfOff(env_);
  env_.host.MsgBox(text, MsgButtons::OK, MsgIcon::Exclamation);
  return false;
}

// The lower of the set-up's maximum level and the generator's maximum.
float CalRun::MaxLevel() const {
  return std::min(setup_.MaxLevel, inst_.SigGenMaxLevel());
}

// ---- saving ----

bool CalRun::SaveAs() {
  const std::string name =
      PickFile(env_.host, true, "Calibration File (*.cal)|*.cal", "Enter Calibration Filename", "",
               env_.folderOf ? env_.folderOf(SettingsDirectory::Calibrations) : std::string());
  // A cancelled dialog saves nothing.
  if (name.empty()) return false;
  return SaveCal(name);
}

bool CalRun::SaveCal(const std::string& name) {
  // A calibration is read back only with two points or more.
  if (rows_.size() < 2) {
    env_.host.MsgBox("No data to save");
    return false;
  }
  // The info file's path is derived from the data file's path. The data lines are written first,
  // and savedPath_ is set only after both files are written.
  const std::string dataPath = CalDataPathOf(name);
  std::vector<std::string> lines;
  lines.reserve(rows_.size());
  for (const CalPoint& row : rows_) lines.push_back(CalDataLine(row));
  FileError error;
  if (!WriteTextLines(dataPath, lines, error)) {
    ShowFileError(env_.host, error, "frmRunCal.SaveCal");
    return false;
  }
  // The info file states the range actually recorded, which a stopped run leaves short.
  const CalInfoRecord info = MakeCalInfoRecord(
      setup_.SetupDescription, setup_.AmpUsed, setup_.DeviceDescription, setup_.LimitType,
      setup_.LevelFile, setup_.CalLevel, rows_.front().F, rows_.back().F, setup_.CouplingMethod);
  if (!WriteTextLines(CalInfoPathOf(dataPath), CalInfoLines(info), error)) {
    ShowFileError(env_.host, error, "frmRunCal.SaveCal");
    return false;
  }
  savedPath_ = dataPath;
  return true;
}

}  // namespace brimtal
