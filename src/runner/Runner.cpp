// The runs of the command-line program.
#include "runner/Runner.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "calibration/CableCal.h"
#include "calibration/CalInfo.h"
#include "calibration/CalRun.h"
#include "calibration/clsCalFile.h"
#include "equipment/EquipmentLoader.h"
#include "factors/Conversions.h"
#include "report/CalReport.h"
#include "report/TestReport.h"
#include "runner/TerminalHost.h"
#include "shell/Brimtal.h"
#include "shell/Clock.h"
#include "shell/VbText.h"
#include "testing/TestRun.h"

namespace brimtal {

namespace {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          // Only bytes 0x00 to 0x1f get here, so the output is always six characters and fits in
          // the eight-byte buffer with its terminator.
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// An empty outcome means the run never started because loading or preparing failed. The return
// after the switch covers any value that is not one of the three named outcomes.
const char* OutcomeName(std::optional<RunOutcome> outcome) {
  if (!outcome) return "not started";
  switch (*outcome) {
    case RunOutcome::Complete: return "complete";
    case RunOutcome::Halted: return "halted";
    case RunOutcome::Failed: return "failed";
  }
  return "failed";
}

// Turns milliseconds into minutes with one decimal; for example, 90000 ms gives "1.5 min".
std::string Minutes(double ms) {
  return vbtext::Format(ms / 60000.0, "0.0") + " min";
}

// The progress of a calibration on the terminal.
class TerminalCalDisplay final : public CalRunDisplay {
 public:
  TerminalCalDisplay(TerminalHost& host, Clock& clock) : host_(host), clock_(clock) {}
  // Only the frequency, the generator level and the step numbers are used. Every other report from
  // the run is ignored.
  void Countdown(double) override {}
  // The frequency and level are cached here and printed with the next step-number report.
  void ShowFrequency(double mhz) override { mhz_ = mhz; }
  void ShowSigGenLevel(float dbm) override { level_ = dbm; }
  void ShowMeterLevel(float) override {}
  void ShowTestLevel(float) override {}
  void ShowCableLoss(float) override {}
  void ShowFwdPower(double) override {}
  // Step 0 only records the start time. Each later step prints one line. The remaining time is
  // projected from the average time per step so far: three of ten steps done in 60000 ms gives
  // 20000 ms per step × 7 = 140000 ms, printed as "2.3 min". If step 0 is never reported, startMs_
  // stays 0 and the elapsed time is the raw clock tick.
  void CurrentStepNumber(int step, int steps) override {
    if (step == 0) {
      startMs_ = clock_.TickMs();
      return;
    }
    const double elapsed = static_cast<double>(clock_.TickMs() - startMs_);
    const double remaining = elapsed / step * (steps - step);
    host_.Progress("step " + std::to_string(step) + "/" + std::to_string(steps) + "  " +
                   vbtext::Format(mhz_, "0.000###") + " MHz  generator " +
                   vbtext::Format(level_, "0.00") + " dBm  elapsed " + Minutes(elapsed) +
                   "  remaining " + Minutes(remaining));
  }
  void ShowElapsed(double) override {}
  void RowsChanged(const std::vector<CalPoint>&) override {}
  void RunStateChanged(bool) override {}

 private:
  TerminalHost& host_;
  Clock& clock_;
  double mhz_ = 0;
  float level_ = 0;
  // The clock tick at step 0; elapsed and remaining times are measured from it.
  std::int64_t startMs_ = 0;
};

// Prints one line for each cable measurement. The step counter comes from the last
// CurrentStepNumber call, so it shows whatever the run reported before the measurement.
class TerminalCableDisplay final : public CableRunDisplay {
 public:
  explicit TerminalCableDisplay(TerminalHost& host) : host_(host) {}
  void Countdown(double) override {}
  void ShowRunSetup(double, double, double, int, double) override {}
  void ClearSteps() override {}
  void ShowCableStep(const CableStep& step, double measurement) override {
    host_.Progress("step " + std::to_string(step_) + "/" + std::to_string(steps_) + "  " +
                   vbtext::Format(step.freq, "0.000###") + " MHz  meter " +
                   vbtext::Format(measurement, "0.00") + " dBuV");
  }
  // This only stores the counters; the line is printed by ShowCableStep.
  void CurrentStepNumber(int step, int steps) override {
    step_ = step;
    steps_ = steps;
  }
  void ShowElapsed(double) override {}
  void RunStateChanged(bool) override {}

 private:
  TerminalHost& host_;
  int step_ = 0;
  int steps_ = 0;
};

// The progress of a test on the terminal.
class TerminalTestDisplay final : public TestRunDisplay {
 public:
  // Prints a line only when the run reports its times. The step counter and present step shown are
  // the ones stored by the two calls before it.
  TerminalTestDisplay(TerminalHost& host) : host_(host) {}
  void Countdown(double) override {}
  void ShowStatus(const std::string&) override {}
  void CurrentStepNumber(int step, int steps) override {
    step_ = step;
    steps_ = steps;
  }
  // The stored step supplies the frequency and, when present, the generator level; a missing level
  // prints as "-".
  void ShowPresentStep(const PresentStep& present) override { present_ = present; }
  void RowsChanged(const RunData&, int) override {}
  void ShowTimes(double elapsedMinutes, double remainingMinutes) override {
    host_.Progress("step " + std::to_string(step_) + "/" + std::to_string(steps_) + "  " +
                   vbtext::Format(present_.FreqMhz, "0.000###") + " MHz  generator " +
                   (present_.SigGenDbm ? vbtext::Format(*present_.SigGenDbm, "0.00") + " dBm"
                                       : std::string("-")) +
                   "  elapsed " + vbtext::Format(elapsedMinutes, "0.0") + " min  remaining " +
                   vbtext::Format(remainingMinutes, "0.0") + " min");
  }
  void RunStateChanged(TestRunState) override {}
  void ShowManual(const ManualState&) override {}

 private:
  TerminalHost& host_;
  int step_ = 0;
  int steps_ = 0;
  PresentStep present_;
};

// Treats a non-finite value, or any value below -998, as no calibration value. For example, -999
// gives none and -998 is kept.
std::optional<float> CalValue(float value) {
  if (!std::isfinite(value) || value < -998) return std::nullopt;
  return value;
}

}  // namespace

// Writes the summary as a single-line JSON object with its keys in a fixed order. "completed" is
// true only for a Complete outcome. The margin keys appear only when a worst margin was found, the
// number unquoted with two decimals. "message" appears only when it is non-empty.
std::string SummaryJson(const RunSummary& s) {
  std::string json = "{";
  json += "\"command\":" + JsonString(s.command);
  json += ",\"outcome\":" + JsonString(OutcomeName(s.outcome));
  json += ",\"completed\":" + std::string(s.outcome == RunOutcome::Complete ? "true" : "false");
  json += ",\"exitCode\":" + std::to_string(s.exitCode);
  json += ",\"steps\":" + std::to_string(s.steps);
  json += ",\"recorded\":" + std::to_string(s.recorded);
  json += ",\"files\":[";
  for (std::size_t i = 0; i < s.files.size(); ++i) {
    json += (i > 0 ? "," : "") + JsonString(s.files[i]);
  }
  json += "]";
  if (s.worstMarginDb) {
    json += ",\"worstMarginDb\":" + vbtext::Format(*s.worstMarginDb, "0.00");
    json += ",\"worstMarginOf\":" + JsonString(s.worstMarginOf);
  }
  if (!s.message.empty()) json += ",\"message\":" + JsonString(s.message);
  return json + "}";
}

// The checks have a priority. No outcome means bad input. A question nobody answered gives the
// no-operator code even when the run completed, and an interrupt outranks the run's own outcome.
// Only after these is the outcome mapped.
int ExitCodeOf(std::optional<RunOutcome> outcome, const TerminalHost& host) {
  if (!outcome) return kExitBadInput;
  if (!host.Unanswered().empty()) return kExitNoOperator;
  if (host.Interrupted()) return kExitHalted;
  switch (*outcome) {
    case RunOutcome::Complete: return kExitComplete;
    case RunOutcome::Halted: return kExitHalted;
    case RunOutcome::Failed: return kExitFailed;
  }
  return kExitFailed;
}

// The loader signals success only by returning exactly 1. The reason is told to the operator here,
// and callers put their own message in the summary.
bool LoadRunnerEquipment(Brimtal& context, TerminalHost& host, const std::string& path) {
  EquipmentLoader loader(context.host, context.equip, context.sigGen, context.meter, context.pm,
                         *context.bus);
  if (loader.LoadEquipment(path) != 1) {
    host.Say("Cannot use the equipment file " + path);
    return false;
  }
  return true;
}

// Loads the set-up, loads the equipment, prepares and runs the calibration, summarises the rows,
// then saves and reports. Each early return leaves the outcome empty.
RunSummary RunCalibrate(Brimtal& context, TerminalHost& host, const CalibrateArgs& args,
                        const ReportWriter& writeReport) {
  RunSummary summary;
  summary.command = "calibrate";
  if (context.calSetup.LoadDef(args.setupFile) != 1) {
    summary.message = "Cannot read the calibration set-up " + args.setupFile;
    host.Say(summary.message);
    return summary;
  }
  if (!LoadRunnerEquipment(context, host, args.equipmentFile)) {
    summary.message = "Cannot use the equipment file " + args.equipmentFile;
    return summary;
  }
  DriverInstruments instruments(context.gpib, context.sigGen, context.pm, context.meter,
                                context.ifi);
  TerminalCalDisplay display(host, context.clock);
  const CalSetupRecord setup = context.calSetup.Record();
  CalRun run(ContextRunEnvironment(context, instruments), setup, display);
  if (!run.Prepare()) {
    summary.message = "The calibration set-up cannot be run (see above)";
    return summary;
  }
  summary.steps = static_cast<int>(run.Frequencies().size());
  // The runner saves by itself, to the file the command line names.
  host.SetPolicy([](const std::string& text, MsgButtons) -> std::optional<MsgAnswer> {
    if (text.find("Would you like to save the calibration data?") != std::string::npos) {
      return MsgAnswer::No;
    }
    return std::nullopt;
  });
  host.Say("Calibrating " + setup.SetupDescription + ": " + std::to_string(summary.steps) +
           " frequencies");
  const RunOutcome outcome = run.Run();
  host.SetPolicy(nullptr);
  summary.outcome = outcome;
  summary.exitCode = ExitCodeOf(outcome, host);
  summary.recorded = static_cast<int>(run.Rows().size());
  // The message follows the same priority as ExitCodeOf: unanswered question, then interrupt, then
  // a run that did not complete.
  if (!host.Unanswered().empty()) {
    summary.message = "Nobody could answer: " + host.Unanswered();
  } else if (host.Interrupted()) {
    summary.message = "Interrupted";
  } else if (outcome != RunOutcome::Complete) {
    // A stop frequency is named only when StoppedAt is positive.
    summary.message = run.StoppedAt() > 0
                          ? "Stopped at " + vbtext::GeneralText(run.StoppedAt()) + " MHz"
                          : "Stopped";
  }
  // The headroom is measured against the lower of the set-up's maximum and the generator's
  // maximum. With 10 and 13 dBm the limit is 10, so a row at 7.5 dBm leaves 2.5 dB. The worst
  // margin is the smallest over all rows and goes negative if a row passed the limit.
  const float maxLevel = std::min(setup.MaxLevel, instruments.SigGenMaxLevel());
  for (const CalPoint& row : run.Rows()) {
    const double margin = maxLevel - row.S;
    if (!summary.worstMarginDb || margin < *summary.worstMarginDb) summary.worstMarginDb = margin;
  }
  if (summary.worstMarginDb) summary.worstMarginOf = "generator level below its highest level";

  // At least two rows are needed to save. With fewer, no file is listed and the report says "(not
  // saved)". The first file is the calibration itself and the second its info file, an order
  // RunDemo depends on.
  if (run.Rows().size() >= 2) {
    if (run.SaveCal(args.outFile)) {
      summary.files.push_back(run.SavedPath());
      summary.files.push_back(CalInfoPathOf(run.SavedPath()));
    } else {
      summary.message = "The calibration could not be saved to " + args.outFile;
      // A failed save turns only a Complete exit code into Failed; a worse code is kept.
      if (summary.exitCode == kExitComplete) summary.exitCode = kExitFailed;
    }
  }
  if (!args.reportFile.empty() && writeReport) {
    CalReportInput input;
    input.setup = setup;
    input.setupFile = args.setupFile;
    input.equipmentFile = args.equipmentFile;
    input.calFile = summary.files.empty() ? std::string("(not saved)") : summary.files.front();
    input.rows = run.Rows();
    input.frequencies = summary.steps;
    input.simulated = context.bus->IsSimulated();
    std::string error;
    if (writeReport(CalibrationReport(input), args.reportFile, error)) {
      summary.files.push_back(args.reportFile);
    } else {
      host.Say(error);
      if (summary.exitCode == kExitComplete) summary.exitCode = kExitFailed;
    }
  }
  host.Say(std::string("Calibration ") + OutcomeName(outcome) + ": " +
           std::to_string(summary.recorded) + " of " + std::to_string(summary.steps) +
           " frequencies" + (summary.message.empty() ? "" : " (" + summary.message + ")"));
  return summary;
}

RunSummary RunCable(Brimtal& context, TerminalHost& host, const CableArgs& args) {
  RunSummary summary;
  summary.command = "cable";
  if (!LoadRunnerEquipment(context, host, args.equipmentFile)) {
    summary.message = "Cannot use the equipment file " + args.equipmentFile;
    return summary;
  }
  DriverInstruments instruments(context.gpib, context.sigGen, context.pm, context.meter,
                                context.ifi);
  CableCal cal(ContextRunEnvironment(context, instruments));
  CableCalSetup& setup = cal.Setup();
  setup.StartFreq = args.startMhz;
  setup.StopFreq = args.stopMhz;
  // A list file selects type 2, a positive linear step selects 0, and anything else selects 1. For
  // example, no list and a linear step of 0 give 1.
  setup.StepType = !args.listFile.empty() ? 2 : args.linStepMhz > 0 ? 0 : 1;
  setup.LinStepMHz = args.linStepMhz;
  setup.LogStepPct = args.logStepPct;
  setup.ListFile = args.listFile;
  setup.Dwell = args.dwellS;
  setup.SigGenLevel = args.levelDbm;
  // The same checks as the set-up window.
  const CableSetupTexts texts{vbtext::GeneralText(args.startMhz),
                              vbtext::GeneralText(args.stopMhz),
                              vbtext::GeneralText(args.linStepMhz),
                              vbtext::GeneralText(args.logStepPct),
                              vbtext::GeneralText(args.dwellS),
                              vbtext::GeneralText(args.levelDbm),
                              setup.StepType,
                              args.listFile};
  // List-file runs skip the check. The check works on a copy, so it cannot change the set-up being
  // run, and a true result is treated as a rejection.
  if (setup.StepType != 2) {
    CableCalSetup checked = setup;
    if (CollectCableSetup(texts, checked)) {
      summary.message = "The frequency range, step, dwell or level is out of range";
      host.Say(summary.message);
      return summary;
    }
  }
  TerminalCableDisplay display(host);
  // A false result is reported as having no frequency to measure, and the run stops before any
  // measurement.
  if (!cal.PrepareCableRun(display)) {
    summary.message = "No frequency to measure";
    host.Say(summary.message);
    return summary;
  }
  summary.steps = static_cast<int>(cal.Steps().size());
  host.Say("Direct readings: connect the generator straight to the meter.");
  RunOutcome outcome = cal.RunDirect(display);
  // The cable run happens only after a complete direct run. Any answer other than OK halts without
  // measuring through the cable.
  if (outcome == RunOutcome::Complete) {
    // The operator inserts the cable between the two runs.
    const MsgAnswer answer =
        host.MsgBox("Insert the cable between the generator and the meter, then continue.",
                    MsgButtons::OKCancel, MsgIcon::Information, "Insertion Loss");
    if (answer != MsgAnswer::OK) {
      outcome = RunOutcome::Halted;
    } else {
      outcome = cal.RunInsert(display);
    }
  }
  summary.outcome = outcome;
  summary.exitCode = ExitCodeOf(outcome, host);
  // A step counts as recorded unless the cable calibration lists it as missing.
  summary.recorded =
      static_cast<int>(cal.Steps().size()) - static_cast<int>(cal.MissingSteps().size());
  // The loss file is written only when there is at least one step and none is missing. A failed
  // write downgrades only a Complete exit code and sets no message.
  if (cal.MissingSteps().empty() && !cal.Steps().empty()) {
    if (cal.WriteLosFile(args.outFile)) {
      summary.files.push_back(args.outFile);
    } else if (summary.exitCode == kExitComplete) {
      summary.exitCode = kExitFailed;
    }
  } else {
    // An unanswered question is named in place of the missing-readings message.
    summary.message = host.Unanswered().empty() ? "Not every step has both readings: nothing saved"
                                                : "Nobody could answer: " + host.Unanswered();
  }
  host.Say(std::string("Insertion loss ") + OutcomeName(outcome) + ": " +
           std::to_string(summary.recorded) + " of " + std::to_string(summary.steps) + " steps" +
           (summary.message.empty() ? "" : " (" + summary.message + ")"));
  return summary;
}

// Loads the definition and its calibration, then the optional uncertainty budget and the
// equipment, before preparing and running. Afterwards it saves the run rows and builds the report
// input from the calibration file.
RunSummary RunTest(Brimtal& context, TerminalHost& host, const TestArgs& args,
                   const ReportWriter& writeReport) {
  RunSummary summary;
  summary.command = "test";
  TestDefinition def;
  if (!context.testSetup.LoadDef(args.testFile, def)) {
    summary.message = "Cannot read the test definition " + args.testFile;
    host.Say(summary.message);
    return summary;
  }
  // The set-up object is given this definition, so it holds the definition this run uses.
  context.testSetup.Record() = def;
  if (context.calInfo.LoadDef(def.CalInfoFile) != 1) {
    summary.message = "Cannot read the calibration " + def.CalInfoFile;
    host.Say(summary.message);
    return summary;
  }
  std::optional<UncertaintyBudget> budget;
  if (!args.uncertaintyFile.empty()) {
    std::string error;
    // The budget is read only when a file is named. When a file is named and cannot be read, the
    // test stops before any equipment is loaded.
    budget = ReadUncertaintyBudget(args.uncertaintyFile, error);
    if (!budget) {
      summary.message = "Cannot use the uncertainty budget: " + error;
      host.Say(summary.message);
      return summary;
    }
  }
  if (!LoadRunnerEquipment(context, host, args.equipmentFile)) {
    summary.message = "Cannot use the equipment file " + args.equipmentFile;
    return summary;
  }
  DriverInstruments instruments(context.gpib, context.sigGen, context.pm, context.meter,
                                context.ifi);
  TerminalTestDisplay display(host);
  const std::string sheet = context.testSetup.StringPrintTestSetup(context.calInfo.Record());
  TestRun run(ContextRunEnvironment(context, instruments), def, display, sheet);
  if (!run.Prepare()) {
    summary.message = "The test definition cannot be run (see above)";
    return summary;
  }
  summary.steps = static_cast<int>(run.Table().size());
  // The runner saves by itself, to the file the command line names.
  host.SetPolicy([](const std::string& text, MsgButtons buttons) -> std::optional<MsgAnswer> {
    if (buttons == MsgButtons::YesNo && text.find("save") != std::string::npos) {
      return MsgAnswer::No;
    }
    return std::nullopt;
  });
  host.Say("Testing " + args.testFile + ": " + std::to_string(summary.steps) + " frequencies");
  const RunOutcome outcome = run.RunCdiTest();
  host.SetPolicy(nullptr);
  summary.outcome = outcome;
  summary.exitCode = ExitCodeOf(outcome, host);
  // Threshold rows are not counted as recorded frequencies.
  for (const RunRow& row : run.Rows()) summary.recorded += row.Threshold ? 0 : 1;
  if (!host.Unanswered().empty()) {
    summary.message = "Nobody could answer: " + host.Unanswered();
  } else if (host.Interrupted()) {
    summary.message = "Interrupted";
  } else if (outcome != RunOutcome::Complete) {
    summary.message = "Stopped";
  }
  if (!run.Rows().empty()) {
    FileError error;
    // The run file is written only when there are rows. Its path becomes the report's run file;
    // with no rows, or a failed write, the report gets an empty run file name.
    if (WriteRunFile(args.outFile, run.Rows(), RunFileForm::Full, error)) {
      summary.files.push_back(args.outFile);
    } else {
      host.Say("The run data could not be saved to " + args.outFile + ": " + error.description);
      if (summary.exitCode == kExitComplete) summary.exitCode = kExitFailed;
    }
  }

  // The calibration at each step, as the run used it.
  TestReportInput input;
  input.definition = def;
  input.testFile = args.testFile;
  input.equipmentFile = args.equipmentFile;
  input.calibrationFile = def.CalInfoFile;
  input.runFile = summary.files.empty() ? std::string() : summary.files.front();
  input.parametersSheet = sheet;
  // Removes every carriage return from the sheet, so CRLF line ends become LF. After each erase
  // the search restarts at the same index, because the next character has shifted into it.
  for (std::size_t at = input.parametersSheet.find('\r'); at != std::string::npos;
       at = input.parametersSheet.find('\r', at)) {
    input.parametersSheet.erase(at, 1);
  }
  input.rows = run.Rows();
  input.steps = summary.steps;
  input.outcome = outcome;
  input.simulated = context.bus->IsSimulated();
  input.uncertainty = budget;
  input.uncertaintyFile = args.uncertaintyFile;
  // The calibration is read again for the report. If it cannot be read, every calibration value is
  // absent, but one entry per non-threshold row is still pushed, so the vectors stay aligned with
  // those rows.
  clsCalFile cal(context.host);
  const bool calRead = cal.LoadFile(def.CalInfoFile);
  const float levelAdj = LevelAdjustmentDb(def);
  const bool limiting = def.UseMonitorProbe && def.LimitCurrent;
  for (const RunRow& row : run.Rows()) {
    if (row.Threshold) continue;
    const auto sg = calRead ? CalValue(cal.GetSigGen(row.Freq)) : std::nullopt;
    const auto level = calRead ? CalValue(cal.GetTestLevel(row.Freq)) : std::nullopt;
    const auto fwd = calRead ? CalValue(cal.GetFwdPwr(row.Freq)) : std::nullopt;
    // The level adjustment is added to the generator and test levels, and the power adjustment to
    // the forward power. A value that CalValue rejected stays absent.
    input.calSigGen.push_back(sg ? std::optional<float>(*sg + levelAdj) : std::nullopt);
    input.calTestLevel.push_back(level ? std::optional<float>(*level + levelAdj) : std::nullopt);
    input.calFwdPower.push_back(fwd ? std::optional<float>(*fwd + PowerAdjustmentDb(def))
                                    : std::nullopt);
    // A current limit is given only when both the monitor probe and current limiting are on and a
    // test level exists. It is computed from the unadjusted level.
    input.currentLimit.push_back(
        limiting && level ? std::optional<float>(CurrentLimitDbua(def, *level)) : std::nullopt);
  }
  if (const auto worst = WorstCurrentMargin(input)) {
    // The sign is inverted, so a worstDb of 3.2 appears in the summary as -3.20.
    summary.worstMarginDb = -worst->worstDb;
    summary.worstMarginOf = "induced current below its limit";
  }
  if (!args.reportFile.empty() && writeReport) {
    std::string error;
    if (writeReport(TestRunReport(input), args.reportFile, error)) {
      summary.files.push_back(args.reportFile);
    } else {
      host.Say(error);
      if (summary.exitCode == kExitComplete) summary.exitCode = kExitFailed;
    }
  }
  host.Say(std::string("Test ") + OutcomeName(outcome) + ": " + std::to_string(summary.recorded) +
           " of " + std::to_string(summary.steps) + " frequencies" +
           (summary.message.empty() ? "" : " (" + summary.message + ")"));
  return summary;
}

// Calibrates and then tests with the example files on the simulated bench, writing every output
// into the given folder. The error_code overloads report failures in ec instead of throwing.
RunSummary RunDemo(Brimtal& context, TerminalHost& host, const DemoArgs& args,
                   const ReportWriter& writeReport) {
  namespace fs = std::filesystem;
  RunSummary summary;
  summary.command = "demo";
  std::error_code ec;
  fs::create_directories(args.folder, ec);
  const fs::path folder = fs::absolute(args.folder, ec);
  const fs::path examples = args.examplesDir;
  const std::string equipment = (examples / "bench.eqp").string();
  host.Say("Demo on the simulated bench: every file goes to " + folder.string());

  CalibrateArgs cal;
  cal.setupFile = (examples / "iec61000-4-6-cdn.csu").string();
  cal.equipmentFile = equipment;
  cal.outFile = (folder / "cdn-calibration.cal").string();
  cal.reportFile = (folder / "cdn-calibration.pdf").string();
  RunSummary calibration = RunCalibrate(context, host, cal, writeReport);
  summary.files = calibration.files;
  // A calibration that does not complete ends the demo, returning the calibration's own summary
  // relabelled as "demo".
  if (calibration.exitCode != kExitComplete) {
    calibration.command = "demo";
    return calibration;
  }

  // The example test, played back against the calibration just made.
  TestDefinition def;
  const std::string exampleTest = (examples / "iec61000-4-6-level3.tst").string();
  if (!context.testSetup.LoadDef(exampleTest, def)) {
    summary.message = "Cannot read the example test definition " + exampleTest;
    host.Say(summary.message);
    return summary;
  }
  // The first calibration file is the saved calibration, so this points the copied test at the
  // info file of the calibration just made.
  def.CalInfoFile = CalInfoPathOf(calibration.files.front());
  const std::string testFile = (folder / "iec61000-4-6-level3.tst").string();
  // The test is run from this saved copy, not from the examples folder, so it uses the new
  // calibration.
  if (!context.testSetup.SaveDef(testFile, def)) {
    summary.message = "Cannot write " + testFile;
    return summary;
  }
  TestArgs test;
  test.testFile = testFile;
  test.equipmentFile = equipment;
  test.outFile = (folder / "iec61000-4-6-level3.run").string();
  test.reportFile = (folder / "iec61000-4-6-level3.pdf").string();
  test.uncertaintyFile = (examples / "bench-uncertainty.unc").string();
  RunSummary run = RunTest(context, host, test, writeReport);
  run.command = "demo";
  // The files are listed in order: calibration files first, then the copied test definition, then
  // the test's own run and report files.
  run.files.insert(run.files.begin(), summary.files.begin(), summary.files.end());
  run.files.insert(run.files.begin() + static_cast<long>(summary.files.size()), testFile);
  return run;
}

}  // namespace brimtal
