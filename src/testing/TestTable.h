// The frequency table of an immunity test: the swept and discrete frequencies of a test
// definition with their dwells, sorted, and the estimated time of the whole run.
#pragma once

#include <string>
#include <vector>

#include "testing/TestSetup.h"

namespace brimtal {

class Host;

// One frequency step of a test run.
struct TestStep {
  double Freq = 0;            // MHz
  double Dwell = 0;           // s, once the level is reached
  float ReachedLevel = -999;  // dBm, the generator level reached; -999 until leveled
};

// Step k of a run (counting from 1, as the operator sees it) is element k - 1.
using TestTable = std::vector<TestStep>;

// Step numbers are 16-bit: a longer table is refused.
inline constexpr int kMaxTestSteps = 32767;

inline constexpr float kNotLeveled = -999.0f;

struct TestTableResult {
  TestTable table;
  // True when the definition gives more than kMaxTestSteps steps (the table is then empty).
  bool tooMany = false;
};

// The steps of a definition, sorted by ascending frequency (equal frequencies both stay):
// - a linear sweep visits StartFreq + (i - 1) x LinStepMHz for i = 1 to n, n the rounded count
//   of steps; a step within 1e-9 relative of StopFreq is StopFreq, and none lies above it;
// - a logarithmic sweep visits StartFreq, each next frequency LogStepPct above the last while
//   below StopFreq, then StopFreq itself;
// - discretes, when the list file holds two entries or more, are its entries within
//   [StartFreq, StopFreq] (in any order in the file).
// Reading the list file may show its own message.
TestTableResult BuildTestTable(Host& host, const TestDefinition& def);

// The level increment of a run: MaxLevelInc, 6 dB when it is 0, and never below 0.1 dB.
float MaxIncrementDb(const TestDefinition& def);

// The estimated time of a run in seconds: every dwell, plus for every step the intermediate
// dwells of a ramp over InitLevelOffset in steps of the level increment.
double EstimatedSeconds(const TestTable& table, const TestDefinition& def);

}  // namespace brimtal
