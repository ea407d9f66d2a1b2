// The report of an immunity test.
#include "report/TestReport.h"

#include <cmath>

#include "factors/Conversions.h"
#include "shell/VbText.h"

namespace brimtal {

namespace {

std::string Mhz(double mhz) {
  return vbtext::Format(mhz, "0.0#####") + " MHz";
}

std::string Db(double db) {
  return vbtext::Format(db, "0.00") + " dB";
}

// Keeps pointers to the frequency-step rows and leaves out logged thresholds, so index i here
// lines up with index i of the calibration and limit vectors; rows must outlive the result and
// stay unresized while it is used.
std::vector<const RunRow*> StepRows(const RunData& rows) {
  std::vector<const RunRow*> steps;
  for (const RunRow& row : rows) {
    if (!row.Threshold) steps.push_back(&row);
  }
  return steps;
}

// A missing value adds no point, so x and y keep the same length; the plot then joins its
// neighbours across the gap, since only a non-finite y breaks a line.
void AddPoint(ReportSeries& series, double x, const std::optional<float>& y) {
  if (!y) return;
  series.x.push_back(x);
  series.y.push_back(*y);
}

}  // namespace

// Pairs each step row with the limit at the same index, up to the shorter of the two, and skips
// pairs missing either value. The margin is induced minus limit; e.g. 40 against 43 gives -3 and
// 45 against 44 gives +1, so +1 is kept. On a tie the earlier step stays.
std::optional<LimitMargin> WorstCurrentMargin(const TestReportInput& in) {
  const std::vector<const RunRow*> steps = StepRows(in.rows);
  std::optional<LimitMargin> worst;
  for (std::size_t i = 0; i < steps.size() && i < in.currentLimit.size(); ++i) {
    if (!in.currentLimit[i] || !steps[i]->Induced) continue;
    const double margin = *steps[i]->Induced - *in.currentLimit[i];
    if (!worst || margin > worst->worstDb) worst = LimitMargin{margin, steps[i]->Freq};
  }
  return worst;
}

// Threshold rows are dropped first, so one logged between two marked steps does not split their
// run.
std::string MarkedFrequencies(const RunData& rows, bool induced) {
  const std::vector<const RunRow*> steps = StepRows(rows);
  std::string text;
  for (std::size_t i = 0; i < steps.size();) {
    const auto marked = [&](std::size_t k) {
      const std::string& mark = induced ? steps[k]->InducedMark : steps[k]->PowerMark;
      return !mark.empty();
    };
    if (!marked(i)) {
      ++i;
      continue;
    }
    // Extends j over the following marked steps; e.g. marks at 1.5, 1.8 and 2.3, a gap, then 9.2
    // give "1.5-2.3, 9.2"; a lone step gets no dash.
    std::size_t j = i;
    while (j + 1 < steps.size() && marked(j + 1)) ++j;
    if (!text.empty()) text += ", ";
    text += vbtext::Format(steps[i]->Freq, "0.0##");
    if (j > i) text += "-" + vbtext::Format(steps[j]->Freq, "0.0##");
    i = j + 1;
  }
  // With no marks the field reads "none", without a unit.
  return text.empty() ? "none" : text + " MHz";
}

ReportDocument TestRunReport(const TestReportInput& in) {
  ReportDocument report;
  report.title = "Immunity test report";
  // The footer names the run data file, or the test definition when the run was not saved.
  report.sourceFile = in.runFile.empty() ? in.testFile : in.runFile;
  report.simulated = in.simulated;
  const std::vector<const RunRow*> steps = StepRows(in.rows);
  // Counts only step rows, so thresholds do not raise the number tested; a halted run shows e.g.
  // 12 of 40.
  const int tested = static_cast<int>(steps.size());

  std::string status;
  switch (in.outcome) {
    case RunOutcome::Complete:
      status = "Complete: " + std::to_string(tested) + " of " + std::to_string(in.steps) +
               " frequencies tested";
      break;
    case RunOutcome::Halted:
    case RunOutcome::Failed:
      // Halted and Failed differ only in the first word; the last frequency is added only when a
      // step was tested.
      status = std::string(in.outcome == RunOutcome::Halted ? "HALTED" : "STOPPED") + ": " +
               std::to_string(tested) + " of " + std::to_string(in.steps) + " frequencies tested" +
               (steps.empty() ? std::string() : ", the last at " + Mhz(steps.back()->Freq));
      break;
  }
  report.Heading("Summary");
  std::vector<std::pair<std::string, std::string>> summary = {
      {"Status", status},
      {"Test definition", in.testFile},
      {"Calibration", in.calibrationFile},
      {"Equipment file", in.equipmentFile.empty() ? "-" : in.equipmentFile},
      {"Run data file", in.runFile.empty() ? "(not saved)" : in.runFile},
      {"Instruments", in.simulated ? "Simulated bench" : "Instrument bus"},
  };
  if (!steps.empty()) {
    // Uses the first and last step rows in run order, not the lowest and highest values.
    summary.push_back({"Frequencies tested", Mhz(steps.front()->Freq) + " to " +
                                                 Mhz(steps.back()->Freq) + ", " +
                                                 std::to_string(tested) + " steps"});
  }
  // The current fields appear only when the run both uses the monitor probe and limits the
  // current.
  if (in.definition.UseMonitorProbe && in.definition.LimitCurrent) {
    summary.push_back({"Current limit reached at", MarkedFrequencies(in.rows, true)});
    if (const auto worst = WorstCurrentMargin(in)) {
      // A positive margin says how far above the limit the current went; otherwise the closest
      // approach is shown as "at most" a zero or negative figure.
      summary.push_back(
          {"Induced current against its limit",
           worst->worstDb > 0
               ? Db(worst->worstDb) + " above it at " + Mhz(worst->freqMhz)
               : "at most " + Db(worst->worstDb) + " (at " + Mhz(worst->freqMhz) + ")"});
    }
  }
  summary.push_back(
      {"Forward power 2 dB above the calibration at", MarkedFrequencies(in.rows, false)});
  int thresholds = 0;
  for (const RunRow& row : in.rows) thresholds += row.Threshold ? 1 : 0;
  summary.push_back({"Thresholds logged", std::to_string(thresholds)});
  report.Fields(summary);

  // The test level with its uncertainty.
  if (in.uncertainty) {
    const UncertaintyBudget& budget = *in.uncertainty;
    report.Heading("Test level and its uncertainty");
    std::string level = "as calibrated";
    // The level shown is the calibration's at the first step row; without a value there the text
    // stays "as calibrated", and with no step rows the frequency reads 0.
    if (!in.calTestLevel.empty() && in.calTestLevel.front()) {
      level = vbtext::Format(DbuvToVolts(*in.calTestLevel.front()), "0.0##") + " V (" +
              vbtext::Format(*in.calTestLevel.front(), "0.0") + " dBuV) at " +
              Mhz(steps.empty() ? 0 : steps.front()->Freq);
    }
    report.Fields({
        {"Test level", level},
        {"Combined standard uncertainty", Db(budget.CombinedStandard())},
        {"Expanded uncertainty", Db(budget.Expanded()) +
                                     " (k = " + vbtext::GeneralText(budget.coverage) +
                                     ", about 95 % coverage)"},
        {"Budget", in.uncertaintyFile},
    });
    ReportTable table;
    table.headings = {"Contribution", "Value dB", "Distribution", "u dB"};
    table.textColumns = {true, false, true, false};
    // Only normal contributions show their k, since only they divide by it.
    for (const Contribution& c : budget.contributions) {
      table.rows.push_back(
          {c.name, vbtext::Format(c.value, "0.00"),
           DistributionName(c.distribution) + (c.distribution == Distribution::Normal
                                                   ? ", k=" + vbtext::GeneralText(c.k)
                                                   : std::string()),
           vbtext::Format(c.Standard(), "0.000")});
    }
    table.rows.push_back({"Combined (root sum of squares)", "", "",
                          vbtext::Format(budget.CombinedStandard(), "0.000")});
    report.Table(table);
  }

  report.Heading("Test Run Parameters");
  report.Preformatted(in.parametersSheet);

  if (!steps.empty()) {
    report.Heading("Plots");
    ReportPlot generator;
    generator.title = "Generator level against the calibration";
    generator.yLabel = "dBm";
    ReportSeries run{"Generator level of the run", {}, {}, ReportSeries::Style::Line};
    ReportSeries cal{"Calibrated level", {}, {}, ReportSeries::Style::Dashed};
    for (std::size_t i = 0; i < steps.size(); ++i) {
      AddPoint(run, steps[i]->Freq, steps[i]->SigGen);
      // The calibration vectors may be shorter than the step rows; later steps get no calibrated
      // point.
      if (i < in.calSigGen.size()) AddPoint(cal, steps[i]->Freq, in.calSigGen[i]);
    }
    // The generator plot is added even when one or both of its series are empty.
    generator.series = {run, cal};
    report.Plot(generator);

    ReportSeries induced{"Induced current", {}, {}, ReportSeries::Style::Line};
    ReportSeries limit{"Current limit", {}, {}, ReportSeries::Style::Dashed};
    for (std::size_t i = 0; i < steps.size(); ++i) {
      AddPoint(induced, steps[i]->Freq, steps[i]->Induced);
      if (i < in.currentLimit.size()) AddPoint(limit, steps[i]->Freq, in.currentLimit[i]);
    }
    // The current plot is left out when no step carried an induced current, and the limit joins
    // only when it has points; the power plot follows the same rule.
    if (!induced.x.empty()) {
      ReportPlot current;
      current.title = "Induced current against the limit";
      current.yLabel = "dBuA";
      current.series = {induced};
      if (!limit.x.empty()) current.series.push_back(limit);
      report.Plot(current);
    }

    ReportSeries forward{"Forward power", {}, {}, ReportSeries::Style::Line};
    ReportSeries target{"Calibrated forward power", {}, {}, ReportSeries::Style::Dashed};
    for (std::size_t i = 0; i < steps.size(); ++i) {
      AddPoint(forward, steps[i]->Freq, steps[i]->FwdPower);
      if (i < in.calFwdPower.size()) AddPoint(target, steps[i]->Freq, in.calFwdPower[i]);
    }
    if (!forward.x.empty()) {
      ReportPlot power;
      power.title = "Forward power against its target";
      power.yLabel = "dBm";
      power.series = {forward};
      if (!target.x.empty()) power.series.push_back(target);
      report.Plot(power);
    }
  }

  report.Heading("Run data");
  ReportTable table;
  // The table lists every row, thresholds included; textColumns stays empty, so each column is
  // aligned right as a number.
  for (const char* heading : kRunColumnHeaders) table.headings.push_back(heading);
  for (const RunRow& row : in.rows) {
    const auto cells = RunCellTexts(row);
    table.rows.emplace_back(cells.begin(), cells.end());
  }
  report.Table(table);
  return report;
}

}  // namespace brimtal
