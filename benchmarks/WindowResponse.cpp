// The test run window as the operator meets it, in real time under a window system (run it
// with xvfb-run): how late the window thread handles its events while the run levels and
// dwells, how long a click waits to be handled, the processor time of a 60 s dwell, and how soon
// a click on Halt is taken and RF is off. With --lan the instruments are the bench served by
// brimtal-simbench over LAN sockets, and in the middle of the second step's leveling the bench
// is stopped (SIGSTOP) for 12 s: a dead instrument, whose calls wait for their 10 s timeout.
//   xvfb-run -a build/benchmarks/window_response [--lan] [--light] [--dwell SECONDS]
// --light: the probe looks in five times a second and clicks nothing, for the processor time.
#include <signal.h>
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "equipment/EquipmentLoader.h"
#include "instruments/RunInstruments.h"
#include "instruments/script/ParseReply.h"
#include "shell/Brimtal.h"
#include "shell/Clock.h"
#include "shell/Printer.h"
#include "shell/QtHost.h"
#include "sim/SimBus.h"
#include "testing/frmRunButtons.h"
#include "testing/frmRunTest.h"

namespace brimtal {
namespace {

// The program's host with the operator's answers given at once: OK to the set-up question and
// to messages, No to saving. Everything else is the window's own event pump.
class AnsweringHost final : public Host {
 public:
  explicit AnsweringHost(QtHost& qt) : qt_(qt) {}
  MsgAnswer MsgBox(const std::string& text, MsgButtons buttons, MsgIcon,
                   const std::string&) override {
    std::cout << "  message: " << text.substr(0, text.find_first_of("\r\n")) << "\n";
    switch (buttons) {
      case MsgButtons::YesNo:
      case MsgButtons::YesNoCancel: return MsgAnswer::No;
      case MsgButtons::RetryCancel: return MsgAnswer::Cancel;
      default: return MsgAnswer::OK;
    }
  }
  std::optional<std::string> InputBox(const std::string&, const std::string&,
                                      const std::string&) override {
    return std::nullopt;
  }
  void DoEvents(int maxWaitMs) override { qt_.DoEvents(maxWaitMs); }
  void SetBusy(bool busy) override { qt_.SetBusy(busy); }
  void StartTone(int, int) override {}
  void Beep() override {}
  std::string FileDialog(const FileDialogRequest&) override { return {}; }
  std::string PickDirectory(const std::string&, const std::string&) override { return {}; }
  std::unique_ptr<Printer> PrinterDialog(const PrinterDialogRequest&) override { return nullptr; }
  std::string AppTitle() const override { return qt_.AppTitle(); }

 private:
  QtHost& qt_;
};

// Latencies of one phase of the run, in milliseconds.
struct Phase {
  std::vector<double> eventLate;  // how much later than due the probe timer ran
  std::vector<double> clickWait;  // from a click being queued to its handling
  double seconds = 0;
  double cpuSeconds = 0;
};

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[at];
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Notes when a click queued for a widget is handled.
class ClickProbe : public QObject {
 public:
  explicit ClickProbe(QElapsedTimer& clock) : clock_(clock) {}
  std::optional<qint64> handledAtNs;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && !handledAtNs)
      handledAtNs = clock_.nsecsElapsed();
    return QObject::eventFilter(watched, event);
  }

 private:
  QElapsedTimer& clock_;
};

void PostClick(QWidget* target) {
  const QPointF at = QPointF(target->rect().center());
  const QPointF global = QPointF(target->mapToGlobal(at.toPoint()));
  QCoreApplication::postEvent(
      target, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier));
  QCoreApplication::postEvent(
      target, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                              Qt::NoModifier));
}

void Report(const char* name, const Phase& phase) {
  std::printf(
      "%-10s %6.1f s  event late p99 %6.1f ms, max %7.1f ms (%zu ticks)  click wait p99 "
      "%6.1f ms, max %7.1f ms (%zu clicks)",
      name, phase.seconds, Percentile(phase.eventLate, 0.99), Percentile(phase.eventLate, 1.0),
      phase.eventLate.size(), Percentile(phase.clickWait, 0.99), Percentile(phase.clickWait, 1.0),
      phase.clickWait.size());
  if (phase.seconds > 0) {
    std::printf("  processor %.2f s = %.2f %% of a core", phase.cpuSeconds,
                100.0 * phase.cpuSeconds / phase.seconds);
  }
  std::printf("\n");
}

int Measure(bool lan, double dwellSeconds, bool light) {
  const std::string examples =
      QCoreApplication::applicationDirPath().toStdString() + "/../examples/bench";
  QTemporaryDir folder;
  const std::string dir = folder.path().toStdString();
  const int basePort = 20000 + static_cast<int>(QCoreApplication::applicationPid() % 20000);
  QProcess bench;
  if (lan) {
    // The bus settings, in the settings file and in the per-user store, whichever is in use.
    std::string bus = "[Bus]\nBackend=tcp\n";
    for (int address = 0; address <= 30; ++address) {
      bus += "Address" + std::to_string(address) +
             "=127.0.0.1:" + std::to_string(basePort + address) + "\n";
    }
    std::filesystem::create_directories(dir + "/config/Brimtal");
    std::ofstream(dir + "/Brimtal.ini") << bus;
    std::ofstream(dir + "/config/Brimtal/Brimtal-store.ini") << bus;
    bench.start(QCoreApplication::applicationDirPath() + "/../apps/simbench/brimtal-simbench",
                {"--base-port", QString::number(basePort), "--setup", "eut"});
    if (!bench.waitForStarted(5000)) {
      std::cerr << "brimtal-simbench did not start\n";
      return 1;
    }
    QThread::msleep(500);
  }

  QtHost qt("Brimtal");
  AnsweringHost host(qt);
  SystemClock clock;
  SystemWallClock wall;
  Brimtal context(host, clock, wall, ProgramPaths{dir, "brimtal", dir + "/config", dir});
  context.script = CreateScriptEngine();
  EquipmentLoader loader(host, context.equip, context.sigGen, context.meter, context.pm,
                         *context.bus);
  if (loader.LoadEquipment(examples + "/bench.eqp") != 1) {
    std::cerr << "the example equipment did not load\n";
    return 1;
  }
  TestDefinition def;
  if (!context.testSetup.LoadDef(examples + "/iec61000-4-6-level3.tst", def)) return 1;
  def.CalInfoFile = examples + "/iec61000-4-6-cdn.bminfo";
  // Two steps: leveling, then the dwell being measured, at each.
  def.StopFreq = def.StartFreq * 1.015;
  def.LogStepPct = 1;
  def.SweepDwell = static_cast<float>(dwellSeconds);
  context.testSetup.Record() = def;
  if (context.calInfo.LoadDef(def.CalInfoFile) != 1) return 1;

  std::cout << "bus: " << context.bus->Description() << ", dwell " << dwellSeconds << " s\n";
  frmRunTest* window = frmRunTest::Open(context, dir + "/bench.tst", nullptr);
  if (window == nullptr) return 1;
  auto* dwelling = window->findChild<QLabel*>("StatusBarPanel1");
  auto* stepLabel = window->findChild<QLabel*>("StatusBarPanel2");
  auto* clickTarget = window->findChild<QLabel*>("lblStart");
  auto* halt = window->Buttons().findChild<QAbstractButton*>("cmdHalt");
  auto* start = window->Buttons().findChild<QAbstractButton*>("cmdRun");
  auto* simBus = dynamic_cast<sim::SimBus*>(context.bus.get());

  QElapsedTimer since;
  since.start();
  std::map<std::string, Phase> phases;
  const char* phase = "leveling";
  qint64 lastTickNs = 0;
  qint64 phaseStartNs = 0;
  double phaseStartCpu = 0;
  std::unique_ptr<ClickProbe> click;
  qint64 clickPostedNs = 0;
  std::optional<qint64> stallAtNs;
  std::optional<qint64> haltPostedNs;
  std::optional<qint64> haltTakenNs;
  std::optional<qint64> rfOffNs;
  ClickProbe haltProbe(since);
  halt->installEventFilter(&haltProbe);
  bool started = false;
  // Light: the probe looks in five times a second and clicks nothing, so that the processor
  // time is the window's own.
  const int kTickMs = light ? 200 : 5;

  auto enter = [&](const char* next) {
    const qint64 now = since.nsecsElapsed();
    Phase& ended = phases[phase];
    ended.seconds += static_cast<double>(now - phaseStartNs) / 1e9;
    ended.cpuSeconds += CpuSeconds() - phaseStartCpu;
    phase = next;
    phaseStartNs = now;
    phaseStartCpu = CpuSeconds();
  };

  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(kTickMs);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = since.nsecsElapsed();
    if (lastTickNs != 0)
      phases[phase].eventLate.push_back(static_cast<double>(now - lastTickNs) / 1e6 - kTickMs);
    lastTickNs = now;
    if (!started) return;
    // A click on a label every 100 ms; its wait is noted when it is handled.
    if (click && click->handledAtNs) {
      phases[phase].clickWait.push_back(static_cast<double>(*click->handledAtNs - clickPostedNs) /
                                        1e6);
      clickTarget->removeEventFilter(click.get());
      click.reset();
    }
    if (!light && !click && now - clickPostedNs > 100'000'000) {
      click = std::make_unique<ClickProbe>(since);
      clickTarget->installEventFilter(click.get());
      clickPostedNs = since.nsecsElapsed();
      PostClick(clickTarget);
    }
    const bool inDwell = dwelling->text().startsWith("Dwelling");
    const int step = stepLabel->text().mid(6).toInt();
    const double left = inDwell ? dwelling->text().mid(9).toDouble() : 0;
    if (std::string(phase) == "leveling" && step == 1 && inDwell && left > 1 &&
        left < dwellSeconds - 1) {
      enter("dwell");
    } else if (std::string(phase) == "dwell" && (left <= 1 || step != 1)) {
      enter("step 2");
    }
    if (lan && step == 2 && !stallAtNs && std::string(phase) == "step 2") {
      // The bench stops answering in the middle of the leveling: a dead instrument.
      ::kill(static_cast<pid_t>(bench.processId()), SIGSTOP);
      stallAtNs = since.nsecsElapsed();
      enter("stalled");
      std::cout << "  the bench is stopped\n";
    }
    if (stallAtNs && !haltPostedNs && now - *stallAtNs > 3'000'000'000) {
      haltPostedNs = since.nsecsElapsed();
      PostClick(halt);
    }
    if (stallAtNs && now - *stallAtNs > 12'000'000'000 && std::string(phase) == "stalled") {
      ::kill(static_cast<pid_t>(bench.processId()), SIGCONT);
      enter("after");
      std::cout << "  the bench answers again\n";
    }
    if (!lan && !haltPostedNs && std::string(phase) == "step 2" && step == 2 && inDwell) {
      haltPostedNs = since.nsecsElapsed();
      PostClick(halt);
    }
    if (haltProbe.handledAtNs && !haltTakenNs) haltTakenNs = haltProbe.handledAtNs;
    if (simBus != nullptr && haltPostedNs && !rfOffNs && !simBus->Bench().SigGen().RfOn()) {
      rfOffNs = now;
    }
  });
  probe.start();
  QTimer::singleShot(500, [&] {
    started = true;
    phaseStartNs = since.nsecsElapsed();
    phaseStartCpu = CpuSeconds();
    // Start as a program would press it (the run control window may not be mapped yet), from
    // the event queue as a click comes, not from inside this timer.
    QMetaObject::invokeMethod(start, &QAbstractButton::click, Qt::QueuedConnection);
  });
  // The run ends with the run control window showing Start again.
  QTimer done;
  bool running = false;
  QObject::connect(&done, &QTimer::timeout, [&] {
    if (context.RunActive) running = true;
    if (running && !context.RunActive) {
      if (!haltPostedNs) std::cout << "  the run ended before Halt was clicked\n";
      QCoreApplication::quit();
    }
  });
  done.start(200);
  // A run that does not end in time is a finding too: what was measured is still printed.
  QTimer::singleShot(static_cast<int>((2 * dwellSeconds + 180) * 1000), [] {
    std::cout << "  the run did not end in time\n";
    QCoreApplication::quit();
  });
  QApplication::exec();
  enter("end");
  phases.erase("end");

  for (const char* name : {"leveling", "dwell", "step 2", "stalled", "after"}) {
    if (phases.count(name) != 0) Report(name, phases[name]);
  }
  if (haltPostedNs && haltTakenNs) {
    std::printf("Halt clicked: taken after %.1f ms",
                static_cast<double>(*haltTakenNs - *haltPostedNs) / 1e6);
    if (rfOffNs)
      std::printf(", RF off at the generator after %.1f ms",
                  static_cast<double>(*rfOffNs - *haltPostedNs) / 1e6);
    std::printf("\n");
  }
  std::fflush(stdout);
  if (lan) {
    ::kill(static_cast<pid_t>(bench.processId()), SIGCONT);
    bench.terminate();
    bench.waitForFinished(5000);
  }
  return 0;
}

}  // namespace
}  // namespace brimtal

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const QStringList args = QApplication::arguments();
  const bool lan = args.contains("--lan");
  const bool light = args.contains("--light");
  double dwell = 60;
  const auto at = args.indexOf("--dwell");
  if (at > 0 && at + 1 < args.size()) dwell = args[at + 1].toDouble();
  return brimtal::Measure(lan, dwell, light);
}
