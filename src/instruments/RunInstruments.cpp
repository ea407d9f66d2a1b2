// The runs' instruments as the program's drivers: each operation is the driver's own.
#include "instruments/RunInstruments.h"

#include "instruments/Gpib.h"
#include "instruments/IfiAmp.h"
#include "instruments/Meter.h"
#include "instruments/PM.h"
#include "instruments/SigGen.h"

namespace brimtal {

DriverInstruments::DriverInstruments(Gpib& gpib, SigGen& sigGen, PM& pm, Meter& meter, IfiAmp& ifi)
    : gpib_(gpib), sigGen_(sigGen), pm_(pm), meter_(meter), ifi_(ifi) {}

void DriverInstruments::AnnounceSetup(bus::BenchSetup setup) {
  gpib_.AnnounceSetup(setup);
}
bool DriverInstruments::GpibSendIfc() {
  return gpib_.GpibSendIfc();
}

bool DriverInstruments::SigGenInit(double freqMhz, float levelDbm) {
  return sigGen_.SigGenInit(freqMhz, levelDbm);
}
bool DriverInstruments::SigGenSetFreqLevel(double freqMhz, float levelDbm) {
  return sigGen_.SigGenSetFreqLevel(freqMhz, levelDbm);
}
bool DriverInstruments::SigGenRfOn() {
  return sigGen_.SigGenRfOn();
}
bool DriverInstruments::SigGenRfOff() {
  return sigGen_.SigGenRfOff();
}
bool DriverInstruments::SigGenShutdown() {
  return sigGen_.SigGenShutdown();
}
bool DriverInstruments::SigGenSetAm(float modFreqKhz, float depthPercent, bool depthZeroForOff) {
  return sigGen_.SigGenSetAm(modFreqKhz, depthPercent, depthZeroForOff);
}
bool DriverInstruments::SigGenSetFm(float modFreqKhz, float deviationKhz) {
  return sigGen_.SigGenSetFm(modFreqKhz, deviationKhz);
}
bool DriverInstruments::SigGenSetPulse(float repFreqKhz, float widthMs) {
  return sigGen_.SigGenSetPulse(repFreqKhz, widthMs);
}
bool DriverInstruments::SigGenAmOn() {
  return sigGen_.SigGenAmOn();
}
bool DriverInstruments::SigGenFmOn() {
  return sigGen_.SigGenFmOn();
}
bool DriverInstruments::SigGenPulseOn() {
  return sigGen_.SigGenPulseOn();
}
bool DriverInstruments::SigGenModOff() {
  return sigGen_.SigGenModOff();
}
bool DriverInstruments::SigGenAmCapable() const {
  return sigGen_.SigGenAmCapable();
}
bool DriverInstruments::SigGenFmCapable() const {
  return sigGen_.SigGenFmCapable();
}
bool DriverInstruments::SigGenPulseCapable() const {
  return sigGen_.SigGenPulseCapable();
}
float DriverInstruments::SigGenMinLevel() const {
  return sigGen_.SigGenMinLevel();
}
float DriverInstruments::SigGenMaxLevel() const {
  return sigGen_.SigGenMaxLevel();
}
bool DriverInstruments::RfIsOn() const {
  return sigGen_.RfIsOn();
}

bool DriverInstruments::PmInit() {
  return pm_.PmInit();
}
bool DriverInstruments::PmSetFreq(double freqMhz) {
  return pm_.PmSetFreq(freqMhz);
}
// A failed power meter reading comes back as 999, so callers test it with IsValidReading rather
// than against one value.
double DriverInstruments::PmRead(int channel) {
  return pm_.PmRead(channel);
}
bool DriverInstruments::PmShutdown() {
  return pm_.PmShutdown();
}
std::int16_t DriverInstruments::PmAddress() const {
  return pm_.PmAddress();
}

bool DriverInstruments::MeterInit() {
  return meter_.MeterInit();
}
bool DriverInstruments::MeterSetFreq(double freqMhz) {
  return meter_.MeterSetFreq(freqMhz);
}
bool DriverInstruments::MeterSetLevel(double levelDbuv) {
  return meter_.MeterSetLevel(levelDbuv);
}
bool DriverInstruments::MeterTrigger() {
  return meter_.MeterTrigger();
}
double DriverInstruments::MeterRead(int mode, double settle) {
  return meter_.MeterRead(mode, settle);
}
bool DriverInstruments::MeterShutdown() {
  return meter_.MeterShutdown();
}
std::int16_t DriverInstruments::MeterAddress() const {
  return meter_.MeterAddress();
}
float DriverInstruments::MeterSettlingTime() const {
  return meter_.MeterSettlingTime();
}

bool DriverInstruments::IfiInit(std::int32_t mode, double bandSwitchMhz) {
  return ifi_.IfiInit(mode, bandSwitchMhz);
}
bool DriverInstruments::IfiSetBand(double freqMhz) {
  return ifi_.IfiSetBand(freqMhz);
}
bool DriverInstruments::IfiReadPower(float& first, float& second) {
  return ifi_.IfiReadPower(first, second);
}
bool DriverInstruments::IfiReset() {
  return ifi_.IfiReset();
}

void DriverInstruments::HoldMessages() {
  gpib_.HoldMessages();
}
void DriverInstruments::ReleaseMessages() {
  gpib_.ReleaseMessages();
}
HeldMessages DriverInstruments::TakeHeldMessages() {
  return gpib_.TakeHeldMessages();
}

}  // namespace brimtal
