// The brimtal program: builds the program's context, runs the start-up and shows the main menu.
#include <QApplication>
#include <QIcon>
#include <iostream>
#include <string>
#include <vector>

#include "calibration/frmCalSetup.h"
#include "calibration/frmCblSetup.h"
#include "calibration/frmRunCal.h"
#include "equipment/frmEquipment.h"
#include "instruments/script/ParseReply.h"
#include "shell/Brimtal.h"
#include "shell/Clock.h"
#include "shell/LogFile.h"
#include "shell/PrintFooter.h"
#include "shell/ProgramInfo.h"
#include "shell/QtHost.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "shell/TopMenu.h"
#include "testing/frmTestDef.h"

namespace {

constexpr const char* kUsage =
    "Usage: brimtal [\"/e:EQUIPMENT.eqp\"] [\"/t:TEST.tst\"]\n"
    "       brimtal --version | --help\n"
    "Runs RF conducted-immunity tests: calibration, test runs and reports.\n"
    "  /e:FILE    load this equipment file instead of the default one\n"
    "  /t:FILE    open this test definition at start-up\n"
    "  --version  print the version and exit\n"
    "  --help     print this text and exit\n"
    "See brimtal(1) and the manual under Help.\n";

}  // namespace

int main(int argc, char* argv[]) {
  // Answered before any window system is needed, so they work on any terminal.
  switch (brimtal::FindInfoOption(std::vector<std::string>(argv + 1, argv + argc))) {
    case brimtal::InfoOption::Version:
      std::cout << brimtal::ProgramVersionText("brimtal") << "\n";
      return 0;
    case brimtal::InfoOption::Help: std::cout << kUsage; return 0;
    case brimtal::InfoOption::None: break;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brimtal"));
  // The desktop entry and the icon of an installed program.
  QGuiApplication::setDesktopFileName(QStringLiteral("brimtal"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("brimtal")));
  QApplication::setQuitOnLastWindowClosed(false);

  brimtal::QtHost host("Brimtal");
  brimtal::SystemClock clock;
  brimtal::SystemWallClock wallClock;
  brimtal::Brimtal context(
      host, clock, wallClock,
      brimtal::ProgramPaths::ForExecutable(QApplication::applicationFilePath().toStdString()));

  host.SetSimulatedBench(context.bus->IsSimulated());
  brimtal::TopMenu menu(context);
  QObject::connect(&menu, &brimtal::TopMenu::Closing, &app, &QApplication::quit);

  brimtal::LockFileInstanceGuard guard("brimtal");
  brimtal::Startup startup(host, context.settings, context.log, guard, context.paths);
  startup.hooks.createScriptEngine = [&context] { context.script = brimtal::CreateScriptEngine(); };
  brimtal::InsertionLossSeat insertionLoss(context);
  brimtal::WireEquipment(
      context, startup.hooks, menu,
      [&insertionLoss](brimtal::frmEquipment& caller) { insertionLoss.Open(caller); });
  brimtal::WireCalibration(context, menu,
                           [&context](const brimtal::CalSetupRecord& setup, QWidget* editor) {
                             brimtal::frmRunCal::Open(context, setup, editor);
                           });
  brimtal::WireTestDefinition(context, startup.hooks, menu);
  context.gpib.SetQuitHandler([] { QApplication::exit(1); });
  // Which instruments this session drives goes into the log before anything is loaded.
  context.log.WriteLog("Instrument bus: " + context.bus->Description());
  for (const std::string& problem : context.busConfig.problems) {
    context.log.WriteLog("Instrument bus setting ignored: " + problem);
    context.host.MsgBox(problem, brimtal::MsgButtons::OK, brimtal::MsgIcon::Exclamation);
  }

  // Qt has taken its own options out of argv; what is left is the program's command line.
  const std::vector<std::string> args(argv + 1, argv + argc);
  const brimtal::StartupOutcome outcome = startup.Run(menu, args);
  if (outcome.endProgram) return 0;
  context.HelpFilePath = outcome.helpFilePath;

  // A test definition named on the command line has opened its window in place of the menu.
  if (!outcome.testDefinitionOpened) menu.show();
  return app.exec();
}
