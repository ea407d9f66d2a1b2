// What a test run shows beside its rows and prints: the plots of the run against its
// calibration, and the detailed printout (the Test Run Parameters sheet, the plots, the run
// data). The brief and threshold printouts are the run data document alone (PrintRunData).
#pragma once

#include <vector>

#include "report/Report.h"
#include "testing/RunData.h"
#include "testing/StepCalibration.h"

namespace brimtal {

class Host;
class Printer;
class TestSetup;
struct CalInfoRecord;

// The three plots of a run against frequency, in this order: the generator level with the
// calibrated level, the induced current with its limit, the forward power with its target.
// In each the run's values come first, the calibration's second (dashed). calibration holds
// one entry per row (threshold rows' entries are not used); a value missing in a row or in
// the calibration is left out.
inline constexpr std::size_t kGeneratorPlot = 0;
inline constexpr std::size_t kInducedPlot = 1;
inline constexpr std::size_t kForwardPlot = 2;
std::vector<ReportPlot> RunPlots(const RunData& rows,
                                 const std::vector<StepCalibration>& calibration);

// The detailed printout on one printer: the sheet of the test definition that setup holds,
// then on a new page every plot that has values of the run, then on a new page the run data
// document. False after the message when the printer fails.
bool PrintDetailed(Host& host, Printer& printer, const TestSetup& setup,
                   const CalInfoRecord& calInfo, const RunData& rows,
                   const std::vector<ReportPlot>& plots);

}  // namespace brimtal
