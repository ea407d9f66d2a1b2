// The safety steps every run shares.
#include "calibration/RunEnvironment.h"

#include "shell/Host.h"

namespace brimtal {

bool RunRfOff(RunEnvironment& env) {
  if (env.instruments.SigGenRfOff()) return true;
  env.host.MsgBox(kRfMayBeOn, MsgButtons::OK, MsgIcon::Critical);
  if (env.writeLog) env.writeLog(kRfMayBeOn);
  return false;
}

}  // namespace brimtal
