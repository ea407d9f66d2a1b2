// A calibration set-up: how a calibration run is performed (frequencies, the test level to
// reach in the fixture, the generator's limits while searching, what is recorded, the dwell)
// and the texts that go into the calibration info file. Kept in a .csu file.
#pragma once

#include <cstdint>
#include <string>

namespace brimtal {

class Host;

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
inline constexpr std::int32_t kLimitFlat = 0;
inline constexpr std::int32_t kLimitLevelFile = 1;

// Lines a set-up file holds: the ones read, and the ones written (nine empty reserved lines
// follow the fields).
inline constexpr int kCalSetupLinesRead = 23;
inline constexpr int kCalSetupLinesWritten = 32;

// The current calibration set-up and its file.
class CalSetup {
 public:
  explicit CalSetup(Host& host);

  // Reads the first 23 lines of a set-up file: 1 on success, else 0 after the file-error box
  // ("CalSetup.LoadDef"). A file that fails part way changes nothing: the record in force is
  // either the whole new one or the one before.
  int LoadDef(const std::string& path);
  // Writes all 32 lines: 1 on success, else 0 after the file-error box ("CalSetup.SaveDef");
  // a failed save leaves the file that was there.
  int SaveDef(const std::string& path);

  const CalSetupRecord& Record() const { return record_; }
  void SetRecord(const CalSetupRecord& record) { record_ = record; }

  double StartFreq() const { return record_.StartFreq; }
  void SetStartFreq(double v) { record_.StartFreq = v; }
  double StopFreq() const { return record_.StopFreq; }
  void SetStopFreq(double v) { record_.StopFreq = v; }
  std::int32_t StepType() const { return record_.StepType; }
  void SetStepType(std::int32_t v) { record_.StepType = v; }
  double LinStepMHz() const { return record_.LinStepMHz; }
  void SetLinStepMHz(double v) { record_.LinStepMHz = v; }
  double LogStepPct() const { return record_.LogStepPct; }
  void SetLogStepPct(double v) { record_.LogStepPct = v; }
  const std::string& ListFile() const { return record_.ListFile; }
  void SetListFile(const std::string& v) { record_.ListFile = v; }
  std::int32_t LimitType() const { return record_.LimitType; }
  void SetLimitType(std::int32_t v) { record_.LimitType = v; }
  float CalLevel() const { return record_.CalLevel; }
  void SetCalLevel(float v) { record_.CalLevel = v; }
  const std::string& LevelFile() const { return record_.LevelFile; }
  void SetLevelFile(const std::string& v) { record_.LevelFile = v; }
  float MaxLevel() const { return record_.MaxLevel; }
  void SetMaxLevel(float v) { record_.MaxLevel = v; }
  float MaxStep() const { return record_.MaxStep; }
  void SetMaxStep(float v) { record_.MaxStep = v; }
  float InitLevel() const { return record_.InitLevel; }
  void SetInitLevel(float v) { record_.InitLevel = v; }
  std::int32_t RecordFwdPwr() const { return record_.RecordFwdPwr; }
  void SetRecordFwdPwr(std::int32_t v) { record_.RecordFwdPwr = v; }
  std::int32_t RecordRevPwr() const { return record_.RecordRevPwr; }
  void SetRecordRevPwr(std::int32_t v) { record_.RecordRevPwr = v; }
  std::int32_t LimitFwdPwr() const { return record_.LimitFwdPwr; }
  void SetLimitFwdPwr(std::int32_t v) { record_.LimitFwdPwr = v; }
  float FwdPwrLimit() const { return record_.FwdPwrLimit; }
  void SetFwdPwrLimit(float v) { record_.FwdPwrLimit = v; }
  double FinalDwell() const { return record_.FinalDwell; }
  void SetFinalDwell(double v) { record_.FinalDwell = v; }
  const std::string& DeviceDescription() const { return record_.DeviceDescription; }
  void SetDeviceDescription(const std::string& v) { record_.DeviceDescription = v; }
  const std::string& AmpUsed() const { return record_.AmpUsed; }
  void SetAmpUsed(const std::string& v) { record_.AmpUsed = v; }
  std::int32_t CouplingMethod() const { return record_.CouplingMethod; }
  void SetCouplingMethod(std::int32_t v) { record_.CouplingMethod = v; }
  const std::string& SetupDescription() const { return record_.SetupDescription; }
  void SetSetupDescription(const std::string& v) { record_.SetupDescription = v; }
  float UserCouplingDb() const { return record_.UserCouplingDb; }
  void SetUserCouplingDb(float v) { record_.UserCouplingDb = v; }

 private:
  Host& host_;
  CalSetupRecord record_;
};

}  // namespace brimtal
