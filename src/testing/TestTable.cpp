// The frequency table of an immunity test.
#include "testing/TestTable.h"

#include <algorithm>
#include <cmath>

#include "equipment/ReadFreq.h"

namespace brimtal {

namespace {

// Relative distance within which a swept frequency is the stop frequency.
constexpr double kSameAsStopRelative = 1e-9;
// One step more than the table may hold: generating stops there.
constexpr std::size_t kTooMany = static_cast<std::size_t>(kMaxTestSteps) + 1;

// False when the sweep would give more than kMaxTestSteps steps.
bool AddLinearSweep(const TestDefinition& def, TestTable& table) {
  const double step = def.LinStepMHz;
  if (!(step > 0)) return true;
  const double count = std::nearbyint((def.StopFreq - def.StartFreq) / step + 1.0);
  if (!std::isfinite(count) || count > static_cast<double>(kTooMany)) return false;
  for (long i = 1; i <= static_cast<long>(count); ++i) {
    double f = def.StartFreq + static_cast<double>(i - 1) * step;
    if (std::fabs(f - def.StopFreq) <= kSameAsStopRelative * std::fabs(def.StopFreq)) {
      f = def.StopFreq;
    }
    // The rounded count can reach half a step beyond the stop, outside what was calibrated.
    if (f > def.StopFreq) break;
    table.push_back({f, def.SweepDwell, kNotLeveled});
  }
  return true;
}

bool AddLogSweep(const TestDefinition& def, TestTable& table) {
  const double factor = 1.0 + def.LogStepPct / 100.0;
  for (double f = def.StartFreq; f < def.StopFreq; f *= factor) {
    // A step too small to move the frequency (or none at all) would never end.
    if (table.size() == kTooMany) return false;
    table.push_back({f, def.SweepDwell, kNotLeveled});
  }
  table.push_back({def.StopFreq, def.SweepDwell, kNotLeveled});
  return true;
}

void AddDiscretes(Host& host, const TestDefinition& def, TestTable& table) {
  FreqList list;
  if (FileTolist(host, def.DiscreteListFile, list) < 2) return;
  // The walk ends at the first entry above the stop: sorted first, no entry in range is lost
  // behind a larger one.
  SortFreqs(list, host);
  for (double f : list) {
    if (f > def.StopFreq) break;
    if (f >= def.StartFreq) table.push_back({f, def.DiscreteDwell, kNotLeveled});
  }
}

}  // namespace

TestTableResult BuildTestTable(Host& host, const TestDefinition& def) {
  TestTableResult result;
  TestTable& table = result.table;
  bool fits = true;
  if (def.SweepOn && def.SweepType == 0) fits = AddLinearSweep(def, table);
  if (def.SweepOn && def.SweepType == 1) fits = AddLogSweep(def, table);
  if (fits && def.DiscretesOn) AddDiscretes(host, def, table);
  if (!fits || table.size() > static_cast<std::size_t>(kMaxTestSteps)) {
    result.tooMany = true;
    table.clear();
    return result;
  }
  std::stable_sort(table.begin(), table.end(),
                   [](const TestStep& a, const TestStep& b) { return a.Freq < b.Freq; });
  return result;
}

float MaxIncrementDb(const TestDefinition& def) {
  constexpr float kDefaultIncrementDb = 6.0f;
  constexpr float kSmallestIncrementDb = 0.1f;
  const float inc = def.MaxLevelInc == 0 ? kDefaultIncrementDb : def.MaxLevelInc;
  return std::max(inc, kSmallestIncrementDb);
}

double EstimatedSeconds(const TestTable& table, const TestDefinition& def) {
  double rampSeconds = 0;
  if (def.InitLevelOffset != 0) {
    rampSeconds = std::fabs(static_cast<double>(def.InitLevelOffset) / MaxIncrementDb(def) *
                            static_cast<double>(def.InterDwell));
  }
  double total = static_cast<double>(table.size()) * rampSeconds;
  for (const TestStep& step : table) total += step.Dwell;
  return total;
}

}  // namespace brimtal
