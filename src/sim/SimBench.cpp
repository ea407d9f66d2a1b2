// The simulated bench: instruments by address and the chain between them.
#include "sim/SimBench.h"

#include "shell/Clock.h"

namespace brimtal::sim {

SimBench::SimBench(Clock& clock, SimOptions options)
    : clock_(clock), options_(options), setup_(options.setup), noise_(options.seed) {
  sigGen_ = std::make_unique<SimSigGen>(*this);
  powerMeter_ = std::make_unique<SimPowerMeter>(*this);
  analyser_ = std::make_unique<SimAnalyser>(*this);
  // The map holds non-owning pointers. The unique_ptr members own the instruments.
  byAddress_[kSigGenAddress] = sigGen_.get();
  byAddress_[kPowerMeterAddress] = powerMeter_.get();
  byAddress_[kAnalyserAddress] = analyser_.get();
  if (options_.amplifier == SimAmplifier::IfiPair) AddAmplifierPair();
}

void SimBench::AddAmplifierPair() {
  // Both units share pair_. The unit given true is the one registered at the band 1 address.
  band1Unit_ = std::make_unique<SimIfiUnit>(*this, pair_, true);
  band2Unit_ = std::make_unique<SimIfiUnit>(*this, pair_, false);
  byAddress_[kAmpBand1Address] = band1Unit_.get();
  byAddress_[kAmpBand2Address] = band2Unit_.get();
}

void SimBench::SetAmplifier(SimAmplifier amplifier) {
  // Asking for the amplifier already in use returns early, so a pair that is in place keeps its
  // band selection.
  if (amplifier == options_.amplifier) return;
  options_.amplifier = amplifier;
  // The map entries are erased before the units are destroyed, so the map never points at a freed
  // unit. Resetting pair_ makes a new pair start with no band selected.
  byAddress_.erase(kAmpBand1Address);
  byAddress_.erase(kAmpBand2Address);
  band1Unit_.reset();
  band2Unit_.reset();
  pair_ = SimAmplifierPair();
  if (amplifier == SimAmplifier::IfiPair) AddAmplifierPair();
}

SimBench::~SimBench() = default;

std::vector<int> SimBench::Addresses() const {
  std::vector<int> addresses;
  // std::map is ordered, so the addresses come out ascending: with the pair present, 9, 10, 13,
  // 18, 19.
  for (const auto& [address, instrument] : byAddress_) addresses.push_back(address);
  return addresses;
}

SimInstrument* SimBench::At(int address) {
  const auto it = byAddress_.find(address);
  return it == byAddress_.end() ? nullptr : it->second;
}

void SimBench::Write(int address, std::string_view bytes) {
  SimInstrument* instrument = At(address);
  if (instrument == nullptr) return;
  // Each message keeps its LF. For example, "A\nB" is handed over as "A\n" and then "B". Empty
  // bytes hand nothing over, and bytes for an unknown address are dropped.
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    const std::string_view message =
        bytes.substr(0, lf == std::string_view::npos ? bytes.size() : lf + 1);
    instrument->Write(message);
    bytes.remove_prefix(message.size());
  }
}

AmplifierPath SimBench::AmplifierNow() const {
  if (options_.amplifier == SimAmplifier::Generic) {
    // The generic amplifier is reported as always on, across the span from the pair's band 1 low
    // end to its band 2 high end.
    return AmplifierPath{true, SimAmplifierPair::kBand1LowMhz, SimAmplifierPair::kBand2HighMhz};
  }
  return pair_.Path();
}

ChainSignals SimBench::Signals() const {
  return ChainModel::Compute(sigGen_->Generated(), AmplifierNow(), setup_);
}

std::int64_t SimBench::Now() const {
  return clock_.TickMs();
}

}  // namespace brimtal::sim
