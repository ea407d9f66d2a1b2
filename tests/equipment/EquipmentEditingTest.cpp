// The configuration window's rules on plain values: what it shows of an instrument, how a
// chosen definition becomes the configuration's, and checking and applying the entries.
#include <gtest/gtest.h>

#include "equipment/Equip.h"
#include "equipment/EquipmentEditing.h"
#include "shell/Brimtal.h"
#include "shell/Clock.h"
#include "shell/LogFile.h"
#include "shell/ScriptedHost.h"
#include "sim/SimBus.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

using test::DataFile;
using test::ExampleFile;
using test::TempDir;

// Definition files of the simulated bench. Their names and addresses (19, 18, 13) appear in the
// checks below.
const std::string kSigGenFile = ExampleFile("bench/sim-siggen.sg");
const std::string kMeterFile = ExampleFile("bench/sim-analyser.mtr");
const std::string kPmFile = ExampleFile("bench/sim-powermeter.pm");

// Builds the program context on a virtual clock and a temporary folder. EquipmentEditing works on
// the context's own configuration, drivers and bus, so both the record and the drivers can be
// checked after each call.
struct EditingFixture : ::testing::Test {
  TempDir dir;
  VirtualClock clock;
  ScriptedHost host{&clock};
  FixedWallClock wall;
  Brimtal context{host, clock, wall, ProgramPaths{dir.Path().string(), "brimtal", dir.File("c")}};
  Equip& equip = context.equip;
  // Declared after context, whose members it takes by reference.
  EquipmentEditing editing{host,          context.equip, context.sigGen,
                           context.meter, context.pm,    *context.bus};

  // Entries with all three instruments named and valid addresses.
  EquipmentEntries ValidEntries() const {
    EquipmentEntries e;
    e.sigGenPath = kSigGenFile;
    e.sigGenAddress = "19";
    e.meterPath = kMeterFile;
    e.meterAddress = "18";
    e.pwrMtrPath = kPmFile;
    e.pwrMtrAddress = "13";
    e.ifiBandSwitch = "230";
    e.coupling = 1;
    e.ampType = kAmpGeneric;
    return e;
  }
};

TEST_F(EditingFixture, ShowingAnInstrumentTellsWhatIsInForceWithoutLoadingAnything) {
  ASSERT_EQ(editing.LoadEquipment(ExampleFile("bench/bench.eqp")), 1);
  // Only the record changes here, so the shown address comes from the configuration while the
  // driver keeps 19.
  equip.SetSigGenAddr(5);  // an edit not yet given to the driver
  const InstrumentShown sigGen = editing.ShowInstrument(EquipInstrument::SigGen);
  EXPECT_EQ(sigGen.path, kSigGenFile);
  EXPECT_EQ(sigGen.name, "Brimtal SimGen 3000 (simulated bench)");
  EXPECT_EQ(sigGen.address, "5");
  EXPECT_EQ(context.sigGen.SigGenAddress(), 19);

  // A definition file that has gone since does not matter: the driver holds what was loaded.
  equip.SetPwrMtrFile(dir.File("gone.pm"));
  const InstrumentShown pm = editing.ShowInstrument(EquipInstrument::PowerMeter);
  EXPECT_EQ(pm.path, dir.File("gone.pm"));
  EXPECT_EQ(pm.name, "Brimtal SimPower 2 (simulated bench)");

  // No file named: nothing shown.
  equip.SetMeterFile("");
  const InstrumentShown meter = editing.ShowInstrument(EquipInstrument::Meter);
  // With no file named, all three fields stay empty and no error box appears.
  EXPECT_TRUE(meter.path.empty() && meter.name.empty() && meter.address.empty());
  EXPECT_TRUE(host.Messages().empty());
}

TEST_F(EditingFixture, ASelectedDefinitionBringsItsFileAndAddressIntoTheConfiguration) {
  equip.SetMeterAddr(4);
  // Nothing chosen: the driver takes the configured address, the configuration names no file.
  host.QueueFile("");
  InstrumentShown shown = editing.SelectInstrument(EquipInstrument::Meter, dir.File("defs"));
  const FileDialogRequest& request = host.FileRequests().back();
  EXPECT_EQ(request.title, "Select meter definition file");
  // The filter lists description and pattern pairs separated by "|".
  EXPECT_EQ(request.filter, "Meters (*.mtr)|*.mtr|All Files|*.*");
  EXPECT_EQ(request.startDir, dir.File("defs"));
  EXPECT_FALSE(request.save);
  // Even when nothing is chosen, the driver is given the configured address.
  EXPECT_EQ(context.meter.MeterAddress(), 4);
  EXPECT_TRUE(shown.path.empty() && shown.address.empty());
  EXPECT_EQ(equip.MeterAddr(), 4);

  // A file chosen: its path and its own address are taken.
  host.QueueFile(kMeterFile);
  shown = editing.SelectInstrument(EquipInstrument::Meter, dir.File("defs"));
  EXPECT_EQ(equip.MeterFile(), kMeterFile);
  // The chosen definition's own address 18 replaces the configured 4.
  EXPECT_EQ(equip.MeterAddr(), 18);
  EXPECT_EQ(shown.path, kMeterFile);
  EXPECT_EQ(shown.name, "Brimtal SimSpec 3 (simulated bench)");
  EXPECT_EQ(shown.address, "18");
  EXPECT_TRUE(host.Messages().empty());
}

// A definition that does not read whole is reported and changes nothing: neither the driver
// nor the configuration takes any of it.
TEST_F(EditingFixture, ASelectedDefinitionThatFailsLeavesThePreviousOne) {
  const struct {
    EquipInstrument which;
    std::string good;
    std::string bad;
    std::string message;
  } cases[] = {
      {EquipInstrument::SigGen, kSigGenFile, DataFile("siggen/five-lines.sg"),
       "Error # 62\rInput past end of file\rSigGen.LoadFile\r"},
      {EquipInstrument::SigGen, kSigGenFile, DataFile("siggen/garbage.sg"),
       "Error # 13\rType mismatch\rSigGen.LoadFile\r"},
      {EquipInstrument::Meter, kMeterFile, DataFile("meters/short.mtr"),
       "Error # 62\rInput past end of file\rMeter.LoadFile\r"},
      {EquipInstrument::PowerMeter, kPmFile, DataFile("meters/short.pm"),
       "Error # 62\rInput past end of file\rPwrMtr.LoadFile\r"},
  };
  // Each case first selects the good file as a baseline and clears earlier boxes. It then selects
  // the bad file and expects one box ending with its path.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad);
    host.QueueFile(c.good);
    const InstrumentShown good = editing.SelectInstrument(c.which, "");
    const EquipmentConfig before = equip.Config();
    host.ClearMessages();
    host.QueueFile(c.bad);
    const InstrumentShown shown = editing.SelectInstrument(c.which, "");
    EXPECT_EQ(host.MessageTexts(), std::vector<std::string>{c.message + c.bad});
    EXPECT_EQ(equip.Config(), before);
    // After a failed selection, the window shows the good definition again.
    EXPECT_EQ(shown.path, good.path);
    EXPECT_EQ(shown.name, good.name);
  }
  // After every case, the drivers still hold the good definitions.
  EXPECT_EQ(context.sigGen.SigGenFileName(), kSigGenFile);
  EXPECT_EQ(context.sigGen.SigGenName(), "Brimtal SimGen 3000 (simulated bench)");
  EXPECT_EQ(context.meter.MeterFileName(), kMeterFile);
  EXPECT_EQ(context.pm.PmFileName(), kPmFile);
}

TEST_F(EditingFixture, TheConfigurationFollowsADriverThatWasGivenAnotherDefinition) {
  InstrumentShown shown;
  // FollowDriver reports false when the driver has no definition loaded.
  EXPECT_FALSE(editing.FollowDriver(EquipInstrument::SigGen, shown));  // the driver has none

  equip.SetSigGenFile(kSigGenFile);
  equip.SetSigGenAddr(3);
  ASSERT_TRUE(context.sigGen.LoadFile(kSigGenFile));
  // The driver holds the same path as the configuration, so nothing changes and the edited address
  // 3 stays.
  EXPECT_FALSE(editing.FollowDriver(EquipInstrument::SigGen, shown));  // the same file
  EXPECT_EQ(equip.SigGenAddr(), 3);

  TempDir other;
  const std::string copy = other.File("copy.sg");
  // A byte-for-byte copy under another path: FollowDriver reacts to the different path even though
  // the content is identical.
  test::WriteFileBytes(copy, test::ReadFileBytes(kSigGenFile));
  ASSERT_TRUE(context.sigGen.LoadFile(copy));
  ASSERT_TRUE(editing.FollowDriver(EquipInstrument::SigGen, shown));
  EXPECT_EQ(equip.SigGenFile(), copy);
  // Following takes the address from the driver's definition (19), replacing 3.
  EXPECT_EQ(equip.SigGenAddr(), 19);
  EXPECT_EQ(shown.path, copy);
}

TEST_F(EditingFixture, AddressesAreWholeNumbersFromZeroToThirty) {
  const struct {
    const char* text;
    EntryFault fault;
    int stored;  // in the record afterwards; -99: the record keeps its old address
  } cases[] = {
      {"30", EntryFault::None, 30},          {"0", EntryFault::None, 0},
      {" 7 ", EntryFault::None, 7},          {"&H1E", EntryFault::None, 30},
      {"29.5", EntryFault::None, 30},  // halves go to the even neighbour
      {"30.5", EntryFault::None, 30},        {"-0.4", EntryFault::None, 0},
      {"31", EntryFault::OutOfRange, -99},   {"-1", EntryFault::OutOfRange, -99},
      {"30.6", EntryFault::OutOfRange, -99}, {"99999999999999999999", EntryFault::OutOfRange, -99},
      {"", EntryFault::NotNumber, -99},      {"19a", EntryFault::NotNumber, -99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Record and driver are reset to 12 before each case, so each case is judged alone.
    equip.SetSigGenAddr(12);
    context.sigGen.SetSigGenAddress(12);
    EquipmentEntries e = ValidEntries();
    e.sigGenAddress = c.text;
    const EntryCheck check = editing.Apply(e);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.box, c.fault == EntryFault::None ? EntryBox::None : EntryBox::SigGenAddress);
    // Only an accepted address reaches the record and the driver.
    EXPECT_EQ(equip.SigGenAddr(), c.stored == -99 ? 12 : c.stored);
    EXPECT_EQ(context.sigGen.SigGenAddress(), c.fault == EntryFault::None ? c.stored : 12);
  }
}

// Checks run in a fixed order: signal generator address, then meter address, then power meter
// address. Only the first refusal is reported.
TEST_F(EditingFixture, TheFirstRefusalStopsTheChecksInTheirOrder) {
  equip.SetMeterFile("old.mtr");
  equip.SetCableLossFile("old.los");
  EquipmentEntries e = ValidEntries();
  e.sigGenAddress = "40";
  e.meterAddress = "x";
  // A changed factor path travels with the refused entries and must not be taken either.
  e.cableLossFile = "new.los";
  const EquipmentConfig before = equip.Config();
  EntryCheck check = editing.Apply(e);
  EXPECT_EQ(check.box, EntryBox::SigGenAddress);
  EXPECT_EQ(check.fault, EntryFault::OutOfRange);
  // A refusal takes nothing, neither what came before the refused box nor what came after.
  EXPECT_EQ(equip.Config(), before);

  e.sigGenAddress = "19";
  check = editing.Apply(e);
  EXPECT_EQ(check.box, EntryBox::MeterAddress);
  EXPECT_EQ(check.fault, EntryFault::NotNumber);
  EXPECT_EQ(equip.Config(), before);
  // The valid "19" was not applied either, so the driver keeps its starting address 0 in this
  // context.
  EXPECT_EQ(context.sigGen.SigGenAddress(), 0);

  e.meterAddress = "18";
  e.pwrMtrAddress = "-3";
  EXPECT_EQ(editing.Apply(e).box, EntryBox::PwrMtrAddress);
  e.pwrMtrAddress = "13";
  EXPECT_TRUE(editing.Apply(e).Passed());
  // Once every entry passes, the drivers get the new addresses.
  EXPECT_EQ(context.pm.PmAddress(), 13);
}

TEST_F(EditingFixture, AnInstrumentWithoutAFileIsLeftOutOfTheChecks) {
  // An empty path or a one-character path skips the meter's address check. The path itself is
  // still stored, and the driver keeps address 9.
  for (const char* path : {"", "x"}) {
    SCOPED_TRACE(path);
    EquipmentEntries e = ValidEntries();
    e.meterPath = path;
    e.meterAddress = "not an address";
    context.meter.SetMeterAddress(9);
    EXPECT_TRUE(editing.Apply(e).Passed());
    EXPECT_EQ(equip.MeterFile(), path);
    EXPECT_EQ(context.meter.MeterAddress(), 9);
  }
  EquipmentEntries e = ValidEntries();
  e.meterPath = "ab";  // two characters name a file
  e.meterAddress = "not an address";
  EXPECT_EQ(editing.Apply(e).box, EntryBox::MeterAddress);
}

TEST_F(EditingFixture, TheBandSwitchOfTheIfiAmplifierLiesFrom200To230MHz) {
  const struct {
    const char* text;
    EntryFault fault;
    double stored;  // 0: nothing stored
  } cases[] = {
      {"200", EntryFault::None, 200},       {"230", EntryFault::None, 230},
      {" 215.5 ", EntryFault::None, 215.5}, {"199.9", EntryFault::OutOfRange, 0},
      {"230.1", EntryFault::OutOfRange, 0}, {"250", EntryFault::OutOfRange, 0},
      {"high", EntryFault::NotNumber, 0},   {"", EntryFault::NotNumber, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The amplifier, power meter and probe values are reset so each case shows only what its own
    // Apply stored.
    equip.SetAmpBandSwitchFreq(0);
    equip.SetPmBandSwitchFreq(0);
    context.pm.PmSetBandSwitchFreq(0);
    equip.SetProbeFile("");
    EquipmentEntries e = ValidEntries();
    e.ampType = kAmpIfi;
    e.ifiBandSwitch = c.text;
    // A probe path in the same entries shows that a refused band switch takes the whole entry with
    // it.
    e.probeFile = "p.prb";
    const EntryCheck check = editing.Apply(e);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.box, c.fault == EntryFault::None ? EntryBox::None : EntryBox::IfiBandSwitch);
    // A refused frequency reaches neither the record nor the power meter.
    EXPECT_DOUBLE_EQ(equip.AmpBandSwitchFreq(), c.stored);
    // An accepted frequency also becomes the power meter's band switch, both in the record and in
    // the driver.
    EXPECT_DOUBLE_EQ(equip.Config().PmBandSwitchFreq, c.stored);
    EXPECT_DOUBLE_EQ(context.pm.PmGetDefinition().BandSwitchFreq, c.stored);
    EXPECT_EQ(equip.ProbeFile(), c.fault == EntryFault::None ? "p.prb" : "");
  }
}

TEST_F(EditingFixture, WithTheGenericAmplifierTheBandSwitchIsNotLookedAt) {
  equip.SetAmpBandSwitchFreq(215);
  EquipmentEntries e = ValidEntries();
  e.ampType = kAmpGeneric;
  e.ifiBandSwitch = "not a frequency";
  // With the generic amplifier, the band-switch text is ignored and the stored 215 stays.
  EXPECT_TRUE(editing.Apply(e).Passed());
  EXPECT_DOUBLE_EQ(equip.AmpBandSwitchFreq(), 215);
  EXPECT_EQ(equip.AmpType(), kAmpGeneric);
}

TEST_F(EditingFixture, FactorPathsOptionsAndTickedBoxesAreApplied) {
  equip.SetIfiMonitorPower(true);
  equip.SetIfiAttenBetweenSteps(true);
  equip.SetPmCoupling(2);
  equip.SetAmpType(kAmpIfi);
  EquipmentEntries e = ValidEntries();
  e.cableLossFile = "/f/c.los";
  e.fwdPortFile = "/f/fwd.fac";
  e.revPortFile = "/f/rev.fac";
  e.maxAmpPowerFile = "/f/amp.pwr";
  e.probeFile = "/f/p.prb";
  // kNoChoice in an option group keeps the codes already in the record.
  e.coupling = kNoChoice;
  e.ampType = kNoChoice;
  ASSERT_TRUE(editing.Apply(e).Passed());
  // c refers to the live record, so after the second Apply it shows the new values.
  const EquipmentConfig& c = equip.Config();
  EXPECT_EQ(c.CableLossFile, "/f/c.los");
  EXPECT_EQ(c.FwdPortFile, "/f/fwd.fac");
  EXPECT_EQ(c.RevPortFile, "/f/rev.fac");
  EXPECT_EQ(c.MaxAmpPowerFile, "/f/amp.pwr");
  EXPECT_EQ(c.ProbeFile, "/f/p.prb");
  // No option selected keeps the codes; cleared boxes were applied when they were cleared.
  EXPECT_EQ(c.PmCoupling, 2);
  EXPECT_EQ(c.AmpType, kAmpIfi);
  EXPECT_TRUE(c.IfiMonitorPower);
  EXPECT_TRUE(c.IfiAttenBetweenSteps);

  // The flags are cleared directly, then the ticked boxes set them again through Apply.
  equip.SetIfiMonitorPower(false);
  equip.SetIfiAttenBetweenSteps(false);
  e.coupling = 0;
  e.ampType = kAmpGeneric;
  e.ifiPwrTicked = true;
  e.ifiAttenTicked = true;
  ASSERT_TRUE(editing.Apply(e).Passed());
  EXPECT_EQ(c.PmCoupling, 0);
  EXPECT_EQ(c.AmpType, kAmpGeneric);
  EXPECT_TRUE(c.IfiMonitorPower);
  EXPECT_TRUE(c.IfiAttenBetweenSteps);
}

// "Generic Amp" and "IFI CMX5001" change the simulated bench's chain once they are applied.
TEST_F(EditingFixture, TheSimulatedBenchTakesTheAmplifierOfTheAppliedEntries) {
  // A reference dynamic_cast throws std::bad_cast if the context's bus is not the simulated one.
  auto& bench = dynamic_cast<sim::SimBus&>(*context.bus).Bench();
  EquipmentEntries e = ValidEntries();
  e.ampType = kAmpIfi;
  ASSERT_TRUE(editing.Apply(e).Passed());
  EXPECT_EQ(bench.Amplifier(), sim::SimAmplifier::IfiPair);
  // The second amplifier address is only present on the bench while the IFI pair is in the chain.
  EXPECT_NE(bench.At(sim::SimBench::kAmpBand2Address), nullptr);
  e.ampType = kAmpGeneric;
  ASSERT_TRUE(editing.Apply(e).Passed());
  EXPECT_EQ(bench.Amplifier(), sim::SimAmplifier::Generic);
  EXPECT_EQ(bench.At(sim::SimBench::kAmpBand2Address), nullptr);
  // A refused entry tells the bench nothing.
  e.ampType = kAmpIfi;
  // 31 is out of range, so this Apply is refused and the bench keeps the generic amplifier.
  e.sigGenAddress = "31";
  EXPECT_FALSE(editing.Apply(e).Passed());
  EXPECT_EQ(bench.Amplifier(), sim::SimAmplifier::Generic);
}

TEST_F(EditingFixture, OnlyAFileThatReadsAsAFactorTableIsAccepted) {
  EXPECT_TRUE(editing.ReadsAsFactorFile(ExampleFile("bench/monitor-probe.prb")));
  EXPECT_TRUE(host.Messages().empty());
  EXPECT_FALSE(editing.ReadsAsFactorFile(DataFile("equipment/bad-data.prb")));
  // A file that does not read as a factor table gives exactly one box with this fixed text.
  EXPECT_EQ(host.MessageTexts(), std::vector<std::string>{"Bad data in calibration file"});
}

}  // namespace
}  // namespace brimtal
