// The safety steps every run shares, with the real drivers on the simulated bench: RF off before
// the drivers' held messages, the loud box first when RF off cannot be confirmed, a run that
// piles up messages, and the hold ending on every way out of a run.
#include "calibration/RunEnvironment.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "sim/SimBus.h"
#include "support/BenchRunRig.h"

namespace brimtal {
namespace {

struct Bench {
  test::BenchRunRig rig;
  RunEnvironment env{rig.host,         rig.clock,
                     rig.delay,        rig.speaker,
                     rig.halt,         rig.active,
                     *rig.instruments, rig.equip->Config(),
                     nullptr,          [this](const std::string& line) { log.push_back(line); }};
  std::vector<std::string> log;

  // The generator initialised and its output on, at a harmless level.
  void RfOn() {
    ASSERT_TRUE(rig.instruments->GpibSendIfc());
    ASSERT_TRUE(rig.instruments->SigGenInit(10, -40));
    ASSERT_TRUE(rig.instruments->SigGenRfOn());
    ASSERT_TRUE(rig.Bench().SigGen().RfOn());
  }
};

constexpr int kGenerator = 19;

TEST(RunRfOff, HeldMessagesFollowRfOffInTheOrderTheyCame) {
  Bench b;
  b.RfOn();
  RunMessageHold hold(b.env);
  b.rig.sim->InjectFault(sim::SimFault::WriteFails, kGenerator);
  EXPECT_FALSE(b.rig.instruments->SigGenSetFreqLevel(11, -35));
  b.rig.gpib->ShowDriverMessage("second");
  EXPECT_TRUE(b.rig.host.Messages().empty());
  EXPECT_TRUE(b.rig.Bench().SigGen().RfOn());

  EXPECT_TRUE(RunRfOff(b.env));
  const auto texts = b.rig.host.MessageTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("Error in writing command to Signal Generator. \r\nibsta", 0), 0u);
  EXPECT_EQ(b.rig.host.Messages()[0].icon, MsgIcon::Exclamation);
  EXPECT_EQ(texts[1], "second");
  for (const test::MessageMoment& moment : b.rig.moments) EXPECT_FALSE(moment.benchRfOn);
  // Shown is shown.
  EXPECT_TRUE(RunRfOff(b.env));
  EXPECT_EQ(b.rig.host.Messages().size(), 2u);
}

// RF off lost twice on the bus: the operator must act at once, so the loud box comes before
// the driver's messages that say why.
TEST(RunRfOff, WhenRfOffIsNotConfirmedTheLoudBoxComesFirst) {
  Bench b;
  b.RfOn();
  RunMessageHold hold(b.env);
  b.rig.sim->InjectFault(sim::SimFault::WriteFails, kGenerator, 2);
  EXPECT_FALSE(RunRfOff(b.env));
  const auto& messages = b.rig.host.Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].text, kRfMayBeOn);
  EXPECT_EQ(messages[0].icon, MsgIcon::Critical);
  EXPECT_EQ(messages[1].text.rfind("Error setting SigGen RF off. \r\nibsta", 0), 0u);
  // The second try failed with the same words: counted, not shown again.
  EXPECT_EQ(messages[2].text,
            "1 more instrument message of this run not shown: repeats, or beyond the first 10.");
  EXPECT_EQ(b.log, std::vector<std::string>{kRfMayBeOn});
}

TEST(RunRfOff, AFloodOfMessagesShowsTheFirstTenAndCountsTheRest) {
  Bench b;
  RunMessageHold hold(b.env);
  for (int i = 0; i < 25; ++i) b.rig.gpib->ShowDriverMessage("message " + std::to_string(i % 14));
  EXPECT_TRUE(RunRfOff(b.env));
  const auto texts = b.rig.host.MessageTexts();
  ASSERT_EQ(texts.size(), Gpib::kMaxHeldMessages + 1);
  EXPECT_EQ(texts.front(), "message 0");
  EXPECT_EQ(texts[Gpib::kMaxHeldMessages - 1], "message 9");
  EXPECT_EQ(texts.back(),
            "15 more instrument messages of this run not shown: repeats, or beyond the first 10.");
}

// However a run ends, the hold ends with it: an exception thrown with RF on still switches RF
// off before the held message is shown, and later messages are boxes at once again.
TEST(RunMessageHold, AnExceptionWithRfOnEndsTheHoldAfterRfOff) {
  Bench b;
  b.RfOn();
  try {
    RunMessageHold hold(b.env);
    b.rig.sim->InjectFault(sim::SimFault::NoReply, 18);
    ASSERT_TRUE(b.rig.instruments->MeterSetFreq(10));
    EXPECT_FALSE(IsValidReading(b.rig.instruments->MeterRead(1, -1)));
    EXPECT_TRUE(b.rig.host.Messages().empty());
    throw std::runtime_error("the run's window went away");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(b.rig.Bench().SigGen().RfOn());
  ASSERT_EQ(b.rig.moments.size(), 1u);
  EXPECT_EQ(b.rig.moments[0].text.rfind("Error in reading meter. ", 0), 0u);
  EXPECT_FALSE(b.rig.moments[0].benchRfOn);
  EXPECT_FALSE(b.rig.TranscriptRfOn(b.rig.moments[0].transcriptEntries));
  EXPECT_FALSE(b.rig.gpib->HoldingMessages());
  b.rig.gpib->ShowDriverMessage("after the run");
  EXPECT_EQ(b.rig.host.MessageTexts().back(), "after the run");
}

// Outside a run (a definition window, loading equipment) a driver's box shows at once.
TEST(RunMessageHold, OutsideARunDriverBoxesShowAtOnce) {
  Bench b;
  b.RfOn();
  b.rig.sim->InjectFault(sim::SimFault::WriteFails, kGenerator);
  EXPECT_FALSE(b.rig.instruments->SigGenSetFreqLevel(11, -35));
  ASSERT_EQ(b.rig.moments.size(), 1u);
  EXPECT_EQ(b.rig.moments[0].text.rfind("Error in writing command to Signal Generator. ", 0), 0u);
  EXPECT_TRUE(b.rig.instruments->TakeHeldMessages().Empty());
}

}  // namespace
}  // namespace brimtal
