// The parts of a test run that its two source files share: the factor tables and the working
// values of one frequency.
#pragma once

#include "factors/InterpClass.h"
#include "testing/TestRun.h"

namespace brimtal {

struct TestRun::Tables {
  explicit Tables(Host& host) : cable(host), probe(host), fwd(host), rev(host) {}
  InterpClass cable;
  InterpClass probe;
  InterpClass fwd;
  InterpClass rev;
};

// The working values of LevelAtFrequency at one frequency (levels in dB units).
struct TestRun::Leveling {
  int step = 0;
  double f = 0;      // MHz
  double dwell = 0;  // s
  float calSg = 0;   // calibration generator level + level adjustment, dBm
  float offset = 0;  // distance below calSg, dB: the generator stands at calSg - offset
  float targetFwd = 0;
  float targetNet = 0;
  float cableLoss = 0;
  float probeFactor = 0;
  float currentLimit = 0;  // dBuA
  float induced = 0;       // dBuA, the last feedback
  float fwd = 0;           // dBm, the last forward power
  float net = 0;           // dBm, the last net power (or forward power below the net target)
  float maxInc = 0;
  bool limiting = false;  // current limiting: LimitCurrent with the monitor probe
  bool fwdReached = false;
  bool netReached = false;
  bool limitReached = false;
};

}  // namespace brimtal
