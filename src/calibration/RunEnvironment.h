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

// RF off (tried a second time when the generator does not confirm it), then the drivers'
// messages held so far, in order. When the generator still does not confirm RF off, the
// operator is told loudly (box with the stop icon) BEFORE those messages: the amplifier must
// be switched off by hand at once, and the messages that say why can wait. False then.
bool RunRfOff(RunEnvironment& env);
inline constexpr const char* kRfMayBeOn = "RF may still be on: switch the amplifier off";

// Shows the drivers' messages held so far, in order, each in its own box; when repeats or more
// than Gpib::kMaxHeldMessages different ones were held, one more box counts the rest. For the
// places where RF is known to be off (RunRfOff uses it) or was never switched on in the run.
void ShowHeldMessages(RunEnvironment& env);

// Holds the drivers' messages for as long as it lives: a run creates one around everything
// it does with the instruments, so that no driver's box is shown while RF may be on. When it
// ends, however the run ends (an exception included), RF goes off first if the generator is
// still on, and whatever is still held is shown.
class RunMessageHold {
 public:
  explicit RunMessageHold(RunEnvironment& env);
  ~RunMessageHold();
  RunMessageHold(const RunMessageHold&) = delete;
  RunMessageHold& operator=(const RunMessageHold&) = delete;

 private:
  RunEnvironment& env_;
};

}  // namespace brimtal
