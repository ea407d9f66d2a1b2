// Reading and writing calibration set-up files.
#include "calibration/CalSetup.h"

#include <algorithm>

#include "shell/DefinitionFile.h"

namespace brimtal {

namespace {

// Nine empty lines follow the 23 fields when saving (32 − 23), while LoadDef reads only the first
// 23, so the written and read line counts must be changed together.
constexpr int kReservedTextLines = kCalSetupLinesWritten - kCalSetupLinesRead;

// A line break inside a text would move every later field to the wrong line.
std::string OneLine(std::string text) {
  // Each CR or LF becomes one space, so "Clamp\r\nA" is saved as "Clamp  A" and still fills a
  // single line.
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

// The fields are read in file order, and && stops at the first read that fails, leaving that
// read's error in error; r may then be partly filled.
bool ReadRecord(DefinitionReader& in, CalSetupRecord& r, FileError& error) {
  return in.Double(r.StartFreq, error) && in.Double(r.StopFreq, error) &&
         in.Int32(r.StepType, error) && in.Double(r.LinStepMHz, error) &&
         in.Double(r.LogStepPct, error) && in.Text(r.ListFile, error) &&
         in.Int32(r.LimitType, error) && in.Float(r.CalLevel, error) &&
         in.Text(r.LevelFile, error) && in.Float(r.MaxLevel, error) && in.Float(r.MaxStep, error) &&
         in.Float(r.InitLevel, error) && in.Int32(r.RecordFwdPwr, error) &&
         in.Int32(r.RecordRevPwr, error) && in.Int32(r.LimitFwdPwr, error) &&
         in.Float(r.FwdPwrLimit, error) && in.Double(r.ReservedDouble, error) &&
         in.Double(r.FinalDwell, error) && in.Text(r.DeviceDescription, error) &&
         in.Text(r.AmpUsed, error) && in.Int32(r.CouplingMethod, error) &&
         in.Text(r.SetupDescription, error) && in.Float(r.UserCouplingDb, error);
}

}  // namespace

CalSetup::CalSetup(Host& host) : host_(host) {}

int CalSetup::LoadDef(const std::string& path) {
  DefinitionReader in;
  FileError error;
  CalSetupRecord read;
  // The record is read into a local and moved into record_ only when every field has been read, so
  // a failed file leaves the record in force untouched.
  if (!in.Open(path, error) || !ReadRecord(in, read, error)) {
    ShowFileError(host_, error, "CalSetup.LoadDef", path);
    return 0;
  }
  record_ = std::move(read);
  return 1;
}

int CalSetup::SaveDef(const std::string& path) {
  const CalSetupRecord& r = record_;
  DefinitionWriter out;
  // These calls write the fields in the same order ReadRecord reads them; moving one field in only
  // one of the two shifts every later line.
  out.Number(r.StartFreq);
  out.Number(r.StopFreq);
  out.Number(static_cast<int>(r.StepType));
  out.Number(r.LinStepMHz);
  out.Number(r.LogStepPct);
  // Every text field goes through OneLine.
  out.Text(OneLine(r.ListFile));
  out.Number(static_cast<int>(r.LimitType));
  out.Number(r.CalLevel);
  out.Text(OneLine(r.LevelFile));
  out.Number(r.MaxLevel);
  out.Number(r.MaxStep);
  out.Number(r.InitLevel);
  out.Number(static_cast<int>(r.RecordFwdPwr));
  out.Number(static_cast<int>(r.RecordRevPwr));
  out.Number(static_cast<int>(r.LimitFwdPwr));
  out.Number(r.FwdPwrLimit);
  out.Number(r.ReservedDouble);
  out.Number(r.FinalDwell);
  out.Text(OneLine(r.DeviceDescription));
  out.Text(OneLine(r.AmpUsed));
  out.Number(static_cast<int>(r.CouplingMethod));
  out.Text(OneLine(r.SetupDescription));
  out.Number(r.UserCouplingDb);
  out.Empty(kReservedTextLines);
  FileError error;
  // When the save fails, the box names the path, and 0 is returned.
  if (!out.Save(path, error)) {
    ShowFileError(host_, error, "CalSetup.SaveDef", path);
    return 0;
  }
  return 1;
}

}  // namespace brimtal
