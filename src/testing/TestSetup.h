// A test definition: which calibration an immunity test plays back, which frequencies it
// visits and for how long, the modulation, how the level is approached and held, and whether
// the induced current is watched and limited. Kept in a .tst file, printed as the "Test Run
// Parameters" sheet.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace brimtal {

class Host;
class Printer;
struct CalInfoRecord;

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

inline constexpr std::int32_t kSweepLinear = 0;
inline constexpr std::int32_t kSweepLog = 1;

inline constexpr std::int32_t kLevelingSubstitution = 0;
inline constexpr std::int32_t kLevelingClosedLoop = 1;

// Lines of a test definition file: 32 values and five spare lines.
inline constexpr int kTestDefinitionLines = 37;

// The module that owns the program's one test definition and its file.
class TestSetup {
 public:
  using LogWriter = std::function<void(const std::string&)>;
  TestSetup(Host& host, LogWriter writeLog);

  TestDefinition& Record() { return record_; }
  const TestDefinition& Record() const { return record_; }

  // Fills record from the file; true when every value line was read. A missing line or a
  // value that does not convert ends the read: the fields read before keep their new values
  // and TestFileName stays as it was. Nothing is shown: callers report a failure. A relative
  // calibration or list path names a file beside the test definition file, so that a set of
  // files works wherever it is copied.
  bool LoadDef(const std::string& path, TestDefinition& record);
  // Writes the record, replacing the file in one step; false after the file-error box (the
  // previous file is left as it was).
  bool SaveDef(const std::string& path, const TestDefinition& record);

  // The file last read or written successfully.
  const std::string& TestFileName() const { return testFileName_; }
  // True when TestFileName names a file that nobody may write to.
  bool TestFileIsReadOnly() const;

  // The Test Run Parameters sheet of the current record and the calibration it plays back,
  // as text with CR LF after each line (the run log takes it).
  std::string StringPrintTestSetup(const CalInfoRecord& calInfo) const;
  // The same sheet on paper; false after the error box when the printer fails.
  bool PrintTestSetup(Printer& printer, const CalInfoRecord& calInfo) const;

 private:
  Host& host_;
  LogWriter writeLog_;
  TestDefinition record_;
  std::string testFileName_;
};

}  // namespace brimtal
