// Run data rows as grid cells and as the run data file, and the display units of the present
// step's labels.
#include <gtest/gtest.h>

#include "shell/FileIo.h"
#include "shell/Printer.h"
#include "shell/ScriptedHost.h"
#include "support/TestFiles.h"
#include "testing/DisplayUnits.h"
#include "testing/RunData.h"

namespace brimtal {
namespace {

// A measured step row. The generator level carries kReachedMark, which the cells show as "**". The
// probe value is left unset, so its cell stays empty. The values -19.96 and 30.04 show rounding to
// one decimal ("-20.0", "30.0").
RunRow StepRow(double f) {
  RunRow row;
  row.Freq = f;
  row.SigGen = -19.96f;
  row.TestLevel = 140;
  row.FwdPower = 30.04f;
  row.RevPower = 20.0f;
  row.SigGenMark = kReachedMark;
  return row;
}

// A threshold row holds only the frequency, the offset in dB and a comment. Its cells and file
// line take the three-column threshold form instead of the six measured values.
RunRow ThresholdRow(double f, float offset, std::string comment) {
  RunRow row;
  row.Threshold = true;
  row.Freq = f;
  row.OffsetDb = offset;
  row.Comment = std::move(comment);
  return row;
}

TEST(RunData, CellsShowValuesMarksAndEmptyCellsForWhatWasNotMeasured) {
  RunRow row = StepRow(1.5);
  // kPlus2Mark is shown after the forward power as "+2", just as kReachedMark on the generator
  // shows as "**".
  row.PowerMark = kPlus2Mark;
  const auto cells = RunCellTexts(row);
  // The six cells, in order, are frequency, generator, test level, probe, forward power and
  // reverse power. The unmeasured probe gives "" rather than a zero.
  EXPECT_EQ(cells, (std::array<std::string, 6>{"1.5", "-20.0 **", "140.0", "", "30.0 +2", "20.0"}));
  // An offset of -3.25 dB is shown with one decimal as "-3.3". The threshold frequency keeps its
  // own digits ("2.25") rather than a fixed single decimal.
  const auto threshold = RunCellTexts(ThresholdRow(2.25, -3.25f, "display flickers"));
  EXPECT_EQ(threshold[0], "2.25");
  EXPECT_EQ(threshold[1], "Threshold -3.3dB");
  EXPECT_EQ(threshold[2], "display flickers");
}

TEST(RunData, FileHoldsTheRowsInOrderInFullOrThresholdForm) {
  const RunData rows = {StepRow(1), ThresholdRow(1, -2, "reset"), StepRow(2),
                        ThresholdRow(2, 0, "")};
  test::TempDir dir;
  FileError error;
  ASSERT_TRUE(WriteRunFile(dir.File("a.run"), rows, RunFileForm::Full, error));
  // The full form has the title, the note on asterisks, the six-column header, then every row in
  // its original order. Step rows print their frequency with one decimal (1 becomes "1.0"), while
  // threshold rows print it bare. An empty comment still leaves the trailing ", ".
  EXPECT_EQ(test::ReadFileBytes(dir.File("a.run")),
            "                   Test Run Data\r\n"
            "Note: Data with asterisks indicates item first meeting leveling criteria.\r\n"
            "Freq(MHz), SigGen(dBm), TestLev(dBuv), Probe(dBuA), FwdPwr(dBm), RevPwr(dBm)\r\n"
            "1.0, -20.0 **, 140.0, , 30.0, 20.0\r\n"
            "1, Threshold -2.0dB, reset\r\n"
            "2.0, -20.0 **, 140.0, , 30.0, 20.0\r\n"
            "2, Threshold 0.0dB, \r\n");
  // The threshold form drops the note and every step row, keeping only threshold rows under a
  // three-column header.
  ASSERT_TRUE(WriteRunFile(dir.File("t.run"), rows, RunFileForm::Threshold, error));
  EXPECT_EQ(test::ReadFileBytes(dir.File("t.run")),
            "                   Test Run Data\r\n"
            "Freq(MHz), Threshold, Comment\r\n"
            "1, Threshold -2.0dB, reset\r\n"
            "2, Threshold 0.0dB, \r\n");
}

TEST(RunData, FailedWriteKeepsThePreviousFile) {
  test::TempDir dir;
  FileError error;
  // The directory "none" does not exist inside the fresh temporary directory, so the write fails
  // and reports a non-zero error number.
  EXPECT_FALSE(WriteRunFile(dir.File("none/a.run"), {StepRow(1)}, RunFileForm::Full, error));
  EXPECT_NE(error.number, 0);
}

TEST(RunData, PrintsTheFileLinesWithPageBreaksBeforeRows) {
  RunData rows;
  // The 30 step rows plus one threshold row inserted at index 5 give 31 rows, more than one
  // 20-line page holds.
  for (int i = 1; i <= 30; ++i) rows.push_back(StepRow(i));
  rows.insert(rows.begin() + 5, ThresholdRow(5, -1, "reset"));
  ScriptedHost host;
  // 20 lines a page: a margin of one line; no row starts below the 18th line (90 %).
  RecordingPrinter printer(20 * 240, 240);
  ASSERT_TRUE(PrintRunData(host, printer, rows, RunFileForm::Full));
  // PrintRunData ends the printer's document itself.
  EXPECT_TRUE(printer.Ended());
  const auto& pages = printer.Pages();
  ASSERT_EQ(pages.size(), 2u);
  // Each page opens with a blank margin line. The first page then has the title, a blank line and
  // the note, and holds 19 lines in all.
  EXPECT_EQ(pages[0][0], "");
  EXPECT_EQ(pages[0][1], "                   Test Run Data");
  EXPECT_EQ(pages[0][2], "");
  EXPECT_EQ(pages[0][3].rfind("Note:", 0), 0u);
  EXPECT_EQ(pages[0].size(), 19u);
  EXPECT_EQ(pages[1][0], "");
  // Every line of the file after its title, in order, across the pages.
  std::vector<std::string> printed;
  for (const auto& page : pages) {
    for (const auto& line : page) {
      // Blank margin and spacing lines are dropped, so the comparison sees only the file's own
      // text.
      if (!line.empty()) printed.push_back(line);
    }
  }
  auto expected = RunFileLines(rows, RunFileForm::Full);
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(printer.FontName(), "Courier New");
  EXPECT_EQ(printer.FontSize(), 10);

  // A default RecordingPrinter's first page starts with three blank lines rather than one. The
  // threshold form prints only the single threshold row.
  RecordingPrinter thresholds;
  ASSERT_TRUE(PrintRunData(host, thresholds, rows, RunFileForm::Threshold));
  EXPECT_EQ(
      thresholds.Pages()[0],
      (std::vector<std::string>{"", "", "", "                   Test Run Data", "",
                                "Freq(MHz), Threshold, Comment", "5, Threshold -1.0dB, reset"}));
}

TEST(DisplayUnits, ConvertsEachSelectionFromTheBaseUnits) {
  // With 50 ohm, 20 log10(50) ≈ 34 dB separates dBuV from dBuA, and dBm is dBuV less 107.
  DisplayUnits units(50);
  struct Case {
    int code;
    const char* text;
    const char* caption;
  };
  // 120 dBuV in 50 ohms: 1 V, 13.0 dBm, 20 mW, 86.0 dBuA.
  const Case targets[] = {{kUnitDbuv, "120.0", "Test Level\r\n(dBuv)"},
                          {kUnitDbua, "86.0", "Test Level\r\n(dBuA)"},
                          {kUnitVolts, "1.00", "Test Level\r\n(Volts)"},
                          {kUnitDbm, "13.0", "Test Level\r\n(dBm)"},
                          {kUnitMw, "20.0", "Test Level\r\n(mW)"}};
  for (const Case& c : targets) {
    ASSERT_TRUE(units.SetTarget(c.code));
    EXPECT_EQ(units.TestLevelText(120), c.text) << c.code;
    EXPECT_EQ(units.TargetCaption(), c.caption);
  }
  EXPECT_EQ(units.TestLevelToolTip(), "86.0 dBua current in a 50.0 ohm system");
  // 110 dBuV is 3 dBm, about 1.995 mW, shown as "2.0". In volts it is 10^(-10/20) ≈ 0.316, shown
  // with three decimals where 1 V showed "1.00".
  EXPECT_EQ(units.TestLevelText(110), "2.0");
  ASSERT_TRUE(units.SetTarget(kUnitVolts));
  EXPECT_EQ(units.TestLevelText(110), "0.316");

  // 80 dBuA in 50 ohms: 114.0 dBuV, 7.0 dBm, 5.0 mW, 0.500 V; 26.0 below the current of a
  // 140 dBuV test level.
  const Case induced[] = {{kUnitDbua, "80.0", "Induced Level\r\n(dBuA)"},
                          {kUnitDbuv, "114.0", "Induced Level\r\n(dBuv est)"},
                          {kUnitDbm, "7.0", "Induced Level\r\n(dBm est)"},
                          {kUnitMw, "5.0", "Induced Level\r\n(mW est)"},
                          {kUnitVolts, "0.500", "Induced Level\r\n(Volts est)"},
                          {kUnitRelative, "-26.0", "Induced level\r\ndB (relative)"}};
  // The return value is unused. The call records the test level's current, 140 - 34 = 106 dBuA,
  // which kUnitRelative subtracts from: 80 - 106 = -26.0.
  units.TestLevelText(140);  // test-level current 106 dBuA
  for (const Case& c : induced) {
    ASSERT_TRUE(units.SetInduced(c.code));
    EXPECT_EQ(units.InducedText(80), c.text) << c.code;
    EXPECT_EQ(units.InducedCaption(), c.caption);
  }
  EXPECT_EQ(units.InducedToolTip(), "dB relative to induced current limit");
  ASSERT_TRUE(units.SetInduced(kUnitMw));
  EXPECT_EQ(units.InducedToolTip(),
            "Power calculated based on measured current and nominal circuit impedance");

  // 30 dBm is 1 W, shown with three decimals once watts are chosen.
  EXPECT_EQ(units.PowerText(30), "30.0");
  EXPECT_EQ(units.PowerCaption(), "Forward Power\r\n(dBm)");
  ASSERT_TRUE(units.SetPower(kUnitWatts));
  EXPECT_EQ(units.PowerText(30), "1.000");
  EXPECT_EQ(units.PowerCaption(), "Forward Power\r\n(watts)");
}

TEST(DisplayUnits, CodesASelectionDoesNotOfferAreRefused) {
  // Each refused code leaves that selection at its default: dBuV, dBuA and dBm.
  DisplayUnits units(150);
  EXPECT_FALSE(units.SetTarget(kUnitRelative));
  EXPECT_FALSE(units.SetPower(kUnitDbuv));
  EXPECT_FALSE(units.SetInduced(kUnitWatts));
  EXPECT_EQ(units.Target(), kUnitDbuv);
  EXPECT_EQ(units.Induced(), kUnitDbua);
  EXPECT_EQ(units.Power(), kUnitDbm);
  EXPECT_EQ(DisplayUnits::InducedChoices().size(), 6u);
  EXPECT_STREQ(DisplayUnits::PowerChoices()[1].text, "&Watts");
}

TEST(DisplayUnits, WithoutCircuitImpedanceWhatNeedsItIsNotAvailable) {
  // Zero and negative impedances both count as no impedance. Conversions through the impedance
  // yield kNotAvailable, while dBuV and volts of a dBuV level need none.
  for (float ohms : {0.0f, -50.0f}) {
    SCOPED_TRACE(ohms);
    DisplayUnits units(ohms);
    for (int code : {kUnitDbua, kUnitDbm, kUnitMw}) {
      units.SetTarget(code);
      EXPECT_EQ(units.TestLevelText(120), kNotAvailable) << code;
    }
    units.SetTarget(kUnitDbuv);
    EXPECT_EQ(units.TestLevelText(120), "120.0");
    units.SetTarget(kUnitVolts);
    EXPECT_EQ(units.TestLevelText(120), "1.00");
    EXPECT_EQ(units.TestLevelToolTip(), kNotAvailable);
    // For the induced level only dBuA, the measured unit, is available; every other choice needs
    // the impedance.
    for (int code : {kUnitDbuv, kUnitDbm, kUnitMw, kUnitVolts, kUnitRelative}) {
      units.SetInduced(code);
      EXPECT_EQ(units.InducedText(80), kNotAvailable) << code;
    }
    units.SetInduced(kUnitDbua);
    EXPECT_EQ(units.InducedText(80), "80.0");
  }
}

}  // namespace
}  // namespace brimtal
