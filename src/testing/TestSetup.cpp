// Test definition files and the Test Run Parameters sheet.
#include "testing/TestSetup.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "calibration/CalInfo.h"
#include "instruments/InstrumentDefinition.h"
#include "shell/DefinitionFile.h"
#include "shell/Printer.h"
#include "shell/VbText.h"

namespace brimtal {

namespace {

// The spare lines are written empty after the 32 values so that a saved file has
// kTestDefinitionLines lines; LoadDef stops after the last value and never reads them.
constexpr int kSpareLines = 5;
// Each line of the text sheet ends with CR LF, the last line included.
constexpr const char* kCrLf = "\r\n";

// A relative path in a test definition names a file beside the definition file.
std::string BesideTestFile(const std::string& testPath, const std::string& path) {
  namespace fs = std::filesystem;
  // A blank path is returned as it stands, so an unset calibration or list file does not become
  // the folder's name; an absolute path also passes through unchanged.
  if (vbtext::Trim(path).empty() || fs::path(path).is_absolute()) return path;
  std::error_code ec;
  // The test path is made absolute first so that a bare file name such as "a.tst" still yields a
  // folder; when that fails, the folder of the path as given is used, and it may be empty, which
  // leaves the result relative to the current directory.
  fs::path folder = fs::absolute(fs::path(testPath), ec).parent_path();
  if (ec) folder = fs::path(testPath).parent_path();
  // The result is normalized lexically. For example, folder /data/sets with path ../cal/x.bminfo
  // gives /data/cal/x.bminfo.
  return (folder / path).lexically_normal().string();
}

// Lines 31 and 32 came later: an empty line reads as False.
bool ReadLateFlag(DefinitionReader& in, bool& value, FileError& error) {
  std::string line;
  // A missing line still fails the read; only a blank line is taken as False, and any other text
  // must parse as a flag.
  if (!in.Text(line, error)) return false;
  if (vbtext::Trim(line).empty()) {
    value = false;
    return true;
  }
  return ParseDefinitionFlag(line, value, error);
}

std::string Fmt(double value, const char* pattern) {
  return vbtext::Format(value, pattern);
}

// The parts of the sheet that the text and the paper share.
struct Sheet {
  static constexpr const char* kTitle = "                 Test Run Parameters";

  // The Sheet holds references, not copies, so it lives only within the call that builds it from
  // record_ and calInfo.
  const TestDefinition& d;
  const CalInfoRecord& info;

  std::vector<std::string> CalInfoBlock() const {
    return {"       Cal Info File: " + d.CalInfoFile,
            "         Description: " + info.SetupDescription,
            "     Coupling Device: " + info.DeviceDescription,
            "           Amplifier: " + info.AmpUsed, "          Test Level: " + info.LevelText};
  }

  std::vector<std::string> AdjustBlock() const {
    // No lines are returned when AdjustLevels is off, so the text sheet gains nothing; the paper
    // still prints its blank line after this block.
    if (!d.AdjustLevels) return {};
    return {" Levels in calibration file adjusted down by " + Fmt(d.AdjustLevelsDb, "#0.0") + "dB"};
  }

  std::vector<std::string> FrequencyBlock() const {
    std::vector<std::string> lines{"          Freq Range: " + Fmt(d.StartFreq, "#0.0#####") +
                                   " - " + Fmt(d.StopFreq, "#0.0#####")};
    // The sweep and discrete blocks are independent, and both appear when both are on.
    if (d.SweepOn) {
      // Any SweepType other than kSweepLinear prints as Log, including values outside 0 and 1.
      lines.push_back(
          d.SweepType == kSweepLinear
              ? "          Sweep Type: Linear, step size " + Fmt(d.LinStepMHz, "#0.0#####") + " MHz"
              : "          Sweep Type: Log, step size " + Fmt(d.LogStepPct, "#0.00") + "%");
      lines.push_back("               Dwell: " + Fmt(d.SweepDwell, "#0.0") + " secs");
    }
    if (d.DiscretesOn) {
      lines.push_back("       Discrete List: " + d.DiscreteListFile);
      lines.push_back("               Dwell: " + Fmt(d.DiscreteDwell, "#0.0") + " secs");
    }
    return lines;
  }

  std::vector<std::string> ModulationLine() const {
    // kModNone and any unknown ModType give no modulation line at all.
    switch (d.ModType) {
      case kModAm:
        return {"          Modulation: AM " + Fmt(d.AmModFreq, "#0.0##") + " kHz " +
                Fmt(d.AmDepth, "#0.0") + "%" + (d.ConstantPeak ? ", Constant Peak" : "")};
      case kModFm:
        return {"          Modulation: FM " + Fmt(d.FmModFreq, "#0.0##") + " kHz Freq, " +
                Fmt(d.FmDeviation, "#0.0") + " kHz deviation"};
      case kModPulse:
        return {"          Modulation: Pulse " + Fmt(d.PulsePeriod, "#0.0") + "mS period, " +
                Fmt(d.PulseWidth, "#0.0") + "mS width"};
      default: return {};
    }
  }

  std::vector<std::string> LevelBlock() const {
    std::vector<std::string> lines{"Initial Level Offset: " + Fmt(d.InitLevelOffset, "#0.0") + "dB",
                                   " Max Level Increment: " + Fmt(d.MaxLevelInc, "#0.0") + "dB",
                                   "  Intermediate Dwell: " + Fmt(d.InterDwell, "#0.0") + " secs"};
    // An unknown CalDataUsed prints no Leveling Method line.
    switch (d.CalDataUsed) {
      case kCalDataSigGen: lines.push_back("     Leveling Method: Signal Generator values"); break;
      case kCalDataFwdPwr: lines.push_back("     Leveling Method: Forward Power"); break;
      case kCalDataNetPwr: lines.push_back("     Leveling Method: Net Power"); break;
      default: break;
    }
    // The LimitMargin text appears only when the monitor probe is used, and the blank line added
    // after the probe lines ends the sheet only in that case.
    if (d.UseMonitorProbe) {
      lines.push_back(" Probe feedback used during test" +
                      (d.LimitCurrent ? " to limit induced level " + Fmt(d.LimitMargin, "0.0") +
                                            "dB relative to test level."
                                      : std::string(" but not used to limit induced level.")));
      lines.push_back("   Circuit Impedance: " + Fmt(d.CircuitImpedance, "#0.0") + " ohms");
      lines.emplace_back();
    }
    return lines;
  }
};

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

}  // namespace

TestSetup::TestSetup(Host& host, LogWriter writeLog)
    : host_(host), writeLog_(std::move(writeLog)) {}

bool TestSetup::LoadDef(const std::string& path, TestDefinition& r) {
  DefinitionReader in;
  FileError error;
  // The two path fields go through this lambda: the text line is read, then rebased beside the
  // test file before the chain goes on.
  auto file = [&](std::string& field) {
    if (!in.Text(field, error)) return false;
    field = BesideTestFile(path, field);
    return true;
  };
  // The && chain stops at the first failed read, so the order here must match the file layout and
  // SaveDef's writing order line for line. The record filled is the caller's r, not record_.
  const bool ok = in.Open(path, error) && file(r.CalInfoFile) && in.Double(r.StartFreq, error) &&
                  in.Double(r.StopFreq, error) && in.Flag(r.SweepOn, error) &&
                  in.Int32(r.SweepType, error) && in.Double(r.LinStepMHz, error) &&
                  in.Double(r.LogStepPct, error) && in.Double(r.SweepDwell, error) &&
                  in.Flag(r.DiscretesOn, error) && file(r.DiscreteListFile) &&
                  in.Double(r.DiscreteDwell, error) && in.Int32(r.ModType, error) &&
                  in.Float(r.AmDepth, error) && in.Float(r.AmModFreq, error) &&
                  in.Float(r.FmDeviation, error) && in.Float(r.FmModFreq, error) &&
                  in.Float(r.PulseWidth, error) && in.Float(r.PulsePeriod, error) &&
                  in.Flag(r.ConstantPeak, error) && in.Int32(r.LevelingMode, error) &&
                  in.Float(r.InitLevelOffset, error) && in.Float(r.MaxLevelInc, error) &&
                  in.Float(r.InterDwell, error) && in.Int32(r.CalDataUsed, error) &&
                  in.Flag(r.AdjustLevels, error) && in.Double(r.AdjustLevelsDb, error) &&
                  in.Flag(r.UseMonitorProbe, error) && in.Flag(r.LimitCurrent, error) &&
                  in.Float(r.LimitMargin, error) && in.Float(r.CircuitImpedance, error) &&
                  ReadLateFlag(in, r.ModOffBetweenFreqs, error) &&
                  ReadLateFlag(in, r.UseAmDepthForModOff, error);
  if (!ok) return false;
  // The test file name changes only after every value line has been read.
  testFileName_ = path;
  if (writeLog_) writeLog_("Test file: " + path);
  return true;
}

bool TestSetup::SaveDef(const std::string& path, const TestDefinition& r) {
  DefinitionWriter out;
  // Paths are written exactly as r holds them, so a path that was rebased at load is saved in its
  // rebased form rather than made relative again.
  out.Text(r.CalInfoFile);
  out.Number(r.StartFreq);
  out.Number(r.StopFreq);
  out.Flag(r.SweepOn);
  out.Number(static_cast<int>(r.SweepType));
  out.Number(r.LinStepMHz);
  out.Number(r.LogStepPct);
  out.Number(r.SweepDwell);
  out.Flag(r.DiscretesOn);
  out.Text(r.DiscreteListFile);
  out.Number(r.DiscreteDwell);
  out.Number(static_cast<int>(r.ModType));
  // These six floats are written in the same order that LoadDef reads AmDepth through PulsePeriod.
  for (float value :
       {r.AmDepth, r.AmModFreq, r.FmDeviation, r.FmModFreq, r.PulseWidth, r.PulsePeriod}) {
    out.Number(value);
  }
  out.Flag(r.ConstantPeak);
  out.Number(static_cast<int>(r.LevelingMode));
  out.Number(r.InitLevelOffset);
  out.Number(r.MaxLevelInc);
  out.Number(r.InterDwell);
  out.Number(static_cast<int>(r.CalDataUsed));
  out.Flag(r.AdjustLevels);
  out.Number(r.AdjustLevelsDb);
  out.Flag(r.UseMonitorProbe);
  out.Flag(r.LimitCurrent);
  out.Number(r.LimitMargin);
  out.Number(r.CircuitImpedance);
  out.Flag(r.ModOffBetweenFreqs);
  out.Flag(r.UseAmDepthForModOff);
  out.Empty(kSpareLines);
  FileError error;
  // Nothing reaches the file before Save. On failure the error box is shown and testFileName_
  // keeps its previous value.
  if (!out.Save(path, error)) {
    ShowFileError(host_, error, "TestSetup.SaveDef", path);
    return false;
  }
  testFileName_ = path;
  if (writeLog_) writeLog_("Test file saved: " + path);
  return true;
}

bool TestSetup::TestFileIsReadOnly() const {
  namespace fs = std::filesystem;
  // With no file loaded or saved yet, the answer is false.
  if (testFileName_.empty()) return false;
  std::error_code ec;
  const fs::file_status status = fs::status(testFileName_, ec);
  // A file that does not exist, or whose status cannot be read, counts as writable, so saving to a
  // new path is not blocked here.
  if (ec || !fs::exists(status)) return false;
  // The read-only attribute of other systems is a file without write permission.
  constexpr fs::perms kWrite =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  // The file is read-only only when no write bit is set for owner, group or others. For example,
  // 0444 gives true and 0644 gives false.
  return (status.permissions() & kWrite) == fs::perms::none;
}

std::string TestSetup::StringPrintTestSetup(const CalInfoRecord& calInfo) const {
  // The sheet always describes record_, not a record just filled by LoadDef, so callers must store
  // it first.
  const Sheet sheet{record_, calInfo};
  const TestDefinition& d = record_;
  std::vector<std::string> lines{Sheet::kTitle, ""};
  Append(lines, sheet.CalInfoBlock());
  Append(lines, sheet.AdjustBlock());
  Append(lines, sheet.FrequencyBlock());
  Append(lines, sheet.ModulationLine());
  // The text sheet gives the mod-off setting as one line; the paper prints it in different
  // wording, as one or two lines.
  if (d.ModOffBetweenFreqs) {
    lines.push_back(std::string("Mod off between freqs") +
                    (d.UseAmDepthForModOff ? ", using AM depth" : "") + ".");
  }
  Append(lines, sheet.LevelBlock());
  std::string text;
  // Blocks that returned no lines add nothing here, so the text sheet has no blank separators
  // between blocks.
  for (const std::string& line : lines) text += line + kCrLf;
  return text;
}

bool TestSetup::PrintTestSetup(Printer& printer, const CalInfoRecord& calInfo) const {
  const Sheet sheet{record_, calInfo};
  const TestDefinition& d = record_;
  // The printer outcome and its error box are left to PrintDefinition; the lambda only draws the
  // sheet on the page it is given.
  return PrintDefinition(host_, printer, "TestSetup.PrintTestSetup", {}, [&](Printer& paper) {
    auto print = [&paper](const std::vector<std::string>& lines) {
      for (const std::string& line : lines) paper.PrintLine(line);
    };
    // The title is printed at 16 points bold, and the body is printed in 10-point regular type.
    paper.SetFont("Courier New", 16, true);
    paper.PrintLine(Sheet::kTitle);
    paper.SetFont("Courier New", 10, false);
    paper.PrintLine("");
    print(sheet.CalInfoBlock());
    // Unlike the text, the paper puts a blank line after each block even when the block is empty,
    // and two before the modulation line.
    paper.PrintLine("");
    print(sheet.AdjustBlock());
    paper.PrintLine("");
    print(sheet.FrequencyBlock());
    paper.PrintLine("");
    paper.PrintLine("");
    print(sheet.ModulationLine());
    if (d.ModOffBetweenFreqs) {
      paper.PrintLine("Modulation off between frequencies");
      if (d.UseAmDepthForModOff) {
        paper.PrintLine("Use AM Depth to turn off modulation between freqs");
      }
    }
    paper.PrintLine("");
    print(sheet.LevelBlock());
  });
}

}  // namespace brimtal
