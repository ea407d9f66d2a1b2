// The instrument operations the runs (calibration, cable calibration, immunity test) use, as
// one narrow interface. The drivers implement it (DriverInstruments); tests script it at
// operation level or put the real drivers on the simulated bench behind it.
#pragma once

#include <cstdint>

#include "instruments/Gpib.h"
#include "instruments/bus/Ni488.h"

namespace brimtal {

class IfiAmp;
class Meter;
class PM;
class SigGen;

class RunInstruments {
 public:
  virtual ~RunInstruments() = default;

  // Tells the bus what the run has connected (only the simulated bench listens).
  virtual void AnnounceSetup(bus::BenchSetup setup) = 0;
  virtual bool GpibSendIfc() = 0;

  virtual bool SigGenInit(double freqMhz, float levelDbm) = 0;
  virtual bool SigGenSetFreqLevel(double freqMhz, float levelDbm) = 0;
  virtual bool SigGenRfOn() = 0;
  virtual bool SigGenRfOff() = 0;
  virtual bool SigGenShutdown() = 0;
  virtual bool SigGenSetAm(float modFreqKhz, float depthPercent, bool depthZeroForOff) = 0;
  virtual bool SigGenSetFm(float modFreqKhz, float deviationKhz) = 0;
  virtual bool SigGenSetPulse(float repFreqKhz, float widthMs) = 0;
  virtual bool SigGenAmOn() = 0;
  virtual bool SigGenFmOn() = 0;
  virtual bool SigGenPulseOn() = 0;
  virtual bool SigGenModOff() = 0;
  virtual bool SigGenAmCapable() const = 0;
  virtual bool SigGenFmCapable() const = 0;
  virtual bool SigGenPulseCapable() const = 0;
  virtual float SigGenMinLevel() const = 0;
  virtual float SigGenMaxLevel() const = 0;
  // Whether the program believes the generator's output is on.
  virtual bool RfIsOn() const = 0;

  virtual bool PmInit() = 0;
  virtual bool PmSetFreq(double freqMhz) = 0;
  // dBm, or 998 and more when there is no valid reading.
  virtual double PmRead(int channel) = 0;
  virtual bool PmShutdown() = 0;
  virtual std::int16_t PmAddress() const = 0;

  virtual bool MeterInit() = 0;
  virtual bool MeterSetFreq(double freqMhz) = 0;
  virtual bool MeterSetLevel(double levelDbuv) = 0;
  virtual bool MeterTrigger() = 0;
  // dBuV; 1000 above the meter's range, 999 failed. Mode 1 reads without ranging; settle in
  // seconds, -1 for the definition's settling time.
  virtual double MeterRead(int mode, double settle) = 0;
  virtual bool MeterShutdown() = 0;
  virtual std::int16_t MeterAddress() const = 0;
  virtual float MeterSettlingTime() const = 0;

  virtual bool IfiInit(std::int32_t mode, double bandSwitchMhz) = 0;
  virtual bool IfiSetBand(double freqMhz) = 0;
  virtual bool IfiReadPower(float& first, float& second) = 0;
  virtual bool IfiReset() = 0;

  // The drivers' messages: held while a run is active, so that no box stands on the screen
  // while RF may be on; the run shows them after RF off (RunRfOff). Instruments without
  // drivers have none.
  virtual void HoldMessages() {}
  virtual void ReleaseMessages() {}
  virtual HeldMessages TakeHeldMessages() { return {}; }
};

// A reading of 998 or more is no valid reading (999 failed, 1000 over the meter's range).
inline constexpr double kNoValidReading = 998.0;
inline bool IsValidReading(double value) {
  return value < kNoValidReading;
}
// The meter's reading above its range.
inline constexpr double kMeterOverRangeReading = 1000.0;

// The runs' instruments as the program's drivers.
class DriverInstruments final : public RunInstruments {
 public:
  DriverInstruments(Gpib& gpib, SigGen& sigGen, PM& pm, Meter& meter, IfiAmp& ifi);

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
  bool SigGenAmCapable() const override;
  bool SigGenFmCapable() const override;
  bool SigGenPulseCapable() const override;
  float SigGenMinLevel() const override;
  float SigGenMaxLevel() const override;
  bool RfIsOn() const override;
  bool PmInit() override;
  bool PmSetFreq(double freqMhz) override;
  double PmRead(int channel) override;
  bool PmShutdown() override;
  std::int16_t PmAddress() const override;
  bool MeterInit() override;
  bool MeterSetFreq(double freqMhz) override;
  bool MeterSetLevel(double levelDbuv) override;
  bool MeterTrigger() override;
  double MeterRead(int mode, double settle) override;
  bool MeterShutdown() override;
  std::int16_t MeterAddress() const override;
  float MeterSettlingTime() const override;
  bool IfiInit(std::int32_t mode, double bandSwitchMhz) override;
  bool IfiSetBand(double freqMhz) override;
  bool IfiReadPower(float& first, float& second) override;
  bool IfiReset() override;
  void HoldMessages() override;
  void ReleaseMessages() override;
  HeldMessages TakeHeldMessages() override;

 private:
  Gpib& gpib_;
  SigGen& sigGen_;
  PM& pm_;
  Meter& meter_;
  IfiAmp& ifi_;
};

}  // namespace brimtal
