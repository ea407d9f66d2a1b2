// The scripted run instruments.
#include "support/ScriptedInstruments.h"

#include <algorithm>

#include "shell/VbText.h"

namespace brimtal::test {

// The per-op count is 1-based and includes failed calls; the hook runs before success is decided,
// even on a failing call. For example, after FailOn("PmRead", 2) the first and third PmRead calls
// succeed and the second fails.
bool ScriptedInstruments::Record(const std::string& op, std::vector<double> args) {
  calls_.push_back({op, std::move(args)});
  const int nth = ++counts_[op];
  if (onCall) onCall(calls_.back());
  const auto it = failures_.find(op);
  return it == failures_.end() ||
         std::find(it->second.begin(), it->second.end(), nth) == it->second.end();
}

std::vector<std::string> ScriptedInstruments::Trace() const {
  std::vector<std::string> lines;
  for (const Call& call : calls_) {
    std::string line = call.op + "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) {
      if (i > 0) line += ", ";
      line += vbtext::GeneralText(call.args[i]);
    }
    lines.push_back(line + ")");
  }
  return lines;
}

std::vector<ScriptedInstruments::Call> ScriptedInstruments::CallsOf(const std::string& op) const {
  std::vector<Call> found;
  for (const Call& call : calls_) {
    if (call.op == op) found.push_back(call);
  }
  return found;
}

// Zero for an operation never called; failed calls are counted too.
int ScriptedInstruments::Count(const std::string& op) const {
  const auto it = counts_.find(op);
  return it == counts_.end() ? 0 : it->second;
}

// The setup enum is stored as a double so it fits the common argument list.
void ScriptedInstruments::AnnounceSetup(bus::BenchSetup setup) {
  Record("AnnounceSetup", {static_cast<double>(setup)});
}
bool ScriptedInstruments::GpibSendIfc() {
  return Record("GpibSendIfc");
}

// A failed init leaves the modelled generator untouched; a successful one sets RF off and stores
// frequency and level.
bool ScriptedInstruments::SigGenInit(double freqMhz, float levelDbm) {
  if (!Record("SigGenInit", {freqMhz, levelDbm})) return false;
  rfOn_ = false;
  freq_ = freqMhz;
  level_ = levelDbm;
  return true;
}
// The highest level rises only while RF is on; a level set with RF off counts once SigGenRfOn
// succeeds.
bool ScriptedInstruments::SigGenSetFreqLevel(double freqMhz, float levelDbm) {
  if (!Record("SigGenSetFreqLevel", {freqMhz, levelDbm})) return false;
  freq_ = freqMhz;
  level_ = levelDbm;
  if (rfOn_) highest_ = std::max(highest_, level_);
  return true;
}
bool ScriptedInstruments::SigGenRfOn() {
  if (!Record("SigGenRfOn")) return false;
  rfOn_ = true;
  highest_ = std::max(highest_, level_);
  return true;
}
bool ScriptedInstruments::SigGenRfOff() {
  // Even a failed RF off is assumed to have taken the output down in this model; tests of a
  // failed RF off look at the run's messages.
  const bool ok = Record("SigGenRfOff");
  if (ok) rfOn_ = false;
  return ok;
}
// Like RF off, only a successful shutdown clears the modelled RF state.
bool ScriptedInstruments::SigGenShutdown() {
  const bool ok = Record("SigGenShutdown");
  if (ok) rfOn_ = false;
  return ok;
}
// The flag is stored as 1.0 or 0.0 so it shows in the trace.
bool ScriptedInstruments::SigGenSetAm(float modFreqKhz, float depthPercent, bool depthZeroForOff) {
  return Record("SigGenSetAm", {modFreqKhz, depthPercent, depthZeroForOff ? 1.0 : 0.0});
}
bool ScriptedInstruments::SigGenSetFm(float modFreqKhz, float deviationKhz) {
  return Record("SigGenSetFm", {modFreqKhz, deviationKhz});
}
bool ScriptedInstruments::SigGenSetPulse(float repFreqKhz, float widthMs) {
  return Record("SigGenSetPulse", {repFreqKhz, widthMs});
}
bool ScriptedInstruments::SigGenAmOn() {
  return Record("SigGenAmOn");
}
bool ScriptedInstruments::SigGenFmOn() {
  return Record("SigGenFmOn");
}
bool ScriptedInstruments::SigGenPulseOn() {
  return Record("SigGenPulseOn");
}
bool ScriptedInstruments::SigGenModOff() {
  return Record("SigGenModOff");
}

bool ScriptedInstruments::PmInit() {
  return Record("PmInit");
}
bool ScriptedInstruments::PmSetFreq(double freqMhz) {
  return Record("PmSetFreq", {freqMhz});
}
// 999 comes back both when this call is scripted to fail and when the test gave no reading
// function.
double ScriptedInstruments::PmRead(int channel) {
  if (!Record("PmRead", {static_cast<double>(channel)})) return 999;
  return pmRead ? pmRead(channel) : 999;
}
bool ScriptedInstruments::PmShutdown() {
  return Record("PmShutdown");
}

bool ScriptedInstruments::MeterInit() {
  return Record("MeterInit");
}
bool ScriptedInstruments::MeterSetFreq(double freqMhz) {
  return Record("MeterSetFreq", {freqMhz});
}
bool ScriptedInstruments::MeterSetLevel(double levelDbuv) {
  return Record("MeterSetLevel", {levelDbuv});
}
bool ScriptedInstruments::MeterTrigger() {
  return Record("MeterTrigger");
}
// Same as PmRead: a failed call or missing meterRead gives 999; otherwise the test's function gets
// mode and settle.
double ScriptedInstruments::MeterRead(int mode, double settle) {
  if (!Record("MeterRead", {static_cast<double>(mode), settle})) return 999;
  return meterRead ? meterRead(mode, settle) : 999;
}
bool ScriptedInstruments::MeterShutdown() {
  return Record("MeterShutdown");
}

bool ScriptedInstruments::IfiInit(std::int32_t mode, double bandSwitchMhz) {
  return Record("IfiInit", {static_cast<double>(mode), bandSwitchMhz});
}
// Only a successful band change with bandChangeSwitchesRfOff set takes the output down.
bool ScriptedInstruments::IfiSetBand(double freqMhz) {
  const bool ok = Record("IfiSetBand", {freqMhz});
  if (ok && bandChangeSwitchesRfOff) rfOn_ = false;
  return ok;
}
// Both outputs are set to -1 before the call is recorded, so callers get -1 whether or not the
// call is scripted to fail.
bool ScriptedInstruments::IfiReadPower(float& first, float& second) {
  first = -1;
  second = -1;
  return Record("IfiReadPower");
}
bool ScriptedInstruments::IfiReset() {
  return Record("IfiReset");
}

}  // namespace brimtal::test
