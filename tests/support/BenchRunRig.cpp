// The example bench on the simulated bus.
#include "support/BenchRunRig.h"

#include <gtest/gtest.h>

#include "instruments/script/ParseReply.h"
#include "support/TestFiles.h"

namespace brimtal::test {

BenchRunRig::BenchRunRig(std::uint64_t seed) : engine(CreateScriptEngine()) {
  equip = std::make_unique<Equip>(host, [](const std::string&) {});
  EXPECT_EQ(equip->LoadDef(ExampleFile("bench/bench.eqp")), 1);
  const EquipmentConfig& config = equip->Config();
  sim::SimOptions options;
  options.seed = seed;
  options.amplifier =
      config.AmpType == kAmpIfi ? sim::SimAmplifier::IfiPair : sim::SimAmplifier::Generic;
  auto simulated = std::make_unique<sim::SimBus>(clock, options);
  sim = simulated.get();
  bus = std::make_unique<bus::TranscriptBus>(std::move(simulated), transcript, clock);
  gpib = std::make_unique<Gpib>(*bus, host, delay);
  sigGen = std::make_unique<SigGen>(*gpib, host);
  pm = std::make_unique<PM>(*gpib, host, delay, clock, engine);
  meter = std::make_unique<Meter>(*gpib, host, delay, clock, engine, halt);
  ifi = std::make_unique<IfiAmp>(*gpib, delay, *sigGen);
  EXPECT_TRUE(sigGen->LoadFile(config.SigGenFile));
  EXPECT_TRUE(pm->LoadFile(config.PwrMtrFile));
  EXPECT_TRUE(meter->LoadFile(config.MeterFile));
  sigGen->SetSigGenAddress(config.SigGenAddr);
  pm->SetPmAddress(config.PwrMtrAddr);
  meter->SetMeterAddress(config.MeterAddr);
  pm->PmSetBandSwitchFreq(config.PmBandSwitchFreq);
  instruments = std::make_unique<DriverInstruments>(*gpib, *sigGen, *pm, *meter, *ifi);
  EXPECT_TRUE(host.Messages().empty());
}

BenchRunRig::~BenchRunRig() = default;

}  // namespace brimtal::test
