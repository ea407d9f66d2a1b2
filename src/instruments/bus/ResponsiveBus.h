// A bus whose calls may block for their timeout (LAN sockets, GPIB boards: a dead instrument
// holds a call for 10 s) with the window kept alive meanwhile. While a run is active, each call
// is made on a thread of the bus's own and the window thread handles its events at least every
// kPumpMs until the call returns, so that Halt is taken and the window repaints. Only the call
// moves to that thread: its arguments are copied in and its results copied back on the window
// thread, and nothing of the run is touched there. A window event that asks for a second
// exchange while one waits is refused with EOIP instead of being interleaved with the first.
// Outside runs the calls are made as they come, on the caller's thread.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "instruments/bus/Ni488.h"

namespace brimtal {
class Host;
}

namespace brimtal::bus {

class ResponsiveBus final : public Ni488 {
 public:
  // Longest time the window thread stays away from its events while a call waits.
  static constexpr int kPumpMs = 10;

  // letEventsIn is watched, not copied: the program's "a run is active" flag.
  ResponsiveBus(std::unique_ptr<Ni488> inner, Host& host, const bool& letEventsIn);
  ~ResponsiveBus() override;
  ResponsiveBus(const ResponsiveBus&) = delete;
  ResponsiveBus& operator=(const ResponsiveBus&) = delete;

  Status SendIFC() override;
  Status FindLstn(const std::vector<Address>& padList, std::vector<Address>& results,
                  int limit) override;
  Status SetRWLS(const std::vector<Address>& addressList) override;
  Status EnableLocal(const std::vector<Address>& addressList) override;
  Status Send(Address address, std::string_view data, SendEnd end) override;
  Status Receive(Address address, std::string& data, std::size_t count, ReadEnd end) override;
  Status ibtmo(Timeout timeout) override;
  int RegisterGpibGlobalsForThread() override;
  void UnregisterGpibGlobalsForThread() override;
  void AnnounceSetup(BenchSetup setup) override;
  void AnnounceAmplifier(BenchAmplifier amplifier) override;
  std::string Description() const override;
  bool IsSimulated() const override;

  Ni488& Inner() { return *inner_; }

 private:
  // Makes the call, on the bus's thread with events let in while a run is active.
  Status Call(std::function<Status()> call);
  Status Await(std::function<Status()> call);
  void Serve();

  std::unique_ptr<Ni488> inner_;
  Host& host_;
  const bool& letEventsIn_;
  bool calling_ = false;  // window thread only

  std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable done_;
  std::function<Status()> job_;
  bool finished_ = false;
  bool stopping_ = false;
  Status result_;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace brimtal::bus
