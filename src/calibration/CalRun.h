// The calibration run: for every frequency of a calibration set-up it searches the generator
// level that gives the test level in the calibration fixture (as the meter sees it through the
// cable and the coupling device), reads forward and reverse power, and records one row; the
// rows are saved as a calibration (data file and info file). The run reaches its window through
// CalRunDisplay, the operator through the Host and the instruments through RunInstruments.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calibration/CalSetup.h"
#include "calibration/RunEnvironment.h"
#include "calibration/clsCalFile.h"
#include "equipment/Equip.h"
#include "equipment/ReadFreq.h"
#include "instruments/RunInstruments.h"
#include "shell/BDelay.h"

namespace brimtal {

class InterpClass;

// What the run window shows. Setting the frequency or the generator level greys the meter,
// test-level and forward-power values until they are measured again.
class CalRunDisplay : public CountdownDisplay {
 public:
  virtual void ShowFrequency(double mhz) = 0;
  virtual void ShowSigGenLevel(float dbm) = 0;
  virtual void ShowMeterLevel(float dbuv) = 0;
  virtual void ShowTestLevel(float volts) = 0;
  virtual void ShowCableLoss(float db) = 0;
  virtual void ShowFwdPower(double watts) = 0;
  // "Step Number " and the step; the progress is step / steps.
  virtual void CurrentStepNumber(int step, int steps) = 0;
  virtual void ShowElapsed(double minutes) = 0;
  // The recorded rows changed (a row recorded, rows of an earlier run dropped).
  virtual void RowsChanged(const std::vector<CalPoint>& rows) = 0;
  // Running: Start, Exit, Save and the File menu disabled, Halt enabled; else the reverse.
  virtual void RunStateChanged(bool running) = 0;
};

// The coupling factor of a coupling method, dB: 15.5 for the 150 ohm clamp or CDN, 6 for the
// 50 ohm BCI clamp, 0 for the bulk current clamp, the set-up's own factor when user defined.
float CouplingFactorDb(const CalSetupRecord& setup);

class CalRun {
 public:
  // A level search that has not found the window after this many passes stops.
  static constexpr int kMaxSearchPasses = 50;
  // The acceptance window above the target, dB.
  static constexpr float kWindowDb = 0.5f;

  CalRun(RunEnvironment env, const CalSetupRecord& setup, CalRunDisplay& display);
  ~CalRun();
  CalRun(const CalRun&) = delete;
  CalRun& operator=(const CalRun&) = delete;

  // Opening the window: the frequency list and the factor tables. False after the message;
  // Start stays disabled then.
  bool Prepare();
  bool Prepared() const { return prepared_; }
  const FreqList& Frequencies() const { return freqs_; }
  float CouplingDb() const { return coupling_; }

  // The whole run: initialisation, every frequency, shutdown, alarm and the save question.
  RunOutcome Run();

  // The rows of the calibration: those of the last run, or of an earlier run where the last
  // one recorded none.
  const std::vector<CalPoint>& Rows() const { return rows_; }
  // True when the rows cover every frequency of the list.
  bool Complete() const { return rows_.size() == freqs_.size() && !rows_.empty(); }
  // The passes the level search needed for each row of the last run.
  const std::vector<int>& SearchPasses() const { return passes_; }
  // The frequency the last stop happened at, 0 when none.
  double StoppedAt() const { return stoppedAt_; }

  // The save dialog, then SaveCal with the chosen name; false when cancelled or failed.
  bool SaveAs();
  // Writes the data file (".cal" appended when missing) and its info file. False after the
  // message ("No data to save" with fewer than two rows, or the file error).
  bool SaveCal(const std::string& name);
  // The data file last written, empty before.
  const std::string& SavedPath() const { return savedPath_; }

 private:
  struct Tables;

  bool LoadTables();
  bool CoversList(const InterpClass& table) const;
  bool Initialise();
  void ShutDownInitialised();
  RunOutcome Sweep();
  // False when the run stops at this frequency.
  bool CalibrateFrequency(int k, float& startLevel);
  bool AtOrBelowBandSwitch(double mhz) const;
  void SensorPrompt(double mhz);
  bool Search(double mhz, float target, float cableLoss, float fwdFactor, float startLevel,
              float& measured, double& fwdDbm);
  bool ReadForward(double mhz, float fwdFactor, double& fwdDbm);
  bool ReadMeter(double mhz, float& dbuv);
  // c: how far the measured level lay above the centre of the acceptance window.
  bool RecordRow(int k, double mhz, float target, float c, double fwdDbm, float revFactor);
  void ShutDown();
  void OfferSave(RunOutcome outcome);
  // RF off, then the message; the run stops (false).
  bool StopWithMessage(const std::string& text);
  float MaxLevel() const;

  RunEnvironment env_;
  RunInstruments& inst_;
  CalSetupRecord setup_;
  CalRunDisplay& display_;

  FreqList freqs_;
  std::unique_ptr<Tables> tables_;
  bool prepared_ = false;
  float coupling_ = 0;
  std::vector<CalPoint> rows_;
  int recordedThisRun_ = 0;
  std::vector<int> passes_;
  int passesHere_ = 0;
  double stoppedAt_ = 0;
  bool haltedByOperator_ = false;
  double lastSensorFreq_ = 0;
  bool pmOnline_ = false;
  bool meterOnline_ = false;
  bool ifiOnline_ = false;
  float sigGenLevel_ = 0;
  std::int64_t startMs_ = 0;
  std::string savedPath_;
};

}  // namespace brimtal
