// The power meter driver over a recording bus: the bytes of every operation, channels and the
// band switch, triggered readings and their waits, reply parsing and units, failures, shutdown,
// the definition file and its printout.
#include "instruments/PM.h"

#include <gtest/gtest.h>

#include <cmath>

#include "MeterRig.h"
#include "TestPrinters.h"
#include "shell/FileIo.h"
#include "shell/Printer.h"
#include "support/TestFiles.h"

namespace brimtal::test {
namespace {

// The definition every test starts from (SetUp installs it): two channels, each with its own
// select, trigger and read command, a band switch at 230, limits 0.01 to 1000, a settling time of
// 0.2 s and Eos 2, which the traffic shows as a "\r\n" terminator.
PowerMeterDef TwoChannelMeter() {
  PowerMeterDef d;
  d.Name = "Test PM";
  d.Address = 13;
  d.InitString = "*RST";
  d.FreqSetPre = "FREQ";
  d.FreqSetSuf = "MHZ";
  d.SelectCh1 = "CH1";
  d.SelectCh2 = "CH2";
  d.Ch1Read = "FETC1?";
  d.Ch2Read = "FETC2?";
  d.Ch1Trigger = "INIT1";
  d.Ch2Trigger = "INIT2";
  d.BandSwitchFreq = 230;
  d.Shutdown = "SYST:LOC";
  d.Units = 1;
  d.InstType = 1;
  d.MaxFreq = 1000;
  d.MinFreq = 0.01;
  d.SettlingTime = 0.2f;
  d.Eos = 2;
  return d;
}

// The rig supplies the bus, host, delay, clock and engine that pm is built on, so each test drives
// the driver and then inspects recorded traffic, host message boxes and the virtual clock.
class PMTest : public ::testing::Test, protected MeterRig {
 protected:
  PM pm{gpib, host, delay, clock, engine};

  // Installing a definition puts nothing on the bus, so tests that never call ClearTraffic still
  // start with empty traffic.
  void SetUp() override { pm.PmSetDefinition(TwoChannelMeter()); }
  // Changes a copy of the current definition, so earlier Define calls and the rest of
  // TwoChannelMeter stay in force.
  void Define(void (*change)(PowerMeterDef&)) {
    PowerMeterDef d = pm.PmGetDefinition();
    change(d);
    pm.PmSetDefinition(d);
  }
};

TEST_F(PMTest, InitSendsTheInitStringWithTheTerminatorAndResetsTheState) {
  ASSERT_TRUE(pm.PmSetFreq(100));
  ASSERT_TRUE(pm.PmTrigger(1));
  // Clears the traffic so that only PmInit's bytes are compared, not those of the setup calls
  // above.
  ClearTraffic();
  ASSERT_TRUE(pm.PmInit());
  EXPECT_EQ(Traffic(), (Lines{"Open 13", "Send 13 *RST\r\n"}));
  // LastFreq goes back to 0, so a later PmSetFreq(100) is sent again instead of being skipped as
  // unchanged.
  EXPECT_EQ(pm.LastFreq(), 0);
  EXPECT_FALSE(pm.Triggered());

  // With an empty init string the device is only opened and no write follows.
  Define([](PowerMeterDef& d) { d.InitString.clear(); });
  ClearTraffic();
  ASSERT_TRUE(pm.PmInit());
  EXPECT_EQ(Traffic(), (Lines{"Open 13"}));
}

TEST_F(PMTest, FrequencyGoesToChannelTwoOnlyWhenItCanBeSelected) {
  ASSERT_TRUE(pm.PmSetFreq(150));
  // Each channel gets its select command and then the frequency; 150 is written as "150.0".
  EXPECT_EQ(Traffic(), (Lines{"Send 13 CH1\r\n", "Send 13 FREQ 150.0 MHZ\r\n", "Send 13 CH2\r\n",
                              "Send 13 FREQ 150.0 MHZ\r\n"}));

  // Without SelectCh2 the frequency goes only to channel 1; Eos 1 turns the terminator into a bare
  // "\r".
  Define([](PowerMeterDef& d) {
    d.SelectCh2.clear();
    d.Eos = 1;
  });
  ClearTraffic();
  // All nine decimals of 0.123456789 survive in the text, while 150 went out as "150.0".
  ASSERT_TRUE(pm.PmSetFreq(0.123456789));
  EXPECT_EQ(Traffic(), (Lines{"Send 13 CH1\r", "Send 13 FREQ 0.123456789 MHZ\r"}));
  EXPECT_EQ(pm.LastFreq(), 0.123456789);
}

TEST_F(PMTest, FrequencyIsSentOnlyWhenItChangesAndOnlyWithinTheLimits) {
  ASSERT_TRUE(pm.PmSetFreq(80));
  ClearTraffic();
  // 80 equals LastFreq, so the call succeeds without a write.
  EXPECT_TRUE(pm.PmSetFreq(80));
  EXPECT_TRUE(Traffic().empty());

  // 0.009 lies below MinFreq 0.01 and 1000.5 above MaxFreq 1000. Each is refused with a message
  // box that has no icon, and LastFreq keeps 80.
  for (double outside : {0.009, 1000.5}) {
    EXPECT_FALSE(pm.PmSetFreq(outside));
    EXPECT_EQ(pm.LastFreq(), 80);
  }
  EXPECT_TRUE(Traffic().empty());
  EXPECT_EQ(host.MessageTexts(), (Lines{"Frequency requested exceeds power meter's capability. ",
                                        "Frequency requested exceeds power meter's capability. "}));
  EXPECT_EQ(host.Messages()[0].icon, MsgIcon::None);

  // Limits are inclusive; without a frequency command only the frequency is kept.
  Define([](PowerMeterDef& d) { d.FreqSetPre = d.FreqSetSuf = ""; });
  // 1000 equals MaxFreq and is accepted; with no prefix and no suffix no bytes go out, but
  // LastFreq still becomes 1000.
  EXPECT_TRUE(pm.PmSetFreq(1000));
  EXPECT_TRUE(Traffic().empty());
  EXPECT_EQ(pm.LastFreq(), 1000);
}

TEST_F(PMTest, FailedFrequencyWriteIsReportedAndTheSameRequestGoesOutAgain) {
  // Statuses are queued per operation: the first Send (the CH1 select) completes and the second
  // (the frequency command) times out.
  bus.Queue("Send", {});         // CH1
  bus.Queue("Send", kTimedOut);  // the frequency command
  EXPECT_FALSE(pm.PmSetFreq(150));
  EXPECT_EQ(host.MessageTexts(),
            (Lines{"Error in writing command to power meter. " + kTimedOutStatus}));
  // A failed command write uses the exclamation icon and appends the bus status text, unlike the
  // limit refusal above.
  EXPECT_EQ(host.Messages()[0].icon, MsgIcon::Exclamation);
  // Nothing more after the failure.
  EXPECT_EQ(Traffic(), (Lines{"Send 13 CH1\r\n", "Send 13 FREQ 150.0 MHZ\r\n"}));

  ClearTraffic();
  // The failed write did not record 150, so the same request is sent again in full: CH1, FREQ,
  // CH2, FREQ make 4 lines.
  EXPECT_TRUE(pm.PmSetFreq(150));
  EXPECT_EQ(Traffic().size(), 4u);
  EXPECT_EQ(pm.LastFreq(), 150);
}

// The band-switch choice follows the frequency asked for even when telling it failed: a reading
// above the band switch must not come from the lower band's channel.
TEST_F(PMTest, AfterAFailedFrequencyWriteTheChannelStillFollowsTheRequest) {
  bus.Queue("Send", {});         // CH1
  bus.Queue("Send", kTimedOut);  // the frequency command
  // 500 lies above the 230 band switch. The channel-0 read below therefore uses channel 2 even
  // though the frequency write failed.
  EXPECT_FALSE(pm.PmSetFreq(500));
  ClearTraffic();
  QueueReadings({"-3"});
  EXPECT_DOUBLE_EQ(pm.PmRead(0), -3);
  // A read with no pending trigger goes select, flush, trigger, fetch, then one receive of up to
  // 64 bytes that stops on LF.
  EXPECT_EQ(Traffic(), (Lines{"Send 13 CH2\r\n", "Flush 13", "Send 13 INIT2\r\n",
                              "Send 13 FETC2?\r\n", "Receive 13 LF 64"}));
}

TEST_F(PMTest, ChannelSelection) {
  // Only channels 1 and 2 exist: 3 and 0 are refused before anything is written.
  EXPECT_FALSE(pm.PmSelectChannel(3));
  EXPECT_FALSE(pm.PmSelectChannel(0));
  EXPECT_TRUE(Traffic().empty());

  // An empty SelectCh1 makes selecting channel 1 a successful call that writes nothing.
  Define([](PowerMeterDef& d) { d.SelectCh1.clear(); });
  EXPECT_TRUE(pm.PmSelectChannel(1));
  EXPECT_TRUE(Traffic().empty());

  bus.Queue("Send", kTimedOut);
  EXPECT_FALSE(pm.PmSelectChannel(2));
  // A failed select uses the "writing to power meter" text, not the "writing command" text of the
  // frequency and trigger writes.
  EXPECT_EQ(host.MessageTexts(), (Lines{"Error in writing to power meter. " + kTimedOutStatus}));
}

TEST_F(PMTest, FailedChannelSelectDoesNotStopTheFrequencyCommand) {
  bus.Queue("Send", kTimedOut);
  // The CH1 select times out, but PmSetFreq still returns true and all 4 writes go out; only the
  // message box records the failure.
  EXPECT_TRUE(pm.PmSetFreq(150));
  EXPECT_EQ(Traffic().size(), 4u);
  EXPECT_EQ(host.MessageTexts(), (Lines{"Error in writing to power meter. " + kTimedOutStatus}));
}

TEST_F(PMTest, TriggerFlushesSelectsAndStartsAndTheReadCollectsAfterTheSettlingTime) {
  ASSERT_TRUE(pm.PmTrigger(1));
  EXPECT_TRUE(pm.Triggered());
  // The clock starts at 1000 ms, so a 0.2 s settling time puts the reading's ready tick at 1000 +
  // 200 = 1200.
  EXPECT_EQ(pm.ReadyTick(), 1200);
  EXPECT_EQ(Traffic(), (Lines{"Send 13 CH1\r\n", "Flush 13", "Send 13 INIT1\r\n"}));
  // The flush: 30 ms, a read of 64 bytes up to EOI that is thrown away, then 10 s again.
  EXPECT_EQ(bus.calls[1].timeout, bus::Timeout::Ms30);
  EXPECT_EQ(bus.calls[2].count, 64u);
  EXPECT_EQ(bus.calls[2].readEnd, bus::ReadEnd::EoiOnly);
  EXPECT_EQ(bus.calls[3].timeout, bus::Timeout::S10);

  // At tick 1150 the read waits out only the 50 ms left before 1200, and the pump may overshoot by
  // less than kMaxPumpMs.
  clock.Advance(150);
  ClearTraffic();
  bus.QueueReply("-12.5\r\n");
  EXPECT_DOUBLE_EQ(pm.PmRead(1), -12.5);
  // No second trigger; only the 50 ms that were left.
  EXPECT_EQ(Traffic(), (Lines{"Send 13 FETC1?\r\n", "Receive 13 LF 64"}));
  EXPECT_GE(clock.TickMs(), 1200);
  EXPECT_LT(clock.TickMs(), 1200 + BDelay::kMaxPumpMs);
  // A read uses up the trigger, and PmLastReply keeps the raw reply with its terminator.
  EXPECT_FALSE(pm.Triggered());
  EXPECT_EQ(pm.PmLastReply(), "-12.5\r\n");
}

TEST_F(PMTest, ReadWithoutTriggerTriggersAndWaitsTheWholeSettlingTimeEvenWhenHalted) {
  // Even with the halt flag set, a read that has to trigger itself waits the full 200 ms, ending
  // at tick 1200 or later.
  haltFlag = true;
  QueueReadings({"3.25"});
  EXPECT_DOUBLE_EQ(pm.PmRead(2), 3.25);
  EXPECT_EQ(Traffic(), (Lines{"Send 13 CH2\r\n", "Flush 13", "Send 13 INIT2\r\n",
                              "Send 13 FETC2?\r\n", "Receive 13 LF 64"}));
  EXPECT_GE(clock.TickMs(), 1200);
}

TEST_F(PMTest, TriggeredWaitEndsEarlyOnHalt) {
  // A 30 s settling time would hold the read until tick 31000. The halt at 1500 ends the wait, so
  // the read finishes before 1600.
  Define([](PowerMeterDef& d) { d.SettlingTime = 30; });
  ASSERT_TRUE(pm.PmTrigger(1));
  host.At(1500, [this] { haltFlag = true; });
  bus.QueueReply("1");
  EXPECT_DOUBLE_EQ(pm.PmRead(1), 1);
  EXPECT_LT(clock.TickMs(), 1600);
}

TEST_F(PMTest, NoSettlingTimeMeansNoPauseAndNoQuestion) {
  // With a settling time of 0 there is no wait, and the read raises no message box.
  Define([](PowerMeterDef& d) { d.SettlingTime = 0; });
  QueueReadings({"7"});
  EXPECT_DOUBLE_EQ(pm.PmRead(1), 7);
  EXPECT_TRUE(host.Messages().empty());
  EXPECT_LT(clock.TickMs(), 1000 + BDelay::kMaxPumpMs);
}

TEST_F(PMTest, ChannelZeroFollowsTheBandSwitchFrequency) {
  struct Case {
    double freq;
    const char* trigger;
    const char* read;
  };
  // The band switch is inclusive on the low side: 230 reads channel 1, 230.000001 reads channel 2,
  // and 0.01 reads channel 1. Entries 2 and 3 of the five traffic lines are the trigger and the
  // fetch.
  for (const Case& c :
       {Case{230, "INIT1\r\n", "FETC1?\r\n"}, Case{230.000001, "INIT2\r\n", "FETC2?\r\n"},
        Case{0.01, "INIT1\r\n", "FETC1?\r\n"}}) {
    SCOPED_TRACE(c.freq);
    ASSERT_TRUE(pm.PmSetFreq(c.freq));
    ClearTraffic();
    QueueReadings({"-3"});
    EXPECT_DOUBLE_EQ(pm.PmRead(0), -3);
    const Lines traffic = Traffic();
    ASSERT_EQ(traffic.size(), 5u);
    EXPECT_EQ(traffic[2], std::string("Send 13 ") + c.trigger);
    EXPECT_EQ(traffic[3], std::string("Send 13 ") + c.read);
  }

  // The equipment configuration moves the band switch.
  pm.PmSetBandSwitchFreq(0.005);
  ClearTraffic();
  ASSERT_TRUE(pm.PmTrigger(0));
  EXPECT_EQ(Traffic().back(), "Send 13 INIT2\r\n");
}

TEST_F(PMTest, RepliesAreParsedAndConvertedToDbm) {
  struct Case {
    int units;
    const char* reply;
    const char* parse;
    double dbm;
  };
  // Conversions to dBm: 1e-3 W gives 0 dBm and 1 W gives 30 dBm. 0 W gives -999 because it has no
  // logarithm. 106.9897 dBuV and 46.9897 dBmV both give 0 dBm. 1000 mV and 1 V give 13.0103 dBm,
  // which is 1²/50 = 20 mW and fits a 50 Ω load. A negative voltage gives -999. Mid(x, 5, 5) cuts
  // "-20.5" out of "CH1,-20.5,OK", and a reply with no number reads as 0.
  const Case cases[] = {
      {1, "  -12.34 dBm", "", -12.34},
      {1, "CH1,-20.5,OK", "Mid(x, 5, 5)", -20.5},
      {0, "+1.00000000E-03", "", 0.0},
      {0, "+1.00000000E+00", "", 30.0},
      {0, "0", "", -999.0},
      {2, "106.9897", "", 0.0},
      {3, "1000", "", 13.0103},
      {4, "1", "", 13.0103},
      {4, "5e-7", "", -107.0},
      {4, "-0.5", "", -999.0},
      {5, "46.9897", "", 0.0},
      {1, "no number", "", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    const int units = c.units;
    const std::string parse = c.parse;
    // Each case starts from a fresh definition with its own units code and parse expression.
    PowerMeterDef d = TwoChannelMeter();
    d.Units = units;
    d.ParseCmd = parse;
    pm.PmSetDefinition(d);
    QueueReadings({c.reply});
    EXPECT_NEAR(pm.PmRead(1), c.dbm, 1e-4);
  }
  // None of the conversions above, including the reply with no number, raises a message box.
  EXPECT_TRUE(host.Messages().empty());
}

TEST_F(PMTest, FailedReadingsGive999AfterTheReadingErrorBox) {
  struct Case {
    const char* name;
    int units;
    const char* parse;
    const char* reply;  // nullptr: the read times out
    Lines messages;     // empty: a scripting error comes first
  };
  const std::string readError = "Error in reading power meter. ";
  // The status text of a read that completed normally; the case adds the last digit, which is the
  // reply's byte count: 0 for "" and 3 for "1.5".
  const std::string fine = "\r\nibsta = &H2100 < END CMPL>\r\nNo error, iberr =  0\r\nibcnt = 0x";
  const Case cases[] = {
      {"read times out", 1, "", nullptr, {readError + kTimedOutStatus}},
      {"empty reply", 1, "", "", {readError + fine + "0"}},
      {"bad units",
       6,
       "",
       "1.5",
       {"Error, bad units value in meter config file", readError + fine + "3"}},
      {"parse expression fails", 1, "Mid(x,", "1.5", {}},
      {"parse gives nothing", 1, "Left(x, 0)", "1.5", {readError + fine + "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PowerMeterDef d = TwoChannelMeter();
    d.Units = c.units;
    d.ParseCmd = c.parse;
    pm.PmSetDefinition(d);
    host.ClearMessages();
    // Busy is set beforehand so the test can show that every failed reading clears it.
    host.SetBusy(true);
    QueueReadings({c.reply});
    EXPECT_EQ(pm.PmRead(1), 999.0);
    EXPECT_FALSE(host.Busy());
    // The unbalanced "Mid(x," raises a scripting error box first, then the usual reading error
    // box.
    if (c.messages.empty()) {
      ASSERT_EQ(host.Messages().size(), 2u);
      EXPECT_EQ(host.MessageTexts()[0].rfind("Scripting error\r\nError number ", 0), 0u);
      EXPECT_EQ(host.MessageTexts()[1], readError + fine + "3");
    } else {
      EXPECT_EQ(host.MessageTexts(), c.messages);
    }
  }
}

TEST_F(PMTest, FailedTriggerIsReportedAndTheNextReadTriggersAgain) {
  bus.Queue("Send", {});         // CH1
  bus.Queue("Send", kTimedOut);  // INIT1
  // The INIT1 write times out, so Triggered stays false. The next read therefore triggers again,
  // and entry 2 of its traffic (after select and flush) is INIT1.
  EXPECT_FALSE(pm.PmTrigger(1));
  EXPECT_FALSE(pm.Triggered());
  EXPECT_EQ(host.MessageTexts(),
            (Lines{"Error in writing command to power meter. " + kTimedOutStatus}));

  ClearTraffic();
  QueueReadings({"-1"});
  EXPECT_DOUBLE_EQ(pm.PmRead(1), -1);
  EXPECT_EQ(Traffic()[2], "Send 13 INIT1\r\n");
}

TEST_F(PMTest, ReadWhoseTriggerFailsShowsBothBoxes) {
  bus.Queue("Send", {});
  bus.Queue("Send", kTimedOut);
  // The read returns 999 and shows two boxes: the trigger's write error, then the reading error
  // with the same status.
  EXPECT_EQ(pm.PmRead(1), 999.0);
  EXPECT_EQ(host.MessageTexts(),
            (Lines{"Error in writing command to power meter. " + kTimedOutStatus,
                   "Error in reading power meter. " + kTimedOutStatus}));
}

TEST_F(PMTest, ShutdownReturnsToLocalEvenWhenItsCommandFails) {
  ASSERT_TRUE(pm.PmShutdown());
  EXPECT_EQ(Traffic(), (Lines{"Send 13 SYST:LOC\r\n", "Local 13"}));

  ClearTraffic();
  bus.Queue("Send", kTimedOut);
  // The shutdown command fails, yet "Local 13" is still sent, and the call returns false.
  EXPECT_FALSE(pm.PmShutdown());
  EXPECT_EQ(Traffic(), (Lines{"Send 13 SYST:LOC\r\n", "Local 13"}));
  EXPECT_EQ(host.MessageTexts(),
            (Lines{"Error in writing command to power meter. " + kTimedOutStatus}));

  // Without a shutdown command the instrument is initialised again.
  Define([](PowerMeterDef& d) { d.Shutdown.clear(); });
  ClearTraffic();
  host.ClearMessages();
  // Without a shutdown command the driver opens the device, sends the init string, and then goes
  // local.
  ASSERT_TRUE(pm.PmShutdown());
  EXPECT_EQ(Traffic(), (Lines{"Open 13", "Send 13 *RST\r\n", "Local 13"}));

  // An EnableLocal failure fails the shutdown with a box whose text begins "Error closing PwrMtr".
  bus.Queue("EnableLocal", {bus::kErr, bus::kEcic, 0});
  EXPECT_FALSE(pm.PmShutdown());
  EXPECT_EQ(host.MessageTexts().back().rfind("Error closing PwrMtr\r\n", 0), 0u);
}

TEST_F(PMTest, DefinitionFileLoadsAndSavesByteForByte) {
  const std::string path = DataFile("meters/power-meter.pm");
  ASSERT_TRUE(pm.LoadFile(path));
  const PowerMeterDef& d = pm.PmGetDefinition();
  EXPECT_EQ(pm.PmFileName(), path);
  EXPECT_EQ(d.Name, "Bench PM 2");
  EXPECT_EQ(d.Address, 13);
  EXPECT_EQ(d.InitString, "*RST;:UNIT1:POW W");
  EXPECT_EQ(d.SelectCh2, "INST:NSEL 2");
  EXPECT_EQ(d.Ch2Trigger, "INIT2");
  EXPECT_EQ(d.BandSwitchFreq, 230);
  EXPECT_EQ(d.Shutdown, "SYST:LOC");
  EXPECT_EQ(d.Units, 0);
  EXPECT_EQ(d.InstType, 1);
  EXPECT_EQ(d.MaxFreq, 18000);
  EXPECT_EQ(d.MinFreq, 0.01);
  EXPECT_EQ(d.SettlingTime, 0.25f);
  EXPECT_EQ(d.Eos, 2);
  EXPECT_EQ(d.ParseCmd, "Mid(x, 2, 8)");
  // Eos 2 in the file gives the "\r\n" terminator and reads that stop on LF.
  EXPECT_EQ(pm.Link().Terminator(), "\r\n");
  EXPECT_EQ(pm.Link().ReadTerm(), bus::ReadEnd::StopOnLf);

  TempDir dir;
  // Saving reproduces the loaded file byte for byte, and the file name moves to the copy.
  ASSERT_TRUE(pm.SaveFile(dir.File("copy.pm")));
  EXPECT_EQ(ReadFileBytes(dir.File("copy.pm")), ReadFileBytes(path));
  EXPECT_EQ(pm.PmFileName(), dir.File("copy.pm"));
  EXPECT_TRUE(host.Messages().empty());
}

TEST_F(PMTest, FileWithoutParseLineLoadsWithNoneAndIsSavedWithTwentyLines) {
  // ParseCmd is set to "old" first, so the empty value after loading shows the missing line was
  // read as empty rather than left alone.
  Define([](PowerMeterDef& d) { d.ParseCmd = "old"; });
  ASSERT_TRUE(pm.LoadFile(DataFile("meters/no-parse-line.pm")));
  const PowerMeterDef& d = pm.PmGetDefinition();
  EXPECT_EQ(d.ParseCmd, "");
  EXPECT_EQ(d.Ch1Read, "READ?");
  EXPECT_EQ(d.MaxFreq, 4200.5);
  EXPECT_EQ(d.MinFreq, 0.01);
  EXPECT_EQ(pm.Link().Terminator(), "\r");

  TempDir dir;
  ASSERT_TRUE(pm.SaveFile(dir.File("new.pm")));
  // The saved file has 20 lines. Numbers carry a blank on each side and lose their leading zero ("
  // .01 "), and the last line is the empty parse command.
  EXPECT_EQ(ReadFileBytes(dir.File("new.pm")),
            "Old PM\r\n 7 \r\n\r\n\r\n\r\n\r\n\r\nREAD?\r\n\r\n\r\n\r\n 0 \r\n\r\n 1 \r\n 1 \r\n"
            " 4200.5 \r\n .01 \r\n 1.5 \r\n 1 \r\n\r\n");
}

TEST_F(PMTest, BadFilesAreRefusedWithTheFileErrorBoxLeavingThePreviousDefinition) {
  const Lines good = SplitLines(ReadFileBytes(DataFile("meters/power-meter.pm")));
  struct Case {
    const char* name;
    std::size_t lines;  // keep this many lines
    int badLine;        // 1-based line to spoil, 0 for none
    std::string error;
  };
  const Case cases[] = {
      {"ends after line 18", 18, 0, "Error # 62\rInput past end of file\rPwrMtr.LoadFile\r"},
      {"address not a number", 20, 2, "Error # 13\rType mismatch\rPwrMtr.LoadFile\r"},
      {"address too large", 20, -2, "Error # 6\rOverflow\rPwrMtr.LoadFile\r"},
      {"units not a number", 20, 14, "Error # 13\rType mismatch\rPwrMtr.LoadFile\r"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pm.PmSetDefinition(TwoChannelMeter());
    host.ClearMessages();
    // The cast to long is for the iterator arithmetic on the copied lines.
    Lines lines(good.begin(), good.begin() + static_cast<long>(c.lines));
    if (c.badLine > 0) lines[static_cast<std::size_t>(c.badLine - 1)] = "thirteen";
    if (c.badLine < 0) lines[static_cast<std::size_t>(-c.badLine - 1)] = "99999999999999999999";
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    const std::string path = dir.File("bad.pm");
    WriteFileBytes(path, bytes);
    EXPECT_FALSE(pm.LoadFile(path));
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, c.error + path);
    EXPECT_EQ(host.Messages()[0].title, "Error");
    EXPECT_EQ(host.Messages()[0].icon, MsgIcon::Critical);
    // Nothing of the bad file is taken: the definition and its file stay.
    EXPECT_EQ(pm.PmGetDefinition(), TwoChannelMeter());
    EXPECT_EQ(pm.PmFileName(), "");
  }

  host.ClearMessages();
  // A file that does not exist gives error 53 in the same box layout.
  EXPECT_FALSE(pm.LoadFile(dir.File("missing.pm")));
  EXPECT_EQ(host.MessageTexts(),
            (Lines{"Error # 53\rFile not found\rPwrMtr.LoadFile\r" + dir.File("missing.pm")}));
}

TEST_F(PMTest, FailedSaveKeepsTheOldFileAndTheOldName) {
  TempDir dir;
  ASSERT_TRUE(pm.SaveFile(dir.File("kept.pm")));
  const std::string before = ReadFileBytes(dir.File("kept.pm"));
  const std::string target = dir.File("no-such-folder/new.pm");
  Define([](PowerMeterDef& d) { d.Name = "changed"; });
  // The target folder does not exist, so the save fails with error 76. The name stays kept.pm and
  // that file's bytes stay unchanged, even though the definition changed.
  EXPECT_FALSE(pm.SaveFile(target));
  EXPECT_EQ(pm.PmFileName(), dir.File("kept.pm"));
  ASSERT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(host.Messages()[0].text.rfind("Error # 76\rPath not found\rPwrMtr.SaveFile\r", 0), 0u)
      << host.Messages()[0].text;
  EXPECT_EQ(ReadFileBytes(dir.File("kept.pm")), before);
}

TEST_F(PMTest, PrintoutListsTheDefinitionUnderItsLabels) {
  Define([](PowerMeterDef& d) {
    // A 122-character init string prints as 60, 60 and 2 characters. The continuation lines are
    // indented 17 blanks, the width of "Instrument Name: ".
    d.InitString = std::string(60, 'a') + std::string(60, 'b') + "cc";
    d.ParseCmd = "Val(x)";
  });
  RecordingPrinter printer;
  ASSERT_TRUE(pm.PrintSetup(printer));
  EXPECT_EQ(printer.FontName(), "Courier New");
  EXPECT_EQ(printer.FontSize(), 10);
  EXPECT_TRUE(printer.Ended());
  const std::string indent(17, ' ');
  const Lines expected{"",
                       "",
                       "",
                       "",
                       "",
                       "",
                       "Instrument Name: Test PM",
                       "        Address: 13",
                       "",
                       "    Init String: " + std::string(60, 'a'),
                       indent + std::string(60, 'b'),
                       indent + "cc",
                       "",
                       "Freq Set Prefix: FREQ",
                       "         Suffix: MHZ",
                       "",
                       "   Maximum Freq: 1000",
                       "   Minimum Freq: 0.01",
                       "     Bandswitch: 230",
                       "",
                       "     Select Ch1: CH1",
                       "     Select Ch2: CH2",
                       "",
                       "    Ch1 Trigger: INIT1",
                       "    Ch2 Trigger: INIT2",
                       "",
                       "       Ch1 Read: FETC1?",
                       "       Ch2 Read: FETC2?",
                       "    Parsing Cmd: Val(x)",
                       "",
                       "       Shutdown: SYST:LOC",
                       "",
                       "          Units: 1  (0=Watts, 1=dBm, 2=dBuv, 3=mv, 4=Volts, 5=dBmv)",
                       "           Type: 1  (0 = SpecAn, 1 = PowerMeter)",
                       "  Settling Time: 0.2",
                       "  End of String: 2  (0 = none, 1 = cr, 2 = cr/lf)"};
  ASSERT_EQ(printer.Pages().size(), 1u);
  EXPECT_EQ(printer.Pages()[0], expected);
}

TEST_F(PMTest, PrinterFailureIsReportedAsAFileError) {
  TempDir dir;
  ASSERT_TRUE(pm.SaveFile(dir.File("p.pm")));
  // The printer fails partway through the printout. The failure is shown in the file-error layout,
  // error 482, with the last saved file name appended.
  FailingPrinter printer("    Init String");
  EXPECT_FALSE(pm.PrintSetup(printer));
  EXPECT_EQ(host.MessageTexts(),
            (Lines{"Error # 482\rPrinter error\rPwrMtr.PrintSetup\r" + dir.File("p.pm")}));
}

}  // namespace
}  // namespace brimtal::test
