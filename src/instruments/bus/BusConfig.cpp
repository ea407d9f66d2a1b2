// Reading the bus settings and building the bus.
#include "instruments/bus/BusConfig.h"

#include "instruments/bus/LinuxGpibBus.h"
#include "instruments/bus/ResponsiveBus.h"
#include "instruments/bus/Transcript.h"
#include "shell/VbText.h"
#include "sim/SimBus.h"

namespace brimtal::bus {

namespace {

// Every key below is read from this section of the settings file.
constexpr const char* kSection = "Bus";
constexpr int kHighestAddress = 30;

// Only plain decimal digits pass: the digit check rejects signs, points and any other character
// even when ToNumber converts the text, and the range check keeps the result within 1 to 65535.
std::optional<int> Port(std::string_view text) {
  const auto value = vbtext::ToNumber(text);
  if (!value || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  if (*value < 1 || *value > 65535) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

std::optional<TcpEndpoint> ParseEndpoint(std::string_view text) {
  const std::string trimmed = vbtext::Trim(text);
  // Whitespace anywhere inside the trimmed text makes it unusable, so "host 5025" gives nothing
  // rather than a host with a space in it.
  if (trimmed.empty() || trimmed.find_first_of(" \t") != std::string::npos) return std::nullopt;
  TcpEndpoint endpoint;
  std::string portText;
  // Bracketed form: "[::1]:5025" gives host "::1" and port 5025, and "[::1]" keeps the default
  // port. "[]" is refused because its close bracket sits at index 1, and anything after the
  // bracket must start with ':'.
  if (trimmed[0] == '[') {
    const std::size_t close = trimmed.find(']');
    if (close == std::string::npos || close == 1) return std::nullopt;
    endpoint.host = trimmed.substr(1, close - 1);
    const std::string rest = trimmed.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return std::nullopt;
      portText = rest.substr(1);
    }
  } else {
    const std::size_t colon = trimmed.find(':');
    // find and rfind agree only when there is at most one colon. With none, both are npos and
    // substr takes the whole text as the host.
    if (colon != trimmed.rfind(':')) return std::nullopt;  // a bare IPv6 address needs brackets
    endpoint.host = trimmed.substr(0, colon);
    if (colon != std::string::npos) portText = trimmed.substr(colon + 1);
  }
  if (endpoint.host.empty()) return std::nullopt;
  endpoint.port = TcpBus::kDefaultPort;
  // A trailing colon with nothing after it ("host:") still goes through Port, so an empty port is
  // judged there instead of quietly getting the default.
  if (!portText.empty() || trimmed.back() == ':') {
    const auto port = Port(portText);
    if (!port) return std::nullopt;
    endpoint.port = *port;
  }
  return endpoint;
}

BusConfig ReadBusConfig(const SettingLookup& lookup) {
  BusConfig config;
  auto get = [&](const std::string& key) { return vbtext::Trim(lookup(kSection, key, "")); };

  // Backend is matched without regard to case. Empty text, "sim" and unknown names all leave the
  // default simulated back-end; only an unknown name is reported, quoted as written.
  const std::string backend = vbtext::ToLower(get("Backend"));
  if (backend == "gpib") {
    config.backend = BusBackend::Gpib;
  } else if (backend == "tcp") {
    config.backend = BusBackend::Tcp;
  } else if (!backend.empty() && backend != "sim") {
    config.problems.push_back("The settings name an unknown bus back-end \"" + get("Backend") +
                              "\" (section Bus, key Backend: sim, gpib or tcp). The simulated "
                              "bench is used instead.");
  }

  // Each of the keys Address0 to Address30 is optional. A bad entry is reported and skipped, and
  // the rest are still read.
  for (int address = 0; address <= kHighestAddress; ++address) {
    const std::string key = "Address" + std::to_string(address);
    const std::string text = get(key);
    if (text.empty()) continue;
    if (const auto endpoint = ParseEndpoint(text)) {
      config.tcpAddresses[address] = *endpoint;
    } else {
      config.problems.push_back("The settings give GPIB address " + std::to_string(address) +
                                " the LAN address \"" + text +
                                "\", which is not host:port. That instrument cannot be reached.");
    }
  }
  // The back-end stays TCP even with no addresses; the operator only gets the sentence.
  if (config.backend == BusBackend::Tcp && config.tcpAddresses.empty()) {
    config.problems.push_back(
        "The LAN back-end is chosen but no instrument has an address (section Bus, keys "
        "Address0 to Address30 = host:port).");
  }

  config.transcriptPath = get("Transcript");
  config.gpibLibrary = get("GpibLibrary");

  const std::string seed = get("SimSeed");
  if (!seed.empty()) {
    const auto value = vbtext::ToNumber(seed);
    // Converting to an integer and back only matches for whole numbers: 2.5 becomes 2, 2.0 differs
    // from 2.5, so the seed is refused and the default 1 stays.
    if (value && *value >= 0 && *value == static_cast<double>(static_cast<std::uint64_t>(*value))) {
      config.simSeed = static_cast<std::uint64_t>(*value);
    } else {
      config.problems.push_back("The settings give the simulated bench the seed \"" + seed +
                                "\", which is not a whole number. Seed 1 is used.");
    }
  }
  return config;
}

std::unique_ptr<Ni488> MakeBus(const BusConfig& config, Host& host, Clock& clock,
                               const bool& runActive) {
  std::unique_ptr<Ni488> bus;
  switch (config.backend) {
    case BusBackend::Gpib: {
      // A configured library path becomes the only candidate handed to LinuxGpibBus.
      auto gpib =
          config.gpibLibrary.empty()
              ? std::make_unique<LinuxGpibBus>(host)
              : std::make_unique<LinuxGpibBus>(host, std::vector<std::string>{config.gpibLibrary});
      // Without its library every call fails at once (and says why in a box, which only the
      // window thread may show).
      if (gpib->LoadProblem().empty()) {
        bus = std::make_unique<ResponsiveBus>(std::move(gpib), host, runActive);
      } else {
        bus = std::move(gpib);
      }
      break;
    }
    case BusBackend::Tcp:
      bus = std::make_unique<ResponsiveBus>(std::make_unique<TcpBus>(config.tcpAddresses), host,
                                            runActive);
      break;
    // The simulated bench takes the clock but neither the host nor runActive.
    case BusBackend::Sim:
      bus = std::make_unique<sim::SimBus>(
          clock,
          // Until an equipment configuration names its amplifier, the record's own: generic.
          sim::SimOptions{config.simSeed, sim::SimAmplifier::Generic,
                          BenchSetup::CalibrationFixture});
      break;
  }
  // Any back-end, the simulated one included, can be wrapped in the transcript.
  if (config.transcriptPath.empty()) return bus;
  return std::make_unique<TranscriptBus>(
      std::move(bus), std::make_unique<FileTranscript>(config.transcriptPath), clock);
}

}  // namespace brimtal::bus
