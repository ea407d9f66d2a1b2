// The calibration set-up file: byte-exact writing of 32 lines, reading 23, the error boxes,
// and that neither a failed load nor a failed save loses what was there.
#include <gtest/gtest.h>

#include <filesystem>

#include "calibration/CalSetup.h"
#include "equipment/ReadFreq.h"
#include "shell/ScriptedHost.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

using test::ExampleFile;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Every line ends in CR LF, the last one included, as SaveDef writes them.
std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The IEC 61000-4-6 calibration of a 150 ohm CDN that the example calibration was made with.
CalSetupRecord ExampleSetup() {
  // The fields left unset here keep their defaults, and the example file must read back to exactly
  // this record.
  CalSetupRecord setup;
  setup.StartFreq = 0.15;
  setup.StopFreq = 80;
  setup.StepType = kStepLog;
  setup.LogStepPct = 1;
  setup.LimitType = kLimitFlat;
  setup.CalLevel = 10;
  setup.MaxLevel = 0;
  setup.MaxStep = 3;
  setup.InitLevel = -40;
  setup.RecordFwdPwr = 1;
  setup.RecordRevPwr = 1;
  setup.FinalDwell = 0.5;
  setup.CouplingMethod = 0;
  setup.SetupDescription = "IEC 61000-4-6 level 3, 150 ohm CDN";
  setup.AmpUsed = "Simulated amplifier pair, 50 dB";
  setup.DeviceDescription = "150 ohm CDN in its calibration fixture";
  return setup;
}

// Every field away from its default, so that a field written to or read from the wrong line
// shows.
CalSetupRecord EveryFieldSet() {
  CalSetupRecord r;
  r.StartFreq = 0.15;
  r.StopFreq = 230.5;
  r.StepType = kStepListFile;
  r.LinStepMHz = 0.05;
  r.LogStepPct = 1.5;
  r.ListFile = "/lab/lists/iec 61000-4-6.lst";
  r.LimitType = kLimitLevelFile;
  r.CalLevel = 3;
  r.LevelFile = "/lab/cal/sloped.lev";
  r.MaxLevel = -10;
  r.MaxStep = 2.5f;
  r.InitLevel = -45.25f;
  r.RecordFwdPwr = 1;
  r.RecordRevPwr = 0;
  r.LimitFwdPwr = 1;
  r.FwdPwrLimit = 0.75f;
  r.ReservedDouble = 12345.678;
  // Written in exponent form, " 1E-05 ".
  r.FinalDwell = 1e-5;
  // Leading and trailing blanks of a text are kept on both write and read.
  r.DeviceDescription = "  EM clamp, fixture 2 ";
  r.AmpUsed = "AR 75A250";
  r.CouplingMethod = kCouplingUserDefined;
  r.SetupDescription = "Level 2, \"sloped\"";
  r.UserCouplingDb = 9.5f;
  return r;
}

const std::vector<std::string> kEveryFieldLines = {" .15 ",
                                                   " 230.5 ",
                                                   " 2 ",
                                                   " .05 ",
                                                   " 1.5 ",
                                                   "/lab/lists/iec 61000-4-6.lst",
                                                   " 1 ",
                                                   " 3 ",
                                                   "/lab/cal/sloped.lev",
                                                   "-10 ",
                                                   " 2.5 ",
                                                   "-45.25 ",
                                                   " 1 ",
                                                   " 0 ",
                                                   " 1 ",
                                                   " .75 ",
                                                   " 12345.678 ",
                                                   " 1E-05 ",
                                                   "  EM clamp, fixture 2 ",
                                                   "AR 75A250",
                                                   " 3 ",
                                                   "Level 2, \"sloped\"",
                                                   " 9.5 ",
                                                   "",
                                                   "",
                                                   "",
                                                   "",
                                                   "",
                                                   "",
                                                   "",
                                                   "",
                                                   ""};

// The set-up raises its error boxes through the scripted host; every file goes in a temporary
// directory.
struct CalSetupFixture : ::testing::Test {
  ScriptedHost host;
  CalSetup setup{host};
  TempDir dir;
};

// SaveDef and LoadDef return 1 on success and 0 on failure.
TEST_F(CalSetupFixture, SaveWritesThirtyTwoLinesThatReadBackToTheSameRecord) {
  setup.SetRecord(EveryFieldSet());
  ASSERT_EQ(setup.SaveDef(dir.File("x.csu")), 1);
  EXPECT_EQ(ReadFileBytes(dir.File("x.csu")), Lines(kEveryFieldLines));

  CalSetup reread(host);
  ASSERT_EQ(reread.LoadDef(dir.File("x.csu")), 1);
  EXPECT_EQ(reread.Record(), EveryFieldSet());
  ASSERT_EQ(reread.SaveDef(dir.File("y.csu")), 1);
  // A reread and resaved record is byte-identical to the first save.
  EXPECT_EQ(ReadFileBytes(dir.File("y.csu")), ReadFileBytes(dir.File("x.csu")));
  EXPECT_TRUE(host.Messages().empty());
}

TEST_F(CalSetupFixture, TheAccessorsReachTheirOwnFields) {
  setup.SetStartFreq(1);
  setup.SetStopFreq(2);
  setup.SetStepType(1);
  setup.SetLinStepMHz(3);
  setup.SetLogStepPct(4);
  setup.SetListFile("a.lst");
  setup.SetLimitType(1);
  setup.SetCalLevel(5);
  setup.SetLevelFile("b.lev");
  setup.SetMaxLevel(6);
  setup.SetMaxStep(7);
  setup.SetInitLevel(8);
  setup.SetRecordFwdPwr(1);
  setup.SetRecordRevPwr(1);
  setup.SetLimitFwdPwr(1);
  setup.SetFwdPwrLimit(9);
  setup.SetFinalDwell(10);
  setup.SetDeviceDescription("d");
  setup.SetAmpUsed("a");
  setup.SetCouplingMethod(2);
  setup.SetSetupDescription("s");
  setup.SetUserCouplingDb(11);
  const CalSetupRecord& r = setup.Record();
  // Aggregate order follows the file's line order. The 17th member, the reserved double, is 0
  // because no setter reaches it.
  EXPECT_EQ(r, (CalSetupRecord{1, 2, 1, 3, 4, "a.lst", 1,   5,   "b.lev", 6,   7, 8,
                               1, 1, 1, 9, 0, 10,      "d", "a", 2,       "s", 11}));
  EXPECT_EQ(setup.StartFreq(), 1);
  EXPECT_EQ(setup.ListFile(), "a.lst");
  EXPECT_EQ(setup.FwdPwrLimit(), 9);
  EXPECT_EQ(setup.CouplingMethod(), 2);
  EXPECT_EQ(setup.UserCouplingDb(), 11);
}

TEST_F(CalSetupFixture, ALineBreakInATextDoesNotMoveTheLinesAfterIt) {
  CalSetupRecord r = ExampleSetup();
  // The CR LF must not become a line break in the file, or every later line would shift by one.
  r.SetupDescription = "two\r\nlines";
  setup.SetRecord(r);
  ASSERT_EQ(setup.SaveDef(dir.File("x.csu")), 1);
  CalSetup reread(host);
  ASSERT_EQ(reread.LoadDef(dir.File("x.csu")), 1);
  // Each line break character is written as a blank, so the two-character CR LF becomes two
  // blanks.
  EXPECT_EQ(reread.SetupDescription(), "two  lines");
  EXPECT_EQ(reread.UserCouplingDb(), 0);
  EXPECT_EQ(reread.AmpUsed(), r.AmpUsed);
}

TEST_F(CalSetupFixture, TheExampleSetupIsTheCalibrationOfTheExampleCdn) {
  const std::string path = ExampleFile("bench/iec61000-4-6-cdn.csu");
  ASSERT_EQ(setup.LoadDef(path), 1);
  EXPECT_EQ(setup.Record(), ExampleSetup());
  // And the file is exactly what the program writes for it.
  ASSERT_EQ(setup.SaveDef(dir.File("again.csu")), 1);
  // Saving the loaded example reproduces the example file byte for byte.
  EXPECT_EQ(ReadFileBytes(dir.File("again.csu")), ReadFileBytes(path));
}

// Files of the given lines, each read over a set-up that holds the example: only a whole read
// changes it.
struct LoadCase {
  // One file's lines, the result LoadDef must return, and the text of its error box.
  const char* name;
  std::vector<std::string> lines;
  int result;
  const char* error;  // the error box's number and description, or nothing
};

// The first count lines of the every-field file, followed by any extra lines.
std::vector<std::string> FirstLines(std::size_t count, std::vector<std::string> extra = {}) {
  std::vector<std::string> lines(kEveryFieldLines.begin(), kEveryFieldLines.begin() + count);
  lines.insert(lines.end(), extra.begin(), extra.end());
  return lines;
}

// Numbers are counted from 1, as lines of a file are.
std::vector<std::string> WithLine(std::size_t number, const std::string& text) {
  std::vector<std::string> lines = kEveryFieldLines;
  lines[number - 1] = text;
  return lines;
}

// LoadDef reads exactly 23 lines into a separate record and takes it only when all 23 read. Too
// few lines gives error 62, an unreadable number 13, and a number too large for its field 6.
TEST_F(CalSetupFixture, LoadTakesTwentyThreeLinesOrNothing) {
  const LoadCase cases[] = {
      {"twenty-three lines", FirstLines(23), 1, nullptr},
      {"lines after the 23rd ignored", FirstLines(23, {"not a number", "", "x"}), 1, nullptr},
      {"twenty-two lines", FirstLines(22), 0, "Error # 62\rInput past end of file"},
      {"empty file", {}, 0, "Error # 62\rInput past end of file"},
      {"start not a number", WithLine(1, "0.15 MHz"), 0, "Error # 13\rType mismatch"},
      {"step type not a number", WithLine(3, ""), 0, "Error # 13\rType mismatch"},
      {"level too large for a single", WithLine(8, " 1E+39 "), 0, "Error # 6\rOverflow"},
      {"step type too large", WithLine(3, " 3000000000 "), 0, "Error # 6\rOverflow"},
      {"user coupling not a number", WithLine(23, "dB"), 0, "Error # 13\rType mismatch"},
      {"garbage", {"\x01\x02\xff", "\x7f"}, 0, "Error # 13\rType mismatch"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must raise at most its own single message.
    host.ClearMessages();
    // The example record goes back in before every load, so an unchanged record after a failure
    // proves nothing was taken.
    setup.SetRecord(ExampleSetup());
    const std::string path = dir.File("case.csu");
    WriteFileBytes(path, Lines(c.lines));
    EXPECT_EQ(setup.LoadDef(path), c.result);
    if (c.result == 1) {
      EXPECT_EQ(setup.Record(), EveryFieldSet());
      EXPECT_TRUE(host.Messages().empty());
      continue;
    }
    EXPECT_EQ(setup.Record(), ExampleSetup());
    ASSERT_EQ(host.Messages().size(), 1u);
    // The box text is the error number, its description, the procedure and the path, each
    // separated by a CR.
    EXPECT_EQ(host.Messages()[0].text, std::string(c.error) + "\rCalSetup.LoadDef\r" + path);
    EXPECT_EQ(host.Messages()[0].title, "Error");
    EXPECT_EQ(host.Messages()[0].icon, MsgIcon::Critical);
  }
}

TEST_F(CalSetupFixture, FilesFromBeforeTheUserCouplingFactorReadItAsZero) {
  // Line 23 held a reserved number, always written as 0; LF line ends and blanks around
  // numbers are read as well.
  std::string bytes;
  // LF alone ends these lines.
  for (std::string line : FirstLines(22, {" 0 "})) bytes += line + "\n";
  WriteFileBytes(dir.File("old.csu"), bytes);
  ASSERT_EQ(setup.LoadDef(dir.File("old.csu")), 1);
  CalSetupRecord expected = EveryFieldSet();
  expected.UserCouplingDb = 0;
  EXPECT_EQ(setup.Record(), expected);
}

TEST_F(CalSetupFixture, AMissingFileIsToldAndChangesNothing) {
  setup.SetRecord(ExampleSetup());
  EXPECT_EQ(setup.LoadDef(dir.File("none.csu")), 0);
  // A directory cannot be read as a set-up; only the procedure and path in its message are fixed.
  EXPECT_EQ(setup.LoadDef(dir.Path().string()), 0);
  EXPECT_EQ(setup.Record(), ExampleSetup());
  ASSERT_EQ(host.Messages().size(), 2u);
  EXPECT_EQ(host.Messages()[0].text,
            "Error # 53\rFile not found\rCalSetup.LoadDef\r" + dir.File("none.csu"));
  EXPECT_NE(host.Messages()[1].text.find("\rCalSetup.LoadDef\r" + dir.Path().string()),
            std::string::npos);
}

TEST_F(CalSetupFixture, AFailedSaveIsToldAndLeavesThePreviousFile) {
  const std::string path = dir.File("kept.csu");
  WriteFileBytes(path, "previous\r\n");
  // The file is made read-only so the save cannot replace it.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  setup.SetRecord(ExampleSetup());
  EXPECT_EQ(setup.SaveDef(path), 0);
  // The refused save leaves the previous contents in place.
  EXPECT_EQ(ReadFileBytes(path), "previous\r\n");
  // A directory that does not exist gives error 76 rather than 70.
  EXPECT_EQ(setup.SaveDef(dir.File("nowhere/x.csu")), 0);
  ASSERT_EQ(host.Messages().size(), 2u);
  EXPECT_EQ(host.Messages()[0].text, "Error # 70\rPermission denied\rCalSetup.SaveDef\r" + path);
  EXPECT_EQ(host.Messages()[1].text,
            "Error # 76\rPath not found\rCalSetup.SaveDef\r" + dir.File("nowhere/x.csu"));
  EXPECT_EQ(host.Messages()[1].title, "Error");
  // Nothing is left behind beside the file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

}  // namespace
}  // namespace brimtal
