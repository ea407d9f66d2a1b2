// The equipment in force without any window: the rules an equipment configuration keeps, and
// putting one in force: the record, the instrument definitions it names, the drivers' addresses
// and band switch, and the amplifier the bus is told. The configuration window, the start-up, the
// runs and command-line programs all go through here.
#pragma once

#include <cstdint>
#include <string>

#include "equipment/Equip.h"

namespace brimtal {

class Host;
class Meter;
class PM;
class SigGen;
namespace bus {
class Ni488;
}

enum class EquipInstrument { SigGen = 0, Meter = 1, PowerMeter = 2 };

// The entry that a check refused, and why.
enum class EntryBox { None, SigGenAddress, MeterAddress, PwrMtrAddress, IfiBandSwitch };
enum class EntryFault { None, NotNumber, OutOfRange };
struct EntryCheck {
  EntryBox box = EntryBox::None;
  EntryFault fault = EntryFault::None;
  bool Passed() const { return fault == EntryFault::None; }
};

inline constexpr std::int64_t kHighestAddress = 30;
inline constexpr double kIfiBandSwitchLowMhz = 200;
inline constexpr double kIfiBandSwitchHighMhz = 230;

// A path of fewer than two characters names no definition: its instrument is not configured.
bool NamesADefinition(const std::string& path);
bool AddressInRange(std::int64_t address);
bool IfiBandSwitchInRange(double mhz);  // false for NaN
// The address box of an instrument, as a refusal names it.
EntryBox AddressBoxOf(EquipInstrument which);

// The rules, in the order the configuration window checks them: the address of every configured
// instrument, then, with the IFI amplifier, its band-switch frequency.
EntryCheck CheckEquipmentRules(const EquipmentConfig& config);

class EquipmentLoader {
 public:
  EquipmentLoader(Host& host, Equip& equip, SigGen& sigGen, Meter& meter, PM& pm, bus::Ni488& bus);

  // Reads the equipment file, checks its rules and reads every definition it names; only when
  // all of that succeeded do the record, its file name and the drivers change: 1. Otherwise 0
  // after one message (the reader's, or the rule the file breaks), with everything as it was.
  // A driver whose instrument the file does not configure is left with no definition.
  int LoadEquipment(const std::string& path);

  // Gives the drivers what the configuration says beyond their definitions: the address of
  // every configured instrument and, with the IFI amplifier, the band-switch frequency to the
  // power meter; and tells the bus which amplifier is in the chain. The configuration has kept
  // its rules.
  void GiveDrivers(const EquipmentConfig& config);

 private:
  std::string RuleMessage(const std::string& path, const EquipmentConfig& config,
                          const EntryCheck& check) const;

  Host& host_;
  Equip& equip_;
  SigGen& sigGen_;
  Meter& meter_;
  PM& pm_;
  bus::Ni488& bus_;
};

}  // namespace brimtal
