// The interp program: merges correction-factor files and interpolates them. It takes no
// arguments but --version and --help, and keeps no settings.
#include <QApplication>
#include <QIcon>
#include <iostream>
#include <string>
#include <vector>

#include "interp/frmTest.h"
#include "shell/PrintFooter.h"
#include "shell/ProgramInfo.h"
#include "shell/QtHost.h"

int main(int argc, char* argv[]) {
  // Answered before any window system is needed, so they work on any terminal.
  switch (brimtal::FindInfoOption(std::vector<std::string>(argv + 1, argv + argc))) {
    case brimtal::InfoOption::Version:
      std::cout << brimtal::ProgramVersionText("interp") << "\n";
      return 0;
    case brimtal::InfoOption::Help:
      std::cout << "Usage: interp [--version | --help]\n"
                   "Merges correction-factor files and interpolates them.\n"
                   "See interp(1) and the manual under Help.\n";
      return 0;
    case brimtal::InfoOption::None: break;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Interp"));
  QGuiApplication::setDesktopFileName(QStringLiteral("brimtal-interp"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("brimtal-interp")));
  brimtal::QtHost host("Interp");
  brimtal::frmTest window(host);
  window.show();
  return QApplication::exec();
}
