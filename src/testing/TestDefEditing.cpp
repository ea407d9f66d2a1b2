// The checks of the test definition window and of Start.
#include "testing/TestDefEditing.h"

#include <cmath>
#include <limits>
#include <vector>

#include "equipment/Equip.h"
#include "shell/Host.h"
#include "shell/VbText.h"
#include "testing/TestSetup.h"

namespace brimtal {

namespace {

constexpr const char* kNoCalRange =
    "No start/stop frequencies in calibration file.\r\nTry checking calibration file data.";
constexpr const char* kNoCalFile = "No calibration setup file specified!";
constexpr const char* kNoFreqChoice =
    "Either a swept frequency test or \r\na discrete frequency test must be specified";
constexpr const char* kNoListFile = "No frequency list file specified";
constexpr const char* kOutsideCal =
    " MHz. \r\nTesting will not happen outside the cal file limits.";
// The PmCoupling value CheckTestEquipment requires before a net-power test may start.
constexpr std::int32_t kPmDualFwdRev = 1;

// The tab comes from TabOfBox, so the window can bring forward the page holding the refused box;
// the message stays empty.
TestDefCheck Refuse(TestDefFault fault, TestDefBox box) {
  return {fault, box, TabOfBox(box), {}};
}

// A message refusal names no box, only the tab to show with the text.
TestDefCheck Message(const char* text, int tab) {
  return {TestDefFault::Message, TestDefBox::None, tab, text};
}

// The parts of a text between separators, as many as there are (an empty text is one part).
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  // Each found separator closes a part and moves start past it, so "0.15 - 80" split at " - "
  // gives {"0.15", "80"}, "80-" split at "-" gives {"80", ""}, and "" gives {""}.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Both ends count: 0 s and exactly kLongestDwellSeconds pass, while a negative dwell is refused.
bool IsDwell(double seconds) {
  return seconds >= 0 && seconds <= kLongestDwellSeconds;
}

// A path of spaces counts as no path.
bool Blank(const std::string& text) {
  return vbtext::Trim(text).empty();
}

}  // namespace

// None maps to the frequencies tab, and the return after the switch covers any value the cases do
// not list.
int TabOfBox(TestDefBox box) {
  switch (box) {
    case TestDefBox::None:
    case TestDefBox::StartFreq:
    case TestDefBox::StopFreq:
    case TestDefBox::LinearStep:
    case TestDefBox::LogStep:
    case TestDefBox::SweepDwell:
    case TestDefBox::DiscreteDwell: return kTabFrequencies;
    case TestDefBox::AmDepth:
    case TestDefBox::AmModFreq:
    case TestDefBox::FmDev:
    case TestDefBox::FmModFreq:
    case TestDefBox::PulsePeriod:
    case TestDefBox::PulseWidth: return kTabModulation;
    case TestDefBox::ExtrapolateTo: return kTabCalibrationFile;
    case TestDefBox::InitLevOffset:
    case TestDefBox::LevelInc:
    case TestDefBox::InterDwell:
    case TestDefBox::CircuitImpedance:
    case TestDefBox::LimitMargin: return kTabTestLevel;
  }
  return kTabFrequencies;
}

// "1E-05 - 80" holds " - ", so it splits to "1E-05" and "80", while "0.15-80" splits at "-"; parts
// after the second are ignored, so "1-2-3" gives 1 and 2.
std::optional<CalRangeParts> SplitCalRange(const std::string& rangeText) {
  const bool spaced = rangeText.find(" - ") != std::string::npos;
  const std::vector<std::string> parts = Split(rangeText, spaced ? " - " : "-");
  if (parts.size() < 2) return std::nullopt;
  CalRangeParts range{vbtext::Trim(parts[0]), vbtext::Trim(parts[1])};
  if (!vbtext::IsNumeric(range.low) || !vbtext::IsNumeric(range.high)) return std::nullopt;
  return range;
}

namespace {

// The steps of CollectTestDefinition, each returning a refusal or nothing.
class Collector {
 public:
  // The three references are the host, the entries and the record; range_ is filled by Calibration
  // and read by StartStop, so that step must run first.
  Collector(Host& host, TestDefEntries& e, TestDefinition& r) : host_(host), e_(e), r_(r) {}

  // A default TestDefCheck has fault None, so reaching the end means Passed(); earlier steps'
  // values remain in the record after a later refusal.
  TestDefCheck Run() {
    for (auto step : {&Collector::Calibration, &Collector::StartStop, &Collector::Sweep,
                      &Collector::Discretes, &Collector::Modulation, &Collector::Ramp,
                      &Collector::Adjust, &Collector::Leveling, &Collector::Feedback}) {
      std::optional<TestDefCheck> refusal = (this->*step)();
      if (refusal) return *refusal;
    }
    return {};
  }

 private:
  using Step = std::optional<TestDefCheck>;

  // A number box into a double field; NotNumber when its text is not a number.
  Step Take(const std::string& text, TestDefBox box, double& field) {
    // On refusal the field keeps its old value.
    if (!vbtext::IsNumeric(text)) return Refuse(TestDefFault::NotNumber, box);
    field = vbtext::Val(text);
    return std::nullopt;
  }
  // The same into a single-precision field; OutOfRange when the number does not fit one.
  Step Take(const std::string& text, TestDefBox box, float& field) {
    // The text goes through the double overload first, so a non-number is NotNumber; "1E+39"
    // parses but exceeds float's range and is OutOfRange.
    double wide = 0;
    if (Step refusal = Take(text, box, wide)) return refusal;
    if (std::fabs(wide) > std::numeric_limits<float>::max()) {
      return Refuse(TestDefFault::OutOfRange, box);
    }
    field = static_cast<float>(wide);
    return std::nullopt;
  }
  static Step Unless(bool inRange, TestDefBox box) {
    if (inRange) return std::nullopt;
    return Refuse(TestDefFault::OutOfRange, box);
  }

  // The range is checked before the file name, so an unusable range is reported even when no file
  // is chosen.
  Step Calibration() {
    const std::optional<CalRangeParts> range = SplitCalRange(e_.calFreqRange);
    if (!range) return Message(kNoCalRange, kTabCalibrationFile);
    range_ = *range;
    if (e_.calInfoFile.empty()) return Message(kNoCalFile, kTabCalibrationFile);
    r_.CalInfoFile = e_.calInfoFile;
    return std::nullopt;
  }

  // Start must be positive before it is compared with the cal range; an out-of-range start is
  // told, clamped and written back as text, and the checks continue. For example, start 0.1 with
  // low "0.15" becomes 0.15 and entries.startFreq becomes "0.15". Stop is then compared against
  // that clamped start.
  Step StartStop() {
    if (Step refusal = Take(e_.startFreq, TestDefBox::StartFreq, r_.StartFreq)) return refusal;
    if (Step refusal = Unless(r_.StartFreq > 0, TestDefBox::StartFreq)) return refusal;
    const double low = vbtext::Val(range_.low);
    if (r_.StartFreq < low) {
      host_.MsgBox("Start frequency specified, " + vbtext::GeneralText(r_.StartFreq) +
                   " MHz, is less than the\r\nlowest frequency in the cal file, " + range_.low +
                   kOutsideCal);
      r_.StartFreq = low;
      e_.startFreq = vbtext::GeneralText(low);
    }
    if (Step refusal = Take(e_.stopFreq, TestDefBox::StopFreq, r_.StopFreq)) return refusal;
    if (Step refusal = Unless(r_.StopFreq > r_.StartFreq, TestDefBox::StopFreq)) return refusal;
    const double high = vbtext::Val(range_.high);
    if (r_.StopFreq > high) {
      host_.MsgBox("Stop frequency specified, " + vbtext::GeneralText(r_.StopFreq) +
                   " MHz, is greater than the\r\nhighest frequency in the cal file, " +
                   range_.high + kOutsideCal);
      r_.StopFreq = high;
      e_.stopFreq = vbtext::GeneralText(high);
    }
    return std::nullopt;
  }

  // All three numbers are parsed even when sweeping is off, so a non-number refuses the entries
  // either way; only the chosen step kind must be positive.
  Step Sweep() {
    if (!e_.freqList && !e_.freqSweep) return Message(kNoFreqChoice, kTabFrequencies);
    if (Step refusal = Take(e_.linearStep, TestDefBox::LinearStep, r_.LinStepMHz)) return refusal;
    if (Step refusal = Take(e_.logStep, TestDefBox::LogStep, r_.LogStepPct)) return refusal;
    if (Step refusal = Take(e_.sweepDwell, TestDefBox::SweepDwell, r_.SweepDwell)) return refusal;
    r_.SweepOn = e_.freqSweep;
    if (!e_.freqSweep) return std::nullopt;
    if (e_.linStep) {
      r_.SweepType = kSweepLinear;
      if (Step refusal = Unless(r_.LinStepMHz > 0, TestDefBox::LinearStep)) return refusal;
    } else {
      r_.SweepType = kSweepLog;
      if (Step refusal = Unless(r_.LogStepPct > 0, TestDefBox::LogStep)) return refusal;
    }
    return Unless(IsDwell(r_.SweepDwell), TestDefBox::SweepDwell);
  }

  // The dwell is parsed and the list file recorded even when the list is off; the dwell range and
  // the blank-file message apply only when it is on.
  Step Discretes() {
    if (Step refusal = Take(e_.discreteDwell, TestDefBox::DiscreteDwell, r_.DiscreteDwell)) {
      return refusal;
    }
    r_.DiscreteListFile = e_.listFile;
    r_.DiscretesOn = e_.freqList;
    if (!e_.freqList) return std::nullopt;
    if (Step refusal = Unless(IsDwell(r_.DiscreteDwell), TestDefBox::DiscreteDwell)) {
      return refusal;
    }
    if (Blank(e_.listFile)) return Message(kNoListFile, kTabFrequencies);
    return std::nullopt;
  }

  // Every box is checked for a number before any is taken, so a non-number anywhere wins over an
  // out-of-range value in an earlier box: AM depth "1E+39" with FM deviation "x" refuses FmDev as
  // NotNumber.
  Step Modulation() {
    const std::pair<const std::string*, TestDefBox> boxes[] = {
        {&e_.amDepth, TestDefBox::AmDepth},
        {&e_.amModFreq, TestDefBox::AmModFreq},
        {&e_.fmDev, TestDefBox::FmDev},
        {&e_.fmModFreq, TestDefBox::FmModFreq},
        {&e_.pulsePeriod, TestDefBox::PulsePeriod},
        {&e_.pulseWidth, TestDefBox::PulseWidth}};
    for (const auto& [text, box] : boxes) {
      if (!vbtext::IsNumeric(*text)) return Refuse(TestDefFault::NotNumber, box);
    }
    float* fields[] = {&r_.AmDepth,   &r_.AmModFreq,   &r_.FmDeviation,
                       &r_.FmModFreq, &r_.PulsePeriod, &r_.PulseWidth};
    for (std::size_t i = 0; i < std::size(boxes); ++i) {
      if (Step refusal = Take(*boxes[i].first, boxes[i].second, *fields[i])) return refusal;
    }
    // No modulation chosen at all (a file with an unknown type) counts as none.
    r_.ModType = e_.modType >= kModAm && e_.modType <= kModPulse ? e_.modType : kModNone;
    Step refusal;
    // Only the chosen type's boxes are range-checked; AM depth must lie in (0, 100], so 0 and 101
    // are refused.
    switch (r_.ModType) {
      case kModAm:
        refusal = Unless(r_.AmDepth > 0 && r_.AmDepth <= 100, TestDefBox::AmDepth);
        if (!refusal) refusal = Unless(r_.AmModFreq > 0, TestDefBox::AmModFreq);
        break;
      case kModFm:
        refusal = Unless(r_.FmDeviation > 0, TestDefBox::FmDev);
        if (!refusal) refusal = Unless(r_.FmModFreq > 0, TestDefBox::FmModFreq);
        break;
      case kModPulse:
        refusal = Unless(r_.PulsePeriod > 0, TestDefBox::PulsePeriod);
        if (!refusal) refusal = Unless(r_.PulseWidth > 0, TestDefBox::PulseWidth);
        break;
      default: break;
    }
    if (refusal) return refusal;
    // Constant peak is kept only together with modulation off between frequencies; otherwise it is
    // recorded false.
    r_.ConstantPeak = e_.constPeak && e_.modOffBetweenFreqs;
    r_.ModOffBetweenFreqs = e_.modOffBetweenFreqs;
    r_.UseAmDepthForModOff = e_.useAmDepth;
    r_.LevelingMode = e_.realTimeLevel ? kLevelingClosedLoop : kLevelingSubstitution;
    return std::nullopt;
  }

  // The offset is made non-positive ("6" becomes -6) and the increment non-negative; a negative
  // offset with increment 0 is refused, as is any increment between 0 and 0.1, such as 0.05.
  Step Ramp() {
    if (Step refusal = Take(e_.initLevOffset, TestDefBox::InitLevOffset, r_.InitLevelOffset)) {
      return refusal;
    }
    if (r_.InitLevelOffset > 0) r_.InitLevelOffset = -r_.InitLevelOffset;
    if (Step refusal = Take(e_.levelInc, TestDefBox::LevelInc, r_.MaxLevelInc)) return refusal;
    if (r_.MaxLevelInc < 0) r_.MaxLevelInc = -r_.MaxLevelInc;
    if (r_.InitLevelOffset < 0 && r_.MaxLevelInc == 0) {
      return Refuse(TestDefFault::OutOfRange, TestDefBox::LevelInc);
    }
    // 0 keeps its meaning (6 dB steps); a finer increment would ramp practically for ever.
    return Unless(r_.MaxLevelInc == 0 || r_.MaxLevelInc >= kMinLevelIncrementDb,
                  TestDefBox::LevelInc);
  }

  // The value is parsed even when adjustment is off; when on it must be strictly negative, so 0 is
  // refused.
  Step Adjust() {
    if (Step refusal = Take(e_.extrapolateTo, TestDefBox::ExtrapolateTo, r_.AdjustLevelsDb)) {
      return refusal;
    }
    r_.AdjustLevels = e_.extrapolate;
    if (!e_.extrapolate) return std::nullopt;
    return Unless(r_.AdjustLevelsDb < 0, TestDefBox::ExtrapolateTo);
  }

  // Any calData outside kCalDataSigGen..kCalDataNetPwr, including kNoOptionChosen, falls back to
  // kCalDataSigGen.
  Step Leveling() {
    if (Step refusal = Take(e_.interDwell, TestDefBox::InterDwell, r_.InterDwell)) return refusal;
    if (Step refusal = Unless(IsDwell(r_.InterDwell), TestDefBox::InterDwell)) return refusal;
    r_.CalDataUsed =
        e_.calData >= kCalDataSigGen && e_.calData <= kCalDataNetPwr ? e_.calData : kCalDataSigGen;
    return std::nullopt;
  }

  // The impedance is parsed and checked only with the monitor probe; the limit flag is kept and
  // the margin parsed either way.
  Step Feedback() {
    r_.UseMonitorProbe = e_.monitorProbe;
    if (e_.monitorProbe) {
      if (Step refusal =
              Take(e_.circuitImpedance, TestDefBox::CircuitImpedance, r_.CircuitImpedance)) {
        return refusal;
      }
      // The current limit is the test voltage over this impedance: 0 would lift it by
      // 43.5 dB at 150 ohms, a negative value off the scale.
      if (Step refusal = Unless(r_.CircuitImpedance >= kMinCircuitImpedanceOhms,
                                TestDefBox::CircuitImpedance)) {
        return refusal;
      }
    }
    r_.LimitCurrent = e_.limitCurrent;
    return Take(e_.limitMargin, TestDefBox::LimitMargin, r_.LimitMargin);
  }

  Host& host_;
  TestDefEntries& e_;
  TestDefinition& r_;
  // Empty until Calibration succeeds.
  CalRangeParts range_;
};

}  // namespace

TestDefCheck CollectTestDefinition(Host& host, TestDefEntries& entries, TestDefinition& record) {
  return Collector(host, entries, record).Run();
}

// The first missing item is returned: the generator always, the meter and cable loss file with the
// probe, then for forward or net power the power meter and forward port, and for net power also
// the dual-channel coupling and reverse port.
std::optional<EquipmentShortfall> CheckTestEquipment(const TestDefinition& d,
                                                     const EquipmentConfig& equipment) {
  auto none = [](const std::string& path) { return Blank(path); };
  if (none(equipment.SigGenFile)) {
    return EquipmentShortfall{"A signal generator must be selected", kConfigTabInstruments};
  }
  if (d.UseMonitorProbe) {
    if (none(equipment.MeterFile)) {
      return EquipmentShortfall{
          "A meter device must be selected for\r\nmonitoring the induced level.",
          kConfigTabInstruments};
    }
    if (none(equipment.CableLossFile)) {
      return EquipmentShortfall{"No cable loss file has been selected", kConfigTabFactors};
    }
  }
  // Other cal data choices need no power meter, so checking ends here.
  if (d.CalDataUsed != kCalDataFwdPwr && d.CalDataUsed != kCalDataNetPwr) return std::nullopt;
  if (none(equipment.PwrMtrFile)) {
    return EquipmentShortfall{"A power meter must be selected for this test",
                              kConfigTabInstruments};
  }
  if (none(equipment.FwdPortFile)) {
    return EquipmentShortfall{"No forward coupler port file has been selected", kConfigTabFactors};
  }
  // A forward-power test is complete at this point; only net power goes on.
  if (d.CalDataUsed != kCalDataNetPwr) return std::nullopt;
  if (equipment.PmCoupling != kPmDualFwdRev) {
    return EquipmentShortfall{
        "A dual-channel power meter must be selected\r\nfor a net-power type test.",
        kConfigTabInstruments};
  }
  if (none(equipment.RevPortFile)) {
    return EquipmentShortfall{"No reverse coupler port file has been selected", kConfigTabFactors};
  }
  return std::nullopt;
}

}  // namespace brimtal
