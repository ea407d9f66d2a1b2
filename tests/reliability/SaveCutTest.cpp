// A save cut short never costs the file that was there. Each of the program's savers runs in a
// child process traced system call by system call, and the child is killed (SIGKILL) at every
// one of those stops in turn: before and after each write of the temporary file, between the
// temporary file and the rename, and after it. The destination must then hold either the old
// file or the new one, byte for byte. A save whose writes fail (the file-size limit reached part
// way, a folder nobody may write to, a temporary name that cannot be made) reports the failure
// and leaves the old file too.
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "calibration/CalInfo.h"
#include "calibration/CalSetup.h"
#include "calibration/clsCalFile.h"
#include "equipment/Equip.h"
#include "factors/InterpClass.h"
#include "shell/DefinitionFile.h"
#include "shell/FileIo.h"
#include "shell/ScriptedHost.h"
#include "shell/Settings.h"
#include "support/TestFiles.h"
#include "testing/TestSetup.h"

namespace brimtal {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Writes version 0 (the old file) or 1 (the new one) of a file to path; false when the saver
// reported a failure.
using Saver = std::function<bool(const std::string& path, int version)>;

struct SaverCase {
  const char* name;
  Saver save;
};

void PrintTo(const SaverCase& saver, std::ostream* out) {
  *out << saver.name;
}

// A text file large enough that the buffered writer writes it in many pieces.
bool SaveLargeText(const std::string& path, int version) {
  std::vector<std::string> lines;
  for (int i = 0; i < 4000; ++i) {
    lines.push_back("line " + std::to_string(i) + " of version " + std::to_string(version) +
                    std::string(40, static_cast<char>('a' + version)));
  }
  FileError error;
  return WriteTextLines(path, lines, error);
}

bool SaveCalSetup(const std::string& path, int version) {
  ScriptedHost host;
  CalSetup setup(host);
  CalSetupRecord record;
  record.StartFreq = 0.15;
  record.StopFreq = version == 0 ? 80 : 230;
  record.CalLevel = version == 0 ? 10 : 3;
  record.SetupDescription = version == 0 ? "old set-up" : "new set-up";
  setup.SetRecord(record);
  return setup.SaveDef(path) == 1;
}

bool SaveEquipment(const std::string& path, int version) {
  ScriptedHost host;
  Equip equip(host, nullptr);
  EquipmentConfig config;
  config.SigGenFile = version == 0 ? "old.sg" : "new.sg";
  config.SigGenAddr = static_cast<std::int16_t>(version == 0 ? 19 : 7);
  config.PmBandSwitchFreq = 220;
  equip.SetConfig(config);
  return equip.SaveDef(path) == 1;
}

// The data and info files as a calibration run writes them.
bool SaveCalData(const std::string& path, int version) {
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) {
    lines.push_back(CalDataLine(CalPoint{0.15 + i, -20.0f + static_cast<float>(version), 140.0f,
                                         27.5f, version == 0 ? -999.0f : 8.0f}));
  }
  FileError error;
  return WriteTextLines(path, lines, error);
}

bool SaveCalInfo(const std::string& path, int version) {
  const CalInfoRecord info = MakeCalInfoRecord(version == 0 ? "old" : "new", "amplifier", "CDN", 0,
                                               "", 10.0f, 0.15, version == 0 ? 80 : 230, 0);
  FileError error;
  return WriteTextLines(path, CalInfoLines(info), error);
}

// The table read from a factor file beside the destination (written on first use), saved.
bool SaveFactors(const std::string& path, int version) {
  ScriptedHost host;
  InterpClass table(host);
  const std::string source =
      fs::path(path).parent_path() / ("source" + std::to_string(version) + ".fac");
  if (!fs::exists(source)) {
    WriteFileBytes(source, version == 0 ? "MHz, dB\r\n0.15, 1\r\n80, 2\r\n"
                                        : "MHz, dB\r\n0.15, 1.5\r\n100, 2.5\r\n1000, 3\r\n");
  }
  return table.InitInterp(source) == 1 && table.SaveFile(path) == 1;
}

bool SaveTestDefinition(const std::string& path, int version) {
  ScriptedHost host;
  TestSetup setup(host, nullptr);
  TestDefinition record;
  record.CalInfoFile = "/cal/iec.bminfo";
  record.StartFreq = 0.15;
  record.StopFreq = version == 0 ? 80 : 230;
  record.ModType = version == 0 ? kModAm : kModNone;
  return setup.SaveDef(path, record);
}

bool SaveDefinition(const std::string& path, int version) {
  DefinitionWriter out;
  out.Text(version == 0 ? "Old generator" : "New generator");
  out.Number(19);
  out.Number(version == 0 ? -110.0 : 13.0);
  FileError error;
  return out.Save(path, error);
}

// The settings file lives where the program's paths put it; path is that file. A settings
// write that cannot be made is silent, so success is the value reading back.
bool SaveSetting(const std::string& path, int version) {
  const std::string dir = fs::path(path).parent_path().string();
  INISettings settings(ProgramPaths{dir, "brimtal", dir + "/config"});
  if (settings.Setting().IniPath() != path) return false;
  const std::string value = version == 0 ? "/old/equipment" : "/new/equipment";
  settings.SetEquipDir(value);
  return settings.GetEquipDir() == value;
}

const SaverCase kSavers[] = {
    {"LargeTextFile", SaveLargeText},       {"CalibrationSetup", SaveCalSetup},
    {"EquipmentFile", SaveEquipment},       {"CalibrationData", SaveCalData},
    {"CalibrationInfo", SaveCalInfo},       {"FactorFile", SaveFactors},
    {"TestDefinition", SaveTestDefinition}, {"InstrumentDefinition", SaveDefinition},
    {"SettingsFile", SaveSetting},
};

std::string DestinationName(const SaverCase& saver) {
  return std::string(saver.name) == "SettingsFile" ? "Brimtal.ini" : "file.txt";
}

// What a traced save came to.
struct Traced {
  bool finished = false;  // the child ran to its end before the cut
  int exitCode = -1;
  long stops = 0;  // system-call stops (entries and exits) seen
};

constexpr int kNoTrace = 99;

// Runs the save in a child traced by this process and kills it at its cutAt-th system-call
// stop; cutAt 0 lets it run to the end.
Traced RunCut(const std::function<bool()>& save, long cutAt) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(kNoTrace);
    ::raise(SIGSTOP);
    const bool saved = save();
    ::_exit(saved ? 0 : 1);  // no exit handlers: the child leaves nothing but its file
  }
  Traced traced;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return traced;
  if (WIFEXITED(status)) {
    traced.finished = true;
    traced.exitCode = WEXITSTATUS(status);
    return traced;
  }
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int signal = 0;
  while (true) {
    ::ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
    signal = 0;
    if (::waitpid(pid, &status, 0) != pid) return traced;
    if (WIFEXITED(status)) {
      traced.finished = true;
      traced.exitCode = WEXITSTATUS(status);
      return traced;
    }
    if (WIFSIGNALED(status)) return traced;
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status);  // a signal of the child's own: pass it on
      continue;
    }
    ++traced.stops;
    if (traced.stops == cutAt) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return traced;
    }
  }
}

// The size of a file, -1 when there is none.
long long SizeOf(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? -1 : static_cast<long long>(size);
}

class SaveCut : public ::testing::TestWithParam<SaverCase> {
 protected:
  void SetUp() override {
    dest = dir.File(DestinationName(GetParam()));
    temp = dest + ".saving~";
    ASSERT_TRUE(GetParam().save(dest, 1));
    newBytes = ReadFileBytes(dest);
    ASSERT_TRUE(GetParam().save(dest, 0));
    oldBytes = ReadFileBytes(dest);
    ASSERT_NE(oldBytes, newBytes);
    ASSERT_FALSE(oldBytes.empty());
  }

  std::function<bool()> SaveNew() const {
    const Saver save = GetParam().save;
    const std::string path = dest;
    return [save, path] { return save(path, 1); };
  }

  TempDir dir;
  std::string dest;
  std::string temp;
  std::string oldBytes;
  std::string newBytes;
};

TEST_P(SaveCut, AKillAtAnySystemCallLeavesTheOldFileOrTheNewOneWhole) {
  const Traced whole = RunCut(SaveNew(), 0);
  ASSERT_NE(whole.exitCode, kNoTrace) << "this system does not let a process be traced";
  ASSERT_TRUE(whole.finished);
  ASSERT_EQ(whole.exitCode, 0);
  ASSERT_EQ(ReadFileBytes(dest), newBytes);
  ASSERT_GT(whole.stops, 4);

  // The number of system calls varies a little from run to run (the allocator's), so the cuts
  // go on until the save runs to its end before the cut.
  int keptOld = 0;
  int tookNew = 0;
  int cutMidWrite = 0;
  long cuts = 0;
  for (long cut = 1;; ++cut) {
    ASSERT_LT(cut, 2 * whole.stops + 100) << "the save never ran to its end";
    WriteFileBytes(dest, oldBytes);
    fs::remove(temp);
    const Traced traced = RunCut(SaveNew(), cut);
    const std::string now = ReadFileBytes(dest);
    if (traced.finished) {
      ASSERT_EQ(traced.exitCode, 0);
      ASSERT_EQ(now, newBytes);
      break;
    }
    ++cuts;
    ASSERT_TRUE(now == oldBytes || now == newBytes)
        << "cut at system-call stop " << cut << " of about " << whole.stops << " left "
        << now.size() << " bytes";
    (now == oldBytes ? keptOld : tookNew) += 1;
    const long long tempSize = SizeOf(temp);
    if (tempSize > 0 && tempSize < static_cast<long long>(newBytes.size())) ++cutMidWrite;
  }
  // What the cuts came to, in the XML report (--gtest_output=xml).
  RecordProperty("cuts", static_cast<int>(cuts));
  RecordProperty("keptOld", keptOld);
  RecordProperty("tookNew", tookNew);
  RecordProperty("cutMidWrite", cutMidWrite);
  // The cuts fell on both sides of the rename.
  EXPECT_GT(keptOld, 0);
  EXPECT_GT(tookNew, 0);
  if (std::string(GetParam().name) == "LargeTextFile") {
    EXPECT_GT(cutMidWrite, 2);
  }

  // A temporary file left half written by a cut does not disturb the next save.
  WriteFileBytes(dest, oldBytes);
  WriteFileBytes(temp, newBytes.substr(0, newBytes.size() / 2));
  ASSERT_TRUE(GetParam().save(dest, 1));
  EXPECT_EQ(ReadFileBytes(dest), newBytes);
  EXPECT_FALSE(fs::exists(temp));
}

// Runs the save in a child whose files may not grow beyond limit bytes (as on a full disk: the
// write that would pass it fails); the child's exit code is 0 when the saver reported success.
int SaveWithFileSizeLimit(const std::function<bool()>& save, rlim_t limit) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
    const rlimit rl{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(kNoTrace);
    ::_exit(save() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_P(SaveCut, AWriteThatFailsPartWayIsReportedAndLeavesTheOldFile) {
  // Half the new file fits, then the disk is full.
  const auto limit = static_cast<rlim_t>(newBytes.size() / 2);
  EXPECT_EQ(SaveWithFileSizeLimit(SaveNew(), limit), 1);
  EXPECT_EQ(ReadFileBytes(dest), oldBytes);
  EXPECT_FALSE(fs::exists(temp));
  // Not a single byte fits.
  EXPECT_EQ(SaveWithFileSizeLimit(SaveNew(), 0), 1);
  EXPECT_EQ(ReadFileBytes(dest), oldBytes);
}

TEST_P(SaveCut, ASaveIntoAFolderNobodyMayWriteIsReportedAndLeavesTheOldFile) {
  // As root, permissions do not stop a write: the child gives up its rights first.
  fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dest, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read | fs::perms::others_write);
  const uid_t owner = ::geteuid();
  const std::function<bool()> save = SaveNew();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (owner == 0 && ::setuid(65534) != 0) ::_exit(kNoTrace);
    ::_exit(save() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), kNoTrace);
  if (owner != 0) {
    // The folder is the owner's own: take its write permission away instead.
    fs::permissions(dir.Path(), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(save());
    fs::permissions(dir.Path(), fs::perms::owner_write, fs::perm_options::add);
  } else {
    EXPECT_EQ(WEXITSTATUS(status), 1);
  }
  EXPECT_EQ(ReadFileBytes(dest), oldBytes);
}

TEST_P(SaveCut, ATemporaryNameThatCannotBeMadeIsReportedAndLeavesTheOldFile) {
  fs::create_directory(temp);
  WriteFileBytes(temp + "/inside", "x");
  EXPECT_FALSE(GetParam().save(dest, 1));
  EXPECT_EQ(ReadFileBytes(dest), oldBytes);
}

INSTANTIATE_TEST_SUITE_P(Savers, SaveCut, ::testing::ValuesIn(kSavers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brimtal
