// Putting an equipment configuration in force.
#include "equipment/EquipmentLoader.h"

#include "instruments/Meter.h"
#include "instruments/PM.h"
#include "instruments/SigGen.h"
#include "instruments/bus/Ni488.h"
#include "shell/Host.h"
#include "shell/VbText.h"

namespace brimtal {

namespace {

// Holds the rules an equipment configuration must keep and puts a configuration in force. The
// window and the loader share the free rule functions, so both accept and refuse the same values.
// LoadEquipment reads the record, checks it with CheckEquipmentRules and reads every named
// definition into locals. Only when all of that succeeds does it change the record, then the
// definitions, and last call GiveDrivers. The template helpers work with any driver that has
// ReadFile and TakeFile.
constexpr std::size_t kShortestPath = 2;

// Reads the definition a configuration names; an instrument it does not configure gets none.
template <typename Driver, typename Def>
bool ReadNamedDefinition(const Driver& driver, const std::string& path, Def& def) {
  // The || short-circuits: an unconfigured path gives true without reading, and def keeps its
  // default value.
  return !NamesADefinition(path) || driver.ReadFile(path, def);
}

// A driver whose instrument is not configured takes a default definition and an empty file name,
// which replaces whatever it held.
template <typename Driver, typename Def>
void TakeNamedDefinition(Driver& driver, const std::string& path, const Def& def) {
  if (NamesADefinition(path)) {
    driver.TakeFile(def, path);
  } else {
    driver.TakeFile(Def{}, "");
  }
}

}  // namespace

// For example, "" and "a" name no definition, while "ab" does.
bool NamesADefinition(const std::string& path) {
  return path.size() >= kShortestPath;
}

// Takes a 64-bit value so that an address rounded from a large number can be tested before it is
// narrowed to 16 bits. Both ends, 0 and 30, are allowed.
bool AddressInRange(std::int64_t address) {
  return address >= 0 && address <= kHighestAddress;
}

bool IfiBandSwitchInRange(double mhz) {
  return mhz >= kIfiBandSwitchLowMhz && mhz <= kIfiBandSwitchHighMhz;
}

// The fallback is reached only for a value that is none of the three enumerators.
EntryBox AddressBoxOf(EquipInstrument which) {
  switch (which) {
    case EquipInstrument::SigGen: return EntryBox::SigGenAddress;
    case EquipInstrument::Meter: return EntryBox::MeterAddress;
    case EquipInstrument::PowerMeter: return EntryBox::PwrMtrAddress;
  }
  return EntryBox::None;
}

// Only OutOfRange can come back here, because the values are already numbers. The address of an
// instrument that is not configured is not checked.
EntryCheck CheckEquipmentRules(const EquipmentConfig& c) {
  const struct {
    EquipInstrument which;
    const std::string& path;
    std::int16_t address;
  } instruments[] = {
      {EquipInstrument::SigGen, c.SigGenFile, c.SigGenAddr},
      {EquipInstrument::Meter, c.MeterFile, c.MeterAddr},
      {EquipInstrument::PowerMeter, c.PwrMtrFile, c.PwrMtrAddr},
  };
  for (const auto& instrument : instruments) {
    if (NamesADefinition(instrument.path) && !AddressInRange(instrument.address)) {
      return {AddressBoxOf(instrument.which), EntryFault::OutOfRange};
    }
  }
  if (c.AmpType == kAmpIfi && !IfiBandSwitchInRange(c.AmpBandSwitchFreq)) {
    return {EntryBox::IfiBandSwitch, EntryFault::OutOfRange};
  }
  return {};
}

EquipmentLoader::EquipmentLoader(Host& host, Equip& equip, SigGen& sigGen, Meter& meter, PM& pm,
                                 bus::Ni488& bus)
    : host_(host), equip_(equip), sigGen_(sigGen), meter_(meter), pm_(pm), bus_(bus) {}

// Example: for a meter address of 31 this gives "Equipment file bench: the meter address 31 is
// outside 0 to 30."
std::string EquipmentLoader::RuleMessage(const std::string& path, const EquipmentConfig& c,
                                         const EntryCheck& check) const {
  const std::string head = "Equipment file " + path + ": ";
  auto address = [&](const char* instrument, std::int16_t value) {
    return head + "the " + instrument + " address " + std::to_string(value) + " is outside 0 to " +
           std::to_string(kHighestAddress) + ".";
  };
  switch (check.box) {
    case EntryBox::SigGenAddress: return address("signal generator", c.SigGenAddr);
    case EntryBox::MeterAddress: return address("meter", c.MeterAddr);
    case EntryBox::PwrMtrAddress: return address("power meter", c.PwrMtrAddr);
    // Both cases fall through to the band-switch text. Only failed checks are passed in, and every
    // one of them names a box.
    case EntryBox::IfiBandSwitch:
    case EntryBox::None: break;
  }
  return head + "the amplifier's band switch frequency " +
         vbtext::GeneralText(c.AmpBandSwitchFreq) + " MHz is outside " +
         vbtext::GeneralText(kIfiBandSwitchLowMhz) + " to " +
         vbtext::GeneralText(kIfiBandSwitchHighMhz) + " MHz.";
}

int EquipmentLoader::LoadEquipment(const std::string& path) {
  EquipmentConfig config;
  // A failed read gives 0 at once, with no message of its own.
  if (!equip_.ReadDef(path, config)) return 0;
  const EntryCheck check = CheckEquipmentRules(config);
  if (!check.Passed()) {
    host_.MsgBox(RuleMessage(path, config, check), MsgButtons::OK, MsgIcon::Exclamation);
    return 0;
  }
  // The power meter switches channels where the amplifier switches bands.
  if (config.AmpType == kAmpIfi) config.PmBandSwitchFreq = config.AmpBandSwitchFreq;

  // The definitions are read into locals, so a failed read leaves the drivers as they were.
  SigGenDef sigGenDef;
  MeterDef meterDef;
  PowerMeterDef pmDef;
  // The first failed read stops the others. The record has not been touched at this point.
  if (!ReadNamedDefinition(sigGen_, config.SigGenFile, sigGenDef) ||
      !ReadNamedDefinition(meter_, config.MeterFile, meterDef) ||
      !ReadNamedDefinition(pm_, config.PwrMtrFile, pmDef)) {
    return 0;
  }
  // The commit is done only once every read has succeeded: record and file name first, then each
  // driver's definition, then the addresses and the bus.
  equip_.TakeConfig(config, path);
  TakeNamedDefinition(sigGen_, config.SigGenFile, sigGenDef);
  TakeNamedDefinition(meter_, config.MeterFile, meterDef);
  TakeNamedDefinition(pm_, config.PwrMtrFile, pmDef);
  GiveDrivers(config);
  return 1;
}

// Instruments that are not configured keep the address they had. The band switch goes to the power
// meter only with the IFI amplifier, and the bus is told about the amplifier every time.
void EquipmentLoader::GiveDrivers(const EquipmentConfig& c) {
  if (NamesADefinition(c.SigGenFile)) sigGen_.SetSigGenAddress(c.SigGenAddr);
  if (NamesADefinition(c.MeterFile)) meter_.SetMeterAddress(c.MeterAddr);
  if (NamesADefinition(c.PwrMtrFile)) pm_.SetPmAddress(c.PwrMtrAddr);
  if (c.AmpType == kAmpIfi) pm_.PmSetBandSwitchFreq(c.AmpBandSwitchFreq);
  bus_.AnnounceAmplifier(c.AmpType == kAmpIfi ? bus::BenchAmplifier::IfiPair
                                              : bus::BenchAmplifier::Generic);
}

}  // namespace brimtal
