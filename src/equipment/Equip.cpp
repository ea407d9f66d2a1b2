// Reading and writing the equipment file.
#include "equipment/Equip.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "shell/DefinitionFile.h"
#include "shell/VbText.h"

namespace brimtal {

namespace {
// Nine blank lines follow the 17 fields, so a saved file has 26 lines; ReadDef reads only the
// first 17.
constexpr int kReservedLines = 9;

// A relative path in an equipment file names a file beside the equipment file, so that a set
// of files works wherever it is copied and whatever the working folder is.
std::string BesideEquipmentFile(const std::string& equipPath, const std::string& path) {
  namespace fs = std::filesystem;
  // Blank and absolute paths come back unchanged. A relative one is joined to the equipment file's
  // folder: "/sets/a.eqp" with "../defs/sg.def" gives "/defs/sg.def". If the path cannot be made
  // absolute, the folder is taken from the path as given.
  if (vbtext::Trim(path).empty() || fs::path(path).is_absolute()) return path;
  std::error_code ec;
  fs::path folder = fs::absolute(fs::path(equipPath), ec).parent_path();
  if (ec) folder = fs::path(equipPath).parent_path();
  return (folder / path).lexically_normal().string();
}
}  // namespace

Equip::Equip(Host& host, LogWriter writeLog) : host_(host), writeLog_(std::move(writeLog)) {}

bool Equip::ReadDef(const std::string& path, EquipmentConfig& config) const {
  DefinitionReader in;
  FileError error;
  EquipmentConfig c;
  // Reads a file-name field and rewrites it as a path resolved against the equipment file.
  auto file = [&](std::string& field) {
    if (!in.Text(field, error)) return false;
    field = BesideEquipmentFile(path, field);
    return true;
  };
  // The chain stops at the first read that fails, leaving error describing that field. Everything
  // is read into c, so config is untouched until all 17 fields have been read.
  const bool ok = in.Open(path, error) && file(c.SigGenFile) && in.Int16(c.SigGenAddr, error) &&
                  file(c.MeterFile) && in.Int16(c.MeterAddr, error) && file(c.PwrMtrFile) &&
                  in.Int16(c.PwrMtrAddr, error) && in.Int32(c.PmCoupling, error) &&
                  in.Double(c.PmBandSwitchFreq, error) && file(c.CableLossFile) &&
                  file(c.FwdPortFile) && file(c.RevPortFile) && file(c.MaxAmpPowerFile) &&
                  file(c.ProbeFile) && in.Int32(c.AmpType, error) &&
                  in.Flag(c.IfiMonitorPower, error) && in.Flag(c.IfiAttenBetweenSteps, error) &&
                  in.Double(c.AmpBandSwitchFreq, error);
  if (!ok) {
    ShowFileError(host_, error, "Equip.LoadDef", path);
    return false;
  }
  config = std::move(c);
  return true;
}

int Equip::LoadDef(const std::string& path) {
  EquipmentConfig config;
  if (!ReadDef(path, config)) return 0;
  // The record and the file in use change only after a complete read.
  TakeConfig(config, path);
  return 1;
}

void Equip::TakeConfig(const EquipmentConfig& config, const std::string& path) {
  config_ = config;
  fileName_ = path;
  if (writeLog_) writeLog_("Equip file: " + path);
}

int Equip::SaveDef(const std::string& path) {
  // Fields are written in the order ReadDef reads them. File names read earlier are saved in their
  // resolved form, not as first written.
  const EquipmentConfig& c = config_;
  DefinitionWriter out;
  out.Text(c.SigGenFile);
  out.Number(static_cast<int>(c.SigGenAddr));
  out.Text(c.MeterFile);
  out.Number(static_cast<int>(c.MeterAddr));
  out.Text(c.PwrMtrFile);
  out.Number(static_cast<int>(c.PwrMtrAddr));
  out.Number(static_cast<int>(c.PmCoupling));
  out.Number(c.PmBandSwitchFreq);
  out.Text(c.CableLossFile);
  out.Text(c.FwdPortFile);
  out.Text(c.RevPortFile);
  out.Text(c.MaxAmpPowerFile);
  out.Text(c.ProbeFile);
  out.Number(static_cast<int>(c.AmpType));
  out.Flag(c.IfiMonitorPower);
  out.Flag(c.IfiAttenBetweenSteps);
  out.Number(c.AmpBandSwitchFreq);
  out.Empty(kReservedLines);
  FileError error;
  if (!out.Save(path, error)) {
    ShowFileError(host_, error, "Equip.SaveDef", path);
    return 0;
  }
  // The file in use changes only after a successful save.
  fileName_ = path;
  if (writeLog_) writeLog_("Equip file saved: " + path);
  return 1;
}

}  // namespace brimtal
