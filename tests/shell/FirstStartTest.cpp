// The first start of an installed brimtal without an equipment file: the example bench is
// offered once, copied into the user's own folder and loaded; the installation is only read.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "shell/LogFile.h"
#include "shell/ScriptedHost.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

namespace fs = std::filesystem;

// Reports that no other copy is running, so every Start in these tests goes on as the only
// instance.
struct NoOtherCopy : InstanceGuard {
  bool AnotherInstanceRunning() override { return false; }
};

// Drops caption and label text; these tests check only messages, loads and files.
struct NoDisplay : StartupDisplay {
  void SetCaption(const std::string&) override {}
  void SetLabel1(const std::string&) override {}
};

// Every file under a folder with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  // Keys are paths relative to the folder, so two trees compare equal when they hold the same
  // names with the same bytes. Folders themselves are skipped, so an empty folder adds nothing.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).string()] = test::ReadFileBytes(entry.path());
    }
  }
  return files;
}

// An installation under dir/usr with the example bench in usr/share/brimtal/examples/bench,
// and a user whose settings go to dir/config and whose files go to dir/home/Brimtal.
struct FirstStart : ::testing::Test {
  test::TempDir dir;
  // Declared after dir, so the temporary folder exists when Installed() builds the tree. settings
  // and log are declared later and take paths and settings, so reordering these fields would break
  // their setup.
  ProgramPaths paths = Installed();
  INISettings settings{paths};
  FixedWallClock clock;
  LogFile log{settings, clock, dir.File("runlog.bml")};
  ScriptedHost host;
  NoOtherCopy guard;
  NoDisplay display;
  // Every path the startup asked to load, in order, across all Starts of one test.
  std::vector<std::string> loaded;
  // A snapshot of the installed bench taken in SetUp, before any start, later compared with both
  // the user's copy and the installation.
  std::map<std::string, std::string> examples;

  ProgramPaths Installed() {
    fs::create_directories(dir.Path() / "usr/bin");
    fs::create_directories(dir.Path() / "usr/share/brimtal/examples");
    fs::copy(test::ExampleFile("bench"), dir.Path() / "usr/share/brimtal/examples/bench");
    return ProgramPaths{dir.File("usr/bin"), "brimtal", dir.File("config"),
                        dir.File("home/Brimtal")};
  }
  void SetUp() override { examples = Contents(Bench()); }
  fs::path Bench() const { return dir.Path() / "usr/share/brimtal/examples/bench"; }
  std::string UserBench() const { return dir.File("home/Brimtal/equipment"); }

  // Each call builds a fresh Startup over the same host, settings and paths. A second call
  // therefore sees what the first wrote into the settings and the user's folder, as a second
  // launch would.
  StartupOutcome Start(const std::vector<std::string>& args = {}) {
    Startup startup(host, settings, log, guard, paths);
    // The hook only records the path; no equipment is read.
    startup.hooks.loadEquipment = [this](const std::string& path) {
      loaded.push_back(path);
      return 1;
    };
    return startup.Run(display, args);
  }
  // True when exactly one message was shown and it was a yes/no question.
  bool AskedOnce() const {
    return host.Messages().size() == 1 && host.Messages()[0].buttons == MsgButtons::YesNo &&
           host.Messages()[0].icon == MsgIcon::Question;
  }
};

TEST_F(FirstStart, YesCopiesTheExampleBenchIntoTheUsersFolderAndLoadsIt) {
  host.QueueAnswer(MsgAnswer::Yes);
  const StartupOutcome outcome = Start();
  ASSERT_TRUE(AskedOnce());
  // The question names the folder the bench will be copied to.
  EXPECT_NE(host.Messages()[0].text.find(UserBench()), std::string::npos);

  const std::string file = UserBench() + "/bench.eqp";
  EXPECT_EQ(outcome.equipPath, file);
  EXPECT_EQ(loaded, std::vector<std::string>{file});
  EXPECT_EQ(settings.GetDefaultEquipFile(), file);
  EXPECT_EQ(Contents(UserBench()), examples);
  EXPECT_EQ(Contents(Bench()), examples);  // the installation is only read
  // The manual of an installation lies in its data folder.
  EXPECT_EQ(outcome.helpFilePath, dir.File("usr/share/brimtal/manual/brimtal"));

  // The next start loads the user's bench without asking.
  host.ClearMessages();
  Start();
  EXPECT_TRUE(host.Messages().empty());
  // Both starts loaded the same file, so the second start took it from the settings written by the
  // first.
  EXPECT_EQ(loaded, (std::vector<std::string>{file, file}));
}

TEST_F(FirstStart, NoIsKeptAndNotAskedAgain) {
  host.QueueAnswer(MsgAnswer::No);
  const StartupOutcome outcome = Start();
  ASSERT_TRUE(AskedOnce());
  EXPECT_EQ(outcome.equipPath, "");
  EXPECT_TRUE(loaded.empty());
  // Declining copies nothing into the user's folder.
  EXPECT_FALSE(fs::exists(UserBench() + "/bench.eqp"));

  host.ClearMessages();
  Start();
  EXPECT_TRUE(host.Messages().empty());
  EXPECT_TRUE(loaded.empty());
}

TEST_F(FirstStart, FilesTheUserAlreadyHasAreKept) {
  fs::create_directories(UserBench());
  // A file the user already has, with its own bytes, must survive while the other example files
  // are still copied beside it.
  test::WriteFileBytes(UserBench() + "/bench.eqp", "the user's own\r\n");
  host.QueueAnswer(MsgAnswer::Yes);
  Start();
  EXPECT_EQ(test::ReadFileBytes(UserBench() + "/bench.eqp"), "the user's own\r\n");
  auto expected = examples;
  expected["bench.eqp"] = "the user's own\r\n";
  EXPECT_EQ(Contents(UserBench()), expected);
  EXPECT_FALSE(fs::exists(UserBench() + "/bench.eqp.part"));
}

TEST_F(FirstStart, ACopyThatFailsIsReportedAndOfferedAgainNextTime) {
  fs::create_directories(dir.Path() / "home/Brimtal");
  // A plain file where the folder should be makes the copy fail. The user sees two messages: the
  // question, then the warning.
  test::WriteFileBytes(UserBench(), "a file where the folder should be");
  host.QueueAnswer(MsgAnswer::Yes);
  const StartupOutcome outcome = Start();
  ASSERT_EQ(host.Messages().size(), 2u);
  EXPECT_TRUE(host.Messages()[1].text.starts_with("The example bench could not be copied to " +
                                                  UserBench()));
  EXPECT_EQ(host.Messages()[1].icon, MsgIcon::Exclamation);
  EXPECT_EQ(outcome.equipPath, "");
  EXPECT_TRUE(loaded.empty());

  // Once the blocking file is gone, the failed copy is offered again and succeeds.
  fs::remove(UserBench());
  host.ClearMessages();
  host.QueueAnswer(MsgAnswer::Yes);
  Start();
  EXPECT_TRUE(AskedOnce());
  EXPECT_EQ(loaded, std::vector<std::string>{UserBench() + "/bench.eqp"});
}

TEST_F(FirstStart, NothingIsOfferedWhenAnEquipmentFileIsNamedOrNoExampleIsInstalled) {
  // Named on the command line.
  Start({"/e:/lab/a.eqp"});
  EXPECT_TRUE(host.Messages().empty());
  EXPECT_EQ(loaded, std::vector<std::string>{"/lab/a.eqp"});

  // Named by the settings.
  settings.SetDefaultEquipFile("/lab/b.eqp");
  Start();
  EXPECT_TRUE(host.Messages().empty());
  EXPECT_EQ(loaded.back(), "/lab/b.eqp");

  // No example bench installed.
  settings.Setting().DeleteKey("Equip", "File");
  fs::remove_all(Bench());
  Start();
  EXPECT_TRUE(host.Messages().empty());
  // Still two loads from the earlier starts: with no file named and no bench installed, nothing is
  // loaded or asked.
  EXPECT_EQ(loaded.size(), 2u);
}

}  // namespace
}  // namespace brimtal
