// The calibration beside a run's rows, the run's plots and the detailed printout.
#include <gtest/gtest.h>

#include <cmath>

#include "calibration/CalInfo.h"
#include "calibration/clsCalFile.h"
#include "factors/Conversions.h"
#include "shell/Printer.h"
#include "shell/ScriptedHost.h"
#include "support/TestFiles.h"
#include "testing/RunPrintouts.h"
#include "testing/TestRun.h"
#include "testing/TestSetup.h"

namespace brimtal {
namespace {

// tests/data/cal/basic: 100 to 400 MHz; forward power missing at 300 MHz.
struct BasicCal {
  ScriptedHost host;
  clsCalFile cal{host};
  BasicCal() {
    if (!cal.LoadFile(test::DataFile("cal/basic.bminfo"))) ADD_FAILURE() << "no calibration";
  }
};

TEST(StepCalibration, AddsTheDefinitionsAdjustmentsAndGivesTheLimitOnlyWhenLimiting) {
  BasicCal b;
  TestDefinition def;
  def.CircuitImpedance = 150;
  def.AdjustLevels = true;
  def.AdjustLevelsDb = -3;
  def.LimitMargin = 2;
  def.ModType = kModAm;
  def.AmDepth = 80;
  def.ModOffBetweenFreqs = false;

  StepCalibration at = CalibrationAtStep(b.cal, def, 100);
  EXPECT_EQ(at.SigGenDbm, -23.0f);
  EXPECT_EQ(at.TestLevelDbuv, 127.0f);
  // The power meter sees the AM's average power: the power target moves with it.
  EXPECT_NEAR(*at.FwdPowerDbm, 30 + PowerAdjustmentDb(def), 1e-4);
  EXPECT_NE(PowerAdjustmentDb(def), LevelAdjustmentDb(def));
  EXPECT_FALSE(at.CurrentLimitDbua);

  def.UseMonitorProbe = true;
  def.LimitCurrent = true;
  at = CalibrationAtStep(b.cal, def, 100);
  // 130 dBuV less 20 log10(150 ohm), the margin and the level adjustment.
  ASSERT_TRUE(at.CurrentLimitDbua);
  EXPECT_NEAR(*at.CurrentLimitDbua, 130 - 20 * std::log10(150.0) + 2 - 3, 1e-4);
  EXPECT_EQ(*at.CurrentLimitDbua, CurrentLimitDbua(def, 130));

  // A power the calibration did not record, and a frequency outside it, give nothing.
  at = CalibrationAtStep(b.cal, def, 300);
  EXPECT_TRUE(at.SigGenDbm);
  EXPECT_FALSE(at.FwdPowerDbm);
  EXPECT_EQ(CalibrationAtStep(b.cal, def, 500), StepCalibration{});
  def.UseMonitorProbe = false;
  EXPECT_FALSE(CalibrationAtStep(b.cal, def, 100).CurrentLimitDbua);
}

RunRow Step(double f, std::optional<float> sg, std::optional<float> induced,
            std::optional<float> fwd) {
  RunRow row;
  row.Freq = f;
  row.SigGen = sg;
  row.Induced = induced;
  row.FwdPower = fwd;
  return row;
}

RunRow Threshold(double f) {
  RunRow row;
  row.Threshold = true;
  row.Freq = f;
  row.OffsetDb = -2;
  return row;
}

TEST(RunPlots, PutEachStepBesideItsCalibrationAndLeaveOutThresholdsAndMissingValues) {
  const RunData rows = {Step(1, -20, 90, 30), Threshold(1), Step(2, -19, std::nullopt, 31),
                        Step(3, -18, 92, std::nullopt)};
  std::vector<StepCalibration> cal(rows.size());
  cal[0] = {-19.5f, 140.0f, 30.5f, 95.0f};
  cal[1] = {-99.0f, -99.0f, -99.0f, -99.0f};  // a threshold row's entry is not used
  cal[2] = {-18.5f, 140.0f, std::nullopt, 96.0f};
  cal[3] = {-17.5f, 140.0f, 32.5f, std::nullopt};
  const std::vector<ReportPlot> plots = RunPlots(rows, cal);
  ASSERT_EQ(plots.size(), 3u);
  const auto xy = [](const ReportSeries& s) {
    std::vector<std::pair<double, double>> points;
    for (std::size_t i = 0; i < s.x.size(); ++i) points.emplace_back(s.x[i], s.y[i]);
    return points;
  };
  using Points = std::vector<std::pair<double, double>>;
  const ReportPlot& generator = plots[kGeneratorPlot];
  EXPECT_EQ(generator.yLabel, "dBm");
  ASSERT_EQ(generator.series.size(), 2u);
  EXPECT_EQ(xy(generator.series[0]), (Points{{1, -20}, {2, -19}, {3, -18}}));
  EXPECT_EQ(xy(generator.series[1]), (Points{{1, -19.5}, {2, -18.5}, {3, -17.5}}));
  EXPECT_EQ(generator.series[1].style, ReportSeries::Style::Dashed);
  const ReportPlot& induced = plots[kInducedPlot];
  EXPECT_EQ(induced.yLabel, "dBuA");
  EXPECT_EQ(xy(induced.series[0]), (Points{{1, 90}, {3, 92}}));
  EXPECT_EQ(xy(induced.series[1]), (Points{{1, 95}, {2, 96}}));
  const ReportPlot& forward = plots[kForwardPlot];
  EXPECT_EQ(xy(forward.series[0]), (Points{{1, 30}, {2, 31}}));
  EXPECT_EQ(xy(forward.series[1]), (Points{{1, 30.5}, {3, 32.5}}));
  // Fewer calibration entries than rows: the rows still plot.
  EXPECT_EQ(RunPlots(rows, {}).at(kGeneratorPlot).series[0].x.size(), 3u);
  EXPECT_TRUE(RunPlots(rows, {}).at(kGeneratorPlot).series[1].x.empty());
}

TEST(RunPrintouts, DetailedPrintsTheSheetThePlotsWithValuesAndTheRunDataOnPagesOfTheirOwn) {
  ScriptedHost host;
  TestSetup setup(host, nullptr);
  setup.Record().StartFreq = 0.15;
  setup.Record().StopFreq = 80;
  CalInfoRecord info;
  info.SetupDescription = "CDN M3 at 10 V";
  const RunData rows = {Step(1, -20, std::nullopt, 30), Step(2, -19, std::nullopt, 31),
                        Threshold(2)};
  const std::vector<ReportPlot> plots = RunPlots(rows, {});

  RecordingPrinter sheetAlone;
  ASSERT_TRUE(setup.PrintTestSetup(sheetAlone, info));
  RecordingPrinter printer;
  ASSERT_TRUE(PrintDetailed(host, printer, setup, info, rows, plots));
  EXPECT_TRUE(printer.Ended());
  const auto& pages = printer.Pages();
  // The sheet (one page), a page of plots, the run data.
  ASSERT_EQ(sheetAlone.Pages().size(), 1u);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0], sheetAlone.Pages()[0]);
  EXPECT_TRUE(pages[1].empty());
  // The induced current was not measured: its plot is left out.
  ASSERT_EQ(printer.Plots().size(), 2u);
  EXPECT_EQ(printer.Plots()[0].page, 1u);
  EXPECT_EQ(printer.Plots()[0].title, plots[kGeneratorPlot].title);
  EXPECT_EQ(printer.Plots()[1].title, plots[kForwardPlot].title);
  EXPECT_EQ(printer.Plots()[1].series, 2u);
  std::vector<std::string> printed;
  for (const std::string& line : pages[2]) {
    if (!line.empty()) printed.push_back(line);
  }
  EXPECT_EQ(printed, RunFileLines(rows, RunFileForm::Full));

  // Without any plot the run data follows the sheet directly.
  RecordingPrinter plain;
  ASSERT_TRUE(PrintDetailed(host, plain, setup, info, rows, {}));
  EXPECT_EQ(plain.Pages().size(), 2u);
  EXPECT_TRUE(plain.Plots().empty());
  EXPECT_TRUE(host.Messages().empty());
}

// A printer that runs out of paper at the end of the document.
class FailingPrinter final : public Printer {
 public:
  void SetFont(const std::string&, double, bool) override {}
  void PrintLine(const std::string&) override {}
  int CurrentY() const override { return 0; }
  int PageHeight() const override { return 10000; }
  void NewPage() override {}
  void EndDoc() override { throw PrinterError(482, "Printer error"); }
};

TEST(RunPrintouts, APrinterFailureIsShownOnceAndEndsTheDetailedPrintout) {
  ScriptedHost host;
  TestSetup setup(host, nullptr);
  FailingPrinter printer;
  EXPECT_FALSE(PrintDetailed(host, printer, setup, CalInfoRecord{}, {Step(1, -20, 90, 30)},
                             RunPlots({Step(1, -20, 90, 30)}, {})));
  // The sheet's own end is not the printout's: only the last document ends it, and fails.
  ASSERT_EQ(host.Messages().size(), 1u);
  EXPECT_NE(host.Messages()[0].text.find("frmRunTest.PrintRunData"), std::string::npos);
  EXPECT_EQ(host.Messages()[0].icon, MsgIcon::Critical);
}

}  // namespace
}  // namespace brimtal
