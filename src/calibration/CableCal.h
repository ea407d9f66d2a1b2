// The insertion-loss calibration of a cable: the generator drives the meter directly (Direct
// readings), then through the cable (Insert readings); the loss is the difference, saved as an
// insertion-loss file (.los) that serves as the equipment's cable-loss factor file. The runs
// reach their window through CableRunDisplay, the operator through the Host and the instruments
// through RunInstruments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calibration/RunEnvironment.h"
#include "shell/BDelay.h"

namespace brimtal {

// A value not measured (yet).
inline constexpr double kCableNoValue = -999.0;

// What the set-up window collects; kept in memory only.
struct CableCalSetup {
  double StartFreq = 0;
  double StopFreq = 0;
  std::int32_t StepType = 0;  // 0 linear, 1 logarithmic, 2 list file
  double LinStepMHz = 0;
  double LogStepPct = 0;
  std::string ListFile;
  double Dwell = 0;
  float SigGenLevel = 0;
};

struct CableStep {
  double freq = 0;                // MHz
  float level = 0;                // generator level, dBm
  double direct = kCableNoValue;  // dBuV without the cable
  double insert = kCableNoValue;  // dBuV with the cable inserted
  double loss = kCableNoValue;    // direct - insert, dB
  bool Measured() const { return direct > -998 && insert > -998; }
};

// What the run window shows.
class CableRunDisplay : public CountdownDisplay {
 public:
  // The run's frequency range, dwell, number of steps and estimated minutes.
  virtual void ShowRunSetup(double startMhz, double stopMhz, double dwellS, int steps,
                            double estMinutes) = 0;
  // The list of steps shown is emptied.
  virtual void ClearSteps() = 0;
  // A step measured: a new row with its frequency, level and direct reading, and its insert
  // reading and loss when it has one; measurement is the meter's last reading.
  virtual void ShowCableStep(const CableStep& step, double measurement) = 0;
  // "Step Number " and the step; the progress is step / steps.
  virtual void CurrentStepNumber(int step, int steps) = 0;
  virtual void ShowElapsed(double minutes) = 0;
  // Running: Direct, Insert, Exit and Save disabled, Halt enabled; else the reverse.
  virtual void RunStateChanged(bool running) = 0;
};

// The boxes of the set-up window, in the order they are checked.
enum class CableSetupBox { StartFreq, StopFreq, LinearStep, LogStep, Dwell, Level };

// The texts of the set-up window's boxes and the chosen step option (-1 none).
struct CableSetupTexts {
  std::string startFreq, stopFreq, linearStep, logStep, dwell, level;
  int stepOption = -1;
  std::string listFile;
};

// The set-up from the window's texts; the box to mend when a text is not a number or out of
// range. A step so small that the list would exceed the longest list or never end, and a dwell
// above a day, are out of range.
std::optional<CableSetupBox> CollectCableSetup(const CableSetupTexts& texts, CableCalSetup& setup);

// The step list of a set-up (list file entries already read into listFreqs for a list).
std::vector<CableStep> BuildCableSteps(const CableCalSetup& setup,
                                       const std::vector<double>& listFreqs);

// The lines of an insertion-loss file written to path.
std::vector<std::string> LosFileLines(const std::string& path, const std::vector<CableStep>& steps);

class CableCal {
 public:
  explicit CableCal(RunEnvironment env);

  CableCalSetup& Setup() { return setup_; }
  RunEnvironment& Env() { return env_; }
  const std::vector<CableStep>& Steps() const { return steps_; }

  // Reads a list file; 1 when it holds a frequency. A start or stop of 0 becomes the list's
  // first or last frequency.
  int LoadCableList(const std::string& file);
  // Builds the step list; its length. A list step type without a list file says so (0).
  int BuildCableSteps();
  // Builds the steps and gives the window what it shows before a run; false with no step.
  bool PrepareCableRun(CableRunDisplay& display);

  RunOutcome RunDirect(CableRunDisplay& display);
  RunOutcome RunInsert(CableRunDisplay& display);

  // The steps that lack a direct or an insert reading, numbered from 1.
  std::vector<int> MissingSteps() const;
  // Save: the checks, the dialog, the file. False when not written.
  bool SaveFile();
  bool WriteLosFile(const std::string& path);

 private:
  bool Initialise();
  RunOutcome Sweep(CableRunDisplay& display, bool insert);
  double DwellSeconds() const;
  double EstMinutes() const;

  RunEnvironment env_;
  RunInstruments& inst_;
  CableCalSetup setup_;
  std::vector<double> listFreqs_;
  std::vector<CableStep> steps_;
};

}  // namespace brimtal
