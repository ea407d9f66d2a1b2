// The insertion-loss calibration.
#include "calibration/CableCal.h"

#include <cmath>

#include "equipment/ReadFreq.h"
#include "shell/BmGlobals.h"
#include "shell/Clock.h"
#include "shell/FileIo.h"
#include "shell/Host.h"
#include "shell/Speaker.h"
#include "shell/VbText.h"

namespace brimtal {

namespace {

// The longest dwell the dwell timer counts (a day).
constexpr double kLongestDwellS = 86400;
// A positive dwell shorter than this is this (a dwell of 0 asks the operator instead).
constexpr double kShortestDwellS = 0.001;
// Any meter mode but 1 ranges until the reading fits.
constexpr int kMeterAutorange = 0;

// The number of steps a logarithmic sweep gives, or nothing when it would never end.
std::optional<double> LogStepCount(double start, double stop, double pct) {
  // A growth factor of 1 or less (a percentage of 0, a negative one or NaN) never reaches the
  // stop, so it gives nothing. For example, start 10, stop 1000 and 10 % give ceil(ln 100 / ln
  // 1.1) = ceil(48.3) = 49, plus 1 for the stop itself: 50 steps.
  const double factor = 1 + pct / 100;
  if (!(factor > 1)) return std::nullopt;
  if (start >= stop) return 1;
  return std::ceil(std::log(stop / start) / std::log(factor)) + 1;
}

// A line of fixed columns: each text starts at its column (counted from 1), the gap before it
// filled with blanks.
std::string Columns(const std::vector<std::pair<std::size_t, std::string>>& parts) {
  // Padding happens only while the line is shorter than column - 1. A text that already runs past
  // the next column is followed directly, with no gap. For example, {1, "Frequency,"} then {15,
  // "InsLoss,"} pads from 10 characters to 14, so "InsLoss," starts at column 15.
  std::string line;
  for (const auto& [column, text] : parts) {
    if (line.size() < column - 1) line.resize(column - 1, ' ');
    line += text;
  }
  return line;
}

// "3, 5-9": step numbers in ranges.
std::string StepRanges(const std::vector<int>& steps) {
  // Each pass extends j over a run of consecutive numbers, then writes the run as one number or
  // "first-last". For example, {3, 5, 6, 7, 8, 9} gives "3", then j runs from index 1 to 5, giving
  // "3, 5-9". An empty list gives an empty text.
  std::string text;
  for (std::size_t i = 0; i < steps.size();) {
    std::size_t j = i;
    while (j + 1 < steps.size() && steps[j + 1] == steps[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(steps[i]);
    if (j > i) text += "-" + std::to_string(steps[j]);
    i = j + 1;
  }
  return text;
}

}  // namespace

// The first box that fails is returned, and setup is written only after every check passes, so a
// refused set-up leaves setup as it was. Only the step box of the chosen option is parsed. With
// the list option, neither step box is read.
std::optional<CableSetupBox> CollectCableSetup(const CableSetupTexts& texts, CableCalSetup& setup) {
  const bool linear = texts.stepOption == 0;
  const bool log = texts.stepOption == 1;
  struct Box {
    bool used;
    const std::string& text;
    CableSetupBox box;
    double value = 0;
  };
  // The order of this table is the order of checking and matches CableSetupBox. The value reads
  // below index it directly, from boxes[0] to boxes[5].
  Box boxes[] = {
      {true, texts.startFreq, CableSetupBox::StartFreq},
      {true, texts.stopFreq, CableSetupBox::StopFreq},
      {linear, texts.linearStep, CableSetupBox::LinearStep},
      {log, texts.logStep, CableSetupBox::LogStep},
      {true, texts.dwell, CableSetupBox::Dwell},
      {true, texts.level, CableSetupBox::Level},
  };
  for (Box& box : boxes) {
    if (!box.used) continue;
    const auto value = vbtext::ToNumber(box.text);
    // A text that is not a number, or one that gives infinity or NaN, sends the operator back to
    // that box.
    if (!value || !std::isfinite(*value)) return box.box;
    box.value = *value;
  }
  const double start = boxes[0].value;
  const double stop = boxes[1].value;
  const double linStep = boxes[2].value;
  const double logStep = boxes[3].value;
  const double dwell = boxes[4].value;
  const double level = boxes[5].value;
  if (!(start > 0)) return CableSetupBox::StartFreq;
  // Start and stop are compared in single precision, so a stop that rounds to the same float as
  // the start is refused. For example, start 100 and stop 100.000001 are refused.
  if (!(static_cast<float>(start) < static_cast<float>(stop))) return CableSetupBox::StopFreq;
  if (log) {
    const auto count = LogStepCount(start, stop, logStep);
    // The count comes from the same LogStepCount that BuildCableSteps uses, so an accepted
    // logarithmic step never yields an empty or overlong list there.
    if (!(logStep > 0) || !count || *count > kMaxFreqListEntries) return CableSetupBox::LogStep;
  }
  if (linear) {
    // The linear count is (stop - start) / step + 1. For example, 30 to 1000 MHz by 10 MHz gives
    // 98 steps, which must not exceed kMaxFreqListEntries.
    if (!(linStep > 0) || (stop - start) / linStep + 1 > kMaxFreqListEntries) {
      return CableSetupBox::LinearStep;
    }
  }
  // A dwell of 0 passes this check.
  if (dwell < 0 || dwell > kLongestDwellS) return CableSetupBox::Dwell;
  // The level is stored as a float, so its magnitude must stay within single-precision range.
  if (std::fabs(level) > 3.4e38) return CableSetupBox::Level;

  // Only the step size of the chosen kind is stored, and the other kind keeps its earlier value. A
  // step option other than 0, 1 or 2 leaves StepType unchanged.
  setup.StartFreq = start;
  setup.StopFreq = stop;
  if (linear) setup.LinStepMHz = linStep;
  if (log) setup.LogStepPct = logStep;
  setup.ListFile = texts.listFile;
  setup.Dwell = dwell;
  setup.SigGenLevel = static_cast<float>(level);
  if (log) {
    setup.StepType = 1;
  } else if (linear) {
    setup.StepType = 0;
  } else if (texts.stepOption == 2) {
    setup.StepType = 2;
  }
  return std::nullopt;
}

// A set-up that cannot give a list gives no steps instead of an error: a zero step, a count out of
// range, or an unknown step type. Each step starts with the generator level and no readings.
std::vector<CableStep> BuildCableSteps(const CableCalSetup& setup,
                                       const std::vector<double>& listFreqs) {
  std::vector<double> freqs;
  switch (setup.StepType) {
    case 0: {
      if (!(setup.LinStepMHz > 0)) break;
      // The count is rounded half to even, so a linear list may end beyond the stop. For example,
      // 30 to 35 MHz by 2 gives 3.5, rounded to 4, so the steps are 30, 32, 34 and 36. A count of
      // 2.5 would round down to 2.
      const double count = (setup.StopFreq - setup.StartFreq) / setup.LinStepMHz + 1;
      // A count below 0.5 (the stop well under the start) or above the longest list leaves the
      // list empty.
      if (!(count >= 0.5 && count <= kMaxFreqListEntries)) break;
      const std::int64_t n = vbtext::RoundHalfEven(count);
      for (std::int64_t k = 0; k < n; ++k) {
        freqs.push_back(setup.StartFreq + static_cast<double>(k) * setup.LinStepMHz);
      }
      break;
    }
    case 1: {
      const auto count = LogStepCount(setup.StartFreq, setup.StopFreq, setup.LogStepPct);
      if (!(setup.StartFreq > 0) || !count || *count > kMaxFreqListEntries) break;
      // The frequency is multiplied by the factor while it stays below the stop, then the stop
      // itself is added, so the last gap may be shorter. For example, 100 to 150 by 20 % gives
      // 100, 120, 144 and 150. A start at or above the stop gives the stop alone.
      for (double f = setup.StartFreq; f < setup.StopFreq; f *= 1 + setup.LogStepPct / 100) {
        freqs.push_back(f);
      }
      freqs.push_back(setup.StopFreq);
      break;
    }
    case 2:
      // Entries below the start are skipped, and the first entry above the stop ends the scan, so
      // any in-range entries after it are not taken.
      for (double f : listFreqs) {
        if (f < setup.StartFreq) continue;
        if (f > setup.StopFreq) break;
        freqs.push_back(f);
      }
      break;
    default: break;
  }
  std::vector<CableStep> steps;
  steps.reserve(freqs.size());
  for (double f : freqs) {
    CableStep step;
    step.freq = f;
    step.level = setup.SigGenLevel;
    steps.push_back(step);
  }
  return steps;
}

std::vector<std::string> LosFileLines(const std::string& path,
                                      const std::vector<CableStep>& steps) {
  // The header carries the path at column 35 and blank lines to fill in by hand. Each data row
  // uses the same columns as the header, 1, 15, 25 and 35, with comma-separated values.
  std::vector<std::string> lines = {
      Columns({{35, path}}),
      "",
      "Date:__________________________________________________",
      "",
      "Performed by:__________________________________________",
      "",
      "Device:________________________________________________",
      "",
      "Equipment Used:________________________________________",
      "",
      "",
      Columns({{1, "Frequency,"}, {15, "InsLoss,"}, {25, "Direct,"}, {35, "Insert"}}),
  };
  for (const CableStep& step : steps) {
    lines.push_back(Columns({{1, vbtext::Format(step.freq, "####0.000###") + ", "},
                             {15, vbtext::Format(step.loss, "##0.0#") + ", "},
                             {25, vbtext::Format(step.direct, "##0.0#") + ", "},
                             {35, vbtext::Format(step.insert, "##0.0#")}}));
  }
  return lines;
}

// inst_ refers into the env_ member, so env_ must be declared, and therefore initialised, before
// inst_.
CableCal::CableCal(RunEnvironment env) : env_(std::move(env)), inst_(env_.instruments) {}

// A file that cannot be read, or that holds no frequency, returns 0 and leaves both listFreqs_ and
// the set-up untouched.
int CableCal::LoadCableList(const std::string& file) {
  FreqList list;
  if (FileTolist(env_.host, file, list) <= 0 || list.empty()) return 0;
  listFreqs_ = list;
  if (setup_.StartFreq == 0) setup_.StartFreq = list.front();
  if (setup_.StopFreq == 0) setup_.StopFreq = list.back();
  return 1;
}

// steps_ is cleared first, so any failure leaves no steps. A list set-up re-reads its file on
// every build.
int CableCal::BuildCableSteps() {
  steps_.clear();
  if (setup_.StepType == 2) {
    if (setup_.ListFile.empty()) {
      env_.host.MsgBox("Need filename, please pick frequency list file");
      return 0;
    }
    if (LoadCableList(setup_.ListFile) == 0) return 0;
  }
  steps_ = brimtal::BuildCableSteps(setup_, listFreqs_);
  return static_cast<int>(steps_.size());
}

// A positive dwell under 1 ms is raised to 1 ms, so 0.0002 s becomes 0.001 s, while 0 stays 0.
double CableCal::DwellSeconds() const {
  return setup_.Dwell > 0 && setup_.Dwell < kShortestDwellS ? kShortestDwellS : setup_.Dwell;
}

// The estimate uses the set-up's dwell as entered, not the clamped one, plus the meter's settling
// time per step. For example, 2 s of dwell, 0.5 s of settling and 120 steps give 2.5 × 120 / 60 =
// 5 minutes.
double CableCal::EstMinutes() const {
  return (setup_.Dwell + inst_.MeterSettlingTime()) * static_cast<double>(steps_.size()) / 60;
}

bool CableCal::PrepareCableRun(CableRunDisplay& display) {
  if (BuildCableSteps() == 0) return false;
  display.ShowRunSetup(setup_.StartFreq, setup_.StopFreq, setup_.Dwell,
                       static_cast<int>(steps_.size()), EstMinutes());
  return true;
}

// Instruments are brought up in this order: bus, generator, meter. Only a meter failure has an
// instrument to undo, because the generator is already initialised by then.
bool CableCal::Initialise() {
  BusyPointer busy(env_.host);
  // RF has not been switched on yet: the drivers' messages that say what failed come first.
  const auto tell = [this](const char* message) {
    ShowHeldMessages(env_);
    env_.host.MsgBox(message, MsgButtons::OK, MsgIcon::Critical);
    return false;
  };
  if (!inst_.GpibSendIfc()) return tell("Error initializing GPIB");
  if (!inst_.SigGenInit(0, -60)) return tell("Error initializing signal generator");
  if (!inst_.MeterInit()) {
    tell("Error initializing meter");
    inst_.SigGenShutdown();
    return false;
  }
  return true;
}

RunOutcome CableCal::RunDirect(CableRunDisplay& display) {
  return Sweep(display, false);
}

RunOutcome CableCal::RunInsert(CableRunDisplay& display) {
  // Every step must hold a direct reading, because the insert run computes each loss from it.
  for (const CableStep& step : steps_) {
    if (!(step.direct > -998)) {
      env_.host.MsgBox("You must take direct readings first");
      return RunOutcome::Failed;
    }
  }
  // The loop above passes on an empty list, so emptiness is checked separately.
  if (steps_.empty()) {
    env_.host.MsgBox("You must take direct readings first");
    return RunOutcome::Failed;
  }
  return Sweep(display, true);
}

// A second run cannot start while one is active. The halt flag is cleared so that a halt left over
// from an earlier run does not stop this one.
RunOutcome CableCal::Sweep(CableRunDisplay& display, bool insert) {
  if (env_.runActive || steps_.empty()) return RunOutcome::Failed;
  env_.haltFlag = false;
  env_.runActive = true;
  // The drivers' messages wait for RF off.
  RunMessageHold hold(env_);
  display.RunStateChanged(true);
  inst_.AnnounceSetup(insert ? bus::BenchSetup::CableInserted : bus::BenchSetup::Direct);
  if (!Initialise()) {
    env_.runActive = false;
    display.RunStateChanged(false);
    return RunOutcome::Failed;
  }
  // A new run measures every step anew: nothing of an earlier run is mixed into its results.
  for (CableStep& step : steps_) {
    // A direct run resets the level and the direct reading. An insert run keeps the direct
    // readings, which its losses need, and clears only the insert readings and losses.
    if (!insert) {
      step.level = setup_.SigGenLevel;
      step.direct = kCableNoValue;
    }
    step.insert = kCableNoValue;
    step.loss = kCableNoValue;
  }
  const int n = static_cast<int>(steps_.size());
  // The range shown is taken from the steps themselves, which may differ from the set-up's start
  // and stop, for example when a linear list ends past the stop.
  display.ShowRunSetup(steps_.front().freq, steps_.back().freq, setup_.Dwell, n, EstMinutes());
  display.ClearSteps();
  const std::int64_t startMs = env_.clock.TickMs();
  RunOutcome outcome = RunOutcome::Complete;
  int measured = 0;
  for (int k = 1; k <= n; ++k) {
    CableStep& step = steps_[static_cast<std::size_t>(k - 1)];
    if (!inst_.SigGenSetFreqLevel(step.freq, step.level)) {
      outcome = RunOutcome::Failed;
      break;
    }
    // A halt pressed meanwhile is seen before RF goes on.
    if (env_.haltFlag) {
      outcome = RunOutcome::Halted;
      break;
    }
    // A failure here breaks without a message of its own, leaving the explanation to the drivers'
    // held messages.
    if (!inst_.SigGenRfOn() || !inst_.MeterSetFreq(step.freq) || !inst_.MeterTrigger()) {
      outcome = RunOutcome::Failed;
      break;
    }
    env_.delay.StartDwell(DwellSeconds());
    // A false return from the dwell wait counts as a halt.
    if (!env_.delay.WaitDwell(true, &display)) {
      outcome = RunOutcome::Halted;
      break;
    }
    const double reading = inst_.MeterRead(kMeterAutorange, -1);
    // RF is switched off before the message box, so the box never waits with RF on.
    if (!IsValidReading(reading) || reading < -998) {
      RunRfOff(env_);
      env_.host.MsgBox("Run halted due to errors", MsgButtons::OK, MsgIcon::Exclamation);
      outcome = RunOutcome::Failed;
      break;
    }
    if (insert) {
      step.insert = reading;
      // For example, direct 80.0 dBuV and insert 77.5 dBuV give a loss of 2.5 dB.
      step.loss = step.direct - step.insert;
    } else {
      step.direct = reading;
    }
    measured = k;
    display.CurrentStepNumber(k, n);
    display.ShowElapsed(static_cast<double>(env_.clock.TickMs() - startMs) / 60000.0);
    display.ShowCableStep(step, reading);
    // A halt seen after the last step is ignored, so the run still counts as complete.
    if (env_.haltFlag && k < n) {
      outcome = RunOutcome::Halted;
      break;
    }
  }
  // The alarm sounds only when every step was measured.
  if (outcome == RunOutcome::Complete) env_.speaker.Alarm(1000, 2000);
  display.RunStateChanged(false);
  {
    // The busy pointer covers only the shutdown. The held messages are shown after RF is off.
    BusyPointer busy(env_.host);
    RunRfOff(env_);
    inst_.SigGenShutdown();
    inst_.MeterShutdown();
  }
  ShowHeldMessages(env_);
  // A direct run keeps exactly the steps it measured; with none measured the list stays for
  // another try.
  if (!insert && measured > 0 && measured < n) steps_.resize(static_cast<std::size_t>(measured));
  env_.runActive = false;
  return outcome;
}

// Step numbers come out ascending and counted from 1, which is the order StepRanges needs to form
// its ranges.
std::vector<int> CableCal::MissingSteps() const {
  std::vector<int> missing;
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    if (!steps_[i].Measured()) missing.push_back(static_cast<int>(i + 1));
  }
  return missing;
}

bool CableCal::SaveFile() {
  const std::vector<int> missing = MissingSteps();
  // The list of missing steps is added only when some steps, but not all of them, lack a reading.
  // For example, with 10 steps the message may end in "3, 5-9".
  if (steps_.empty() || !missing.empty()) {
    std::string text = "Need to run Direct and Insert before file can be saved";
    if (!missing.empty() && missing.size() < steps_.size()) {
      text += "\r\nSteps without both readings: " + StepRanges(missing);
    }
    env_.host.MsgBox(text);
    return false;
  }
  const std::string path =
      PickFile(env_.host, true, "InsLoss (*.los)|*.los|Text File (*.txt)|*.txt|All Files (*.*)|*.*",
               "Select Filname", "*.los",
               env_.folderOf ? env_.folderOf(SettingsDirectory::InsertionLoss) : std::string());
  // A cancelled dialog writes nothing and returns false.
  if (path.empty()) return false;
  return WriteLosFile(path);
}

bool CableCal::WriteLosFile(const std::string& path) {
  FileError error;
  // A failed write is reported with this routine's label and the target path.
  if (!WriteTextLines(path, LosFileLines(path, steps_), error)) {
    ShowFileError(env_.host, error, "RunCblCal.SaveFile", path);
    return false;
  }
  return true;
}

}  // namespace brimtal
