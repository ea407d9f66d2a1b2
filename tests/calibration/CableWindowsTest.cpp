// The insertion-loss windows on the simulated bench: the set-up's rules and Start checks, then
// a direct and an insert run shown in the list and the plot, the refused close while running,
// and Save.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>

#include "calibration/frmCblSetup.h"
#include "calibration/frmRunCablCal.h"
#include "calibration/ui/LossPlot.h"
#include "equipment/EquipmentLoader.h"
#include "equipment/frmEquipment.h"
#include "factors/InterpClass.h"
#include "instruments/script/ParseReply.h"
#include "shell/Brimtal.h"
#include "shell/ScriptedHost.h"
#include "support/BenchRunRig.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

// Finds a control by its object name and stops the whole test with qFatal when it is missing. A
// renamed control therefore fails loudly instead of crashing on null.
template <typename T>
T* Control(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  if (control == nullptr) qFatal("no control %s", name);
  return control;
}

// A set-up window on the simulated bench, with the bench's equipment or with the meter removed.
// pagesShown records every configuration page the window asks its caller to show.
struct SetupWindow {
  test::BenchRunRig rig;
  test::TempDir dir;
  EquipmentConfig equipment;
  QWidget caller;
  std::vector<int> pagesShown;
  std::unique_ptr<frmCblSetup> window;

  explicit SetupWindow(bool withMeter = true) {
    equipment = rig.equip->Config();
    // Clearing MeterFile leaves the configuration with no meter selected.
    if (!withMeter) equipment.MeterFile.clear();
    frmCblSetup::Extras extras;
    extras.showCallerOnPage = [this](int page) { pagesShown.push_back(page); };
    window = std::make_unique<frmCblSetup>(
        RunEnvironment{rig.host, rig.clock, rig.delay, rig.speaker, rig.halt, rig.active,
                       *rig.instruments, equipment,
                       [this](SettingsDirectory) { return dir.Path().string(); }, nullptr},
        &caller, std::move(extras));
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qFatal("window not shown");
  }
  QLineEdit* Box(const char* name) { return Control<QLineEdit>(*window, name); }
  QRadioButton* Option(const char* name) { return Control<QRadioButton>(*window, name); }
  // Selects all and types the text key by key, so the box is changed as an operator would change
  // it.
  void Type(const char* name, const QString& text) {
    QLineEdit* box = Box(name);
    box->selectAll();
    QTest::keyClicks(box, text);
  }
  void Click(QWidget& on, const char* name) {
    QTest::mouseClick(Control<QPushButton>(on, name), Qt::LeftButton);
  }
};

class CableWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  // The configuration window opens the insertion-loss window through the seat, which keeps one
  // window and returns it on each opening.
  void theConfigurationWindowOpensTheKeptSetupWindowAndGetsItBack() {
    test::TempDir dir;
    VirtualClock clock;
    ScriptedHost host{&clock};
    FixedWallClock wall;
    Brimtal context{host, clock, wall, ProgramPaths{dir.Path().string(), "brimtal", dir.File("c")}};
    context.script = CreateScriptEngine();
    InsertionLossSeat seat(context);
    frmEquipment equipment(context);
    auto* item = Control<QAction>(equipment, "mnuUtilInsertionLoss");
    // The menu item is enabled only once an opener has been set.
    QVERIFY(!item->isEnabled());
    equipment.SetInsertionLossOpener([&seat](frmEquipment& caller) { seat.Open(caller); });
    QVERIFY(item->isEnabled());
    equipment.show();
    item->trigger();
    frmCblSetup* setup = seat.Window();
    QVERIFY(setup != nullptr);
    QVERIFY(setup->isVisible());
    QVERIFY(!equipment.isVisible());
    // What was typed stays for the next opening.
    Control<QLineEdit>(*setup, "txtStartFreq")->setText("2.5");
    QTest::mouseClick(Control<QPushButton>(*setup, "cmdExit"), Qt::LeftButton);
    QVERIFY(equipment.isVisible());
    QVERIFY(!setup->isVisible());
    item->trigger();
    QCOMPARE(seat.Window(), setup);
    QCOMPARE(Control<QLineEdit>(*setup, "txtStartFreq")->text(), QString("2.5"));
    // Start without instruments in the configuration sends the operator back to its first page.
    QTest::mouseClick(Control<QPushButton>(*setup, "cmdStart"), Qt::LeftButton);
    QCOMPARE(host.MessageTexts().back(),
             std::string("The signal generator and meter must both be selected"));
    QVERIFY(equipment.isVisible());
    QCOMPARE(Control<QTabWidget>(equipment, "tabSetup")->currentIndex(), 0);
  }

  void steppingOptionsEnableTheirBoxesAndTypingChoosesTheOption() {
    SetupWindow w;
    // The defaults: the log option, the linear step box disabled, -60 for the level and 1.0 for
    // the dwell.
    QVERIFY(w.Option("optLogStep")->isChecked());
    QVERIFY(!w.Box("txtLinearStep")->isEnabled());
    w.Option("optLinStep")->setChecked(true);
    QVERIFY(w.Box("txtLinearStep")->isEnabled());
    QVERIFY(!w.Box("txtLogStep")->isEnabled());
    QVERIFY(!Control<QLabel>(*w.window, "lblListFile")->isEnabled());
    w.Option("optListStep")->setChecked(true);
    QVERIFY(Control<QLabel>(*w.window, "lblListFile")->isEnabled());
    QCOMPARE(w.Box("txtLev")->text(), QString("-60"));
    QCOMPARE(w.Box("txtDwell")->text(), QString("1.0"));
  }

  void startWithoutAMeterSendsTheOperatorToTheConfiguration() {
    // Without a meter, Start hides the set-up window and asks its caller for page 0.
    SetupWindow w(false);
    w.Click(*w.window, "cmdStart");
    QCOMPARE(w.rig.host.MessageTexts(),
             std::vector<std::string>{"The signal generator and meter must both be selected"});
    QCOMPARE(w.pagesShown, std::vector<int>{0});
    QVERIFY(!w.window->isVisible());
  }

  void startNamesTheBadBoxAndOpensNoRun() {
    SetupWindow w;
    w.Type("txtStartFreq", "1");
    // A stop of 0.5 below a start of 1 is refused on the stop box, which gets the focus. Answering
    // Cancel leaves the window up with no run window.
    w.Type("txtStopFreq", "0.5");
    w.Type("txtLogStep", "10");
    w.rig.host.QueueAnswer(MsgAnswer::Cancel);
    w.Click(*w.window, "cmdStart");
    QCOMPARE(w.rig.host.MessageTexts(), std::vector<std::string>{"Value not a number, re-enter"});
    QVERIFY(w.Box("txtStopFreq")->hasFocus());
    QVERIFY(w.window->RunWindow() == nullptr);
    QVERIFY(w.window->isVisible());
  }

  void directInsertAndSaveOnTheBench() {
    SetupWindow w;
    // The same bench sweep as in the calibration tests, with 10 % log steps.
    w.Type("txtStartFreq", "0.15");
    w.Type("txtStopFreq", "230");
    w.Type("txtLogStep", "10");
    w.Type("txtDwell", "0.2");
    w.Type("txtLev", "-10");
    w.Click(*w.window, "cmdStart");
    frmRunCablCal* run = w.window->RunWindow();
    QVERIFY(run != nullptr);
    QVERIFY(!w.window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(run));
    const int steps = static_cast<int>(w.window->Cal().Steps().size());
    QCOMPARE(Control<QLabel>(*run, "lblSteps")->text(), QString::number(steps));

    bool checked = false;
    // Scheduled 2 s into the virtual clock, which falls inside the direct run. While the run goes,
    // Exit is disabled, Halt is enabled and the window refuses to close. checked proves the
    // callback ran.
    w.rig.host.At(w.rig.clock.TickMs() + 2000, [&] {
      checked = true;
      QVERIFY(!Control<QPushButton>(*run, "cmdExit")->isEnabled());
      QVERIFY(Control<QPushButton>(*run, "cmdHalt")->isEnabled());
      QVERIFY(!run->close());
    });
    w.Click(*run, "cmdDirect");
    QVERIFY(checked);
    auto* list = Control<QTreeWidget>(*run, "lvwData");
    QCOMPARE(list->topLevelItemCount(), steps);
    // After the direct run alone, column 3 of the first row is still empty.
    QCOMPARE(list->topLevelItem(0)->text(3), QString());
    w.Click(*run, "cmdInsert");
    QCOMPARE(list->topLevelItemCount(), steps);
    QVERIFY(!list->topLevelItem(steps - 1)->text(4).isEmpty());
    QCOMPARE(Control<LossPlot>(*run, "plotLoss")->PointCount(), steps);
    QVERIFY(w.rig.host.Messages().empty());
    QVERIFY(!w.rig.sigGen->RfIsOn());

    // Screenshots are saved only when BRIMTAL_SCREENSHOT_DIR is set. The set-up window is shown
    // for its grab and then hidden again.
    const QByteArray folder = qgetenv("BRIMTAL_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
      QVERIFY(run->grab().save(QString::fromUtf8(folder) + "/frmRunCablCal.png"));
      w.window->show();
      QVERIFY(w.window->grab().save(QString::fromUtf8(folder) + "/frmCblSetup.png"));
      w.window->hide();
    }

    w.rig.host.QueueFile(w.dir.File("cable.los"));
    w.Click(*run, "cmdSave");
    InterpClass table(w.rig.host);
    QCOMPARE(table.InitInterp(w.dir.File("cable.los")), 1);
    // The table's last index plus one equals the step count, so every step was written.
    QCOMPARE(table.LastIndex() + 1, steps);

    // Exit: the set-up window comes back.
    w.Click(*run, "cmdExit");
    // QTRY_VERIFY keeps processing events until the run window is gone, and then the set-up window
    // is shown again.
    QTRY_VERIFY(w.window->RunWindow() == nullptr);
    QVERIFY(w.window->isVisible());
  }
};

}  // namespace
}  // namespace brimtal

QTEST_MAIN(brimtal::CableWindowsTest)
#include "CableWindowsTest.moc"
