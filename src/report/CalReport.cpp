// The report of a calibration.
#include "report/CalReport.h"

#include "calibration/CalRun.h"
#include "shell/VbText.h"

namespace brimtal {

namespace {

std::string Mhz(double mhz) {
  return vbtext::GeneralText(mhz) + " MHz";
}

// Codes 0, 1, 2 and kCouplingUserDefined have names; any other value reads "Unknown".
const char* CouplingName(std::int32_t method) {
  switch (method) {
    case 0: return "150 ohm clamp or CDN";
    case 1: return "50 ohm BCI clamp";
    case 2: return "50 ohm bulk current clamp";
    case kCouplingUserDefined: return "User defined";
    default: return "Unknown";
  }
}

// Step type 0 is linear and 1 is logarithmic. Every other value is treated as a list and names
// ListFile.
std::string StepText(const CalSetupRecord& setup) {
  switch (setup.StepType) {
    case 0: return "linear, " + vbtext::GeneralText(setup.LinStepMHz) + " MHz";
    case 1: return "logarithmic, " + vbtext::GeneralText(setup.LogStepPct) + " %";
    default: return "list " + setup.ListFile;
  }
}

}  // namespace

// Sections come in a fixed order: Summary, Set-up, Plots (only when rows were recorded), then
// Calibration data, which appears even with no rows as headings alone.
ReportDocument CalibrationReport(const CalReportInput& in) {
  ReportDocument report;
  const CalSetupRecord& s = in.setup;
  report.title = "Calibration report: " + s.SetupDescription;
  report.sourceFile = in.calFile;
  report.simulated = in.simulated;

  // Complete needs exactly the expected count: 50 rows of 50 is complete, while 30 of 50 or 51 of
  // 50 is INCOMPLETE.
  const bool complete =
      !in.rows.empty() && static_cast<int>(in.rows.size()) == in.frequencies && in.frequencies > 0;
  std::string status;
  if (in.rows.empty()) {
    status = "Nothing recorded";
  } else if (complete) {
    status = "Complete: " + std::to_string(in.rows.size()) + " frequencies from " +
             Mhz(in.rows.front().F) + " to " + Mhz(in.rows.back().F);
  } else {
    // This branch has at least one row, so back() gives the last frequency reached, as in
    // "INCOMPLETE: 30 of 50 frequencies, ends at 400 MHz".
    status = "INCOMPLETE: " + std::to_string(in.rows.size()) + " of " +
             std::to_string(in.frequencies) + " frequencies, ends at " + Mhz(in.rows.back().F);
  }
  report.Heading("Summary");
  // Empty set-up or equipment file names show as "-".
  std::vector<std::pair<std::string, std::string>> fields = {
      {"Status", status},
      {"Calibration file", in.calFile},
      {"Set-up", s.SetupDescription},
      {"Set-up file", in.setupFile.empty() ? "-" : in.setupFile},
      {"Equipment file", in.equipmentFile.empty() ? "-" : in.equipmentFile},
      {"Instruments", in.simulated ? "Simulated bench" : "Instrument bus"},
      {"Amplifier", s.AmpUsed},
      {"Device", s.DeviceDescription},
  };
  report.Fields(fields);

  report.Heading("Set-up");
  report.Fields({
      {"Frequency range", Mhz(s.StartFreq) + " to " + Mhz(s.StopFreq)},
      {"Steps", StepText(s)},
      {"Test level", s.LimitType == kLimitLevelFile ? "level file " + s.LevelFile
                                                    : vbtext::GeneralText(s.CalLevel) + " V"},
      {"Coupling", std::string(CouplingName(s.CouplingMethod)) + ", " +
                       vbtext::GeneralText(CouplingFactorDb(s)) + " dB"},
      {"Start level", vbtext::GeneralText(s.InitLevel) + " dBm"},
      {"Highest generator level", vbtext::GeneralText(s.MaxLevel) + " dBm"},
      {"Largest search step", vbtext::GeneralText(s.MaxStep) + " dB"},
      {"Dwell", vbtext::GeneralText(s.FinalDwell) + " s"},
      {"Forward power", s.RecordFwdPwr == 1 ? "recorded" : "not recorded"},
      {"Reverse power", s.RecordRevPwr == 1 ? "recorded" : "not recorded"},
      {"Forward power limit",
       s.LimitFwdPwr == 1 ? vbtext::GeneralText(s.FwdPwrLimit) + " W" : "none"},
  });

  if (!in.rows.empty()) {
    ReportPlot level;
    level.title = "Generator level for the test level";
    level.yLabel = "dBm";
    ReportSeries sigGen{"Generator level, dBm", {}, {}, ReportSeries::Style::Line};
    ReportPlot power;
    power.title = "Forward and reverse power";
    power.yLabel = "dBm";
    ReportSeries fwd{"Forward power, dBm", {}, {}, ReportSeries::Style::Line};
    ReportSeries rev{"Reverse power, dBm", {}, {}, ReportSeries::Style::Line};
    for (const CalPoint& row : in.rows) {
      sigGen.x.push_back(row.F);
      sigGen.y.push_back(row.S);
      // Points whose power was not recorded are left out of the power series, so they can hold
      // fewer points than the generator series.
      if (CalPowerRecorded(row.W)) {
        fwd.x.push_back(row.F);
        fwd.y.push_back(row.W);
      }
      if (CalPowerRecorded(row.R)) {
        rev.x.push_back(row.F);
        rev.y.push_back(row.R);
      }
    }
    level.series.push_back(sigGen);
    report.Heading("Plots");
    report.Plot(level);
    // The power plot appears only when at least one forward or reverse point was recorded; the
    // level plot appears whenever there are rows.
    if (!fwd.x.empty()) power.series.push_back(fwd);
    if (!rev.x.empty()) power.series.push_back(rev);
    if (!power.series.empty()) report.Plot(power);
  }

  report.Heading("Calibration data");
  ReportTable table;
  table.headings = {"Freq MHz", "SG,dBm", "Lev dBuv", "FPwr dBm", "RPwr dBm"};
  // CalFieldTexts gives each row's texts in the order of the five headings.
  for (const CalPoint& row : in.rows) table.rows.push_back(CalFieldTexts(row));
  report.Table(table);
  return report;
}

}  // namespace brimtal
