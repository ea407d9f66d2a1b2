// The units in which the test run window shows the present step's test level, induced level
// and forward power: the three selections, their captions and tool tips, and the conversions
// from the run's base units (dBuV, dBuA, dBm). The data rows always keep the base units.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace brimtal {

// Unit codes, shared by the three selections.
inline constexpr int kUnitDbuv = 0;
inline constexpr int kUnitDbua = 1;
inline constexpr int kUnitDbm = 2;
inline constexpr int kUnitMw = 3;
inline constexpr int kUnitVolts = 4;
inline constexpr int kUnitRelative = 5;
inline constexpr int kUnitWatts = 6;

// One item of a units menu: its text and code, in menu order.
struct UnitChoice {
  const char* text;
  int code;
};

// The text shown for a value that needs the circuit impedance when there is none.
inline constexpr const char* kNotAvailable = "n/a";

class DisplayUnits {
 public:
  explicit DisplayUnits(float circuitOhms = 0) : ohms_(circuitOhms) {}

  static std::span<const UnitChoice> TargetChoices();
  static std::span<const UnitChoice> InducedChoices();
  static std::span<const UnitChoice> PowerChoices();

  // Back to the defaults (dBuV, dBuA, dBm) with the circuit impedance of the run.
  void Reset(float circuitOhms);
  // False (and nothing changed) for a code the selection does not offer.
  bool SetTarget(int code);
  bool SetInduced(int code);
  bool SetPower(int code);
  int Target() const { return target_; }
  int Induced() const { return induced_; }
  int Power() const { return power_; }

  // The captions of the units labels and the induced level's tool tip, for the present units.
  std::string TargetCaption() const;
  std::string InducedCaption() const;
  std::string PowerCaption() const;
  std::string InducedToolTip() const;

  // The test level (dBuV) in the target units. Showing it also keeps the test-level current,
  // which the relative induced display and the test level's tool tip use.
  std::string TestLevelText(float dbuv);
  // The current of the last test level shown in the circuit impedance, as a tool tip.
  std::string TestLevelToolTip() const;
  // The induced current (dBuA) in the induced units.
  std::string InducedText(float dbua) const;
  // The forward power (dBm) in the power units.
  std::string PowerText(float dbm) const;

 private:
  bool HasImpedance() const { return ohms_ > 0; }
  float ohms_;
  int target_ = kUnitDbuv;
  int induced_ = kUnitDbua;
  int power_ = kUnitDbm;
  std::optional<double> testLevelCurrent_;
};

}  // namespace brimtal
