// Factor tables: reading factor files, interpolation, merging, the sweep, saving and printing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "factors/InterpClass.h"
#include "shell/Host.h"
#include "shell/Printer.h"
#include "shell/ScriptedHost.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

using Points = std::vector<std::pair<double, float>>;

Points PointsOf(const InterpClass& table) {
  Points points;
  for (const auto& p : table.Points()) points.emplace_back(p.Freq, p.Value);
  return points;
}

std::string FactorFile(const Points& points) {
  std::string text;
  for (const auto& [f, v] : points) text += std::to_string(f) + " " + std::to_string(v) + "\r\n";
  return text;
}

class InterpClassTest : public ::testing::Test {
 protected:
  // Writes the text to a file of the temporary folder and reads it into the table.
  int Load(const std::string& text, const std::string& name = "table.fac") {
    // Load always writes to the same default name, so each call overwrites the previous table file
    // before InitInterp reads it; the returned 1 or 0 is InitInterp's own result.
    return table_.InitInterp(Write(text, name));
  }
  int Include(const std::string& text, const std::string& name = "more.fac") {
    // Include writes under a different default name, so the file the table was loaded from stays
    // on disk next to the merged one.
    return table_.IncludeInterp(Write(text, name));
  }
  std::string Write(const std::string& text, const std::string& name) {
    const std::string path = dir_.File(name);
    test::WriteFileBytes(path, text);
    return path;
  }
  float Value(double freq, int mode = kInterpLinear, int rule = kStepHigherValue) {
    // The result starts at an odd value, so a call that reports 1 without writing the result gives
    // a visibly wrong number.
    float result = -12345;
    // EXPECT rather than ASSERT lets the helper still return a value; the frequency is streamed so
    // a failure names the query.
    EXPECT_EQ(table_.InterpVal(freq, result, mode, rule), 1) << freq;
    return result;
  }

  test::TempDir dir_;
  ScriptedHost host_;
  // host_ is declared before table_, so it is constructed first and already exists when it is
  // passed to the table's constructor.
  InterpClass table_{host_};
};

// ---- reading ----

TEST_F(InterpClassTest, SkipsHeaderLinesAndInterpolatesLinearlyAndLogarithmically) {
  // The fixture's header lines are skipped and two points remain. Linear at 5.5 gives 0 + (5.5 -
  // 1) / (10 - 1) * 2 = 1. Logarithmic gives 0 + log10(5.5 / 1) / log10(10 / 1) * 2 = 2 *
  // log10(5.5).
  ASSERT_EQ(table_.InitInterp(test::DataFile("factors/title_units.fac")), 1);
  EXPECT_EQ(PointsOf(table_), (Points{{1, 0}, {10, 2}}));
  EXPECT_FLOAT_EQ(Value(5.5, kInterpLinear), 1.0f);
  EXPECT_NEAR(Value(5.5, kInterpLogarithmic), 2 * std::log10(5.5), 1e-6);
  // At the stored end points, logarithmic mode returns the stored values exactly.
  EXPECT_FLOAT_EQ(Value(1, kInterpLogarithmic), 0.0f);
  EXPECT_FLOAT_EQ(Value(10, kInterpLogarithmic), 2.0f);
  EXPECT_EQ(table_.MinFreq(), 1);
  EXPECT_EQ(table_.MaxFreq(), 10);
  EXPECT_TRUE(host_.Messages().empty());
}

TEST_F(InterpClassTest, FrequenciesOutsideTheTableLeaveTheResultAlone) {
  ASSERT_EQ(table_.InitInterp(test::DataFile("factors/title_units.fac")), 1);
  for (double f : {0.999999, 10.000001, -1.0, std::nan("")}) {
    float result = 42;
    EXPECT_EQ(table_.InterpVal(f, result, kInterpLinear, kStepHigherValue), 0) << f;
    EXPECT_EQ(result, 42) << f;
  }
  EXPECT_TRUE(host_.Messages().empty());
}

TEST_F(InterpClassTest, DataLinesAndHeaderLines) {
  struct Case {
    std::string line;
    bool data;
    double freq;
    float value;
  };
  // Commas, spaces and tabs separate fields, and fields after the second are ignored. A number
  // stops at its second dot, so "1.2.3" reads 1.2. Exponent notation, a unit word, a semicolon, a
  // single field or a blank line make a header line instead of a data line.
  const Case cases[] = {
      {"150,,,-1.5", true, 150, -1.5f},
      {"  150\t-1.5", true, 150, -1.5f},
      {",\t 150 , -1.5 7 8", true, 150, -1.5f},
      {"150 -1.5 +", true, 150, -1.5f},
      {"1.2.3 4", true, 1.2, 4},
      {".5 -.25", true, 0.5, -0.25f},
      {"+7. 3", true, 7, 3},
      {"- 3", true, 0, 3},  // a number text without digits reads as 0
      {"1.5E+2, 3", false, 0, 0},
      {"1.5e2 3", false, 0, 0},
      {"150 dB 3", false, 0, 0},
      {"150;3", false, 0, 0},
      {"150", false, 0, 0},
      {"  ,, ", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\"");
    host_.ClearMessages();
    // A header line before two data lines is skipped; a data line becomes a third point.
    ASSERT_EQ(Load(c.line + "\r\n1000, 9\r\n2000, 8\r\n"), 1);
    EXPECT_TRUE(host_.Messages().empty());
    Points expected{{1000, 9}, {2000, 8}};
    // Every data case has a frequency of at most 150, so after the sort its point comes before
    // 1000 MHz; for example "- 3" gives (0, 3) at the front.
    if (c.data) expected.insert(expected.begin(), {c.freq, c.value});
    EXPECT_EQ(PointsOf(table_), expected);
  }
}

TEST_F(InterpClassTest, RunsOfEqualValuesKeepTheirFirstAndLastPoint) {
  // Only interior points of a run of equal values are dropped, so a run of two equal values is
  // unchanged. For example, 1..4 at value 5 followed by (5, 7) becomes (1, 5), (4, 5), (5, 7).
  const std::pair<std::string, Points> cases[] = {
      {"1 5\r\n2 5\r\n3 5\r\n4 5\r\n5 7\r\n", {{1, 5}, {4, 5}, {5, 7}}},
      {"1 5\n2 5\n3 5", {{1, 5}, {3, 5}}},
      {"1 5\n2 5\n", {{1, 5}, {2, 5}}},
      {"1 4\n2 5\n3 5\n4 5\n", {{1, 4}, {2, 5}, {4, 5}}},
      {"1 5\n2 5\n3 7\n4 7\n5 7\n6 5\n", {{1, 5}, {2, 5}, {3, 7}, {5, 7}, {6, 5}}},
      // Compression works between neighbours in frequency, after the sort: the 10 MHz point
      // of this unsorted file is the end of the table, not part of a run.
      {"1 5\n10 5\n3 5\n4 7\n", {{1, 5}, {3, 5}, {4, 7}, {10, 5}}},
      {"4 5\n2 5\n3 5\n1 5\n5 6\n", {{1, 5}, {4, 5}, {5, 6}}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(PointsOf(table_), expected);
    // LastIndex counts what is left after compression, one less than the stored point count.
    EXPECT_EQ(table_.LastIndex(), static_cast<long>(expected.size()) - 1);
  }
}

TEST_F(InterpClassTest, UnsortedFileKeepsItsWholeRange) {
  // As in the unsorted compression case above, the highest frequency must survive the sort and
  // compression, so the range still ends at 10 MHz.
  ASSERT_EQ(table_.InitInterp(test::DataFile("factors/unsorted_run.fac")), 1);
  EXPECT_EQ(table_.MaxFreq(), 10);
  EXPECT_FLOAT_EQ(Value(7), 6.0f);
}

TEST_F(InterpClassTest, SortKeepsStepsInFileOrder) {
  // Out-of-order points make the sort move points across both steps; each step keeps its
  // value below the step first, whatever the magnitudes of the two values.
  ASSERT_EQ(Load("40 9\n20 1\n20 5\n60 2\n30 5\n30 0\n5 3\n50 2\n10 1\n"), 1);
  EXPECT_EQ(
      PointsOf(table_),
      (Points{{5, 3}, {10, 1}, {20, 1}, {20, 5}, {30, 5}, {30, 0}, {40, 9}, {50, 2}, {60, 2}}));
}

TEST_F(InterpClassTest, SortOrdersLargeShuffledFiles) {
  // Frequencies 0..3000 are shuffled with a fixed seed so the order is reproducible. Neighbouring
  // values i % 7 never match, so compression drops nothing and LastIndex must be 3000. The
  // "shuffled" first line is skipped as a header.
  std::vector<int> order(3001);
  for (int i = 0; i < 3001; ++i) order[static_cast<std::size_t>(i)] = i;
  std::mt19937 random(7);
  std::shuffle(order.begin(), order.end(), random);
  std::string text = "shuffled\r\n";
  for (int i : order) text += std::to_string(i) + ", " + std::to_string(i % 7) + "\r\n";
  ASSERT_EQ(Load(text), 1);
  ASSERT_EQ(table_.LastIndex(), 3000);
  for (int i = 0; i <= 3000; ++i) {
    EXPECT_EQ(table_.Points()[static_cast<std::size_t>(i)].Freq, i);
    EXPECT_EQ(table_.Points()[static_cast<std::size_t>(i)].Value, static_cast<float>(i % 7));
  }
}

TEST_F(InterpClassTest, BadFilesAreRejectedWithTheirMessage) {
  const std::string path = dir_.File("table.fac");
  const std::string endOfFile = "Unexpected end of file in " + path;
  // A file with no data line, or with a single data line, ends early. Once data has started, any
  // later line that is not data is bad data: an empty line, trailing text, a single number or an
  // exponent.
  const std::pair<std::string, std::string> cases[] = {
      {"", endOfFile},
      {"Title only\r\n", endOfFile},
      {"Title\r\nUnits\r\n", endOfFile},
      {"Title\r\n150, 2\r\n", endOfFile},  // the only data line is the last line
      {"150, 2", endOfFile},
      {"1, 0\r\n2, 1\r\n\r\n", "Bad data in calibration file"},
      {"1, 0\r\n\r\n2, 1\r\n", "Bad data in calibration file"},
      {"1, 0\r\n2, 1\r\nEnd of table\r\n", "Bad data in calibration file"},
      {"1, 0\r\n2, 1\r\n3\r\n", "Bad data in calibration file"},
      {"1, 0\n2, 2\n3, 2\n4, 2\n5E1, 2\n", "Bad data in calibration file"},
      // Numbers beyond what their fields hold, which would interpolate to NaN.
      {"1, 0\r\n2, 340282356779733661637539395458142568448\r\n3, 1\r\n",
       "Bad data in calibration file"},
      {"Title\r\n1, -1000000000000000000000000000000000000000\r\n2, 1\r\n",
       "Bad data in calibration file"},
      {"1, 0\r\n" + std::string(400, '9') + ", 1\r\n", "Bad data in calibration file"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    host_.ClearMessages();
    // A good table is loaded first, so the checks below prove that a failed load clears it:
    // LastIndex -1, no table, and MinFreq and MaxFreq -1.
    ASSERT_EQ(Load("0 0\n1 1\n"), 1);
    EXPECT_EQ(Load(text), 0);
    EXPECT_EQ(table_.LastIndex(), -1);
    EXPECT_FALSE(table_.HasTable());
    EXPECT_EQ(table_.MinFreq(), -1);
    EXPECT_EQ(table_.MaxFreq(), -1);
    // Bad content gives exactly one plain message with an OK button and no icon, unlike the
    // critical error box for files that cannot be opened.
    ASSERT_EQ(host_.Messages().size(), 1u);
    EXPECT_EQ(host_.Messages()[0].text, message);
    EXPECT_EQ(host_.Messages()[0].buttons, MsgButtons::OK);
    EXPECT_EQ(host_.Messages()[0].icon, MsgIcon::None);
  }
}

TEST_F(InterpClassTest, TrailingEmptyLineAndOverflowFixturesAreBadData) {
  for (const char* file : {"factors/trailing_empty_line.fac", "factors/value-beyond-32-bits.fac"}) {
    host_.ClearMessages();
    EXPECT_EQ(table_.InitInterp(test::DataFile(file)), 0) << file;
    EXPECT_EQ(host_.MessageTexts(), std::vector<std::string>{"Bad data in calibration file"});
  }
  // The largest 32-bit value itself is data.
  host_.ClearMessages();
  // This value is the upper bound that the fixture and the earlier cases step over; at exactly
  // that value the line still reads as data.
  ASSERT_EQ(Load("1, 0\r\n2, 340282346638528859811704183484516925440\r\n"), 1);
  EXPECT_TRUE(host_.Messages().empty());
}

TEST_F(InterpClassTest, LineEndsAreCrLfOrLf) {
  // LF-only and CRLF files give identical points, and a last line without a line end is still
  // read.
  ASSERT_EQ(Load("Title\n1, 0\n2, 1\n3, 4\n"), 1);
  const Points lf = PointsOf(table_);
  ASSERT_EQ(Load("Title\r\n1, 0\r\n2, 1\r\n3, 4"), 1);
  EXPECT_EQ(PointsOf(table_), lf);
  EXPECT_EQ(lf, (Points{{1, 0}, {2, 1}, {3, 4}}));
}

TEST_F(InterpClassTest, ByteOrderMarkDoesNotHideTheFirstPoint) {
  // The leading bytes must not turn the first data line into a header: with or without a title
  // line, the point at 0.15 MHz is kept.
  ASSERT_EQ(Load("\xEF\xBB\xBF"
                 "0.15, -3\r\n1, 2\r\n"),
            1);
  EXPECT_EQ(PointsOf(table_), (Points{{0.15, -3}, {1, 2}}));
  ASSERT_EQ(Load("\xEF\xBB\xBF"
                 "Title\r\n0.15, -3\r\n1, 2\r\n"),
            1);
  EXPECT_EQ(PointsOf(table_), (Points{{0.15, -3}, {1, 2}}));
}

TEST_F(InterpClassTest, UnreadableFilesShowTheErrorBox) {
  const std::string missing = dir_.File("missing.fac");
  const std::string noFolder = dir_.File("nofolder/x.fac");
  // The message joins error number, description, routine name and path with "\r". A missing file
  // and a missing folder give different numbers.
  const std::pair<std::string, std::string> cases[] = {
      {missing, "Error # 53\rFile not found\rInterpClass.FileToTable\r" + missing},
      {noFolder, "Error # 76\rPath not found\rInterpClass.FileToTable\r" + noFolder},
  };
  for (const auto& [path, text] : cases) {
    host_.ClearMessages();
    EXPECT_EQ(table_.InitInterp(path), 0);
    EXPECT_EQ(table_.LastIndex(), -1);
    ASSERT_EQ(host_.Messages().size(), 1u);
    EXPECT_EQ(host_.Messages()[0].text, text);
    EXPECT_EQ(host_.Messages()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(host_.Messages()[0].title, "Error");
  }
}

TEST_F(InterpClassTest, EmptyFileNameGivesNoTableAndNoMessage) {
  ASSERT_EQ(Load("1 1\n2 2\n"), 1);
  // An empty name returns 0 without any message; unlike a bad file, it leaves LastIndex at 0
  // rather than -1, yet HasTable is false.
  EXPECT_EQ(table_.InitInterp(""), 0);
  EXPECT_EQ(table_.LastIndex(), 0);
  EXPECT_FALSE(table_.HasTable());
  EXPECT_TRUE(host_.Messages().empty());
}

// ---- interpolation ----

TEST_F(InterpClassTest, StepsGiveTheValueOnTheSameSideAndTheRuleAtTheStep) {
  // The expected values show a step at 20 MHz between 1 below and 5 above. The rule only decides
  // the value at exactly 20; at 19.999, at 10 and at 30 the side alone decides.
  ASSERT_EQ(table_.InitInterp(test::DataFile("factors/step.fac")), 1);
  const struct {
    double freq;
    int rule;
    float expected;
  } cases[] = {
      {15, kStepHigherValue, 1}, {25, kStepHigherValue, 5},    {20, kStepHigherValue, 5},
      {20, kStepLowerValue, 1},  {20, kStepLowSide, 1},        {10, kStepLowerValue, 1},
      {30, kStepHigherValue, 5}, {19.999, kStepLowerValue, 1},
  };
  // Twice, in rising and in falling order, so that every cursor position is met.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases)
      EXPECT_EQ(Value(c.freq, kInterpLinear, c.rule), c.expected) << c.freq;
    // The reversed pass in logarithmic mode expects the same values, because every expected value
    // here comes from a side of the step or the step itself.
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) {
      EXPECT_EQ(Value(it->freq, kInterpLogarithmic, it->rule), it->expected) << it->freq;
    }
  }
}

TEST_F(InterpClassTest, StepRuleDoesNotDependOnWhichSideIsHigher) {
  // Here the lower-frequency side (6) is the higher value. HigherValue picks 6, LowerValue picks
  // 2, and LowSide picks the value below the step, 6, in either mode. Away from 20 MHz the rule is
  // ignored: 15 gives 6 and 25 gives 2.
  ASSERT_EQ(Load("10 6\n20 6\n20 2\n30 2\n"), 1);
  EXPECT_EQ(Value(20, kInterpLinear, kStepHigherValue), 6);
  EXPECT_EQ(Value(20, kInterpLinear, kStepLowerValue), 2);
  EXPECT_EQ(Value(20, kInterpLinear, kStepLowSide), 6);
  EXPECT_EQ(Value(20, kInterpLogarithmic, kStepLowSide), 6);
  EXPECT_EQ(Value(15, kInterpLinear, kStepLowerValue), 6);
  EXPECT_EQ(Value(25, kInterpLinear, kStepHigherValue), 2);
}

TEST_F(InterpClassTest, LogarithmicFromAFrequencyNearZeroGivesNoValue) {
  // Logarithmic queries between the first points give -999 with return 1. Linear at 0.0000015
  // gives 2 + 0.6 / 1.1 * 2 ≈ 3.09. Logarithmic at 0.00002, between 0.000002 and 10, gives 4 + 4 *
  // log10(10) / log10(5e6) ≈ 4.60.
  ASSERT_EQ(Load("0 1\n0.0000009 2\n0.000002 4\n10 8\n"), 1);
  EXPECT_EQ(Value(0.0000005, kInterpLogarithmic), -999);
  EXPECT_EQ(Value(0.0000015, kInterpLogarithmic), -999);
  EXPECT_NEAR(Value(0.0000015, kInterpLinear), 2 + 0.6 / 1.1 * 2, 1e-5);
  EXPECT_EQ(Value(0, kInterpLogarithmic), 1);  // a stored point needs no interpolation
  EXPECT_NEAR(Value(0.00002, kInterpLogarithmic), 4 + 4 * std::log10(10.0) / std::log10(5e6), 1e-5);
}

TEST_F(InterpClassTest, CursorNeverChangesTheResult) {
  // A table with steps; frequencies in random order must give what a plain search gives.
  Points points;
  // Points sit every 3 MHz with values (i * 37) % 11, between 0 and 10. When i % 17 == 5 (i = 5,
  // 22, 39, ...), a second point at the same frequency gets a value between -20 and -14, so every
  // pair is a real step.
  for (int i = 0; i < 200; ++i) {
    points.emplace_back(i * 3.0, static_cast<float>((i * 37) % 11));
    if (i % 17 == 5) points.emplace_back(i * 3.0, static_cast<float>((i * 13) % 7) - 20);
  }
  ASSERT_EQ(Load(FactorFile(points)), 1);
  const auto& stored = table_.Points();
  // The reference scans linearly. On an exact hit followed by an equal frequency, it gives the
  // larger value for kStepHigherValue and the smaller for any other rule. Otherwise it
  // interpolates linearly from the previous point. stored[k - 1] exists because the first stored
  // frequency is 0 and f is never below it.
  auto reference = [&](double f, int rule) {
    for (std::size_t k = 0; k < stored.size(); ++k) {
      if (stored[k].Freq == f) {
        if (k + 1 < stored.size() && stored[k + 1].Freq == f) {
          return rule == kStepHigherValue ? std::max(stored[k].Value, stored[k + 1].Value)
                                          : std::min(stored[k].Value, stored[k + 1].Value);
        }
        return stored[k].Value;
      }
      if (stored[k].Freq > f) {
        const auto& a = stored[k - 1];
        const auto& b = stored[k];
        return static_cast<float>(a.Value + (f - a.Freq) / (b.Freq - a.Freq) * (b.Value - a.Value));
      }
    }
    return -1.0f;
  };
  std::mt19937 random(11);
  std::uniform_real_distribution<double> anywhere(0, 597);
  std::uniform_int_distribution<int> onPoint(0, 199);
  for (int i = 0; i < 5000; ++i) {
    // One query in three lands exactly on a stored frequency, so step rules are exercised.
    // anywhere yields values in [0, 597), which stays inside the table's last frequency of 597.
    const double f = i % 3 == 0 ? onPoint(random) * 3.0 : anywhere(random);
    const int rule = i % 2;
    ASSERT_EQ(Value(f, kInterpLinear, rule), reference(f, rule)) << f << " rule " << rule;
  }
}

TEST_F(InterpClassTest, WithoutATableEveryQueryComplains) {
  // Without a table, InterpVal and GetNextCalibPoint each return 0 and show one message each,
  // leaving value unchanged. MinFreq and MaxFreq return -1 silently, which is why only two texts
  // are expected.
  float value = 7;
  double freq = 5;
  EXPECT_EQ(table_.InterpVal(5, value, kInterpLinear, kStepHigherValue), 0);
  EXPECT_EQ(table_.GetNextCalibPoint(freq, value), 0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(table_.MinFreq(), -1);
  EXPECT_EQ(table_.MaxFreq(), -1);
  EXPECT_EQ(host_.MessageTexts(),
            (std::vector<std::string>{"No calibration points in interp file",
                                      "No calibration points in interp file"}));
}

TEST_F(InterpClassTest, MillionPointFileLoadsAndInterpolates) {
  std::string text = "Generated table\r\n";
  // Each line is at most 15 characters, so reserving 24 MB covers the whole text without regrowth.
  text.reserve(24'000'000);
  for (int i = 0; i < 1'000'000; ++i) {
    // Values i % 1000 never match their neighbour, so nothing is compressed. At 999998.75, halfway
    // between 999998.5 (998) and 999999.5 (999), the value is 998.25.
    text += std::to_string(i) + ".5, " + std::to_string(i % 1000) + "\r\n";
  }
  ASSERT_EQ(Load(text), 1);
  EXPECT_EQ(table_.LastIndex(), 999'999);
  EXPECT_EQ(table_.MaxFreq(), 999'999.5);
  EXPECT_FLOAT_EQ(Value(999'998.75), 998.25f);
  EXPECT_FLOAT_EQ(Value(123'456.5), 456.0f);
  // After the exact hit at 123456.5 MHz, the cursor holds that point's index, 123456.
  EXPECT_EQ(table_.Cursor(), 123'456);
}

// ---- merging ----

TEST_F(InterpClassTest, MergeAddsOverTheCommonRangeAndDropsTheRest) {
  // The common range is 50..100. Points outside it (1, 150, 200) are dropped. At 100 MHz the value
  // is 2 + 30 = 32. At 75 MHz the first table's 1.5 plus 20 gives 21.5. At 50 MHz, 1 is added to
  // 10 + 49 / 74 * 10.
  ASSERT_EQ(Load("50 1\n100 2\n150 3\n200 4\n"), 1);
  ASSERT_EQ(Include("1 10\n75 20\n100 30\n"), 1);
  // 75 comes from the second file (the first interpolated: 1.5); 50 from the first (the second
  // interpolated between 1 and 75 MHz).
  const float at50 = static_cast<float>(10 + (50.0 - 1) / 74 * 10);
  EXPECT_EQ(PointsOf(table_), (Points{{50, 1 + at50}, {75, 21.5f}, {100, 32}}));
  EXPECT_EQ(table_.MinFreq(), 50);
  EXPECT_EQ(table_.MaxFreq(), 100);
  EXPECT_TRUE(host_.Messages().empty());
}

TEST_F(InterpClassTest, MergeKeepsEveryStepInItsOrder) {
  const struct {
    const char* table;
    const char* merged;
    Points expected;
  } cases[] = {
      // A step in the table, none in the file (whose 50 MHz point the reader drops).
      {"30 3\n40 1\n40 5\n70 6\n", "30 0\n50 0\n70 0\n", {{30, 3}, {40, 1}, {40, 5}, {70, 6}}},
      {"30 3\n40 1\n40 5\n70 6\n",
       "30 0\n50 1\n70 0\n",
       {{30, 3}, {40, 1.5f}, {40, 5.5f}, {50, 6.33333349f}, {70, 6}}},
      // The file has a step where the table has a single point: both sides get its value.
      {"10 1\n20 2\n30 3\n", "10 0\n20 10\n20 -10\n30 0\n", {{10, 1}, {20, 12}, {20, -8}, {30, 3}}},
      // The table has a step where the file has a single point.
      {"10 0\n20 10\n20 -10\n30 0\n", "10 1\n20 2\n30 3\n", {{10, 1}, {20, 12}, {20, -8}, {30, 3}}},
      // Steps at the same frequency in both: lower side to lower side.
      {"10 0\n20 1\n20 5\n30 5\n",
       "10 0\n20 10\n20 40\n30 40\n",
       {{10, 0}, {20, 11}, {20, 45}, {30, 45}}},
      // A step of the file where the table has no point.
      {"10 0\n30 2\n", "10 0\n20 10\n20 40\n30 40\n", {{10, 0}, {20, 11}, {20, 41}, {30, 42}}},
      // A step exactly at the start of the common range.
      {"10 1\n10 5\n20 5\n", "0 0\n30 3\n", {{10, 2}, {10, 6}, {20, 7}}},
  };
  // Each case reloads table.fac with Load, so no merge result carries into the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "+\n" + c.merged);
    ASSERT_EQ(Load(c.table), 1);
    ASSERT_EQ(Include(c.merged), 1);
    EXPECT_EQ(PointsOf(table_), c.expected);
  }
}

TEST_F(InterpClassTest, RefusedMergeLeavesTheTableUnchanged) {
  const std::string file = dir_.File("more.fac");
  const std::string refused = "Data in file " + file + " does not coincide with previous cal data.";
  // A merge is refused when the two ranges do not overlap, or meet at a single frequency only (10
  // or 100 MHz). Unreadable or bad included files give their usual messages, and every refusal
  // leaves the three points as they were.
  const std::pair<const char*, std::string> cases[] = {
      {"200 1\n300 1\n", refused},
      {"1 1\n5 1\n", refused},
      {"1 1\n10 1\n", refused},  // meets the table at 10 MHz only
      {"100 1\n200 1\n", refused},
      {"Title\n", "Unexpected end of file in " + file},
      {"1 1\n2 2\nx\n", "Bad data in calibration file"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    ASSERT_EQ(Load("10 1\n50 2\n100 3\n"), 1);
    host_.ClearMessages();
    EXPECT_EQ(Include(text), 0);
    EXPECT_EQ(PointsOf(table_), (Points{{10, 1}, {50, 2}, {100, 3}}));
    EXPECT_EQ(host_.MessageTexts(), std::vector<std::string>{message});
  }
  // A missing included file also returns 0 and keeps all three points.
  EXPECT_EQ(table_.IncludeInterp(dir_.File("missing.fac")), 0);
  EXPECT_EQ(table_.LastIndex(), 2);
}

TEST_F(InterpClassTest, IncludeWithoutATableReadsTheFile) {
  // With no table, IncludeInterp reads the file as InitInterp would. A header-only file fails, and
  // a good file is compressed (2, 3, 4 at value 2 keep 2 and 4).
  EXPECT_EQ(Include("Title\n"), 0);
  EXPECT_FALSE(table_.HasTable());
  ASSERT_EQ(Include("1 1\n2 2\n3 2\n4 2\n"), 1);
  EXPECT_EQ(PointsOf(table_), (Points{{1, 1}, {2, 2}, {4, 2}}));
}

// ---- the sweep ----

// Sweeps from below the table in steps of delta MHz and returns every answer.
Points Sweep(InterpClass& table, double delta) {
  // The sweep starts at 0, below every table. Each call may replace f with a stored frequency not
  // yet handed out, and the next query continues from the returned f. The cap ends a sweep that
  // never stops at 1001 answers, which the exact expected lists would reveal.
  Points answers;
  double f = 0;
  float v = 0;
  while (table.GetNextCalibPoint(f, v) == 1 && answers.size() <= 1000) {
    answers.emplace_back(f, v);
    f += delta;
  }
  return answers;
}

std::vector<double> FrequenciesOf(const Points& points) {
  std::vector<double> freqs;
  for (const auto& point : points) freqs.push_back(point.first);
  return freqs;
}

TEST_F(InterpClassTest, SweepStopsAtEveryPointAndBothSidesOfEveryStep) {
  // Trace with steps of 10 MHz: 0 becomes 10, then 20 gives 1, then 30 first returns 20 with 5,
  // and then 30 itself. 40 becomes 35, then 45, then 55, and 65 ends the sweep. The value at 45 is
  // logarithmic between 35 (5) and 55 (3).
  ASSERT_EQ(Load("10 1\n20 1\n20 5\n35 5\n55 3\n"), 1);
  const Points answers = Sweep(table_, 10);
  EXPECT_EQ(FrequenciesOf(answers), (std::vector<double>{10, 20, 20, 30, 35, 45, 55}));
  ASSERT_EQ(answers.size(), 7u);
  EXPECT_EQ(answers[1].second, 1);
  EXPECT_EQ(answers[2].second, 5);
  EXPECT_EQ(answers[4].second, 5);
  EXPECT_NEAR(answers[5].second, 5 - 2 * std::log10(45.0 / 35) / std::log10(55.0 / 35), 1e-5);
  EXPECT_EQ(answers[6].second, 3);
}

// Three or more points at one frequency: every one is handed out, in file order.
TEST_F(InterpClassTest, SweepHandsOutEveryPointAtOneFrequency) {
  ASSERT_EQ(Load("10 0\n20 1\n20 2\n20 3\n30 4\n"), 1);
  Points answers;
  double f = 15;
  float v = 0;
  // Starting at 15 MHz, the queries 20, 25 and 30 return 20 with 1, 2 and 3 in file order. The
  // next 25 is answered itself, then 30 gives 4, and 35 ends the sweep.
  while (table_.GetNextCalibPoint(f, v) == 1 && answers.size() < 20) {
    answers.emplace_back(f, v);
    f += 5;
  }
  ASSERT_EQ(answers.size(), 6u);
  EXPECT_EQ(answers[0].first, 15);
  EXPECT_EQ(answers[1], (std::pair<double, float>{20, 1}));
  EXPECT_EQ(answers[2], (std::pair<double, float>{20, 2}));
  EXPECT_EQ(answers[3], (std::pair<double, float>{20, 3}));
  EXPECT_EQ(answers[4].first, 25);
  EXPECT_EQ(answers[5], (std::pair<double, float>{30, 4}));
}

TEST_F(InterpClassTest, SweepOverAnyTableEnds) {
  const std::pair<const char*, std::vector<double>> cases[] = {
      // Steps whose two values are equal are passed like any other step.
      {"10 1\n20 3\n20 3\n30 5\n", {10, 17, 20, 20, 27}},
      {"10 2\n10 2\n30 5\n", {10, 10, 17, 24}},
      {"10 1\n24 4\n24 4\n", {10, 17, 24}},
      {"10 1\n20 1\n20 1\n30 2\n", {10, 17, 20, 27}},
      {"10 1\n20 5\n20 1\n30 2\n", {10, 17, 20, 20, 27}},
  };
  for (const auto& [text, freqs] : cases) {
    SCOPED_TRACE(text);
    ASSERT_EQ(Load(text), 1);
    // The file is read into a new table, so the cursor state left by sweeps over table_ cannot
    // change the answers. "10 1, 20 1, 20 1" is compressed to one point at 20, which is why that
    // case stops at 20 only once.
    InterpClass fresh(host_);
    ASSERT_EQ(fresh.InitInterp(dir_.File("table.fac")), 1);
    EXPECT_EQ(FrequenciesOf(Sweep(fresh, 7)), freqs);
  }
}

TEST_F(InterpClassTest, SweepInterpolatesLogarithmicallyWithTheLowerValueAtSteps) {
  ASSERT_EQ(Load("1 0\n100 4\n"), 1);
  double f = 10;
  float v = 0;
  // No stored point lies between 1 and 10 MHz, so f stays 10. Its value is 0 + 4 * log10(10) /
  // log10(100) = 2. Beyond the last point, at 100.5, the call returns 0.
  ASSERT_EQ(table_.GetNextCalibPoint(f, v), 1);
  EXPECT_EQ(f, 10);
  EXPECT_FLOAT_EQ(v, 2);
  f = 100.5;
  EXPECT_EQ(table_.GetNextCalibPoint(f, v), 0);
}

// ---- copying, saving, printing ----

TEST_F(InterpClassTest, GetTableEndsWithAZeroElement) {
  std::vector<double> freqs{1, 2, 3, 4, 5};
  std::vector<float> values{1, 2, 3, 4, 5};
  // GetTable replaces the vectors' contents: with no table, only a single 0 in each; otherwise the
  // points followed by a 0.
  table_.GetTable(freqs, values);
  EXPECT_EQ(freqs, std::vector<double>{0});
  EXPECT_EQ(values, std::vector<float>{0});
  ASSERT_EQ(Load("0.15 -3\n150 1.25\n"), 1);
  table_.GetTable(freqs, values);
  EXPECT_EQ(freqs, (std::vector<double>{0.15, 150, 0}));
  EXPECT_EQ(values, (std::vector<float>{-3, 1.25f, 0}));
}

TEST_F(InterpClassTest, SaveFileWritesOneLinePerPoint) {
  ASSERT_EQ(Load("Title\n0.15 -3\n150 1.25\n200 1.23456\n250 -0.0004\n1000 7.0005\n"), 1);
  const std::string path = dir_.File("saved.fac");
  ASSERT_EQ(table_.SaveFile(path), 1);
  // Frequencies are written without trailing zeros. Values are rounded to three decimals with at
  // least one decimal, and -0.0004 is written as "0.0" without a sign; lines end in CRLF and there
  // is no header.
  EXPECT_EQ(test::ReadFileBytes(path),
            "0.15, -3.0\r\n150, 1.25\r\n200, 1.235\r\n250, 0.0\r\n1000, 7.001\r\n");
  EXPECT_TRUE(host_.Messages().empty());
}

TEST_F(InterpClassTest, SavedFilesReadBack) {
  ASSERT_EQ(Load("0.00001 1\n0.0000123 2\n0.15 -3\n123456.789012345 4\n"), 1);
  const Points before = PointsOf(table_);
  const std::string path = dir_.File("saved.fac");
  ASSERT_EQ(table_.SaveFile(path), 1);
  // The frequencies keep all their digits, so reading the saved file back gives exactly the same
  // points.
  EXPECT_EQ(test::ReadFileBytes(path),
            "0.00001, 1.0\r\n0.0000123, 2.0\r\n0.15, -3.0\r\n123456.789012345, 4.0\r\n");
  InterpClass again(host_);
  ASSERT_EQ(again.InitInterp(path), 1);
  EXPECT_EQ(PointsOf(again), before);
}

TEST_F(InterpClassTest, FailedSaveKeepsThePreviousFile) {
  ASSERT_EQ(Load("1 1\n2 2\n"), 1);
  const std::string path = dir_.File("old.fac");
  test::WriteFileBytes(path, "old content\r\n");
  // With owner write permission removed, the save must fail, report error 70 and leave the old
  // bytes untouched.
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(table_.SaveFile(path), 0);
  EXPECT_EQ(test::ReadFileBytes(path), "old content\r\n");
  const std::string noFolder = dir_.File("nofolder/new.fac");
  EXPECT_EQ(table_.SaveFile(noFolder), 0);
  ASSERT_EQ(host_.Messages().size(), 2u);
  EXPECT_EQ(host_.Messages()[0].text,
            "Error # 70\rPermission denied\rInterpClass.SaveFile\r" + path);
  EXPECT_EQ(host_.Messages()[0].icon, MsgIcon::Critical);
  EXPECT_EQ(host_.Messages()[0].title, "Error");
  EXPECT_EQ(host_.Messages()[1].text,
            "Error # 76\rPath not found\rInterpClass.SaveFile\r" + noFolder);
}

TEST_F(InterpClassTest, SaveWithoutATableKeepsTheFile) {
  const std::string path = dir_.File("keep.fac");
  test::WriteFileBytes(path, "1, 1\r\n2, 2\r\n");
  // Without a table, nothing is written: the old file stays and one message is shown.
  EXPECT_EQ(table_.SaveFile(path), 0);
  EXPECT_EQ(test::ReadFileBytes(path), "1, 1\r\n2, 2\r\n");
  EXPECT_EQ(host_.MessageTexts(), std::vector<std::string>{"No calibration points in interp file"});
}

TEST_F(InterpClassTest, PrintTableRepeatsTheHeadingOnEveryPage) {
  ASSERT_EQ(Load("0.15 -3\n1 0.5\n10 1.25\n100 -12.3456\n1000 4\n"), 1);
  // Lines of 240 twips on a page of 2880: a new page once a line ends below 1440 twips.
  RecordingPrinter printer(2880, 240);
  ASSERT_EQ(table_.PrintTable(printer), 1);
  EXPECT_EQ(printer.FontName(), "Courier New");
  EXPECT_EQ(printer.FontSize(), 10);
  EXPECT_FALSE(printer.FontBold());
  EXPECT_TRUE(printer.Ended());
  const std::string heading = "              Freq          Loss";
  // Each page starts with three empty lines and the heading. Values use the save format, so
  // -12.3456 prints as -12.346 and 4 as 4.0.
  const std::vector<std::vector<std::string>> pages = {
      {"", "", "", heading, "               0.15         -3.0", "               1            0.5",
       "               10           1.25"},
      {"", "", "", heading, "               100          -12.346",
       "               1000         4.0"},
  };
  EXPECT_EQ(printer.Pages(), pages);
  EXPECT_TRUE(host_.Messages().empty());
}

// A printer that throws on its sixth line. CurrentY stays 0 against a page height of 20000, so no
// page break occurs. With three points, the sixth line is the second point.
class FailingPrinter final : public Printer {
 public:
  void SetFont(const std::string&, double, bool) override {}
  void PrintLine(const std::string&) override {
    if (++lines_ > 5) throw PrinterError(482, "Printer error");
  }
  int CurrentY() const override { return 0; }
  int PageHeight() const override { return 20000; }
  void NewPage() override {}
  void EndDoc() override {}

 private:
  int lines_ = 0;
};

TEST_F(InterpClassTest, PrinterFailureShowsTheErrorBox) {
  ASSERT_EQ(Load("1 1\n2 2\n3 3\n"), 1);
  FailingPrinter printer;
  EXPECT_EQ(table_.PrintTable(printer), 0);
  ASSERT_EQ(host_.Messages().size(), 1u);
  // PrintTable catches the printer error and shows its number, text and routine name, with no
  // path, in a critical box, then returns 0.
  EXPECT_EQ(host_.Messages()[0].text, "Error # 482\rPrinter error\rInterpClass.PrintTable");
  EXPECT_EQ(host_.Messages()[0].icon, MsgIcon::Critical);
  EXPECT_EQ(host_.Messages()[0].title, "Error");
}

}  // namespace
}  // namespace brimtal
