// What the test definition window decides on plain values: the order and rules by which its
// boxes and choices are checked and taken into the test definition, and the equipment a test
// needs before it can start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brimtal {

class Host;
struct EquipmentConfig;
struct TestDefinition;

// The tabs of the test definition window.
inline constexpr int kTabFrequencies = 0;
inline constexpr int kTabModulation = 1;
inline constexpr int kTabCalibrationFile = 2;
inline constexpr int kTabTestLevel = 3;

// The tabs of the configuration window that Start opens when equipment is missing.
inline constexpr int kConfigTabInstruments = 0;
inline constexpr int kConfigTabFactors = 1;

// The longest dwell: the dwell timer counts milliseconds in 32 bits.
inline constexpr double kLongestDwellSeconds = 86400;
// The smallest ramp increment other than 0 (which means 6 dB steps): anything finer would
// take practically for ever.
inline constexpr double kMinLevelIncrementDb = 0.1;
// The smallest EUT circuit impedance the current limit is derived from.
inline constexpr double kMinCircuitImpedanceOhms = 1;

// An option group with none of its buttons chosen.
inline constexpr std::int32_t kNoOptionChosen = -1;

// The window's boxes and choices, collected for checking.
struct TestDefEntries {
  std::string calFreqRange;  // the frequency range of the cal info shown ("0.15 - 80")
  std::string calInfoFile;   // lblCalFileName's full path
  std::string startFreq;
  std::string stopFreq;
  bool freqSweep = false;
  bool linStep = false;  // optLinStep chosen (else the steps are logarithmic)
  std::string linearStep;
  std::string logStep;
  std::string sweepDwell;
  bool freqList = false;
  std::string listFile;  // lblListFile's full path
  std::string discreteDwell;
  std::int32_t modType = kNoOptionChosen;  // kModNone .. kModPulse
  std::string amDepth;
  std::string amModFreq;
  std::string fmDev;
  std::string fmModFreq;
  std::string pulsePeriod;
  std::string pulseWidth;
  bool constPeak = false;
  bool modOffBetweenFreqs = false;
  bool useAmDepth = false;
  bool realTimeLevel = false;  // optRealTimeLevel chosen
  std::string initLevOffset;
  std::string levelInc;
  bool extrapolate = false;
  std::string extrapolateTo;
  std::string interDwell;
  std::int32_t calData = kNoOptionChosen;  // kCalDataSigGen .. kCalDataNetPwr
  bool monitorProbe = false;
  std::string circuitImpedance;
  bool limitCurrent = false;
  std::string limitMargin;
};

// The boxes that hold numbers.
enum class TestDefBox {
  None,
  StartFreq,
  StopFreq,
  LinearStep,
  LogStep,
  SweepDwell,
  DiscreteDwell,
  AmDepth,
  AmModFreq,
  FmDev,
  FmModFreq,
  PulsePeriod,
  PulseWidth,
  InitLevOffset,
  LevelInc,
  ExtrapolateTo,
  InterDwell,
  CircuitImpedance,
  LimitMargin,
};

// The tab that holds a box.
int TabOfBox(TestDefBox box);

enum class TestDefFault { None, NotNumber, OutOfRange, Message };

// Why the entries were refused: a box with the input warning to give, or a message on a tab.
struct TestDefCheck {
  TestDefFault fault = TestDefFault::None;
  TestDefBox box = TestDefBox::None;
  int tab = kTabFrequencies;
  std::string message;
  bool Passed() const { return fault == TestDefFault::None; }
};

// Checks the entries in the window's order and takes them into the record, stopping at the
// first refusal; values taken before it stay in the record. A start or stop frequency outside
// the calibrated range is told through the host and moved to its end (entries.startFreq and
// entries.stopFreq then hold the new text), and the checks go on. The five spare lines are
// always empty, so they are not part of the record.
TestDefCheck CollectTestDefinition(Host& host, TestDefEntries& entries, TestDefinition& record);

// The calibrated range of a cal info range text, low and high as written: split at " - "
// when the text holds it (so that "1E-05 - 80" keeps its exponent), else at "-". Nothing
// when it does not give two numbers.
struct CalRangeParts {
  std::string low;
  std::string high;
};
std::optional<CalRangeParts> SplitCalRange(const std::string& rangeText);

// What Start finds missing in the equipment configuration, and the tab of the configuration
// window that holds it.
struct EquipmentShortfall {
  std::string message;
  int configTab = kConfigTabInstruments;
};
std::optional<EquipmentShortfall> CheckTestEquipment(const TestDefinition& definition,
                                                     const EquipmentConfig& equipment);

}  // namespace brimtal
