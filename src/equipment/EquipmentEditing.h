// What the equipment configuration window decides on plain values: what it shows of each
// instrument, how a chosen definition becomes the configuration's, and the order in which its
// entries are checked before they are put in force.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "equipment/EquipmentLoader.h"

namespace brimtal {

class Equip;
class Host;
class Meter;
class PM;
class SigGen;
struct DefinitionFileKind;

// One instrument as the window shows it: the definition file's path, the instrument's name
// (the path label's tool tip) and the address box's text. All empty when no file is named.
struct InstrumentShown {
  std::string path;
  std::string name;
  std::string address;
};

// An option group's choice: kNoChoice when none of its buttons is selected.
inline constexpr std::int32_t kNoChoice = -1;

// The window's boxes and choices, collected for checking.
struct EquipmentEntries {
  std::string sigGenPath;
  std::string sigGenAddress;
  std::string meterPath;
  std::string meterAddress;
  std::string pwrMtrPath;
  std::string pwrMtrAddress;
  std::string ifiBandSwitch;
  std::string cableLossFile;
  std::string fwdPortFile;
  std::string revPortFile;
  std::string maxAmpPowerFile;
  std::string probeFile;
  std::int32_t coupling = kNoChoice;  // 0, 1, 2 as PmCoupling
  std::int32_t ampType = kNoChoice;   // kAmpGeneric or kAmpIfi
  bool ifiAttenTicked = false;
  bool ifiPwrTicked = false;
};

class EquipmentEditing {
 public:
  EquipmentEditing(Host& host, Equip& equip, SigGen& sigGen, Meter& meter, PM& pm, bus::Ni488& bus);

  // What the configuration names for the instrument, with the name of the definition its
  // driver holds.
  InstrumentShown ShowInstrument(EquipInstrument which) const;
  // The driver takes the configured address; the operator picks a definition file in the
  // instrument's own dialog, starting in startDir, and a file that reads whole becomes the
  // driver's definition (one that does not has been reported and changes nothing). Then the
  // driver's file and address are the configuration's. What to show.
  InstrumentShown SelectInstrument(EquipInstrument which, const std::string& startDir);
  // After the definition window: when the driver now holds another definition file than the
  // configuration names, that file and its address become the configuration's, so that the
  // window never names one definition while the driver uses another. True when it changed.
  bool FollowDriver(EquipInstrument which, InstrumentShown& shown);

  // The amplifier's band-switch frequency as the boxes show it.
  std::string BandSwitchText() const;

  // True when the file reads as a factor table (its reader has reported a failure).
  bool ReadsAsFactorFile(const std::string& path);

  // Checks the entries in order, stopping at the first refusal, which changes nothing: for each
  // instrument whose path names a definition, its address (a number, rounded to a whole one,
  // 0 to 30); with the IFI amplifier, the band-switch frequency (a number, 200 to 230 MHz).
  // When all pass, the entries (addresses, band switch, paths, coupling, amplifier type and the
  // ticked boxes) become the record, and the drivers and the bus are given them.
  EntryCheck Apply(const EquipmentEntries& entries);

  // An equipment file put in force as EquipmentLoader::LoadEquipment does.
  int LoadEquipment(const std::string& path) { return loader_.LoadEquipment(path); }

 private:
  // One instrument's place in the record and its driver.
  struct Link {
    const DefinitionFileKind* kind;
    std::string EquipmentConfig::*file;
    std::int16_t EquipmentConfig::*address;
    std::function<bool(const std::string&)> load;
    std::function<const std::string&()> driverFile;
    std::function<const std::string&()> driverName;
    std::function<std::int16_t()> driverAddress;
    std::function<void(std::int16_t)> setDriverAddress;
  };

  const Link& LinkOf(EquipInstrument which) const;
  InstrumentShown TakeDriverSelection(EquipInstrument which);
  EntryCheck CheckAddress(EquipInstrument which, const std::string& path,
                          const std::string& address, EquipmentConfig& next) const;

  Host& host_;
  Equip& equip_;
  EquipmentLoader loader_;
  std::array<Link, 3> links_;
};

}  // namespace brimtal
