// What the calibration set-up window decides on plain values: the defaults it opens with, the
// order and rules by which its boxes are checked and collected into the set-up, the ends of a
// chosen frequency list, and the equipment a calibration needs before it may start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "calibration/CalSetup.h"

namespace brimtal {

class Host;
struct EquipmentConfig;

// The window's pages.
inline constexpr int kCalPageFrequency = 0;
inline constexpr int kCalPageLevel = 1;
inline constexpr int kCalPageCoupling = 2;
inline constexpr int kCalPageInfo = 3;

// An option group with none of its buttons selected.
inline constexpr std::int32_t kNoOption = -1;

// Limits the window holds a set-up to, beyond the obvious signs: a level search needs steps
// the generator can resolve, dwells longer than a day are typing errors, and a coupling factor
// beyond 100 dB belongs to no coupling device.
inline constexpr float kMinMaxStepDb = 0.1f;
inline constexpr double kMaxDwellSeconds = 86400;
inline constexpr float kMaxUserCouplingDb = 100;

inline constexpr const char* kNeedListFile = "Need filename, please pick frequency list file";
inline constexpr const char* kNeedLevelFile = "Please select test level file";
inline constexpr const char* kCalRunNotAvailable =
    "The calibration run is not available in this version of Brimtal.";

// The boxes and choices of the window, as texts and option codes.
struct CalSetupEntries {
  std::string startFreq;
  std::string stopFreq;
  std::int32_t stepOption = kNoOption;  // kStepLinear, kStepLog, kStepListFile
  std::string linearStep;
  std::string logStep;
  std::string listFile;                  // the full path the list label keeps
  std::int32_t limitOption = kNoOption;  // kLimitFlat, kLimitLevelFile
  std::string calLevel;
  std::string levelFile;
  std::string maxLevel;
  std::string maxStep;
  std::string initLevel;
  bool recordFwdPwr = false;
  bool recordRevPwr = false;
  bool limitFwdPwr = false;
  std::string fwdPwrLimit;
  std::string finalDwell;
  std::string deviceDescription;
  std::string setupDescription;
  std::string ampUsed;
  std::int32_t couplingOption = kNoOption;  // 0 to 3 as CouplingMethod
  std::string userCouplingDb;
};

// The box that was refused, and why.
enum class CalSetupBox {
  None,
  StartFreq,
  StopFreq,
  LinearStep,
  LogStep,
  CalLevel,
  MaxLevel,
  MaxStep,
  InitLevel,
  FwdPwrLimit,
  FinalDwell,
  UserDefCF,
};
enum class CalSetupFault { None, NotNumber, OutOfRange, NoListFile, NoLevelFile };
struct CalSetupCheck {
  CalSetupFault fault = CalSetupFault::None;
  CalSetupBox box = CalSetupBox::None;
  int page = kCalPageFrequency;
  bool Passed() const { return fault == CalSetupFault::None; }
};

// Before the window shows a set-up: an initial level of 0 becomes -60 dBm, a final dwell of 0
// the meter's settling time, a start of 0 becomes 0.15 MHz and a stop of 0 80 MHz.
void ApplyCalSetupDefaults(CalSetupRecord& record, float meterSettlingTime);

// Reads the entries into the record. With validate, checks them in the window's fixed order
// (every number first, page by page, then each value's range as it is stored) and stops at
// the first refusal, leaving the values stored before it. Without, never stops and skips
// every box that does not convert. A linear or logarithmic step is refused when the sweep it
// gives would never end or would exceed the longest frequency list (the IFI amplifier's
// band-switch pair counts, hence the equipment).
CalSetupCheck CollectCalSetupEntries(Host& host, const CalSetupEntries& entries, bool validate,
                                     const EquipmentConfig& equipment, CalSetupRecord& record);

// The lowest and highest frequency of a list file, or nothing when it holds none or cannot be
// read (after its reader's message). The run sorts a list, so its ends are not always its
// first and last lines.
std::optional<std::pair<double, double>> FreqListEnds(Host& host, const std::string& path);

// The first piece of equipment the calibration lacks: the message, and the page of the
// configuration window where it is chosen (0 instruments, 1 factors).
struct CalStartProblem {
  std::string message;
  int page = 0;
};
// sigGenFile, meterFile and pmFile: the definition files the drivers hold (empty when none is
// loaded).
std::optional<CalStartProblem> CheckCalStart(const CalSetupRecord& setup,
                                             const std::string& sigGenFile,
                                             const std::string& meterFile,
                                             const std::string& pmFile,
                                             const EquipmentConfig& equipment);

// The message of a code in a set-up that has no option: "Error in Calsetup file, " CR LF and
// what is wrong.
std::string CalSetupCodeMessage(const std::string& what);
inline constexpr const char* kBadStepType = "Bad value for frequency step type";
inline constexpr const char* kBadLimitType = "Bad value for limit type";
inline constexpr const char* kBadCouplingMethod = "Bad value for coupling method";

}  // namespace brimtal
