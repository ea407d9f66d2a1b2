// The meter driver and its definition file.
#include "instruments/Meter.h"

#include "factors/Conversions.h"
#include "shell/BmGlobals.h"
#include "shell/Host.h"
#include "shell/Printer.h"
#include "shell/VbText.h"

namespace brimtal {

namespace {

constexpr const char* kDeviceName = "Meter";
constexpr const char* kFreqPattern = "####0.0######### ";
constexpr const char* kLevelPattern = "####0.0##### ";
constexpr const char* kWriteCommandError = "Error in writing command to meter. ";
constexpr const char* kReadError = "Error in reading meter. ";
constexpr const char* kBadUnits = "Error, bad units value in meter config file";
// The impedance used for the dBm conversions of units code 4.
constexpr float kOhms = 50.0f;

// The range is set with a margin above the expected level; an oscilloscope's screen is set
// below it.
constexpr double kScopeMargin = -6.8;
constexpr double kRangeMargin = 2.0;
// Automatic ranging: a reading more than this far below the range brings the range down, by at
// most kRangeDownStep, to kHeadroom above the reading; a reading at or above the range takes it
// kRangeUpStep above the reading.
constexpr double kRangeWindow = 6.0;
constexpr double kRangeDownStep = 10.0;
constexpr double kHeadroom = 3.0;
constexpr double kRangeUpStep = 10.0;
// Half a period in seconds of a frequency in MHz: the time base of an oscilloscope.
constexpr double kHalfPeriodPerMhz = 5e-7;
// MeterInit starts on the range for the maximum level less this.
constexpr double kInitialRangeBelowMax = 2.0;

// The file's lines in order; the parse expression came later, so files without it load with
// none.
const DefinitionField<MeterDef> kFileLines[] = {
    &MeterDef::Name,         &MeterDef::Address,     &MeterDef::InitString,  &MeterDef::FreqSetPre,
    &MeterDef::FreqSetSuf,   &MeterDef::LevelSetPre, &MeterDef::LevelSetSuf, &MeterDef::ReadCmd,
    &MeterDef::TriggerCmd,   &MeterDef::Shutdown,    &MeterDef::Units,       &MeterDef::InstType,
    &MeterDef::MaxLevel,     &MeterDef::MinLevel,    &MeterDef::MaxFreq,     &MeterDef::MinFreq,
    &MeterDef::SettlingTime, &MeterDef::Eos,
};
// Files written without the parse expression still load, with no parse expression.
const DefinitionField<MeterDef> kLaterLines[] = {&MeterDef::ParseCmd};

}  // namespace

// Units codes as printed in the legend: 0 volts, 1 dBuV, 2 mV, 3 dBmV, 4 dBm. For example, 60 dBuV
// is 0 dBmV. An unknown code gives nothing, and callers report bad units.
std::optional<double> DbuvToMeterUnits(double dbuv, int units) {
  switch (units) {
    case 0: return DbuvToVolts(dbuv);
    case 1: return dbuv;
    case 2: return DbuvToVolts(dbuv) * 1000;
    case 3: return dbuv - 60;
    case 4: return DbuvToDbm(dbuv, kOhms);
    default: return std::nullopt;
  }
}

// The inverse of DbuvToMeterUnits; for example, 0 dBmV (code 3) is 60 dBuV.
std::optional<double> MeterUnitsToDbuv(double value, int units) {
  switch (units) {
    case 0: return VoltsToDbuv(value);
    case 1: return value;
    case 2: return VoltsToDbuv(value / 1000);
    case 3: return value + 60;
    case 4: return DbmToDbuv(value, kOhms);
    default: return std::nullopt;
  }
}

std::string MeterLevelText(double dbuv, int units, std::string_view pattern) {
  // Unknown units show the dBuV value itself. A dBm value is first rounded through "##0.0#", so
  // only two decimals of it reach the pattern.
  double shown = DbuvToMeterUnits(dbuv, units).value_or(dbuv);
  if (units == 4) shown = vbtext::ToNumber(vbtext::Format(shown, "##0.0#")).value_or(shown);
  return vbtext::Format(shown, pattern);
}

std::optional<double> TypedMeterLevel(double value, int units) {
  // A negative volt or millivolt value has no dBuV and gives nothing. Unknown units pass the typed
  // value through unchanged.
  const bool voltage = units == 0 || units == 2;
  if (voltage && value < 0) return std::nullopt;
  return MeterUnitsToDbuv(value, units).value_or(value);
}

Meter::Meter(Gpib& gpib, Host& host, BDelay& delay, Clock& clock, ScriptEngine& engine,
             const bool& haltFlag)
    : MeasuringInstrument(gpib, host, delay, clock, engine), haltFlag_(haltFlag) {
  // Applies the end-of-string code of the definition the meter starts with.
  link_.SetEos(def_.Eos);
}

void Meter::MeterSetDefinition(const MeterDef& def) {
  def_ = def;
  // The link's terminator and read end follow every new definition.
  link_.SetEos(def_.Eos);
}

bool Meter::MeterInit() {
  if (!Open(def_.Address, def_.InitString, kDeviceName)) return false;
  // kNoRangeSet matches no requested level, so the first range after opening is always sent. With
  // MaxLevel 120 that first range is 118 dBuV.
  lastLevel_ = kNoRangeSet;
  rangeSent_ = true;
  return MeterSetLevel(static_cast<double>(def_.MaxLevel) - kInitialRangeBelowMax);
}

bool Meter::MeterSetFreq(double freqMhz) {
  const bool scope = def_.InstType == kMeterScope;
  // A time base cannot be set for 0 Hz.
  if (freqMhz < def_.MinFreq || freqMhz > def_.MaxFreq || (scope && !(freqMhz > 0))) {
    link_.Message("Frequency requested exceeds meter's capability. ");
    return false;
  }
  // An oscilloscope is given a time base of half a period: 10 MHz gives 5e-7 / 10 = 5e-8 s. Other
  // instruments get the frequency itself.
  const double number = scope ? kHalfPeriodPerMhz / freqMhz : freqMhz;
  // The frequency in MHz, not the converted number, is what ChangeFrequency remembers.
  return ChangeFrequency(
      freqMhz, HasCommand(def_.FreqSetPre, def_.FreqSetSuf),
      [&] {
        return link_.Send(
            def_.Address,
            InstrumentLink::NumberCommand(def_.FreqSetPre, number, kFreqPattern, def_.FreqSetSuf));
      },
      kWriteCommandError);
}

bool Meter::MeterSetLevel(double levelDbuv) {
  if (levelDbuv < def_.MinLevel || levelDbuv > def_.MaxLevel) {
    link_.Message("Level requested exceeds meter's capability. ");
    return false;
  }
  if (levelDbuv == lastLevel_ && rangeSent_) return true;
  // Without a level command the level is only recorded, so ranging in MeterRead is skipped as
  // well.
  if (!HasCommand(def_.LevelSetPre, def_.LevelSetSuf)) {
    lastLevel_ = levelDbuv;
    rangeSent_ = true;
    return true;
  }
  // The range sent sits above the expected level for meters and below it for a scope. A level of
  // 80 dBuV gives 82 or 73.2, converted into the meter's units.
  const double range = levelDbuv + (def_.InstType == kMeterScope ? kScopeMargin : kRangeMargin);
  const std::optional<double> number = DbuvToMeterUnits(range, def_.Units);
  if (!number) {
    link_.Message(kBadUnits);
    link_.ErrorBox(kWriteCommandError);
    return false;
  }
  if (!link_.Send(def_.Address, InstrumentLink::NumberCommand(def_.LevelSetPre, *number,
                                                              kLevelPattern, def_.LevelSetSuf))) {
    // Ranging goes on from the range asked for, but the same request goes out again.
    lastLevel_ = levelDbuv;
    rangeSent_ = false;
    link_.ErrorBox(kWriteCommandError);
    return false;
  }
  lastLevel_ = levelDbuv;
  rangeSent_ = true;
  return true;
}

bool Meter::MeterTrigger() {
  return StartCapture(def_.Address, def_.TriggerCmd, def_.SettlingTime, kWriteCommandError);
}

double Meter::MeterRead(int mode, double settle) {
  // -1 asks for the definition's settling time.
  if (settle == -1) settle = def_.SettlingTime;
  if (!AwaitCapture([this] { return MeterTrigger(); }, settle)) return ReadFailed();
  const double maxLevel = def_.MaxLevel;
  for (;;) {
    double reading = 0;
    if (!ReadOnce(reading)) return ReadFailed();
    // Over the maximum, the over-range value is returned in every mode, before any ranging.
    if (reading > maxLevel) return kMeterOverRange;
    // Mode 1 or a meter without a level command returns the first reading without ranging.
    if (mode == 1 || !HasCommand(def_.LevelSetPre, def_.LevelSetSuf)) return reading;
    double range = lastLevel_;
    // Starting on range 80 dBuV: a reading of 70 moves the range to 73. A reading of 50 moves it
    // only to 70, one step. A reading of 85 moves it to 95, or to the maximum level if that is
    // lower. A reading of 76 keeps the range.
    if (reading < lastLevel_ - kRangeWindow) {
      range = MaxOf(reading + kHeadroom, lastLevel_ - kRangeDownStep);
    } else if (reading >= lastLevel_) {
      range = MinOf(reading + kRangeUpStep, maxLevel);
    }
    // Within the window, or already on the range it would move to: the reading stands.
    if (range == lastLevel_) return reading;
    // Each range change is followed by a new trigger and a settling pause, and the loop reads
    // again. A halt returns the reading taken on the previous range.
    if (!MeterSetLevel(range) || !MeterTrigger()) return ReadFailed();
    SettlePause(settle);
    if (haltFlag_) return reading;
  }
}

bool Meter::ReadOnce(double& dbuv) {
  std::string value;
  if (!FetchValue(def_.Address, def_.ReadCmd, def_.ParseCmd, value)) return false;
  // The reply's leading number is taken in the meter's units and converted to dBuV.
  const std::optional<double> converted = MeterUnitsToDbuv(vbtext::Val(value), def_.Units);
  if (!converted) {
    link_.Message(kBadUnits);
    return false;
  }
  dbuv = *converted;
  return true;
}

double Meter::ReadFailed() {
  link_.ErrorBox(kReadError);
  return kMeterFailed;
}

bool Meter::MeterShutdown() {
  // Without a shutdown command, MeterInit reopens the meter in its place.
  return link_.Shutdown(
      def_.Address, def_.Shutdown, [this] { return MeterInit(); }, kDeviceName, kWriteCommandError);
}

bool Meter::ReadFile(const std::string& path, MeterDef& def) const {
  // Reads into def only when the whole file reads, so a bad file leaves def as it was.
  return ReadDefinitionFile(path, "Meter.LoadFile", def, kFileLines, kLaterLines);
}

void Meter::TakeFile(const MeterDef& def, const std::string& path) {
  // The definition and its file name are taken together, and only after a whole file was read.
  MeterSetDefinition(def);
  NameDefinitionFile(path);
}

// A failed read leaves the current definition and its file name untouched.
bool Meter::LoadFile(const std::string& path) {
  MeterDef def;
  if (!ReadFile(path, def)) return false;
  TakeFile(def, path);
  return true;
}

bool Meter::SaveFile(const std::string& path) {
  return SaveDefinitionFile(path, "meter.SaveFile", def_, kFileLines, kLaterLines);
}

bool Meter::PrintSetup(Printer& printer) {
  const MeterDef& d = def_;
  return PrintDefinitionFile(printer, "Meter.PrintSetup", [&](Printer& out) {
    PrintHead(out, d);
    out.PrintLine("");
    out.PrintLine(" Lev Set Prefix: " + d.LevelSetPre);
    // The level suffix is printed under the prefix, after a blank label.
    out.PrintLine(std::string(kPrintLabelWidth, ' ') + d.LevelSetSuf);
    out.PrintLine("");
    out.PrintLine("  Maximum Level: " + vbtext::GeneralText(d.MaxLevel) + " dBuV");
    out.PrintLine("  Minimum Level: " + vbtext::GeneralText(d.MinLevel) + " dBuV");
    out.PrintLine("");
    out.PrintLine("   Maximum Freq: " + vbtext::GeneralText(d.MaxFreq));
    out.PrintLine("   Minimum Freq: " + vbtext::GeneralText(d.MinFreq));
    out.PrintLine("");
    out.PrintLine("        Trigger: " + d.TriggerCmd);
    out.PrintLine("           Read: " + d.ReadCmd);
    out.PrintLine("      Parse cmd: " + d.ParseCmd);
    out.PrintLine("       Shutdown: " + d.Shutdown);
    out.PrintLine("");
    out.PrintLine(NumberLine("          Units: ", d.Units,
                             "  (0 = Volts, 1 = dBuv, 2 = mv, 3 = dbmv, 4 = dbm)"));
    out.PrintLine(
        NumberLine("           Type: ", d.InstType, "  (0 = SpecAn, 1 = Scope, 2 = RfMeter)"));
    out.PrintLine("  Settling Time: " + vbtext::GeneralText(d.SettlingTime));
    out.PrintLine(NumberLine("  End of String: ", d.Eos, "  (0 = none, 1 = cr, 2 = cr/lf)"));
  });
}

}  // namespace brimtal
