// The configuration window's rules on plain values.
#include "equipment/EquipmentEditing.h"

#include <cmath>
#include <limits>
#include <optional>

#include "equipment/Equip.h"
#include "factors/InterpClass.h"
#include "instruments/Meter.h"
#include "instruments/PM.h"
#include "instruments/SigGen.h"
#include "shell/VbText.h"

namespace brimtal {

// Joins the configuration window to the equipment record and the three instrument drivers, with
// one Link per instrument made of member pointers into EquipmentConfig and closures over that
// driver. ShowInstrument only reads. SelectInstrument and FollowDriver copy the driver's file and
// address into a copy of the record and store it whole with SetConfig. Apply checks the window's
// entries on a copy and stores it only when every check passes, then hands it to the loader's
// GiveDrivers. The closures hold references to the drivers, so the drivers must outlive this
// object.
EquipmentEditing::EquipmentEditing(Host& host, Equip& equip, SigGen& sigGen, Meter& meter, PM& pm,
                                   bus::Ni488& bus)
    : host_(host), equip_(equip), loader_(host, equip, sigGen, meter, pm, bus) {
  // Each Link sits at its enumerator's value (0 to 2), which is how LinkOf finds it.
  links_[static_cast<int>(EquipInstrument::SigGen)] = {
      &kSigGenFiles,
      &EquipmentConfig::SigGenFile,
      &EquipmentConfig::SigGenAddr,
      [&sigGen](const std::string& path) { return sigGen.LoadFile(path); },
      [&sigGen]() -> const std::string& { return sigGen.SigGenFileName(); },
      [&sigGen]() -> const std::string& { return sigGen.SigGenName(); },
      [&sigGen] { return sigGen.SigGenAddress(); },
      [&sigGen](std::int16_t v) { sigGen.SetSigGenAddress(v); },
  };
  links_[static_cast<int>(EquipInstrument::Meter)] = {
      &kMeterFiles,
      &EquipmentConfig::MeterFile,
      &EquipmentConfig::MeterAddr,
      [&meter](const std::string& path) { return meter.LoadFile(path); },
      [&meter]() -> const std::string& { return meter.MeterFileName(); },
      [&meter]() -> const std::string& { return meter.MeterName(); },
      [&meter] { return meter.MeterAddress(); },
      [&meter](std::int16_t v) { meter.SetMeterAddress(v); },
  };
  links_[static_cast<int>(EquipInstrument::PowerMeter)] = {
      &kPowerMeterFiles,
      &EquipmentConfig::PwrMtrFile,
      &EquipmentConfig::PwrMtrAddr,
      [&pm](const std::string& path) { return pm.LoadFile(path); },
      [&pm]() -> const std::string& { return pm.PmFileName(); },
      [&pm]() -> const std::string& { return pm.PmName(); },
      [&pm] { return pm.PmAddress(); },
      [&pm](std::int16_t v) { pm.SetPmAddress(v); },
  };
}

// which must be one of the three enumerators, since its value indexes links_ directly.
const EquipmentEditing::Link& EquipmentEditing::LinkOf(EquipInstrument which) const {
  return links_[static_cast<int>(which)];
}

// Only an empty path gives the all-empty display. The path and address come from the record, the
// name from the driver.
InstrumentShown EquipmentEditing::ShowInstrument(EquipInstrument which) const {
  const Link& link = LinkOf(which);
  const EquipmentConfig& config = equip_.Config();
  const std::string& path = config.*link.file;
  if (path.empty()) return {};
  return {path, link.driverName(), std::to_string(config.*link.address)};
}

InstrumentShown EquipmentEditing::SelectInstrument(EquipInstrument which,
                                                   const std::string& startDir) {
  const Link& link = LinkOf(which);
  // Without this, TakeDriverSelection would copy back whatever address the driver held before,
  // even when the pick is cancelled.
  link.setDriverAddress(equip_.Config().*link.address);
  const std::string path = PickDefinitionFile(host_, *link.kind, startDir);
  // The result of load is not used: after a failed load or a cancel, the driver's earlier file is
  // what the record takes next.
  if (!path.empty()) link.load(path);
  return TakeDriverSelection(which);
}

InstrumentShown EquipmentEditing::TakeDriverSelection(EquipInstrument which) {
  const Link& link = LinkOf(which);
  // Works on a copy and stores it whole, so the other fields stay as they were.
  EquipmentConfig next = equip_.Config();
  next.*link.file = link.driverFile();
  next.*link.address = link.driverAddress();
  equip_.SetConfig(next);
  return ShowInstrument(which);
}

bool EquipmentEditing::FollowDriver(EquipInstrument which, InstrumentShown& shown) {
  const Link& link = LinkOf(which);
  // No change when the driver holds no file, or holds the one the record already names (for
  // example, the definition window closed without loading another).
  if (link.driverFile().empty() || link.driverFile() == equip_.Config().*link.file) return false;
  shown = TakeDriverSelection(which);
  return true;
}

std::string EquipmentEditing::BandSwitchText() const {
  return vbtext::GeneralText(equip_.AmpBandSwitchFreq());
}

// InitInterp must return exactly 1; any other value counts as not a factor file.
bool EquipmentEditing::ReadsAsFactorFile(const std::string& path) {
  InterpClass table(host_);
  return table.InitInterp(path) == 1;
}

// The path goes into next before any check. A path that names no definition passes without its
// address being read, so next keeps the record's address.
EntryCheck EquipmentEditing::CheckAddress(EquipInstrument which, const std::string& path,
                                          const std::string& address, EquipmentConfig& next) const {
  const Link& link = LinkOf(which);
  const EntryBox box = AddressBoxOf(which);
  next.*link.file = path;
  if (!NamesADefinition(path)) return {};
  const std::optional<double> number = vbtext::ToNumber(address);
  if (!number) return {box, EntryFault::NotNumber};
  // A number too large for an address is refused before it is rounded into one.
  if (!(std::fabs(*number) <= std::numeric_limits<std::int16_t>::max())) {
    return {box, EntryFault::OutOfRange};
  }
  // Halves round to even: 2.5 gives 2, 3.5 gives 4, and -0.4 gives 0, which passes.
  const std::int64_t rounded = vbtext::RoundHalfEven(*number);
  // For example, 30.5 rounds to 30 and passes, but 31.5 rounds to 32 and is refused.
  if (!AddressInRange(rounded)) return {box, EntryFault::OutOfRange};
  next.*link.address = static_cast<std::int16_t>(rounded);
  return {};
}

EntryCheck EquipmentEditing::Apply(const EquipmentEntries& e) {
  // All checks write into this copy, so a refusal returns before anything is stored.
  EquipmentConfig next = equip_.Config();
  const struct {
    EquipInstrument which;
    const std::string& path;
    const std::string& address;
  } instruments[] = {
      {EquipInstrument::SigGen, e.sigGenPath, e.sigGenAddress},
      {EquipInstrument::Meter, e.meterPath, e.meterAddress},
      {EquipInstrument::PowerMeter, e.pwrMtrPath, e.pwrMtrAddress},
  };
  // Checked in the order SigGen, Meter, PowerMeter, and the first refusal is the one returned.
  for (const auto& instrument : instruments) {
    const EntryCheck check =
        CheckAddress(instrument.which, instrument.path, instrument.address, next);
    if (!check.Passed()) return check;
  }
  // The band-switch box is read only with the IFI amplifier chosen; otherwise the record keeps its
  // frequencies.
  if (e.ampType == kAmpIfi) {
    const std::optional<double> number = vbtext::ToNumber(e.ifiBandSwitch);
    if (!number) return {EntryBox::IfiBandSwitch, EntryFault::NotNumber};
    if (!IfiBandSwitchInRange(*number)) return {EntryBox::IfiBandSwitch, EntryFault::OutOfRange};
    next.AmpBandSwitchFreq = *number;
    next.PmBandSwitchFreq = *number;
  }
  // Factor file paths are copied unchecked.
  next.CableLossFile = e.cableLossFile;
  next.FwdPortFile = e.fwdPortFile;
  next.RevPortFile = e.revPortFile;
  next.MaxAmpPowerFile = e.maxAmpPowerFile;
  next.ProbeFile = e.probeFile;
  // kNoChoice keeps the record's coupling or amplifier type.
  if (e.coupling != kNoChoice) next.PmCoupling = e.coupling;
  if (e.ampType != kNoChoice) next.AmpType = e.ampType;
  // A cleared box was applied when it was cleared.
  if (e.ifiAttenTicked) next.IfiAttenBetweenSteps = true;
  if (e.ifiPwrTicked) next.IfiMonitorPower = true;
  // The record is stored before GiveDrivers, which is given the same values.
  equip_.SetConfig(next);
  loader_.GiveDrivers(next);
  return {};
}

}  // namespace brimtal
