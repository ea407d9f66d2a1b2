// The example bench on the simulated bus.
#include "support/BenchRunRig.h"

#include <gtest/gtest.h>

#include "equipment/EquipmentLoader.h"
#include "instruments/script/ParseReply.h"
#include "support/TestFiles.h"

namespace brimtal::test {

BenchRunRig::BenchRunRig(std::uint64_t seed) : engine(CreateScriptEngine()) {
  sim::SimOptions options;
  options.seed = seed;
  auto simulated = std::make_unique<sim::SimBus>(clock, options);
  sim = simulated.get();
  bus = std::make_unique<bus::TranscriptBus>(std::move(simulated), transcript, clock);
  gpib = std::make_unique<Gpib>(*bus, host, delay);
  sigGen = std::make_unique<SigGen>(*gpib, host);
  pm = std::make_unique<PM>(*gpib, host, delay, clock, engine);
  meter = std::make_unique<Meter>(*gpib, host, delay, clock, engine, halt);
  ifi = std::make_unique<IfiAmp>(*gpib, delay, *sigGen);
  equip = std::make_unique<Equip>(host, [](const std::string&) {});
  // The bench is put in force as the program does it: the definitions, the addresses, the
  // power meter's band switch and the simulated amplifier all come from the equipment file.
  EXPECT_EQ(EquipmentLoader(host, *equip, *sigGen, *meter, *pm, *bus)
                .LoadEquipment(ExampleFile("bench/bench.eqp")),
            1);
  instruments = std::make_unique<DriverInstruments>(*gpib, *sigGen, *pm, *meter, *ifi);
  EXPECT_TRUE(host.Messages().empty());
}

BenchRunRig::~BenchRunRig() = default;

}  // namespace brimtal::test
