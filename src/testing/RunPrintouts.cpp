// The run's plots and the detailed printout.
#include "testing/RunPrintouts.h"

#include "shell/FileIo.h"
#include "shell/Printer.h"
#include "testing/TestSetup.h"

namespace brimtal {

namespace {

constexpr int kPrinterError = 482;

// A missing value adds to neither x nor y, so both stay the same length and an unmeasured step
// leaves a gap in the plot rather than a point.
void AddPoint(ReportSeries& series, double x, const std::optional<float>& y) {
  if (!y) return;
  series.x.push_back(x);
  series.y.push_back(*y);
}

// Each plot starts with its two series empty: the measured one drawn as a solid line and the
// calibrated one dashed.
ReportPlot Plot(const char* title, const char* yLabel, const char* measured,
                const char* calibrated) {
  ReportPlot plot;
  plot.title = title;
  plot.yLabel = yLabel;
  plot.series = {ReportSeries{measured, {}, {}, ReportSeries::Style::Line},
                 ReportSeries{calibrated, {}, {}, ReportSeries::Style::Dashed}};
  return plot;
}

// The sheet is a document of its own: its end starts the next page instead of ending the
// printout.
class SheetPrinter final : public Printer {
 public:
  // Every call is passed on to the real printer except EndDoc, which only starts a new page, so
  // the setup sheet's own end does not end the whole printout.
  explicit SheetPrinter(Printer& paper) : paper_(paper) {}
  void SetFont(const std::string& name, double sizePoints, bool bold) override {
    paper_.SetFont(name, sizePoints, bold);
  }
  void PrintLine(const std::string& text) override { paper_.PrintLine(text); }
  void PrintPlot(const ReportPlot& plot) override { paper_.PrintPlot(plot); }
  int CurrentY() const override { return paper_.CurrentY(); }
  int PageHeight() const override { return paper_.PageHeight(); }
  void NewPage() override { paper_.NewPage(); }
  void EndDoc() override { paper_.NewPage(); }

 private:
  Printer& paper_;
};

}  // namespace

std::vector<ReportPlot> RunPlots(const RunData& rows,
                                 const std::vector<StepCalibration>& calibration) {
  std::vector<ReportPlot> plots{
      Plot("Generator level against the calibration", "dBm", "Generator level", "Calibrated level"),
      Plot("Induced current against the limit", "dBuA", "Induced current", "Current limit"),
      Plot("Forward power against its target", "dBm", "Forward power", "Calibrated forward power"),
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const RunRow& row = rows[i];
    // Threshold rows add no points.
    if (row.Threshold) continue;
    // The calibration is indexed by row position, threshold rows included. A row past the end of
    // the calibration uses a default-constructed StepCalibration.
    const StepCalibration at = i < calibration.size() ? calibration[i] : StepCalibration{};
    AddPoint(plots[kGeneratorPlot].series[0], row.Freq, row.SigGen);
    AddPoint(plots[kGeneratorPlot].series[1], row.Freq, at.SigGenDbm);
    AddPoint(plots[kInducedPlot].series[0], row.Freq, row.Induced);
    AddPoint(plots[kInducedPlot].series[1], row.Freq, at.CurrentLimitDbua);
    AddPoint(plots[kForwardPlot].series[0], row.Freq, row.FwdPower);
    AddPoint(plots[kForwardPlot].series[1], row.Freq, at.FwdPowerDbm);
  }
  return plots;
}

bool PrintDetailed(Host& host, Printer& printer, const TestSetup& setup,
                   const CalInfoRecord& calInfo, const RunData& rows,
                   const std::vector<ReportPlot>& plots) {
  SheetPrinter sheet(printer);
  // When the setup sheet fails, nothing else is printed.
  if (!setup.PrintTestSetup(sheet, calInfo)) return false;
  try {
    bool any = false;
    for (const ReportPlot& plot : plots) {
      // A plot is printed only when its first series has points. Calibrated points alone do not
      // get a plot printed.
      if (plot.series.empty() || plot.series.front().x.empty()) continue;
      printer.PrintPlot(plot);
      any = true;
    }
    // The page break follows only when at least one plot was printed, so the run data always
    // starts on a fresh page.
    if (any) printer.NewPage();
  } catch (const PrinterError& e) {
    ShowFileError(host, FileError{e.Number(), e.what()}, "frmRunTest.PrintDetailed");
    return false;
  } catch (const std::exception&) {
    ShowFileError(host, MakeFileError(kPrinterError), "frmRunTest.PrintDetailed");
    return false;
  }
  // The run data goes to the real printer, so its EndDoc ends the document. A failure there is
  // reported by PrintRunData itself.
  return PrintRunData(host, printer, rows, RunFileForm::Full);
}

}  // namespace brimtal
