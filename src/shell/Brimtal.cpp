// Building the program's context.
#include "shell/Brimtal.h"

namespace brimtal {

// Each bus key is read through the settings store, falling back to the default supplied by
// ReadBusConfig.
bus::BusConfig ReadBusSettings(INISettings& settings) {
  return bus::ReadBusConfig([&settings](const std::string& section, const std::string& key,
                                        const std::string& defaultValue) {
    return settings.Setting().GetSettingStr(section, key, defaultValue);
  });
}

// Members initialise in declaration order, so busConfig must be declared before bus, and bus
// before gpib; delay and meter watch the one HaltFlag by reference.
Brimtal::Brimtal(Host& host_, Clock& clock_, const WallClock& wallClock, ProgramPaths paths_)
    : host(host_),
      clock(clock_),
      paths(std::move(paths_)),
      settings(paths),
      log(settings, wallClock),
      delay(host_, clock_, HaltFlag),
      speaker(host_, clock_),
      busConfig(ReadBusSettings(settings)),
      bus(bus::MakeBus(busConfig, host_, clock_, RunActive)),
      gpib(*bus, host_, delay),
      sigGen(gpib, host_),
      pm(gpib, host_, delay, clock_, script),
      meter(gpib, host_, delay, clock_, script, HaltFlag),
      ifi(gpib, delay, sigGen),
      equip(host_, [this](const std::string& line) { log.WriteLog(line); }),
      calSetup(host_),
      calInfo(host_),
      testSetup(host_, [this](const std::string& line) { log.WriteLog(line); }) {}

// Empty for a real bus; a simulated one adds its description in parentheses to titles.
std::string Brimtal::SimulatedSuffix() const {
  return bus->IsSimulated() ? " (" + bus->Description() + ")" : std::string();
}

// The callbacks capture the context by reference, so the environment must not be used after the
// context is gone.
RunEnvironment ContextRunEnvironment(Brimtal& context, RunInstruments& instruments) {
  return RunEnvironment{
      context.host,
      context.clock,
      context.delay,
      context.speaker,
      context.HaltFlag,
      context.RunActive,
      instruments,
      context.equip.Config(),
      [&context](SettingsDirectory which) { return context.settings.GetDir(which); },
      [&context](const std::string& line) { context.log.WriteLog(line); }};
}

}  // namespace brimtal
