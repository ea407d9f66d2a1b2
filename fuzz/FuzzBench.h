// The drivers and records of the program built on the simulated bus, as the reader targets
// need them: nothing here talks to a real instrument.
#pragma once

#include "equipment/Equip.h"
#include "instruments/Gpib.h"
#include "instruments/Meter.h"
#include "instruments/PM.h"
#include "instruments/SigGen.h"
#include "instruments/script/ParseReply.h"
#include "shell/BDelay.h"
#include "shell/Clock.h"
#include "shell/ScriptedHost.h"
#include "sim/SimBus.h"

namespace brimtal::fuzz {

struct FuzzBench {
  VirtualClock clock;
  ScriptedHost host{&clock};
  bool halt = false;
  BDelay delay{host, clock, halt};
  sim::SimBus bus{clock};
  Gpib gpib{bus, host, delay};
  ScriptEngine engine = CreateScriptEngine();
  SigGen sigGen{gpib, host};
  PM pm{gpib, host, delay, clock, engine};
  Meter meter{gpib, host, delay, clock, engine, halt};
  Equip equip{host, nullptr};
};

}  // namespace brimtal::fuzz
