// The GPIB layer over a recording bus: device open and close, the error box to the character,
// the driver conventions and the registration of the status cells.
#include "instruments/Gpib.h"

#include <gtest/gtest.h>

#include "FakeBus.h"
#include "shell/BDelay.h"
#include "shell/Clock.h"
#include "shell/ScriptedHost.h"

namespace brimtal {
namespace {

using bus::Status;
using test::FakeBus;

// Each test gets its own virtual clock, scripted host, halt flag, delay and recording bus. The
// Gpib layer is built over all of them. Members start up in the order they are declared, so each
// initializer can use the members above it.
class GpibTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  ScriptedHost host{&clock};
  bool haltFlag = false;
  BDelay delay{host, clock, haltFlag};
  FakeBus bus;
  Gpib gpib{bus, host, delay};

  // Checks that exactly one box was shown and returns it, so one test can inspect its text, icon,
  // buttons and title in turn.
  const ScriptedHost::Message& OnlyMessage() {
    EXPECT_EQ(host.Messages().size(), 1u);
    return host.Messages().front();
  }
};

TEST_F(GpibTest, InterfaceClearIsSentOncePerRunAndAgainOnlyAfterAFailure) {
  // The first IFC is scripted to fail with ERR|CMPL, ENEB and a count of 0. That is why the box
  // reads &H8100 < ERR CMPL>, names the missing board and ends with 0x0.
  bus.Queue("IFC", {bus::kErr | bus::kCmpl, bus::kEneb, 0});
  EXPECT_FALSE(gpib.GpibSendIfc());
  EXPECT_FALSE(gpib.IfcSent());
  EXPECT_EQ(OnlyMessage().text,
            "Error sending IFC.\r\nibsta = &H8100 < ERR CMPL>\r\niberr = ENEB <No GPIB "
            "board>\r\nibcnt = 0x0");
  EXPECT_EQ(OnlyMessage().icon, MsgIcon::Exclamation);
  EXPECT_EQ(OnlyMessage().buttons, MsgButtons::OK);
  EXPECT_EQ(OnlyMessage().title, "Brimtal");

  // The failure left IfcSent false, so this call goes to the bus again. The next call finds
  // IfcSent set and never reaches the bus, which is why only two IFC operations are recorded.
  EXPECT_TRUE(gpib.GpibSendIfc());
  EXPECT_TRUE(gpib.GpibSendIfc());
  EXPECT_TRUE(gpib.IfcSent());
  EXPECT_EQ(bus.Ops(), (std::vector<std::string>{"IFC", "IFC"}));
}

TEST_F(GpibTest, InitDeviceSearchesRemotesSendsAndSettlesTwoSeconds) {
  haltFlag = true;  // the settling pause is not abortable
  // The settling pause must take 2000 ms and stay under 2100 ms, even though the halt flag was
  // raised before the call.
  const auto start = clock.TickMs();
  ASSERT_TRUE(gpib.GpibInitDevice(19, "*RST\r\n", "SigGen"));
  EXPECT_GE(clock.TickMs() - start, 2000);
  EXPECT_LT(clock.TickMs() - start, 2100);
  EXPECT_TRUE(host.Messages().empty());

  // Opening takes three steps in a fixed order: search for listeners, set remote with lockout,
  // then send the init string. Both list calls get the same three-entry list: 0, the device
  // address and the kNoAddr end marker.
  ASSERT_EQ(bus.Ops(), (std::vector<std::string>{"FindLstn", "SetRWLS", "Send"}));
  const std::vector<bus::Address> list{0, 19, bus::kNoAddr};
  EXPECT_EQ(bus.calls[0].list, list);
  // The listener search is limited to 2 entries, which is the length of the list without its end
  // marker.
  EXPECT_EQ(bus.calls[0].limit, 2);
  EXPECT_EQ(bus.calls[1].list, list);
  EXPECT_EQ(bus.calls[2].address, 19);
  EXPECT_EQ(bus.calls[2].data, "*RST\r\n");
  // The init string goes out unchanged, with EOI asserted on its last byte.
  EXPECT_EQ(bus.calls[2].sendEnd, bus::SendEnd::EoiWithLastByte);
  // AddrList keeps the same list as 16-bit values, so the kNoAddr marker shows up here as -1.
  EXPECT_EQ(gpib.AddrList(), (std::array<std::int16_t, 3>{0, 19, -1}));
}

TEST_F(GpibTest, EmptyInitStringSendsNothingButStillSettles) {
  const auto start = clock.TickMs();
  ASSERT_TRUE(gpib.GpibInitDevice(13, "", "PwrMtr"));
  // An empty init string skips the Send step, but the 2 s settle still runs.
  EXPECT_EQ(bus.Ops(), (std::vector<std::string>{"FindLstn", "SetRWLS"}));
  EXPECT_GE(clock.TickMs() - start, 2000);
}

// One failure scenario: the bus operation scripted to fail, the sentence the box must start with,
// and every operation expected up to and including the failing one.
struct OpenCloseFailure {
  const char* failingOp;
  const char* firstLine;
  std::vector<std::string> opsCalled;
};

TEST_F(GpibTest, EachFailedStepOfOpenAndCloseShowsItsOwnSentence) {
  // Each open step fails in turn, and EnableLocal stands for the close step. The remote-mode
  // sentence keeps its trailing space before the status lines.
  const std::vector<OpenCloseFailure> cases{
      {"FindLstn", "Error finding Meter", {"FindLstn"}},
      {"SetRWLS", "Error in setting Meter to remote mode. ", {"FindLstn", "SetRWLS"}},
      {"Send", "Error initializing Meter", {"FindLstn", "SetRWLS", "Send"}},
      {"EnableLocal", "Error closing Meter", {"EnableLocal"}},
  };
  for (const OpenCloseFailure& c : cases) {
    SCOPED_TRACE(c.failingOp);
    // Each case builds its own bus, host, delay and layer, so queued failures and boxes do not
    // carry over between cases. Only the fixture's clock and halt flag are shared.
    FakeBus failing;
    ScriptedHost boxes{&clock};
    BDelay waits{boxes, clock, haltFlag};
    Gpib layer{failing, boxes, waits};
    // The status ERR|TIMO with EABO and a count of 3 produces &HC000 < ERR TIMO>, the EABO text
    // and 0x3 in the expected box.
    failing.Queue(c.failingOp, {bus::kErr | bus::kTimo, bus::kEabo, 3});
    // The busy state is set before the call, so the last check can tell whether the layer cleared
    // it.
    boxes.SetBusy(true);
    const auto start = clock.TickMs();
    const bool ok = std::string(c.failingOp) == "EnableLocal"
                        ? layer.GpibCloseDevice(18, "Meter")
                        : layer.GpibInitDevice(18, "INIT\r\n", "Meter");
    EXPECT_FALSE(ok);
    EXPECT_EQ(failing.Ops(), c.opsCalled);
    // The clock has not moved, so the 2 s settle only runs after a fully successful open.
    EXPECT_EQ(clock.TickMs(), start) << "no settling after a failure";
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].text,
              std::string(c.firstLine) +
                  "\r\nibsta = &HC000 < ERR TIMO>\r\niberr = EABO <Op. aborted>\r\nibcnt = 0x3");
    // Only a failed listener search puts the arrow back.
    EXPECT_EQ(boxes.Busy(), std::string(c.failingOp) != "FindLstn");
  }
}

TEST_F(GpibTest, CloseReturnsTheDeviceInTheMiddleOfTheListToLocal) {
  // Closing device 13 after opening 19 builds a fresh list {0, 13, kNoAddr}. The list left by the
  // open is not reused.
  ASSERT_TRUE(gpib.GpibInitDevice(19, "", "SigGen"));
  ASSERT_TRUE(gpib.GpibCloseDevice(13, "PwrMtr"));
  EXPECT_EQ(bus.calls.back().op, "EnableLocal");
  EXPECT_EQ(bus.calls.back().list, (std::vector<bus::Address>{0, 13, bus::kNoAddr}));
}

// One row of the error box: the three status values to store and the full text expected for the
// caption "X".
struct StatusCase {
  int ibsta;
  int iberr;
  long ibcnt;
  const char* expected;
};

// ibsta is printed after &H in uppercase hex without leading zeros, followed by the name of each
// set bit with a space before it. A known iberr adds its own line. iberr 0 gives the padded "No
// error" line, and ibcnt is printed in hex after 0x.
TEST_F(GpibTest, ErrorBoxDecodesTheStatusToTheCharacter) {
  const std::vector<StatusCase> cases{
      {0xC100, 6, 0,
       "X\r\nibsta = &HC100 < ERR TIMO CMPL>\r\niberr = EABO <Op. aborted>\r\nibcnt = 0x0"},
      // No text for iberr 8: the status line is followed directly by the count line.
      {0x8000, 8, 0, "X\r\nibsta = &H8000 < ERR>\r\nibcnt = 0x0"},
      {0x8000, 21, 0, "X\r\nibsta = &H8000 < ERR>\r\nibcnt = 0x0"},
      {0xFFFF, 20, 0x1234,
       "X\r\nibsta = &HFFFF < ERR TIMO END SRQI RQS CMPL LOK REM CIC ATN TACS LACS DTAS "
       "DCAS>\r\niberr = ETAB <Table overflow>\r\nibcnt = 0x1234"},
      // Bits 0x0400 and 0x0200 are never named.
      {0x0600, 0, 64, "X\r\nibsta = &H600 <>\r\nNo error, iberr =  0\r\nibcnt = 0x40"},
      {0x2100, 0, 5, "X\r\nibsta = &H2100 < END CMPL>\r\nNo error, iberr =  0\r\nibcnt = 0x5"},
      {0x0000, -1, 0, "X\r\nibsta = &H0 <>\r\nNo error, iberr = -1\r\nibcnt = 0x0"},
      // The copies are 16 bits wide.
      {0x8000, 2, 70000,
       "X\r\nibsta = &H8000 < ERR>\r\niberr = ENOL <No Listener>\r\nibcnt = 0x1170"},
      {0x8000, 2, -1, "X\r\nibsta = &H8000 < ERR>\r\niberr = ENOL <No Listener>\r\nibcnt = 0xFFFF"},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.expected);
    // A failing write is used only to load the three status values into the layer. ClearMessages
    // then removes any box the write showed, so only the error box is counted.
    bus.Queue("Send", {c.ibsta, c.iberr, c.ibcnt});
    gpib.GpibWrite(5, "x");
    host.ClearMessages();
    gpib.GpibErrorBox("X");
    EXPECT_EQ(OnlyMessage().text, c.expected);
  }
}

// Codes 9, 13 and 17, like 8 and 21 above, have no text, so their iberr line is left out of the
// box entirely.
TEST_F(GpibTest, EveryNamedErrorHasItsText) {
  const std::vector<std::pair<int, const char*>> texts{
      {0, "iberr = EDVR <DOS Error>"},
      {1, "iberr = ECIC <Not CIC>"},
      {2, "iberr = ENOL <No Listener>"},
      {3, "iberr = EADR <Address Error>"},
      {4, "iberr = EARG <Invalid argument>"},
      {5, "iberr = ESAC <Not Sys Ctrlr>"},
      {6, "iberr = EABO <Op. aborted>"},
      {7, "iberr = ENEB <No GPIB board>"},
      {10, "iberr = EOIP <Async I/O in prg>"},
      {11, "iberr = ECAP <No capability>"},
      {12, "iberr = EFSO <File sys. error>"},
      {14, "iberr = EBUS <Command error>"},
      {15, "iberr = ESTB <Status byte lost>"},
      {16, "iberr = ESRQ <SRQ stuck high>"},
      {20, "iberr = ETAB <Table overflow>"},
      {9, ""},
      {13, ""},
      {17, ""},
  };
  for (const auto& [code, text] : texts) {
    bus.Queue("Send", {bus::kErr, code, 0});
    gpib.GpibWrite(5, "x");
    // A named code produces its line with a CRLF in front, because the text is added after the
    // status line. An empty expected string means IberrText is empty too.
    EXPECT_EQ(gpib.IberrText(), *text ? std::string("\r\n") + text : std::string()) << code;
  }
}

TEST_F(GpibTest, ReadKeepsTheFirstIbcntCharactersOfTheBuffer) {
  // The buffer holds more than the reply. The status reports 9 bytes, so only "+1.5E-03\n" is kept
  // and GARBAGE is discarded.
  bus.QueueReply("+1.5E-03\nGARBAGE");
  bus.Queue("Receive", {bus::kEnd | bus::kCmpl, 0, 9});
  std::string reply;
  ASSERT_TRUE(gpib.GpibRead(13, bus::ReadEnd::StopOnLf, reply));
  EXPECT_EQ(reply, "+1.5E-03\n");
  // By default the read asks for at most 64 bytes, and the end condition is passed through
  // unchanged.
  EXPECT_EQ(bus.calls.back().count, 64u);
  EXPECT_EQ(bus.calls.back().readEnd, bus::ReadEnd::StopOnLf);

  bus.QueueReply("12.5 1.0\r\n");
  // With no status scripted, the whole reply comes through. The amplifier buffer size raises the
  // request from 64 to 80 bytes.
  ASSERT_TRUE(gpib.GpibRead(9, bus::ReadEnd::EoiOnly, reply, Gpib::kAmpReplyBufferSize));
  EXPECT_EQ(reply, "12.5 1.0\r\n");
  EXPECT_EQ(bus.calls.back().count, 80u);

  bus.QueueReply("+1.");
  bus.Queue("Receive", {bus::kErr | bus::kTimo, bus::kEabo, 3});
  // A timed-out read still returns false, but reply holds the 3 bytes counted before the timeout.
  EXPECT_FALSE(gpib.GpibRead(13, bus::ReadEnd::StopOnCr, reply));
  EXPECT_EQ(reply, "+1.");
}

TEST_F(GpibTest, FlushReadsOnceWithA30MsTimeoutAndIgnoresTheOutcome) {
  bus.Queue("Receive", {bus::kErr | bus::kTimo, bus::kEabo, 0});
  // Flushing makes three calls in order: shorten the timeout to 30 ms, read at most 64 bytes
  // ending only on EOI, then restore the 10 s timeout. The failed read shows no box.
  gpib.GpibFlush(18);
  ASSERT_EQ(bus.Ops(), (std::vector<std::string>{"ibtmo", "Receive", "ibtmo"}));
  EXPECT_EQ(bus.calls[0].timeout, bus::Timeout::Ms30);
  EXPECT_EQ(bus.calls[1].address, 18);
  EXPECT_EQ(bus.calls[1].count, 64u);
  EXPECT_EQ(bus.calls[1].readEnd, bus::ReadEnd::EoiOnly);
  EXPECT_EQ(bus.calls[2].timeout, bus::Timeout::S10);
  EXPECT_TRUE(host.Messages().empty());
  // The stored status comes from the last call, the timeout restore, not from the failed read
  // before it.
  EXPECT_GE(gpib.ibsta(), 0) << "the status of the last call, the 10 s timeout, is kept";
}

TEST(GpibTermination, FollowsTheEndOfStringCode) {
  // EOS code 0 means no terminator and reads ending on EOI, 1 means CR, and 2 means CR LF with
  // reads stopping on LF. Any other code, such as 3 or -1, has no termination.
  EXPECT_EQ(TerminationForEos(0)->terminator, "");
  EXPECT_EQ(TerminationForEos(0)->readEnd, bus::ReadEnd::EoiOnly);
  EXPECT_EQ(TerminationForEos(1)->terminator, "\r");
  EXPECT_EQ(TerminationForEos(1)->readEnd, bus::ReadEnd::StopOnCr);
  EXPECT_EQ(TerminationForEos(2)->terminator, "\r\n");
  EXPECT_EQ(TerminationForEos(2)->readEnd, bus::ReadEnd::StopOnLf);
  EXPECT_FALSE(TerminationForEos(3).has_value());
  EXPECT_FALSE(TerminationForEos(-1).has_value());
}

// One registration outcome: the code registration returns, the critical text expected, and how
// many times the cells should be unregistered.
struct RegistrationCase {
  int code;
  const char* message;  // empty: registered without a word
  int unregisters;
};

TEST(GpibRegistration, StatusCellsAreRegisteredBeforeTheFirstCall) {
  // Codes 0 and 1 are not fatal, and 2, 3 and 9 each end the program with their own text. Codes 1,
  // 2 and 3 unregister once, while 0 and 9 do not.
  const std::vector<RegistrationCase> cases{
      {0, "", 0},
      {1, "", 1},
      {2, "Operating System is not multi-threaded. Quitting the Program!", 1},
      {3, "Unable to register GPIB thread globals. Quitting the Program!", 1},
      {9, "Unknown Error for Registering GPIB Globals!!! Quitting the Program!", 0},
  };
  for (const RegistrationCase& c : cases) {
    SCOPED_TRACE(c.code);
    VirtualClock clock;
    ScriptedHost host{&clock};
    bool halt = false;
    BDelay delay{host, clock, halt};
    FakeBus bus;
    // The first registration returns the case's code, and any later one returns 1. For code 1 the
    // test expects a second registration, for 2 calls in total.
    bus.registerCodes = {c.code, 1};
    Gpib gpib{bus, host, delay};
    int quits = 0;
    gpib.SetQuitHandler([&quits] { ++quits; });

    const bool fatal = *c.message != '\0';
    // Registration happens before the first bus call. On a fatal code, both IFC calls fail, yet
    // registration is tried only once and the quit handler runs only once.
    EXPECT_EQ(gpib.GpibSendIfc(), !fatal);
    EXPECT_EQ(gpib.GpibSendIfc(), !fatal);
    EXPECT_EQ(bus.unregisterCalls, c.unregisters);
    EXPECT_EQ(quits, fatal ? 1 : 0);
    if (!fatal) {
      EXPECT_EQ(bus.registerCalls, c.code == 1 ? 2 : 1) << "registered once, before the first call";
      EXPECT_TRUE(host.Messages().empty());
      continue;
    }
    // The library is never called; every call fails as if there were no board.
    EXPECT_TRUE(bus.calls.empty());
    EXPECT_EQ(bus.registerCalls, 1);
    // Three boxes appear: the critical registration text, then one IFC error box for each of the
    // two calls. Each reports ERR with ENEB and a count of 0, even though the bus was never
    // touched.
    ASSERT_EQ(host.Messages().size(), 3u);
    EXPECT_EQ(host.Messages()[0].text, c.message);
    EXPECT_EQ(host.Messages()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(host.Messages()[1].text,
              "Error sending IFC.\r\nibsta = &H8000 < ERR>\r\niberr = ENEB <No GPIB "
              "board>\r\nibcnt = 0x0");
  }
}

// While a run holds them, the drivers' messages wait, word for word and in order; outside a run
// and once the hold ends they are boxes at once.
TEST_F(GpibTest, DriverMessagesWaitWhileHeldAndShowAtOnceOtherwise) {
  const std::string ifcText =
      "Error sending IFC.\r\nibsta = &H8100 < ERR CMPL>\r\niberr = ENEB <No GPIB "
      "board>\r\nibcnt = 0x0";
  // While held, error boxes from the layer and the text passed to ShowDriverMessage go into the
  // held list instead of reaching the host.
  gpib.HoldMessages();
  EXPECT_TRUE(gpib.HoldingMessages());
  bus.Queue("IFC", {bus::kErr | bus::kCmpl, bus::kEneb, 0});
  EXPECT_FALSE(gpib.GpibSendIfc());
  gpib.ShowDriverMessage("Level requested outside of range of instrument");
  EXPECT_TRUE(host.Messages().empty());

  const HeldMessages held = gpib.TakeHeldMessages();
  // The held messages keep their order and icon. ShowDriverMessage with no icon stores
  // MsgIcon::None.
  EXPECT_EQ(held.messages, (std::vector<DriverMessage>{
                               {ifcText, MsgIcon::Exclamation},
                               {"Level requested outside of range of instrument", MsgIcon::None}}));
  EXPECT_EQ(held.repeated, 0);
  EXPECT_EQ(held.dropped, 0);
  // Taken is taken: the hold goes on, empty.
  EXPECT_TRUE(gpib.TakeHeldMessages().Empty());
  EXPECT_TRUE(gpib.HoldingMessages());

  // Once released, the same IFC failure goes straight to the host as a box, and nothing new is
  // held.
  gpib.ReleaseMessages();
  EXPECT_FALSE(gpib.HoldingMessages());
  bus.Queue("IFC", {bus::kErr | bus::kCmpl, bus::kEneb, 0});
  EXPECT_FALSE(gpib.GpibSendIfc());
  EXPECT_EQ(OnlyMessage().text, ifcText);
  EXPECT_EQ(OnlyMessage().icon, MsgIcon::Exclamation);
  EXPECT_TRUE(gpib.TakeHeldMessages().Empty());
}

TEST_F(GpibTest, HoldsNestAndOnlyTheLastReleaseEndsThem) {
  // Holds are counted: two holds need two releases. A message shown after only one release is
  // still held.
  gpib.HoldMessages();
  gpib.HoldMessages();
  gpib.ReleaseMessages();
  gpib.ShowDriverMessage("held");
  EXPECT_TRUE(host.Messages().empty());
  gpib.ReleaseMessages();
  // The extra release leaves messages being shown at once, as the following "shown" box proves.
  gpib.ReleaseMessages();  // one too many does no harm
  gpib.ShowDriverMessage("shown");
  EXPECT_EQ(host.MessageTexts(), std::vector<std::string>{"shown"});
  // What was held before the hold ended stays until taken.
  EXPECT_EQ(gpib.TakeHeldMessages().messages, (std::vector<DriverMessage>{DriverMessage{"held"}}));
}

// A run whose instrument fails at every step would otherwise pile up a box per step.
TEST_F(GpibTest, HeldMessagesAreKeptOnceEachAndCountedPastTheLimit) {
  gpib.HoldMessages();
  // The three identical texts are kept once, and the two repeats are counted in repeated. The
  // Exclamation copy is stored as a new message.
  for (int i = 0; i < 3; ++i) gpib.ShowDriverMessage("Error in reading meter. ");
  // The same text with another icon is another message.
  gpib.ShowDriverMessage("Error in reading meter. ", MsgIcon::Exclamation);
  // Two slots are already taken, so only kMaxHeldMessages - 2 of these fit: message 0 up to
  // message kMaxHeldMessages - 3. The other 5 (kMax + 3 minus kMax - 2) are counted as dropped.
  for (std::size_t i = 0; i < Gpib::kMaxHeldMessages + 3; ++i) {
    gpib.ShowDriverMessage("message " + std::to_string(i));
  }
  const HeldMessages held = gpib.TakeHeldMessages();
  ASSERT_EQ(held.messages.size(), Gpib::kMaxHeldMessages);
  EXPECT_EQ(held.messages[0].text, "Error in reading meter. ");
  EXPECT_EQ(held.messages[1].icon, MsgIcon::Exclamation);
  EXPECT_EQ(held.messages[2].text, "message 0");
  EXPECT_EQ(held.messages.back().text, "message " + std::to_string(Gpib::kMaxHeldMessages - 3));
  EXPECT_EQ(held.repeated, 2);
  EXPECT_EQ(held.dropped, 5);
  EXPECT_TRUE(host.Messages().empty());
}

// The box that says the bus library cannot be used is held like the others during a run; the
// program is still asked to end at once.
TEST(GpibRegistration, TheQuittingBoxIsHeldDuringARun) {
  VirtualClock clock;
  ScriptedHost host{&clock};
  bool halt = false;
  BDelay delay{host, clock, halt};
  FakeBus bus;
  // Code 3 is fatal, so the first IFC call asks to quit and fails without a board.
  bus.registerCodes = {3};
  Gpib gpib{bus, host, delay};
  int quits = 0;
  gpib.SetQuitHandler([&quits] { ++quits; });
  // The hold starts before the first call, so the registration box is held too.
  gpib.HoldMessages();
  EXPECT_FALSE(gpib.GpibSendIfc());
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(host.Messages().empty());
  const HeldMessages held = gpib.TakeHeldMessages();
  // Only one IFC call is made here, so two messages are held: the critical registration text and
  // one IFC error box.
  ASSERT_EQ(held.messages.size(), 2u);
  EXPECT_EQ(held.messages[0].text, "Unable to register GPIB thread globals. Quitting the Program!");
  EXPECT_EQ(held.messages[0].icon, MsgIcon::Critical);
  EXPECT_EQ(held.messages[1].text.rfind("Error sending IFC.", 0), 0u);
}

}  // namespace
}  // namespace brimtal
