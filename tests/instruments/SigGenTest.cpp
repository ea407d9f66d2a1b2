// The signal generator driver over a recording bus: the .sg file, the exact bytes of every
// operation, the order rules for frequency and level, RF off without an RF-off command,
// modulation, shutdown, the levelling step and the printout.
#include "instruments/SigGen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BusRig.h"
#include "TestPrinters.h"
#include "shell/FileIo.h"
#include "shell/Printer.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

using Lines = std::vector<std::string>;
using test::FakeBus;
using test::kTimedOutComplete;
using test::kTimedOutCompleteStatus;

// The definition held by tests/data/siggen/full.sg.
SigGenDef FullDef() {
  SigGenDef d;
  d.Name = "Test generator 3000";
  d.Address = 19;
  d.InitString = "*RST;*CLS";
  d.FreqSetPre = "FREQ";
  d.FreqSetSuf = "MHZ";
  d.LevelSetPre = "POW";
  d.LevelSetSuf = "DBM";
  d.ModOff = "MOD:OFF";
  d.RfOff = "OUTP OFF";
  d.RfOn = "OUTP ON";
  d.AmCapable = 1;
  d.AmModFreqPre = "AM:INT:FREQ";
  d.AmModFreqSuf = "KHZ";
  d.AmModDepthPre = "AM:DEPT";
  d.AmModDepthSuf = "PCT";
  d.AmModOn = "AM:STAT ON";
  d.FmCapable = 1;
  d.FmModFreqPre = "FM:INT:FREQ";
  d.FmModFreqSuf = "KHZ";
  d.FmModDevPre = "FM:DEV";
  d.FmModDevSuf = "KHZ";
  d.FmModOn = "FM:STAT ON";
  // Pulse is not capable here even though all its commands are filled in, so tests that use pulse
  // must raise PulseCapable.
  d.PulseCapable = 0;
  d.PulseModFreqPre = "PULM:FREQ";
  d.PulseModFreqSuf = "KHZ";
  d.PulseModWidthPre = "PULM:WIDT";
  d.PulseModWidthSuf = "MS";
  d.PulseModOn = "PULM:STAT ON";
  d.MaxLevel = 13.5F;
  d.MinLevel = -110;
  d.MaxFreq = 1000;
  d.MinFreq = 0.15;
  d.Eos = 2;
  return d;
}

// BusRig provides the recording bus, the host and the clock that the generator under test is built
// on.
class SigGenTest : public ::testing::Test, protected test::BusRig {
 protected:
  SigGen gen{gpib, host};

  // Each test starts from FullDef with RF off and nothing sent.
  void SetUp() override { gen.SigGenSetDefinition(FullDef()); }

  // The bytes of every write since the last call, in order.
  Lines Sent() {
    // Keeps only the data of Send calls, in order. It then empties the whole call record, other
    // operations included, so the next call sees only new traffic.
    Lines sent;
    for (const auto& call : bus.calls) {
      if (call.op == "Send") sent.push_back(call.data);
    }
    bus.calls.clear();
    return sent;
  }
  // The next n writes succeed, the one after fails with a timeout.
  void FailWriteAfter(int n) {
    // Queues n completed writes and then a timed-out one; writes beyond the queue complete by
    // default.
    for (int i = 0; i < n; ++i) bus.Queue("Send", {bus::kCmpl, 0, 1});
    bus.Queue("Send", kTimedOutComplete);
  }
  // RF on at a known frequency and level, with the traffic of getting there forgotten.
  void OnAt(double freq, float level) {
    // RF on sends the pending request before the RF-on command, so afterwards the generator's
    // frequency and level are known to the driver.
    ASSERT_TRUE(gen.SigGenSetFreqLevel(freq, level));
    ASSERT_TRUE(gen.SigGenRfOn());
    Sent();
  }
  // Edits a copy of the current definition, so earlier edits stay.
  void Modify(void (*change)(SigGenDef&)) {
    SigGenDef d = gen.SigGenGetDefinition();
    change(d);
    gen.SigGenSetDefinition(d);
  }
};

// --- definition file ---

TEST_F(SigGenTest, LoadsEveryLineAndSavesTheSameBytes) {
  // A second generator loads the file, so the fixture's definition plays no part in what is
  // compared.
  SigGen other{gpib, host};
  const std::string path = test::DataFile("siggen/full.sg");
  ASSERT_TRUE(other.LoadFile(path));
  EXPECT_EQ(other.SigGenGetDefinition(), FullDef());
  EXPECT_EQ(other.SigGenFileName(), path);
  // Eos 2 in the file gives "\r\n", and the save below reproduces full.sg exactly.
  EXPECT_EQ(other.Terminator(), "\r\n");

  test::TempDir dir;
  const std::string copy = dir.File("copy.sg");
  ASSERT_TRUE(other.SaveFile(copy));
  EXPECT_EQ(test::ReadFileBytes(copy), test::ReadFileBytes(path));
  EXPECT_EQ(other.SigGenFileName(), copy);
  EXPECT_TRUE(host.Messages().empty());
}

// A file with LF line ends and blanks around its numbers still loads; an empty RF-off line gives
// an empty RfOff, and Eos 1 gives "\r".
TEST_F(SigGenTest, ReadsLineFeedFilesWithBlanksAroundNumbers) {
  ASSERT_TRUE(gen.LoadFile(test::DataFile("siggen/no-rf-off.sg")));
  const SigGenDef d = gen.SigGenGetDefinition();
  EXPECT_EQ(d.Name, "Old generator, no RF off command");
  EXPECT_EQ(d.Address, 7);
  EXPECT_EQ(d.FreqSetPre, "F");
  EXPECT_EQ(d.LevelSetSuf, "DM");
  EXPECT_EQ(d.RfOff, "");
  EXPECT_EQ(d.MaxLevel, 10.0F);
  EXPECT_EQ(d.MinLevel, -120.5F);
  EXPECT_EQ(d.MaxFreq, 520.0);
  EXPECT_EQ(d.MinFreq, 0.01);
  EXPECT_EQ(d.Eos, 1);
  EXPECT_EQ(gen.Terminator(), "\r");
  EXPECT_FALSE(gen.SigGenAmCapable());
}

TEST_F(SigGenTest, WritesNumbersInDefinitionStyle) {
  SigGenDef d = FullDef();
  d.Address = 0;
  d.MaxLevel = -0.5F;
  d.MinLevel = -120.25F;
  d.MaxFreq = 2500.125;
  d.MinFreq = 0.009;
  d.Eos = 0;
  d.AmCapable = 0;
  d.FmCapable = 0;
  d.PulseCapable = 1;
  gen.SigGenSetDefinition(d);
  test::TempDir dir;
  ASSERT_TRUE(gen.SaveFile(dir.File("n.sg")));
  const Lines lines = SplitLines(test::ReadFileBytes(dir.File("n.sg")));
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines[1], " 0 ");
  EXPECT_EQ(Lines(lines.begin() + 25, lines.end()),
            (Lines{"-.5 ", "-120.25 ", " 2500.125 ", " .009 ", " 0 ", " 0 ", " 0 ", " 1 "}));
}

// Describes one spoiled copy of full.sg together with the error number and text the box must show.
struct BadFile {
  const char* name;
  int linesKept;     // lines of full.sg kept
  int replacedLine;  // 1-based line replaced by `replacement`, 0 for none
  const char* replacement;
  const char* errorLines;  // number and description as the box shows them
};

class SigGenBadFileTest : public SigGenTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(SigGenBadFileTest, IsRefusedWithTheFileErrorBoxLeavingThePreviousDefinition) {
  const BadFile& c = GetParam();
  // The bad file is full.sg cut to linesKept lines, with at most one line replaced, and rewritten
  // with CRLF line ends.
  Lines lines = SplitLines(test::ReadFileBytes(test::DataFile("siggen/full.sg")));
  lines.resize(static_cast<std::size_t>(c.linesKept));
  if (c.replacedLine > 0) lines[static_cast<std::size_t>(c.replacedLine - 1)] = c.replacement;
  test::TempDir dir;
  const std::string path = dir.File("bad.sg");
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  test::WriteFileBytes(path, bytes);

  // Loading no-rf-off.sg first gives a known earlier state whose "\r" terminator differs from the
  // "\r\n" of full.sg, so taking any part of the bad file would show.
  const std::string previous = test::DataFile("siggen/no-rf-off.sg");
  ASSERT_TRUE(gen.LoadFile(previous));
  const SigGenDef before = gen.SigGenGetDefinition();
  EXPECT_FALSE(gen.LoadFile(path));
  ASSERT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(host.Messages()[0].text,
            std::string("Error # ") + c.errorLines + "\rSigGen.LoadFile\r" + path);
  EXPECT_EQ(host.Messages()[0].title, "Error");
  EXPECT_EQ(host.Messages()[0].icon, MsgIcon::Critical);
  // Nothing of the bad file is taken: the definition, its file and its terminator stay.
  EXPECT_EQ(gen.SigGenGetDefinition(), before);
  EXPECT_EQ(gen.SigGenFileName(), previous);
  EXPECT_EQ(gen.Terminator(), "\r");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SigGenBadFileTest,
    ::testing::Values(BadFile{"MissingLastLine", 32, 0, "", "62\rInput past end of file"},
                      BadFile{"EmptyFile", 0, 0, "", "62\rInput past end of file"},
                      BadFile{"FrequencyWithUnit", 33, 28, "1 GHz", "13\rType mismatch"},
                      BadFile{"AddressTooLarge", 33, 2, "99999", "6\rOverflow"},
                      BadFile{"EmptyEos", 33, 30, "", "13\rType mismatch"}),
    [](const auto& info) { return std::string(info.param.name); });

// A half-written file could carry any maximum level: neither it nor binary garbage reaches the
// driver.
TEST_F(SigGenTest, HalfWrittenAndGarbageFilesLeaveTheLoadedDefinition) {
  const std::string good = test::DataFile("siggen/full.sg");
  const std::pair<const char*, const char*> cases[] = {
      {"siggen/five-lines.sg", "62\rInput past end of file"},
      {"siggen/garbage.sg", "13\rType mismatch"},
  };
  for (const auto& [file, error] : cases) {
    SCOPED_TRACE(file);
    // full.sg is reloaded before each case, so both the definition and the file name to compare
    // against are those of full.sg.
    ASSERT_TRUE(gen.LoadFile(good));
    host.ClearMessages();
    const std::string bad = test::DataFile(file);
    EXPECT_FALSE(gen.LoadFile(bad));
    EXPECT_EQ(host.MessageTexts(),
              Lines{std::string("Error # ") + error + "\rSigGen.LoadFile\r" + bad});
    EXPECT_EQ(gen.SigGenGetDefinition(), FullDef());
    EXPECT_EQ(gen.SigGenFileName(), good);
  }
}

TEST_F(SigGenTest, MissingFileAndFailedSaveAreReported) {
  test::TempDir dir;
  const std::string missing = dir.File("none.sg");
  EXPECT_FALSE(gen.LoadFile(missing));
  const std::string unwritable = dir.File("no-such-folder/x.sg");
  EXPECT_FALSE(gen.SaveFile(unwritable));
  EXPECT_EQ(host.MessageTexts(),
            (Lines{"Error # 53\rFile not found\rSigGen.LoadFile\r" + missing,
                   "Error # 76\rPath not found\rSigGen.SaveFile\r" + unwritable}));
  // The failed load and the failed save leave the name empty, and both are reported in the same
  // box layout.
  EXPECT_EQ(gen.SigGenFileName(), "");  // neither the failed load nor the failed save names a file
}

// --- command texts ---

TEST_F(SigGenTest, NumbersAreSentInTheirPatternsBetweenPrefixAndSuffix) {
  OnAt(150, -10);
  struct Case {
    double freq;
    float level;
    Lines bytes;
  };
  // Frequencies go out with up to six decimals and at least one: 0.1500004 becomes 0.15,
  // 999.9999995 becomes 1000.0, and 123.4567891 becomes 123.456789. 150.0000004 prints like 150
  // but is still sent, because values are compared, not texts. Levels get one decimal and are
  // rounded from the typed value: 1.15F is stored just below 1.15 yet becomes 1.2, and -9.95F
  // becomes -10.0.
  const Case cases[] = {
      {150.0000004, -10, {"FREQ 150.0 MHZ\r\n"}},  // the same text is still a new frequency
      {0.1500004, -10, {"FREQ 0.15 MHZ\r\n"}},
      {999.9999995, -10, {"FREQ 1000.0 MHZ\r\n"}},
      {123.4567891, -10, {"FREQ 123.456789 MHZ\r\n"}},
      {123.4567891, -9.95F, {"POW -10.0 DBM\r\n"}},  // rounded from the value as typed
      {123.4567891, 1.15F, {"POW 1.2 DBM\r\n"}},
      {123.4567891, 13.5F, {"POW 13.5 DBM\r\n"}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(gen.SigGenSetFreqLevel(c.freq, c.level));
    EXPECT_EQ(Sent(), c.bytes) << c.freq << " MHz " << c.level << " dBm";
  }
}

TEST_F(SigGenTest, BlanksStayWhenPrefixOrSuffixIsEmptyAndTheTerminatorFollowsEos) {
  struct Case {
    int eos;
    const char* pre;
    const char* suf;
    const char* bytes;
  };
  // Eos 0 adds no terminator, 1 adds "\r" and 2 adds "\r\n". The blank between prefix, number and
  // suffix stays when either side is empty. Code 7 keeps "\r\n", left by the case before it.
  const Case cases[] = {
      {0, "FR", "", "FR 80.0 "},
      {1, "", "MZ", " 80.0 MZ\r"},
      {2, "", "Z", " 80.0 Z\r\n"},
      {7, "FR", "MZ", "FR 80.0 MZ\r\n"},  // an unknown code keeps the previous terminator
  };
  for (const Case& c : cases) {
    SigGenDef d = FullDef();
    d.Eos = c.eos;
    d.FreqSetPre = c.pre;
    d.FreqSetSuf = c.suf;
    gen.SigGenSetDefinition(d);
    // Each case starts from RF on at 100 MHz; only the frequency changes to 80, so one write is
    // expected, and RF off afterwards lets the next OnAt send again.
    OnAt(100, -20);
    ASSERT_TRUE(gen.SigGenSetFreqLevel(80, -20));
    EXPECT_EQ(Sent(), Lines{c.bytes}) << c.eos;
    ASSERT_TRUE(gen.SigGenRfOff());
  }
  // FM commands go out even with neither prefix nor suffix.
  Modify([](SigGenDef& d) { d.FmModFreqPre = d.FmModFreqSuf = ""; });
  Sent();
  EXPECT_TRUE(gen.SigGenSetFm(1, 10));
  // An FM frequency with neither prefix nor suffix still goes out as a bare number; AM in the same
  // state sends nothing for the frequency, as the modulation test shows.
  EXPECT_EQ(Sent(), (Lines{" 1.0 \r\n", "FM:DEV 10.0 KHZ\r\n"}));
}

// --- frequency, level and RF ---

TEST_F(SigGenTest, OnlyWhatChangedIsSentAndTheLevelNeverOvershoots) {
  OnAt(100, -20);
  struct Step {
    double freq;
    float level;
    Lines bytes;
  };
  // Unchanged values are not sent. When the level falls it goes out before the frequency, and when
  // it rises it goes out after. From 300 MHz at -10 to 150 at -30 the level falls, so POW comes
  // first; from there to 250 at -5 it rises, so FREQ comes first.
  const Step steps[] = {
      {100, -20, {}},
      {100, -10, {"POW -10.0 DBM\r\n"}},
      {200, -10, {"FREQ 200.0 MHZ\r\n"}},
      {300, -10, {"FREQ 300.0 MHZ\r\n"}},
      {150, -30, {"POW -30.0 DBM\r\n", "FREQ 150.0 MHZ\r\n"}},  // falls: level first
      {250, -5, {"FREQ 250.0 MHZ\r\n", "POW -5.0 DBM\r\n"}},    // rises: level last
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(gen.SigGenSetFreqLevel(s.freq, s.level));
    EXPECT_EQ(Sent(), s.bytes) << s.freq << " MHz " << s.level << " dBm";
    EXPECT_EQ(gen.LastFreq(), s.freq);
    EXPECT_EQ(gen.LastLevel(), s.level);
  }
  EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SigGenTest, WhileRfIsOffRequestsAreOnlyRecordedAndRfOnSendsTheLastFirst) {
  // While RF is off requests are only recorded; each replaces the last, so RF on sends 90 and -30,
  // then the RF-on command.
  EXPECT_TRUE(gen.SigGenSetFreqLevel(80, -40));
  EXPECT_TRUE(gen.SigGenSetFreqLevel(90, -30));
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(gen.ReqFreq(), 90);
  EXPECT_EQ(gen.ReqLevel(), -30);

  EXPECT_TRUE(gen.SigGenRfOn());
  EXPECT_TRUE(gen.RfIsOn());
  EXPECT_EQ(Sent(), (Lines{"FREQ 90.0 MHZ\r\n", "POW -30.0 DBM\r\n", "OUTP ON\r\n"}));
  // When RF is already on, a second RF on only repeats its command.
  EXPECT_TRUE(gen.SigGenRfOn());  // already on: only the RF-on command again
  EXPECT_EQ(Sent(), Lines{"OUTP ON\r\n"});
  EXPECT_TRUE(gen.SigGenRfOff());
  EXPECT_FALSE(gen.RfIsOn());
  EXPECT_EQ(Sent(), Lines{"OUTP OFF\r\n"});
}

TEST_F(SigGenTest, RequestsOutsideTheLimitsSwitchRfOffAndAreRefused) {
  struct Case {
    double freq;
    float level;
    const char* message;
  };
  // Limits are inclusive. The level is checked first, so 0.149 MHz with 99 dBm reports the level.
  // Each refusal switches RF off and leaves the request at 100.
  const Case cases[] = {
      {100, 13.6F, "Level requested outside of range of instrument"},
      {100, -110.1F, "Level requested outside of range of instrument"},
      {1000.000001, 0, "Frequency requested outside of range of instrument"},
      {0.149, 0, "Frequency requested outside of range of instrument"},
      {0.149, 99, "Level requested outside of range of instrument"},  // level is checked first
  };
  for (const Case& c : cases) {
    OnAt(100, -20);
    host.ClearMessages();
    EXPECT_FALSE(gen.SigGenSetFreqLevel(c.freq, c.level));
    EXPECT_EQ(Sent(), Lines{"OUTP OFF\r\n"});
    EXPECT_FALSE(gen.RfIsOn());
    EXPECT_EQ(host.MessageTexts(), Lines{c.message});
    EXPECT_EQ(gen.ReqFreq(), 100);  // the refused request is not recorded
  }
  // The limits themselves are inside.
  host.ClearMessages();
  EXPECT_TRUE(gen.SigGenSetFreqLevel(0.15, 13.5F));
  EXPECT_TRUE(gen.SigGenSetFreqLevel(1000, -110));
  EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SigGenTest, MissingFrequencyOrLevelCommandRefusesSilently) {
  // An empty level command or an empty frequency command refuses the request with no write and no
  // message box.
  Modify([](SigGenDef& d) { d.LevelSetPre = d.LevelSetSuf = ""; });
  EXPECT_FALSE(gen.SigGenSetFreqLevel(100, -20));
  Modify([](SigGenDef& d) {
    d = FullDef();
    d.FreqSetPre = d.FreqSetSuf = "";
  });
  EXPECT_FALSE(gen.SigGenSetFreqLevel(100, -20));
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SigGenTest, AFailedWriteStopsTheCommandsAndTheNextRequestSendsBoth) {
  OnAt(100, -20);
  FailWriteAfter(0);
  // Going from -20 to -30 the level falls, so POW goes first; it fails and nothing more is sent.
  // Both last values become unknown (0 and kNoLevel).
  EXPECT_FALSE(gen.SigGenSetFreqLevel(150, -30));  // level falls: level first, and it fails
  EXPECT_EQ(Sent(), Lines{"POW -30.0 DBM\r\n"});
  EXPECT_EQ(host.MessageTexts(),
            Lines{std::string("Error in writing command to Signal Generator. ") +
                  kTimedOutCompleteStatus});
  EXPECT_EQ(gen.LastFreq(), 0);
  EXPECT_EQ(gen.LastLevel(), SigGen::kNoLevel);

  // With the last values unknown, the next request sends both, frequency first.
  EXPECT_TRUE(gen.SigGenSetFreqLevel(150, -30));
  EXPECT_EQ(Sent(), (Lines{"FREQ 150.0 MHZ\r\n", "POW -30.0 DBM\r\n"}));
}

TEST_F(SigGenTest, RfOnWhoseRequestFailsDoesNotCountAsOn) {
  ASSERT_TRUE(gen.SigGenSetFreqLevel(100, -20));
  FailWriteAfter(0);
  // The frequency write of the pending request fails, so the level and the RF-on command are never
  // sent and RF does not count as on.
  EXPECT_FALSE(gen.SigGenRfOn());
  EXPECT_EQ(Sent(), Lines{"FREQ 100.0 MHZ\r\n"});
  EXPECT_FALSE(gen.RfIsOn());
  EXPECT_EQ(host.Messages().size(), 1u);
  // A second attempt sends the whole request before the RF-on command.
  EXPECT_TRUE(gen.SigGenRfOn());
  EXPECT_EQ(Sent(), (Lines{"FREQ 100.0 MHZ\r\n", "POW -20.0 DBM\r\n", "OUTP ON\r\n"}));
}

TEST_F(SigGenTest, FailedRfCommandsAreReported) {
  ASSERT_TRUE(gen.SigGenSetFreqLevel(100, -20));
  // The frequency and level writes succeed and the RF-on command times out; the call fails, but RF
  // counts as on.
  FailWriteAfter(2);
  EXPECT_FALSE(gen.SigGenRfOn());
  EXPECT_TRUE(gen.RfIsOn());
  FailWriteAfter(0);
  // A failed RF off still leaves RF counted as off.
  EXPECT_FALSE(gen.SigGenRfOff());
  EXPECT_FALSE(gen.RfIsOn());
  EXPECT_EQ(host.MessageTexts(),
            (Lines{std::string("Error setting SigGen RF on. ") + kTimedOutCompleteStatus,
                   std::string("Error setting SigGen RF off. ") + kTimedOutCompleteStatus}));
}

// --- RF off without an RF-off command ---

class SigGenNoRfOffTest : public SigGenTest {
 protected:
  // Replaces the fixture's setup with FullDef minus its RF-off command, so RF off has to be done
  // through the level.
  void SetUp() override {
    SigGenDef d = FullDef();
    d.RfOff = "";
    gen.SigGenSetDefinition(d);
  }
};

TEST_F(SigGenNoRfOffTest, RfOffLowersToTheMinimumLevelAndRfOnRestoresTheRequest) {
  OnAt(100, -20);
  EXPECT_TRUE(gen.SigGenRfOff());
  // With no RF-off command, RF off writes the minimum level of -110.
  EXPECT_EQ(Sent(), Lines{"POW -110.0 DBM\r\n"});
  EXPECT_FALSE(gen.RfIsOn());

  // A second RF off sends nothing more and leaves the pending request alone.
  EXPECT_TRUE(gen.SigGenRfOff());
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(gen.ReqFreq(), 100);
  EXPECT_EQ(gen.ReqLevel(), -20);

  EXPECT_TRUE(gen.SigGenRfOn());
  // RF on restores the recorded -20. The frequency is still 100, so only the level and the RF-on
  // command go out.
  EXPECT_EQ(Sent(), (Lines{"POW -20.0 DBM\r\n", "OUTP ON\r\n"}));
  EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SigGenNoRfOffTest, NothingIsLoweredBeforeAnythingWasSent) {
  EXPECT_TRUE(gen.SigGenRfOff());
  EXPECT_TRUE(gen.SigGenInit(100, -20));
  const Lines sent = Sent();
  // Init sends the init string and modulation off but no RF-off write. Nothing had been sent
  // before, so neither RF off lowers anything.
  EXPECT_EQ(sent, (Lines{"*RST;*CLS\r\n", "MOD:OFF\r\n"}));
  EXPECT_TRUE(gen.SigGenRfOff());
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(host.Messages().empty());
}

// A definition changed while RF was on can refuse the frequency the generator is at; the
// refusal switches RF off, which must lower the level once, without looping, and never raise
// the output.
TEST_F(SigGenNoRfOffTest, RefusalAfterTheLimitsChangedLowersOnceWithoutRaising) {
  struct Case {
    const char* name;
    void (*change)(SigGenDef&);
    double freq;
    float level;
    Lines bytes;
    const char* message;
  };
  // Lowering goes to the smaller of the two level limits, and only when that is below the current
  // -20 output: -110 and -60 are sent, but with limits 10 and 0 nothing is written, because either
  // would raise the output.
  const Case cases[] = {
      {"lower maximum frequency", [](SigGenDef& d) { d.MaxFreq = 50; }, 100, -20,
       Lines{"POW -110.0 DBM\r\n"}, "Frequency requested outside of range of instrument"},
      {"minimum level above maximum, both below the output",
       [](SigGenDef& d) {
         d.MinLevel = -40;
         d.MaxLevel = -60;
       },
       100, -20, Lines{"POW -60.0 DBM\r\n"}, "Level requested outside of range of instrument"},
      {"minimum level above maximum, both above the output",
       [](SigGenDef& d) {
         d.MinLevel = 10;
         d.MaxLevel = 0;
       },
       100, -20, Lines{}, "Level requested outside of range of instrument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Calling SetUp again restores the definition without an RF-off command before each case.
    SetUp();
    OnAt(100, -20);
    host.ClearMessages();
    Modify(c.change);
    EXPECT_FALSE(gen.SigGenSetFreqLevel(c.freq, c.level));
    EXPECT_EQ(Sent(), c.bytes);
    EXPECT_FALSE(gen.RfIsOn());
    EXPECT_EQ(host.MessageTexts(), Lines{c.message});
  }
}

TEST_F(SigGenNoRfOffTest, AFailedLoweringIsReportedAsAFailure) {
  OnAt(100, -20);
  FailWriteAfter(0);
  // The lowering write fails; RF is still counted as off, and the call reports the failure.
  EXPECT_FALSE(gen.SigGenRfOff());
  EXPECT_FALSE(gen.RfIsOn());
  EXPECT_EQ(host.MessageTexts(),
            Lines{std::string("Error in writing command to Signal Generator. ") +
                  kTimedOutCompleteStatus});
}

// After a failed write the generator may still be at its old level: RF off must bring it down
// all the same, once, and the next request sends frequency and level again.
TEST_F(SigGenNoRfOffTest, AfterAFailedWriteRfOffStillLowersTheOutput) {
  OnAt(100, -20);
  FailWriteAfter(0);
  // The failed -10 write leaves the output unknown, possibly still at -20, so the RF off that
  // follows lowers to -110 all the same.
  EXPECT_FALSE(gen.SigGenSetFreqLevel(100, -10));
  Sent();
  host.ClearMessages();

  EXPECT_TRUE(gen.SigGenRfOff());
  EXPECT_EQ(Sent(), Lines{"POW -110.0 DBM\r\n"});
  EXPECT_TRUE(gen.SigGenRfOff());
  EXPECT_TRUE(Sent().empty());

  EXPECT_TRUE(gen.SigGenRfOn());
  // RF on sends both frequency and level, because the failure made both unknown.
  EXPECT_EQ(Sent(), (Lines{"FREQ 100.0 MHZ\r\n", "POW -10.0 DBM\r\n", "OUTP ON\r\n"}));
  EXPECT_TRUE(host.Messages().empty());
}

// A level write that succeeds after a failed one makes the output known again: RF off then has
// nothing to lower, so a failure scripted for the next write lands on the caller's own write.
TEST_F(SigGenNoRfOffTest, ALevelWrittenAfterAFailureIsKnownAgain) {
  OnAt(100, -20);
  FailWriteAfter(0);
  EXPECT_FALSE(gen.SigGenSetFreqLevel(100, -10));
  EXPECT_TRUE(gen.SigGenSetFreqLevel(100, -110));
  // The failed write is followed by a full resend, frequency first, and -110 is now the known
  // output.
  EXPECT_EQ(Sent(), (Lines{"POW -10.0 DBM\r\n", "FREQ 100.0 MHZ\r\n", "POW -110.0 DBM\r\n"}));
  host.ClearMessages();

  FailWriteAfter(0);
  // The output already sits at the -110 minimum, so RF off writes nothing and the queued failure
  // stays unused. While RF is off the -50 request is only recorded, so the RF-on's level write is
  // the one that fails.
  EXPECT_TRUE(gen.SigGenRfOff());
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(host.Messages().empty());
  EXPECT_TRUE(gen.SigGenSetFreqLevel(100, -50));
  EXPECT_FALSE(gen.SigGenRfOn());
  EXPECT_EQ(Sent(), Lines{"POW -50.0 DBM\r\n"});
  EXPECT_EQ(host.MessageTexts(),
            Lines{std::string("Error in writing command to Signal Generator. ") +
                  kTimedOutCompleteStatus});
}

// --- the level never says more than the maximum ---

TEST_F(SigGenTest, TheLevelTextNeverRoundsAboveTheMaximum) {
  struct Case {
    float max;
    float level;
    const char* bytes;
  };
  // When one-decimal rounding would exceed the maximum, the text is taken one step lower: with a
  // maximum of 12.45, 12.45 goes out as 12.4, and with -3.04 it goes out as -3.1. -3.05 rounds
  // away from zero to -3.1, which stays below its maximum.
  const Case cases[] = {
      {12.45F, 12.45F, "POW 12.4 DBM\r\n"},  // 12.5 would be above the maximum
      {12.45F, 12.44F, "POW 12.4 DBM\r\n"},  // rounds down anyway
      {12.5F, 12.45F, "POW 12.5 DBM\r\n"},   // 12.5 is allowed
      {-3.04F, -3.04F, "POW -3.1 DBM\r\n"},  // -3.0 would be above -3.04
      {-3.05F, -3.05F, "POW -3.1 DBM\r\n"},  // rounds away from zero, below the maximum
      {13.5F, 13.5F, "POW 13.5 DBM\r\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    // A high maximum lets OnAt reach -20 first; the case's maximum is then installed and only the
    // level write is compared.
    Modify([](SigGenDef& d) { d.MaxLevel = 100; });
    OnAt(100, -20);
    SigGenDef d = gen.SigGenGetDefinition();
    d.MaxLevel = c.max;
    gen.SigGenSetDefinition(d);
    EXPECT_TRUE(gen.SigGenSetFreqLevel(100, c.level));
    EXPECT_EQ(Sent(), Lines{c.bytes}) << "maximum " << c.max << ", level " << c.level;
  }
  EXPECT_TRUE(host.Messages().empty());
}

// --- initialisation and shutdown ---

TEST_F(SigGenTest, InitOpensTheDeviceAndSendsBothOffCommands) {
  const auto start = clock.TickMs();
  ASSERT_TRUE(gen.SigGenInit(80, -55));
  // Init takes at least 2000 ms of the clock, looks for listeners among {0, 19} and sets remote
  // before the three writes.
  EXPECT_GE(clock.TickMs() - start, 2000);
  EXPECT_EQ(bus.Ops(), (Lines{"FindLstn", "SetRWLS", "Send", "Send", "Send"}));
  EXPECT_EQ(bus.calls[0].list, (std::vector<bus::Address>{0, 19, bus::kNoAddr}));
  EXPECT_EQ(Sent(), (Lines{"*RST;*CLS\r\n", "MOD:OFF\r\n", "OUTP OFF\r\n"}));
  EXPECT_FALSE(gen.RfIsOn());
  EXPECT_FALSE(gen.ModIsOn());
  EXPECT_EQ(gen.ReqFreq(), 80);
  EXPECT_EQ(gen.ReqLevel(), -55);
  // Init records the request without sending it; the last frequency and level stay unknown.
  EXPECT_EQ(gen.LastFreq(), 0);
  EXPECT_EQ(gen.LastLevel(), SigGen::kNoLevel);
}

TEST_F(SigGenTest, InitWithFrequencyZeroTakesTheMinimaAndAnEmptyInitSendsTheTerminator) {
  Modify([](SigGenDef& d) { d.InitString = ""; });
  // A frequency of 0 takes the definition's minima instead, 0.15 MHz and -110 dBm, even though 5
  // was asked for. An empty init string still sends the bare terminator.
  ASSERT_TRUE(gen.SigGenInit(0, 5));
  EXPECT_EQ(gen.ReqFreq(), 0.15);
  EXPECT_EQ(gen.ReqLevel(), -110);
  EXPECT_EQ(Sent(), (Lines{"\r\n", "MOD:OFF\r\n", "OUTP OFF\r\n"}));
}

TEST_F(SigGenTest, InitFailsOnARefusedRequestOrAFailedOffCommand) {
  // 5000 lies above the 1000 limit, so init fails with the range message.
  EXPECT_FALSE(gen.SigGenInit(5000, -20));
  EXPECT_EQ(host.MessageTexts(), Lines{"Frequency requested outside of range of instrument"});
  host.ClearMessages();
  Sent();
  FailWriteAfter(1);  // the init string goes out, modulation off fails; RF off is still sent
  EXPECT_FALSE(gen.SigGenInit(80, -20));
  EXPECT_EQ(Sent(), (Lines{"*RST;*CLS\r\n", "MOD:OFF\r\n", "OUTP OFF\r\n"}));
  EXPECT_EQ(host.MessageTexts(),
            Lines{std::string("Error turning modulation off. ") + kTimedOutCompleteStatus});
}

TEST_F(SigGenTest, ShutdownLowersSwitchesOffAndGoesLocal) {
  OnAt(300, 0);
  EXPECT_TRUE(gen.SigGenShutdown());
  // Shutdown lowers to -110 first, then moves to the 0.15 minimum frequency, switches RF off and
  // returns the device to local.
  EXPECT_EQ(bus.Ops(), (Lines{"Send", "Send", "Send", "EnableLocal"}));
  EXPECT_EQ(bus.calls[3].list, (std::vector<bus::Address>{0, 19, bus::kNoAddr}));
  EXPECT_EQ(Sent(), (Lines{"POW -110.0 DBM\r\n", "FREQ 0.15 MHZ\r\n", "OUTP OFF\r\n"}));
  EXPECT_FALSE(gen.RfIsOn());
}

TEST_F(SigGenTest, ShutdownTriesEveryStepWhateverFails) {
  struct Case {
    const char* name;
    void (*arrange)(FakeBus&);
    Lines messages;
  };
  // Whichever step fails, the later steps still run; only that step's message appears. The local
  // failure's text joins the status with no separator.
  const Case cases[] = {
      {"lowering fails", [](FakeBus& b) { b.Queue("Send", kTimedOutComplete); },
       Lines{std::string("Error in writing command to Signal Generator. ") +
             kTimedOutCompleteStatus}},
      {"RF off fails",
       [](FakeBus& b) {
         b.Queue("Send", {bus::kCmpl, 0, 1});
         b.Queue("Send", {bus::kCmpl, 0, 1});
         b.Queue("Send", kTimedOutComplete);
       },
       Lines{std::string("Error setting SigGen RF off. ") + kTimedOutCompleteStatus}},
      {"local fails", [](FakeBus& b) { b.Queue("EnableLocal", kTimedOutComplete); },
       Lines{std::string("Error closing SigGen") + kTimedOutCompleteStatus}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnAt(300, 0);
    host.ClearMessages();
    c.arrange(bus);
    EXPECT_FALSE(gen.SigGenShutdown());
    EXPECT_EQ(bus.Ops().back(), "EnableLocal");
    const Lines sent = Sent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "OUTP OFF\r\n");
    EXPECT_FALSE(gen.RfIsOn());
    EXPECT_EQ(host.MessageTexts(), c.messages);
  }
}

// --- modulation ---

TEST_F(SigGenTest, AmWithDepthZeroForOffRestoresTheRememberedDepth) {
  // Depth-zero off writes the frequency and depth 0 rather than modulation off, so the modulation
  // still counts as on and the depth 80 is remembered. AM on then writes the frequency and 80
  // again, without the AM:STAT ON command.
  EXPECT_TRUE(gen.SigGenSetAm(1, 80, true));
  EXPECT_TRUE(gen.SigGenAmOn());
  EXPECT_EQ(Sent(), (Lines{"AM:INT:FREQ 1.0 KHZ\r\n", "AM:DEPT 80.0 PCT\r\n", "AM:STAT ON\r\n"}));
  EXPECT_EQ(gen.ModKind(), SigGenModKind::Am);

  EXPECT_TRUE(gen.SigGenModOff());
  EXPECT_EQ(Sent(), (Lines{"AM:INT:FREQ 1.0 KHZ\r\n", "AM:DEPT 0.0 PCT\r\n"}));
  EXPECT_TRUE(gen.ModIsOn());
  EXPECT_EQ(gen.AmDepth(), 80);

  EXPECT_TRUE(gen.SigGenAmOn());
  EXPECT_EQ(Sent(), (Lines{"AM:INT:FREQ 1.0 KHZ\r\n", "AM:DEPT 80.0 PCT\r\n"}));
}

TEST_F(SigGenTest, ModulationCommandsAndOffWithoutDepthZero) {
  // Modulation off with nothing on returns false and sends nothing.
  EXPECT_FALSE(gen.SigGenModOff());  // nothing is on: nothing to send
  EXPECT_TRUE(gen.SigGenSetAm(0.4F, 30.25F, false));
  EXPECT_TRUE(gen.SigGenAmOn());
  EXPECT_TRUE(gen.SigGenModOff());
  EXPECT_FALSE(gen.ModIsOn());
  EXPECT_TRUE(gen.SigGenSetFm(1.0005F, 10));
  EXPECT_TRUE(gen.SigGenFmOn());
  EXPECT_EQ(gen.ModKind(), SigGenModKind::Fm);
  Modify([](SigGenDef& d) {
    d.PulseCapable = 5;  // any non-zero value is capable
    d.AmModFreqPre = d.AmModFreqSuf = "";
  });
  EXPECT_TRUE(gen.SigGenSetPulse(1, 0.01F));
  EXPECT_TRUE(gen.SigGenPulseOn());
  EXPECT_EQ(gen.ModKind(), SigGenModKind::Pulse);
  EXPECT_TRUE(gen.SigGenModOff());
  EXPECT_TRUE(gen.SigGenSetAm(2, 50, false));  // no AM frequency command: depth only
  // 30.25 goes out as 30.3 and 1.0005 as 1.001. With no AM frequency command, setting AM sends the
  // depth alone.
  EXPECT_EQ(Sent(), (Lines{"AM:INT:FREQ 0.4 KHZ\r\n", "AM:DEPT 30.3 PCT\r\n", "AM:STAT ON\r\n",
                           "MOD:OFF\r\n", "FM:INT:FREQ 1.001 KHZ\r\n", "FM:DEV 10.0 KHZ\r\n",
                           "FM:STAT ON\r\n", "PULM:FREQ 1.0 KHZ\r\n", "PULM:WIDT 0.01 MS\r\n",
                           "PULM:STAT ON\r\n", "MOD:OFF\r\n", "AM:DEPT 50.0 PCT\r\n"}));
  EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SigGenTest, MissingCapabilityIsToldAndNothingIsSent) {
  Modify([](SigGenDef& d) { d.AmCapable = d.FmCapable = d.PulseCapable = 0; });
  EXPECT_FALSE(gen.SigGenSetAm(1, 80, false));
  EXPECT_FALSE(gen.SigGenAmOn());
  EXPECT_FALSE(gen.SigGenSetFm(1, 10));
  EXPECT_FALSE(gen.SigGenFmOn());
  EXPECT_FALSE(gen.SigGenSetPulse(1, 1));
  EXPECT_FALSE(gen.SigGenPulseOn());
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(gen.ModKind(), SigGenModKind::None);
  EXPECT_FALSE(gen.ModIsOn());
  const std::string am = "Signal Generator not capable of AM Modulation";
  const std::string fm = "Signal Generator not capable of FM Modulation";
  const std::string pulse = "Signal Generator not capable of Pulse Modulation";
  // Each of the six calls raises its own box, so each capability message appears twice.
  EXPECT_EQ(host.MessageTexts(), (Lines{am, am, fm, fm, pulse, pulse}));
}

TEST_F(SigGenTest, FailedModulationWritesAreReported) {
  Modify([](SigGenDef& d) { d.PulseCapable = 1; });
  struct Case {
    const char* message;
    bool (*act)(SigGen&);
    SigGenModKind kindAfter;
    bool modOnAfter;
  };
  // The rows run in order on one generator, so each row's expected state follows from those above
  // it. A failed AM set leaves the kind None, while failed FM and pulse sets still record their
  // kind. The message status is appended directly to each text.
  const Case cases[] = {
      {"Error setting AM modulation", [](SigGen& g) { return g.SigGenSetAm(1, 80, false); },
       SigGenModKind::None, false},
      {"Error setting FM modulation", [](SigGen& g) { return g.SigGenSetFm(1, 10); },
       SigGenModKind::Fm, false},
      {"Error setting Pulse modulation", [](SigGen& g) { return g.SigGenSetPulse(1, 1); },
       SigGenModKind::Pulse, false},
      {"Error setting AM Modulation on. ", [](SigGen& g) { return g.SigGenAmOn(); },
       SigGenModKind::Pulse, true},
      {"Error turning modulation off. ", [](SigGen& g) { return g.SigGenModOff(); },
       SigGenModKind::Pulse, false},
      {"Error setting FM Modulation on. ", [](SigGen& g) { return g.SigGenFmOn(); },
       SigGenModKind::Pulse, true},
      {"Error setting Pulse Modulation on.", [](SigGen& g) { return g.SigGenPulseOn(); },
       SigGenModKind::Pulse, true},
  };
  for (const Case& c : cases) {
    host.ClearMessages();
    bus.Queue("Send", kTimedOutComplete);
    EXPECT_FALSE(c.act(gen)) << c.message;
    EXPECT_EQ(host.MessageTexts(), Lines{std::string(c.message) + kTimedOutCompleteStatus});
    EXPECT_EQ(gen.ModKind(), c.kindAfter) << c.message;
    EXPECT_EQ(gen.ModIsOn(), c.modOnAfter) << c.message;
  }
}

// --- levelling step ---

TEST(SigGenLevelStep, FollowsTheLevellingRule) {
  struct Case {
    float measured;
    float target;
    float tolerance;
    float step;
  };
  // A gap of 20 (0 to 20) and a gap of 15 (-3 to 12) both give a step of 10.
  const Case cases[] = {
      {10, 12, 0.5F, 1.6666666F},
      {11.9F, 12, 0.1F, 0.1F},
      {0, 20, 0.5F, 10},
      {12.3F, 12, 0.5F, -0.05F},
      {12, 12, 0.5F, 0.25F},
      {11.5F, 12, 0.1F, 0.4F},
      {-3, 12, 0, 10},
      {1.5F, 12, 0.5F, 7.3333335F},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(SigGen::LevelStep(c.measured, c.target, c.tolerance), c.step, 1e-5)
        << c.measured << " " << c.target << " " << c.tolerance;
  }
}

// --- printout ---

TEST_F(SigGenTest, PrintsTheDefinitionLabelByLabel) {
  // A 121-character init string prints as 60, 60 and 1 characters under a 17-blank pad; the
  // 100-inch page keeps everything on one page.
  SigGenDef d = FullDef();
  d.InitString = std::string(60, 'a') + std::string(60, 'b') + "c";
  d.MaxFreq = 1000.5;
  gen.SigGenSetDefinition(d);
  RecordingPrinter printer(100 * kTwipsPerInch);
  ASSERT_TRUE(gen.PrintSetup(printer));
  EXPECT_EQ(printer.FontName(), "Courier New");
  EXPECT_EQ(printer.FontSize(), 10);
  EXPECT_TRUE(printer.Ended());
  ASSERT_EQ(printer.Pages().size(), 1u);
  const std::string pad(17, ' ');
  const Lines expected{
      "",
      "",
      "",
      "",
      "",
      "",
      "Instrument Name: Test generator 3000",
      "        Address: 19",
      "",
      "",
      "    Init String: " + std::string(60, 'a'),
      pad + std::string(60, 'b'),
      pad + "c",
      "",
      "Freq Set Prefix: FREQ",
      "         Suffix: MHZ",
      "",
      " Lev Set Prefix: POW",
      pad + "DBM",
      "",
      " Modulation Off: MOD:OFF",
      "",
      "         RF Off: OUTP OFF",
      "         Rf On : OUTP ON",
      "",
      "     AM Capable: 1",
      " AM Freq Prefix: AM:INT:FREQ",
      "         Suffix: KHZ",
      "",
      "AM Depth Prefix: AM:DEPT",
      "         Suffix: PCT",
      "",
      "      AM Mod On: AM:STAT ON",
      "",
      "     FM Capable: 1",
      " FM Freq Prefix: FM:INT:FREQ",
      "         Suffix: KHZ",
      "",
      "  FM Dev Prefix: FM:DEV",
      "         Suffix: KHZ",
      "",
      "      FM Mod On: FM:STAT ON",
      "",
      "  Pulse Capable: 0",
      " Pulse Freq Pre: PULM:FREQ",
      "            Suf: KHZ",
      "",
      "Pulse Width Pre: PULM:WIDT",
      "            Suf: MS",
      "",
      "   Pulse Mod On: PULM:STAT ON",
      "",
      "  Maximum Level: 13.5",
      "  Minimum Level: -110",
      "",
      "   Maximum Freq: 1000.5",
      "   Minimum Freq: 0.15",
      "",
      "  End of String: 2  (0 = none, 1 = cr, 2 = cr/lf)",
  };
  EXPECT_EQ(printer.Pages()[0], expected);
}

TEST_F(SigGenTest, ALongPrintoutContinuesOnANewPageAndPrinterErrorsAreReported) {
  // At 240 per line, the first page holds exactly 40 lines and the rest goes to a second page.
  RecordingPrinter printer(40 * 240);  // room for 40 lines
  ASSERT_TRUE(gen.PrintSetup(printer));
  ASSERT_EQ(printer.Pages().size(), 2u);
  EXPECT_EQ(printer.Pages()[0].size(), 40u);
  EXPECT_EQ(printer.Pages()[1].back(), "  End of String: 2  (0 = none, 1 = cr, 2 = cr/lf)");

  test::FailingPrinter failing("");
  // No file has been loaded or saved here, so the printer error box ends at the procedure name.
  EXPECT_FALSE(gen.PrintSetup(failing));
  EXPECT_EQ(host.MessageTexts(), Lines{"Error # 482\rPrinter error\rSigGen.PrintSetup"});
}

}  // namespace
}  // namespace brimtal
