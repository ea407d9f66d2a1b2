// The program's real drivers on the simulated bench, loaded with the example bench's
// equipment file and definitions, behind the runs' instrument interface; virtual time and a
// scripted operator. Every bus exchange is kept in a transcript.
#pragma once

#include <memory>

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

  sim::SimBench& Bench() { return sim->Bench(); }
};

}  // namespace brimtal::test
