// The report of a calibration: its set-up, whether it is complete, plots of the generator
// level and the powers against frequency, and the calibration's rows.
#pragma once

#include <string>
#include <vector>

#include "calibration/CalSetup.h"
#include "calibration/clsCalFile.h"
#include "report/Report.h"

namespace brimtal {

struct CalReportInput {
  CalSetupRecord setup;
  std::string setupFile;      // may be empty
  std::string equipmentFile;  // may be empty
  std::string calFile;        // the data file written
  std::vector<CalPoint> rows;
  int frequencies = 0;  // in the set-up's list
  bool simulated = false;
};

ReportDocument CalibrationReport(const CalReportInput& input);

}  // namespace brimtal
