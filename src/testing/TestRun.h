// The immunity test run: it plays a calibration back onto the equipment under test, frequency
// by frequency, ramping the level up from a safe start, limiting the induced current, dwelling
// and recording one row per step; manual mode lets the operator revisit the steps already
// tested, lower the level and log thresholds. The run reaches its windows only through
// TestRunDisplay, the operator through the Host and the instruments through RunInstruments.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "calibration/RunEnvironment.h"
#include "instruments/RunInstruments.h"
#include "shell/BDelay.h"
#include "testing/DisplayUnits.h"
#include "testing/RunData.h"
#include "testing/StepCalibration.h"
#include "testing/TestSetup.h"
#include "testing/TestTable.h"

namespace brimtal {

class clsCalFile;
class Host;
struct CalInfoRecord;

// The present step as the run window shows it, in base units. A level that has not been
// measured since the generator level last changed is drawn grey.
struct PresentStep {
  double FreqMhz = 0;
  std::optional<float> SigGenDbm;
  std::optional<float> TestLevelDbuv;
  std::optional<float> InducedDbua;
  bool InducedMeasured = false;
  std::optional<float> FwdPowerDbm;
  bool PowerMeasured = false;
  double DwellS = 0;

  bool operator==(const PresentStep&) const = default;
};

// What the manual mode window shows.
struct ManualState {
  bool Active = false;
  int Step = 0;         // the step selected
  int HighestStep = 0;  // the steps 1 to this one can be selected
  double FreqMhz = 0;
  float OffsetDb = 0;  // 0 down to -30
  bool ModEnabled = false;
  bool RfOn = false;
  bool ModOn = false;

  bool operator==(const ManualState&) const = default;
};

enum class TestRunState {
  Idle,     // prepared, waiting for Run (or not prepared)
  Running,  // the sweep: Halt and Manual act
  Manual,   // manual mode: the run control buttons are hidden, the manual window is shown
  Ending,   // shut down, asking whether to save: the run control window is hidden
};

// What the run window shows. The window only displays: it converts the levels with the run's
// DisplayUnits and formats the rows with RunCellTexts.
class TestRunDisplay : public CountdownDisplay {
 public:
  // The activity, or empty text when there is none ("State: Idle").
  virtual void ShowStatus(const std::string& text) = 0;
  // "Step# " and the step; the progress is step / steps.
  virtual void CurrentStepNumber(int step, int steps) = 0;
  virtual void ShowPresentStep(const PresentStep& present) = 0;
  // The rows changed: one row (its index), or all of them (-1).
  virtual void RowsChanged(const RunData& rows, int changedRow) = 0;
  // Minutes since the run clock started, and the minutes still to go.
  virtual void ShowTimes(double elapsedMinutes, double remainingMinutes) = 0;
  virtual void RunStateChanged(TestRunState state) = 0;
  virtual void ShowManual(const ManualState& manual) = 0;
};

// Carried from one frequency to the next.
struct RunCarry {
  // How far below the calibration generator level the generator stood when the previous
  // frequency was finished (negative: above), dB.
  float LastOffset = 0;
  double PrevFreq = 0;  // MHz, 0 before the first frequency
};

// The adjustments of a definition, dB.
// The level adjustment: AdjustLevelsDb when AdjustLevels, else 0.
float LevelAdjustmentDb(const TestDefinition& def);
// Added to the calibration's powers: the level adjustment, plus, when the power meter sees the
// modulated signal while leveling, the modulation's average power relative to its carrier
// (AM raises it, pulses lower it).
float PowerAdjustmentDb(const TestDefinition& def);
// The induced current not to be exceeded at a calibrated test level (dBuV): the test level's
// current in the circuit impedance, with the limit margin and the level adjustment, dBuA.
float CurrentLimitDbua(const TestDefinition& def, float testLevelDbuv);
// With AM and the constant peak method, the carrier lies this far below the calibrated level.
float PeakAdjustmentDb(const TestDefinition& def);

// Start of a run: the operator confirms that the amplifier and the coupling device of the
// calibration are connected ("MAKE SURE!!!", OK or Cancel). True for OK.
bool ConfirmTestSetUp(Host& host, const CalInfoRecord& calInfo);

class TestRun {
 public:
  // How far a reading may lie above its target or limit before the generator is lowered, dB.
  static constexpr float kHoldToleranceDb = 0.1f;
  // Corrections after which a level still above its target stops the run.
  static constexpr int kMaxCorrections = 5;
  // The manual level offset runs from 0 down to this, dB.
  static constexpr float kLowestManualOffsetDb = -30.0f;

  // parametersText: the test run parameters sheet of the definition, for the run log.
  TestRun(RunEnvironment env, const TestDefinition& def, TestRunDisplay& display,
          std::string parametersText = {});
  ~TestRun();
  TestRun(const TestRun&) = delete;
  TestRun& operator=(const TestRun&) = delete;

  // Opening the window: the frequency table, the calibration and the factor tables, checked
  // to cover every frequency of the table. False after the message.
  bool Prepare();
  bool Prepared() const { return prepared_; }
  const TestTable& Table() const { return table_; }
  double EstimatedMinutes() const;
  // The calibration at a frequency as this run plays it back (nothing before Prepare).
  StepCalibration CalibrationAt(double mhz);

  // The whole run: initialisation, every step with manual mode between steps, shutdown, alarm
  // and the save question. manualAtOnce: the run was started by Manual and enters manual mode
  // before leveling its first step. Refused (Failed, nothing done) while a run is active.
  RunOutcome RunCdiTest(bool manualAtOnce = false);

  // The Halt buttons.
  void Halt();
  // The Manual button: a dwell in progress ends after at most the intermediate dwell and
  // manual mode begins after the present step. True when no run is active, so that the
  // caller starts one with RunCdiTest(true); nothing happens while a run is ending.
  bool RequestManual();

  // Manual mode, as the manual window drives it. Each acts only while the run is in manual
  // mode and returns false otherwise (or when it could not act).
  bool ManualStepChange(int step);
  bool ManualLevelOffsetChange(float offsetDb);
  bool ManualReturn();
  // Logs a threshold at the selected step with the present offset and the operator's comment.
  bool ManualThreshold();
  bool ManualRfOn(bool on);
  bool ManualModOn(bool on);
  const ManualState& Manual() const { return manual_; }

  const RunData& Rows() const { return rows_; }
  const PresentStep& Present() const { return present_; }
  DisplayUnits& Units() { return units_; }
  int CurrentStep() const { return currentStep_; }
  int HighestStep() const { return highestStep_; }
  const RunCarry& Carry() const { return carry_; }
  // The generator level of the present step, dBm.
  float SigGenLevel() const { return sgLevel_; }

  // The save command: "No run data to save", or the file chooser and the full run data file.
  bool SaveRunData();
  // The run data file last written, empty before.
  const std::string& SavedPath() const { return savedPath_; }

 private:
  struct Tables;
  struct Leveling;

  // ---- preparation ----
  bool CheckCalibrationCovers();
  bool LoadTables();

  // ---- the run ----
  bool Initialise();
  bool InitModulation();
  RunOutcome Sweep();
  void ShowTimesAfter(int step);
  bool ManualSession(int& step);
  void ShutDown();
  void Status(const std::string& text);
  void Log(const std::string& line);

  // ---- one frequency ----
  bool LevelAtFrequency(int step);
  bool CalibrationTargets(Leveling& lv);
  bool FeedbackSetUp(Leveling& lv);
  float StartOffset(double f, bool first) const;
  bool CheckMinimumLevel(Leveling& lv);
  bool StartAtFrequency(Leveling& lv);
  bool ApproachSigGen(Leveling& lv);
  bool ApproachSigGenLimited(Leveling& lv);
  bool ApproachForward(Leveling& lv);
  bool ApproachNet(Leveling& lv);
  bool HoldAtTarget(Leveling& lv);
  bool ReadAfterChange(Leveling& lv);
  bool ModulationOn(Leveling& lv);
  bool FinalDwell();

  // ---- measurements ----
  bool GetFeedback(Leveling& lv);
  bool SingleMeterReading(Leveling& lv);
  bool ReadForward(Leveling& lv);
  bool ReadNet(Leveling& lv);
  double ReadReverse(Leveling& lv);
  void SensorPrompt(double f);
  int PortStepRule(double f) const;

  // ---- the generator and the waits ----
  // failMessage: the message of a failed set (none: the step just aborts).
  bool SetGenerator(Leveling& lv, float level, const char* failMessage = nullptr);
  bool IntermediateWait(const char* status);
  void StartStepDwell(const Leveling& lv);
  bool Halted();
  // Ends the step: status cleared, RF off.
  bool Abort();
  // RF off, then the message; the step fails.
  bool StopWithMessage(const std::string& text);

  // ---- rows and display ----
  RunRow& Row() { return rows_[static_cast<std::size_t>(currentRow_)]; }
  void RowChanged();
  void ShowPresent() { display_.ShowPresentStep(present_); }
  void ShowInduced(float dbua);
  void ShowPower(float fwdDbm);

  // ---- manual mode ----
  bool ApplyManualLevel();
  // A manual operation the instruments did not carry out: RF off, then the drivers' messages;
  // the manual window shows RF off. False.
  bool ManualFailed();
  void ShowManual();

  RunEnvironment env_;
  RunInstruments& inst_;
  TestDefinition def_;
  TestRunDisplay& display_;
  std::string parametersText_;

  TestTable table_;
  std::unique_ptr<clsCalFile> cal_;
  std::unique_ptr<Tables> tables_;
  bool prepared_ = false;
  DisplayUnits units_;

  RunData rows_;
  int currentRow_ = -1;
  PresentStep present_;
  int currentStep_ = 0;
  int highestStep_ = 0;
  bool anyLeveled_ = false;
  bool manualRequested_ = false;
  bool sweeping_ = false;
  bool minLevelAnswered_ = false;
  bool haltedByOperator_ = false;
  RunCarry carry_;
  float peakAdj_ = 0;
  float sgLevel_ = kNotLeveled;
  double sensorFreq_ = 0;
  bool genOnline_ = false;
  bool pmOnline_ = false;
  bool meterOnline_ = false;
  bool ifiOnline_ = false;
  std::optional<std::int64_t> runClockStart_;
  ManualState manual_;
  std::string savedPath_;
};

}  // namespace brimtal
