// The test definition window, driven with key and mouse events: what it shows, the modulation
// and monitor rules, the read-only lock, the checks on saving and their messages, the file
// commands, the printout, Start's equipment checks, help, and its part in the start-up and the
// main menu.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "equipment/Equip.h"
#include "equipment/frmBuildList.h"
#include "equipment/frmEquipment.h"
#include "shell/Brimtal.h"
#include "shell/Clock.h"
#include "shell/LogFile.h"
#include "shell/QtPrinter.h"
#include "shell/ScriptedHost.h"
#include "shell/Startup.h"
#include "shell/TopMenu.h"
#include "shell/frmAbout.h"
#include "shell/frmHelp.h"
#include "support/TestFiles.h"
#include "testing/frmTestDef.h"

namespace brimtal {
namespace {

namespace fs = std::filesystem;
using test::DataFile;
using test::ExampleFile;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Drives the test definition window as a user would, with simulated clicks and keys on a scripted
// host whose virtual clock and fixed wall clock keep each run repeatable. Each test builds a Rig,
// which owns a temporary program folder and the context the window reads. The test may then load
// the example definition or bench into that context before opening the window. Dialogs the window
// asks for are answered from what the test queued on the host beforehand: file names, message
// answers and printers. The host also records every message and file request, which the tests
// compare exactly against the message texts kept here. Controls are found by object name, so every
// test depends on the window's object names staying as they are.
const char* const kNotNumber = "Value not a number, re-enter";
const char* const kOutOfRange = "Number outside valid range, re-enter";
const char* const kNoTestRun = "The test run is not available in this version of Brimtal.";
// Every window title checked here ends with this text after the file path, whether or not a file
// is loaded.
const char* const kSuffix = " (simulated bench)";

// Full path of a file in the example bench folder. The example definition, its calibration info,
// bench.eqp and the quick-check list all come from there.
std::string Bench(const std::string& name) {
  return ExampleFile("bench/" + name);
}

// Searches every descendant of the window by object name. qFatal stops the whole test binary
// instead of failing one test, so a renamed or removed control shows up at once rather than as a
// null dereference further on.
template <typename T>
T* Control(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  if (control == nullptr) qFatal("no control %s", name);
  return control;
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Reads the label's "tag" property, which holds the full value such as a file path. The shown text
// is compared with it separately in the layout test, where it must match whenever the label is
// visible.
QString Tag(QWidget& window, const char* label) {
  return Control<QLabel>(window, label)->property("tag").toString();
}

QString TextOf(QWidget& window, const char* box) {
  return Control<QLineEdit>(window, box)->text();
}

// Uses QAbstractButton, so one helper reads both check boxes and radio options.
bool Ticked(QWidget& window, const char* name) {
  return Control<QAbstractButton>(window, name)->isChecked();
}

bool Enabled(QWidget& window, const char* name) {
  return Control<QWidget>(window, name)->isEnabled();
}

// Returns the first top-level widget of type T, or null. It finds windows the code under test
// creates and owns itself, such as help or a test definition window opened from the main menu.
template <typename T>
T* TopLevel() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<T*>(widget)) return found;
  }
  return nullptr;
}

// With no position given, QTest clicks the centre of the button.
void Click(QWidget& window, const char* name) {
  QTest::mouseClick(Control<QAbstractButton>(window, name), Qt::LeftButton);
}

// Clicks 8 pixels in from the left edge at half height, on the indicator side, rather than at the
// centre. The centre of a check box or option wider than its caption may not toggle it.
void ClickOption(QWidget& window, const char* name) {
  auto* option = Control<QAbstractButton>(window, name);
  QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
}

// Clicks the tab on its bar instead of calling setCurrentIndex, so the switch goes through the
// same path as a user's click.
void ShowTab(QWidget& window, int index) {
  QTabBar* bar = Control<QTabWidget>(window, "tabSetup")->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Tab indexes are 0 Frequencies, 1 Modulation, 2 Calibration File and 3 Test Level, in the order
// captionsAndToolTips checks.
int CurrentTab(QWidget& window) {
  return Control<QTabWidget>(window, "tabSetup")->currentIndex();
}

// Types into a box on the tab that holds it.
void Type(QWidget& window, int tab, const char* box, const QString& text) {
  // The tab is shown first so the box is visible and can take keyboard focus.
  ShowTab(window, tab);
  QLineEdit* edit = Control<QLineEdit>(window, box);
  edit->setFocus();
  // Ctrl+A then Delete empties the box, so the typed text replaces the old value instead of being
  // added to it.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Chooses a menu command with the keyboard: Alt and the menu's letter, then the item's.
void ChooseMenu(QWidget& window, const char* letters) {
  // Alt shortcuts only reach the active window, so the window is activated and awaited before the
  // keys are sent. The text needs at least two letters. For example, "FS" is Alt+F for the File
  // menu and then S for &Save Definition.
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) qFatal("window not active");
  QTest::keyClick(&window, letters[0], Qt::AltModifier);
  if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; })) {
    qFatal("menu %c not open", letters[0]);
  }
  // Once the menu is open it takes the keys itself, so the item's letter goes to the popup rather
  // than to the window.
  QTest::keyClick(QApplication::activePopupWidget(), letters[1]);
}

// Runs the check on the modal window that the next command opens, then closes it.
void OnNextModal(std::function<void(QWidget*)> check) {
  // A modal window's exec blocks the click that opens it, so the check cannot follow the click.
  // Instead a timer, armed beforehand, polls every 10 ms from inside the modal's own event loop.
  // When a modal appears, the timer stops and deletes itself, runs the check, and closes the modal
  // so the click returns. A failed QVERIFY inside the check only returns from the lambda, which is
  // why the callers also set a flag and verify it afterwards.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, check = std::move(check)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    timer->stop();
    timer->deleteLater();
    check(modal);
    modal->close();
  });
  timer->start();
}

// The program's context on a scripted host, in a program folder of its own.
struct Rig {
  // Members are built in declaration order, and that order is needed here. The host takes the
  // clock's address, and the context takes the host, both clocks and paths inside dir, so each of
  // these must come before the context.
  TempDir dir;
  VirtualClock clock;
  ScriptedHost host{&clock};
  FixedWallClock wall;
  Brimtal context{host, clock, wall, ProgramPaths{dir.Path().string(), "brimtal", dir.File("c")}};

  // The example test definition with its calibration, as the start-up leaves them.
  void LoadExample() {
    TestSetup& setup = context.testSetup;
    // LoadDef reads the file into the record it is given. Its first line names the calibration
    // info, which is then loaded from the record's CalInfoFile. That file must report 1 to count
    // as loaded.
    if (!setup.LoadDef(Bench("iec61000-4-6-level3.tst"), setup.Record())) qFatal("no example");
    if (context.calInfo.LoadDef(setup.Record().CalInfoFile) != 1) qFatal("no cal info");
  }
  void LoadBench() {
    // Loads the example equipment, so Start's equipment checks have everything they ask for.
    if (context.equip.LoadDef(Bench("bench.eqp")) != 1) qFatal("bench.eqp does not load");
  }
  std::unique_ptr<frmTestDef> Open() {
    // The window is shown and awaited as the active window so that key events reach it. The
    // unique_ptr destroys it at the end of the test.
    auto window = std::make_unique<frmTestDef>(context);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) qFatal("window not shown");
    return window;
  }
  // A copy of the example beside its calibration, with some lines changed (1-based).
  std::string ExampleWith(const std::string& name,
                          const std::vector<std::pair<int, std::string>>& changes) {
    std::vector<std::string> lines = SplitLines(ReadFileBytes(Bench("iec61000-4-6-level3.tst")));
    lines[0] = Bench("iec61000-4-6-cdn.bminfo");
    for (const auto& [line, text] : changes) lines[std::size_t(line - 1)] = text;
    std::string bytes;
    // The lines are joined again with CR LF, including after the last line.
    for (const std::string& line : lines) bytes += line + "\r\n";
    WriteFileBytes(dir.File(name), bytes);
    return dir.File(name);
  }
};

// A printer that hands everything to one the test keeps.
class PrinterInto final : public Printer {
 public:
  explicit PrinterInto(RecordingPrinter& pages) : pages_(pages) {}
  void SetFont(const std::string& name, double size, bool bold) override {
    pages_.SetFont(name, size, bold);
  }
  void PrintLine(const std::string& text) override { pages_.PrintLine(text); }
  int CurrentY() const override { return pages_.CurrentY(); }
  int PageHeight() const override { return pages_.PageHeight(); }
  void NewPage() override { pages_.NewPage(); }
  void EndDoc() override { pages_.EndDoc(); }

 private:
  RecordingPrinter& pages_;
};

}  // namespace

// Each private slot is a test. A slot named with a _data suffix supplies the rows that the slot of
// the same name fetches with QFETCH.
class frmTestDefTest : public QObject {
  Q_OBJECT

 private slots:
  void opensOnTheCalibrationTabShowingTheExample() {
    Rig r;
    r.LoadExample();
    auto w = r.Open();
    // The title built on opening has two spaces after the colon. After a Load or Save it has one.
    // Both forms are checked exactly as the window writes them.
    QCOMPARE(w->windowTitle(),
             "Test Definition File:  " + Q(Bench("iec61000-4-6-level3.tst")) + kSuffix);
    // An open window starts on the Calibration File tab, not on the first tab.
    QCOMPARE(CurrentTab(*w), 2);
    QCOMPARE(Tag(*w, "lblCalFileName"), Q(Bench("iec61000-4-6-cdn.bminfo")));
    const std::pair<const char*, const char*> labels[] = {
        {"lblCalDescription", "IEC 61000-4-6 level 3, 150 ohm CDN"},
        {"lblAmplifier", "Simulated amplifier pair, 50 dB"},
        {"lblCouplingMethod", "150 ohm CDN in its calibration fixture"},
        {"lblCalLevel", "10v"},
        {"lblCalFreqRange", "0.15 - 80"},
    };
    for (const auto& [label, text] : labels) {
      QCOMPARE(Control<QLabel>(*w, label)->text(), QString(text));
    }
    const std::pair<const char*, const char*> boxes[] = {
        {"txtStartFreq", "0.15"},   {"txtStopFreq", "80"},
        {"txtLinearStep", "1"},     {"txtLogStep", "1"},
        {"txtSweepDwell", "1"},     {"txtDiscreteDwell", "1"},
        {"txtAmDepth", "80"},       {"txtAmModFreq", "1"},
        {"txtFmDev", "0"},          {"txtInterDwell", "0.2"},
        {"txtInitLevOffset", "-6"}, {"txtLevelInc", "2"},
        {"txtLimitMargin", "0"},    {"txtEUTCircuitImpedance", "150"},
        {"txtExtrapolateTo", "0"},
    };
    for (const auto& [box, text] : boxes) QCOMPARE(TextOf(*w, box), QString(text));
    for (const char* on :
         {"chkFreqSweep", "optLogStep", "optAMMod", "chkModOffBetweenFreqs", "optSubstitution",
          "optUseFwdPwr", "chkMonitorProbe", "chkLimitCurrent"}) {
      QVERIFY2(Ticked(*w, on), on);
    }
    for (const char* off : {"chkFreqList", "chkConstPeak", "chkUseAMdepth", "chkExtrapolate"}) {
      QVERIFY2(!Ticked(*w, off), off);
    }
    QVERIFY(Tag(*w, "lblListFile").isEmpty());
    // The rules have run on what was shown.
    for (const char* on :
         {"txtAmDepth", "chkConstPeak", "chkUseAMdepth", "txtLimitMargin", "lblLimitMargin",
          "txtEUTCircuitImpedance", "fraFeedback", "cmdCalFile"}) {
      QVERIFY2(Enabled(*w, on), on);
    }
    for (const char* off : {"txtFmDev", "txtFmModFreq", "txtPulsePeriod", "txtPulseWidth"}) {
      QVERIFY2(!Enabled(*w, off), off);
    }
    // Opening with a good definition and calibration raises no message at all.
    QVERIFY(r.host.Messages().empty());
  }

  void captionsAndToolTips() {
    // No definition is loaded, so only fixed texts are checked. The third tab's caption begins
    // with a space and is compared as it stands.
    Rig r;
    auto w = r.Open();
    auto* tabs = Control<QTabWidget>(*w, "tabSetup");
    const char* tabCaptions[] = {"Frequencies", "Modulation", " Calibration File", "Test Level"};
    QCOMPARE(tabs->count(), 4);
    for (int tab = 0; tab < 4; ++tab) QCOMPARE(tabs->tabText(tab), QString(tabCaptions[tab]));
    // A "&" marks the mnemonic letter in a caption. ChooseMenu relies on the menu items' letters.
    const std::pair<const char*, const char*> captions[] = {
        {"cmdStart", "Star&t"},
        {"cmdLoad", "Loa&d"},
        {"cmdSave", "Sa&ve"},
        {"cmdExit", "E&xit"},
        {"chkFreqSweep", "Freq Sweep"},
        {"chkFreqList", "Discretes"},
        {"cmdCreateList", "Create List"},
        {"optAMMod", "AM"},
        {"chkUseAMdepth", "Use Modulation depth to turn AM off/on"},
        {"chkExtrapolate", "Adjust test level by"},
        {"optRealTimeLevel", "Closed Loop Leveling"},
        {"optNetPwrLev", "Use Net Power Levels"},
    };
    for (const auto& [name, text] : captions) {
      QCOMPARE(Control<QAbstractButton>(*w, name)->text(), QString(text));
    }
    const std::pair<const char*, const char*> items[] = {
        {"mnuFileLoad", "&Load Definition"},
        {"mnuFileSave", "&Save Definition"},
        {"mnuFileSaveAs", "Save &As"},
        {"mnuFilePrint", "&Print"},
        {"mnuFileExit", "E&xit"},
        {"mnuHelpTestDef", "&Test Definitions"},
        {"mnuHelpContents", "&Contents"},
        {"mnuHelpIndex", "&Index"},
        {"mnuHelpAbout", "&About"},
    };
    for (const auto& [name, text] : items) {
      QCOMPARE(Control<QAction>(*w, name)->text(), QString(text));
    }
    const std::pair<const char*, const char*> tips[] = {
        {"chkFreqSweep", "Swept frequency test"},
        {"txtSweepDwell", "Dwell time once test level has been reached, swept freqs"},
        {"chkFreqList",
         "Discrete freq test (Discretes will be sorted in with the swept frequencies and run "
         "simultaneously)"},
        {"txtDiscreteDwell", "Dwell time once test level has been reached, discrete freqs"},
        {"chkConstPeak", "Peak Envelope Power equals CW calibration level"},
        {"chkModOffBetweenFreqs", "Turn modulation on AFTER ramping up to calibration level"},
        {"chkUseAMdepth",
         "With some sig-gens it is best to use this for speed or to prevent spikes in output "
         "level"},
        {"chkExtrapolate", "Allow for test level to be extrapolated from calibration file"},
        {"txtExtrapolateTo",
         "Adjust values from calibration file by this amount, in dB (negative only)"},
        {"chkMonitorProbe", "Measure induced current at EUT"},
        {"chkLimitCurrent", "Prevent overtesting of EUT when using injection clamps"},
        {"txtLimitMargin", "Limit induced current by this margin from limit"},
        {"txtEUTCircuitImpedance", "Used to calculate max current, given test voltage level"},
        {"optRealTimeLevel", "Measures current and adjusts level to spec"},
        {"optSubstitution", "Plays back levels from calibration file"},
        {"optSigGenLevel", "Use recorded signal generator levels from calibration file"},
        {"optUseFwdPwr", "Repeat the forward power levels in calibration file"},
        {"optNetPwrLev", "Maintain net power (forward minus reverse) in calibration file"},
        {"txtInterDwell", "dwell time used when stepping up to test level"},
        {"txtInitLevOffset", "Step Level down this much between frequencies"},
        {"txtLevelInc", "Maximum level step size until targe level is reached"},
    };
    for (const auto& [name, tip] : tips) {
      QCOMPARE(Control<QWidget>(*w, name)->toolTip(), QString(tip));
    }
  }

  void eachChoiceOfTheRecordIsShown_data() {
    // One code feeds several record fields at once. A group whose row names no option expects none
    // of its options ticked. With only two step options, code 2 ticks no step option, and -1 ticks
    // nothing in any group.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("modOption");
    QTest::addColumn<QString>("calOption");
    QTest::addColumn<QString>("stepOption");
    QTest::newRow("0") << 0 << "optNoMod"
                       << "optSigGenLevel"
                       << "optLinStep";
    QTest::newRow("1") << 1 << "optAMMod"
                       << "optUseFwdPwr"
                       << "optLogStep";
    QTest::newRow("2") << 2 << "optFMMod"
                       << "optNetPwrLev"
                       << "";
    QTest::newRow("3") << 3 << "optPulseMod"
                       << ""
                       << "";
    QTest::newRow("-1") << -1 << ""
                        << ""
                        << "";
  }
  void eachChoiceOfTheRecordIsShown() {
    QFETCH(int, code);
    QFETCH(QString, modOption);
    QFETCH(QString, calOption);
    QFETCH(QString, stepOption);
    Rig r;
    TestDefinition& d = r.context.testSetup.Record();
    // The chained assignment gives ModType, CalDataUsed and SweepType the same code.
    d.ModType = d.CalDataUsed = d.SweepType = code;
    // Leveling maps code 1 to kLevelingClosedLoop and keeps the raw code otherwise. Only closed
    // loop ticks optRealTimeLevel; every other value, including -1, shows optSubstitution.
    d.LevelingMode = code == 1 ? kLevelingClosedLoop : code;
    auto w = r.Open();
    const std::pair<std::vector<const char*>, QString> groups[] = {
        {{"optNoMod", "optAMMod", "optFMMod", "optPulseMod"}, modOption},
        {{"optSigGenLevel", "optUseFwdPwr", "optNetPwrLev"}, calOption},
        {{"optLinStep", "optLogStep"}, stepOption},
    };
    for (const auto& [options, chosen] : groups) {
      for (const char* option : options) QCOMPARE(Ticked(*w, option), chosen == option);
    }
    QCOMPARE(Ticked(*w, "optRealTimeLevel"), code == 1);
    QCOMPARE(Ticked(*w, "optSubstitution"), code != 1);
    // Without a modulation chosen, the switch between frequencies stays available.
    QCOMPARE(Enabled(*w, "chkModOffBetweenFreqs"), code != 0);
  }

  void constantPeakIsShownOnlyWithModulationOffBetweenFrequencies() {
    // Each case gives the two record flags and the ticks expected on the window. Constant peak
    // without modulation off is shown with neither box ticked. Modulation off alone is shown
    // ticked.
    const struct {
      bool constantPeak;
      bool modOff;
      bool peakShown;
      bool modOffShown;
    } cases[] = {
        {true, false, false, false},
        {true, true, true, true},
        {false, true, false, true},
    };
    for (const auto& c : cases) {
      Rig r;
      TestDefinition& d = r.context.testSetup.Record();
      d.ModType = kModAm;
      d.ConstantPeak = c.constantPeak;
      d.ModOffBetweenFreqs = c.modOff;
      auto w = r.Open();
      QCOMPARE(Ticked(*w, "chkConstPeak"), c.peakShown);
      QCOMPARE(Ticked(*w, "chkModOffBetweenFreqs"), c.modOffShown);
    }
  }

  void modulationRules() {
    // Starts from the default record, with modulation off between frequencies unticked, as the
    // later steps rely on.
    Rig r;
    auto w = r.Open();
    ShowTab(*w, 1);
    const char* am[] = {"chkConstPeak", "txtAmDepth", "txtAmModFreq"};
    const char* fm[] = {"txtFmDev", "txtFmModFreq"};
    const char* pulse[] = {"txtPulsePeriod", "txtPulseWidth"};
    auto expect = [&](bool amOn, bool fmOn, bool pulseOn) {
      for (const char* c : am) QVERIFY2(Enabled(*w, c) == amOn, c);
      for (const char* c : fm) QVERIFY2(Enabled(*w, c) == fmOn, c);
      for (const char* c : pulse) QVERIFY2(Enabled(*w, c) == pulseOn, c);
    };
    // Each modulation option enables only its own boxes. No modulation also disables the switch
    // between frequencies.
    ClickOption(*w, "optNoMod");
    expect(false, false, false);
    QVERIFY(!Enabled(*w, "chkModOffBetweenFreqs"));
    ClickOption(*w, "optFMMod");
    expect(false, true, false);
    QVERIFY(Enabled(*w, "chkModOffBetweenFreqs"));
    ClickOption(*w, "optPulseMod");
    expect(false, false, true);
    ClickOption(*w, "optAMMod");
    expect(true, false, false);

    // AM depth switching only with AM and modulation off between frequencies.
    QVERIFY(!Enabled(*w, "chkUseAMdepth"));
    // This first click ticks modulation off. Under AM, that enables the AM depth switch.
    ClickOption(*w, "chkModOffBetweenFreqs");
    QVERIFY(Enabled(*w, "chkUseAMdepth"));
    ClickOption(*w, "optFMMod");
    QVERIFY(!Enabled(*w, "chkUseAMdepth"));
    ClickOption(*w, "optAMMod");

    // Constant peak needs modulation off between frequencies, and goes with it.
    ClickOption(*w, "chkModOffBetweenFreqs");
    QVERIFY(!Ticked(*w, "chkModOffBetweenFreqs"));
    ClickOption(*w, "chkConstPeak");
    QVERIFY(Ticked(*w, "chkConstPeak"));
    QVERIFY(Ticked(*w, "chkModOffBetweenFreqs"));
    QVERIFY(Enabled(*w, "chkUseAMdepth"));
    // Unticking modulation off also unticks constant peak and disables the AM depth switch.
    ClickOption(*w, "chkModOffBetweenFreqs");
    QVERIFY(!Ticked(*w, "chkConstPeak"));
    QVERIFY(!Enabled(*w, "chkUseAMdepth"));
  }

  void monitorProbeRules() {
    // The default record has the probe off, so the limit and impedance controls start disabled.
    Rig r;
    auto w = r.Open();
    ShowTab(*w, 3);
    QVERIFY(!Ticked(*w, "chkMonitorProbe"));
    auto limitControls = [&](bool on) {
      for (const char* c : {"txtLimitMargin", "lblLimitMargin", "lblLimitMargin2"}) {
        QVERIFY2(Enabled(*w, c) == on, c);
      }
    };
    QVERIFY(!Enabled(*w, "chkLimitCurrent"));
    QVERIFY(!Enabled(*w, "txtEUTCircuitImpedance"));
    limitControls(false);
    ClickOption(*w, "chkMonitorProbe");
    QVERIFY(Enabled(*w, "chkLimitCurrent"));
    QVERIFY(Enabled(*w, "txtEUTCircuitImpedance"));
    // The probe alone enables the limit check box, but the margin controls wait until the limit is
    // ticked.
    limitControls(false);
    ClickOption(*w, "chkLimitCurrent");
    limitControls(true);
    ClickOption(*w, "chkMonitorProbe");
    QVERIFY(Ticked(*w, "chkLimitCurrent"));  // kept, but of no use without the probe
    QVERIFY(!Enabled(*w, "chkLimitCurrent"));
    limitControls(false);
  }

  void aReadOnlyFileLocksTheLevelingButNotFrequenciesOrModulation() {
    Rig r;
    // One writable copy is loaded twice, first made read-only and then writable again. Each pass
    // opens a new window, which reads the lock from the file as the record was loaded.
    const std::string path = r.ExampleWith("locked.tst", {});
    for (bool readOnly : {true, false}) {
      // permissions replaces the whole set by default. The read-only pass keeps no write bit, and
      // the writable pass restores the owner's.
      fs::permissions(path, readOnly ? fs::perms::owner_read | fs::perms::group_read
                                     : fs::perms::owner_read | fs::perms::owner_write);
      TestSetup& setup = r.context.testSetup;
      QVERIFY(setup.LoadDef(path, setup.Record()));
      auto w = r.Open();
      for (const char* locked :
           {"fraFeedback", "fraCalFileData", "fraLevelingMode", "fraLevelRamping", "cmdCalFile",
            "chkMonitorProbe", "txtEUTCircuitImpedance", "txtLevelInc", "optNetPwrLev"}) {
        // Every locked control follows the file's state. The controls in the next list stay
        // enabled in both passes.
        QVERIFY2(Enabled(*w, locked) == !readOnly, locked);
      }
      for (const char* open : {"txtStartFreq", "chkFreqSweep", "optAMMod", "txtAmDepth",
                               "chkExtrapolate", "cmdStart", "cmdLoad"}) {
        QVERIFY2(Enabled(*w, open), open);
      }
      // Only the read-only pass goes on to load a second file.
      if (!readOnly) continue;
      // Loading another file does not lift the lock.
      r.host.QueueFile(r.ExampleWith("open.tst", {}));
      Click(*w, "cmdLoad");
      QVERIFY(!Enabled(*w, "fraFeedback"));
      QVERIFY(!Enabled(*w, "cmdCalFile"));
    }
  }

  void savingChecksTheBoxesOnTheirTabs_data() {
    // Each row names the tab and box, the text typed into it and the exact message expected. "0.1"
    // is refused because it lies below the example's start of 0.15. "-3 dB" is refused as not a
    // number because of its unit text.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("start") << 0 << "txtStartFreq"
                           << "abc" << kNotNumber;
    QTest::newRow("stop below start") << 0 << "txtStopFreq"
                                      << "0.1" << kOutOfRange;
    QTest::newRow("dwell above a day") << 0 << "txtSweepDwell"
                                       << "90000" << kOutOfRange;
    QTest::newRow("AM depth") << 1 << "txtAmDepth"
                              << "120" << kOutOfRange;
    QTest::newRow("adjustment") << 2 << "txtExtrapolateTo"
                                << "-3 dB" << kNotNumber;
    QTest::newRow("increment") << 3 << "txtLevelInc"
                               << "0.01" << kOutOfRange;
    QTest::newRow("impedance 0") << 3 << "txtEUTCircuitImpedance"
                                 << "0" << kOutOfRange;
    QTest::newRow("margin") << 3 << "txtLimitMargin"
                            << "none" << kNotNumber;
  }
  void savingChecksTheBoxesOnTheirTabs() {
    QFETCH(int, tab);
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Rig r;
    r.LoadExample();
    auto w = r.Open();
    // The box's text is converted to a C string because Control takes the object name as a char
    // pointer.
    Type(*w, tab, box.toUtf8().constData(), text);
    ShowTab(*w, tab == 0 ? 1 : 0);  // the check brings the box into view itself
    // A file name is queued in case the dialog were reached. No file appearing afterwards proves
    // the check stopped the save before writing.
    r.host.QueueFile(r.dir.File("saved.tst"));
    // Retry is the answer to the single message. The window still saves nothing and leaves the box
    // selected for retyping.
    r.host.QueueAnswer(MsgAnswer::Retry);
    Click(*w, "cmdSave");
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{message.toStdString()});
    // Refusals about a box offer Retry and Cancel.
    QCOMPARE(r.host.Messages()[0].buttons, MsgButtons::RetryCancel);
    QCOMPARE(CurrentTab(*w), tab);
    auto* edit = Control<QLineEdit>(*w, box.toUtf8().constData());
    QCOMPARE(QApplication::focusWidget(), edit);
    // The whole refused text is selected, so typing replaces it.
    QCOMPARE(edit->selectedText(), text);
    QVERIFY(!fs::exists(r.dir.File("saved.tst")));
  }

  void aDisabledBoxThatIsNotANumberStillBlocksSaving() {
    Rig r;
    r.LoadExample();
    auto w = r.Open();
    // The text is typed while the log step box is enabled. Choosing linear steps then disables it,
    // but the check on saving still parses the box and refuses it.
    Type(*w, 0, "txtLogStep", "fast");
    ClickOption(*w, "optLinStep");
    QVERIFY(!Enabled(*w, "txtLogStep"));
    r.host.QueueFile(r.dir.File("saved.tst"));
    r.host.QueueAnswer(MsgAnswer::Cancel);
    Click(*w, "cmdSave");
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{kNotNumber});
    QVERIFY(!fs::exists(r.dir.File("saved.tst")));
  }

  void messagesThatAreNotAboutABoxShowTheirTab_data() {
    // These messages are not about one box. Instead the window switches to the tab where the cause
    // can be changed: tab 0 for frequencies, tab 2 for calibration.
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("message");
    QTest::newRow("no frequencies")
        << "neither" << 0
        << "Either a swept frequency test or \r\na discrete frequency test must be specified";
    QTest::newRow("no list") << "list" << 0 << "No frequency list file specified";
    QTest::newRow("no calibration") << "cal" << 2 << "No calibration setup file specified!";
    QTest::newRow("no range") << "range" << 2
                              << "No start/stop frequencies in calibration file.\r\nTry "
                                 "checking calibration file data.";
  }
  void messagesThatAreNotAboutABoxShowTheirTab() {
    QFETCH(QString, what);
    QFETCH(int, tab);
    QFETCH(QString, message);
    Rig r;
    r.LoadExample();
    TestDefinition& d = r.context.testSetup.Record();
    // The example has discretes off, so turning the sweep off leaves neither kind of frequency
    // test.
    if (what == "neither") d.SweepOn = false;
    // The example names no list file, as the opening test checks, so turning discretes on leaves
    // them without a list.
    if (what == "list") d.DiscretesOn = true;
    if (what == "cal") d.CalInfoFile.clear();
    // A calibration whose info cannot be read shows no range.
    if (what == "range") d.CalInfoFile = r.dir.File("missing.bminfo");
    auto w = r.Open();
    // The range case loads through the window, so the calibration label is emptied as it would be
    // for a user. The load's own error is counted, then cleared, so only the save's message is
    // compared below.
    if (what == "range") {
      r.host.QueueFile(r.ExampleWith("no-cal.tst", {{1, d.CalInfoFile}}));
      Click(*w, "cmdLoad");
      QCOMPARE(r.host.Messages().size(), std::size_t{1});  // the cal info file's error
      QVERIFY(Control<QLabel>(*w, "lblCalFreqRange")->text().isEmpty());
      r.host.ClearMessages();
    }
    // A tab other than the expected one is shown first, so the switch made by the check can be
    // seen.
    ShowTab(*w, tab == 0 ? 3 : 0);
    r.host.QueueFile(r.dir.File("saved.tst"));
    Click(*w, "cmdSave");
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{message.toStdString()});
    QCOMPARE(CurrentTab(*w), tab);
    QVERIFY(!fs::exists(r.dir.File("saved.tst")));
  }

  void saveAsWritesTheCheckedDefinition() {
    Rig r;
    r.LoadExample();
    // The Save dialog must start in this folder, as checked below.
    r.context.settings.SetTestSetupsDir(r.dir.File("setups"));
    auto w = r.Open();
    // Outside the calibration, told and moved to its ends; an offset typed upwards goes down.
    Type(*w, 0, "txtStartFreq", "0.1");
    Type(*w, 0, "txtStopFreq", "100");
    Type(*w, 3, "txtInitLevOffset", "3");
    // The "&" in the name checks that the menu caption doubles it, so it is not taken as a
    // mnemonic.
    const std::string path = r.dir.File("R&D level 3.tst");
    r.host.QueueFile(path);
    Click(*w, "cmdSave");
    // Both messages end with this text, and they are told in order: start, then stop.
    const std::string tail = " MHz. \r\nTesting will not happen outside the cal file limits.";
    QCOMPARE(r.host.MessageTexts(),
             (std::vector<std::string>{
                 "Start frequency specified, 0.1 MHz, is less than the\r\nlowest frequency in "
                 "the cal file, 0.15" +
                     tail,
                 "Stop frequency specified, 100 MHz, is greater than the\r\nhighest frequency "
                 "in the cal file, 80" +
                     tail}));
    QCOMPARE(TextOf(*w, "txtStartFreq"), QString("0.15"));
    QCOMPARE(TextOf(*w, "txtStopFreq"), QString("80"));
    const FileDialogRequest& request = r.host.FileRequests().at(0);
    QVERIFY(request.save);
    QCOMPARE(request.title, std::string("Select Test Definition Filename"));
    QCOMPARE(request.filter, std::string("Definitions (*.tst)|*.tst"));
    QCOMPARE(request.startDir, r.dir.File("setups"));
    QVERIFY(request.proposedName.empty());
    QVERIFY(request.confirmOverwrite);

    std::vector<std::string> lines = SplitLines(ReadFileBytes(path));
    // The written file has 37 lines. Its first line is the calibration's full path.
    QCOMPARE(lines.size(), std::size_t{37});
    QCOMPARE(lines[0], Bench("iec61000-4-6-cdn.bminfo"));
    QCOMPARE(lines[20], std::string("-3 "));
    QCOMPARE(w->windowTitle(), "Test Definition File: " + Q(path) + kSuffix);
    QCOMPARE(Control<QAction>(*w, "mnuFileSave")->text(),
             "&Save " + Q(r.dir.File("R&&D level 3.tst")));
    // Saving also makes the new path the setup's current file name.
    QCOMPARE(r.context.testSetup.TestFileName(), path);

    // Save asks for the name as well; cancelling it saves nothing.
    r.host.ClearMessages();
    // An empty name is how the host answers a cancelled file dialog.
    r.host.QueueFile("");
    ChooseMenu(*w, "FS");
    QCOMPARE(r.host.FileRequests().size(), std::size_t{2});
    QCOMPARE(r.host.FileRequests()[1].title, std::string("Select Test Definition Filename"));
    QVERIFY(r.host.Messages().empty());
    const std::string again = r.dir.File("again.tst");
    r.host.QueueFile(again);
    ChooseMenu(*w, "FA");
    // Save As through the menu writes the same bytes as the button's save, so both paths collect
    // the definition the same way.
    QCOMPARE(ReadFileBytes(again), ReadFileBytes(path));
  }

  void loadShowsTheFileAndItsCalibration() {
    Rig r;
    r.context.settings.SetTestSetupsDir(r.dir.File("setups"));
    auto w = r.Open();
    // With nothing loaded, the title has no path between its two spaces and the suffix.
    QCOMPARE(w->windowTitle(), QString("Test Definition File:  ") + kSuffix);
    // Tab 0 is shown first so the switch to the calibration tab after loading can be seen.
    ShowTab(*w, 0);
    r.host.QueueFile(Bench("iec61000-4-6-level3.tst"));
    Click(*w, "cmdLoad");
    QCOMPARE(CurrentTab(*w), 2);
    const FileDialogRequest& request = r.host.FileRequests().at(0);
    QVERIFY(!request.save);
    QCOMPARE(request.title, std::string("Select Test Definition File"));
    QCOMPARE(request.filter, std::string("Definitions (*.tst)|*.tst"));
    QCOMPARE(request.startDir, r.dir.File("setups"));
    QCOMPARE(w->windowTitle(),
             "Test Definition File: " + Q(Bench("iec61000-4-6-level3.tst")) + kSuffix);
    QCOMPARE(Tag(*w, "lblCalFileName"), Q(Bench("iec61000-4-6-cdn.bminfo")));
    QCOMPARE(Control<QLabel>(*w, "lblCalFreqRange")->text(), QString("0.15 - 80"));
    // The range is also kept in the context's calibration record, not only on the label.
    QCOMPARE(r.context.calInfo.Record().FreqRangeText, std::string("0.15 - 80"));
    QVERIFY(Ticked(*w, "optAMMod"));
    QVERIFY(r.host.Messages().empty());

    // A file that fails part way is told and changes nothing.
    const std::string bad = r.ExampleWith("bad.tst", {{12, "AM"}});
    r.host.QueueFile(bad);
    Click(*w, "cmdLoad");
    QCOMPARE(r.host.MessageTexts(),
             std::vector<std::string>{"Error loading test setup file: " + bad});
    // The record and current file name are still those of the first load, and the window shows the
    // same modulation.
    QCOMPARE(r.context.testSetup.Record().ModType, kModAm);
    QCOMPARE(r.context.testSetup.TestFileName(), Bench("iec61000-4-6-level3.tst"));
    QVERIFY(Ticked(*w, "optAMMod"));

    // Cancelling the dialog changes nothing either.
    r.host.ClearMessages();
    r.host.QueueFile("");
    ChooseMenu(*w, "FL");
    QVERIFY(r.host.Messages().empty());
    // Three dialogs were asked for in all: the good load, the bad load and the cancelled menu
    // load.
    QCOMPARE(r.host.FileRequests().size(), std::size_t{3});
  }

  void browsingACalibrationShowsItsInfo() {
    Rig r;
    r.context.settings.SetCalibrationsDir(r.dir.File("cals"));
    auto w = r.Open();
    // The test data's calibration replaces the empty one, and its description and range appear at
    // once.
    r.host.QueueFile(DataFile("cal/basic.bminfo"));
    Click(*w, "cmdCalFile");
    const FileDialogRequest& request = r.host.FileRequests().at(0);
    QCOMPARE(request.title, std::string("Select Calibration File"));
    QCOMPARE(request.filter, std::string("CalInfo (*.bminfo)|*.bminfo"));
    QCOMPARE(request.startDir, r.dir.File("cals"));
    QCOMPARE(Tag(*w, "lblCalFileName"), Q(DataFile("cal/basic.bminfo")));
    QCOMPARE(Control<QLabel>(*w, "lblCalDescription")->text(), QString("CDN M3 at 3 V"));
    QCOMPARE(Control<QLabel>(*w, "lblCalFreqRange")->text(), QString("100 - 400"));
    // The record takes the calibration only when the definition is collected.
    QVERIFY(r.context.testSetup.Record().CalInfoFile.empty());

    // A file that cannot be read is told and leaves the calibration as it was.
    r.host.QueueFile(DataFile("cal/five-lines.bminfo"));
    Click(*w, "cmdCalFile");
    QCOMPARE(r.host.Messages().size(), std::size_t{1});
    QCOMPARE(Tag(*w, "lblCalFileName"), Q(DataFile("cal/basic.bminfo")));
    QCOMPARE(Control<QLabel>(*w, "lblCalDescription")->text(), QString("CDN M3 at 3 V"));
    // The context's calibration record also keeps the earlier info, so a failed read leaves both
    // the window and the context unchanged.
    QCOMPARE(r.context.calInfo.Record().SetupDescription, std::string("CDN M3 at 3 V"));
  }

  void browsingAListTicksDiscretes() {
    Rig r;
    r.context.settings.SetFreqListDir(r.dir.File("lists"));
    auto w = r.Open();
    ShowTab(*w, 0);
    // The first list is refused by its reader. It raises one message, sets no tag and leaves
    // discretes unticked.
    r.host.QueueFile(DataFile("lists/letter.lst"));
    Click(*w, "cmdListFile");
    const FileDialogRequest& request = r.host.FileRequests().at(0);
    QCOMPARE(request.title, std::string("Select frequency list file"));
    QCOMPARE(request.filter, std::string("Frequency List (*.lst)|*.lst|All Files|*.*"));
    QCOMPARE(request.startDir, r.dir.File("lists"));
    QCOMPARE(r.host.Messages().size(), std::size_t{1});  // the reader refused it
    QVERIFY(Tag(*w, "lblListFile").isEmpty());
    QVERIFY(!Ticked(*w, "chkFreqList"));

    // A readable list is shown in full as the tag and ticks discretes as well.
    r.host.QueueFile(Bench("quick-check.lst"));
    Click(*w, "cmdListFile");
    QCOMPARE(Tag(*w, "lblListFile"), Q(Bench("quick-check.lst")));
    QVERIFY(Ticked(*w, "chkFreqList"));
  }

  void createListOpensTheBuilderOnTheCurrentList() {
    Rig r;
    // The list file is set in the record before opening, so the builder receives it from the
    // window.
    r.context.testSetup.Record().DiscreteListFile = Bench("quick-check.lst");
    auto w = r.Open();
    ShowTab(*w, 0);
    bool sawBuilder = false;
    // The check is armed before the click, because the builder opens as a modal and blocks the
    // click until closed. The quick-check list has 9 entries.
    OnNextModal([&sawBuilder](QWidget* modal) {
      auto* builder = qobject_cast<frmBuildList*>(modal);
      QVERIFY(builder != nullptr);
      QCOMPARE(builder->GetFilename(), Bench("quick-check.lst"));
      QCOMPARE(builder->List().size(), std::size_t{9});
      sawBuilder = true;
    });
    Click(*w, "cmdCreateList");
    QVERIFY(sawBuilder);
    // Closing the builder without changes leaves the list label as it was.
    QCOMPARE(Tag(*w, "lblListFile"), Q(Bench("quick-check.lst")));
  }

  void printingPrintsTheSheetOfWhatIsShown() {
    Rig r;
    r.LoadExample();
    auto w = r.Open();
    // 60 is typed but not saved. Its appearance on the sheet shows that printing collects the
    // boxes as shown, not the stored record.
    Type(*w, 1, "txtAmDepth", "60");
    RecordingPrinter pages;
    r.host.QueuePrinter(std::make_unique<PrinterInto>(pages));
    ChooseMenu(*w, "FP");
    QVERIFY(pages.Ended());
    const std::vector<std::string>& page = pages.Pages().at(0);
    QCOMPARE(page.at(6), std::string("                 Test Run Parameters"));
    QVERIFY(std::find(page.begin(), page.end(), "          Modulation: AM 1.0 kHz 60.0%") !=
            page.end());
    QVERIFY(r.host.Messages().empty());

    // A cancelled printer dialog prints nothing; a box that is refused asks for no printer.
    r.host.QueuePrinter(nullptr);
    ChooseMenu(*w, "FP");
    QVERIFY(r.host.Messages().empty());
    // A depth of 0 is refused as out of range before any printer is asked for. Cancel ends the
    // print.
    Type(*w, 1, "txtAmDepth", "0");
    r.host.QueueAnswer(MsgAnswer::Cancel);
    ChooseMenu(*w, "FP");
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{kOutOfRange});

    // On a PDF printer (kept when BRIMTAL_SCREENSHOT_DIR names a folder).
    Type(*w, 1, "txtAmDepth", "80");
    const QByteArray folder = qgetenv("BRIMTAL_SCREENSHOT_DIR");
    const std::string pdf =
        folder.isEmpty() ? r.dir.File("sheet.pdf") : folder.toStdString() + "/frmTestDef-sheet.pdf";
    r.host.QueuePrinter(QtPrinter::ToPdf(pdf));
    ChooseMenu(*w, "FP");
    // Only the size is checked: a file over 1000 bytes shows pages were drawn into it.
    QVERIFY(fs::file_size(pdf) > 1000);
  }

  void startChecksTheEquipmentAndOpensTheConfigurationOnItsTab_data() {
    // Each row removes one part of the bench. calData picks the option clicked: 1 for forward
    // power and 2 for net power. tab is the equipment window's tab, which must be current when it
    // opens.
    QTest::addColumn<QString>("missing");
    QTest::addColumn<int>("calData");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("tab");
    QTest::newRow("generator") << "generator" << 1 << "A signal generator must be selected" << 0;
    QTest::newRow("meter") << "meter" << 1
                           << "A meter device must be selected for\r\nmonitoring the induced "
                              "level."
                           << 0;
    QTest::newRow("cable") << "cable" << 1 << "No cable loss file has been selected" << 1;
    QTest::newRow("power meter") << "power meter" << 1
                                 << "A power meter must be selected for this test" << 0;
    QTest::newRow("forward port") << "forward port" << 1
                                  << "No forward coupler port file has been selected" << 1;
    QTest::newRow("single channel") << "dual" << 2
                                    << "A dual-channel power meter must be selected\r\nfor a "
                                       "net-power type test."
                                    << 0;
    QTest::newRow("reverse port") << "reverse port" << 2
                                  << "No reverse coupler port file has been selected" << 1;
  }
  void startChecksTheEquipmentAndOpensTheConfigurationOnItsTab() {
    QFETCH(QString, missing);
    QFETCH(int, calData);
    QFETCH(QString, message);
    QFETCH(int, tab);
    Rig r;
    r.LoadExample();
    r.LoadBench();
    Equip& equip = r.context.equip;
    if (missing == "generator") equip.SetSigGenFile("");
    if (missing == "meter") equip.SetMeterFile("");
    if (missing == "cable") equip.SetCableLossFile("");
    if (missing == "power meter") equip.SetPwrMtrFile("");
    if (missing == "forward port") equip.SetFwdPortFile("");
    // Setting the coupling to 0 leaves a power meter the net power check refuses, with the
    // dual-channel message.
    if (missing == "dual") equip.SetPmCoupling(0);
    if (missing == "reverse port") equip.SetRevPortFile("");
    auto w = r.Open();
    ShowTab(*w, 3);
    // The reverse port and dual-channel checks only come into play with net power levels.
    ClickOption(*w, calData == 2 ? "optNetPwrLev" : "optUseFwdPwr");
    bool sawConfiguration = false;
    // Armed before Start because the equipment configuration opens as a modal child of this
    // window.
    OnNextModal([&](QWidget* modal) {
      QVERIFY(qobject_cast<frmEquipment*>(modal) != nullptr);
      QCOMPARE(modal->parentWidget(), static_cast<QWidget*>(w.get()));
      QCOMPARE(CurrentTab(*modal), tab);
      sawConfiguration = true;
    });
    bool opened = false;
    // A stub opener that must not be called when a check fails. The window must also stay visible.
    w->SetRunOpener([&opened](const std::string&, QWidget*) { opened = true; });
    Click(*w, "cmdStart");
    QVERIFY(sawConfiguration);
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{message.toStdString()});
    QVERIFY(!opened);
    QVERIFY(w->isVisible());
  }

  void startOpensTheTestRunOnceTheChecksPass() {
    Rig r;
    r.LoadExample();
    r.LoadBench();
    auto w = r.Open();
    // Without a test run to open, Start ends with a message.
    Click(*w, "cmdStart");
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{kNoTestRun});
    QVERIFY(w->isVisible());

    r.host.ClearMessages();
    std::string file;
    QWidget* caller = nullptr;
    // The opener gets the current file's path and the calling window. The window must already be
    // hidden when it is called.
    w->SetRunOpener([&](const std::string& testFile, QWidget* callingForm) {
      file = testFile;
      caller = callingForm;
      QVERIFY(!callingForm->isVisible());  // hidden before the run window opens
    });
    // The dwell is typed and not saved. Start collects it into the record before opening the run.
    Type(*w, 0, "txtSweepDwell", "3");
    Click(*w, "cmdStart");
    QVERIFY(r.host.Messages().empty());
    QCOMPARE(file, Bench("iec61000-4-6-level3.tst"));
    QCOMPARE(caller, static_cast<QWidget*>(w.get()));
    QVERIFY(!w->isVisible());
    // The run reads the checked definition.
    QCOMPARE(r.context.testSetup.Record().SweepDwell, 3.0);

    // A refused box stops Start before the equipment is looked at.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    file.clear();
    // The generator is removed and a refused impedance is typed. Only the range message appears,
    // showing that the box checks come before the equipment checks.
    r.context.equip.SetSigGenFile("");
    Type(*w, 3, "txtEUTCircuitImpedance", "-150");
    r.host.QueueAnswer(MsgAnswer::Retry);
    Click(*w, "cmdStart");
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{kOutOfRange});
    QVERIFY(file.empty());
  }

  void helpShowsTheSectionOfTheWindow() {
    Rig r;
    auto w = r.Open();
    // F1 on every tab opens the same help file section.
    for (int tab = 0; tab < 4; ++tab) {
      ShowTab(*w, tab);
      QTest::keyClick(w.get(), Qt::Key_F1);
      // QPointer turns null once the help window is deleted after closing, which QTRY_VERIFY waits
      // for.
      QPointer<frmHelp> help = TopLevel<frmHelp>();
      QVERIFY(help != nullptr);
      QVERIFY(help->CurrentSection() >= 0);
      QCOMPARE(help->Index().Sections()[std::size_t(help->CurrentSection())].fileName,
               std::string("60-test-definition.md"));
      help->close();
      QTRY_VERIFY(help.isNull());
      // The test window is activated again so the next F1 reaches it and not the closed help.
      w->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    bool sawAbout = false;
    // About opens as a modal, so the check is armed before the menu is chosen.
    OnNextModal([&sawAbout](QWidget* modal) {
      QVERIFY(qobject_cast<frmAbout*>(modal) != nullptr);
      sawAbout = true;
    });
    ChooseMenu(*w, "HA");
    QVERIFY(sawAbout);
  }

  void aTestDefinitionOnTheCommandLineOpensTheWindowAtOnce() {
    Rig r;
    // Start-up is built as the program builds it, with the lock file guard in the temporary
    // folder. Equipment and test definition are wired into its hooks and the main menu.
    TopMenu menu(r.context);
    LockFileInstanceGuard guard("brimtal", r.dir.File("run"));
    Startup startup(r.host, r.context.settings, r.context.log, guard, r.context.paths);
    WireEquipment(r.context, startup.hooks, menu);
    WireTestDefinition(r.context, startup.hooks, menu);
    const std::string locked = r.ExampleWith("locked.tst", {});
    // Only the owner's read bit is left, so the file is read-only.
    fs::permissions(locked, fs::perms::owner_read);
    // /t: names the definition to open and /e: the equipment to load with it.
    const StartupOutcome outcome = startup.Run(menu, {"/t:" + locked, "/e:" + Bench("bench.eqp")});
    QVERIFY(r.host.Messages().empty());
    QVERIFY(outcome.testDefinitionOpened);
    QPointer<frmTestDef> w = TopLevel<frmTestDef>();
    QVERIFY(w != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    QVERIFY(!menu.isVisible());
    // The window opened at start-up is a child of the hidden main menu.
    QCOMPARE(w->parentWidget(), static_cast<QWidget*>(&menu));
    // The read-only file locks the leveling; the calibration was loaded with it.
    QVERIFY(!Enabled(*w, "fraFeedback"));
    QCOMPARE(Control<QLabel>(*w, "lblCalFreqRange")->text(), QString("0.15 - 80"));
    // The equipment was loaded before: Start's checks pass.
    Click(*w, "cmdStart");
    // No run opener was wired, so Start, with its checks passed, ends with the test run message.
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{kNoTestRun});
    // Closing shows the main menu and discards the window.
    Click(*w, "cmdExit");
    // Exit deletes the window, which QPointer shows by turning null, and shows the menu again.
    QTRY_VERIFY(w.isNull());
    QVERIFY(menu.isVisible());
  }

  void failuresAtStartUpAreToldAndOpenNothing() {
    Rig r;
    // The copy names a calibration info file that does not exist.
    const std::string noCal = r.ExampleWith("no-cal.tst", {{1, r.dir.File("gone.bminfo")}});
    const std::string missing = r.dir.File("missing.tst");
    const struct {
      std::string path;
      std::vector<std::string> messages;
    } cases[] = {
        {missing, {"Error loading test setup file: " + missing}},
        {noCal,
         {"Error # 53\rFile not found\rCalInfo.LoadDef\r" + r.dir.File("gone.bminfo"),
          "Error loading calinfo file: " + r.dir.File("gone.bminfo")}},
    };
    for (const auto& c : cases) {
      // A new menu, guard and start-up are built for each case so that no window is left over from
      // the last one.
      r.host.ClearMessages();
      TopMenu menu(r.context);
      LockFileInstanceGuard guard("brimtal", r.dir.File("run"));
      Startup startup(r.host, r.context.settings, r.context.log, guard, r.context.paths);
      WireTestDefinition(r.context, startup.hooks, menu);
      const StartupOutcome outcome = startup.Run(menu, {"/t:" + c.path});
      QCOMPARE(r.host.MessageTexts(), c.messages);
      QVERIFY(!outcome.testDefinitionOpened);
      // No test definition window exists after a failed start-up.
      QVERIFY(TopLevel<frmTestDef>() == nullptr);
    }
  }

  void theMainMenuOpensTheWindowAndComesBackWhenItCloses() {
    Rig r;
    TopMenu menu(r.context);
    bool opened = false;
    StartupHooks hooks;
    // The opener handed to the wiring is the one each window the menu opens will use for Start.
    WireTestDefinition(r.context, hooks, menu,
                       [&opened](const std::string&, QWidget*) { opened = true; });
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    Click(menu, "cmdRunTest");
    QPointer<frmTestDef> w = TopLevel<frmTestDef>();
    QVERIFY(w != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    QVERIFY(!menu.isVisible());
    // The opener reaches the window: Start, once the definition and equipment pass, uses it.
    r.LoadExample();
    r.LoadBench();
    // Closing deletes this window and shows the menu again. The next window then reads the loaded
    // example and bench.
    w->close();
    QTRY_VERIFY(w.isNull());
    QVERIFY(menu.isVisible());
    Click(menu, "cmdRunTest");
    w = TopLevel<frmTestDef>();
    QVERIFY(w != nullptr);
    Click(*w, "cmdStart");
    // With the checks passed, Start called the menu's opener and raised no message.
    QVERIFY(opened);
    QVERIFY(r.host.Messages().empty());
    w->close();
  }

  // Checks each tab at the window's own size. Every visible button is at least as wide as it wants
  // to be, and every visible box fits "0.000001" in its font. When BRIMTAL_SCREENSHOT_DIR is set,
  // an image of each tab is saved there.
  void theWindowIsLaidOutSoNothingIsCutOff() {
    Rig r;
    r.LoadExample();
    auto w = r.Open();
    const QByteArray folder = qgetenv("BRIMTAL_SCREENSHOT_DIR");
    const char* tabNames[] = {"frequencies", "modulation", "calibration", "test-level"};
    for (int tab = 0; tab < 4; ++tab) {
      ShowTab(*w, tab);
      if (!folder.isEmpty()) {
        QVERIFY(
            w->grab().save(QString::fromUtf8(folder) + "/frmTestDef-" + tabNames[tab] + ".png"));
      }
      // Hidden controls are skipped, so only the shown tab and the controls outside the tabs are
      // measured.
      for (QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
        if (!button->isVisible()) continue;
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
      }
      for (QLineEdit* box : w->findChildren<QLineEdit*>()) {
        if (!box->isVisible()) continue;
        QVERIFY2(box->width() >= box->fontMetrics().horizontalAdvance("0.000001"),
                 qPrintable(box->objectName()));
      }
      // The example's paths fit in full.
      for (QLabel* label : w->findChildren<QLabel*>()) {
        // Only labels carrying a tag are checked. Their shown text must be the full tag, with
        // nothing cut.
        if (!label->isVisible() || !label->property("tag").isValid()) continue;
        QVERIFY2(label->text() == label->property("tag").toString(),
                 qPrintable(label->objectName()));
      }
    }
  }
};

}  // namespace brimtal

// QTEST_MAIN creates the application and runs every private slot in order. The moc include is
// needed because this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(brimtal::frmTestDefTest)
#include "frmTestDefTest.moc"
