// The settings file (clsSetting, INISettings and the bus section), read in file mode and in
// store mode. Reading raises nothing but the reading errors; a write either takes effect or
// leaves the file as it was.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "FuzzSupport.h"
#include "instruments/bus/BusConfig.h"
#include "shell/Settings.h"

namespace brimtal::fuzz {
namespace {

// These are the only two error numbers a read may raise; any other number fails the Check and
// aborts.
bool IsReadingError(const SettingError& error) {
  return error.Number() == settingerr::kReadingSetting ||
         error.Number() == settingerr::kReadingSection;
}

void ReadAll(clsSetting& setting) {
  std::vector<std::string> sections;
  try {
    // If this throws, sections stays empty and nothing further is read from this setting.
    sections = setting.GetSectionNames();
  } catch (const SettingError& error) {
    Check(IsReadingError(error));
  }
  for (const auto& section : sections) {
    SettingRows rows;
    try {
      // A section that fails to read leaves rows empty, and the loop moves on to the next section.
      rows = setting.GetSettingAll(section);
    } catch (const SettingError& error) {
      Check(IsReadingError(error));
    }
    for (const auto& [key, value] : rows) {
      try {
        // A returned value must fit within clsSetting::kValueBuffer.
        Check(setting.GetSettingStr(section, key, "").size() < clsSetting::kValueBuffer);
        // The same key is read as a number too; its result is discarded, so only what it throws is
        // checked.
        setting.GetSettingInt(section, key, 0);
      } catch (const SettingError& error) {
        Check(IsReadingError(error));
      }
    }
  }
}

void WriteOne(clsSetting& setting, const std::string& path) {
  // The bytes are taken before the write so that a write that does not take effect can be compared
  // with them.
  const std::string before = ReadWhole(path);
  setting.SaveSettingStr("Fuzz", "Key", "value");
  std::string read;
  try {
    read = setting.GetSettingStr("Fuzz", "Key", "");
  } catch (const SettingError& error) {
    Check(IsReadingError(error));
  }
  // The write has either taken effect or left the file byte for byte as it was.
  Check(read == "value" || ReadWhole(path) == before);
}

}  // namespace
}  // namespace brimtal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brimtal;
  using namespace brimtal::fuzz;
  const ProgramPaths paths{WorkDir(), "brimtal", WorkDir() + "/config"};
  const std::string iniPath = WriteInput("Brimtal.ini", AsText(data, size));

  INISettings settings(paths);
  // The settings must find the input written just above as their INI file.
  Check(settings.Setting().IniPath() == iniPath);
  // All getters share one try, so the first reading error skips the getters after it.
  try {
    settings.GetEquipDir();
    settings.GetDefaultEquipFile();
    settings.GetCalibrationsDir();
    settings.GetTestResultsDir();
    settings.GetRunTestFormPosition();
    settings.GetManualFormPosition();
    settings.GetRunButtonsPosition();
    settings.GetLogToFile();
  } catch (const SettingError& error) {
    Check(IsReadingError(error));
  }
  clsSetting& file = settings.Setting();
  // Reading errors become the fallback here, so the bus reader gets a value for every key and
  // never sees the exception.
  const auto bus = bus::ReadBusConfig(
      [&file](const std::string& section, const std::string& key, const std::string& fallback) {
        try {
          return file.GetSettingStr(section, key, fallback);
        } catch (const SettingError& error) {
          Check(IsReadingError(error));
          return fallback;
        }
      });
  ReadAll(file);
  // The write comes after every read, so the reads see the input exactly as given.
  WriteOne(file, iniPath);

  // The same text as the per-user store.
  clsSetting store(paths);
  store.Init("Brimtal", 0);
  // WriteInput aborts when it cannot open its file, so the store's folder is made first.
  std::filesystem::create_directories(std::filesystem::path(store.StorePath()).parent_path());
  WriteInput("config/Brimtal/Brimtal-store.ini", AsText(data, size));
  ReadAll(store);
  return 0;
}
