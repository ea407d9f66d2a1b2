// Test definition files (reading, writing, the log lines, the read-only file) and the Test Run
// Parameters sheet as text and on paper.
#include <gtest/gtest.h>

#include <filesystem>

#include "calibration/CalInfo.h"
#include "shell/FileIo.h"
#include "shell/Printer.h"
#include "shell/ScriptedHost.h"
#include "support/TestFiles.h"
#include "testing/TestSetup.h"

namespace brimtal {
namespace {

namespace fs = std::filesystem;
using test::DataFile;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// The record of tests/data/testing/full.tst.
TestDefinition FullRecord() {
  // The values must match tests/data/testing/full.tst field for field, because the round-trip test
  // compares both the parsed record and the rewritten bytes against that file.
  TestDefinition d;
  d.CalInfoFile = "/lab/calibrations/CDN M3 10 V.bminfo";
  d.StartFreq = 0.15;
  d.StopFreq = 80;
  d.SweepOn = true;
  d.SweepType = 1;
  d.LinStepMHz = 0.5;
  d.LogStepPct = 1;
  d.SweepDwell = 3;
  d.DiscretesOn = true;
  d.DiscreteListFile = "/lab/lists/clock harmonics.lst";
  d.DiscreteDwell = 10.5;
  d.ModType = kModAm;
  d.AmDepth = 80;
  d.AmModFreq = 1;
  d.FmDeviation = 2.5f;
  d.FmModFreq = 0.4f;
  d.PulseWidth = 0.5f;
  d.PulsePeriod = 1000;
  d.ConstantPeak = false;
  d.LevelingMode = 0;
  d.InitLevelOffset = -6;
  d.MaxLevelInc = 0.1f;
  d.InterDwell = 0.25f;
  d.CalDataUsed = kCalDataFwdPwr;
  d.AdjustLevels = true;
  d.AdjustLevelsDb = -3.5;
  d.UseMonitorProbe = true;
  d.LimitCurrent = true;
  d.LimitMargin = -1;
  d.CircuitImpedance = 150;
  d.ModOffBetweenFreqs = true;
  d.UseAmDepthForModOff = false;
  return d;
}

std::vector<std::string> Lines(const std::string& bytes) {
  return SplitLines(bytes);
}

// Appends CRLF after every line, the last one included, so an edited copy of full.tst keeps its
// line ends and count when written back.
std::string Joined(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Members are built in declaration order, so host and log already exist when setup is constructed;
// the lambda captures this and appends every line the setup logs to log, which tests compare or
// clear.
struct Rig {
  ScriptedHost host;
  std::vector<std::string> log;
  TestSetup setup{host, [this](const std::string& line) { log.push_back(line); }};
};

// Loading sets TestFileName to the loaded path and logs it. Saving switches the name to the new
// path and logs that too. Neither step shows a message.
TEST(TestSetupFile, ReadsEveryLineAndWritesTheFileBackByteForByte) {
  Rig r;
  const std::string path = DataFile("testing/full.tst");
  TestDefinition read;
  ASSERT_TRUE(r.setup.LoadDef(path, read));
  EXPECT_EQ(read, FullRecord());
  EXPECT_EQ(r.setup.TestFileName(), path);

  TempDir dir;
  const std::string copy = dir.File("copy.tst");
  // Writing the record just read must reproduce the original bytes exactly, so the reader and the
  // writer must agree on every number format and line end.
  ASSERT_TRUE(r.setup.SaveDef(copy, read));
  EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(path));
  EXPECT_EQ(r.setup.TestFileName(), copy);
  EXPECT_EQ(r.log, (std::vector<std::string>{"Test file: " + path, "Test file saved: " + copy}));
  EXPECT_TRUE(r.host.Messages().empty());
}

TEST(TestSetupFile, WritesThirtySevenLinesInTheDefinitionStyle) {
  Rig r;
  TestDefinition d;  // every number 0, every flag false, every text empty
  d.StartFreq = 0.000001;
  d.StopFreq = 1000.123456789012;
  d.AmDepth = 33.3f;  // a single keeps 7 digits
  d.InitLevelOffset = -0.5f;
  d.CalDataUsed = kCalDataNetPwr;
  d.UseAmDepthForModOff = true;
  TempDir dir;
  ASSERT_TRUE(r.setup.SaveDef(dir.File("zero.tst"), d));
  const std::vector<std::string> lines = Lines(ReadFileBytes(dir.File("zero.tst")));
  // One line per field plus trailing lines: the expected list below holds 37 entries, the last
  // five of them empty.
  ASSERT_EQ(lines.size(), std::size_t(kTestDefinitionLines));
  // Non-negative numbers are written with a leading and a trailing space, and negative ones with a
  // bare minus and no leading zero ("-.5 "). Very small values use exponent form ("1E-06"), flags
  // are bare "False"/"True", and kCalDataNetPwr is written as " 2 ", the 24th line.
  const std::vector<std::string> expected{"",       " 1E-06 ", " 1000.12345678901 ",
                                          "False",  " 0 ",     " 0 ",
                                          " 0 ",    " 0 ",     "False",
                                          "",       " 0 ",     " 0 ",
                                          " 33.3 ", " 0 ",     " 0 ",
                                          " 0 ",    " 0 ",     " 0 ",
                                          "False",  " 0 ",     "-.5 ",
                                          " 0 ",    " 0 ",     " 2 ",
                                          "False",  " 0 ",     "False",
                                          "False",  " 0 ",     " 0 ",
                                          "False",  "True",    "",
                                          "",       "",        "",
                                          ""};
  EXPECT_EQ(lines, expected);
  // Starting from the full record, not a blank one, proves the load overwrites every field rather
  // than leaving old values behind.
  TestDefinition back = FullRecord();
  ASSERT_TRUE(r.setup.LoadDef(dir.File("zero.tst"), back));
  d.StopFreq = 1000.12345678901;  // the file keeps 15 digits
  EXPECT_EQ(back, d);
}

TEST(TestSetupFile, EmptyLines31And32ReadAsFalseAndOtherFlagFormsAreTaken) {
  struct Case {
    const char* line31;
    const char* line32;
    bool modOff;
    bool amDepth;
  };
  const Case cases[] = {
      {"", "", false, false},         {"  ", "", false, false},     {"True", "", true, false},
      {"false", "TRUE", false, true}, {" -1 ", " 0 ", true, false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line31) + "|" + c.line32);
    std::vector<std::string> lines = Lines(ReadFileBytes(DataFile("testing/full.tst")));
    lines[30] = c.line31;
    lines[31] = c.line32;
    WriteFileBytes(dir.File("late.tst"), Joined(lines));
    Rig r;
    TestDefinition d = FullRecord();
    // Set to true before loading, so a false result shows that the empty line actually cleared it.
    d.UseAmDepthForModOff = true;
    ASSERT_TRUE(r.setup.LoadDef(dir.File("late.tst"), d));
    EXPECT_EQ(d.ModOffBetweenFreqs, c.modOff);
    EXPECT_EQ(d.UseAmDepthForModOff, c.amDepth);
  }
}

TEST(TestSetupFile, AFailedReadKeepsWhatWasReadAndTheFileNameNothingShown) {
  struct Case {
    const char* what;
    std::size_t keepLines;  // lines of full.tst the file holds
    int badLine;            // 1-based line replaced by badText, or 0
    const char* badText;
    std::size_t fieldsRead;  // fields of the full record that arrive
  };
  const Case cases[] = {
      {"eleven lines", 11, 0, "", 11},
      {"thirty-one lines", 31, 0, "", 31},
      {"a word for the sweep type", 37, 5, "Linear", 4},
      {"an empty number line", 37, 13, "", 12},
      {"a word for a flag", 37, 19, "Yes", 18},
      {"a line 32 that is not a flag", 37, 32, "maybe", 31},
      {"a single beyond its range", 37, 29, " 1E+39 ", 28},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = Lines(ReadFileBytes(DataFile("testing/full.tst")));
    lines.resize(c.keepLines);
    if (c.badLine > 0) lines[std::size_t(c.badLine - 1)] = c.badText;
    WriteFileBytes(dir.File("bad.tst"), Joined(lines));

    Rig r;
    // Saving a blank definition first gives TestFileName a known value that the failed load must
    // leave in place. Clearing the log then isolates whatever the load itself logs.
    ASSERT_TRUE(r.setup.SaveDef(dir.File("before.tst"), TestDefinition{}));
    r.log.clear();
    TestDefinition d;
    EXPECT_FALSE(r.setup.LoadDef(dir.File("bad.tst"), d));
    // The fields up to the failure hold the file's values, the others are as they were.
    TestDefinition expected = FullRecord();
    const TestDefinition untouched;
    TestDefinition mixed = untouched;
    std::size_t field = 0;
    // field counts calls in file order, so the first fieldsRead members come from the full record
    // and the rest keep their defaults. The take calls below must stay in the same order as the
    // file's lines.
    auto take = [&](auto member) {
      if (field++ < c.fieldsRead) mixed.*member = expected.*member;
    };
    take(&TestDefinition::CalInfoFile);
    take(&TestDefinition::StartFreq);
    take(&TestDefinition::StopFreq);
    take(&TestDefinition::SweepOn);
    take(&TestDefinition::SweepType);
    take(&TestDefinition::LinStepMHz);
    take(&TestDefinition::LogStepPct);
    take(&TestDefinition::SweepDwell);
    take(&TestDefinition::DiscretesOn);
    take(&TestDefinition::DiscreteListFile);
    take(&TestDefinition::DiscreteDwell);
    take(&TestDefinition::ModType);
    take(&TestDefinition::AmDepth);
    take(&TestDefinition::AmModFreq);
    take(&TestDefinition::FmDeviation);
    take(&TestDefinition::FmModFreq);
    take(&TestDefinition::PulseWidth);
    take(&TestDefinition::PulsePeriod);
    take(&TestDefinition::ConstantPeak);
    take(&TestDefinition::LevelingMode);
    take(&TestDefinition::InitLevelOffset);
    take(&TestDefinition::MaxLevelInc);
    take(&TestDefinition::InterDwell);
    take(&TestDefinition::CalDataUsed);
    take(&TestDefinition::AdjustLevels);
    take(&TestDefinition::AdjustLevelsDb);
    take(&TestDefinition::UseMonitorProbe);
    take(&TestDefinition::LimitCurrent);
    take(&TestDefinition::LimitMargin);
    take(&TestDefinition::CircuitImpedance);
    take(&TestDefinition::ModOffBetweenFreqs);
    take(&TestDefinition::UseAmDepthForModOff);
    EXPECT_EQ(d, mixed);
    // A failed read does not adopt the new path, logs nothing and shows nothing; it only leaves
    // the partly filled record.
    EXPECT_EQ(r.setup.TestFileName(), dir.File("before.tst"));
    EXPECT_TRUE(r.log.empty());
    EXPECT_TRUE(r.host.Messages().empty());
  }
}

// Unlike a failed save, a missing file produces no message, leaves the record untouched and sets
// no file name.
TEST(TestSetupFile, AMissingFileFailsSilently) {
  Rig r;
  TempDir dir;
  TestDefinition d = FullRecord();
  EXPECT_FALSE(r.setup.LoadDef(dir.File("missing.tst"), d));
  EXPECT_EQ(d, FullRecord());
  EXPECT_TRUE(r.setup.TestFileName().empty());
  EXPECT_TRUE(r.host.Messages().empty());
}

TEST(TestSetupFile, RelativePathsNameFilesBesideTheDefinition) {
  TempDir dir;
  std::vector<std::string> lines = Lines(ReadFileBytes(DataFile("testing/full.tst")));
  lines[0] = "cal/cdn.bminfo";
  lines[9] = "../lists/harmonics.lst";
  fs::create_directories(dir.Path() / "tests");
  WriteFileBytes(dir.File("tests/relative.tst"), Joined(lines));
  Rig r;
  TestDefinition d;
  ASSERT_TRUE(r.setup.LoadDef(dir.File("tests/relative.tst"), d));
  // Relative paths resolve against the folder of the .tst file: "cal/cdn.bminfo" under dir/tests
  // becomes dir/tests/cal/cdn.bminfo. "../lists/harmonics.lst" becomes dir/lists/harmonics.lst,
  // with the ".." removed, since the comparison is an exact string match.
  EXPECT_EQ(d.CalInfoFile, dir.File("tests/cal/cdn.bminfo"));
  EXPECT_EQ(d.DiscreteListFile, dir.File("lists/harmonics.lst"));
}

TEST(TestSetupFile, AFailedSaveIsShownAndLeavesTheOldFileAndName) {
  Rig r;
  TempDir dir;
  ASSERT_TRUE(r.setup.SaveDef(dir.File("good.tst"), FullRecord()));
  const std::string before = ReadFileBytes(dir.File("good.tst"));
  // A folder where the file should be cannot be replaced by the file.
  fs::create_directories(dir.Path() / "taken.tst");
  // Cleared so the check below shows that a failed save logs nothing.
  r.log.clear();
  EXPECT_FALSE(r.setup.SaveDef(dir.File("taken.tst"), TestDefinition{}));
  ASSERT_EQ(r.host.Messages().size(), 1u);
  EXPECT_EQ(r.host.Messages()[0].title, "Error");
  // The message text holds the method name and the target path, each set off by a carriage return.
  EXPECT_NE(r.host.Messages()[0].text.find("\rTestSetup.SaveDef\r" + dir.File("taken.tst")),
            std::string::npos);
  EXPECT_EQ(r.setup.TestFileName(), dir.File("good.tst"));
  EXPECT_TRUE(r.log.empty());
  // A target inside a folder that does not exist also fails, and neither failure may touch the
  // file saved earlier.
  EXPECT_FALSE(r.setup.SaveDef(dir.File("missing/folder.tst"), TestDefinition{}));
  EXPECT_EQ(ReadFileBytes(dir.File("good.tst")), before);
}

TEST(TestSetupFile, ReadOnlyIsAFileWithoutWritePermission) {
  Rig r;
  // With no current file name there is nothing to check, so the answer is false.
  EXPECT_FALSE(r.setup.TestFileIsReadOnly());  // no file yet
  TempDir dir;
  const std::string path = dir.File("locked.tst");
  ASSERT_TRUE(r.setup.SaveDef(path, FullRecord()));
  EXPECT_FALSE(r.setup.TestFileIsReadOnly());
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_TRUE(r.setup.TestFileIsReadOnly());
  TestDefinition d;
  // Loading the locked file still succeeds; being read-only only matters for saving.
  ASSERT_TRUE(r.setup.LoadDef(path, d));
  EXPECT_TRUE(r.setup.TestFileIsReadOnly());
  // Any write bit, even one for the group, makes the file count as writable.
  fs::permissions(path, fs::perms::group_write, fs::perm_options::add);
  EXPECT_FALSE(r.setup.TestFileIsReadOnly());
  // Owner permissions are restored before removal so the temporary folder can be cleaned up.
  fs::permissions(path, fs::perms::owner_all);
  fs::remove(path);
  EXPECT_FALSE(r.setup.TestFileIsReadOnly());  // gone
}

// The sheet -----------------------------------------------------------------------------------

const CalInfoRecord kInfo{"IEC 61000-4-6 level 3", "Amp 75 W", "CDN M3", "10v", "0.15 - 80", 0};

// Labels are right-aligned so every colon falls in the same column; the description, device and
// amplifier come from kInfo, not from the definition.
const std::vector<std::string> kHead{
    "                 Test Run Parameters",
    "",
    "       Cal Info File: /lab/calibrations/CDN M3 10 V.bminfo",
    "         Description: IEC 61000-4-6 level 3",
    "     Coupling Device: CDN M3",
    "           Amplifier: Amp 75 W",
    "          Test Level: 10v",
};

// A null log callback is accepted because building the sheet never logs. The split keeps only text
// that ends in CRLF, so the ends_with check guards against a last line being dropped silently; a
// trailing "" entry means the text ends with an empty CRLF line.
std::vector<std::string> SheetLines(const TestDefinition& d) {
  ScriptedHost host;
  TestSetup setup(host, nullptr);
  setup.Record() = d;
  const std::string text = setup.StringPrintTestSetup(kInfo);
  EXPECT_TRUE(text.ends_with("\r\n"));
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos;
       end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Shows the sheet's rounding: Log step 1 becomes "1.00%", InterDwell 0.25 becomes "0.3 secs", and
// frequencies keep one decimal. With UseAmDepthForModOff false, the mod-off line is the short "Mod
// off between freqs.".
TEST(TestSetupSheet, TheFullDefinitionToTheBlank) {
  std::vector<std::string> expected = kHead;
  for (const char* line : {
           " Levels in calibration file adjusted down by -3.5dB",
           "          Freq Range: 0.15 - 80.0",
           "          Sweep Type: Log, step size 1.00%",
           "               Dwell: 3.0 secs",
           "       Discrete List: /lab/lists/clock harmonics.lst",
           "               Dwell: 10.5 secs",
           "          Modulation: AM 1.0 kHz 80.0%",
           "Mod off between freqs.",
           "Initial Level Offset: -6.0dB",
           " Max Level Increment: 0.1dB",
           "  Intermediate Dwell: 0.3 secs",
           "     Leveling Method: Forward Power",
           " Probe feedback used during test to limit induced level -1.0dB relative to test level.",
           "   Circuit Impedance: 150.0 ohms",
           "",
       }) {
    expected.emplace_back(line);
  }
  EXPECT_EQ(SheetLines(FullRecord()), expected);
}

// Each case changes the full definition and gives the lines after the head.
struct SheetCase {
  const char* what;
  // A plain function pointer is enough, because each case's lambda captures nothing and converts
  // to it.
  void (*change)(TestDefinition&);
  std::vector<std::string> tail;
};

TEST(TestSetupSheet, EachModulationLevelingAndFeedbackChoice) {
  // A plain definition: no adjustment, a linear sweep only, no modulation, no probe.
  auto plain = [] {
    TestDefinition d = FullRecord();
    d.AdjustLevels = false;
    d.SweepType = kSweepLinear;
    d.LinStepMHz = 0.0125;
    d.DiscretesOn = false;
    d.ModType = kModNone;
    d.ModOffBetweenFreqs = false;
    d.UseMonitorProbe = false;
    d.CalDataUsed = kCalDataSigGen;
    return d;
  };
  const std::vector<std::string> level{"Initial Level Offset: -6.0dB",
                                       " Max Level Increment: 0.1dB",
                                       "  Intermediate Dwell: 0.3 secs"};
  const std::string sigGen = "     Leveling Method: Signal Generator values";
  const std::vector<std::string> freq{"          Freq Range: 0.15 - 80.0",
                                      "          Sweep Type: Linear, step size 0.0125 MHz",
                                      "               Dwell: 3.0 secs"};
  // Assembles the tail as sweep lines, then the case's modulation lines, then the fixed level
  // lines, then the leveling and probe lines.
  auto with = [&](std::vector<std::string> middle, std::vector<std::string> end) {
    std::vector<std::string> lines = freq;
    lines.insert(lines.end(), middle.begin(), middle.end());
    lines.insert(lines.end(), level.begin(), level.end());
    lines.insert(lines.end(), end.begin(), end.end());
    return lines;
  };
  // The linear step keeps four decimals (0.0125 MHz) and AM frequency 1.0625 prints as "1.063". An
  // unknown CalDataUsed of 7 prints no leveling line, and LevelingMode never appears. Only the
  // probe cases add the impedance line and a closing empty line; LimitMargin 0.25 prints as
  // "0.3dB".
  const SheetCase cases[] = {
      {"no modulation", [](TestDefinition&) {}, with({}, {sigGen})},
      {"AM at constant peak",
       [](TestDefinition& d) {
         d.ModType = kModAm;
         d.AmModFreq = 1.0625f;
         d.AmDepth = 80;
         d.ConstantPeak = true;
       },
       with({"          Modulation: AM 1.063 kHz 80.0%, Constant Peak"}, {sigGen})},
      {"FM",
       [](TestDefinition& d) {
         d.ModType = kModFm;
         d.FmModFreq = 0.4f;
         d.FmDeviation = 2.5f;
       },
       with({"          Modulation: FM 0.4 kHz Freq, 2.5 kHz deviation"}, {sigGen})},
      {"pulse",
       [](TestDefinition& d) {
         d.ModType = kModPulse;
         d.PulsePeriod = 1000;
         d.PulseWidth = 0.5f;
       },
       with({"          Modulation: Pulse 1000.0mS period, 0.5mS width"}, {sigGen})},
      {"AM switched off by its depth between frequencies",
       [](TestDefinition& d) {
         d.ModOffBetweenFreqs = true;
         d.UseAmDepthForModOff = true;
       },
       with({"Mod off between freqs, using AM depth."}, {sigGen})},
      {"forward power", [](TestDefinition& d) { d.CalDataUsed = kCalDataFwdPwr; },
       with({}, {"     Leveling Method: Forward Power"})},
      {"net power", [](TestDefinition& d) { d.CalDataUsed = kCalDataNetPwr; },
       with({}, {"     Leveling Method: Net Power"})},
      {"an unknown leveling method", [](TestDefinition& d) { d.CalDataUsed = 7; }, with({}, {})},
      {"closed loop is not on the sheet",
       [](TestDefinition& d) { d.LevelingMode = kLevelingClosedLoop; }, with({}, {sigGen})},
      {"probe without limit",
       [](TestDefinition& d) {
         d.UseMonitorProbe = true;
         d.LimitCurrent = false;
         d.CircuitImpedance = 50;
       },
       with({}, {sigGen, " Probe feedback used during test but not used to limit induced level.",
                 "   Circuit Impedance: 50.0 ohms", ""})},
      {"probe with a limit margin below 1 dB",
       [](TestDefinition& d) {
         d.UseMonitorProbe = true;
         d.LimitCurrent = true;
         d.LimitMargin = 0.25f;
       },
       with({}, {sigGen,
                 " Probe feedback used during test to limit induced level 0.3dB relative to "
                 "test level.",
                 "   Circuit Impedance: 150.0 ohms", ""})},
  };
  // Each case starts again from the plain definition, so one case's change never carries into the
  // next.
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestDefinition d = plain();
    c.change(d);
    std::vector<std::string> expected = kHead;
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(SheetLines(d), expected);
  }
}

// A printer that keeps every line with the font it was printed in.
class FontPrinter final : public Printer {
 public:
  struct Line {
    std::string text;
    std::string font;
    double size;
    bool bold;
  };
  void SetFont(const std::string& name, double size, bool bold) override {
    font_ = name;
    size_ = size;
    bold_ = bold;
  }
  void PrintLine(const std::string& text) override { lines.push_back({text, font_, size_, bold_}); }
  int CurrentY() const override { return static_cast<int>(lines.size()) * 240; }
  int PageHeight() const override { return 15000; }
  void NewPage() override {}
  void EndDoc() override { ended = true; }

  std::vector<Line> lines;
  bool ended = false;

 private:
  std::string font_;
  double size_ = 0;
  bool bold_ = false;
};

// The paper version differs from the text sheet. It prints six leading blank lines and blank lines
// between the blocks. With UseAmDepthForModOff set, the mod-off note becomes two spelled-out
// lines. Only the title is 16 point bold; everything else is 10 point Courier New.
TEST(TestSetupSheet, OnPaperInCourierWithABoldTitleAndSpacedBlocks) {
  ScriptedHost host;
  TestSetup setup(host, nullptr);
  setup.Record() = FullRecord();
  setup.Record().UseAmDepthForModOff = true;
  FontPrinter paper;
  ASSERT_TRUE(setup.PrintTestSetup(paper, kInfo));
  EXPECT_TRUE(paper.ended);
  std::vector<std::string> texts;
  for (const FontPrinter::Line& line : paper.lines) {
    texts.push_back(line.text);
    EXPECT_EQ(line.font, "Courier New");
    const bool title = line.text == "                 Test Run Parameters";
    EXPECT_EQ(line.size, title ? 16 : 10) << line.text;
    EXPECT_EQ(line.bold, title) << line.text;
  }
  // The six empty lines come first, then the shared head.
  std::vector<std::string> expected(6, "");
  expected.insert(expected.end(), kHead.begin(), kHead.end());
  for (const char* line : {
           "",
           " Levels in calibration file adjusted down by -3.5dB",
           "",
           "          Freq Range: 0.15 - 80.0",
           "          Sweep Type: Log, step size 1.00%",
           "               Dwell: 3.0 secs",
           "       Discrete List: /lab/lists/clock harmonics.lst",
           "               Dwell: 10.5 secs",
           "",
           "",
           "          Modulation: AM 1.0 kHz 80.0%",
           "Modulation off between frequencies",
           "Use AM Depth to turn off modulation between freqs",
           "",
           "Initial Level Offset: -6.0dB",
           " Max Level Increment: 0.1dB",
           "  Intermediate Dwell: 0.3 secs",
           "     Leveling Method: Forward Power",
           " Probe feedback used during test to limit induced level -1.0dB relative to test level.",
           "   Circuit Impedance: 150.0 ohms",
           "",
       }) {
    expected.emplace_back(line);
  }
  EXPECT_EQ(texts, expected);
  EXPECT_TRUE(host.Messages().empty());
}

// The printer throws on the "Freq Range" line, partway through the sheet. PrintTestSetup must
// catch it, return false and show one message made of the error number, the error text and the
// method name, separated by carriage returns.
TEST(TestSetupSheet, APrinterFailureIsShownAndEndsThePrint) {
  class Jammed final : public Printer {
   public:
    void SetFont(const std::string&, double, bool) override {}
    void PrintLine(const std::string& text) override {
      if (text.find("Freq Range") != std::string::npos) throw PrinterError(482, "Printer error");
    }
    int CurrentY() const override { return 0; }
    int PageHeight() const override { return 15000; }
    void NewPage() override {}
    // Calling EndDoc after a failure counts as a test failure, so the print must stop without
    // ending the document.
    void EndDoc() override { ADD_FAILURE() << "a failed print is not ended"; }
  };
  ScriptedHost host;
  TestSetup setup(host, nullptr);
  setup.Record() = FullRecord();
  Jammed paper;
  EXPECT_FALSE(setup.PrintTestSetup(paper, kInfo));
  ASSERT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(host.Messages()[0].text, "Error # 482\rPrinter error\rTestSetup.PrintTestSetup");
}

}  // namespace
}  // namespace brimtal
