// The test run: preparation, the run sequence with its instrument initialisation and
// shutdown, manual mode and saving. The leveling at one frequency is in TestRunLeveling.cpp.
#include "testing/TestRun.h"

#include <algorithm>
#include <cmath>

#include "calibration/CalInfo.h"
#include "calibration/clsCalFile.h"
#include "equipment/ReadFreq.h"
#include "factors/Conversions.h"
#include "shell/BDelay.h"
#include "shell/BmGlobals.h"
#include "shell/Clock.h"
#include "shell/FileIo.h"
#include "shell/Host.h"
#include "shell/Speaker.h"
#include "shell/VbText.h"
#include "testing/TestRunParts.h"

namespace brimtal {

namespace {

constexpr const char* kSaveQuestion = "Would you like to save the testrun data?";
// The power meter and the meter share an address: each waits this long before its turn.
constexpr double kSharedAddressPauseS = 5;
constexpr int kAlarmHz = 1000;
constexpr int kAlarmMs = 2000;

std::string MhzText(double mhz) {
  return vbtext::GeneralText(mhz);
}

}  // namespace

float LevelAdjustmentDb(const TestDefinition& def) {
  return def.AdjustLevels ? static_cast<float>(def.AdjustLevelsDb) : 0.0f;
}

float CurrentLimitDbua(const TestDefinition& def, float testLevelDbuv) {
  return testLevelDbuv - static_cast<float>(AmplitudeToDb(def.CircuitImpedance)) + def.LimitMargin +
         LevelAdjustmentDb(def);
}

float PowerAdjustmentDb(const TestDefinition& def) {
  double adj = LevelAdjustmentDb(def);
  if (!def.ModOffBetweenFreqs) {
    if (def.ModType == kModAm) {
      const double m = def.AmDepth / 100.0;
      adj += 10 * Log10((m * m + 2) / (2 * (1 + m) * (1 + m))) + 20 * Log10(1 + m);
    }
    // The power meter reads the average of the pulsed signal: the duty cycle below its peak.
    if (def.ModType == kModPulse && def.PulseWidth > 0 && def.PulsePeriod > 0) {
      adj += 10 * Log10(std::min(1.0, static_cast<double>(def.PulseWidth) / def.PulsePeriod));
    }
  }
  return static_cast<float>(adj);
}

float PeakAdjustmentDb(const TestDefinition& def) {
  if (def.ModType != kModAm || !def.ConstantPeak) return 0.0f;
  return static_cast<float>(-20 * Log10(1 + def.AmDepth / 100.0));
}

bool ConfirmTestSetUp(Host& host, const CalInfoRecord& calInfo) {
  return host.MsgBox("Make sure proper amp is hooked up,\r\n" + calInfo.AmpUsed +
                         "\r\nand proper coupling device and cables are connected,\r\n" +
                         calInfo.DeviceDescription,
                     MsgButtons::OKCancel, MsgIcon::None, "MAKE SURE!!!") == MsgAnswer::OK;
}

TestRun::TestRun(RunEnvironment env, const TestDefinition& def, TestRunDisplay& display,
                 std::string parametersText)
    : env_(std::move(env)),
      inst_(env_.instruments),
      def_(def),
      display_(display),
      parametersText_(std::move(parametersText)),
      cal_(std::make_unique<clsCalFile>(env_.host)),
      tables_(std::make_unique<Tables>(env_.host)),
      units_(def.CircuitImpedance) {}

TestRun::~TestRun() = default;

// ---- preparation ----

bool TestRun::Prepare() {
  prepared_ = false;
  Status("Calculating frequencies and dwell times...");
  TestTableResult built = BuildTestTable(env_.host, def_);
  table_ = std::move(built.table);
  Status("");
  if (built.tooMany) {
    env_.host.MsgBox("Error, more than " + std::to_string(kMaxTestSteps) +
                     " frequencies to test. Check setup.");
    return false;
  }
  if (table_.empty()) {
    env_.host.MsgBox("Error, no frequencies to test? Check setup.");
    return false;
  }
  if (!cal_->LoadFile(def_.CalInfoFile)) return false;
  if (!CheckCalibrationCovers()) return false;
  if (def_.LimitCurrent && def_.UseMonitorProbe && !(def_.CircuitImpedance > 0)) {
    env_.host.MsgBox("The induced current cannot be limited without a circuit impedance." +
                     std::string("\r\n") + "Check setup.");
    return false;
  }
  highestStep_ = 0;
  units_.Reset(def_.CircuitImpedance);
  if (!LoadTables()) return false;
  prepared_ = true;
  display_.RunStateChanged(TestRunState::Idle);
  return true;
}

double TestRun::EstimatedMinutes() const {
  return EstimatedSeconds(table_, def_) / 60.0;
}

StepCalibration TestRun::CalibrationAt(double mhz) {
  if (!prepared_) return {};
  return CalibrationAtStep(*cal_, def_, mhz);
}

// Nothing outside the calibration is ever tested: there is no generator level for it.
bool TestRun::CheckCalibrationCovers() {
  const double low = table_.front().Freq;
  const double high = table_.back().Freq;
  if (low >= cal_->GetStartFreq() && high <= cal_->GetStopFreq()) return true;
  env_.host.MsgBox("Test frequencies " + MhzText(low) + " - " + MhzText(high) +
                   " MHz are not all inside the calibration, " + MhzText(cal_->GetStartFreq()) +
                   " - " + MhzText(cal_->GetStopFreq()) + " MHz.\r\nCheck setup.");
  return false;
}

bool TestRun::LoadTables() {
  const EquipmentConfig& eq = env_.equipment;
  const bool powerMode = def_.CalDataUsed == kCalDataFwdPwr || def_.CalDataUsed == kCalDataNetPwr;
  if (powerMode && eq.FwdPortFile.empty()) {
    env_.host.MsgBox("No forward coupler port file has been selected");
    return false;
  }
  if (def_.CalDataUsed == kCalDataNetPwr && eq.RevPortFile.empty()) {
    env_.host.MsgBox("No reverse coupler port file has been selected");
    return false;
  }
  struct Entry {
    bool used;
    InterpClass& table;
    const std::string& file;
    const char* loadFailed;
    const char* notCovering;
  };
  const Entry entries[] = {
      {def_.UseMonitorProbe, tables_->cable, eq.CableLossFile, "Error loading cable loss file.",
       "Cable loss file does not cover frequency range"},
      {def_.UseMonitorProbe, tables_->probe, eq.ProbeFile, "Error loading probe factor file.",
       "Probe factor file does not cover frequency range"},
      {!eq.FwdPortFile.empty(), tables_->fwd, eq.FwdPortFile,
       "Error loading foward coupling port file",
       "Forward port file does not cover frequency range"},
      {!eq.RevPortFile.empty(), tables_->rev, eq.RevPortFile,
       "Error loading reverse coupling port file",
       "Reverse port file does not cover frequency range"},
  };
  for (const Entry& entry : entries) {
    if (!entry.used) continue;
    if (entry.table.InitInterp(entry.file) != 1) {
      env_.host.MsgBox(entry.loadFailed);
      return false;
    }
    // The table itself is what the run visits.
    if (entry.table.MinFreq() > table_.front().Freq || entry.table.MaxFreq() < table_.back().Freq) {
      env_.host.MsgBox(entry.notCovering);
      return false;
    }
  }
  return true;
}

// ---- the run ----

RunOutcome TestRun::RunCdiTest(bool manualAtOnce) {
  if (!prepared_ || env_.runActive) return RunOutcome::Failed;
  env_.runActive = true;
  env_.haltFlag = false;
  rows_.clear();
  currentRow_ = -1;
  display_.RowsChanged(rows_, -1);
  for (TestStep& step : table_) step.ReachedLevel = kNotLeveled;
  minLevelAnswered_ = false;
  highestStep_ = 0;
  currentStep_ = 0;
  anyLeveled_ = false;
  haltedByOperator_ = false;
  manualRequested_ = manualAtOnce;
  carry_ = {};
  peakAdj_ = PeakAdjustmentDb(def_);
  runClockStart_.reset();
  display_.RunStateChanged(TestRunState::Running);

  RunOutcome outcome = RunOutcome::Failed;
  {
    // The drivers' messages wait for RF off; what the shutdown had to say is shown before the
    // save question.
    RunMessageHold hold(env_);
    inst_.AnnounceSetup(bus::BenchSetup::Eut);
    if (Initialise()) {
      Log("Test run started\r\n" + parametersText_);
      sweeping_ = true;
      outcome = Sweep();
      sweeping_ = false;
      if (outcome == RunOutcome::Complete) Log("Frequency sweep finished");
    }
    if (outcome != RunOutcome::Complete && (haltedByOperator_ || env_.haltFlag)) {
      outcome = RunOutcome::Halted;
    }
    Log("Instruments taken offline");
    ShutDown();
    env_.speaker.Alarm(kAlarmHz, kAlarmMs);
  }
  env_.haltFlag = true;
  manualRequested_ = false;
  display_.RunStateChanged(TestRunState::Ending);
  if (env_.host.MsgBox(kSaveQuestion, MsgButtons::YesNo, MsgIcon::None, "Save Run Data") ==
      MsgAnswer::Yes) {
    SaveRunData();
  }
  env_.runActive = false;
  display_.RunStateChanged(TestRunState::Idle);
  return outcome;
}

bool TestRun::Initialise() {
  Status("Initializing instruments...");
  BusyPointer busy(env_.host);
  genOnline_ = pmOnline_ = meterOnline_ = ifiOnline_ = false;
  // RF has not been switched on yet: the drivers' messages that say what failed come first.
  const auto fail = [this](const char* message, MsgIcon icon = MsgIcon::Critical) {
    ShowHeldMessages(env_);
    env_.host.MsgBox(message, MsgButtons::OK, icon);
    Status("");
    return false;
  };
  if (!inst_.GpibSendIfc()) return fail("Error initializing GPIB");
  if (!inst_.SigGenInit(0, -60)) return fail("Error initializing signal generator");
  genOnline_ = true;
  if (!InitModulation()) {
    Status("");
    return false;
  }
  const bool powerMode = def_.CalDataUsed == kCalDataFwdPwr || def_.CalDataUsed == kCalDataNetPwr;
  const bool sharedAddress = inst_.PmAddress() == inst_.MeterAddress() && def_.UseMonitorProbe;
  if (powerMode) {
    if (sharedAddress) env_.delay.PlainWait(kSharedAddressPauseS, false);
    if (!inst_.PmInit()) return fail("Error initializing Power Meter");
    pmOnline_ = true;
    sensorFreq_ = 0;
  }
  if (def_.UseMonitorProbe) {
    if (sharedAddress) env_.delay.PlainWait(kSharedAddressPauseS, false);
    if (!inst_.MeterInit()) return fail("Error initializing meter");
    meterOnline_ = true;
  }
  if (env_.equipment.AmpType == kAmpIfi) {
    if (!inst_.IfiInit(1, env_.equipment.AmpBandSwitchFreq)) {
      return fail("Error initializing IFI amp");
    }
    ifiOnline_ = true;
  } else {
    // The uncontrolled amplifier: no bus traffic, and nothing to reset at the end.
    inst_.IfiInit(2, 230);
  }
  Status("");
  return true;
}

bool TestRun::InitModulation() {
  const auto refuse = [this](const char* message) {
    ShowHeldMessages(env_);
    env_.host.MsgBox(message);
    return false;
  };
  bool set = true;
  switch (def_.ModType) {
    case kModAm:
      if (!inst_.SigGenAmCapable()) return refuse("Signal generator can't do Amplitude Modulation");
      set = inst_.SigGenSetAm(def_.AmModFreq, def_.AmDepth, def_.UseAmDepthForModOff) &&
            inst_.SigGenAmOn();
      break;
    case kModFm:
      if (!inst_.SigGenFmCapable()) return refuse("Signal generator can't do Frequency Modulation");
      set = inst_.SigGenSetFm(def_.FmModFreq, def_.FmDeviation) && inst_.SigGenFmOn();
      break;
    case kModPulse:
      if (!inst_.SigGenPulseCapable()) return refuse("Signal generator can't do Pulse Modulation");
      set = inst_.SigGenSetPulse(1.0f / def_.PulsePeriod, def_.PulseWidth) && inst_.SigGenPulseOn();
      break;
    default:
      // The generator's initialisation has just switched modulation off: with nothing on, the
      // driver sends nothing and answers false, which is no failure.
      inst_.SigGenModOff();
      break;
  }
  if (!set) {
    // The driver's message says which command failed; this one says the run cannot start.
    ShowHeldMessages(env_);
    env_.host.MsgBox("Error initializing signal generator", MsgButtons::OK, MsgIcon::Critical);
  }
  return set;
}

RunOutcome TestRun::Sweep() {
  const int steps = static_cast<int>(table_.size());
  for (int step = 1; step <= steps; ++step) {
    if (step == 2 && !runClockStart_) runClockStart_ = env_.clock.TickMs();
    currentStep_ = step;
    display_.CurrentStepNumber(step, steps);
    if (!manualRequested_ && !LevelAtFrequency(step)) return RunOutcome::Failed;
    highestStep_ = std::max(highestStep_, step);
    if (manualRequested_ && !ManualSession(step)) return RunOutcome::Halted;
    ShowTimesAfter(step);
  }
  return RunOutcome::Complete;
}

// After a step: the minutes since the run clock started and, at the pace so far, the minutes
// the steps still to do will take (none after the last).
void TestRun::ShowTimesAfter(int step) {
  if (step < 3 || !runClockStart_) return;
  const double elapsedMs = static_cast<double>(env_.clock.TickMs() - *runClockStart_);
  const double secondsPerStep = elapsedMs / ((step - 1) * 1000.0);
  const int left = static_cast<int>(table_.size()) - step;
  display_.ShowTimes(elapsedMs / 60000.0, left * secondsPerStep / 60.0);
}

// Manual mode after the present step: the operator moves between the steps tested so far
// until Return (true, the run goes on after the step selected) or a halt (false).
bool TestRun::ManualSession(int& step) {
  manual_ = ManualState{};
  manual_.Active = true;
  manual_.Step = step;
  manual_.HighestStep = highestStep_;
  manual_.FreqMhz = table_[static_cast<std::size_t>(step - 1)].Freq;
  manual_.OffsetDb = 0;
  manual_.ModEnabled = def_.ModType != kModNone;
  manual_.ModOn = manual_.ModEnabled;
  manual_.RfOn = inst_.RfIsOn();
  Status("Manual Mode");
  display_.RunStateChanged(TestRunState::Manual);
  ShowManual();
  Log("Manual mode entered");
  while (manualRequested_ && !env_.haltFlag) env_.host.DoEvents(BDelay::kMaxPumpMs);
  // Leaving by Return: modulation goes back on before the run continues.
  if (!env_.haltFlag && manual_.ModEnabled && !manual_.ModOn) ManualModOn(true);
  const int selected = manual_.Step;
  manual_.Active = false;
  manualRequested_ = false;
  ShowManual();
  if (env_.haltFlag) {
    haltedByOperator_ = true;
    return false;
  }
  Log("Manual mode exited, test continued");
  Status("");
  display_.RunStateChanged(TestRunState::Running);
  step = selected;
  return true;
}

void TestRun::ShutDown() {
  Status("Shutting down instruments...");
  BusyPointer busy(env_.host);
  RunRfOff(env_);
  if (meterOnline_) inst_.MeterShutdown();
  if (ifiOnline_) inst_.IfiReset();
  if (pmOnline_) inst_.PmShutdown();
  if (genOnline_) inst_.SigGenShutdown();
  genOnline_ = pmOnline_ = meterOnline_ = ifiOnline_ = false;
  Status("");
}

void TestRun::Status(const std::string& text) {
  display_.ShowStatus(text);
}

void TestRun::Log(const std::string& line) {
  if (env_.writeLog) env_.writeLog(line);
}

// ---- the buttons ----

void TestRun::Halt() {
  env_.haltFlag = true;
}

bool TestRun::RequestManual() {
  if (!env_.runActive) return true;
  if (!sweeping_) return false;
  env_.delay.StartDwell(def_.InterDwell);
  manualRequested_ = true;
  return false;
}

// ---- manual mode ----

bool TestRun::ManualStepChange(int step) {
  if (!manual_.Active || step < 1 || step > manual_.HighestStep) return false;
  manual_.Step = step;
  manual_.FreqMhz = table_[static_cast<std::size_t>(step - 1)].Freq;
  if (env_.equipment.AmpType == kAmpIfi && !inst_.IfiSetBand(manual_.FreqMhz)) {
    // The run ends at its next look at the halt flag.
    env_.haltFlag = true;
    ManualFailed();
    ShowManual();
    return false;
  }
  bool ok = ApplyManualLevel();
  // A band change leaves the generator off: RF goes back on when the operator wants it on.
  if (ok && manual_.RfOn && !inst_.RfIsOn() && !env_.haltFlag && !inst_.SigGenRfOn()) {
    ok = ManualFailed();
  }
  ShowManual();
  return ok;
}

bool TestRun::ManualLevelOffsetChange(float offsetDb) {
  if (!manual_.Active) return false;
  // Manual mode can only lower the level reached.
  manual_.OffsetDb = std::clamp(offsetDb, kLowestManualOffsetDb, 0.0f);
  const bool ok = ApplyManualLevel();
  ShowManual();
  return ok;
}

bool TestRun::ManualReturn() {
  if (!manual_.Active) return false;
  manualRequested_ = false;
  return true;
}

bool TestRun::ManualThreshold() {
  if (!manual_.Active) return false;
  RunRow row;
  row.Threshold = true;
  // The frequency as the manual window shows it.
  row.Freq = vbtext::Val(vbtext::Format(manual_.FreqMhz, "#0.0#####"));
  row.OffsetDb = manual_.OffsetDb;
  row.Comment = env_.host.InputBox("Enter comments", "Threshold Comment", "").value_or("");
  rows_.push_back(row);
  display_.RowsChanged(rows_, static_cast<int>(rows_.size()) - 1);
  return true;
}

bool TestRun::ManualRfOn(bool on) {
  if (!manual_.Active) return false;
  manual_.RfOn = on;
  bool ok = true;
  if (!on) {
    ok = RunRfOff(env_);
  } else if (!env_.haltFlag) {
    ok = inst_.SigGenRfOn() || ManualFailed();
  } else {
    ok = false;
  }
  ShowManual();
  return ok;
}

bool TestRun::ManualModOn(bool on) {
  if (!manual_.Active || !manual_.ModEnabled) return false;
  manual_.ModOn = on;
  const bool constantPeakAm = def_.ModType == kModAm && def_.ConstantPeak;
  bool ok = true;
  if (on) {
    // The carrier goes down before the modulation's peaks come up.
    if (constantPeakAm) {
      peakAdj_ = PeakAdjustmentDb(def_);
      ok = ApplyManualLevel();
    }
    if (ok) {
      switch (def_.ModType) {
        case kModAm: ok = inst_.SigGenAmOn(); break;
        case kModFm: ok = inst_.SigGenFmOn(); break;
        default: ok = inst_.SigGenPulseOn(); break;
      }
      if (!ok) ManualFailed();
    }
  } else {
    ok = inst_.SigGenModOff() || ManualFailed();
    if (ok && constantPeakAm) {
      peakAdj_ = 0;
      ok = ApplyManualLevel();
    }
  }
  ShowManual();
  return ok;
}

// The generator at the selected step's level reached, lowered by the manual offset. A step
// that was never leveled has no level to return to: the generator stays as it is.
bool TestRun::ApplyManualLevel() {
  const TestStep& step = table_[static_cast<std::size_t>(manual_.Step - 1)];
  if (step.ReachedLevel <= kNotLeveled + 1) return false;
  const float level = step.ReachedLevel + manual_.OffsetDb + peakAdj_;
  if (level > inst_.SigGenMaxLevel()) return false;
  // Only the present-step display follows: the row keeps what the run recorded.
  present_.FreqMhz = step.Freq;
  present_.SigGenDbm = level;
  present_.InducedMeasured = false;
  present_.PowerMeasured = false;
  ShowPresent();
  return inst_.SigGenSetFreqLevel(step.Freq, level) || ManualFailed();
}

bool TestRun::ManualFailed() {
  RunRfOff(env_);
  manual_.RfOn = false;
  return false;
}

void TestRun::ShowManual() {
  display_.ShowManual(manual_);
}

// ---- saving ----

bool TestRun::SaveRunData() {
  if (rows_.empty()) {
    env_.host.MsgBox("No run data to save");
    return false;
  }
  const std::string path =
      PickFile(env_.host, true, "Test Run Files (*.run)|*.run|All Files|*.*", "Select run file", "",
               env_.folderOf ? env_.folderOf(SettingsDirectory::TestResults) : std::string());
  if (path.empty()) return false;
  FileError error;
  if (!WriteRunFile(path, rows_, RunFileForm::Full, error)) {
    ShowFileError(env_.host, error, "frmRunTest.SaveRunData", path);
    return false;
  }
  savedPath_ = path;
  return true;
}

}  // namespace brimtal
