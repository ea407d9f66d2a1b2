// Putting an equipment configuration in force without any window: the record, the definitions
// in the drivers, their addresses and band switch, the simulated bench's amplifier; a file that
// fails anywhere changes nothing after one message.
#include "equipment/EquipmentLoader.h"

#include <gtest/gtest.h>

#include <functional>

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

// Resolves a name inside the example bench folder; the tests compare the loader's stored paths
// against the same call, so both sides carry the same folder prefix.
std::string Bench(const std::string& name) {
  return ExampleFile("bench/" + name);
}

// Members are built in declaration order, and each takes the ones above it: the scripted host
// needs the clock, the context needs the host, both clocks and the temp folder, and the loader
// needs the context's record, three drivers and bus, so reordering them would hand over objects
// not yet constructed.
struct LoaderFixture : ::testing::Test {
  TempDir dir;
  VirtualClock clock;
  ScriptedHost host{&clock};
  FixedWallClock wall;
  Brimtal context{host, clock, wall, ProgramPaths{dir.Path().string(), "brimtal", dir.File("c")}};
  EquipmentLoader loader{host,          context.equip, context.sigGen,
                         context.meter, context.pm,    *context.bus};

  // The reference form of dynamic_cast throws std::bad_cast when the context's bus is not a
  // SimBus, so a bench check on any other bus ends the test with an exception instead of reading
  // the wrong object.
  sim::SimBench& SimulatedBench() { return dynamic_cast<sim::SimBus&>(*context.bus).Bench(); }

  // The example bench with some of its lines changed, written as an equipment file.
  std::string BenchFile(const std::string& name,
                        const std::function<void(EquipmentConfig&)>& change = {}) {
    // A separate Equip reads the example file, so context.equip, the record under test, stays
    // untouched until the loader itself runs; an empty change function writes the example's lines
    // back unchanged.
    Equip equip(host, nullptr);
    EXPECT_EQ(equip.LoadDef(Bench("bench.eqp")), 1);
    EquipmentConfig config = equip.Config();
    if (change) change(config);
    equip.SetConfig(config);
    const std::string path = dir.File(name);
    EXPECT_EQ(equip.SaveDef(path), 1);
    return path;
  }

  // What a failed load must leave untouched.
  struct State {
    // The defaulted operator== compares every member in turn, so one comparison of two snapshots
    // covers the record, the file name, each driver's definition and file, and the simulated
    // amplifier.
    EquipmentConfig config;
    std::string file;
    SigGenDef sigGen;
    std::string sigGenFile;
    MeterDef meter;
    std::string meterFile;
    PowerMeterDef pm;
    std::string pmFile;
    sim::SimAmplifier amplifier;
    bool operator==(const State&) const = default;
  };
  // Aggregate initialisation fills the members in declaration order, so these reads must stay in
  // the order State declares its fields.
  State Now() {
    return {context.equip.Config(),
            context.equip.FileName(),
            context.sigGen.SigGenGetDefinition(),
            context.sigGen.SigGenFileName(),
            context.meter.MeterGetDefinition(),
            context.meter.MeterFileName(),
            context.pm.PmGetDefinition(),
            context.pm.PmFileName(),
            SimulatedBench().Amplifier()};
  }
};

TEST_F(LoaderFixture, TheExampleBenchIsPutInForceWithoutAnyWindow) {
  // 7 and 8 differ from the addresses in the example definitions, and a power-meter band switch of
  // 0 against an amplifier switch of 210 shows whose value ends up in force.
  const std::string path = BenchFile("moved.eqp", [](EquipmentConfig& c) {
    c.SigGenAddr = 7;
    c.MeterAddr = 8;
    c.PmBandSwitchFreq = 0;  // taken from the amplifier's band switch
    c.AmpBandSwitchFreq = 210;
  });
  // Starting from the generic amplifier makes the IFI pair seen after loading the loader's doing.
  EXPECT_EQ(SimulatedBench().Amplifier(), sim::SimAmplifier::Generic);
  ASSERT_EQ(loader.LoadEquipment(path), 1);
  EXPECT_TRUE(host.Messages().empty());

  const EquipmentConfig& c = context.equip.Config();
  EXPECT_EQ(context.equip.FileName(), path);
  EXPECT_EQ(c.SigGenFile, Bench("sim-siggen.sg"));
  EXPECT_EQ(c.AmpType, kAmpIfi);
  EXPECT_DOUBLE_EQ(c.PmBandSwitchFreq, 210);
  EXPECT_EQ(context.sigGen.SigGenFileName(), Bench("sim-siggen.sg"));
  EXPECT_EQ(context.sigGen.SigGenName(), "Brimtal SimGen 3000 (simulated bench)");
  EXPECT_EQ(context.meter.MeterFileName(), Bench("sim-analyser.mtr"));
  EXPECT_EQ(context.pm.PmFileName(), Bench("sim-powermeter.pm"));
  // The configuration's addresses and band switch override the definitions' own.
  EXPECT_EQ(context.sigGen.SigGenAddress(), 7);
  EXPECT_EQ(context.meter.MeterAddress(), 8);
  // The change left the power meter's address alone, so 13 is the example file's own value passed
  // through.
  EXPECT_EQ(context.pm.PmAddress(), 13);
  // The definition's band switch takes the configuration's amplifier value, 210, not the 0 written
  // for the power meter.
  EXPECT_DOUBLE_EQ(context.pm.PmGetDefinition().BandSwitchFreq, 210);
  // The simulated bench now has the IFI pair in its chain.
  EXPECT_EQ(SimulatedBench().Amplifier(), sim::SimAmplifier::IfiPair);
  EXPECT_NE(SimulatedBench().At(sim::SimBench::kAmpBand1Address), nullptr);
}

TEST_F(LoaderFixture, TheSimulatedAmplifierFollowsTheConfiguration) {
  // Loading the IFI file first and the generic one second shows that the bench's amplifier is set
  // on each load, not only when an IFI pair is wanted.
  ASSERT_EQ(loader.LoadEquipment(Bench("bench.eqp")), 1);
  EXPECT_EQ(SimulatedBench().Amplifier(), sim::SimAmplifier::IfiPair);
  const std::string generic =
      BenchFile("generic.eqp", [](EquipmentConfig& c) { c.AmpType = kAmpGeneric; });
  ASSERT_EQ(loader.LoadEquipment(generic), 1);
  EXPECT_EQ(SimulatedBench().Amplifier(), sim::SimAmplifier::Generic);
  // Both band addresses are empty again, so the generic load removed the pair the first load put
  // in the chain.
  EXPECT_EQ(SimulatedBench().At(sim::SimBench::kAmpBand1Address), nullptr);
  EXPECT_EQ(SimulatedBench().At(sim::SimBench::kAmpBand2Address), nullptr);
  // With the generic amplifier the power meter keeps its own band switch.
  EXPECT_DOUBLE_EQ(context.pm.PmGetDefinition().BandSwitchFreq, 230);
}

TEST_F(LoaderFixture, AnInstrumentTheFileDoesNotConfigureHasNoDefinition) {
  ASSERT_EQ(loader.LoadEquipment(Bench("bench.eqp")), 1);
  const std::string noMeter = BenchFile("no-meter.eqp", [](EquipmentConfig& c) {
    c.MeterFile = "";
    c.MeterAddr = 99;  // not looked at
  });
  // Loading the full bench first gives the meter driver a definition, so the empty result
  // afterwards shows that an unconfigured instrument is cleared rather than left as it was.
  ASSERT_EQ(loader.LoadEquipment(noMeter), 1);
  EXPECT_EQ(context.meter.MeterFileName(), "");
  // Compared with a value-initialised MeterDef: the driver keeps nothing of the previous meter.
  EXPECT_EQ(context.meter.MeterGetDefinition(), MeterDef{});
  EXPECT_EQ(context.sigGen.SigGenFileName(), Bench("sim-siggen.sg"));
  EXPECT_TRUE(host.Messages().empty());
}

TEST_F(LoaderFixture, AFileThatFailsAnywhereChangesNothingAfterOneMessage) {
  const std::string fiveLines = DataFile("siggen/five-lines.sg");
  const std::string shortPm = DataFile("meters/short.pm");
  const std::string garbage = DataFile("equipment/garbage.eqp");
  const std::string tooFew = DataFile("equipment/too-few-lines.eqp");
  // 31 and 250 each lie just outside the ranges the expected messages give, 0 to 30 and 200 to 230
  // MHz.
  const std::string badAddress =
      BenchFile("address.eqp", [](EquipmentConfig& c) { c.MeterAddr = 31; });
  const std::string badSwitch =
      BenchFile("switch.eqp", [](EquipmentConfig& c) { c.AmpBandSwitchFreq = 250; });
  const std::string badSigGen =
      BenchFile("siggen.eqp", [&](EquipmentConfig& c) { c.SigGenFile = fiveLines; });
  // Here the signal generator and meter files read correctly before the power meter's file fails,
  // so an unchanged snapshot shows that nothing read before the failure was applied.
  const std::string badPm =
      BenchFile("pm.eqp", [&](EquipmentConfig& c) { c.PwrMtrFile = shortPm; });
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {garbage, "Error # 13\rType mismatch\rEquip.LoadDef\r" + garbage},
      {tooFew, "Error # 62\rInput past end of file\rEquip.LoadDef\r" + tooFew},
      {badAddress, "Equipment file " + badAddress + ": the meter address 31 is outside 0 to 30."},
      {badSwitch, "Equipment file " + badSwitch +
                      ": the amplifier's band switch frequency 250 MHz is outside 200 to 230 MHz."},
      {badSigGen, "Error # 62\rInput past end of file\rSigGen.LoadFile\r" + fiveLines},
      {badPm, "Error # 62\rInput past end of file\rPwrMtr.LoadFile\r" + shortPm},
  };
  // A configuration in force with a generic amplifier, so that a change of amplifier shows.
  const std::string before =
      BenchFile("before.eqp", [](EquipmentConfig& c) { c.AmpType = kAmpGeneric; });
  // Putting a generic configuration in force first means that any failing IFI file that got as far
  // as the bench would show as a different amplifier in the snapshot.
  ASSERT_EQ(loader.LoadEquipment(before), 1);
  const State inForce = Now();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Cleared each pass so that every case must produce exactly one message of its own.
    host.ClearMessages();
    EXPECT_EQ(loader.LoadEquipment(c.path), 0);
    EXPECT_EQ(host.MessageTexts(), std::vector<std::string>{c.message});
    // The snapshot taken after the good load must still hold after each refused file.
    EXPECT_TRUE(Now() == inForce);
  }
}

TEST_F(LoaderFixture, TheRulesAreCheckedInTheWindowsOrder) {
  EquipmentConfig c;
  // A default configuration names no file, so none of its address or band rules apply.
  EXPECT_TRUE(CheckEquipmentRules(c).Passed());  // nothing configured
  c.SigGenFile = "x";
  c.SigGenAddr = 40;  // a path of one character configures nothing
  c.MeterFile = "m.mtr";
  c.MeterAddr = -1;
  c.PwrMtrFile = "p.pm";
  c.PwrMtrAddr = 31;
  c.AmpType = kAmpIfi;
  c.AmpBandSwitchFreq = 199.9;
  // Three entries break the rules here, and the meter address is the one reported, being checked
  // first.
  EXPECT_EQ(CheckEquipmentRules(c).box, EntryBox::MeterAddress);
  c.MeterAddr = 30;
  EXPECT_EQ(CheckEquipmentRules(c).box, EntryBox::PwrMtrAddress);
  c.PwrMtrAddr = 0;
  EXPECT_EQ(CheckEquipmentRules(c).box, EntryBox::IfiBandSwitch);
  // Both ends of 200 to 230 MHz pass, so the range is inclusive.
  for (double mhz : {200.0, 230.0}) {
    c.AmpBandSwitchFreq = mhz;
    EXPECT_TRUE(CheckEquipmentRules(c).Passed()) << mhz;
  }
  c.AmpBandSwitchFreq = 230.1;
  EXPECT_EQ(CheckEquipmentRules(c).fault, EntryFault::OutOfRange);
  c.AmpType = kAmpGeneric;  // the band switch is the IFI amplifier's only
  EXPECT_TRUE(CheckEquipmentRules(c).Passed());
}

}  // namespace
}  // namespace brimtal
