// The calibration run window on the simulated bench with the program's drivers: opening checks,
// a run shown in the grid, the plot and the present step, Halt, the refused close while running,
// and Save.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <filesystem>

#include "calibration/clsCalFile.h"
#include "calibration/frmRunCal.h"
#include "calibration/ui/CalPlot.h"
#include "support/BenchRunRig.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

// Looks up a child widget by object name and type. A missing or renamed control ends the whole
// test program through qFatal, instead of failing later on a null pointer.
template <typename T>
T* Control(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  if (control == nullptr) qFatal("no control %s", name);
  return control;
}

// 0.15 to 1 MHz in 10 % steps (21 frequencies), 10 V, forward and reverse power.
CalSetupRecord ShortSetup() {
  CalSetupRecord setup;
  setup.StartFreq = 0.15;
  setup.StopFreq = 1;
  setup.StepType = kStepLog;
  setup.LogStepPct = 10;
  setup.CalLevel = 10;
  setup.MaxStep = 3;
  setup.InitLevel = -40;
  setup.RecordFwdPwr = 1;
  setup.RecordRevPwr = 1;
  setup.FinalDwell = 0.5;
  // The window title is built from this description, as the first test checks ("CDI Calibration: "
  // followed by the description).
  setup.SetupDescription = "Short check of the 150 ohm CDN";
  return setup;
}

// Bundles the simulated bench, a temporary folder and the window under test. The window is
// declared last, so it is built after the rig and folder it refers to and destroyed before them.
struct RunWindow {
  test::BenchRunRig rig;
  test::TempDir dir;
  std::unique_ptr<frmRunCal> window;

  explicit RunWindow(const CalSetupRecord& setup) {
    // Every SettingsDirectory request is answered with the temporary folder, so files the window
    // writes land there. The lambda captures this, which stays valid because dir outlives window.
    window = std::make_unique<frmRunCal>(
        RunEnvironment{rig.host, rig.clock, rig.delay, rig.speaker, rig.halt, rig.active,
                       *rig.instruments, rig.equip->Config(),
                       [this](SettingsDirectory) { return dir.Path().string(); }, nullptr},
        setup, nullptr);
    window->show();
    // Waits until the window is really on screen, so that later mouse clicks reach it. If it never
    // appears, the program aborts.
    if (!QTest::qWaitForWindowExposed(window.get())) qFatal("window not shown");
  }
  QPushButton* Button(const char* name) { return Control<QPushButton>(*window, name); }
  QString Label(const char* name) { return Control<QLabel>(*window, name)->text(); }
  QTableWidget* Grid() { return Control<QTableWidget>(*window, "flxCalData"); }
  // Clicks through the widget as a user would, so a disabled button ignores the click.
  void Click(const char* name) { QTest::mouseClick(Button(name), Qt::LeftButton); }
};

class frmRunCalTest : public QObject {
  Q_OBJECT

 private slots:
  // The step count is compared with the run's own frequency list, not a fixed 21, so the check
  // follows however the list is built. No message box may appear while the window opens.
  void opensWithTheSetupShownAndStartReady() {
    RunWindow w(ShortSetup());
    QCOMPARE(w.window->windowTitle(), QString("CDI Calibration: Short check of the 150 ohm CDN"));
    QCOMPARE(w.Label("lblSteps"), QString::number(w.window->Run().Frequencies().size()));
    QCOMPARE(w.Label("lblStart"), QString("0.15"));
    QCOMPARE(w.Label("lblStop"), QString("1"));
    QCOMPARE(w.Label("lblDwell"), QString("0.5"));
    QVERIFY(w.Button("cmdStart")->isEnabled());
    QVERIFY(!w.Button("cmdHalt")->isEnabled());
    QVERIFY(!w.Button("cmdSave")->isEnabled());
    QVERIFY(w.rig.host.Messages().empty());
  }

  void aSetupWithoutFrequenciesLeavesStartDisabled() {
    CalSetupRecord setup = ShortSetup();
    setup.LogStepPct = 0;  // a sweep that would never end
    RunWindow w(setup);
    // The complaint comes while the window is being built, before any click, and it is the only
    // message shown.
    QCOMPARE(w.rig.host.MessageTexts(),
             std::vector<std::string>{"Error, no frequencies to calibrate? Check setup."});
    QVERIFY(!w.Button("cmdStart")->isEnabled());
    // With no frequencies, the setup description is not put into the title.
    QCOMPARE(w.window->windowTitle(), QString("Run CDI Calibration"));
  }

  void aRunFillsTheGridThePlotAndThePresentStepThenSaves() {
    RunWindow w(ShortSetup());
    // Virtual bench time at the start, used below to show that the run advanced the clock.
    const std::int64_t started = w.rig.clock.TickMs();
    // During the run: buttons and menus of a running window; closing is refused.
    bool checked = false;
    // The callback fires at virtual time +3 s. The Start click only returns after the run ends, so
    // this check runs from inside the run.
    w.rig.host.At(w.rig.clock.TickMs() + 3000, [&] {
      checked = true;
      QVERIFY(!w.Button("cmdStart")->isEnabled());
      QVERIFY(!w.Button("cmdExit")->isEnabled());
      QVERIFY(!w.Button("cmdSave")->isEnabled());
      QVERIFY(w.Button("cmdHalt")->isEnabled());
      QVERIFY(!Control<QMenu>(*w.window, "mnuFile")->isEnabled());
      // close() returning false means the close was refused; the next line confirms the window
      // stayed up.
      QVERIFY(!w.window->close());
      QVERIFY(w.window->isVisible());
    });
    // The answer must be queued before Start, because the save question is asked at the end of the
    // run, still inside the click.
    w.rig.host.QueueAnswer(MsgAnswer::No);  // the save question
    w.Click("cmdStart");
    // Proves the scheduled check really ran during the run and did not just get skipped.
    QVERIFY(checked);
    // The run advances the virtual clock by more than 20 s, so the 3 s check fell inside it.
    QVERIFY(w.rig.clock.TickMs() - started > 20000);
    const std::size_t n = w.window->Run().Frequencies().size();
    QCOMPARE(w.Grid()->rowCount(), static_cast<int>(n));
    QCOMPARE(Control<CalPlot>(*w.window, "plotCalData")->PointCount(), static_cast<int>(n));
    // The last row as the data file will hold it.
    const CalPoint& last = w.window->Run().Rows().back();
    // The grid's first five columns must show the same texts the data file will hold for that
    // point.
    const std::vector<std::string> texts = CalFieldTexts(last);
    for (int column = 0; column < 5; ++column) {
      QCOMPARE(w.Grid()->item(static_cast<int>(n) - 1, column)->text(),
               QString::fromStdString(texts[static_cast<std::size_t>(column)]));
    }
    // The last frequency of 1 MHz is shown here with one decimal, while lblStop showed it as "1".
    QCOMPARE(w.Label("lblFreq"), QString("1.0"));
    QVERIFY(Control<QLabel>(*w.window, "lblTestLevel")->isEnabled());
    QCOMPARE(Control<QProgressBar>(*w.window, "ProgressBar1")->value(), 100);
    QCOMPARE(Control<QLabel>(*w.window, "StatusBarPanel2")->text(),
             QString("Step Number %1").arg(n));
    QVERIFY(w.Button("cmdSave")->isEnabled());
    QVERIFY(!w.Button("cmdHalt")->isEnabled());
    // The generator's RF is switched off once the run has finished.
    QVERIFY(!w.rig.sigGen->RfIsOn());

    // Save: the dialog's name gets ".cal", and both files read back.
    w.rig.host.QueueFile(w.dir.File("short"));
    w.Click("cmdSave");
    QVERIFY(std::filesystem::exists(w.dir.File("short.cal")));
    clsCalFile cal(w.rig.host);
    // Saving also writes a .bminfo file, which clsCalFile reads back.
    QVERIFY(cal.LoadFile(w.dir.File("short.bminfo")));
    // The loaded step count is one less than the number of rows, so 21 rows give 20.
    QCOMPARE(cal.GetNumSteps() + 1, static_cast<int>(n));

    // Screenshots are only taken when BRIMTAL_SCREENSHOT_DIR is set, so normal runs write nothing
    // extra.
    const QByteArray folder = qgetenv("BRIMTAL_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
      QVERIFY(w.window->grab().save(QString::fromUtf8(folder) + "/frmRunCal.png"));
    }
  }

  void haltEndsTheRunWithRfOffAndKeepsTheRows() {
    RunWindow w(ShortSetup());
    // Halfway through the run (the whole run takes more than 20 s on the bench).
    w.rig.host.At(w.rig.clock.TickMs() + 15000, [&] {
      const QByteArray folder = qgetenv("BRIMTAL_SCREENSHOT_DIR");
      if (!folder.isEmpty()) {
        QVERIFY(w.window->grab().save(QString::fromUtf8(folder) + "/frmRunCal-running.png"));
      }
      w.Click("cmdHalt");
    });
    // Answers No to the save question that follows the halt.
    w.rig.host.QueueAnswer(MsgAnswer::No);
    w.Click("cmdStart");
    // Some rows were kept, but fewer than the number of frequencies.
    const int recorded = w.Grid()->rowCount();
    QVERIFY(recorded > 0);
    QVERIFY(recorded < static_cast<int>(w.window->Run().Frequencies().size()));
    QVERIFY(!w.rig.sigGen->RfIsOn());
    QVERIFY(w.Button("cmdStart")->isEnabled());
    QVERIFY(w.Button("cmdExit")->isEnabled());
    // The question says the calibration is incomplete.
    QVERIFY(!w.rig.host.Messages().empty());
    QVERIFY(w.rig.host.Messages().back().text.find("incomplete") != std::string::npos);
    // A halted window closes.
    QVERIFY(w.window->close());
  }
};

}  // namespace
}  // namespace brimtal

// Generates main for the test class. The .moc include is needed because a Q_OBJECT class is
// defined in this .cpp.
QTEST_MAIN(brimtal::frmRunCalTest)
#include "frmRunCalTest.moc"
