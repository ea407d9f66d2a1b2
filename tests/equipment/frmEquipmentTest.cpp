// The equipment configuration window, driven with key and mouse events: showing a
// configuration, the options that act at once, the checks on closing and saving, choosing
// instruments and factor files, equipment files, the menus, and its part in the start-up and
// the main menu.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "equipment/Equip.h"
#include "equipment/EquipmentLoader.h"
#include "equipment/frmEquipment.h"
#include "factors/frmEditFactor.h"
#include "instruments/frmMeter.h"
#include "instruments/frmSigGen.h"
#include "shell/Brimtal.h"
#include "shell/Clock.h"
#include "shell/LogFile.h"
#include "shell/ScriptedHost.h"
#include "shell/Startup.h"
#include "shell/TopMenu.h"
#include "shell/frmAbout.h"
#include "shell/frmHelp.h"
#include "sim/SimBus.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

namespace fs = std::filesystem;
using test::DataFile;
using test::ExampleFile;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Exact texts of the boxes the window shows when an entry is not a number or lies outside its
// range; the checks on closing and saving compare against them.
const char* const kNotNumber = "Value not a number, re-enter";
const char* const kOutOfRange = "Number outside valid range, re-enter";
// Each filter is a description and a pattern, pairs separated by '|'.
const char* const kEquipFilter = "Equipment Setup Files (*.eqp)|*.eqp|All Files|*.*";
// The names the three example definitions report; the window shows them as the labels' tooltips.
const char* const kSigGenName = "Brimtal SimGen 3000 (simulated bench)";
const char* const kMeterName = "Brimtal SimSpec 3 (simulated bench)";
const char* const kPmName = "Brimtal SimPower 2 (simulated bench)";

std::string Bench(const std::string& name) {
  return ExampleFile("bench/" + name);
}

// Finds a child by object name and type; qFatal stops the whole run when none matches, so a
// renamed control fails at once instead of as a null pointer later.
template <typename T>
T* Control(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  if (control == nullptr) qFatal("no control %s", name);
  return control;
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Path labels keep the full path in their "tag" property while their text may be shortened to fit,
// so the tests compare the tag when they mean the file chosen.
QString Tag(QWidget& window, const char* label) {
  return Control<QLabel>(window, label)->property("tag").toString();
}

// Returns the first top-level widget of type T, or nullptr; it finds windows the code under test
// opens itself, such as the editor, the help and the window opened from the main menu.
template <typename T>
T* TopLevel() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<T*>(widget)) return found;
  }
  return nullptr;
}

// The program's context on a scripted host, in a program folder of its own.
struct Rig {
  // Declared first because the context's program paths are taken from it; the later members are
  // built from the ones above them.
  TempDir dir;
  VirtualClock clock;
  ScriptedHost host{&clock};
  FixedWallClock wall;
  // Each Rig roots the program paths in its own temp folder, so folders set and files written in
  // one test never reach another.
  Brimtal context{host, clock, wall, ProgramPaths{dir.Path().string(), "brimtal", dir.File("c")}};

  // The example bench's configuration in force, with the paths made whole.
  void LoadBench() {
    // Uses the same loader as the start-up, so the window opens on a configuration put in force
    // the usual way rather than set field by field.
    EquipmentLoader loader(host, context.equip, context.sigGen, context.meter, context.pm,
                           *context.bus);
    if (loader.LoadEquipment(Bench("bench.eqp")) != 1) qFatal("bench.eqp does not load");
  }
  std::unique_ptr<frmEquipment> Open() {
    // Created without a parent and owned by the unique_ptr, so the window is destroyed when the
    // test ends.
    auto window = std::make_unique<frmEquipment>(context);
    window->show();
    window->activateWindow();
    // Activation matters because the menu helpers send Alt and a letter, which the menu bar only
    // takes in the active window.
    if (!QTest::qWaitForWindowActive(window.get())) qFatal("window not shown");
    return window;
  }
};

void Click(QWidget& window, const char* name) {
  QTest::mouseClick(Control<QAbstractButton>(window, name), Qt::LeftButton);
}

void ClickOption(QWidget& window, const char* name) {
  auto* option = Control<QAbstractButton>(window, name);
  // A check box or radio button reacts only to presses on its indicator and text, so on one
  // stretched wider than its text a press at the centre can miss; 8 pixels in from the left at mid
  // height lands near the indicator.
  QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
}

void ShowTab(QWidget& window, int index) {
  QTabBar* bar = Control<QTabWidget>(window, "tabSetup")->tabBar();
  // Clicks the tab in the bar as a user would, so the tab widget's own change handling runs as
  // well.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

int CurrentTab(QWidget& window) {
  return Control<QTabWidget>(window, "tabSetup")->currentIndex();
}

void Type(QWidget& window, const char* box, const QString& text) {
  QLineEdit* edit = Control<QLineEdit>(window, box);
  edit->setFocus();
  // Ctrl+A selects the box's whole text and Delete removes it, so the typed text replaces the
  // entry instead of being added to it.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Opens a menu of the menu bar with Alt and its letter.
QMenu* OpenMenu(QWidget& window, char letter) {
  // The menu bar takes Alt and a letter only in the active window.
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) qFatal("window not active");
  QTest::keyClick(&window, letter, Qt::AltModifier);
  // The popup appears only after the key event is processed, so the helper waits for it; qFatal
  // ends the run if it never opens.
  if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; })) {
    qFatal("menu %c not open", letter);
  }
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Chooses a menu command with the keyboard: Alt and the menu's letter, then the letters of the
// submenu and the item.
void ChooseMenu(QWidget& window, const QString& letters) {
  // Every letter after the first goes to whichever popup is active at that moment, so a submenu
  // opened by one letter receives the next: "ISM" opens I, then its S submenu, then chooses M.
  OpenMenu(window, letters[0].toLatin1());
  for (int i = 1; i < letters.size(); ++i) {
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; })) {
      qFatal("menu not open for %s", qPrintable(letters));
    }
    QTest::keyClick(QApplication::activePopupWidget(), letters[i].toLatin1());
  }
}

// "&Insertion Loss" and "&Interp File Utility" share their letter: I moves between them and
// Enter chooses.
void ChooseInterp(QWidget& window) {
  QMenu* menu = OpenMenu(window, 'U');
  auto* interp = Control<QAction>(window, "mnuUtilInterp");
  for (int i = 0; i < 3 && menu->activeAction() != interp; ++i) QTest::keyClick(menu, Qt::Key_I);
  // In a helper, a failing QCOMPARE records the failure and returns from the helper only; the
  // caller goes on.
  QCOMPARE(menu->activeAction(), interp);
  QTest::keyClick(menu, Qt::Key_Return);
}

// Runs the check on the modal window that the next command opens, then closes it. It polls
// rather than waits, so that the command can run up to the point where the window opens.
void OnNextModal(std::function<void(QWidget*)> check) {
  // The timer has no parent and deletes itself with deleteLater once it has found a modal window.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, check = std::move(check)] {
    // The command runs the modal window in a nested event loop, which still delivers this timer's
    // timeouts, so the check runs while the command waits on that window; until it opens,
    // activeModalWidget is null and the tick does nothing.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    timer->stop();
    timer->deleteLater();
    check(modal);
    // Closing ends the modal loop, so the command that opened it can return to the test.
    modal->close();
  });
  timer->start();
}

std::string EqpLines(const std::vector<std::string>& lines) {
  std::string bytes;
  // Every line, the last included, ends in CRLF.
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The example bench as it is written once its paths were made whole.
std::string BenchWritten(const std::string& sigGenAddr, const std::string& coupling) {
  // Numbers are written with one blank on each side, the two flags as False, and nine empty lines
  // end the file; the tests vary only the signal generator's address and the coupling.
  return EqpLines({Bench("sim-siggen.sg"),
                   sigGenAddr,
                   Bench("sim-analyser.mtr"),
                   " 18 ",
                   Bench("sim-powermeter.pm"),
                   " 13 ",
                   coupling,
                   " 220 ",
                   Bench("cable.los"),
                   Bench("coupler-fwd.fac"),
                   Bench("coupler-rev.fac"),
                   Bench("amplifier-max.pwr"),
                   Bench("monitor-probe.prb"),
                   " 1 ",
                   "False",
                   "False",
                   " 220 ",
                   "",
                   "",
                   "",
                   "",
                   "",
                   "",
                   "",
                   "",
                   ""});
}

}  // namespace

class frmEquipmentTest : public QObject {
  Q_OBJECT

 private slots:
  // LoadBench comes before Open: the window shows what is already in force, not a file it loads
  // itself.
  void showsTheExampleBench() {
    Rig r;
    r.LoadBench();
    auto w = r.Open();
    // The equipment file in use is named as after Load.
    QCOMPARE(w->windowTitle(), "Equipment File: " + Q(Bench("bench.eqp")) + " (simulated bench)");
    QCOMPARE(Control<QAction>(*w, "mnuFileSave")->text(), "&Save " + Q(Bench("bench.eqp")));
    QCOMPARE(w->FilePath(), Bench("bench.eqp"));
    QCOMPARE(CurrentTab(*w), 0);
    const struct {
      const char* label;
      const char* box;
      std::string path;
      const char* name;
      const char* address;
    } instruments[] = {
        {"lblSigGen", "txtSigGenAddr", Bench("sim-siggen.sg"), kSigGenName, "19"},
        {"lblMeter", "txtMeterAddr", Bench("sim-analyser.mtr"), kMeterName, "18"},
        {"lblPwrMtr", "txtPwrMtrAddr", Bench("sim-powermeter.pm"), kPmName, "13"},
    };
    for (const auto& i : instruments) {
      // The tag holds the full path; the tooltip is the definition's name alone because the path
      // fits the label.
      QCOMPARE(Tag(*w, i.label), Q(i.path));
      QCOMPARE(Control<QLabel>(*w, i.label)->toolTip(), QString(i.name));
      QCOMPARE(Control<QLineEdit>(*w, i.box)->text(), QString(i.address));
    }
    // The drivers hold the definitions the configuration names.
    QCOMPARE(r.context.sigGen.SigGenName(), std::string(kSigGenName));
    QCOMPARE(r.context.meter.MeterName(), std::string(kMeterName));
    QCOMPARE(r.context.pm.PmName(), std::string(kPmName));

    // The power meter's band-switch box shows the amplifier's 220 and is disabled while the IFI
    // amplifier is chosen.
    QCOMPARE(Control<QLineEdit>(*w, "txtPmBandSwitchFreq")->text(), QString("220"));
    QVERIFY(!Control<QLineEdit>(*w, "txtPmBandSwitchFreq")->isEnabled());
    QVERIFY(Control<QRadioButton>(*w, "optDualFwdRev")->isChecked());
    // The band-switch label is enabled only with the dual split coupling, as the options test
    // shows.
    QVERIFY(!Control<QLabel>(*w, "lblBandSwitchFreq")->isEnabled());
    const std::pair<const char*, const char*> factors[] = {
        {"lblCalCable", "cable.los"},          {"lblFwdPort", "coupler-fwd.fac"},
        {"lblRevPort", "coupler-rev.fac"},     {"lblMaxPower", "amplifier-max.pwr"},
        {"lblProbeFile", "monitor-probe.prb"},
    };
    for (const auto& [label, file] : factors) QCOMPARE(Tag(*w, label), Q(Bench(file)));
    QVERIFY(Control<QRadioButton>(*w, "optIFIAmp")->isChecked());
    QCOMPARE(Control<QLineEdit>(*w, "txtIfiBandSwitch")->text(), QString("220"));
    QVERIFY(!Control<QCheckBox>(*w, "chkIfiPwr")->isChecked());
    QVERIFY(Control<QCheckBox>(*w, "chkIfiPwr")->isEnabled());
    QVERIFY(Control<QLineEdit>(*w, "txtIfiBandSwitch")->isEnabled());
    // Reserved for the cable calibration, which is not part of this version.
    QVERIFY(!Control<QAction>(*w, "mnuUtilInsertionLoss")->isEnabled());
    QVERIFY(r.host.Messages().empty());
  }

  void anEmptyConfigurationShowsNothingAndTheGenericAmplifier() {
    Rig r;
    // Set before the window opens, so the box can only be ticked by the window reading the record.
    r.context.equip.SetIfiAttenBetweenSteps(true);
    auto w = r.Open();
    for (const char* label : {"lblSigGen", "lblMeter", "lblPwrMtr", "lblProbeFile"}) {
      QVERIFY(Control<QLabel>(*w, label)->text().isEmpty());
      QVERIFY(Tag(*w, label).isEmpty());
    }
    QVERIFY(Control<QLineEdit>(*w, "txtSigGenAddr")->text().isEmpty());
    QVERIFY(Control<QRadioButton>(*w, "optSingle")->isChecked());
    QVERIFY(Control<QRadioButton>(*w, "optGenericAmp")->isChecked());
    // With the generic amplifier every IFI control is disabled.
    for (const char* control : {"chkIfiPwr", "chkIfiAtten", "txtIfiBandSwitch", "lblAmpSwitchFreq"})
      QVERIFY2(!Control<QWidget>(*w, control)->isEnabled(), control);
    // A stored attenuator setting is shown, even though nothing else reads it.
    QVERIFY(Control<QCheckBox>(*w, "chkIfiAtten")->isChecked());
    QVERIFY(r.context.sigGen.SigGenFileName().empty());
    // With no file in use the title drops the file name.
    QCOMPARE(w->windowTitle(), QString("Test Equipment (simulated bench)"));
  }

  void aLongPathIsShortenedAndGivenInFullInTheToolTip() {
    Rig r;
    const std::string folder =
        r.dir.File("laboratory/conducted-immunity/bench-2/instrument-definitions/generators");
    // A deep folder makes a path too long for the label at the window's opening size.
    fs::create_directories(folder);
    const std::string path = folder + "/signal-generator-of-the-second-bench.sg";
    WriteFileBytes(path, ReadFileBytes(Bench("sim-siggen.sg")));
    // Sets the record and the driver directly, without the loader, so the path is only what was
    // set here.
    r.context.equip.SetSigGenFile(path);
    QVERIFY(r.context.sigGen.LoadFile(path));
    auto w = r.Open();
    auto* label = Control<QLabel>(*w, "lblSigGen");
    // At the opening width the label shows either the path with its middle elided as "/.../" or
    // only the file name.
    QVERIFY(label->text().contains("/.../") ||
            label->text() == "signal-generator-of-the-second-bench.sg");
    QCOMPARE(Tag(*w, "lblSigGen"), Q(path));
    // When shortened, the tooltip adds the full path on a second line under the name.
    QCOMPARE(label->toolTip(), QString(kSigGenName) + "\n" + Q(path));
    // Wide enough again, the label shows the whole path and the name alone.
    w->resize(label->fontMetrics().horizontalAdvance(Q(path)) + 400, w->height());
    // 400 pixels more than the path needs leave room for the label's share; the label is refitted
    // only once the resize is processed, so the compare retries until it holds.
    QTRY_COMPARE(label->text(), Q(path));
    QCOMPARE(label->toolTip(), QString(kSigGenName));
  }

  void optionsAndBoxesChangeTheConfigurationAtOnce() {
    Rig r;
    r.LoadBench();
    auto w = r.Open();
    const Equip& equip = r.context.equip;
    // Each option writes the record at once: dual split is coupling 2, single 0.
    ClickOption(*w, "optDualSplit");
    QCOMPARE(equip.PmCoupling(), 2);
    QVERIFY(Control<QLabel>(*w, "lblBandSwitchFreq")->isEnabled());
    QVERIFY(!Control<QLineEdit>(*w, "txtPmBandSwitchFreq")->isEnabled());
    ClickOption(*w, "optSingle");
    QCOMPARE(equip.PmCoupling(), 0);
    QVERIFY(!Control<QLabel>(*w, "lblBandSwitchFreq")->isEnabled());

    // The amplifier options sit on the third tab; it is shown first so that the clicks reach
    // visible options.
    ShowTab(*w, 2);
    ClickOption(*w, "optGenericAmp");
    QCOMPARE(equip.AmpType(), kAmpGeneric);
    const char* ifiControls[] = {"chkIfiPwr", "chkIfiAtten", "txtIfiBandSwitch",
                                 "lblAmpSwitchFreq"};
    for (const char* control : ifiControls)
      QVERIFY2(!Control<QWidget>(*w, control)->isEnabled(), control);
    ClickOption(*w, "optIFIAmp");
    QCOMPARE(equip.AmpType(), kAmpIfi);
    for (const char* control : ifiControls)
      QVERIFY2(Control<QWidget>(*w, control)->isEnabled(), control);

    ClickOption(*w, "chkIfiPwr");
    QVERIFY(equip.IfiMonitorPower());
    ClickOption(*w, "chkIfiAtten");
    QVERIFY(equip.Config().IfiAttenBetweenSteps);
    // Clicking each box a second time turns its flag off again, so the record follows the box both
    // ways.
    ClickOption(*w, "chkIfiPwr");
    ClickOption(*w, "chkIfiAtten");
    QVERIFY(!equip.IfiMonitorPower());
    QVERIFY(!equip.Config().IfiAttenBetweenSteps);
  }

  void closingChecksTheEntries_data() {
    // Columns: the box, the tab holding it, whether the IFI amplifier is chosen, whether the meter
    // file is removed, the text typed, and the expected message, empty when the close must
    // succeed.
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("ifi");
    QTest::addColumn<bool>("meterless");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // Address 30 passes and 31 fails; band switches of 200 and 230 pass and 199.9 and 230.1 fail,
    // so both ranges are inclusive.
    QTest::newRow("address 30") << "txtSigGenAddr" << 0 << true << false << "30"
                                << "";
    QTest::newRow("address 31") << "txtSigGenAddr" << 0 << true << false << "31" << kOutOfRange;
    QTest::newRow("address -1") << "txtMeterAddr" << 0 << true << false << "-1" << kOutOfRange;
    QTest::newRow("address x1") << "txtPwrMtrAddr" << 0 << true << false << "x1" << kNotNumber;
    // With no meter file the meter address is not checked at all, so even "junk" closes.
    QTest::newRow("no meter file") << "txtMeterAddr" << 0 << true << true << "junk"
                                   << "";
    QTest::newRow("band 200") << "txtIfiBandSwitch" << 2 << true << false << "200"
                              << "";
    QTest::newRow("band 230") << "txtIfiBandSwitch" << 2 << true << false << "230"
                              << "";
    QTest::newRow("band 199.9") << "txtIfiBandSwitch" << 2 << true << false << "199.9"
                                << kOutOfRange;
    QTest::newRow("band 230.1") << "txtIfiBandSwitch" << 2 << true << false << "230.1"
                                << kOutOfRange;
    QTest::newRow("band 250") << "txtIfiBandSwitch" << 2 << true << false << "250" << kOutOfRange;
    QTest::newRow("band MHz") << "txtIfiBandSwitch" << 2 << true << false << "MHz" << kNotNumber;
    // With the generic amplifier the IFI band-switch box is not checked.
    QTest::newRow("generic amplifier") << "txtIfiBandSwitch" << 2 << false << false << "abc"
                                       << "";
  }
  void closingChecksTheEntries() {
    QFETCH(QString, box);
    QFETCH(int, tab);
    QFETCH(bool, ifi);
    QFETCH(bool, meterless);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Rig r;
    r.LoadBench();
    // Removed before the window opens, so the window starts with no meter.
    if (meterless) r.context.equip.SetMeterFile("");
    auto w = r.Open();
    const EquipmentConfig before = r.context.equip.Config();
    const PowerMeterDef pmBefore = r.context.pm.PmGetDefinition();
    ShowTab(*w, 2);
    // The amplifier is chosen first, since it decides whether the band-switch box is checked.
    ClickOption(*w, ifi ? "optIFIAmp" : "optGenericAmp");
    ShowTab(*w, tab);
    Type(*w, box.toUtf8().constData(), text);
    ShowTab(*w, tab == 0 ? 1 : 0);  // the check brings the box into view itself
    // The queued Retry answers the refusal box; the window then stays open with the box ready for
    // a new entry.
    if (!message.isEmpty()) r.host.QueueAnswer(MsgAnswer::Retry);
    Click(*w, "cmdExit");

    auto* edit = Control<QLineEdit>(*w, box.toUtf8().constData());
    if (message.isEmpty()) {
      QVERIFY(r.host.Messages().empty());
      // An accepted close hides the window and shows no box.
      QVERIFY(!w->isVisible());
      return;
    }
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{message.toStdString()});
    QCOMPARE(r.host.Messages()[0].buttons, MsgButtons::RetryCancel);
    QVERIFY(w->isVisible());
    // The refusal brings the wrong box's tab to the front, gives the box focus and selects all its
    // text, so the operator can retype at once.
    QCOMPARE(CurrentTab(*w), tab);
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), text);
    // A refused value reaches neither the record nor a driver, nor does any other entry.
    const EquipmentConfig& after = r.context.equip.Config();
    // Fields compared one by one, with the drivers' addresses and the power-meter definition, show
    // that not even the valid entries of the refused close were applied.
    QCOMPARE(after.SigGenAddr, before.SigGenAddr);
    QCOMPARE(after.MeterAddr, before.MeterAddr);
    QCOMPARE(after.PwrMtrAddr, before.PwrMtrAddr);
    QCOMPARE(after.AmpBandSwitchFreq, before.AmpBandSwitchFreq);
    QCOMPARE(after.PmBandSwitchFreq, before.PmBandSwitchFreq);
    QCOMPARE(r.context.sigGen.SigGenAddress(), before.SigGenAddr);
    QCOMPARE(r.context.meter.MeterAddress(), before.MeterAddr);
    QVERIFY(r.context.pm.PmGetDefinition() == pmBefore);
  }

  void acceptedEntriesReachTheConfigurationAndTheDrivers() {
    Rig r;
    r.LoadBench();
    auto w = r.Open();
    Type(*w, "txtSigGenAddr", "30");
    Type(*w, "txtPwrMtrAddr", "0");
    ShowTab(*w, 2);
    // The IFI band switch of 200 also sets the power meter's band switch, in the record and in the
    // driver's definition.
    Type(*w, "txtIfiBandSwitch", "200");
    Click(*w, "cmdExit");
    QVERIFY(!w->isVisible());
    const Equip& equip = r.context.equip;
    QCOMPARE(equip.SigGenAddr(), std::int16_t{30});
    QCOMPARE(r.context.sigGen.SigGenAddress(), std::int16_t{30});
    QCOMPARE(r.context.pm.PmAddress(), std::int16_t{0});
    QCOMPARE(equip.AmpBandSwitchFreq(), 200.0);
    QCOMPARE(equip.Config().PmBandSwitchFreq, 200.0);
    QCOMPARE(r.context.pm.PmGetDefinition().BandSwitchFreq, 200.0);
  }

  void aRefusedCloseKeepsTheCallerHidden() {
    Rig r;
    r.LoadBench();
    QWidget caller;
    // OpenFrom hides the caller and gives the window no parent; the QPointer turns null when the
    // window is deleted.
    QPointer<frmEquipment> w = frmEquipment::OpenFrom(r.context, caller);
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    QVERIFY(w->parentWidget() == nullptr);
    Type(*w, "txtSigGenAddr", "31");
    r.host.QueueAnswer(MsgAnswer::Cancel);
    // close() returns false when the window refuses to close, here after the Cancel answer to the
    // range box.
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    QVERIFY(!caller.isVisible());
    Type(*w, "txtSigGenAddr", "19");
    Click(*w, "cmdExit");
    // Once the window closes properly the caller is shown again and the window deletes itself.
    QVERIFY(caller.isVisible());
    QTRY_VERIFY(w.isNull());  // discarded once closed
  }

  void selectingAnInstrumentTakesTheChosenDefinition() {
    Rig r;
    r.context.settings.SetEquipDir(r.dir.File("defs"));
    // Address 7 is set before any definition is chosen, to show which address survives a cancel
    // and which one a chosen file brings.
    r.context.equip.SetSigGenAddr(7);
    auto w = r.Open();

    // Cancelled: the driver keeps the configured address and no file is named.
    r.host.QueueFile("");
    // The empty queued file answers the dialog as a cancel.
    Click(*w, "cmdSigGen");
    QCOMPARE(r.context.sigGen.SigGenAddress(), std::int16_t{7});
    QVERIFY(r.context.equip.SigGenFile().empty());
    QCOMPARE(r.host.FileRequests().back().title,
             std::string("Select signal generator definition file"));
    QCOMPARE(r.host.FileRequests().back().startDir, r.dir.File("defs"));

    r.host.QueueFile(Bench("sim-siggen.sg"));
    Click(*w, "cmdSigGen");
    QCOMPARE(Tag(*w, "lblSigGen"), Q(Bench("sim-siggen.sg")));
    QCOMPARE(Control<QLabel>(*w, "lblSigGen")->toolTip(), QString(kSigGenName));
    // The definition's own address, 19, replaces the 7 in the box and the record.
    QCOMPARE(Control<QLineEdit>(*w, "txtSigGenAddr")->text(), QString("19"));
    QCOMPARE(r.context.equip.SigGenFile(), Bench("sim-siggen.sg"));
    QCOMPARE(r.context.equip.SigGenAddr(), std::int16_t{19});

    // The menu does the same and shows the instruments.
    ShowTab(*w, 2);
    r.host.QueueFile(Bench("sim-analyser.mtr"));
    ChooseMenu(*w, "ISM");
    QCOMPARE(CurrentTab(*w), 0);
    QCOMPARE(r.host.FileRequests().back().startDir, r.dir.File("defs"));
    QCOMPARE(Control<QLabel>(*w, "lblMeter")->toolTip(), QString(kMeterName));
    QCOMPARE(r.context.equip.MeterFile(), Bench("sim-analyser.mtr"));
    r.host.QueueFile(Bench("sim-powermeter.pm"));
    ChooseMenu(*w, "ISP");
    QCOMPARE(Control<QLineEdit>(*w, "txtPwrMtrAddr")->text(), QString("13"));
    QVERIFY(r.host.Messages().empty());
  }

  void browseTakesOnlyFilesThatReadAsFactorTables_data() {
    // Columns: the browse button, its path label, the settings folder the dialog must start in,
    // the dialog's title and filter, and an example file of that kind.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("folder");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("file");
    using D = SettingsDirectory;
    QTest::newRow("cable") << "cmdCalCable"
                           << "lblCalCable" << int(D::Cables) << "Select cable loss file"
                           << "Cable Loss File (*.los)|*.los"
                           << "cable.los";
    QTest::newRow("forward") << "cmdFwdPort"
                             << "lblFwdPort" << int(D::Factors) << "Select coupling factor file"
                             << "Factor File (*.fac)|*.fac"
                             << "coupler-fwd.fac";
    QTest::newRow("reverse") << "cmdRevPort"
                             << "lblRevPort" << int(D::Factors) << "Select coupling factor file"
                             << "Factor File (*.fac)|*.fac"
                             << "coupler-rev.fac";
    QTest::newRow("amplifier") << "cmdMaxPower"
                               << "lblMaxPower" << int(D::Equip) << "Select Max Amp Power file"
                               << "Amp Power File (*.pwr)|*.pwr"
                               << "amplifier-max.pwr";
    QTest::newRow("probe") << "cmdProbe"
                           << "lblProbeFile" << int(D::Probes) << "Select Monitor Probe Factor file"
                           << "Probe File (*.prb)|*.prb"
                           << "monitor-probe.prb";
  }
  void browseTakesOnlyFilesThatReadAsFactorTables() {
    QFETCH(QString, button);
    QFETCH(QString, label);
    QFETCH(int, folder);
    QFETCH(QString, title);
    QFETCH(QString, filter);
    QFETCH(QString, file);
    Rig r;
    // Every kind of file in a folder of its own, so that a wrong start folder shows.
    for (auto kind : {SettingsDirectory::Cables, SettingsDirectory::Factors,
                      SettingsDirectory::Equip, SettingsDirectory::Probes}) {
      // Each folder kind gets its own folder, named by its enum value, so the start folder shows
      // which setting the button read.
      r.context.settings.SetDir(kind, r.dir.File("folder" + std::to_string(int(kind))));
    }
    auto w = r.Open();
    ShowTab(*w, 1);
    const QByteArray name = button.toUtf8();
    const QByteArray labelName = label.toUtf8();

    // The scripted host answers the next file dialog with this path.
    r.host.QueueFile(Bench(file.toStdString()));
    Click(*w, name.constData());
    const FileDialogRequest& request = r.host.FileRequests().back();
    QCOMPARE(Q(request.title), title);
    QCOMPARE(Q(request.filter), filter);
    // The first filter is preselected and the dialog opens a file rather than saving one.
    QCOMPARE(request.filterIndex, 1);
    QVERIFY(!request.save);
    QCOMPARE(request.startDir, r.dir.File("folder" + std::to_string(folder)));
    QCOMPARE(Tag(*w, labelName.constData()), Q(Bench(file.toStdString())));

    // A file that does not read is reported and keeps the old choice; so does a cancel.
    r.host.QueueFile(DataFile("equipment/bad-data.prb"));
    // A file that does not read as a factor table gets the same message for every kind, and the
    // label keeps the previous choice.
    Click(*w, name.constData());
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{"Bad data in calibration file"});
    r.host.QueueFile("");
    Click(*w, name.constData());
    QCOMPARE(Tag(*w, labelName.constData()), Q(Bench(file.toStdString())));

    // Checking takes the label's path into the configuration.
    QVERIFY(w->ValidateAndApply());
    // Which field receives the file depends on the row, so a match in any of the five is accepted.
    const EquipmentConfig& c = r.context.equip.Config();
    const std::string chosen = Bench(file.toStdString());
    QVERIFY(c.CableLossFile == chosen || c.FwdPortFile == chosen || c.RevPortFile == chosen ||
            c.MaxAmpPowerFile == chosen || c.ProbeFile == chosen);
  }

  void factorSelectMenuShowsTheFactorsTab() {
    Rig r;
    auto w = r.Open();
    r.host.QueueFile(Bench("monitor-probe.prb"));
    // T, S, P: the probe file from the factors' select submenu; the window brings the factors tab
    // to the front.
    ChooseMenu(*w, "TSP");
    QCOMPARE(CurrentTab(*w), 1);
    QCOMPARE(r.context.equip.ProbeFile(), Bench("monitor-probe.prb"));
    QCOMPARE(Tag(*w, "lblProbeFile"), Q(Bench("monitor-probe.prb")));
  }

  void loadShowsTheFileAndSaveWritesItExactly() {
    Rig r;
    auto w = r.Open();
    r.host.QueueFile(Bench("bench.eqp"));
    // Load opens in the equipment folder with the equipment filter, then names the file in the
    // title and the Save item.
    ChooseMenu(*w, "FL");
    const FileDialogRequest& load = r.host.FileRequests().back();
    QCOMPARE(load.title, std::string("Select equipment file"));
    QCOMPARE(load.filter, std::string(kEquipFilter));
    QCOMPARE(load.startDir, r.context.settings.GetEquipDir());
    QCOMPARE(w->windowTitle(), "Equipment File: " + Q(Bench("bench.eqp")) + " (simulated bench)");
    QCOMPARE(Control<QAction>(*w, "mnuFileSave")->text(), "&Save " + Q(Bench("bench.eqp")));
    QCOMPARE(Control<QLabel>(*w, "lblSigGen")->toolTip(), QString(kSigGenName));
    QCOMPARE(Control<QLineEdit>(*w, "txtMeterAddr")->text(), QString("18"));

    const std::string copy = r.dir.File("copy.eqp");
    r.host.QueueFile(copy);
    ChooseMenu(*w, "FA");
    QVERIFY(r.host.FileRequests().back().save);
    // The copy written by Save As is byte for byte the example bench with its paths made whole, so
    // reading and writing lose nothing.
    QCOMPARE(QString::fromStdString(ReadFileBytes(copy)),
             QString::fromStdString(BenchWritten(" 19 ", " 1 ")));
    QCOMPARE(w->FilePath(), copy);

    // Changes go to the file the window names now.
    Type(*w, "txtSigGenAddr", "7");
    ClickOption(*w, "optDualSplit");
    const std::size_t asked = r.host.FileRequests().size();
    ChooseMenu(*w, "FS");
    // With a file named, Save writes without asking: no new file request.
    QCOMPARE(r.host.FileRequests().size(), asked);
    QCOMPARE(QString::fromStdString(ReadFileBytes(copy)),
             QString::fromStdString(BenchWritten(" 7 ", " 2 ")));

    // A cancelled Save As keeps the file; a cancelled Load forgets it but keeps the record.
    r.host.QueueFile("");
    ChooseMenu(*w, "FA");
    QCOMPARE(w->FilePath(), copy);
    r.host.QueueFile("");
    ChooseMenu(*w, "FL");
    // A cancelled Load leaves no file named: two blanks stay in the title where the name was, and
    // the Save item ends in a blank.
    QCOMPARE(w->windowTitle(), QString("Equipment File:  (simulated bench)"));
    QCOMPARE(Control<QAction>(*w, "mnuFileSave")->text(), QString("&Save "));
    QCOMPARE(r.context.equip.SigGenAddr(), std::int16_t{7});
    // With no file named, Save asks for one.
    const std::string third = r.dir.File("third.eqp");
    r.host.QueueFile(third);
    ChooseMenu(*w, "FS");
    QVERIFY(r.host.FileRequests().back().save);
    // The record did not change since the last save, so the third file matches the copy byte for
    // byte.
    QCOMPARE(ReadFileBytes(third), ReadFileBytes(copy));
    QVERIFY(r.host.Messages().empty());
  }

  // A file that fails to load is told once and changes nothing: the configuration, the drivers,
  // the window's boxes, its file and caption, so that Save still writes the file in use.
  void aFailedLoadLeavesEverythingAsItWas() {
    Rig r;
    r.LoadBench();
    const std::string copy = r.dir.File("copy.eqp");
    WriteFileBytes(copy, BenchWritten(" 19 ", " 1 "));
    auto w = r.Open();
    r.host.QueueFile(copy);
    ChooseMenu(*w, "FL");
    QVERIFY(r.host.Messages().empty());
    const EquipmentConfig before = r.context.equip.Config();
    const QString title = w->windowTitle();
    // Copies, so that a Save over the bad file could not spoil the fixtures.
    const std::string garbage = r.dir.File("garbage.eqp");
    const std::string tooFew = r.dir.File("too-few-lines.eqp");
    WriteFileBytes(garbage, ReadFileBytes(DataFile("equipment/garbage.eqp")));
    WriteFileBytes(tooFew, ReadFileBytes(DataFile("equipment/too-few-lines.eqp")));
    const std::string badSigGen = r.dir.File("bad-siggen.eqp");
    std::string bytes = ReadFileBytes(copy);
    // bytes.find('\r') is the length of the first line, the signal generator's path, so only that
    // line is replaced, by a definition that fails to read.
    bytes.replace(0, bytes.find('\r'), DataFile("siggen/five-lines.sg"));
    WriteFileBytes(badSigGen, bytes);
    // The last case fails inside the definition after the equipment file itself read, so the
    // window must also keep the driver as it was.
    const std::pair<std::string, std::string> cases[] = {
        {garbage, "Error # 13\rType mismatch\rEquip.LoadDef\r" + garbage},
        {tooFew, "Error # 62\rInput past end of file\rEquip.LoadDef\r" + tooFew},
        {badSigGen, "Error # 62\rInput past end of file\rSigGen.LoadFile\r" +
                        DataFile("siggen/five-lines.sg")},
    };
    for (const auto& [file, message] : cases) {
      r.host.ClearMessages();
      r.host.QueueFile(file);
      ChooseMenu(*w, "FL");
      QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{message});
      // Each failure leaves the record, the file in use, the title and the signal generator's
      // label and driver exactly as after the good load.
      QVERIFY(r.context.equip.Config() == before);
      QCOMPARE(r.context.equip.FileName(), copy);
      QCOMPARE(w->windowTitle(), title);
      QCOMPARE(w->FilePath(), copy);
      QCOMPARE(Tag(*w, "lblSigGen"), Q(Bench("sim-siggen.sg")));
      QCOMPARE(Control<QLabel>(*w, "lblSigGen")->toolTip(), QString(kSigGenName));
      QCOMPARE(r.context.sigGen.SigGenFileName(), Bench("sim-siggen.sg"));
      QCOMPARE(r.context.sigGen.SigGenName(), std::string(kSigGenName));
    }
    // Save writes the file in use, never the bad one.
    r.host.ClearMessages();
    Type(*w, "txtSigGenAddr", "7");
    ChooseMenu(*w, "FS");
    QVERIFY(r.host.Messages().empty());
    QCOMPARE(QString::fromStdString(ReadFileBytes(copy)),
             QString::fromStdString(BenchWritten(" 7 ", " 1 ")));
    // The bad files were never written over.
    QCOMPARE(ReadFileBytes(tooFew), ReadFileBytes(DataFile("equipment/too-few-lines.eqp")));
  }

  // A definition chosen in the window that does not read whole leaves the instrument as it was.
  void aDefinitionThatFailsToLoadIsNotTaken() {
    Rig r;
    r.LoadBench();
    auto w = r.Open();
    const std::string bad = DataFile("siggen/five-lines.sg");
    // A definition whose reading stops short.
    r.host.QueueFile(bad);
    Click(*w, "cmdSigGen");
    QCOMPARE(
        r.host.MessageTexts(),
        std::vector<std::string>{"Error # 62\rInput past end of file\rSigGen.LoadFile\r" + bad});
    QCOMPARE(Tag(*w, "lblSigGen"), Q(Bench("sim-siggen.sg")));
    QCOMPARE(Control<QLabel>(*w, "lblSigGen")->toolTip(), QString(kSigGenName));
    QCOMPARE(r.context.equip.SigGenFile(), Bench("sim-siggen.sg"));
    QCOMPARE(r.context.sigGen.SigGenFileName(), Bench("sim-siggen.sg"));
    // Saved, the configuration names the definition in force.
    const std::string saved = r.dir.File("saved.eqp");
    r.host.QueueFile(saved);
    ChooseMenu(*w, "FA");
    // The saved file names the definition still in force, not the one refused.
    QCOMPARE(QString::fromStdString(ReadFileBytes(saved)),
             QString::fromStdString(BenchWritten(" 19 ", " 1 ")));
  }

  void saveIsRefusedWhileAnEntryIsWrong() {
    Rig r;
    r.LoadBench();
    auto w = r.Open();
    ShowTab(*w, 1);
    Type(*w, "txtSigGenAddr", "31");
    // Retry answers the range box; the save then stops before any file dialog.
    r.host.QueueAnswer(MsgAnswer::Retry);
    ChooseMenu(*w, "FS");
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{kOutOfRange});
    QVERIFY(r.host.FileRequests().empty());
    // The refusal moves to the instruments tab, where the wrong box is.
    QCOMPARE(CurrentTab(*w), 0);
    // Saved after the correction; the tab the operator was on stays.
    Type(*w, "txtSigGenAddr", "19");
    ShowTab(*w, 1);
    r.host.QueueFile(r.dir.File("x.eqp"));
    ChooseMenu(*w, "FA");
    QVERIFY(fs::exists(r.dir.File("x.eqp")));
    // Once the entries pass, saving leaves the tab the operator is on.
    QCOMPARE(CurrentTab(*w), 1);
  }

  void optionsMenuStoresFoldersAndTheDefaultFile_data() {
    // Columns: the letter of the item under File, Options and the settings folder it must set.
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("folder");
    using D = SettingsDirectory;
    QTest::newRow("equipment") << "E" << int(D::Equip);
    QTest::newRow("calibrations") << "C" << int(D::Calibrations);
    QTest::newRow("test setups") << "T" << int(D::TestSetups);
    QTest::newRow("test results") << "R" << int(D::TestResults);
    QTest::newRow("cables") << "B" << int(D::Cables);
    QTest::newRow("couplers") << "P" << int(D::Factors);
    QTest::newRow("probes") << "O" << int(D::Probes);
    QTest::newRow("lists") << "L" << int(D::FreqList);
    QTest::newRow("insertion loss") << "I" << int(D::InsertionLoss);
  }
  void optionsMenuStoresFoldersAndTheDefaultFile() {
    QFETCH(QString, letter);
    QFETCH(int, folder);
    Rig r;
    auto w = r.Open();
    const auto which = static_cast<SettingsDirectory>(folder);
    // The scripted host answers the folder dialog with this path.
    r.host.QueueDirectory(r.dir.File("chosen"));
    ChooseMenu(*w, "FO" + letter);
    QCOMPARE(r.context.settings.GetDir(which), r.dir.File("chosen"));
    // The loop runs over the enum's values 0 to InsertionLoss as integers; every folder not chosen
    // keeps its default, the temp folder's root.
    for (int other = 0; other <= int(SettingsDirectory::InsertionLoss); ++other) {
      if (other == folder) continue;
      QCOMPARE(r.context.settings.GetDir(static_cast<SettingsDirectory>(other)),
               r.dir.Path().string());
    }
    r.host.QueueFile(Bench("bench.eqp"));
    // D under the same menu stores the default equipment file, which a file dialog supplies.
    ChooseMenu(*w, "FOD");
    QCOMPARE(r.context.settings.GetDefaultEquipFile(), Bench("bench.eqp"));
  }

  void desktopShortcutStartsTheProgramWithTheChosenFiles() {
    Rig r;
    auto w = r.Open();
    // Points the shortcut at a folder inside the temp folder instead of the operator's desktop.
    w->SetDesktopFolder(r.dir.File("desk"));
    r.host.QueueFile(Bench("bench.eqp"));
    // Two file dialogs follow: the first takes the equipment file, the second is cancelled, and
    // the input answer names the shortcut "Bench".
    r.host.QueueFile("");
    r.host.QueueInput(std::string("Bench"));
    ChooseMenu(*w, "FC");
    const std::string text = ReadFileBytes(r.dir.File("desk/Bench.desktop"));
    QVERIFY(text.find("Exec=") != std::string::npos);
    QVERIFY(text.find(r.context.paths.ProgramPath()) != std::string::npos);
    QVERIFY(text.find("/e:" + Bench("bench.eqp")) != std::string::npos);
    // The cancelled second choice leaves the shortcut with no /t: argument.
    QVERIFY(text.find("/t:") == std::string::npos);
  }

  void defineOpensTheDefinitionWindowsModally() {
    Rig r;
    r.LoadBench();
    r.context.settings.SetEquipDir(r.dir.File("defs"));
    auto w = r.Open();
    // The signal generator window loads another definition: the configuration follows.
    const std::string copy = r.dir.File("copy.sg");
    WriteFileBytes(copy, ReadFileBytes(Bench("sim-siggen.sg")));
    // Flags set in the callbacks show that each check ran; without them a modal window that never
    // opened would pass unnoticed.
    bool sawSigGen = false;
    // Registered before the menu command, since that command does not return until its modal
    // window closes.
    OnNextModal([&](QWidget* modal) {
      auto* sigGen = qobject_cast<frmSigGen*>(modal);
      QVERIFY(sigGen != nullptr);
      QCOMPARE(sigGen->StartDir(), r.dir.File("defs"));
      r.host.QueueFile(copy);
      QVERIFY(sigGen->Load());
      sawSigGen = true;
    });
    ChooseMenu(*w, "IDS");
    QVERIFY(sawSigGen);
    // Loading another definition in the generator's window changes the configuration's file too.
    QCOMPARE(Tag(*w, "lblSigGen"), Q(copy));
    QCOMPARE(r.context.equip.SigGenFile(), copy);

    // The meter window is a main window, shown modally all the same; nothing changes.
    bool sawMeter = false;
    OnNextModal([&](QWidget* modal) {
      QVERIFY(qobject_cast<frmMeter*>(modal) != nullptr);
      QVERIFY(modal->isModal());
      sawMeter = true;
    });
    ChooseMenu(*w, "IDM");
    QVERIFY(sawMeter);
    QCOMPARE(Tag(*w, "lblMeter"), Q(Bench("sim-analyser.mtr")));
    QVERIFY(r.host.Messages().empty());
  }

  // RF switched on from the signal generator window's Test menu shows on the main menu's status
  // line, and goes off when the window closes; the window opened again offers only Init.
  void rfSwitchedOnInTheGeneratorWindowShowsOnTheMainMenuUntilTheWindowCloses() {
    Rig r;
    r.LoadBench();
    TopMenu menu(r.context);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    auto* lblRfOn = Control<QLabel>(menu, "lblRfOn");
    QVERIFY(lblRfOn->isHidden());
    QCOMPARE(lblRfOn->text(), QString("RF ON"));
    // Taken from the simulated bench, so the test reads the generator's own RF state, not the
    // driver's.
    const sim::SimSigGen& generator = dynamic_cast<sim::SimBus&>(*r.context.bus).Bench().SigGen();
    auto w = r.Open();
    bool sawOn = false;
    OnNextModal([&](QWidget* modal) {
      // The two answers go to Init's prompts and are queued before the command that asks for them.
      for (const char* answer : {"80", "-55"}) r.host.QueueInput(std::string(answer));
      ChooseMenu(*modal, "TI");
      // Test, Init; once RF On is enabled, Test, On switches RF, and both the instrument and the
      // main menu's label must show it.
      QTRY_VERIFY(Control<QAction>(*modal, "mnuTestRfOn")->isEnabled());
      ChooseMenu(*modal, "TO");
      QTRY_VERIFY(generator.RfOn());
      QTRY_VERIFY(!lblRfOn->isHidden());
      sawOn = true;
    });
    ChooseMenu(*w, "IDS");
    QVERIFY(sawOn);
    // Closing the window turned RF off at the instrument and in the driver, and the label hides.
    QVERIFY(!generator.RfOn());
    QVERIFY(!r.context.sigGen.RfIsOn());
    QTRY_VERIFY(lblRfOn->isHidden());

    bool sawAgain = false;
    OnNextModal([&](QWidget* modal) {
      // Opened again, only Init is offered, so RF cannot be switched on without a new Init.
      QVERIFY(Control<QAction>(*modal, "mnuTestInit")->isEnabled());
      QVERIFY(!Control<QAction>(*modal, "mnuTestRfOn")->isEnabled());
      sawAgain = true;
    });
    ChooseMenu(*w, "IDS");
    QVERIFY(sawAgain);

    // A run switches RF through the same driver: the status line follows it as well.
    QVERIFY(r.context.sigGen.SigGenInit(100, -40));
    // RF switched on through the driver alone, with no window open, still shows on the label.
    QVERIFY(r.context.sigGen.SigGenRfOn());
    QTRY_VERIFY(!lblRfOn->isHidden());
    // Screenshots are saved only when that environment variable names a folder.
    const QByteArray folder = qgetenv("BRIMTAL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
      QVERIFY(menu.grab().save(QString::fromUtf8(folder) + "/TopMenu-rf-on.png"));
    QVERIFY(r.context.sigGen.SigGenRfOff());
    QTRY_VERIFY(lblRfOn->isHidden());
    QVERIFY(r.host.Messages().empty());
  }

  void factorEditorsOpenWithTheirFileKind_data() {
    QTest::addColumn<QString>("letter");
    // The expected indices count the editor's filters from 1: *.los is second, *.fac third, *.lev
    // fourth.
    QTest::addColumn<int>("filterIndex");
    // The editor's filter: *.pwr, *.los, *.fac, *.lev, *.prb, *.txt, *.*.
    QTest::newRow("cable loss") << "C" << 2;
    QTest::newRow("test level") << "L" << 4;
    QTest::newRow("factor files") << "F" << 3;
  }
  void factorEditorsOpenWithTheirFileKind() {
    QFETCH(QString, letter);
    QFETCH(int, filterIndex);
    Rig r;
    r.context.settings.SetFactorsDir(r.dir.File("factors"));
    QPointer<QWidget> editor;
    {
      // The inner scope ends with the equipment window destroyed, which shows the editor is not
      // its child.
      auto w = r.Open();
      ChooseMenu(*w, "T" + letter);
      editor = TopLevel<frmEditFactor>();
      QVERIFY(editor != nullptr);
      QVERIFY(editor->isVisible());
      Click(*w, "cmdExit");
    }
    // The editor outlives the configuration window.
    QVERIFY(editor != nullptr && editor->isVisible());
    r.host.QueueFile("");
    // Load with an empty answer records the dialog's filter index and start folder without loading
    // anything.
    Control<QAction>(*editor, "mnuFileLoad")->trigger();
    QCOMPARE(r.host.FileRequests().back().filterIndex, filterIndex);
    QCOMPARE(r.host.FileRequests().back().startDir, r.dir.File("factors"));
    editor->close();
    // Closing the editor deletes it.
    QTRY_VERIFY(editor.isNull());
  }

  void interpIsStartedFromTheProgramFolder() {
    Rig r;
    auto w = r.Open();
    ChooseInterp(*w);
    // Before the program exists in the program folder, starting it fails with one message.
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{"Error running Interp.exe"});

    const std::string program = r.dir.File("interp");
    // A shell script named interp that writes a file in its working directory; the file turns up
    // in the program folder only if it was started there.
    WriteFileBytes(program, "#!/bin/sh\necho started > \"$PWD/interp-ran\"\n");
    // Owner read, write and execute, so the script can be run.
    fs::permissions(program, fs::perms::owner_all);
    r.host.ClearMessages();
    ChooseInterp(*w);
    // Started without a message; the process runs on its own, so its file is awaited for up to ten
    // seconds.
    QVERIFY(r.host.Messages().empty());
    // It runs in the program folder, on its own.
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(r.dir.File("interp-ran")), 10000);
  }

  void helpShowsTheSectionOfTheWindow() {
    Rig r;
    auto w = r.Open();
    for (int tab = 0; tab < 3; ++tab) {
      ShowTab(*w, tab);
      // F1 on each tab must open the help at the equipment configuration section.
      QTest::keyClick(w.get(), Qt::Key_F1);
      QPointer<frmHelp> help = TopLevel<frmHelp>();
      QVERIFY(help != nullptr);
      QVERIFY(help->CurrentSection() >= 0);
      QCOMPARE(help->Index().Sections()[std::size_t(help->CurrentSection())].fileName,
               std::string("25-equipment-configuration.md"));
      help->close();
      QTRY_VERIFY(help.isNull());
      // The help window took activation, so the equipment window is activated again before the
      // next F1.
      w->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    bool sawAbout = false;
    OnNextModal([&sawAbout](QWidget* modal) {
      QVERIFY(qobject_cast<frmAbout*>(modal) != nullptr);
      QCOMPARE(modal->windowTitle(), QString("About Brimtal"));
      sawAbout = true;
    });
    // H, A opens the About box modally.
    ChooseMenu(*w, "HA");
    QVERIFY(sawAbout);
  }

  void theExampleBenchIsAppliedAtStartUpAndShownFromTheMainMenu() {
    Rig r;
    // Addresses other than the definitions' own show that the configuration was applied.
    const std::string eqp = r.dir.File("moved.eqp");
    std::string bytes = BenchWritten(" 7 ", " 1 ");
    // The only " 18 " in the written bench is the meter's address, so this changes it to 8.
    bytes.replace(bytes.find(" 18 "), 4, " 8 ");
    WriteFileBytes(eqp, bytes);
    for (const std::string& file : {eqp, Bench("bench.eqp")}) {
      // A new main menu, instance guard and start-up each pass, each destroyed at the end of that
      // pass.
      TopMenu menu(r.context);
      LockFileInstanceGuard guard("brimtal", r.dir.File("run"));
      Startup startup(r.host, r.context.settings, r.context.log, guard, r.context.paths);
      // Wires the equipment loading into the start-up's hooks and the menu before Run.
      WireEquipment(r.context, startup.hooks, menu);
      // "/e:" names the equipment file on the command line.
      startup.Run(menu, {"/e:" + file});
      QVERIFY(r.host.Messages().empty());
      QCOMPARE(r.context.sigGen.SigGenName(), std::string(kSigGenName));
      QCOMPARE(r.context.meter.MeterName(), std::string(kMeterName));
      QCOMPARE(r.context.pm.PmName(), std::string(kPmName));
      const bool moved = file == eqp;
      QCOMPARE(r.context.sigGen.SigGenAddress(), std::int16_t(moved ? 7 : 19));
      QCOMPARE(r.context.meter.MeterAddress(), std::int16_t(moved ? 8 : 18));
      QCOMPARE(r.context.pm.PmAddress(), std::int16_t{13});
      // The IFI band switch of 220 ended up in the power meter's definition.
      QCOMPARE(r.context.pm.PmGetDefinition().BandSwitchFreq, 220.0);
      QVERIFY(TopLevel<frmEquipment>() == nullptr);  // no window was needed

      menu.show();
      QVERIFY(QTest::qWaitForWindowExposed(&menu));
      // The main menu's button opens the window as a top-level one and hides the menu until it
      // closes.
      Click(menu, "cmdConfigSys");
      QPointer<frmEquipment> w = TopLevel<frmEquipment>();
      QVERIFY(w != nullptr);
      QVERIFY(QTest::qWaitForWindowExposed(w.data()));
      QVERIFY(w->parentWidget() == nullptr);
      QVERIFY(!menu.isVisible());
      const std::pair<const char*, const char*> shown[] = {
          {"lblSigGen", kSigGenName}, {"lblMeter", kMeterName}, {"lblPwrMtr", kPmName}};
      for (const auto& [label, name] : shown) {
        QCOMPARE(Control<QLabel>(*w, label)->toolTip(), QString(name));
        QVERIFY(!Control<QLabel>(*w, label)->text().isEmpty());
      }
      QCOMPARE(Control<QLineEdit>(*w, "txtSigGenAddr")->text(), moved ? QString("7") : "19");
      // The window names the file the start-up loaded, as after Load, and saves to it.
      QCOMPARE(w->windowTitle(), "Equipment File: " + Q(file) + " (simulated bench)");
      QCOMPARE(Control<QAction>(*w, "mnuFileSave")->text(), "&Save " + Q(file));
      Click(*w, "cmdExit");
      QVERIFY(menu.isVisible());
      QTRY_VERIFY(w.isNull());
    }
  }

  // A file whose entries break the rules is not put in force: the start-up tells why and goes
  // on with nothing configured.
  void aFileThatBreaksTheRulesIsNotLoadedAtStartUp() {
    Rig r;
    const std::string eqp = r.dir.File("wrong.eqp");
    WriteFileBytes(eqp, BenchWritten(" 31 ", " 1 "));
    TopMenu menu(r.context);
    LockFileInstanceGuard guard("brimtal", r.dir.File("run"));
    Startup startup(r.host, r.context.settings, r.context.log, guard, r.context.paths);
    WireEquipment(r.context, startup.hooks, menu);
    const StartupOutcome outcome = startup.Run(menu, {"/e:" + eqp});
    // A rule break is neither a command-line error nor a reason to end the program.
    QVERIFY(!outcome.endProgram && !outcome.commandLineError);
    // Two messages: the rule broken, then the general failure to load.
    QCOMPARE(r.host.MessageTexts(),
             (std::vector<std::string>{
                 "Equipment file " + eqp + ": the signal generator address 31 is outside 0 to 30.",
                 "Error loading equipment file " + eqp}));
    QVERIFY(r.context.sigGen.SigGenFileName().empty());
    QVERIFY(r.context.equip.SigGenFile().empty());
    QVERIFY(r.context.equip.FileName().empty());
    QVERIFY(TopLevel<frmEquipment>() == nullptr);
  }

  void theWindowIsLaidOutSoNothingIsCutOff() {
    Rig r;
    r.LoadBench();
    auto w = r.Open();
    const QByteArray folder = qgetenv("BRIMTAL_SCREENSHOT_DIR");
    const char* tabNames[] = {"instruments", "factors", "amplifier"};
    for (int tab = 0; tab < 3; ++tab) {
      ShowTab(*w, tab);
      if (!folder.isEmpty()) {
        QVERIFY(
            w->grab().save(QString::fromUtf8(folder) + "/frmEquipment-" + tabNames[tab] + ".png"));
      }
      // Every visible button must be at least as wide as its size hint, so none of its text is cut
      // off.
      for (QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
        if (!button->isVisible()) continue;
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
      }
      // A path of a usual length fits in full.
      const QString usualPath("/home/operator/emc-lab/equipment/bench-2/sim-powermeter.pm");
      for (QLabel* label : w->findChildren<QLabel*>()) {
        // Only labels with a tag show a path; each must fit this path in full.
        if (!label->isVisible() || !label->property("tag").isValid()) continue;
        QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(usualPath),
                 qPrintable(label->objectName()));
      }
    }
  }
};

}  // namespace brimtal

// QTEST_MAIN makes the application object and runs each private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(brimtal::frmEquipmentTest)
#include "frmEquipmentTest.moc"
