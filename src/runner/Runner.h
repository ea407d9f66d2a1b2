// The runs of the command-line program: each loads its files, runs on the program's own
// engines and drivers, saves what it measured and says how it ended, as text, as a summary and
// as an exit status.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calibration/RunEnvironment.h"
#include "report/Report.h"

namespace brimtal {

struct Brimtal;
class TerminalHost;

// Exit statuses: 0 only for a complete run.
inline constexpr int kExitComplete = 0;
inline constexpr int kExitHalted = 1;      // Ctrl-C, or halted at a prompt
inline constexpr int kExitFailed = 2;      // an instrument, a reading, a limit stopped the run
inline constexpr int kExitBadInput = 3;    // bad arguments, unreadable or bad files
inline constexpr int kExitNoOperator = 4;  // a question came that nobody could answer

struct RunSummary {
  std::string command;
  std::optional<RunOutcome> outcome;  // nothing when the run never started
  int exitCode = kExitBadInput;
  int steps = 0;     // frequencies the run was to visit
  int recorded = 0;  // rows measured
  std::vector<std::string> files;
  // The smallest margin of the run and what it is ("generator level below its maximum", ...).
  std::optional<double> worstMarginDb;
  std::string worstMarginOf;
  std::string message;  // the reason when it did not complete
};

// The summary as one JSON object.
std::string SummaryJson(const RunSummary& summary);

// Writes a report as a PDF (the window side provides it).
using ReportWriter =
    std::function<bool(const ReportDocument& report, const std::string& path, std::string& error)>;

struct CalibrateArgs {
  std::string setupFile;
  std::string equipmentFile;
  std::string outFile;     // the .cal (its .bminfo beside it)
  std::string reportFile;  // empty: no report
};

struct CableArgs {
  std::string equipmentFile;
  double startMhz = 0;
  double stopMhz = 0;
  double logStepPct = 0;  // one of the three steps
  double linStepMhz = 0;
  std::string listFile;
  double dwellS = 1;
  float levelDbm = -10;
  std::string outFile;  // the .los
};

struct TestArgs {
  std::string testFile;
  std::string equipmentFile;
  std::string outFile;          // the .run
  std::string reportFile;       // empty: no report
  std::string uncertaintyFile;  // empty: no uncertainty in the report
};

struct DemoArgs {
  std::string folder;       // where every file goes
  std::string examplesDir;  // the example bench's files
};

// Loads the equipment file into the context; false after saying why.
bool LoadRunnerEquipment(Brimtal& context, TerminalHost& host, const std::string& path);

RunSummary RunCalibrate(Brimtal& context, TerminalHost& host, const CalibrateArgs& args,
                        const ReportWriter& writeReport);
RunSummary RunCable(Brimtal& context, TerminalHost& host, const CableArgs& args);
RunSummary RunTest(Brimtal& context, TerminalHost& host, const TestArgs& args,
                   const ReportWriter& writeReport);
// The main job on the simulated bench: a calibration with the example set-up, then the example
// test played back against that new calibration; every file and both reports into the folder.
RunSummary RunDemo(Brimtal& context, TerminalHost& host, const DemoArgs& args,
                   const ReportWriter& writeReport);

// The exit status of an ended run: complete, halted (a signal or a halt), no operator (a
// question nobody answered) or failed.
int ExitCodeOf(std::optional<RunOutcome> outcome, const TerminalHost& host);

}  // namespace brimtal
