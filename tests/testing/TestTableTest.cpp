// The frequency table of a test run: sweeps, discretes, the sort, the limits and the estimate.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/ScriptedHost.h"
#include "support/TestFiles.h"
#include "testing/TestTable.h"

namespace brimtal {
namespace {

std::vector<double> Freqs(const TestTable& table) {
  std::vector<double> freqs;
  for (const TestStep& step : table) freqs.push_back(step.Freq);
  return freqs;
}

TestDefinition Linear(double start, double stop, double step) {
  TestDefinition def;
  def.StartFreq = start;
  def.StopFreq = stop;
  def.SweepOn = true;
  def.SweepType = 0;
  def.LinStepMHz = step;
  def.SweepDwell = 3;
  return def;
}

TEST(TestTable, SweepsVisitTheRangeAndNeverPassTheStop) {
  struct Case {
    const char* name;
    TestDefinition def;
    std::vector<double> expected;
  };
  TestDefinition log = Linear(1, 1.1, 0);
  log.SweepType = 1;
  log.LogStepPct = 4;
  const Case cases[] = {
      {"linear, the stop not on the grid", Linear(10, 20, 3), {10, 13, 16, 19}},
      // The rounded count reaches 11 MHz, half a step beyond the stop: it is not tested.
      {"linear, the count rounds up past the stop", Linear(1, 10, 2), {1, 3, 5, 7, 9}},
      {"linear, exactly on the stop", Linear(1, 3, 0.5), {1, 1.5, 2, 2.5, 3}},
      {"logarithmic, ending at the stop", log, {1, 1.04, 1.0816, 1.1}},
  };
  ScriptedHost host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestTableResult result = BuildTestTable(host, c.def);
    EXPECT_FALSE(result.tooMany);
    const auto freqs = Freqs(result.table);
    ASSERT_EQ(freqs.size(), c.expected.size());
    for (std::size_t i = 0; i < freqs.size(); ++i) EXPECT_NEAR(freqs[i], c.expected[i], 1e-9);
    for (const TestStep& step : result.table) {
      EXPECT_EQ(step.Dwell, 3);
      EXPECT_EQ(step.ReachedLevel, kNotLeveled);
    }
  }
}

TEST(TestTable, AStepSumThatMissesTheStopByRoundingIsTheStop) {
  ScriptedHost host;
  const TestTableResult result = BuildTestTable(host, Linear(0.15, 80, 0.05));
  ASSERT_EQ(result.table.size(), 1598u);
  EXPECT_EQ(result.table.back().Freq, 80.0);
}

TEST(TestTable, DiscretesAreSortedInWithTheSweep) {
  test::TempDir dir;
  ScriptedHost host;
  TestDefinition def = Linear(2, 8, 2);
  def.DiscretesOn = true;
  def.DiscreteDwell = 7;
  def.DiscreteListFile = dir.File("d.lst");
  // Unsorted, with entries outside the range and one equal to a swept frequency: an entry
  // above the stop ahead of others in range must not end the walk.
  test::WriteFileBytes(def.DiscreteListFile, "9\r\n3\r\n1\r\n4\r\n7.5\r\n");
  const TestTable table = BuildTestTable(host, def).table;
  EXPECT_EQ(Freqs(table), (std::vector<double>{2, 3, 4, 4, 6, 7.5, 8}));
  // The discrete dwell goes with the discretes, the sweep's with the sweep.
  EXPECT_EQ(table[1].Dwell, 7);
  EXPECT_EQ(table[2].Dwell + table[3].Dwell, 7 + 3);
  EXPECT_EQ(table[5].Dwell, 7);

  // A list of one frequency is no list of discretes.
  test::WriteFileBytes(def.DiscreteListFile, "5\r\n");
  EXPECT_EQ(Freqs(BuildTestTable(host, def).table), (std::vector<double>{2, 4, 6, 8}));
  def.SweepOn = false;
  EXPECT_TRUE(BuildTestTable(host, def).table.empty());
}

TEST(TestTable, MoreThanTheStepNumbersHoldIsRefused) {
  ScriptedHost host;
  TestDefinition fits = Linear(1, 1 + 32766 * 0.001, 0.001);
  EXPECT_EQ(BuildTestTable(host, fits).table.size(), 32767u);
  EXPECT_FALSE(BuildTestTable(host, fits).tooMany);
  const TestDefinition tooMany = Linear(1, 1 + 32767 * 0.001, 0.001);
  EXPECT_TRUE(BuildTestTable(host, tooMany).tooMany);
  EXPECT_TRUE(BuildTestTable(host, tooMany).table.empty());
  // A logarithmic step of 0 would never end.
  TestDefinition endless = Linear(1, 2, 0);
  endless.SweepType = 1;
  endless.LogStepPct = 0;
  EXPECT_TRUE(BuildTestTable(host, endless).tooMany);

  // Discretes count too.
  test::TempDir dir;
  TestDefinition both = fits;
  both.DiscretesOn = true;
  both.DiscreteListFile = dir.File("d.lst");
  test::WriteFileBytes(both.DiscreteListFile, "1.5\r\n2\r\n");
  EXPECT_TRUE(BuildTestTable(host, both).tooMany);
}

TEST(TestTable, EstimateCountsEveryDwellAndTheRamps) {
  TestDefinition def = Linear(1, 4, 1);
  def.SweepDwell = 10;
  def.InitLevelOffset = -12;
  def.MaxLevelInc = 3;
  def.InterDwell = 0.5f;
  ScriptedHost host;
  const TestTable table = BuildTestTable(host, def).table;
  // 4 steps x (12 / 3 x 0.5 s) + 4 x 10 s.
  EXPECT_DOUBLE_EQ(EstimatedSeconds(table, def), 4 * 2.0 + 40);
  def.MaxLevelInc = 0;  // 6 dB steps
  EXPECT_DOUBLE_EQ(EstimatedSeconds(table, def), 4 * 1.0 + 40);
  def.InitLevelOffset = 0;
  EXPECT_DOUBLE_EQ(EstimatedSeconds(table, def), 40);
}

TEST(TestTable, LevelIncrementIsSixWhenZeroAndNeverBelowATenth) {
  TestDefinition def;
  for (auto [inc, expected] : {std::pair{0.0f, 6.0f}, {2.5f, 2.5f}, {0.01f, 0.1f}}) {
    def.MaxLevelInc = inc;
    EXPECT_FLOAT_EQ(MaxIncrementDb(def), expected) << inc;
  }
}

}  // namespace
}  // namespace brimtal
