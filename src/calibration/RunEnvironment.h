// What every run (calibration, cable calibration, immunity test) works with: the program's
// pieces it is given, how it ended, and the safety steps all runs share.
#pragma once

#include <functional>
#include <string>

#include "equipment/Equip.h"
#include "instruments/RunInstruments.h"
#include "shell/Settings.h"

namespace brimtal {

class BDelay;
class Clock;
class Host;
class Speaker;

// The program's pieces a run works with.
struct RunEnvironment {
  Host& host;
  Clock& clock;
  BDelay& delay;
  Speaker& speaker;
  bool& haltFlag;
  bool& runActive;
  RunInstruments& instruments;
  const EquipmentConfig& equipment;
  // The folder the settings keep for a kind of file (where save dialogs start).
  std::function<std::string(SettingsDirectory)> folderOf;
  // A line for the run log.
  std::function<void(const std::string&)> writeLog;
};

// How a run ended.
enum class RunOutcome {
  Complete,  // every frequency done
  Halted,    // the operator halted (or cancelled a wait)
  Failed,    // an instrument, a reading, a limit or a table stopped it
};

// RF off. When the generator does not confirm it, says so loudly (box with the stop icon):
// the operator must switch the amplifier off by hand. False then.
bool RunRfOff(RunEnvironment& env);
inline constexpr const char* kRfMayBeOn = "RF may still be on: switch the amplifier off";

}  // namespace brimtal
