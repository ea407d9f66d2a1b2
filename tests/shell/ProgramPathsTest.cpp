// Where the program finds its manual and examples and keeps a user's settings and files: a
// build tree or portable folder keeps them beside the program, an installation per user.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "shell/ProgramInfo.h"
#include "shell/Settings.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

namespace fs = std::filesystem;

// An installation under dir/usr: usr/bin for the programs, usr/share/brimtal for their data.
ProgramPaths Installation(const test::TempDir& dir) {
  fs::create_directories(dir.Path() / "usr/bin");
  fs::create_directories(dir.Path() / "usr/share/brimtal/manual");
  return ProgramPaths{dir.File("usr/bin"), "brimtal", dir.File("config"), dir.File("home/Brimtal")};
}

TEST(ProgramPaths, AnInstallationKeepsSettingsPerUserEvenWithAWritableProgramFolder) {
  test::TempDir dir;
  const ProgramPaths paths = Installation(dir);
  ASSERT_TRUE(fs::is_directory(paths.programDir));  // writable: the test may run as root
  EXPECT_TRUE(paths.Installed());
  EXPECT_EQ(paths.ShareDir(), dir.File("usr/share/brimtal"));
  EXPECT_EQ(paths.SettingsDir(), dir.File("config/Brimtal"));

  INISettings settings(paths);
  settings.SetEquipDir("/lab");
  EXPECT_TRUE(fs::exists(dir.File("config/Brimtal/Brimtal.ini")));
  EXPECT_FALSE(fs::exists(dir.File("usr/bin/Brimtal.ini")));
}

TEST(ProgramPaths, DataFoldersAreFoundInTheInstallationOrTheBuildTree) {
  test::TempDir dir;
  const ProgramPaths installed = Installation(dir);
  EXPECT_EQ(installed.DataDir("manual"), dir.File("usr/share/brimtal/manual"));
  EXPECT_EQ(installed.DataDir("examples"), "");

  // A build tree: build/apps/brimtal/brimtal with build/manual and build/examples.
  fs::create_directories(dir.Path() / "build/apps/brimtal");
  fs::create_directories(dir.Path() / "build/manual");
  fs::create_directories(dir.Path() / "build/examples");
  const ProgramPaths built{dir.File("build/apps/brimtal"), "brimtal", dir.File("config")};
  EXPECT_FALSE(built.Installed());
  EXPECT_EQ(built.ShareDir(), "");
  EXPECT_EQ(built.SettingsDir(), dir.File("build/apps/brimtal"));
  EXPECT_EQ(built.DataDir("manual"), dir.File("build/manual"));
  EXPECT_EQ(built.DataDir("examples"), dir.File("build/examples"));

  // A portable folder keeps them beside the program, which comes first.
  fs::create_directories(dir.Path() / "build/apps/brimtal/manual");
  EXPECT_EQ(built.DataDir("manual"), dir.File("build/apps/brimtal/manual"));
}

TEST(ProgramPaths, TheUsersFolderIsBrimtalInTheHomeFolder) {
  const char* old = std::getenv("HOME");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("HOME", "/home/lab", 1);
  const ProgramPaths paths = ProgramPaths::ForExecutable("/usr/bin/brimtal");
  if (saved) {
    ::setenv("HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  EXPECT_EQ(paths.userFilesDir, "/home/lab/Brimtal");
  EXPECT_EQ(paths.programDir, "/usr/bin");
}

TEST(INISettings, AnInstalledProgramsDialogsStartInTheUsersFoldersUntilTheSettingsNameOthers) {
  test::TempDir dir;
  INISettings settings(Installation(dir));
  using D = SettingsDirectory;
  const struct {
    D which;
    const char* folder;
  } kinds[] = {
      {D::Equip, "equipment"},
      {D::Cables, "equipment"},
      {D::Factors, "equipment"},
      {D::Probes, "equipment"},
      {D::Calibrations, "calibrations"},
      {D::TestSetups, "test-setups"},
      {D::TestResults, "results"},
      {D::FreqList, "frequency-lists"},
      {D::InsertionLoss, "insertion-loss"},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.folder);
    const std::string expected = dir.File(std::string("home/Brimtal/") + kind.folder);
    EXPECT_EQ(settings.GetDir(kind.which), expected);
    EXPECT_TRUE(fs::is_directory(expected));  // made, so that a dialog can start in it
  }
  // Nothing was written into the settings by reading them.
  EXPECT_FALSE(fs::exists(dir.File("config/Brimtal/Brimtal.ini")));

  settings.SetCalibrationsDir("/lab/cal");
  EXPECT_EQ(settings.GetCalibrationsDir(), "/lab/cal");
  EXPECT_EQ(settings.GetTestSetupsDir(), dir.File("home/Brimtal/test-setups"));
}

TEST(INISettings, APortableProgramsDialogsStartInTheProgramFolder) {
  test::TempDir dir;
  INISettings settings(
      ProgramPaths{dir.Path().string(), "brimtal", dir.File("config"), dir.File("home/Brimtal")});
  EXPECT_EQ(settings.GetCalibrationsDir(), dir.Path().string());
  EXPECT_FALSE(fs::exists(dir.File("home")));
}

TEST(ProgramInfo, VersionAndHelpOptions) {
  EXPECT_EQ(FindInfoOption({}), InfoOption::None);
  EXPECT_EQ(FindInfoOption({"/e:/lab/a.eqp"}), InfoOption::None);
  EXPECT_EQ(FindInfoOption({"/e:/lab/a.eqp", "--version"}), InfoOption::Version);
  EXPECT_EQ(FindInfoOption({"--help", "--version"}), InfoOption::Help);
  EXPECT_EQ(FindInfoOption({"-version"}), InfoOption::None);
}

}  // namespace
}  // namespace brimtal
