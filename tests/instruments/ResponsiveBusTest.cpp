// The bus that keeps the window's events flowing while a call waits: a LAN read from an
// instrument that answers only after the window has handled an event, an exchange asked for by
// that event (refused, never interleaved), where the calls are made in and out of a run, and a
// back-end's exception reaching the caller.
#include "instruments/bus/ResponsiveBus.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "instruments/bus/TcpBus.h"
#include "shell/Clock.h"
#include "shell/ScriptedHost.h"

namespace brimtal::bus {
namespace {

// An instrument on a loopback port that the test answers for by hand.
class HandAnsweredInstrument {
 public:
  HandAnsweredInstrument() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    EXPECT_EQ(::listen(listener_, 4), 0);
    socklen_t length = sizeof where;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&where), &length);
    port_ = ntohs(where.sin_port);
  }
  ~HandAnsweredInstrument() {
    if (peer_ >= 0) ::close(peer_);
    ::close(listener_);
  }
  int Port() const { return port_; }
  // Takes the program's connection once it is there; true when connected.
  bool Accepted() {
    if (peer_ >= 0) return true;
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    peer_ = ::accept(listener_, nullptr, nullptr);
    return peer_ >= 0;
  }
  void Answer(const std::string& text) {
    ASSERT_EQ(::send(peer_, text.data(), text.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(text.size()));
  }

 private:
  int listener_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

TEST(ResponsiveBus, AWaitingReadLetsTheWindowActAndRefusesASecondExchange) {
  VirtualClock clock;
  ScriptedHost host{&clock};
  HandAnsweredInstrument instrument;
  const bool runActive = true;
  ResponsiveBus bus(
      std::make_unique<TcpBus>(std::map<int, TcpEndpoint>{{13, {"127.0.0.1", instrument.Port()}}}),
      host, runActive);
  // The instrument answers only after the window has handled an event (an operator's click),
  // so the read below returns only if events are handled while it waits; its 10 s timeout
  // would otherwise end it with TIMO.
  Status nested{};
  bool answered = false;
  host.OnDoEvents([&] {
    if (answered || !instrument.Accepted()) return;
    nested = bus.Send(13, "OUTP ON", SendEnd::EoiWithLastByte);
    instrument.Answer("-12.5\n");
    answered = true;
  });

  std::string reply = "left over";
  const Status status = bus.Receive(13, reply, 100, ReadEnd::StopOnLf);

  EXPECT_TRUE(answered);
  EXPECT_FALSE(status.Failed()) << status.ibsta;
  EXPECT_EQ(reply, "-12.5\n");
  EXPECT_EQ(status.ibcnt, 6);
  // The window's exchange was refused as "I/O in progress", not sent in the middle of the read.
  EXPECT_TRUE(nested.Failed());
  EXPECT_EQ(nested.iberr, kEoip);
  EXPECT_GE(host.DoEventsCalls(), 1);

  // Once the call is over, the bus takes the next exchange.
  host.OnDoEvents({});
  EXPECT_FALSE(bus.Send(13, "OUTP ON", SendEnd::EoiWithLastByte).Failed());
}

// A back-end that notes the thread of each call and answers at once.
class ThreadNotingBus final : public Ni488 {
 public:
  std::thread::id lastThread;
  bool throwOnReceive = false;
  // How long a read takes (a slow instrument).
  std::chrono::milliseconds receiveTakes{0};
  Status SendIFC() override { return Noted(); }
  Status FindLstn(const std::vector<Address>& padList, std::vector<Address>& results,
                  int) override {
    results.assign(padList.begin(), padList.end() - 1);
    return Noted();
  }
  Status SetRWLS(const std::vector<Address>&) override { return Noted(); }
  Status EnableLocal(const std::vector<Address>&) override { return Noted(); }
  Status Send(Address, std::string_view data, SendEnd) override {
    sent = std::string(data);
    return Noted();
  }
  Status Receive(Address, std::string& data, std::size_t, ReadEnd) override {
    if (throwOnReceive) throw std::runtime_error("board gone");
    std::this_thread::sleep_for(receiveTakes);
    data = "1\n";
    return Noted();
  }
  Status ibtmo(Timeout) override { return Noted(); }
  std::string Description() const override { return "noting"; }
  bool IsSimulated() const override { return false; }
  std::string sent;

 private:
  Status Noted() {
    lastThread = std::this_thread::get_id();
    return {kCmpl, 0, 0};
  }
};

TEST(ResponsiveBus, CallsMoveToTheBusThreadOnlyWhileARunIsActive) {
  VirtualClock clock;
  ScriptedHost host{&clock};
  bool runActive = false;
  auto owned = std::make_unique<ThreadNotingBus>();
  ThreadNotingBus& inner = *owned;
  ResponsiveBus bus(std::move(owned), host, runActive);

  // Outside a run, as before: on the caller's thread, and no event is let in.
  EXPECT_FALSE(bus.SendIFC().Failed());
  EXPECT_EQ(inner.lastThread, std::this_thread::get_id());

  runActive = true;
  std::vector<Address> found;
  EXPECT_FALSE(bus.FindLstn({3, 13, kNoAddr}, found, 2).Failed());
  EXPECT_NE(inner.lastThread, std::this_thread::get_id());
  EXPECT_EQ(found, (std::vector<Address>{3, 13}));
  // What is sent is a copy: the caller's buffer may change once the call is made.
  std::string command = "FREQ 1 MHZ";
  EXPECT_FALSE(bus.Send(3, command, SendEnd::EoiWithLastByte).Failed());
  EXPECT_EQ(inner.sent, "FREQ 1 MHZ");
}

TEST(ResponsiveBus, ABackEndsExceptionReachesTheCallerAndTheBusGoesOn) {
  VirtualClock clock;
  ScriptedHost host{&clock};
  const bool runActive = true;
  auto owned = std::make_unique<ThreadNotingBus>();
  ThreadNotingBus& inner = *owned;
  ResponsiveBus bus(std::move(owned), host, runActive);
  inner.throwOnReceive = true;
  std::string reply;
  EXPECT_THROW(bus.Receive(3, reply, 10, ReadEnd::StopOnLf), std::runtime_error);
  inner.throwOnReceive = false;
  EXPECT_FALSE(bus.Receive(3, reply, 10, ReadEnd::StopOnLf).Failed());
  EXPECT_EQ(reply, "1\n");

  // A window event that throws while a slow read waits: the read is over before the exception
  // leaves (it writes into the caller's buffers; the sanitizers see any write after), and the
  // bus takes the next call.
  inner.receiveTakes = std::chrono::milliseconds(200);
  host.OnDoEvents([] { throw std::logic_error("handler failed"); });
  EXPECT_THROW(bus.Receive(3, reply, 10, ReadEnd::StopOnLf), std::logic_error);
  host.OnDoEvents({});
  inner.receiveTakes = std::chrono::milliseconds(0);
  EXPECT_FALSE(bus.Receive(3, reply, 10, ReadEnd::StopOnLf).Failed());
}

}  // namespace
}  // namespace brimtal::bus
