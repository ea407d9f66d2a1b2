// A calibration set-up: how a calibration run is performed (frequencies, the test level to
// reach in the fixture, the generator's limits while searching, what is recorded, the dwell)
// and the texts that go into the calibration info file. Kept in a .csu file.
#pragma once

#include <cstdint>
#include <string>

namespace brimtal {

// Fields in file order (line n of the file holds field n).
struct CalSetupRecord {
  double StartFreq = 0;  // MHz
  double StopFreq = 0;
  std::int32_t StepType = 0;  // 0 linear, 1 logarithmic, 2 list file
  double LinStepMHz = 0;
  double LogStepPct = 0;
  std::string ListFile;
  std::int32_t LimitType = 0;  // 0 flat, 1 sloped (level file)
  float CalLevel = 0;          // volts
  std::string LevelFile;
  float MaxLevel = 0;             // generator, dBm
  float MaxStep = 0;              // dB per search step
  float InitLevel = 0;            // dBm
  std::int32_t RecordFwdPwr = 0;  // 0 or 1
  std::int32_t RecordRevPwr = 0;
  std::int32_t LimitFwdPwr = 0;
  float FwdPwrLimit = 0;  // watts
  double ReservedDouble = 0;
  double FinalDwell = 0;  // seconds
  std::string DeviceDescription;
  std::string AmpUsed;
  // 0 150 ohm clamp or CDN (15.5 dB), 1 50 ohm BCI clamp (6 dB), 2 50 ohm bulk current clamp
  // (0 dB), 3 user defined (UserCouplingDb).
  std::int32_t CouplingMethod = 0;
  std::string SetupDescription;
  // Line 23: the user-defined coupling factor, dB (files written before it was used hold 0).
  float UserCouplingDb = 0;

  bool operator==(const CalSetupRecord&) const = default;
};

inline constexpr std::int32_t kCouplingUserDefined = 3;

}  // namespace brimtal
