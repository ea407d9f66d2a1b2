// The test run window with its run controls and manual mode window, on the simulated bench with
// the program's drivers, driven by real mouse and key events and a scripted operator: opening,
// a whole run with manual mode (arrow keys, thresholds, Return), the save question and the run
// data file, Halt, manual mode twice and Halt in it, the units of the present step, the three
// printouts as PDF files, the arrow keys' filter, and Start of the test definition window opening
// the run.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>

#include "shell/Brimtal.h"
#include "shell/Clock.h"
#include "shell/LogFile.h"
#include "shell/ManualIndex.h"
#include "shell/QtPrinter.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "shell/TopMenu.h"
#include "shell/VbText.h"
#include "shell/ui/UiGlobals.h"
#include "support/ExampleTestRun.h"
#include "support/TestFiles.h"
#include "testing/RunPrintouts.h"
#include "testing/frmManual.h"
#include "testing/frmRunButtons.h"
#include "testing/frmRunTest.h"
#include "testing/frmTestDef.h"
#include "testing/ui/RunPlot.h"

namespace brimtal {
namespace {

template <typename T>
T* Control(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  if (control == nullptr) qFatal("no control %s", name);
  return control;
}

QString Text(QWidget& window, const char* name) {
  return Control<QLabel>(window, name)->text();
}

void Click(QWidget& window, const char* name) {
  auto* button = Control<QAbstractButton>(window, name);
  // A check box takes clicks on its box and its text, which lie at its left.
  const QPoint at = qobject_cast<QCheckBox*>(button) != nullptr
                        ? QPoint(button->height() / 2, button->height() / 2)
                        : button->rect().center();
  QTest::mouseClick(button, Qt::LeftButton, {}, at);
}

// An arrow key as the keyboard sends it, to whichever widget has the focus; held keys repeat.
void Key(QWidget* target, int key, bool repeat = false) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), repeat);
  QApplication::sendEvent(target, &release);
}

void Hold(QWidget* target, int key, int times) {
  for (int i = 0; i < times; ++i) Key(target, key, i > 0);
}

// The manual window's timer period ends.
void Tick(frmManual& manual) {
  QVERIFY(QMetaObject::invokeMethod(Control<QTimer>(manual, "Timer1"), "timeout"));
}

void Screenshot(QWidget& window, const char* name) {
  const QByteArray folder = qgetenv("BRIMTAL_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QVERIFY(window.grab().save(QString::fromUtf8(folder) + "/" + name));
}

// The text of a PDF file as pdftotext gives it, one string per page.
QStringList PdfPages(const std::string& path) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QString::fromStdString(path), QStringLiteral("-")});
  if (!process.waitForFinished(20000)) return {};
  QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QChar('\f'));
  if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

// 0.15 to 0.5 MHz in 10 % steps (14 frequencies) of the example test: 80 % AM, forward-power
// leveling, the induced current limited.
TestDefinition ShortDefinition() {
  TestDefinition def = test::ExampleTestDefinition();
  def.StopFreq = 0.5;
  def.LogStepPct = 10;
  def.SweepDwell = 1;
  return def;
}

CalInfoRecord BenchCalInfo() {
  CalInfoRecord info;
  info.SetupDescription = "IEC 61000-4-6 level 3, 150 ohm CDN";
  info.AmpUsed = "Simulated 75 W amplifier";
  info.DeviceDescription = "CDN M3";
  return info;
}

// The operator's actions, one at a time, each once its moment has come.
struct Script {
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  std::deque<Step> steps;
  bool busy = false;
  void When(std::function<bool()> ready, std::function<void()> act) {
    steps.push_back({std::move(ready), std::move(act)});
  }
  void Then(std::function<void()> act) {
    When([] { return true; }, std::move(act));
  }
  void Turn() {
    // The instruments let events through while they work: one action at a time.
    if (busy || steps.empty() || !steps.front().ready()) return;
    busy = true;
    Step step = std::move(steps.front());
    steps.pop_front();
    step.act();
    busy = false;
  }
};

struct RunWindow {
  test::BenchRunRig rig;
  test::TempDir dir;
  INISettings settings{ProgramPaths{dir.Path().string(), "brimtal", dir.File("config")}};
  std::vector<std::string> log;
  TestDefinition def;
  std::unique_ptr<frmRunTest> window;
  Script script;

  explicit RunWindow(const TestDefinition& definition = ShortDefinition()) : def(definition) {
    frmRunTest::Extras extras;
    extras.caption = "Brimtal (simulated bench)";
    extras.settings = &settings;
    extras.testFile = dir.File("short.tst");
    window = std::make_unique<frmRunTest>(
        RunEnvironment{rig.host, rig.clock, rig.delay, rig.speaker, rig.halt, rig.active,
                       *rig.instruments, rig.equip->Config(),
                       [this](SettingsDirectory) { return dir.Path().string(); },
                       [this](const std::string& line) { log.push_back(line); }},
        def, BenchCalInfo(), nullptr, std::move(extras));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qFatal("window not shown");
    rig.host.OnDoEvents([this] { script.Turn(); });
  }
  frmRunButtons& Buttons() { return window->Buttons(); }
  QTableWidget* Grid() { return Control<QTableWidget>(*window, "flxTestData"); }
  RunPlot* Plot() { return Control<RunPlot>(*window, "plotTestRun"); }
  // Start in the run control window, OK to the set-up question, and then the answers given.
  void Start(std::initializer_list<MsgAnswer> answers) {
    rig.host.QueueAnswer(MsgAnswer::OK);
    for (MsgAnswer answer : answers) rig.host.QueueAnswer(answer);
    Click(Buttons(), "cmdRun");
  }
  // What the grid shows, as the run data file holds it.
  std::string GridFile() {
    std::string file =
        "                   Test Run Data\r\n"
        "Note: Data with asterisks indicates item first meeting leveling criteria.\r\n"
        "Freq(MHz), SigGen(dBm), TestLev(dBuv), Probe(dBuA), FwdPwr(dBm), RevPwr(dBm)\r\n";
    for (int row = 0; row < Grid()->rowCount(); ++row) {
      const bool threshold = Grid()->item(row, 1)->text().startsWith('T');
      const int columns = threshold ? 3 : kRunColumns;
      for (int column = 0; column < columns; ++column) {
        if (column > 0) file += ", ";
        file += Grid()->item(row, column)->text().toStdString();
      }
      file += "\r\n";
    }
    return file;
  }
  std::string FreqText(int step) {
    return vbtext::Format(window->Run().Table()[static_cast<std::size_t>(step - 1)].Freq,
                          "#0.0#####");
  }
};

class frmRunTestTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(!KeyHookInstalled()); }

  void opensWithTheSetupAndWaitsForStart() {
    RunWindow w;
    QVERIFY(w.window->Prepare());
    QCOMPARE(w.window->windowTitle(), QString("Brimtal (simulated bench)"));
    QCOMPARE(Text(*w.window, "lblStart"), QString("0.15"));
    QCOMPARE(Text(*w.window, "lblStop"), QString("0.5"));
    QCOMPARE(Text(*w.window, "lblSteps"), QString("14"));
    QCOMPARE(Text(*w.window, "lblEstTime"),
             QString::fromStdString(vbtext::Format(w.window->Run().EstimatedMinutes(), "##0.0")));
    QCOMPARE(Text(*w.window, "StatusBarPanel3"), QString("State: Idle"));
    // Two panels of a quarter of the bar each before the state.
    const int bar = w.window->statusBar()->width();
    QCOMPARE(Control<QLabel>(*w.window, "StatusBarPanel1")->width(), bar / 4);
    QCOMPARE(Control<QLabel>(*w.window, "StatusBarPanel2")->width(), bar / 4);
    // The units' captions at their defaults, with the monitor probe and a power mode in use.
    QCOMPARE(Text(*w.window, "lblTestLevelUnits"), QString("Test Level\n(dBuv)"));
    QCOMPARE(Text(*w.window, "lblInducedUnits"), QString("Induced Level\n(dBuA)"));
    QCOMPARE(Text(*w.window, "lblPwrCaption"), QString("Forward Power\n(dBm)"));
    QCOMPARE(Control<QLabel>(*w.window, "lblInducedLevel")->toolTip(),
             QString("Current reading corrected for cable loss and probe factor"));
    for (const char* name : {"lblInducedLevel", "lblInducedUnits", "lblPower", "lblPwrCaption"}) {
      QVERIFY2(Control<QLabel>(*w.window, name)->isEnabled(), name);
    }
    QStringList headers;
    for (int c = 0; c < w.Grid()->columnCount(); ++c) {
      headers << w.Grid()->horizontalHeaderItem(c)->text();
    }
    QCOMPARE(headers,
             QStringList({"Freq MHz", "SG,dBm", "Lev dBuv", "Meas dBuA", "FPwr dBm", "RPwr dBm"}));
    QVERIFY(Control<QMenu>(*w.window, "mnuFile")->isEnabled());
    // F1 opens the manual at its section on running tests.
    auto* help = Control<QAction>(*w.window, "mnuHelpTestrun");
    QCOMPARE(help->shortcut(), QKeySequence(QKeySequence::HelpContents));
    const ManualIndex manual = ManualIndex::Load(test::ExampleFile("../docs/manual/brimtal"));
    const auto section = manual.FindKeyword("running tests");
    QVERIFY(section.has_value());
    QCOMPARE(manual.Sections()[*section].title, std::string("Running an immunity test"));

    // The run control window: on top, not taking the focus, Start ready.
    frmRunButtons& buttons = w.Buttons();
    QVERIFY(buttons.isVisible());
    QCOMPARE(buttons.windowTitle(), QString("RunTest"));
    QVERIFY(buttons.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(buttons.testAttribute(Qt::WA_ShowWithoutActivating));
    // With no position kept, below Halt, where the run window has room.
    auto* halt = Control<QPushButton>(*w.window, "cmdHalt");
    QCOMPARE(buttons.pos(), halt->mapToGlobal(QPoint(0, halt->height() + 24)));
    QVERIFY(Control<QPushButton>(buttons, "cmdRun")->isVisible());
    QVERIFY(Control<QPushButton>(buttons, "cmdRun")->isEnabled());
    QVERIFY(Control<QPushButton>(buttons, "cmdRun")->isDefault());
    QVERIFY(!Control<QPushButton>(buttons, "cmdHalt")->isVisible());
    QVERIFY(!Control<QPushButton>(buttons, "cmdManual")->isEnabled());
    QVERIFY(Control<QPushButton>(buttons, "cmdExit")->isEnabled());
    QVERIFY(w.rig.host.Messages().empty());
    Screenshot(buttons, "frmRunButtons-idle.png");

    // Cancel to the set-up question starts nothing.
    w.rig.host.QueueAnswer(MsgAnswer::Cancel);
    Click(buttons, "cmdRun");
    QCOMPARE(w.rig.host.Messages().back().title, std::string("MAKE SURE!!!"));
    QCOMPARE(w.rig.host.Messages().back().text,
             std::string("Make sure proper amp is hooked up,\r\nSimulated 75 W amplifier\r\nand "
                         "proper coupling device and cables are connected,\r\nCDN M3"));
    QVERIFY(w.window->Run().Rows().empty());
    QVERIFY(buttons.isVisible());
    QVERIFY(w.log.empty());

    // Without the monitor probe and with generator levels only, those labels are off.
    TestDefinition plain = ShortDefinition();
    plain.UseMonitorProbe = false;
    plain.LimitCurrent = false;
    plain.CalDataUsed = kCalDataSigGen;
    RunWindow p(plain);
    QVERIFY(p.window->Prepare());
    for (const char* name : {"lblInducedLevel", "lblInducedUnits", "lblPower", "lblPwrCaption"}) {
      QVERIFY2(!Control<QLabel>(*p.window, name)->isEnabled(), name);
    }
    QVERIFY(!p.Plot()->QuantityShown(kInducedPlot));
    QVERIFY(!p.Plot()->QuantityShown(kForwardPlot));
    QVERIFY(p.Plot()->QuantityShown(kGeneratorPlot));
  }

  void aWholeRunWithManualModeThresholdsAndTheRunFile() {
    RunWindow w;
    QVERIFY(w.window->Prepare());
    TestRun& run = w.window->Run();
    frmRunButtons& buttons = w.Buttons();
    QPointer<frmManual> manual;
    std::unique_ptr<QSignalSpy> steps;
    std::unique_ptr<QSignalSpy> offsets;
    const auto sentOffsets = [&] {
      QList<float> sent;
      for (const QList<QVariant>& event : *offsets) sent << event.at(0).toFloat();
      return sent;
    };

    // During step 4: what a running window shows, then Manual.
    w.script.When([&] { return run.CurrentStep() >= 4; },
                  [&] {
                    QVERIFY(!w.window->close());
                    QVERIFY(w.window->isVisible());
                    QVERIFY(!Control<QMenu>(*w.window, "mnuFile")->isEnabled());
                    QVERIFY(Control<QPushButton>(*w.window, "cmdHalt")->isEnabled());
                    QVERIFY(!Control<QPushButton>(buttons, "cmdRun")->isVisible());
                    QVERIFY(Control<QPushButton>(buttons, "cmdHalt")->isVisible());
                    QVERIFY(Control<QPushButton>(buttons, "cmdHalt")->isEnabled());
                    QVERIFY(Control<QPushButton>(buttons, "cmdManual")->isEnabled());
                    QVERIFY(!Control<QPushButton>(buttons, "cmdExit")->isEnabled());
                    QCOMPARE(Text(*w.window, "StatusBarPanel2"), QString("Step# 4"));
                    QCOMPARE(Control<QProgressBar>(*w.window, "prgTestRun")->value(), 4);
                    QCOMPARE(Control<QProgressBar>(*w.window, "prgTestRun")->maximum(), 14);
                    QCOMPARE(Text(*w.window, "lblFreq").toStdString(),
                             vbtext::Format(run.Table()[3].Freq, "0.0#####"));
                    QCOMPARE(Text(*w.window, "lblDwell"), QString("1.00"));
                    Screenshot(*w.window, "frmRunTest-running.png");
                    Screenshot(buttons, "frmRunButtons-running.png");
                    QTest::mouseClick(Control<QPushButton>(buttons, "cmdManual"), Qt::LeftButton);
                  });

    // Manual mode after step 4.
    w.script.When(
        [&] { return (manual = w.window->ManualWindow()) != nullptr; },
        [&] {
          QVERIFY(manual->isVisible());
          QCOMPARE(manual->windowTitle(), QString("Manual Mode"));
          QVERIFY(manual->windowFlags() & Qt::WindowStaysOnTopHint);
          QVERIFY(!buttons.isVisible());
          QCOMPARE(Text(*w.window, "StatusBarPanel3"), QString("Manual Mode"));
          auto* scrStep = Control<QScrollBar>(*manual, "scrFreqStep");
          auto* scrOffset = Control<QScrollBar>(*manual, "scrDbOffset");
          QCOMPARE(scrStep->minimum(), 1);
          QCOMPARE(scrStep->maximum(), 4);
          QCOMPARE(scrStep->value(), 4);
          QCOMPARE(scrOffset->value(), 0);
          QCOMPARE(Text(*manual, "lblOffset"), QString("0.0"));
          QCOMPARE(Text(*manual, "lblFreq").toStdString(), w.FreqText(4));
          QVERIFY(Control<QCheckBox>(*manual, "chkModOn")->isEnabled());
          QVERIFY(Control<QCheckBox>(*manual, "chkModOn")->isChecked());
          QVERIFY(Control<QCheckBox>(*manual, "chkRfOn")->isChecked());
          QVERIFY(KeyHookInstalled());
          auto* timer = Control<QTimer>(*manual, "Timer1");
          QCOMPARE(timer->interval(), 500);
          QVERIFY(timer->isActive());
          // The periods end when the test says so.
          timer->setInterval(24 * 3600 * 1000);
          steps = std::make_unique<QSignalSpy>(manual.data(), &frmManual::manStepNumChange);
          offsets = std::make_unique<QSignalSpy>(manual.data(), &frmManual::manLevOffsetChange);
          Screenshot(*manual, "frmManual.png");
        });

    // The arrow keys, wherever the focus is: here on the run window's grid.
    w.script.Then([&] {
      QWidget* focus = w.Grid();
      auto* scrStep = Control<QScrollBar>(*manual, "scrFreqStep");
      auto* scrOffset = Control<QScrollBar>(*manual, "scrDbOffset");
      // Up at 0.0 dB: the level reached is the most there is.
      Key(focus, Qt::Key_Up);
      QCOMPARE(scrOffset->value(), 0);
      QCOMPARE(offsets->count(), 0);
      // The first change goes out at once; the next ones wait for the period's end, and then
      // only the latest value goes.
      Key(focus, Qt::Key_Left);
      QCOMPARE(steps->count(), 1);
      QCOMPARE(steps->last().at(0).toInt(), 3);
      QCOMPARE(run.Manual().Step, 3);
      QCOMPARE(w.rig.Bench().SigGen().FreqHz(), run.Table()[2].Freq * 1e6);
      QCOMPARE(Text(*manual, "lblFreq").toStdString(), w.FreqText(3));
      Hold(focus, Qt::Key_Left, 3);  // the third is beyond step 1
      QCOMPARE(scrStep->value(), 1);
      QCOMPARE(steps->count(), 1);
      QCOMPARE(run.Manual().Step, 3);
      Tick(*manual);
      QCOMPARE(steps->count(), 2);
      QCOMPARE(steps->last().at(0).toInt(), 1);
      QCOMPARE(run.Manual().Step, 1);
      QCOMPARE(w.rig.Bench().SigGen().FreqHz(), run.Table()[0].Freq * 1e6);
      QCOMPARE(Text(*w.window, "lblFreq").toStdString(),
               vbtext::Format(run.Table()[0].Freq, "0.0#####"));
      // A period without changes: the next change goes out at once again.
      Tick(*manual);
      QCOMPARE(steps->count(), 2);
      Key(focus, Qt::Key_Right);
      QCOMPARE(steps->count(), 3);
      QCOMPARE(run.Manual().Step, 2);

      // Holding Down to the end of the range and beyond: one event at the period's end.
      Hold(focus, Qt::Key_Down, 305);
      QCOMPARE(scrOffset->value(), -300);
      QCOMPARE(Text(*manual, "lblOffset"), QString("-30.0"));
      QCOMPARE(offsets->count(), 0);
      Tick(*manual);
      QCOMPARE(sentOffsets(), QList<float>({-30.0f}));
      const float reached2 = run.Table()[1].ReachedLevel;
      // The generator sets its level in steps of 0.1 dB.
      QVERIFY(std::abs(w.rig.Bench().SigGen().LevelDbm() - (reached2 - 30.0f)) <= 0.05);
      Hold(focus, Qt::Key_Up, 275);
      Tick(*manual);
      QCOMPARE(sentOffsets(), QList<float>({-30.0f, -2.5f}));
      QVERIFY(std::abs(w.rig.Bench().SigGen().LevelDbm() - (reached2 - 2.5f)) <= 0.05);
      QCOMPARE(Text(*w.window, "lblSigGen").toStdString(),
               vbtext::Format(reached2 - 2.5f, "##0.0"));
      QCOMPARE(steps->count(), 3);
    });

    // Two thresholds; the second logged right after a change that was still waiting.
    w.script.Then([&] {
      w.rig.host.QueueInput("Display flickers");
      Click(*manual, "cmdThreshold");
      Hold(w.Grid(), Qt::Key_Down, 5);
      w.rig.host.QueueInput("Reset of the EUT");
      Click(*manual, "cmdThreshold");
      QCOMPARE(sentOffsets(), QList<float>({-30.0f, -2.5f, -3.0f}));
      const auto& inputs = w.rig.host.InputRequests();
      QCOMPARE(inputs.size(), std::size_t{2});
      QCOMPARE(inputs[0].prompt, std::string("Enter comments"));
      QCOMPARE(inputs[0].title, std::string("Threshold Comment"));
      const int last = w.Grid()->rowCount() - 1;
      QCOMPARE(w.Grid()->item(last - 1, 1)->text(), QString("Threshold -2.5dB"));
      QCOMPARE(w.Grid()->item(last, 1)->text(), QString("Threshold -3.0dB"));
      QCOMPARE(w.Grid()->item(last, 2)->text(), QString("Reset of the EUT"));
      QCOMPARE(w.Grid()->columnSpan(last, 2), 4);

      // RF and modulation from their boxes.
      Click(*manual, "chkRfOn");
      QVERIFY(!w.rig.Bench().SigGen().RfOn());
      Click(*manual, "chkRfOn");
      QVERIFY(w.rig.Bench().SigGen().RfOn());
      Click(*manual, "chkModOn");
      QVERIFY(!w.rig.Bench().SigGen().AmOn());
      QVERIFY(!Control<QCheckBox>(*manual, "chkModOn")->isChecked());
    });

    // Return: modulation back on, the run goes on after step 2.
    w.script.Then([&] { Click(*manual, "cmdReturn"); });
    w.script.When([&] { return !run.Manual().Active; },
                  [&] {
                    QVERIFY(w.rig.Bench().SigGen().AmOn());
                    QVERIFY(!manual.isNull() && !manual->isVisible());
                    QVERIFY(Control<QCheckBox>(*manual, "chkModOn")->isChecked());
                    QVERIFY(!KeyHookInstalled());
                    QVERIFY(buttons.isVisible());
                  });

    const std::string runFile = w.dir.File("short.run");
    w.rig.host.QueueFile(runFile);
    w.Start({MsgAnswer::Yes});  // save the run data
    QVERIFY2(w.script.steps.empty(), "the script did not finish");
    QVERIFY(w.rig.host.AllAnswersUsed());

    // The save question, the file chooser in the test results folder and the file as the grid
    // shows it.
    const std::vector<std::string> messages = w.rig.host.MessageTexts();
    QCOMPARE(messages.back(), std::string("Would you like to save the testrun data?"));
    QCOMPARE(w.rig.host.Messages().back().title, std::string("Save Run Data"));
    QCOMPARE(w.rig.host.FileRequests().back().title, std::string("Select run file"));
    QCOMPARE(w.rig.host.FileRequests().back().startDir, w.dir.Path().string());
    // Steps 1 to 4, the two thresholds at step 2, then steps 3 to 14 again.
    QCOMPARE(w.Grid()->rowCount(), 4 + 2 + 12);
    const std::string file = test::ReadFileBytes(runFile);
    QCOMPARE(file, w.GridFile());
    QVERIFY(file.find("\r\n" + w.FreqText(2) + ", Threshold -2.5dB, Display flickers\r\n") !=
            std::string::npos);
    QVERIFY(file.find(w.FreqText(2) + ", Threshold -3.0dB, Reset of the EUT\r\n" + w.FreqText(3) +
                      ", ") != std::string::npos);

    // After the run: the last step, the plot of every step row, the run controls ready.
    QCOMPARE(Text(*w.window, "StatusBarPanel2"), QString("Step# 14"));
    QCOMPARE(Text(*w.window, "StatusBarPanel3"), QString("State: Idle"));
    QCOMPARE(Control<QProgressBar>(*w.window, "prgTestRun")->value(), 14);
    QCOMPARE(Text(*w.window, "lblFreq"), QString("0.5"));
    QVERIFY(!Text(*w.window, "lblElapsed").isEmpty());
    QCOMPARE(Text(*w.window, "lblEstTime"), QString("0.0"));
    QVERIFY(Control<QLabel>(*w.window, "lblInducedLevel")->property("measured").toBool());
    for (std::size_t plot : {kGeneratorPlot, kInducedPlot, kForwardPlot}) {
      for (std::size_t series : {0u, 1u}) QCOMPARE(w.Plot()->PointCount(plot, series), 16);
    }
    QVERIFY(Control<QPushButton>(buttons, "cmdRun")->isVisible());
    QVERIFY(!Control<QPushButton>(buttons, "cmdHalt")->isVisible());
    QVERIFY(Control<QMenu>(*w.window, "mnuFile")->isEnabled());
    QVERIFY(!w.rig.Bench().SigGen().RfOn());
    QVERIFY(!w.rig.active);
    // The run log: the parameters sheet of the window's definition, manual mode in and out.
    TestSetup sheet(w.rig.host, nullptr);
    sheet.Record() = w.def;
    QCOMPARE(w.log.front(), "Test run started\r\n" + sheet.StringPrintTestSetup(BenchCalInfo()));
    QVERIFY(std::count(w.log.begin(), w.log.end(), "Manual mode entered") == 1);
    QVERIFY(std::count(w.log.begin(), w.log.end(), "Manual mode exited, test continued") == 1);
    QCOMPARE(w.log.back(), std::string("Instruments taken offline"));
    Screenshot(*w.window, "frmRunTest-after.png");

    // The three printouts, as PDF files.
    const QByteArray folder = qgetenv("BRIMTAL_SCREENSHOT_DIR");
    const auto print = [&](const char* item, const char* name) {
      const std::string path = folder.isEmpty()
                                   ? w.dir.File(name)
                                   : QString::fromUtf8(folder + "/" + name).toStdString();
      w.rig.host.QueuePrinter(QtPrinter::ToPdf(path));
      Control<QAction>(*w.window, item)->trigger();
      const QStringList pages = PdfPages(path);
      if (pages.isEmpty()) qFatal("no pages in %s", name);
      return pages;
    };
    const QStringList brief = print("mnuFilePrintBrief", "run-brief.pdf");
    QVERIFY(brief[0].contains("Test Run Data"));
    QVERIFY(brief[0].contains("Freq(MHz), SigGen(dBm)"));
    QVERIFY(brief[0].contains("Threshold -2.5dB, Display flickers"));
    // The printer dialog's footer names the run data file saved.
    QCOMPARE(w.rig.host.PrinterRequests().back().title, std::string("Printer"));
    QCOMPARE(w.rig.host.PrinterRequests().back().document, runFile);
    const QStringList detailed = print("mnuFilePrintDetailed", "run-detailed.pdf");
    QCOMPARE(detailed.size(), 3);
    QVERIFY(detailed[0].contains("Test Run Parameters"));
    QVERIFY(detailed[1].contains("Generator level against the calibration"));
    QVERIFY(detailed[1].contains("Induced current against the limit"));
    QVERIFY(detailed[1].contains("Forward power against its target"));
    QVERIFY(detailed[2].contains("Test Run Data"));
    QVERIFY(detailed[2].contains("page 3 of 3"));
    const QStringList thresholds = print("mnuFilePrintThreshold", "run-thresholds.pdf");
    QCOMPARE(thresholds.size(), 1);
    QVERIFY(thresholds[0].contains("Freq(MHz), Threshold, Comment"));
    QVERIFY(thresholds[0].contains("Threshold -3.0dB, Reset of the EUT"));
    QVERIFY(!thresholds[0].contains("SigGen(dBm)"));
    // A cancelled printer dialog prints nothing.
    w.rig.host.QueuePrinter(nullptr);
    Control<QAction>(*w.window, "mnuFilePrintBrief")->trigger();
    QVERIFY(w.rig.host.AllAnswersUsed());

    // Exit closes both windows and keeps their places, and the manual window's.
    Click(buttons, "cmdExit");
    QVERIFY(!w.window->isVisible());
    QVERIFY(!buttons.isVisible());
    QCOMPARE(w.settings.GetRunTestFormPosition(), WindowPositionText(w.window.get()));
    QCOMPARE(w.settings.GetRunButtonsPosition(), WindowPositionText(&buttons));
    QVERIFY(!w.settings.GetManualFormPosition().empty());
  }

  void haltEndsTheRunAndTheDataCanBeSavedLater() {
    RunWindow w;
    QVERIFY(w.window->Prepare());
    // Save before any run has data.
    Control<QAction>(*w.window, "mnuFileSave")->trigger();
    QCOMPARE(w.rig.host.MessageTexts(), std::vector<std::string>{"No run data to save"});
    w.rig.host.ClearMessages();

    frmRunButtons& buttons = w.Buttons();
    // A level not measured since the generator level changed is grey, black once measured.
    const auto textColour = [&](const char* name) {
      return Control<QLabel>(*w.window, name)->palette().color(QPalette::WindowText);
    };
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    const QColor black = QApplication::palette().color(QPalette::Active, QPalette::WindowText);
    QVERIFY(grey != black);
    const auto present = [&] { return w.window->Run().Present(); };
    w.script.When([&] { return present().InducedDbua && !present().InducedMeasured; },
                  [&] {
                    QVERIFY(!Text(*w.window, "lblInducedLevel").isEmpty());
                    QCOMPARE(textColour("lblInducedLevel"), grey);
                  });
    w.script.When([&] { return present().InducedMeasured && present().PowerMeasured; },
                  [&] {
                    QCOMPARE(textColour("lblInducedLevel"), black);
                    QCOMPARE(textColour("lblPower"), black);
                  });
    w.script.When([&] { return present().FwdPowerDbm && !present().PowerMeasured; },
                  [&] { QCOMPARE(textColour("lblPower"), grey); });
    w.script.When([&] { return w.window->Run().CurrentStep() >= 3; },
                  [&] {
                    QTest::mouseClick(Control<QPushButton>(buttons, "cmdHalt"), Qt::LeftButton);
                    // Every button off at once; Halt stays in its place.
                    for (const char* name : {"cmdRun", "cmdHalt", "cmdManual", "cmdExit"}) {
                      QVERIFY2(!Control<QPushButton>(buttons, name)->isEnabled(), name);
                    }
                    QVERIFY(Control<QPushButton>(buttons, "cmdHalt")->isVisible());
                  });
    // The run control window is hidden while the run asks whether to save.
    w.rig.host.OnMessage([&](const std::string& text) {
      if (text == "Would you like to save the testrun data?") {
        QVERIFY(!buttons.isVisible());
        QVERIFY(!w.rig.Bench().SigGen().RfOn());
      }
    });
    w.Start({MsgAnswer::No});
    QVERIFY(w.script.steps.empty());
    const int rows = w.Grid()->rowCount();
    QVERIFY(rows >= 2 && rows <= 3);
    QVERIFY(buttons.isVisible());
    QVERIFY(Control<QPushButton>(buttons, "cmdRun")->isEnabled());
    QVERIFY(std::find(w.log.begin(), w.log.end(), "Frequency sweep finished") == w.log.end());

    // Saved afterwards from the File menu.
    w.rig.host.QueueFile(w.dir.File("halted.run"));
    Control<QAction>(*w.window, "mnuFileSave")->trigger();
    QCOMPARE(test::ReadFileBytes(w.dir.File("halted.run")), w.GridFile());
    QVERIFY(w.window->close());
  }

  void manualModeAgainAfterReturnAndHaltInManualModeEndsTheRun() {
    RunWindow w;
    QVERIFY(w.window->Prepare());
    // Manual is for a run in progress.
    QTest::mouseClick(Control<QPushButton>(w.Buttons(), "cmdManual"), Qt::LeftButton);
    QVERIFY(w.rig.host.Messages().empty());
    QPointer<frmManual> manual;
    w.script.When(
        [&] { return w.window->Run().CurrentStep() >= 1; },
        [&] { QTest::mouseClick(Control<QPushButton>(w.Buttons(), "cmdManual"), Qt::LeftButton); });
    w.script.When([&] { return (manual = w.window->ManualWindow()) != nullptr; },
                  [&] {
                    QCOMPARE(Control<QScrollBar>(*manual, "scrFreqStep")->maximum(), 1);
                    QCOMPARE(w.window->Run().Rows().size(), std::size_t{1});
                    QVERIFY(Control<QCheckBox>(*manual, "chkRfOn")->isChecked());
                    // Closing the manual window from its frame is refused: Return or Halt end
                    // manual mode.
                    QVERIFY(!manual->close());
                    QVERIFY(manual->isVisible());
                    Click(*manual, "cmdReturn");
                  });
    w.script.When(
        [&] { return w.window->Run().CurrentStep() >= 3 && !w.window->Run().Manual().Active; },
        [&] {
          QVERIFY(w.Buttons().isVisible());
          QTest::mouseClick(Control<QPushButton>(w.Buttons(), "cmdManual"), Qt::LeftButton);
        });
    w.script.When([&] { return (manual = w.window->ManualWindow()) != nullptr; },
                  [&] {
                    QCOMPARE(Control<QScrollBar>(*manual, "scrFreqStep")->maximum(), 3);
                    QVERIFY(!w.Buttons().isVisible());
                    // Halt of the test run window ends manual mode and the run.
                    Click(*w.window, "cmdHalt");
                  });
    w.Start({MsgAnswer::No});
    QVERIFY(w.script.steps.empty());
    QVERIFY(w.rig.host.AllAnswersUsed());
    QCOMPARE(w.Grid()->rowCount(), 3);
    QVERIFY(w.window->ManualWindow() == nullptr);
    QVERIFY(!KeyHookInstalled());
    QVERIFY(!w.rig.Bench().SigGen().RfOn());
    QVERIFY(std::count(w.log.begin(), w.log.end(), "Manual mode entered") == 2);
    QVERIFY(std::count(w.log.begin(), w.log.end(), "Manual mode exited, test continued") == 1);
    QCOMPARE(w.rig.host.MessageTexts().back(),
             std::string("Would you like to save the testrun data?"));
    QVERIFY(w.Buttons().isVisible());
    QVERIFY(Control<QPushButton>(w.Buttons(), "cmdRun")->isEnabled());
  }

  void theUnitsOfThePresentStepFromTheMenusAndTheLabels() {
    TestDefinition def = ShortDefinition();
    def.StopFreq = 0.18;  // three steps
    RunWindow w(def);
    QVERIFY(w.window->Prepare());
    w.Start({MsgAnswer::No});
    const PresentStep present = w.window->Run().Present();
    QVERIFY(present.TestLevelDbuv && present.InducedDbua && present.FwdPowerDbm);
    DisplayUnits units(150);
    struct Case {
      const char* menu;
      int code;
      const char* caption;
      const char* valueLabel;
      const char* captionLabel;
    };
    // Each choice: the caption at once, the value converted from the last step's levels.
    const Case cases[] = {
        {"mnuUnitsTarget", kUnitDbua, "Test Level\n(dBuA)", "lblTestLevel", "lblTestLevelUnits"},
        {"mnuUnitsTarget", kUnitVolts, "Test Level\n(Volts)", "lblTestLevel", "lblTestLevelUnits"},
        {"mnuUnitsTarget", kUnitDbm, "Test Level\n(dBm)", "lblTestLevel", "lblTestLevelUnits"},
        {"mnuUnitsTarget", kUnitMw, "Test Level\n(mW)", "lblTestLevel", "lblTestLevelUnits"},
        {"mnuUnitsTarget", kUnitDbuv, "Test Level\n(dBuv)", "lblTestLevel", "lblTestLevelUnits"},
        {"mnuUnitsInduced", kUnitDbuv, "Induced Level\n(dBuv est)", "lblInducedLevel",
         "lblInducedUnits"},
        {"mnuUnitsInduced", kUnitVolts, "Induced Level\n(Volts est)", "lblInducedLevel",
         "lblInducedUnits"},
        {"mnuUnitsInduced", kUnitDbm, "Induced Level\n(dBm est)", "lblInducedLevel",
         "lblInducedUnits"},
        {"mnuUnitsInduced", kUnitMw, "Induced Level\n(mW est)", "lblInducedLevel",
         "lblInducedUnits"},
        {"mnuUnitsInduced", kUnitRelative, "Induced level\ndB (relative)", "lblInducedLevel",
         "lblInducedUnits"},
        {"mnuUnitsInduced", kUnitDbua, "Induced Level\n(dBuA)", "lblInducedLevel",
         "lblInducedUnits"},
        {"mnuUnitsPower", kUnitWatts, "Forward Power\n(watts)", "lblPower", "lblPwrCaption"},
        {"mnuUnitsPower", kUnitDbm, "Forward Power\n(dBm)", "lblPower", "lblPwrCaption"},
    };
    for (const Case& c : cases) {
      const std::string name = std::string(c.menu) + std::to_string(c.code);
      auto* action = Control<QAction>(*w.window, name.c_str());
      action->trigger();
      QVERIFY(action->isChecked());
      QCOMPARE(Text(*w.window, c.captionLabel), QString::fromUtf8(c.caption));
      std::string expected;
      if (std::string(c.menu) == "mnuUnitsTarget") {
        units.SetTarget(c.code);
        expected = units.TestLevelText(*present.TestLevelDbuv);
        QCOMPARE(Control<QLabel>(*w.window, "lblTestLevel")->toolTip().toStdString(),
                 units.TestLevelToolTip());
      } else if (std::string(c.menu) == "mnuUnitsInduced") {
        units.SetInduced(c.code);
        units.TestLevelText(*present.TestLevelDbuv);
        expected = units.InducedText(*present.InducedDbua);
        QCOMPARE(Control<QLabel>(*w.window, "lblInducedLevel")->toolTip().toStdString(),
                 units.InducedToolTip());
      } else {
        units.SetPower(c.code);
        expected = units.PowerText(*present.FwdPowerDbm);
      }
      QCOMPARE(Text(*w.window, c.valueLabel).toStdString(), expected);
    }
    // The relative display: the induced current less the test level's current.
    QVERIFY(Control<QAction>(*w.window, "mnuUnitsInduced5")->isCheckable());

    // A right click on a level opens its units menu; a click on an item chooses it.
    auto* level = Control<QLabel>(*w.window, "lblInducedLevel");
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, level->rect().center(),
                                 level->mapToGlobal(level->rect().center()));
    QApplication::sendEvent(level, &rightClick);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(popup != nullptr);
    QCOMPARE(popup->objectName(), QString("mnuUnitsInduced"));
    QStringList items;
    for (QAction* action : popup->actions()) items << action->text();
    QCOMPARE(items, QStringList({"dBuv", "dBuA", "Volts", "dBm", "mW", "dB relative"}));
    QAction* relative = popup->actions().at(5);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(relative).center());
    QVERIFY(relative->isChecked());
    QCOMPARE(Text(*w.window, "lblInducedUnits"), QString("Induced level\ndB (relative)"));
    QCOMPARE(level->toolTip(), QString("dB relative to induced current limit"));
    units.SetInduced(kUnitRelative);
    units.SetTarget(kUnitDbuv);
    units.TestLevelText(*present.TestLevelDbuv);
    QCOMPARE(level->text().toStdString(), units.InducedText(*present.InducedDbua));
    Screenshot(*w.window, "frmRunTest-units.png");
  }

  void theArrowKeysFilterIsInstalledOnceAndGoesWithTheWindow() {
    test::BenchRunRig rig;
    QWidget owner;
    auto* first = new frmManual(rig.host, nullptr, &owner);
    first->manualNumSteps(5);
    first->ManualStepNum(3);
    first->Open(true);
    QVERIFY(KeyHookInstalled());
    Control<QTimer>(*first, "Timer1")->setInterval(24 * 3600 * 1000);
    QSignalSpy steps(first, &frmManual::manStepNumChange);
    // A second window cannot take the keys: the message, and the first keeps them.
    auto* second = new frmManual(rig.host, nullptr, &owner);
    second->Open(true);
    QCOMPARE(rig.host.MessageTexts(),
             std::vector<std::string>{
                 "Don't hook WH_KEYBOARD twice or you will be unable to unhook it."});
    Key(&owner, Qt::Key_Right);
    QCOMPARE(steps.count(), 1);
    QCOMPARE(steps.last().at(0).toInt(), 4);
    // Other keys pass.
    QSignalSpy offsets(first, &frmManual::manLevOffsetChange);
    Key(&owner, Qt::Key_PageDown);
    QCOMPARE(Control<QScrollBar>(*first, "scrDbOffset")->value(), 0);
    second->Unload();
    QVERIFY(KeyHookInstalled());
    first->Unload();
    QVERIFY(!KeyHookInstalled());
    Tick(*first);
    Key(&owner, Qt::Key_Right);
    QCOMPARE(Control<QScrollBar>(*first, "scrFreqStep")->value(), 4);
    QCOMPARE(steps.count(), 1);
    QCOMPARE(offsets.count(), 0);
  }

  void aChangeWhileTheRunActsOnTheLastGoesOutAtTheNextTick() {
    test::BenchRunRig rig;
    QWidget owner;
    auto* manual = new frmManual(rig.host, nullptr, &owner);
    manual->manualNumSteps(5);
    manual->ManualStepNum(3);
    manual->Open(true);
    Control<QTimer>(*manual, "Timer1")->setInterval(24 * 3600 * 1000);
    QList<int> sent;
    int depth = 0;
    int deepest = 0;
    connect(manual, &frmManual::manStepNumChange, manual, [&](int step) {
      deepest = std::max(deepest, ++depth);
      sent << step;
      // The run waits for an instrument and lets events in: a key, and the timer's period ends.
      if (sent.size() == 1) {
        Key(&owner, Qt::Key_Right);
        Tick(*manual);
      }
      --depth;
    });
    Key(&owner, Qt::Key_Right);
    QCOMPARE(sent, QList<int>({4}));
    QCOMPARE(deepest, 1);
    Tick(*manual);
    QCOMPARE(sent, QList<int>({4, 5}));
    QCOMPARE(deepest, 1);
    manual->Unload();
  }

  void theBoxesWaitUntilTheRunHasActedOnAChange() {
    test::BenchRunRig rig;
    QWidget owner;
    auto* manual = new frmManual(rig.host, nullptr, &owner);
    manual->manualNumSteps(5);
    manual->ManualStepNum(3);
    manual->ModEnabled(true);
    manual->Open(true);
    Control<QTimer>(*manual, "Timer1")->setInterval(24 * 3600 * 1000);
    QStringList events;
    connect(manual, &frmManual::manRfOn, manual,
            [&](bool on) { events << (on ? "RF on" : "RF off"); });
    connect(manual, &frmManual::manModOn, manual,
            [&](bool on) { events << (on ? "mod on" : "mod off"); });
    connect(manual, &frmManual::manStepNumChange, manual, [&](int step) {
      events << QString("step %1 begins").arg(step);
      // The run waits for the amplifier's band switch and lets the operator's clicks in; the
      // run then shows what the generator is doing (still RF on).
      Click(*manual, "chkRfOn");
      Click(*manual, "chkModOn");
      ManualState state;
      state.RfOn = true;
      state.ModOn = true;
      manual->Follow(state);
      QVERIFY(!Control<QCheckBox>(*manual, "chkRfOn")->isChecked());
      events << QString("step %1 ends").arg(step);
    });
    Key(&owner, Qt::Key_Right);
    QCOMPARE(events, QStringList({"step 4 begins", "step 4 ends", "RF off", "mod off"}));
    // With nothing in progress a box acts at once.
    Click(*manual, "chkRfOn");
    QCOMPARE(events.back(), QString("RF on"));
    manual->Unload();
  }

  void startOfTheTestDefinitionOpensTheRunAndItsClosingShowsTheDefinitionAgain() {
    test::TempDir dir;
    VirtualClock clock;
    ScriptedHost host{&clock};
    FixedWallClock wall;
    Brimtal context{host, clock, wall, ProgramPaths{dir.Path().string(), "brimtal", dir.File("c")}};
    QVERIFY(context.equip.LoadDef(test::ExampleFile("bench/bench.eqp")) == 1);
    // The example definition and its calibration, copied where the calibration can be taken
    // away.
    for (const char* name : {"iec61000-4-6-cdn.bminfo", "iec61000-4-6-cdn.cal"}) {
      test::WriteFileBytes(dir.File(name),
                           test::ReadFileBytes(test::ExampleFile(std::string("bench/") + name)));
    }
    TestSetup& setup = context.testSetup;
    QVERIFY(setup.LoadDef(test::ExampleFile("bench/iec61000-4-6-level3.tst"), setup.Record()));
    setup.Record().CalInfoFile = dir.File("iec61000-4-6-cdn.bminfo");
    QVERIFY(context.calInfo.LoadDef(setup.Record().CalInfoFile) == 1);
    QVERIFY(setup.SaveDef(dir.File("level3.tst"), setup.Record()));

    StartupHooks hooks;
    TopMenu menu(context);
    menu.SetCaption("Brimtal");
    WireTestDefinition(context, hooks, menu,
                       [&context](const std::string& testFile, QWidget* definition) {
                         frmRunTest::Open(context, testFile, definition);
                       });
    frmTestDef definition(context);
    definition.SetRunOpener([&context](const std::string& testFile, QWidget* caller) {
      frmRunTest::Open(context, testFile, caller);
    });
    definition.show();
    QVERIFY(QTest::qWaitForWindowExposed(&definition));
    Click(definition, "cmdStart");
    QVERIFY2(host.Messages().empty(),
             host.Messages().empty() ? "" : host.Messages()[0].text.c_str());
    QPointer<frmRunTest> opened;
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* window = qobject_cast<frmRunTest*>(top); window && window->isVisible()) {
        opened = window;
      }
    }
    QVERIFY(!opened.isNull());
    QVERIFY(!definition.isVisible());
    // The main window's caption, which says the simulated bench stands in.
    QCOMPARE(opened->windowTitle(), menu.windowTitle());
    QVERIFY(opened->windowTitle().contains("simulated"));
    QVERIFY(opened->Run().Prepared());
    QCOMPARE(opened->Run().Table().size(), BuildTestTable(host, setup.Record()).table.size());
    QVERIFY(opened->Buttons().isVisible());
    QVERIFY(opened->close());
    QVERIFY(definition.isVisible());
    // The position is kept in the program's settings.
    QVERIFY(!context.settings.GetRunTestFormPosition().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(opened.isNull());

    // A calibration that cannot be read: the message, and the definition comes back.
    std::filesystem::remove(dir.File("iec61000-4-6-cdn.cal"));
    Click(definition, "cmdStart");
    QVERIFY(!host.Messages().empty());
    QVERIFY(definition.isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* top : QApplication::topLevelWidgets()) {
      QVERIFY(qobject_cast<frmRunTest*>(top) == nullptr);
    }
  }
};

}  // namespace
}  // namespace brimtal

QTEST_MAIN(brimtal::frmRunTestTest)
#include "frmRunTestTest.moc"
