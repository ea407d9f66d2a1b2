// The program's real drivers on the simulated bench, loaded with the example bench's
// equipment file and definitions, behind the runs' instrument interface; virtual time and a
// scripted operator. Every bus exchange is kept in a transcript, and every box the operator
// is shown is kept with the moment it appeared: how far the transcript had got and whether
// the bench's generator was putting out RF.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "equipment/Equip.h"
#include "instruments/Gpib.h"
#include "instruments/IfiAmp.h"
#include "instruments/Meter.h"
#include "instruments/PM.h"
#include "instruments/RunInstruments.h"
#include "instruments/SigGen.h"
#include "instruments/bus/Transcript.h"
#include "instruments/script/ScriptEngine.h"
#include "shell/BDelay.h"
#include "shell/Clock.h"
#include "shell/ScriptedHost.h"
#include "shell/Speaker.h"
#include "sim/SimBus.h"

namespace brimtal::test {

// A message or input box as the operator saw it.
struct MessageMoment {
  std::string text;
  std::size_t transcriptEntries = 0;  // the entries recorded before it appeared
  bool benchRfOn = false;             // the simulated generator's own state then
};

// True when the text names one of the bench's instruments (or the bus itself).
bool NamesAnInstrument(const std::string& text);

// An exchange of a clean run to spoil: its entry in the transcript and how many exchanges of
// the same kind (sends, or receives) with the address came before it.
struct SpoiledExchange {
  std::size_t entry = 0;
  int nthOfKind = 0;
};

// A fault at the first exchange of a kind that a run makes while RF is on, and the driver's
// message it must bring.
struct RfOnFault {
  const char* name;
  bool send;
  int address;
  const char* start;  // the exchange's bytes start so ("" any)
  sim::SimFault fault;
  const char* driverText;
};

class BenchRunRig {
 public:
  // Puts examples/bench/bench.eqp in force with the program's equipment loader: its three
  // definitions in the drivers, and the simulated amplifier the one it names. The transcript
  // starts after that.
  explicit BenchRunRig(std::uint64_t seed = 1);
  ~BenchRunRig();

  VirtualClock clock;
  ScriptedHost host{&clock};
  bool halt = false;
  bool active = false;
  BDelay delay{host, clock, halt};
  Speaker speaker{host, clock};
  bus::MemoryTranscript transcript;
  sim::SimBus* sim = nullptr;  // owned by the transcript bus
  std::unique_ptr<bus::TranscriptBus> bus;
  std::unique_ptr<Gpib> gpib;
  ScriptEngine engine;
  std::unique_ptr<SigGen> sigGen;
  std::unique_ptr<PM> pm;
  std::unique_ptr<Meter> meter;
  std::unique_ptr<IfiAmp> ifi;
  std::unique_ptr<DriverInstruments> instruments;
  std::unique_ptr<Equip> equip;

  // Every box shown, in order (the transcript's entries counted from its last Clear).
  std::vector<MessageMoment> moments;

  sim::SimBench& Bench() { return sim->Bench(); }
  // Whether the generator's output was on after the first `entries` entries of the transcript,
  // as the bus carried it: the last command holding the definition's RF on or RF off text (an
  // init string that switches RF off counts) that reached the generator without an error.
  bool TranscriptRfOn(std::size_t entries) const;
  // The first entry at or after `from` that switched the generator's output off; npos if none.
  std::size_t RfOffSentFrom(std::size_t from) const;
  // The first send (or receive) with the address whose bytes start with `start`, made while
  // the transcript shows the generator's output on.
  std::optional<SpoiledExchange> FirstExchangeWhileRfOn(bool send, int address,
                                                        const std::string& start = {}) const;
  // Spoils this rig's bench at the exchange that `clean` (the same run, unspoiled) made first
  // with RF on, as `fault` describes it; the exchange's entry in clean's transcript, or nothing
  // when clean made no such exchange.
  std::optional<std::size_t> SpoilAsIn(const BenchRunRig& clean, const RfOnFault& fault);
  // After a run spoiled at the transcript entry faultEntry: RF off reached the generator after
  // the fault and before the first box shown after it; no box appeared while the transcript or the
  // bench had RF on; and the driver's message (its text starting with driverText) was shown once.
  void ExpectRfOffBeforeEveryBox(std::size_t faultEntry, const std::string& driverText) const;
};

}  // namespace brimtal::test
