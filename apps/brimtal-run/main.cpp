// brimtal-run: the program's runs from a command line, on the same engines, drivers, files and
// bus configuration as the windows (the simulated bench unless the settings name a bus).
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <string>

#include "instruments/script/ParseReply.h"
#include "report/ui/ReportPdf.h"
#include "runner/Runner.h"
#include "runner/TerminalHost.h"
#include "shell/Brimtal.h"
#include "shell/Clock.h"
#include "shell/PrintFooter.h"

namespace {

// The program's own path, for its settings folder.
std::string ExecutablePath(const char* argv0) {
  // read_symlink on /proc/self/exe gives the running program's absolute path; if that fails,
  // argv[0] is used exactly as typed, which may be relative or a bare name.
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(argv0) : self.string();
}

// Ctrl-C and SIGTERM arrive on a descriptor the waits watch, instead of killing the program.
int SignalDescriptor() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  // The signals must be blocked before the descriptor is made; otherwise their default action ends
  // the program first. On failure the function returns -1, which main passes on unchanged and
  // never closes.
  if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return -1;
  // Non-blocking, so reading the descriptor when no signal is pending does not stall;
  // close-on-exec keeps it out of child processes.
  return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

}  // namespace

int main(int argc, char* argv[]) {
  CLI::App app{
      "Runs Brimtal's calibrations, insertion-loss measurements and immunity tests without a "
      "window."};
  app.set_version_flag("--version", brimtal::ProgramVersionText("brimtal-run"));
  // Zero subcommands must be accepted so that --help and --version work alone; running without a
  // command is refused after parsing.
  app.require_subcommand(0, 1);
  bool json = false;
  bool yes = false;
  bool virtualClock = false;
  std::string settingsDir;
  app.add_flag("--json", json, "Print a machine-readable summary on standard output");
  app.add_flag("--yes,-y", yes,
               "Answer questions Yes/OK where that is safe (on the simulated bench also the "
               "prompts that ask for a sensor to be moved)");
  app.add_flag("--virtual-clock", virtualClock,
               "Run the simulated bench without real waits (refused with a real bus)");

  app.add_option("--settings-dir", settingsDir,
                 "Folder of the settings file Brimtal.ini (default: beside the program when it "
                 "may be written there, else ~/.config/Brimtal)")
      ->check(CLI::ExistingDirectory);

  brimtal::CalibrateArgs cal;
  CLI::App* calibrate = app.add_subcommand("calibrate", "Calibrate the test level in the fixture");
  calibrate->add_option("setup", cal.setupFile, "Calibration set-up (.csu)")
      ->required()
      ->check(CLI::ExistingFile);
  calibrate->add_option("--equipment,-e", cal.equipmentFile, "Equipment file (.eqp)")
      ->required()
      ->check(CLI::ExistingFile);
  calibrate->add_option("--out,-o", cal.outFile, "Calibration data file to write (.cal)")
      ->required();
  calibrate->add_option("--report,-r", cal.reportFile, "Calibration report to write (.pdf)");

  brimtal::CableArgs cable;
  CLI::App* cableCmd =
      app.add_subcommand("cable", "Measure a cable's insertion loss (direct, then inserted)");
  cableCmd->add_option("--equipment,-e", cable.equipmentFile, "Equipment file (.eqp)")
      ->required()
      ->check(CLI::ExistingFile);
  cableCmd->add_option("--start", cable.startMhz, "Lowest frequency, MHz")->required();
  cableCmd->add_option("--stop", cable.stopMhz, "Highest frequency, MHz")->required();
  auto* logStep = cableCmd->add_option("--log-step", cable.logStepPct, "Logarithmic step, %");
  auto* linStep = cableCmd->add_option("--lin-step", cable.linStepMhz, "Linear step, MHz");
  auto* list = cableCmd->add_option("--list", cable.listFile, "Frequency list file (.lst)")
                   ->check(CLI::ExistingFile);
  // These exclusions allow at most one of the three step choices; the case of none given is
  // refused after parsing.
  logStep->excludes(linStep)->excludes(list);
  linStep->excludes(list);
  cableCmd->add_option("--level", cable.levelDbm, "Generator level, dBm (default -10)");
  cableCmd->add_option("--dwell", cable.dwellS, "Dwell before each reading, s (default 1)");
  cableCmd->add_option("--out,-o", cable.outFile, "Insertion-loss file to write (.los)")
      ->required();

  brimtal::TestArgs test;
  CLI::App* testCmd =
      app.add_subcommand("test", "Run an immunity test: play a calibration back onto the EUT");
  testCmd->add_option("definition", test.testFile, "Test definition (.tst)")
      ->required()
      ->check(CLI::ExistingFile);
  testCmd->add_option("--equipment,-e", test.equipmentFile, "Equipment file (.eqp)")
      ->required()
      ->check(CLI::ExistingFile);
  testCmd->add_option("--out,-o", test.outFile, "Run data file to write (.run)")->required();
  testCmd->add_option("--report,-r", test.reportFile, "Test report to write (.pdf)");
  testCmd
      ->add_option("--uncertainty,-u", test.uncertaintyFile,
                   "Uncertainty budget of the test level, stated in the report")
      ->check(CLI::ExistingFile);

  brimtal::DemoArgs demo;
  // Set before parsing, so the positional folder replaces it only when given.
  demo.folder = "brimtal-demo";
  CLI::App* demoCmd = app.add_subcommand(
      "demo",
      "On the simulated bench: calibrate with the example set-up, then play the example test "
      "back against that calibration; every file and both reports go to FOLDER");
  demoCmd->add_option("folder", demo.folder, "Where the files go (default brimtal-demo)");
  demoCmd->add_option("--examples", demo.examplesDir, "The example bench's folder")
      ->check(CLI::ExistingDirectory);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help, version or error text and returns 0 for help and version; every
    // other parse failure becomes kExitBadInput instead of CLI11's own code.
    const int code = app.exit(e);
    return code == 0 ? 0 : brimtal::kExitBadInput;
  }
  if (app.get_subcommands().empty()) {
    std::fprintf(stderr, "Give a command: calibrate, cable, test or demo (--help lists them)\n");
    return brimtal::kExitBadInput;
  }
  // count() is how many times an option was given, so a sum of 0 means none of the three appeared.
  if (cableCmd->parsed() && logStep->count() + linStep->count() + list->count() == 0) {
    std::fprintf(stderr, "cable: give one of --log-step, --lin-step or --list\n");
    return brimtal::kExitBadInput;
  }

  // Qt draws the PDF reports; no display is needed for that.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The folder is made per user, e.g. uid 1000 gives /tmp/runtime-1000, restricted to the owner;
  // failures are ignored through ec, and the variable is set either way.
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    const std::string runtime = "/tmp/runtime-" + std::to_string(getuid());
    std::error_code ec;
    std::filesystem::create_directories(runtime, ec);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, ec);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime));
  }
  // Qt sees only the program name, since CLI11 has already taken the options. QGuiApplication
  // keeps a reference to this count, so it must outlive qt.
  int qtArgc = 1;
  QGuiApplication qt(qtArgc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("brimtal-run"));

  // These are set before the terminal host's options are built below, so the demo never asks the
  // operator anything.
  if (demoCmd->parsed()) {
    // The demo runs the simulated bench on virtual time and answers its own prompts.
    virtualClock = true;
    yes = true;
    if (demo.examplesDir.empty()) {
      // Installed beside the program's share folder, else the build's copy.
      const std::string examples =
          brimtal::ProgramPaths::ForExecutable(ExecutablePath(argv[0])).DataDir("examples");
      std::error_code ec;
      // The data folder is used only when it holds a bench subfolder; is_directory returns false
      // on any error because ec is passed.
      if (!examples.empty() && std::filesystem::is_directory(examples + "/bench", ec)) {
        demo.examplesDir = examples + "/bench";
      }
    }
    if (demo.examplesDir.empty()) {
      std::fprintf(stderr, "demo: the example bench's files are not found; give --examples\n");
      return brimtal::kExitBadInput;
    }
  }

  const int signalFd = SignalDescriptor();
  brimtal::VirtualClock virtualTime;
  brimtal::SystemClock systemTime;
  // Both clocks live for all of main. The virtual one is also given to the host below, so the host
  // can drive it.
  brimtal::Clock& clock = virtualClock ? static_cast<brimtal::Clock&>(virtualTime)
                                       : static_cast<brimtal::Clock&>(systemTime);
  brimtal::TerminalHost::Options options;
  options.assumeYes = yes;
  // Prompts are interactive only when stdin and stderr are both terminals and --yes was not given.
  options.interactive = isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1 && !yes;
  options.virtualClock = virtualClock ? &virtualTime : nullptr;
  options.signalFd = signalFd;
  brimtal::TerminalHost host(options);
  brimtal::SystemWallClock wallClock;
  std::string executable = ExecutablePath(argv[0]);
  // A made-up program path inside the given folder makes ForExecutable place the settings there;
  // e.g. "--settings-dir conf" becomes <cwd>/conf/brimtal-run.
  if (!settingsDir.empty()) {
    executable = (std::filesystem::absolute(settingsDir) / "brimtal-run").string();
  }
  brimtal::Brimtal context(host, clock, wallClock,
                           brimtal::ProgramPaths::ForExecutable(executable));
  // The flag belongs to the context, so it can be handed over only after the context exists.
  host.SetHaltFlag(&context.HaltFlag);
  context.script = brimtal::CreateScriptEngine();
  // The bus is known only after the context has read the settings, so this check cannot happen
  // earlier.
  if (virtualClock && !context.bus->IsSimulated()) {
    host.Say("--virtual-clock runs only the simulated bench; the settings name " +
             context.bus->Description());
    return brimtal::kExitBadInput;
  }
  host.Say("Instruments: " + context.bus->Description());
  context.log.WriteLog("brimtal-run on " + context.bus->Description());

  // Only calibrate, test and demo write PDF reports, and they receive this wrapper; cable takes
  // none.
  const brimtal::ReportWriter writeReport = [](const brimtal::ReportDocument& report,
                                               const std::string& path, std::string& error) {
    return brimtal::WriteReportPdf(report, path, error);
  };
  brimtal::RunSummary summary;
  // At most one subcommand can be parsed, and the no-command case has already returned, so exactly
  // one of these four runs sets summary.
  if (calibrate->parsed()) summary = brimtal::RunCalibrate(context, host, cal, writeReport);
  if (cableCmd->parsed()) summary = brimtal::RunCable(context, host, cable);
  if (testCmd->parsed()) summary = brimtal::RunTest(context, host, test, writeReport);
  if (demoCmd->parsed()) summary = brimtal::RunDemo(context, host, demo, writeReport);
  if (json) std::printf("%s\n", brimtal::SummaryJson(summary).c_str());
  if (signalFd >= 0) close(signalFd);
  return summary.exitCode;
}
