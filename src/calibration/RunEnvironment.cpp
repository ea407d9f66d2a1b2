// The safety steps every run shares.
#include "calibration/RunEnvironment.h"

#include <string>

#include "shell/Host.h"

namespace brimtal {

bool RunRfOff(RunEnvironment& env) {
  // A bus exchange that failed once often goes through the second time; only then is the
  // operator asked to act.
  const bool off = env.instruments.SigGenRfOff() || env.instruments.SigGenRfOff();
  if (!off) {
    env.host.MsgBox(kRfMayBeOn, MsgButtons::OK, MsgIcon::Critical);
    if (env.writeLog) env.writeLog(kRfMayBeOn);
  }
  ShowHeldMessages(env);
  return off;
}

void ShowHeldMessages(RunEnvironment& env) {
  const HeldMessages held = env.instruments.TakeHeldMessages();
  for (const DriverMessage& message : held.messages) {
    env.host.MsgBox(message.text, MsgButtons::OK, message.icon);
  }
  const int more = held.repeated + held.dropped;
  if (more > 0) {
    env.host.MsgBox(std::to_string(more) +
                        (more == 1 ? " more instrument message" : " more instrument messages") +
                        " of this run not shown: repeats, or beyond the first " +
                        std::to_string(Gpib::kMaxHeldMessages) + ".",
                    MsgButtons::OK, MsgIcon::Exclamation);
  }
}

RunMessageHold::RunMessageHold(RunEnvironment& env) : env_(env) {
  env_.instruments.HoldMessages();
}

// Nothing may escape a destructor: a host that fails to show a box here loses that box, not
// the program.
RunMessageHold::~RunMessageHold() {
  try {
    if (env_.instruments.RfIsOn()) RunRfOff(env_);
  } catch (...) {
  }
  env_.instruments.ReleaseMessages();
  try {
    ShowHeldMessages(env_);
  } catch (...) {
  }
}

}  // namespace brimtal
