// brimtal-run as a process: a calibration and a cable measurement on the simulated bench with
// virtual time, their files, summary and report; Ctrl-C in the middle of a real-time run; the
// exit statuses of bad input and of a question nobody can answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "factors/InterpClass.h"
#include "shell/ScriptedHost.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

struct Finished {
  // It stays -1 when the child was killed by a signal or by Wait's time limit.
  int status = -1;  // exit status, -1 when it did not exit
  std::string out;
  std::string err;
};

// Starts the program with its arguments; standard output and error go to files of dir.
pid_t Start(const std::vector<std::string>& args, const test::TempDir& dir) {
  std::vector<char*> argv;
  // execv needs non-const char pointers, so the arguments are copied into strings that can be
  // changed. Their data() pointers stay valid only while program and copies live unchanged in this
  // scope.
  std::string program = BRIMTAL_RUN_PATH;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The paths are built before the fork, so the child only opens files, redirects and executes.
  const std::string out = dir.File("stdout.txt");
  const std::string err = dir.File("stderr.txt");
  const pid_t pid = fork();
  // In the child, standard input comes from /dev/null, so the program never has a terminal to ask.
  // The prompt test relies on this.
  if (pid == 0) {
    const int devnull = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(devnull, 0);
    dup2(o, 1);
    dup2(e, 2);
    execv(argv[0], argv.data());
    // Code 127 reports a failed execv. _exit leaves the child without running the parent's exit
    // handlers or test teardown.
    _exit(127);
  }
  return pid;
}

// Wait polls every 50 ms without blocking. Once the limit passes, it kills the child with SIGKILL,
// reaps it and returns a Finished with status -1 and empty output.
Finished Wait(pid_t pid, const test::TempDir& dir, std::chrono::seconds limit) {
  Finished finished;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return finished;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Only a normal exit sets the status. The output files are read after the child is gone, so they
  // are complete.
  if (WIFEXITED(status)) finished.status = WEXITSTATUS(status);
  finished.out = test::ReadFileBytes(dir.File("stdout.txt"));
  finished.err = test::ReadFileBytes(dir.File("stderr.txt"));
  return finished;
}

Finished RunToEnd(const std::vector<std::string>& args, const test::TempDir& dir) {
  // Every run that goes to its end gets two minutes before it is killed.
  return Wait(Start(args, dir), dir, std::chrono::seconds(120));
}

std::string PdfText(const std::string& path) {
  std::string text;
  // The command goes through the shell, and the path is in single quotes so spaces in it survive.
  // The PDF text is read from the pipe in 4096-byte pieces until fread returns 0.
  FILE* pipe = popen(("pdftotext -layout '" + path + "' -").c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  pclose(pipe);
  return text;
}

// A settings folder of its own, so that runs in parallel never share a settings file.
std::string SettingsDir(const test::TempDir& dir, const std::string& lines = "") {
  std::filesystem::create_directories(dir.File("settings"));
  // The file starts with a [Bus] section header, and the caller's CRLF-ended lines fall under it.
  // That is how Transcript, Backend and Address settings reach the run.
  test::WriteFileBytes(dir.File("settings/Brimtal.ini"), "[Bus]\r\n" + lines);
  return dir.File("settings");
}

TEST(BrimtalRun, CalibrationOnVirtualTimeWritesItsFilesSummaryAndReport) {
  test::TempDir dir;
  const Finished run =
      RunToEnd({"--settings-dir", SettingsDir(dir), "--virtual-clock", "--yes", "--json",
                "calibrate", test::ExampleFile("bench/iec61000-4-6-cdn.csu"), "--equipment",
                test::ExampleFile("bench/bench.eqp"), "--out", dir.File("cdn"), "--report",
                dir.File("cdn.pdf")},
               dir);
  // The standard error output is printed when the exit status is not 0, to show why the run
  // failed.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"completed\":true"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"recorded\":633"), std::string::npos) << run.out;
  // --out gave the prefix "cdn", and both the .cal and the .bminfo file must exist under it.
  EXPECT_TRUE(std::filesystem::exists(dir.File("cdn.cal")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("cdn.bminfo")));
  const std::string pdf = PdfText(dir.File("cdn.pdf"));
  EXPECT_NE(pdf.find("Complete: 633 frequencies from 0.15 MHz to 80 MHz"), std::string::npos);
  EXPECT_NE(pdf.find("simulated bench | page 1 of"), std::string::npos);
  // With --yes the sensor prompt is answered automatically, and the answer is reported on standard
  // error.
  EXPECT_NE(run.err.find("Move sensor to low freq coupler (answered by --yes)"), std::string::npos);
}

TEST(BrimtalRun, DemoCalibratesThenTestsAgainstTheNewCalibration) {
  test::TempDir dir;
  const Finished run =
      RunToEnd({"--settings-dir", SettingsDir(dir), "--json", "demo", dir.File("demo")}, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* file :
       {"cdn-calibration.cal", "cdn-calibration.bminfo", "cdn-calibration.pdf",
        "iec61000-4-6-level3.tst", "iec61000-4-6-level3.run", "iec61000-4-6-level3.pdf"}) {
    EXPECT_TRUE(std::filesystem::exists(dir.File(std::string("demo/") + file))) << file;
  }
  EXPECT_NE(run.out.find(R"("command":"demo")"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(R"("completed":true)"), std::string::npos) << run.out;
  // The test played back the calibration just made.
  const std::string tst = test::ReadFileBytes(dir.File("demo/iec61000-4-6-level3.tst"));
  // The test definition names the .bminfo just written, which shows the test used the new
  // calibration.
  EXPECT_NE(tst.find("cdn-calibration.bminfo"), std::string::npos);
  const std::string pdf = PdfText(dir.File("demo/iec61000-4-6-level3.pdf"));
  EXPECT_NE(pdf.find("Complete: 633 of 633 frequencies tested"), std::string::npos);
  EXPECT_NE(pdf.find("Test Run Parameters"), std::string::npos);
  EXPECT_NE(pdf.find("Modulation: AM 1.0 kHz 80.0%"), std::string::npos);
  EXPECT_NE(pdf.find("Expanded uncertainty"), std::string::npos);
  EXPECT_NE(pdf.find("Current limit reached at"), std::string::npos);
  EXPECT_NE(pdf.find("Induced current against the limit"), std::string::npos);
  // The run data file holds a row per frequency.
  const std::string data = test::ReadFileBytes(dir.File("demo/iec61000-4-6-level3.run"));
  // At least 633 newlines, one for each frequency of the calibration.
  EXPECT_GE(std::count(data.begin(), data.end(), '\n'), 633);
}

TEST(BrimtalRun, CableOnVirtualTimeWritesTheLossFile) {
  test::TempDir dir;
  const Finished run =
      RunToEnd({"--settings-dir", SettingsDir(dir), "--virtual-clock", "--yes", "cable",
                "--equipment", test::ExampleFile("bench/bench.eqp"), "--start", "1", "--stop",
                "100", "--log-step", "10", "--dwell", "0.2", "--out", dir.File("c.los")},
               dir);
  ASSERT_EQ(run.status, 0) << run.err;
  ScriptedHost host;
  InterpClass table(host);
  // The loss file is read back with InitInterp, which gives 1 on success. Its lowest and highest
  // frequencies must equal --start and --stop.
  ASSERT_EQ(table.InitInterp(dir.File("c.los")), 1);
  EXPECT_EQ(table.MinFreq(), 1);
  EXPECT_EQ(table.MaxFreq(), 100);
}

TEST(BrimtalRun, CtrlCHaltsARealTimeRunWithRfOffAndKeepsTheRows) {
  test::TempDir dir;
  const std::string transcript = dir.File("bus.txt");
  // No --virtual-clock here, so the run goes in real time. The Transcript setting makes the bus
  // traffic appear in bus.txt while the run goes on.
  const pid_t pid =
      Start({"--settings-dir", SettingsDir(dir, "Transcript=" + transcript + "\r\n"), "--yes",
             "--json", "calibrate", test::ExampleFile("bench/iec61000-4-6-cdn.csu"), "--equipment",
             test::ExampleFile("bench/bench.eqp"), "--out", dir.File("half.cal")},
            dir);
  // The instruments take some ten seconds to start, then a frequency every second or so: Ctrl-C
  // once the analyser has been tuned to a fourth frequency, so that three are measured.
  const auto tuned = [&transcript] {
    // The transcript may not exist yet at the first polls, which counts as 0.
    if (!std::filesystem::exists(transcript)) return 0;
    const std::string bus = test::ReadFileBytes(transcript);
    int count = 0;
    // Each search starts one character after the last hit, so every "FREQ:CENT " is counted once.
    for (std::size_t at = bus.find("FREQ:CENT "); at != std::string::npos;
         at = bus.find("FREQ:CENT ", at + 1)) {
      ++count;
    }
    return count;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Polls every 200 ms for up to two minutes, so a slow start does not fail the test too early.
  while (tuned() < 4 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_GE(tuned(), 4) << "the run did not get going";
  // SIGINT is the signal that Ctrl-C sends.
  ASSERT_EQ(kill(pid, SIGINT), 0);
  const Finished run = Wait(pid, dir, std::chrono::seconds(60));
  // A halted run exits with status 1 and reports "halted" in its JSON.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("\"outcome\":\"halted\""), std::string::npos) << run.out;
  // The rows measured so far are saved, and the info file gives their range.
  ASSERT_TRUE(std::filesystem::exists(dir.File("half.cal"))) << run.out;
  const std::string data = test::ReadFileBytes(dir.File("half.cal"));
  // At least two newlines must be saved before the halt.
  EXPECT_GE(std::count(data.begin(), data.end(), '\n'), 2);
  // The bus itself saw RF go off after it last went on.
  const std::string bus = test::ReadFileBytes(transcript);
  const std::size_t lastOn = bus.rfind("\"OUTP ON");
  const std::size_t lastOff = bus.rfind("OUTP OFF");
  ASSERT_NE(lastOn, std::string::npos);
  ASSERT_NE(lastOff, std::string::npos);
  // The last off command must come after the last on command, so RF was left off.
  EXPECT_GT(lastOff, lastOn);
}

TEST(BrimtalRun, BadInputGivesOneClearLineAndItsStatus) {
  test::TempDir dir;
  // The literal holds 11 bytes, and the count 10 keeps the first ten, ending at '\r'. The file
  // starts with control bytes that no set-up or equipment reader should accept.
  test::WriteFileBytes(dir.File("garbage.csu"), std::string("\x01\x02garbage\r\n", 10));
  const std::string settings = SettingsDir(dir);
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"calibrate"}, "setup is required"},
      {{"frobnicate"}, "not expected: frobnicate"},
      {{}, "Give a command: calibrate, cable, test or demo"},
      {{"calibrate", dir.File("none.csu"), "-e", test::ExampleFile("bench/bench.eqp"), "-o",
        dir.File("x.cal")},
       "File does not exist"},
      {{"--settings-dir", settings, "--virtual-clock", "calibrate", dir.File("garbage.csu"), "-e",
        test::ExampleFile("bench/bench.eqp"), "-o", dir.File("x.cal")},
       "Cannot read the calibration set-up"},
      {{"--settings-dir", settings, "--virtual-clock", "calibrate",
        test::ExampleFile("bench/iec61000-4-6-cdn.csu"), "-e", dir.File("garbage.csu"), "-o",
        dir.File("x.cal")},
       "Cannot use the equipment file"},
      {{"cable", "-e", test::ExampleFile("bench/bench.eqp"), "--start", "1", "--stop", "10", "-o",
        dir.File("c.los")},
       "give one of --log-step, --lin-step or --list"},
      {{"--settings-dir", settings, "--virtual-clock", "test", dir.File("garbage.csu"), "-e",
        test::ExampleFile("bench/bench.eqp"), "-o", dir.File("x.run")},
       "Cannot read the test definition"},
      {{"--settings-dir", settings, "--virtual-clock", "cable", "-e",
        test::ExampleFile("bench/bench.eqp"), "--start", "10", "--stop", "1", "--log-step", "10",
        "-o", dir.File("c.los")},
       "out of range"},
  };
  for (const auto& c : cases) {
    const Finished run = RunToEnd(c.args, dir);
    // Every bad input, whether an argument, a missing file or an unreadable file, must exit with
    // status 3 and name its problem on standard error.
    EXPECT_EQ(run.status, 3) << c.says << "\n" << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  // None of the refused runs may leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.cal")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.run")));
  // Virtual time with a real bus is refused.
  const Finished real =
      RunToEnd({"--settings-dir", SettingsDir(dir, "Backend=tcp\r\nAddress19=127.0.0.1:1\r\n"),
                "--virtual-clock", "calibrate", test::ExampleFile("bench/iec61000-4-6-cdn.csu"),
                "-e", test::ExampleFile("bench/bench.eqp"), "-o", dir.File("x.cal")},
               dir);
  EXPECT_EQ(real.status, 3) << real.err;
  EXPECT_NE(real.err.find("--virtual-clock runs only the simulated bench"), std::string::npos)
      << real.err;
}

TEST(BrimtalRun, APromptNobodyCanAnswerStopsTheRun) {
  test::TempDir dir;
  // No --yes and no terminal: the sensor prompt cannot be answered.
  const Finished run = RunToEnd({"--settings-dir", SettingsDir(dir), "--virtual-clock", "--json",
                                 "calibrate", test::ExampleFile("bench/iec61000-4-6-cdn.csu"), "-e",
                                 test::ExampleFile("bench/bench.eqp"), "-o", dir.File("x.cal")},
                                dir);
  // Standard input is /dev/null (see Start), so the prompt has no answer. That gives status 4, and
  // the message goes to the JSON output.
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.out.find("Nobody could answer: Move sensor to low freq coupler"), std::string::npos)
      << run.out;
}

// A meter whose replies cannot be parsed fails at its first reading, with RF on: the driver's
// messages, naming the meter, still reach the terminal (after RF off, as every run shows them),
// the run fails, and the bus saw the generator's output switched off last.
TEST(BrimtalRun, ADriverFailureWithRfOnReachesTheTerminal) {
  test::TempDir dir;
  // The examples are copied so that the broken meter definition below changes only this run's
  // copy.
  std::filesystem::copy(test::ExampleFile("bench"), dir.File("bench"),
                        std::filesystem::copy_options::recursive);
  const std::string meter = dir.File("bench/sim-analyser.mtr");
  std::string definition = test::ReadFileBytes(meter);
  // The parse expression is the definition's last line.
  const std::size_t last = definition.rfind("\r\n", definition.size() - 3);
  ASSERT_NE(last, std::string::npos);
  definition = definition.substr(0, last + 2) + "Bogus(x\r\n";
  test::WriteFileBytes(meter, definition);
  const std::string transcript = dir.File("bus.txt");
  const Finished run = RunToEnd(
      {"--settings-dir", SettingsDir(dir, "Transcript=" + transcript + "\r\n"), "--virtual-clock",
       "--yes", "calibrate", test::ExampleFile("bench/iec61000-4-6-cdn.csu"), "--equipment",
       dir.File("bench/bench.eqp"), "--out", dir.File("cdn")},
      dir);
  // A driver failure exits with status 2. The message may be on either stream, so the two are
  // joined.
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  const std::string said = run.out + run.err;
  EXPECT_NE(said.find("Scripting error"), std::string::npos) << said;
  EXPECT_NE(said.find("Error in reading meter."), std::string::npos) << said;
  const std::string bus = test::ReadFileBytes(transcript);
  const std::size_t off = bus.rfind("OUTP OFF");
  ASSERT_NE(off, std::string::npos);
  const std::size_t on = bus.rfind("OUTP ON");
  // RF must have been switched on at some point, or the failure would not have happened with RF
  // on.
  ASSERT_NE(on, std::string::npos) << "RF was on when the meter failed";
  EXPECT_GT(off, on);
}

}  // namespace
}  // namespace brimtal
