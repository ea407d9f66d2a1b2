// The report of an immunity test: the Test Run Parameters sheet, a summary of how the run went
// (complete or where it stopped, the frequencies tested, where the current limit or the gain
// warning cut in, the thresholds logged), the test level with its measurement uncertainty,
// plots of the run against frequency and the run data.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calibration/RunEnvironment.h"
#include "report/Report.h"
#include "report/Uncertainty.h"
#include "testing/RunData.h"
#include "testing/TestSetup.h"

namespace brimtal {

struct TestReportInput {
  TestDefinition definition;
  std::string testFile;
  std::string equipmentFile;
  std::string calibrationFile;
  std::string runFile;          // the run data file written; empty when none
  std::string parametersSheet;  // the Test Run Parameters sheet as text
  RunData rows;
  int steps = 0;  // frequencies of the test table
  RunOutcome outcome = RunOutcome::Failed;
  bool simulated = false;
  // The calibration at each step row's frequency (same order as the step rows): the
  // generator level (dBm), test level (dBuV) and forward power (dBm) with the run's
  // adjustments applied; nothing where the calibration has no value.
  std::vector<std::optional<float>> calSigGen;
  std::vector<std::optional<float>> calTestLevel;
  std::vector<std::optional<float>> calFwdPower;
  // The current limit at each step row (dBuA) when the run limits the current.
  std::vector<std::optional<float>> currentLimit;
  std::optional<UncertaintyBudget> uncertainty;
  std::string uncertaintyFile;
};

// The largest amount by which the induced current exceeded its limit over the run (dB; negative
// when it stayed below everywhere), and the frequency; nothing without a limit.
struct LimitMargin {
  double worstDb = 0;
  double freqMhz = 0;
};
std::optional<LimitMargin> WorstCurrentMargin(const TestReportInput& input);

// "1.5-2.3, 9.2-10.1 MHz": the frequencies of the step rows that carry a mark, in runs of
// neighbouring steps.
std::string MarkedFrequencies(const RunData& rows, bool induced);

ReportDocument TestRunReport(const TestReportInput& input);

}  // namespace brimtal
