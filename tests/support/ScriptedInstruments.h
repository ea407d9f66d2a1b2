// The runs' instruments scripted at operation level: every call is recorded in order, chosen
// calls fail, readings come from functions the test gives (usually a small model of the
// chain), and a hook runs before each call (to press Halt at a chosen moment, say).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "instruments/RunInstruments.h"

namespace brimtal::test {

class ScriptedInstruments final : public RunInstruments {
 public:
  struct Call {
    std::string op;
    std::vector<double> args;
  };

  // Readings: by default every reading fails (999) so that a test must say what it reads.
  std::function<double(int channel)> pmRead;
  std::function<double(int mode, double settle)> meterRead;
  // Runs before every call is answered (after it was recorded).
  std::function<void(const Call&)> onCall;

  float minLevel = -110;
  float maxLevel = 13;
  bool amCapable = true;
  bool fmCapable = true;
  bool pulseCapable = true;
  std::int16_t pmAddress = 13;
  std::int16_t meterAddress = 18;
  float meterSettlingTime = 0.2f;
  // Like the amplifier driver, a band change switches the generator's output off first.
  bool bandChangeSwitchesRfOff = false;

  // The nth call of op (counting from 1) fails; a reading then gives 999.
  void FailOn(const std::string& op, int nth = 1) { failures_[op].push_back(nth); }

  const std::vector<Call>& Calls() const { return calls_; }
  // Each call as "op(arg, arg)" with the arguments in general number text.
  std::vector<std::string> Trace() const;
  // The calls of one operation.
  std::vector<Call> CallsOf(const std::string& op) const;
  int Count(const std::string& op) const;
  // The generator as the calls left it.
  bool rfOn() const { return rfOn_; }
  double Freq() const { return freq_; }
  float Level() const { return level_; }
  // The highest level set while RF was on (or set before RF on at that level), dBm.
  float HighestLevel() const { return highest_; }

  void AnnounceSetup(bus::BenchSetup setup) override;
  bool GpibSendIfc() override;
  bool SigGenInit(double freqMhz, float levelDbm) override;
  bool SigGenSetFreqLevel(double freqMhz, float levelDbm) override;
  bool SigGenRfOn() override;
  bool SigGenRfOff() override;
  bool SigGenShutdown() override;
  bool SigGenSetAm(float modFreqKhz, float depthPercent, bool depthZeroForOff) override;
  bool SigGenSetFm(float modFreqKhz, float deviationKhz) override;
  bool SigGenSetPulse(float repFreqKhz, float widthMs) override;
  bool SigGenAmOn() override;
  bool SigGenFmOn() override;
  bool SigGenPulseOn() override;
  bool SigGenModOff() override;
  bool SigGenAmCapable() const override { return amCapable; }
  bool SigGenFmCapable() const override { return fmCapable; }
  bool SigGenPulseCapable() const override { return pulseCapable; }
  float SigGenMinLevel() const override { return minLevel; }
  float SigGenMaxLevel() const override { return maxLevel; }
  bool RfIsOn() const override { return rfOn_; }
  bool PmInit() override;
  bool PmSetFreq(double freqMhz) override;
  double PmRead(int channel) override;
  bool PmShutdown() override;
  std::int16_t PmAddress() const override { return pmAddress; }
  bool MeterInit() override;
  bool MeterSetFreq(double freqMhz) override;
  bool MeterSetLevel(double levelDbuv) override;
  bool MeterTrigger() override;
  double MeterRead(int mode, double settle) override;
  bool MeterShutdown() override;
  std::int16_t MeterAddress() const override { return meterAddress; }
  float MeterSettlingTime() const override { return meterSettlingTime; }
  bool IfiInit(std::int32_t mode, double bandSwitchMhz) override;
  bool IfiSetBand(double freqMhz) override;
  bool IfiReadPower(float& first, float& second) override;
  bool IfiReset() override;

 private:
  // Records the call, runs the hook and tells whether it succeeds.
  bool Record(const std::string& op, std::vector<double> args = {});

  std::vector<Call> calls_;
  std::map<std::string, std::vector<int>> failures_;
  std::map<std::string, int> counts_;
  bool rfOn_ = false;
  double freq_ = 0;
  float level_ = -999;
  float highest_ = -999;
};

}  // namespace brimtal::test
