// Display units of the test run window.
#include "testing/DisplayUnits.h"

#include <algorithm>

#include "factors/Conversions.h"
#include "shell/VbText.h"

namespace brimtal {

namespace {

// These arrays are in menu order. The induced menu offers the same codes as the target menu, plus
// the relative display.
constexpr UnitChoice kTargetChoices[] = {{"dBuv", kUnitDbuv},
                                         {"dBuA", kUnitDbua},
                                         {"Volts", kUnitVolts},
                                         {"dBm", kUnitDbm},
                                         {"mW", kUnitMw}};
constexpr UnitChoice kInducedChoices[] = {{"dBuv", kUnitDbuv},   {"dBuA", kUnitDbua},
                                          {"Volts", kUnitVolts}, {"dBm", kUnitDbm},
                                          {"mW", kUnitMw},       {"dB relative", kUnitRelative}};
// The '&' in these texts marks the menu's keyboard mnemonic.
constexpr UnitChoice kPowerChoices[] = {{"&dBm", kUnitDbm}, {"&Watts", kUnitWatts}};

// A code missing from the list is rejected, so kUnitWatts cannot become a target unit and
// kUnitRelative cannot become a power unit.
bool Offers(std::span<const UnitChoice> choices, int code) {
  return std::any_of(choices.begin(), choices.end(),
                     [code](const UnitChoice& c) { return c.code == code; });
}

std::string Db(double value) {
  return vbtext::Format(value, "##0.0");
}

std::string Volts(double volts) {
  // Values below 1 V get three decimals and others two, for example 0.5 gives "0.500" and 12.3
  // gives "12.30".
  return vbtext::Format(volts, volts < 1 ? "##0.000" : "##0.00");
}

std::string Milliwatts(double dbm) {
  // The result is shown in milliwatts with one decimal, for example 0 dBm, which is 0.001 W, gives
  // "1.0".
  return Db(1000 * DbmToWatts(dbm));
}

}  // namespace

std::span<const UnitChoice> DisplayUnits::TargetChoices() {
  return kTargetChoices;
}
std::span<const UnitChoice> DisplayUnits::InducedChoices() {
  return kInducedChoices;
}
std::span<const UnitChoice> DisplayUnits::PowerChoices() {
  return kPowerChoices;
}

void DisplayUnits::Reset(float circuitOhms) {
  *this = DisplayUnits(circuitOhms);
}

bool DisplayUnits::SetTarget(int code) {
  if (!Offers(kTargetChoices, code)) return false;
  target_ = code;
  return true;
}

bool DisplayUnits::SetInduced(int code) {
  if (!Offers(kInducedChoices, code)) return false;
  induced_ = code;
  return true;
}

bool DisplayUnits::SetPower(int code) {
  if (!Offers(kPowerChoices, code)) return false;
  power_ = code;
  return true;
}

std::string DisplayUnits::TargetCaption() const {
  // The default covers kUnitDbuv as well as any code that is not listed.
  const char* unit = "(dBuv)";
  switch (target_) {
    case kUnitDbua: unit = "(dBuA)"; break;
    case kUnitDbm: unit = "(dBm)"; break;
    case kUnitMw: unit = "(mW)"; break;
    case kUnitVolts: unit = "(Volts)"; break;
    default: break;
  }
  return std::string("Test Level\r\n") + unit;
}

std::string DisplayUnits::InducedCaption() const {
  const char* unit = "(dBuA)";
  switch (induced_) {
    case kUnitDbuv: unit = "(dBuv est)"; break;
    case kUnitDbm: unit = "(dBm est)"; break;
    case kUnitMw: unit = "(mW est)"; break;
    case kUnitVolts: unit = "(Volts est)"; break;
    // The relative caption is returned whole and has its own wording, unlike the other cases,
    // which add a unit to "Induced Level".
    case kUnitRelative: return "Induced level\r\ndB (relative)";
    default: break;
  }
  return std::string("Induced Level\r\n") + unit;
}

std::string DisplayUnits::PowerCaption() const {
  return power_ == kUnitWatts ? "Forward Power\r\n(watts)" : "Forward Power\r\n(dBm)";
}

std::string DisplayUnits::InducedToolTip() const {
  switch (induced_) {
    case kUnitDbuv:
    case kUnitVolts:
      return "Voltage calculated based on measured current and nominal circuit impedance";
    case kUnitDbm:
    case kUnitMw: return "Power calculated based on measured current and nominal circuit impedance";
    case kUnitRelative: return "dB relative to induced current limit";
    // The default covers kUnitDbua, a reading that is not converted.
    default: return "Current reading corrected for cable loss and probe factor";
  }
}

std::string DisplayUnits::TestLevelText(float dbuv) {
  const double x = dbuv;
  // Without an impedance there is no current: the logarithm of 0 ohms is no number.
  testLevelCurrent_.reset();
  // The current is cleared first, so a level shown without an impedance leaves no current from an
  // earlier step.
  if (HasImpedance()) testLevelCurrent_ = x - AmplitudeToDb(ohms_);
  switch (target_) {
    // Volts needs no impedance, but dBuA, dBm and mW each show n/a without one.
    case kUnitVolts: return Volts(DbuvToVolts(x));
    case kUnitDbua: return testLevelCurrent_ ? Db(*testLevelCurrent_) : kNotAvailable;
    case kUnitDbm: return HasImpedance() ? Db(DbuvToDbm(x, ohms_)) : kNotAvailable;
    case kUnitMw: return HasImpedance() ? Milliwatts(DbuvToDbm(x, ohms_)) : kNotAvailable;
    default: return Db(x);
  }
}

std::string DisplayUnits::TestLevelToolTip() const {
  // Shows n/a before any test level has been shown, and when the last one was shown without an
  // impedance.
  if (!testLevelCurrent_) return kNotAvailable;
  return Db(*testLevelCurrent_) + " dBua current in a " + vbtext::Format(ohms_, "##0.0") +
         " ohm system";
}

std::string DisplayUnits::InducedText(float dbua) const {
  const double x = dbua;
  if (induced_ == kUnitDbua) return Db(x);
  if (induced_ == kUnitRelative) {
    // The relative display is the induced current less the test-level current, for example 80.0
    // dBuA against 86.0 gives "-6.0".
    return testLevelCurrent_ ? Db(x - *testLevelCurrent_) : kNotAvailable;
  }
  // Every unit left needs the impedance to convert a current.
  if (!HasImpedance()) return kNotAvailable;
  switch (induced_) {
    case kUnitDbuv: return Db(DbuaToDbuv(x, ohms_));
    case kUnitDbm: return Db(DbuaToDbm(x, ohms_));
    case kUnitMw: return Milliwatts(DbuaToDbm(x, ohms_));
    // The default branch is the Volts unit. Unlike Volts(), it always uses three decimals.
    default: return vbtext::Format(DbuvToVolts(DbuaToDbuv(x, ohms_)), "##0.000");
  }
}

std::string DisplayUnits::PowerText(float dbm) const {
  // Watts get three decimals. dBm uses the one-decimal form.
  if (power_ == kUnitWatts) return vbtext::Format(DbmToWatts(dbm), "##0.000");
  return Db(dbm);
}

}  // namespace brimtal
