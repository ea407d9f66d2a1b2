// The example bench on the simulated bus.
#include "support/BenchRunRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "equipment/EquipmentLoader.h"
#include "instruments/script/ParseReply.h"
#include "support/TestFiles.h"

namespace brimtal::test {

// Objects are built in dependency order: the simulated bus, the transcript bus around it, Gpib
// over that, then the drivers over Gpib.
BenchRunRig::BenchRunRig(std::uint64_t seed) : engine(CreateScriptEngine()) {
  sim::SimOptions options;
  options.seed = seed;
  auto simulated = std::make_unique<sim::SimBus>(clock, options);
  // The raw pointer is taken before the move, because once moved `simulated` no longer holds the
  // bus.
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
  // Loading the example equipment must raise no box.
  EXPECT_TRUE(host.Messages().empty());
  // Registered after loading, so only boxes from the run are kept; each records the transcript
  // length and the simulated generator's own RF state when it appeared.
  host.OnMessage([this](const std::string& text) {
    moments.push_back({text, transcript.Entries().size(), Bench().SigGen().RfOn()});
  });
}

namespace {

enum class RfCommand { None, On, Off };

// Only error-free sends to the generator's address count. The RF off text is checked first, so a
// send holding both texts counts as off; an empty definition text never matches.
RfCommand RfCommandOf(const bus::TranscriptEntry& entry, const SigGenDef& def) {
  if (entry.operation != "SEND" || entry.address != def.Address) return RfCommand::None;
  if ((entry.status.ibsta & bus::kErr) != 0) return RfCommand::None;
  if (!def.RfOff.empty() && entry.bytes.find(def.RfOff) != std::string::npos) {
    return RfCommand::Off;
  }
  if (!def.RfOn.empty() && entry.bytes.find(def.RfOn) != std::string::npos) return RfCommand::On;
  return RfCommand::None;
}

}  // namespace

// Replays entries from the start with RF off, the last RF command winning; for example, with RF on
// at entry 3 and off at entry 7, entries = 5 gives true and 8 gives false. Counts above the
// transcript size are clamped.
bool BenchRunRig::TranscriptRfOn(std::size_t entries) const {
  const SigGenDef def = sigGen->SigGenGetDefinition();
  const auto& all = transcript.Entries();
  bool on = false;
  for (std::size_t i = 0; i < entries && i < all.size(); ++i) {
    const RfCommand command = RfCommandOf(all[i], def);
    if (command != RfCommand::None) on = command == RfCommand::On;
  }
  return on;
}

std::size_t BenchRunRig::RfOffSentFrom(std::size_t from) const {
  const SigGenDef def = sigGen->SigGenGetDefinition();
  const auto& all = transcript.Entries();
  for (std::size_t i = from; i < all.size(); ++i) {
    if (RfCommandOf(all[i], def) == RfCommand::Off) return i;
  }
  // string's npos serves as the not-found value, as the header promises.
  return std::string::npos;
}

// earlier counts every same-kind exchange with the address, whatever the RF state or prefix, so
// nthOfKind is the exchange's zero-based position among them. TranscriptRfOn(i) looks only at
// entries before i; rfind(start, 0) == 0 is a prefix test that any empty start passes.
std::optional<SpoiledExchange> BenchRunRig::FirstExchangeWhileRfOn(bool send, int address,
                                                                   const std::string& start) const {
  const auto& all = transcript.Entries();
  const std::string kind = send ? "SEND" : "RECEIVE";
  int earlier = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].operation != kind || all[i].address != address) continue;
    if (TranscriptRfOn(i) && all[i].bytes.rfind(start, 0) == 0) return SpoiledExchange{i, earlier};
    ++earlier;
  }
  return std::nullopt;
}

// The clean run's transcript locates the exchange; the fault is injected on this rig's own bus at
// the same position among that address's exchanges of that kind, so both runs must make the same
// exchanges up to it.
std::optional<std::size_t> BenchRunRig::SpoilAsIn(const BenchRunRig& clean,
                                                  const RfOnFault& fault) {
  const auto at = clean.FirstExchangeWhileRfOn(fault.send, fault.address, fault.start);
  if (!at) return std::nullopt;
  sim->InjectFault(fault.fault, fault.address, 1, at->nthOfKind);
  return at->entry;
}

void BenchRunRig::ExpectRfOffBeforeEveryBox(std::size_t faultEntry,
                                            const std::string& driverText) const {
  // The search begins after the fault entry, so an RF off sent before the fault does not count.
  const std::size_t rfOff = RfOffSentFrom(faultEntry + 1);
  ASSERT_NE(rfOff, std::string::npos) << "no RF off on the bus after the fault";
  // A box with transcriptEntries greater than faultEntry appeared after the fault's entry was
  // recorded; it passes only if the RF off entry was recorded before it too.
  const auto after = std::find_if(moments.begin(), moments.end(), [&](const MessageMoment& m) {
    return m.transcriptEntries > faultEntry;
  });
  ASSERT_NE(after, moments.end()) << "nothing shown after the fault";
  EXPECT_GT(after->transcriptEntries, rfOff)
      << "\"" << after->text << "\" was shown before RF off went out";
  int shown = 0;
  // Every box, not just those after the fault, must find both the transcript and the simulated
  // generator with RF off; the driver's message must match by prefix exactly once.
  for (const MessageMoment& moment : moments) {
    EXPECT_FALSE(TranscriptRfOn(moment.transcriptEntries)) << moment.text;
    EXPECT_FALSE(moment.benchRfOn) << moment.text;
    if (moment.text.rfind(driverText, 0) == 0) ++shown;
  }
  EXPECT_EQ(shown, 1) << "\"" << driverText << "\" among "
                      << ::testing::PrintToString(host.MessageTexts());
  EXPECT_TRUE(NamesAnInstrument(driverText));
}

// Case-insensitive substring search; characters go through unsigned char because tolower is
// undefined for negative char values.
bool NamesAnInstrument(const std::string& text) {
  std::string lower;
  for (const char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* name :
       {"signal generator", "siggen", "sig-gen", "meter", "amps", "amplifier", "gpib"}) {
    if (lower.find(name) != std::string::npos) return true;
  }
  return false;
}

BenchRunRig::~BenchRunRig() = default;

}  // namespace brimtal::test
