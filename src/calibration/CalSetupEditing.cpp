// The calibration set-up window's rules.
#include "calibration/CalSetupEditing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "equipment/Equip.h"
#include "equipment/ReadFreq.h"
#include "shell/VbText.h"

namespace brimtal {

namespace {

constexpr float kDefaultInitLevel = -60;
constexpr double kDefaultStartFreq = 0.15;
constexpr double kDefaultStopFreq = 80;
// The EquipmentConfig PmCoupling code that CheckCalStart demands when reverse power is recorded.
constexpr std::int32_t kPmDualForwardReverse = 1;

enum class Conversion { Ok, NotNumber, TooLarge };

// On NotNumber, value is left as the caller set it.
Conversion ToDouble(const std::string& text, double& value) {
  const auto number = vbtext::ToNumber(text);
  if (!number) return Conversion::NotNumber;
  value = *number;
  return Conversion::Ok;
}

// A 32-bit field: a number beyond its range does not fit.
Conversion ToSingle(const std::string& text, float& value) {
  double wide = 0;
  const Conversion c = ToDouble(text, wide);
  if (c != Conversion::Ok) return c;
  // A number such as 1e40 is above the float maximum (about 3.4e38), so it gives TooLarge and
  // leaves value untouched.
  if (std::fabs(wide) > std::numeric_limits<float>::max()) return Conversion::TooLarge;
  value = static_cast<float>(wide);
  return Conversion::Ok;
}

// A value compared as a 32-bit number, without the undefined cast of one that does not fit.
float AsSingle(double value) {
  // For example, 1e40 becomes +infinity, so a range comparison such as start > 0 still gives the
  // result the 32-bit value would.
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

// The procedure as one pass over the entries. Each step returns true when the collection
// stops there (only ever with validate).
class Collector {
 public:
  // The record is held by reference, and each step writes its fields into it as it passes.
  Collector(Host& host, const CalSetupEntries& entries, bool validate,
            const EquipmentConfig& equipment, CalSetupRecord& record)
      : host_(host), e_(entries), validate_(validate), equipment_(equipment), r_(record) {}

  CalSetupCheck Run() {
    // The number check runs only with validate; without it, each step skips a box that does not
    // convert.
    if (validate_ && NotANumber()) return check_;
    // The order matters: Stop compares with the StartFreq that Start stored, and Steps sweeps
    // between both ends. The first refusal ends the collection, so the fields of later steps are
    // not written.
    if (Start() || Stop() || Steps() || Level() || SigGenLevels() || MaxStep()) return check_;
    // The check boxes are copied on every pass and are never refused.
    r_.RecordFwdPwr = e_.recordFwdPwr ? 1 : 0;
    r_.RecordRevPwr = e_.recordRevPwr ? 1 : 0;
    r_.LimitFwdPwr = e_.limitFwdPwr ? 1 : 0;
    if (PowerLimit() || Dwell() || Coupling()) return check_;
    // An empty check has fault None, so Passed() is true.
    return {};
  }

 private:
  // Without validate this returns false, so the step's caller carries on as if nothing was
  // refused.
  bool Refuse(CalSetupBox box, int page, CalSetupFault fault = CalSetupFault::OutOfRange) {
    if (!validate_) return false;
    check_ = {fault, box, page};
    return true;
  }

  // Steps 1 to 3: every box that will be read must hold a number, page by page.
  bool NotANumber() {
    // A box with read false belongs to an option that is not chosen and is not checked.
    struct Box {
      bool read;
      const std::string& text;
      CalSetupBox box;
      int page;
    };
    const Box boxes[] = {
        {true, e_.startFreq, CalSetupBox::StartFreq, kCalPageFrequency},
        {true, e_.stopFreq, CalSetupBox::StopFreq, kCalPageFrequency},
        {e_.stepOption == kStepLinear, e_.linearStep, CalSetupBox::LinearStep, kCalPageFrequency},
        {e_.stepOption == kStepLog, e_.logStep, CalSetupBox::LogStep, kCalPageFrequency},
        {e_.limitOption == kLimitFlat, e_.calLevel, CalSetupBox::CalLevel, kCalPageLevel},
        {true, e_.maxLevel, CalSetupBox::MaxLevel, kCalPageLevel},
        {true, e_.maxStep, CalSetupBox::MaxStep, kCalPageLevel},
        {true, e_.initLevel, CalSetupBox::InitLevel, kCalPageLevel},
        {e_.limitFwdPwr, e_.fwdPwrLimit, CalSetupBox::FwdPwrLimit, kCalPageLevel},
        {true, e_.finalDwell, CalSetupBox::FinalDwell, kCalPageLevel},
        {e_.couplingOption == kCouplingUserDefined, e_.userCouplingDb, CalSetupBox::UserDefCF,
         kCalPageCoupling},
    };
    // The first box in array order wins: with an empty start box and a bad max level, StartFreq on
    // the frequency page is reported.
    for (const Box& b : boxes) {
      if (b.read && !vbtext::IsNumeric(b.text)) {
        return Refuse(b.box, b.page, CalSetupFault::NotNumber);
      }
    }
    return false;
  }

  bool Start() {
    double start = 0;
    const bool read = ToDouble(e_.startFreq, start) == Conversion::Ok;
    // The negated comparison also refuses NaN; a start of "0" is refused with validate but stored
    // without it.
    if (validate_ && (!read || !(AsSingle(start) > 0))) {
      return Refuse(CalSetupBox::StartFreq, kCalPageFrequency);
    }
    if (read) r_.StartFreq = start;
    return false;
  }

  bool Stop() {
    double stop = 0;
    const bool read = ToDouble(e_.stopFreq, stop) == Conversion::Ok;
    // The stop must be strictly above the stored start, so start 80 with stop 80 is refused.
    if (validate_ && (!read || !(AsSingle(r_.StartFreq) < AsSingle(stop)))) {
      return Refuse(CalSetupBox::StopFreq, kCalPageFrequency);
    }
    if (read) r_.StopFreq = stop;
    return false;
  }

  // A sweep from start to stop in this step gives a list the run can take.
  bool SweepFits(int stepType, double step) const {
    FreqList list;
    // Only whether MakeFreqList returns a count above zero matters; the list is discarded.
    return MakeFreqList(host_, equipment_, stepType, r_.StartFreq, r_.StopFreq, step, list, {}) > 0;
  }

  bool Sweep(int stepType, const std::string& text, CalSetupBox box, double& field) {
    double step = 0;
    const bool read = ToDouble(text, step) == Conversion::Ok;
    if (validate_ && (!read || !(step > 0) || !SweepFits(stepType, step))) {
      return Refuse(box, kCalPageFrequency);
    }
    // StepType is set even when the step text did not convert, so without validate the option
    // changes and the old step value stays.
    r_.StepType = stepType;
    if (read) field = step;
    return false;
  }

  // An option outside the three, such as kNoOption, stores nothing and refuses nothing.
  bool Steps() {
    switch (e_.stepOption) {
      case kStepLog: return Sweep(kStepLog, e_.logStep, CalSetupBox::LogStep, r_.LogStepPct);
      case kStepLinear:
        return Sweep(kStepLinear, e_.linearStep, CalSetupBox::LinearStep, r_.LinStepMHz);
      case kStepListFile:
        if (e_.listFile.empty()) {
          // Without validate, this returns false with StepType and ListFile left as they were.
          return Refuse(CalSetupBox::None, kCalPageFrequency, CalSetupFault::NoListFile);
        }
        r_.StepType = kStepListFile;
        r_.ListFile = e_.listFile;
        return false;
      default: return false;
    }
  }

  bool Level() {
    if (e_.limitOption == kLimitFlat) {
      float level = 0;
      const bool read = ToSingle(e_.calLevel, level) == Conversion::Ok;
      // The level must be above 0 volts; for example, "0.5" is accepted.
      if (validate_ && (!read || !(level > 0))) return Refuse(CalSetupBox::CalLevel, kCalPageLevel);
      r_.LimitType = kLimitFlat;
      if (read) r_.CalLevel = level;
    } else if (e_.limitOption == kLimitLevelFile) {
      if (e_.levelFile.empty()) {
        return Refuse(CalSetupBox::None, kCalPageLevel, CalSetupFault::NoLevelFile);
      }
      r_.LimitType = kLimitLevelFile;
      r_.LevelFile = e_.levelFile;
    }
    return false;
  }

  // Both levels are stored before either is checked, so a refused pair stays in the record.
  bool SigGenLevels() {
    float maxLevel = 0;
    float initLevel = 0;
    const bool maxRead = ToSingle(e_.maxLevel, maxLevel) == Conversion::Ok;
    const bool initRead = ToSingle(e_.initLevel, initLevel) == Conversion::Ok;
    if (maxRead) r_.MaxLevel = maxLevel;
    if (initRead) r_.InitLevel = initLevel;
    if (!maxRead) return Refuse(CalSetupBox::MaxLevel, kCalPageLevel);
    // The check compares the stored values, so a level that did not convert is compared at its old
    // value; max −10 with init −60 passes, while init −10 equal to max is refused.
    if (!initRead || !(r_.InitLevel < r_.MaxLevel)) {
      return Refuse(CalSetupBox::InitLevel, kCalPageLevel);
    }
    return false;
  }

  bool MaxStep() {
    float step = 0;
    const bool read = ToSingle(e_.maxStep, step) == Conversion::Ok;
    if (read) r_.MaxStep = step;
    // A converted step below 0.1 dB, such as 0.05, is refused but stays stored.
    if (!read || !(r_.MaxStep >= kMinMaxStepDb)) return Refuse(CalSetupBox::MaxStep, kCalPageLevel);
    return false;
  }

  bool PowerLimit() {
    if (!e_.limitFwdPwr) return false;
    float limit = 0;
    const Conversion c = ToSingle(e_.fwdPwrLimit, limit);
    // A number too large for 32 bits is not NotNumber here; it falls to the range refusal below,
    // with the old limit kept.
    if (c == Conversion::NotNumber) {
      return Refuse(CalSetupBox::FwdPwrLimit, kCalPageLevel, CalSetupFault::NotNumber);
    }
    if (c == Conversion::Ok) r_.FwdPwrLimit = limit;
    if (c != Conversion::Ok || !(r_.FwdPwrLimit > 0)) {
      return Refuse(CalSetupBox::FwdPwrLimit, kCalPageLevel);
    }
    return false;
  }

  bool Dwell() {
    double dwell = 0;
    const bool read = ToDouble(e_.finalDwell, dwell) == Conversion::Ok;
    if (read) r_.FinalDwell = dwell;
    // The range is 0 to 86400 seconds inclusive; a refused 90000 stays in the record.
    if (!read || r_.FinalDwell < 0 || r_.FinalDwell > kMaxDwellSeconds) {
      return Refuse(CalSetupBox::FinalDwell, kCalPageLevel);
    }
    return false;
  }

  bool Coupling() {
    // The three description texts are copied whatever else is refused.
    r_.DeviceDescription = e_.deviceDescription;
    r_.SetupDescription = e_.setupDescription;
    r_.AmpUsed = e_.ampUsed;
    // A code outside 0 to 3, such as kNoOption, leaves CouplingMethod and the user factor
    // unchanged and is not refused.
    if (e_.couplingOption < 0 || e_.couplingOption > kCouplingUserDefined) return false;
    r_.CouplingMethod = e_.couplingOption;
    if (e_.couplingOption != kCouplingUserDefined) return false;
    float factor = 0;
    const bool read = ToSingle(e_.userCouplingDb, factor) == Conversion::Ok;
    // Negative factors are allowed; only a magnitude above 100 dB is refused.
    if (validate_ && (!read || std::fabs(factor) > kMaxUserCouplingDb)) {
      return Refuse(CalSetupBox::UserDefCF, kCalPageCoupling);
    }
    if (read) r_.UserCouplingDb = factor;
    return false;
  }

  Host& host_;
  const CalSetupEntries& e_;
  bool validate_;
  const EquipmentConfig& equipment_;
  CalSetupRecord& r_;
  CalSetupCheck check_;
};

}  // namespace

// Zero is taken as "not set", so a set-up saved with an initial level of 0 dBm opens at −60 dBm.
void ApplyCalSetupDefaults(CalSetupRecord& record, float meterSettlingTime) {
  if (record.InitLevel == 0) record.InitLevel = kDefaultInitLevel;
  if (record.FinalDwell == 0) record.FinalDwell = meterSettlingTime;
  if (record.StartFreq == 0) record.StartFreq = kDefaultStartFreq;
  if (record.StopFreq == 0) record.StopFreq = kDefaultStopFreq;
}

CalSetupCheck CollectCalSetupEntries(Host& host, const CalSetupEntries& entries, bool validate,
                                     const EquipmentConfig& equipment, CalSetupRecord& record) {
  return Collector(host, entries, validate, equipment, record).Run();
}

std::optional<std::pair<double, double>> FreqListEnds(Host& host, const std::string& path) {
  FreqList list;
  // A count below 1 from FileTolist and an empty list both give nothing.
  if (FileTolist(host, path, list) < 1 || list.empty()) return std::nullopt;
  // For example, a list of 30, 1, 80 gives (1, 80).
  const auto [lowest, highest] = std::minmax_element(list.begin(), list.end());
  return std::make_pair(*lowest, *highest);
}

std::optional<CalStartProblem> CheckCalStart(const CalSetupRecord& setup,
                                             const std::string& sigGenFile,
                                             const std::string& meterFile,
                                             const std::string& pmFile,
                                             const EquipmentConfig& equipment) {
  constexpr int kInstruments = 0;
  constexpr int kFactors = 1;
  // Only a value of exactly 1 counts as recording.
  const bool forward = setup.RecordFwdPwr == 1;
  // Reverse power is demanded only together with forward power; RecordRevPwr alone adds no check.
  const bool reverse = forward && setup.RecordRevPwr == 1;
  const struct {
    bool missing;
    const char* message;
    int page;
  } checks[] = {
      {sigGenFile.empty() || meterFile.empty(),
       "The signal generator and meter must both be selected", kInstruments},
      {forward && pmFile.empty(), "The power meter must be selected for this calibration",
       kInstruments},
      {forward && equipment.FwdPortFile.empty(), "No forward coupler port file has been selected",
       kFactors},
      {reverse && equipment.PmCoupling != kPmDualForwardReverse,
       "Power Meter must be dual channel for this calibration", kInstruments},
      {reverse && equipment.RevPortFile.empty(), "No reverse coupler port file has been selected",
       kFactors},
      {equipment.CableLossFile.empty(), "No cable loss file has been selected", kFactors},
  };
  // The first missing item in array order is reported: with no signal generator and no cable-loss
  // file, the generator message on page 0 comes back.
  for (const auto& check : checks) {
    if (check.missing) return CalStartProblem{check.message, check.page};
  }
  return std::nullopt;
}

std::string CalSetupCodeMessage(const std::string& what) {
  return "Error in Calsetup file, \r\n" + what;
}

}  // namespace brimtal
