// A test definition: which calibration an immunity test plays back, which frequencies it
// visits and for how long, the modulation, how the level is approached and held, and whether
// the induced current is watched and limited. Kept in a .tst file.
#pragma once

#include <cstdint>
#include <string>

namespace brimtal {

// Fields in file order (line n of the file holds field n).
struct TestDefinition {
  std::string CalInfoFile;  // .bminfo path
  double StartFreq = 0;     // MHz
  double StopFreq = 0;
  bool SweepOn = false;
  std::int32_t SweepType = 0;  // 0 linear, 1 logarithmic
  double LinStepMHz = 0;
  double LogStepPct = 0;
  double SweepDwell = 0;  // s
  bool DiscretesOn = false;
  std::string DiscreteListFile;
  double DiscreteDwell = 0;  // s
  std::int32_t ModType = 0;  // 0 none, 1 AM, 2 FM, 3 pulse
  float AmDepth = 0;         // %
  float AmModFreq = 0;       // kHz
  float FmDeviation = 0;     // kHz
  float FmModFreq = 0;       // kHz
  float PulseWidth = 0;      // ms
  float PulsePeriod = 0;     // ms
  bool ConstantPeak = false;
  std::int32_t LevelingMode = 0;  // 0 substitution, 1 closed loop (stored and shown only)
  float InitLevelOffset = 0;      // dB, never positive
  float MaxLevelInc = 0;          // dB, never negative; 0 means 6 dB
  float InterDwell = 0;           // s
  std::int32_t CalDataUsed = 0;   // 0 generator levels, 1 forward power, 2 net power
  bool AdjustLevels = false;
  double AdjustLevelsDb = 0;  // negative when used
  bool UseMonitorProbe = false;
  bool LimitCurrent = false;
  float LimitMargin = 0;       // dB
  float CircuitImpedance = 0;  // ohms
  bool ModOffBetweenFreqs = false;
  bool UseAmDepthForModOff = false;
  // Lines 33 to 37 are spare and always written empty.

  bool operator==(const TestDefinition&) const = default;
};

inline constexpr std::int32_t kModNone = 0;
inline constexpr std::int32_t kModAm = 1;
inline constexpr std::int32_t kModFm = 2;
inline constexpr std::int32_t kModPulse = 3;

inline constexpr std::int32_t kCalDataSigGen = 0;
inline constexpr std::int32_t kCalDataFwdPwr = 1;
inline constexpr std::int32_t kCalDataNetPwr = 2;

}  // namespace brimtal
