// The calibration set-up window, driven with key and mouse events: what it opens with, set-up
// files, the rules between its controls, the checks on saving and starting in their order,
// the list and level files, the equipment Start needs, closing, the main menu and help.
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
#include <functional>
#include <memory>

#include "calibration/CalSetup.h"
#include "calibration/frmCalSetup.h"
#include "equipment/frmBuildList.h"
#include "equipment/frmEquipment.h"
#include "factors/frmEditFactor.h"
#include "shell/Brimtal.h"
#include "shell/Clock.h"
#include "shell/LogFile.h"
#include "shell/ScriptedHost.h"
#include "shell/TopMenu.h"
#include "shell/frmAbout.h"
#include "shell/frmHelp.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

using test::DataFile;
using test::ExampleFile;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// The exact texts the window shows when a box fails its number check or its range check;
// savingRefusesTheFirstBadBoxOnItsPage compares each message against one of them word for word.
const char* const kNotNumber = "Value not a number, re-enter";
const char* const kOutOfRange = "Number outside valid range, re-enter";
// Caption and pattern pairs separated by bars, as the host's file requests carry them; both the
// Load dialog and the Save As dialog must ask with this same filter.
const char* const kSetupFilter = "Cal Setup Files (*.csu)|*.csu|All Files|*.*";

// Resolves a file of the example bench through ExampleFile under its "bench/" folder, so every
// test reads the same set-up, list and level files.
std::string Bench(const std::string& name) {
  return ExampleFile("bench/" + name);
}

// The set-up file most tests load; ExampleWith reads it as well, so a saved file's expected bytes
// are this file with only the named lines replaced.
std::string ExampleSetupFile() {
  return Bench("iec61000-4-6-cdn.csu");
}

// Finds a child anywhere below the window by object name and type. A missing name, or a control of
// another type, stops the whole run through qFatal, so a renamed control shows up as a fatal error
// that names it rather than as a null pointer.
template <typename T>
T* Control(QWidget& window, const char* name) {
  T* control = window.findChild<T*>(QString::fromUtf8(name));
  if (control == nullptr) qFatal("no control %s", name);
  return control;
}

// Converts a std::string so that paths can be compared with window titles, menu captions and label
// tags.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QString BoxText(QWidget& window, const char* box) {
  return Control<QLineEdit>(window, box)->text();
}

bool Checked(QWidget& window, const char* button) {
  return Control<QAbstractButton>(window, button)->isChecked();
}

bool Enabled(QWidget& window, const char* control) {
  return Control<QWidget>(window, control)->isEnabled();
}

// Reads the "tag" property, which holds the full path chosen for lblListFile and lblLimitFile;
// with no such property it gives an empty QString, which the tests take to mean no file chosen.
QString Tag(QWidget& window, const char* label) {
  return Control<QLabel>(window, label)->property("tag").toString();
}

// Returns the first open top-level window of type T, or nullptr. Windows opened without a parent
// are found here; with two of one type, whichever Qt lists first is returned.
template <typename T>
T* TopLevel() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* found = qobject_cast<T*>(widget)) return found;
  }
  return nullptr;
}

void Click(QWidget& window, const char* name) {
  QTest::mouseClick(Control<QAbstractButton>(window, name), Qt::LeftButton);
}

// Clicks 8 pixels in from the left edge at mid-height, where the indicator of a radio button or
// check box sits, so the click still reaches the button's reacting area when the control is wider
// than its caption.
void ClickOption(QWidget& window, const char* name) {
  auto* option = Control<QAbstractButton>(window, name);
  QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
}

// Clicks the tab's rectangle on the bar instead of setting the index, so the page changes through
// the same path as an operator's click.
void ShowTab(QWidget& window, int index) {
  QTabBar* bar = Control<QTabWidget>(window, "tabSetup")->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

int CurrentTab(QWidget& window) {
  return Control<QTabWidget>(window, "tabSetup")->currentIndex();
}

// Focuses the box, selects all with Ctrl+A and deletes it, then types key by key, so the box ends
// with exactly the given text and any per-key handling runs; with empty text the box is left
// empty.
void Type(QWidget& window, const char* box, const QString& text) {
  QLineEdit* edit = Control<QLineEdit>(window, box);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Chooses a menu command with the keyboard: Alt and the menu's letter, then the item's.
void ChooseMenu(QWidget& window, const QString& letters) {
  // The window must be active before Alt is pressed, or the key would go to another window.
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) qFatal("window not active");
  // Alt with the first letter opens that menu of the bar; with a single letter, as in "S" for
  // &Start, this alone chooses the command.
  QTest::keyClick(&window, letters[0].toLatin1(), Qt::AltModifier);
  // Each further letter goes to the popup that is open at that moment, so "FS" opens the File menu
  // and then chooses its Save item; a popup that never opens ends the run through qFatal.
  for (int i = 1; i < letters.size(); ++i) {
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; })) {
      qFatal("menu not open for %s", qPrintable(letters));
    }
    QTest::keyClick(QApplication::activePopupWidget(), letters[i].toLatin1());
  }
}

// Runs the check on the modal window that the next command opens, then closes it. It polls
// rather than waits, so that the command can run up to the point where the window opens.
void OnNextModal(std::function<void(QWidget*)> check) {
  // The timer has no parent and deletes itself once a modal is found. Because a modal window runs
  // its own event loop, the timer keeps firing while the command is blocked inside that window;
  // the check runs, then close ends the loop and the command goes on. Only the first modal found
  // is checked and closed, whatever its type.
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

// Ends every line, the last included, with CRLF: {"a", "b"} gives "a\r\nb\r\n", and an empty list
// gives an empty string.
std::string FileLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The example set-up's lines, with some replaced (line numbers from 1).
std::string ExampleWith(const std::vector<std::pair<int, std::string>>& changes) {
  // Splits on CRLF; any text after the last CRLF is dropped, matching FileLines, which puts a
  // terminator after each line.
  std::vector<std::string> lines;
  const std::string bytes = ReadFileBytes(ExampleSetupFile());
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  // Numbers count from 1, so {21, " 3 "} replaces lines[20]; the text replaces the line as it
  // stands, spaces included, so it must match the writer's spacing exactly.
  for (const auto& [number, text] : changes) lines[static_cast<std::size_t>(number - 1)] = text;
  return FileLines(lines);
}

// The program's context on a scripted host, in a program folder of its own.
struct Rig {
  // Members are built in the order declared, so the folder and clock exist before the host and the
  // context that take them, and the context is destroyed before its folder.
  TempDir dir;
  VirtualClock clock;
  ScriptedHost host{&clock};
  FixedWallClock wall;
  // The program's settings and files live under this test's temporary folder, so no test sees what
  // another left behind.
  Brimtal context{host, clock, wall, ProgramPaths{dir.Path().string(), "brimtal", dir.File("c")}};

  // The example bench: its configuration and the definitions it names in the drivers.
  void LoadBench() {
    // LoadDef gives 1 when the equipment file loads; anything else ends the run, as do definition
    // files named by the configuration that fail to load.
    if (context.equip.LoadDef(Bench("bench.eqp")) != 1) qFatal("bench.eqp does not load");
    const EquipmentConfig& c = context.equip.Config();
    if (!context.sigGen.LoadFile(c.SigGenFile) || !context.meter.LoadFile(c.MeterFile) ||
        !context.pm.LoadFile(c.PwrMtrFile)) {
      qFatal("the bench's definitions do not load");
    }
  }
  // Waits for the window to be active because ChooseMenu and typed keys need it; the returned
  // pointer owns the window and closes it when the test ends.
  std::unique_ptr<frmCalSetup> Open() {
    auto window = std::make_unique<frmCalSetup>(context);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) qFatal("window not shown");
    return window;
  }
  // Loads a set-up file with the Load button.
  void Load(frmCalSetup& window, const std::string& path) {
    // The queued path answers the next file dialog; queuing an empty path cancels that dialog.
    host.QueueFile(path);
    Click(window, "cmdLoad");
  }
};

}  // namespace

// QtTest runs each private slot as one test; each builds its own Rig, so no state carries from one
// test to the next.
class frmCalSetupTest : public QObject {
  Q_OBJECT

 private slots:
  // LoadBench comes first so that the final dwell can be compared with the loaded meter's settling
  // time.
  void opensWithTheDefaultsOfAFreshSetup() {
    Rig r;
    r.LoadBench();
    auto w = r.Open();
    QCOMPARE(w->windowTitle(), QString("Calibration Setup (simulated bench)"));
    QCOMPARE(CurrentTab(*w), 0);
    auto* tabs = Control<QTabWidget>(*w, "tabSetup");
    // The ampersand marks each tab's mnemonic letter; the coupling tab's leading space is part of
    // its text.
    const char* titles[] = {"F&requency", "&Level", " &Coupling Method", "Cal File &Info"};
    for (int i = 0; i < 4; ++i) QCOMPARE(tabs->tabText(i), QString(titles[i]));
    // 0.15 to 80 MHz, -60 dBm and the meter's settling time; every other number 0.
    const std::pair<const char*, const char*> boxes[] = {
        {"txtStartFreq", "0.15"}, {"txtStopFreq", "80"},    {"txtInitLev", "-60"},
        {"txtFinalDwell", "0.1"}, {"txtLinearStep", "0"},   {"txtLogStep", "0"},
        {"txtCalLevel", "0"},     {"txtMaxLev", "0"},       {"txtMaxStep", "0"},
        {"txtFwdPwrLimit", "0"},  {"txtInterDwell", "1.0"}, {"txtUserDefCF", "0"},
    };
    for (const auto& [box, text] : boxes) QCOMPARE(BoxText(*w, box), QString(text));
    // The set-up keeps its levels as float, so -60 compares exactly as -60.0f.
    QCOMPARE(r.context.calSetup.InitLevel(), -60.0f);
    QCOMPARE(r.context.calSetup.FinalDwell(), double(r.context.meter.MeterSettlingTime()));
    QVERIFY(Checked(*w, "optLinStep") && Checked(*w, "optLimitFlat") && Checked(*w, "opt150ohm"));
    QVERIFY(!Checked(*w, "chkRecordFP") && !Checked(*w, "chkRecordRP"));
    for (const char* off : {"txtLogStep", "lblListFile", "lblLimitFile", "txtFwdPwrLimit",
                            "txtInterDwell", "txtUserDefCF"}) {
      QVERIFY2(!Enabled(*w, off), off);
    }
    QVERIFY(Enabled(*w, "txtLinearStep") && Enabled(*w, "txtCalLevel"));

    const std::pair<const char*, const char*> couplings[] = {
        {"opt150ohm", "150 ohm EM Clamp or CDN"},
        {"opt50ohm", "50 ohm Bulk Current Injection Clamp"},
        {"opt50ohm50141", "50 ohm Bulk Current Clamp, Bellcore or ENV50141"},
        {"optUserDefinedCF", "User Defined"}};
    for (const auto& [option, caption] : couplings) {
      QCOMPARE(Control<QRadioButton>(*w, option)->text(), QString(caption));
    }
    QCOMPARE(Control<QRadioButton>(*w, "opt150ohm")->toolTip(), QString("15.5 dB coupling factor"));
    QCOMPARE(Control<QRadioButton>(*w, "opt50ohm")->toolTip(), QString("6 dB coupling factor"));
    QCOMPARE(Control<QRadioButton>(*w, "opt50ohm50141")->toolTip(),
             QString("0 dB coupling factor"));
    QCOMPARE(Control<QLabel>(*w, "lblUserDefCF")->text(), QString("dB coupling factor"));
    QCOMPARE(Control<QLineEdit>(*w, "txtFwdPwrLimit")->toolTip(),
             QString("Maximum power allowed during calibration"));
    QCOMPARE(Control<QCheckBox>(*w, "chkLimitFwdPwr")->toolTip(),
             QString("Check this to prevent overdriving of components"));
    QCOMPARE(Control<QPushButton>(*w, "cmdSave")->text(), QString("Sa&ve"));
    QCOMPARE(Control<QAction>(*w, "mnuStart")->text(), QString("&Start"));
    QVERIFY(r.host.Messages().empty());
  }

  void loadsASetupFileAndShowsIt() {
    Rig r;
    auto w = r.Open();
    r.Load(*w, ExampleSetupFile());
    const FileDialogRequest& request = r.host.FileRequests().back();
    QCOMPARE(request.title, std::string("Select Calibration Setup file"));
    QCOMPARE(request.filter, std::string(kSetupFilter));
    QCOMPARE(request.startDir, r.context.settings.GetCalibrationsDir());
    QVERIFY(!request.save);
    // The title is "Cal Setup File: " then the path then " (simulated bench)", and the Save menu
    // item names the same file.
    QCOMPARE(w->windowTitle(), "Cal Setup File: " + Q(ExampleSetupFile()) + " (simulated bench)");
    QCOMPARE(Control<QAction>(*w, "mnuFileSave")->text(), "&Save " + Q(ExampleSetupFile()));
    QCOMPARE(w->FilePath(), ExampleSetupFile());
    const std::pair<const char*, const char*> boxes[] = {
        {"txtStartFreq", "0.15"},
        {"txtStopFreq", "80"},
        {"txtLogStep", "1"},
        {"txtCalLevel", "10"},
        {"txtMaxLev", "0"},
        {"txtMaxStep", "3"},
        {"txtInitLev", "-40"},
        {"txtFinalDwell", "0.5"},
        {"txtSetupDescription", "IEC 61000-4-6 level 3, 150 ohm CDN"},
        {"txtAmpUsed", "Simulated amplifier pair, 50 dB"},
        {"txtDeviceDescription", "150 ohm CDN in its calibration fixture"},
    };
    for (const auto& [box, text] : boxes) QCOMPARE(BoxText(*w, box), QString(text));
    QVERIFY(Checked(*w, "optLogStep") && Enabled(*w, "txtLogStep"));
    QVERIFY(!Enabled(*w, "txtLinearStep"));
    QVERIFY(Checked(*w, "chkRecordFP") && Checked(*w, "chkRecordRP"));
    QVERIFY(!Checked(*w, "chkLimitFwdPwr") && !Enabled(*w, "txtFwdPwrLimit"));
    QVERIFY(Checked(*w, "optLimitFlat") && Checked(*w, "opt150ohm"));
    QVERIFY(r.host.Messages().empty());

    // Cancelling the dialog forgets the file but keeps the set-up on show.
    r.Load(*w, "");
    // With no file, the path slot in the title is empty, leaving two spaces between the colon and
    // the parenthesis; the boxes still hold the loaded values.
    QCOMPARE(w->windowTitle(), QString("Cal Setup File:  (simulated bench)"));
    QVERIFY(w->FilePath().empty());
    QCOMPARE(BoxText(*w, "txtMaxStep"), QString("3"));
  }

  void codesWithoutAnOptionAreToldAndLeaveTheOptions() {
    Rig r;
    auto w = r.Open();
    const std::string path = r.dir.File("codes.csu");
    WriteFileBytes(path, ExampleWith({{3, " 5 "}, {7, " 2 "}, {21, "-1 "}}));
    r.Load(*w, path);
    QCOMPARE(
        r.host.MessageTexts(),
        (std::vector<std::string>{"Error in Calsetup file, \r\nBad value for frequency step type",
                                  "Error in Calsetup file, \r\nBad value for limit type",
                                  "Error in Calsetup file, \r\nBad value for coupling method"}));
    QCOMPARE(r.host.Messages()[0].title, std::string("Brimtal"));
    // Each bad code leaves its option at the default while every other line of the file loads.
    QVERIFY(Checked(*w, "optLinStep") && Checked(*w, "optLimitFlat") && Checked(*w, "opt150ohm"));
    QCOMPARE(BoxText(*w, "txtLogStep"), QString("1"));  // the rest of the file is shown
  }

  void aFileThatDoesNotLoadChangesNothing() {
    Rig r;
    auto w = r.Open();
    r.Load(*w, ExampleSetupFile());
    const CalSetupRecord before = r.context.calSetup.Record();
    const std::string broken = r.dir.File("broken.csu");
    WriteFileBytes(broken, ExampleWith({{11, " 9 "}, {12, "minus forty"}}));
    r.Load(*w, broken);
    // One message, naming the loading function and the file that failed.
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{"Error # 13\rType mismatch\r"
                                                             "CalSetup.LoadDef\r" +
                                                             broken});
    QVERIFY(r.context.calSetup.Record() == before);
    QCOMPARE(BoxText(*w, "txtMaxStep"), QString("3"));
    // Save still writes the file that loaded, never the one that did not.
    QCOMPARE(w->FilePath(), ExampleSetupFile());
    QCOMPARE(w->windowTitle(), "Cal Setup File: " + Q(ExampleSetupFile()) + " (simulated bench)");
  }

  void theBoxesFollowTheirOptionsAndTheCheckBoxesEachOther() {
    Rig r;
    auto w = r.Open();
    ClickOption(*w, "optLogStep");
    QVERIFY(Enabled(*w, "txtLogStep") && !Enabled(*w, "txtLinearStep"));
    QVERIFY(!Enabled(*w, "lblListFile"));
    ClickOption(*w, "optListStep");
    QVERIFY(Enabled(*w, "lblListFile") && !Enabled(*w, "txtLogStep"));
    QVERIFY(!Enabled(*w, "txtLinearStep"));
    ClickOption(*w, "optLinStep");
    QVERIFY(Enabled(*w, "txtLinearStep") && !Enabled(*w, "lblListFile"));

    ShowTab(*w, 1);
    ClickOption(*w, "optLimitFile");
    QVERIFY(!Enabled(*w, "txtCalLevel") && Enabled(*w, "lblLimitFile"));
    ClickOption(*w, "optLimitFlat");
    QVERIFY(Enabled(*w, "txtCalLevel") && !Enabled(*w, "lblLimitFile"));

    // Limiting forward power also checks recording forward power and enables the limit box.
    ClickOption(*w, "chkLimitFwdPwr");
    QVERIFY(Checked(*w, "chkLimitFwdPwr") && Checked(*w, "chkRecordFP"));
    QVERIFY(Enabled(*w, "txtFwdPwrLimit"));
    ClickOption(*w, "chkRecordRP");
    QVERIFY(Checked(*w, "chkRecordRP"));
    // Unchecking forward power takes reverse power and the limit with it; checking reverse power
    // again brings forward power back, but not the limit.
    ClickOption(*w, "chkRecordFP");
    QVERIFY(!Checked(*w, "chkRecordFP") && !Checked(*w, "chkRecordRP"));
    QVERIFY(!Checked(*w, "chkLimitFwdPwr") && !Enabled(*w, "txtFwdPwrLimit"));
    ClickOption(*w, "chkRecordRP");
    QVERIFY(Checked(*w, "chkRecordFP") && !Checked(*w, "chkLimitFwdPwr"));

    ShowTab(*w, 2);
    ClickOption(*w, "optUserDefinedCF");
    QVERIFY(Enabled(*w, "txtUserDefCF"));
    ClickOption(*w, "opt50ohm");
    QVERIFY(!Enabled(*w, "txtUserDefCF"));
    QVERIFY(r.host.Messages().empty());
  }

  // Each case puts one bad value in a box that was good; the box's old text is restored after, so
  // every case has exactly one bad box.
  void savingRefusesTheFirstBadBoxOnItsPage() {
    Rig r;
    auto w = r.Open();
    r.Load(*w, ExampleSetupFile());
    const struct {
      const char* box;
      const char* text;
      const char* message;
      int page;
    } cases[] = {
        {"txtStartFreq", "abc", kNotNumber, 0},
        {"txtStartFreq", "0", kOutOfRange, 0},
        {"txtStopFreq", "0.15", kOutOfRange, 0},
        {"txtLogStep", "0", kOutOfRange, 0},
        // So small a step would give more frequencies than a list holds.
        {"txtLogStep", "0.001", kOutOfRange, 0},
        {"txtCalLevel", "-1", kOutOfRange, 1},
        {"txtMaxLev", "max", kNotNumber, 1},
        {"txtInitLev", "0", kOutOfRange, 1},
        // Below 0.1 dB the level search could not converge.
        {"txtMaxStep", "0.05", kOutOfRange, 1},
        {"txtFinalDwell", "-1", kOutOfRange, 1},
        {"txtFinalDwell", "86401", kOutOfRange, 1},
    };
    for (const auto& c : cases) {
      // Starting from the last page, the page shown afterwards proves the check turned to the bad
      // box's page.
      ShowTab(*w, 3);
      QLineEdit* box = Control<QLineEdit>(*w, c.box);
      const QString good = box->text();
      Type(*w, c.box, c.text);
      r.host.ClearMessages();
      // The host answers the next message from its queue, so the Retry answer must be queued
      // before the click.
      r.host.QueueAnswer(MsgAnswer::Retry);
      // Saving would ask for a file name; an unchanged count proves the check stopped before the
      // save dialog.
      const std::size_t dialogs = r.host.FileRequests().size();
      Click(*w, "cmdSave");
      QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{c.message});
      QCOMPARE(r.host.Messages()[0].buttons, MsgButtons::RetryCancel);
      QCOMPARE(CurrentTab(*w), c.page);
      QCOMPARE(QApplication::focusWidget(), box);
      // The bad text is selected in the focused box, so the operator can retype it at once.
      QCOMPARE(box->selectedText(), QString(c.text));
      QCOMPARE(r.host.FileRequests().size(), dialogs);  // nothing saved
      box->setText(good);
    }
    // The same checks hold for Start.
    Type(*w, "txtMaxStep", "0.01");
    r.host.ClearMessages();
    r.host.QueueAnswer(MsgAnswer::Cancel);
    Click(*w, "cmdStart");
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{kOutOfRange});
    QVERIFY(w->isVisible());
    QVERIFY(TopLevel<frmEquipment>() == nullptr);
  }

  void aUserDefinedCouplingFactorIsCheckedAndSaved() {
    Rig r;
    auto w = r.Open();
    r.Load(*w, ExampleSetupFile());
    ShowTab(*w, 2);
    ClickOption(*w, "optUserDefinedCF");
    Type(*w, "txtUserDefCF", "x");
    // Save is clicked from another page, so the switch back to page 2 shows the factor box's check
    // turned the page.
    ShowTab(*w, 0);
    r.host.QueueAnswer(MsgAnswer::Retry);
    Click(*w, "cmdSave");
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{kNotNumber});
    QCOMPARE(CurrentTab(*w), 2);
    Type(*w, "txtUserDefCF", "12.5");
    const std::string path = r.dir.File("user.csu");
    r.host.QueueFile(path);
    Click(*w, "cmdSave");
    QCOMPARE(ReadFileBytes(path), ExampleWith({{21, " 3 "}, {23, " 12.5 "}}));
    QCOMPARE(r.context.calSetup.UserCouplingDb(), 12.5f);
  }

  void listStepsWithoutAListFileAskForOneAndStop() {
    Rig r;
    auto w = r.Open();
    r.Load(*w, ExampleSetupFile());
    ClickOption(*w, "optListStep");
    ShowTab(*w, 2);
    // The operator cancels the list dialog, then picks a list: neither time is anything saved.
    for (const std::string& chosen : {std::string(), DataFile("lists/unsorted.lst")}) {
      r.host.ClearMessages();
      r.host.QueueAnswer(MsgAnswer::OK);
      r.host.QueueFile(chosen);
      const std::size_t dialogs = r.host.FileRequests().size();
      Click(*w, "cmdSave");
      QCOMPARE(r.host.MessageTexts(),
               std::vector<std::string>{"Need filename, please pick frequency list file"});
      QCOMPARE(r.host.Messages()[0].buttons, MsgButtons::OKCancel);
      QCOMPARE(CurrentTab(*w), 0);
      // Exactly one new file request, the list dialog, so no save dialog opened in either pass.
      QCOMPARE(r.host.FileRequests().size(), dialogs + 1);
      QCOMPARE(r.host.FileRequests().back().title, std::string("Select frequency list file"));
    }
    QCOMPARE(Tag(*w, "lblListFile"), Q(DataFile("lists/unsorted.lst")));
    // Both OK answers were used, so the message came up in each pass.
    QVERIFY(r.host.AllAnswersUsed());
  }

  void browsingForAListTakesItsLowestAndHighestFrequency() {
    Rig r;
    auto w = r.Open();
    // A list that does not read changes nothing.
    r.host.QueueFile(DataFile("lists/letter.lst"));
    Click(*w, "cmdListFile");
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{"Bad data in frequency list file"});
    QVERIFY(Checked(*w, "optLinStep"));
    QCOMPARE(Tag(*w, "lblListFile"), QString());
    const FileDialogRequest& request = r.host.FileRequests().back();
    QCOMPARE(request.filter, std::string("Frequency List (*.lst)|*.lst|All Files|*.*"));
    QCOMPARE(request.startDir, r.context.settings.GetFreqListDir());

    // The list's lines are 80, 150, 100, 300, 120 MHz.
    r.host.QueueFile(DataFile("lists/unsorted.lst"));
    Click(*w, "cmdListFile");
    QCOMPARE(Tag(*w, "lblListFile"), Q(DataFile("lists/unsorted.lst")));
    QVERIFY(Checked(*w, "optListStep") && Enabled(*w, "lblListFile"));
    // Start and stop are the lowest and highest in the file, not its first and last lines: of 80,
    // 150, 100, 300 and 120 the lowest is 80 and the highest 300, while the last line, 120, would
    // have given a stop of 120.
    QCOMPARE(BoxText(*w, "txtStartFreq"), QString("80"));
    QCOMPARE(BoxText(*w, "txtStopFreq"), QString("300"));
    QCOMPARE(r.context.calSetup.StartFreq(), 80.0);
    QCOMPARE(r.context.calSetup.StopFreq(), 300.0);

    // Cancelling the browse keeps the list already chosen.
    r.host.QueueFile("");
    Click(*w, "cmdListFile");
    QCOMPARE(Tag(*w, "lblListFile"), Q(DataFile("lists/unsorted.lst")));
  }

  void createListOpensTheBuilderOnTheCurrentList() {
    Rig r;
    auto w = r.Open();
    r.host.QueueFile(DataFile("lists/unsorted.lst"));
    Click(*w, "cmdListFile");
    // The button and the right mouse button on the list's label both open the builder.
    for (int way = 0; way < 2; ++way) {
      bool sawBuilder = false;
      // The hook is set before the click because the click does not return until the builder's own
      // event loop ends, which is when the timer closes it.
      OnNextModal([&sawBuilder](QWidget* modal) {
        sawBuilder = qobject_cast<frmBuildList*>(modal) != nullptr;
      });
      if (way == 0) {
        Click(*w, "cmdCreateList");
      } else {
        QTest::mouseClick(Control<QLabel>(*w, "lblListFile"), Qt::RightButton);
      }
      QVERIFY(sawBuilder);
      // Closing the builder leaves the chosen list and the list option as they were.
      QCOMPARE(Tag(*w, "lblListFile"), Q(DataFile("lists/unsorted.lst")));
      QVERIFY(Checked(*w, "optListStep"));
    }
  }

  void browsingForALevelFileChecksThatItReads() {
    Rig r;
    auto w = r.Open();
    r.Load(*w, ExampleSetupFile());
    ShowTab(*w, 1);
    r.host.QueueFile(DataFile("lists/letter.lst"));
    Click(*w, "cmdLevelFile");
    // A file that does not read as a level file gives one message; its text is not pinned here.
    QCOMPARE(r.host.Messages().size(), std::size_t{1});
    QVERIFY(Checked(*w, "optLimitFlat") && Enabled(*w, "txtCalLevel"));
    QCOMPARE(Tag(*w, "lblLimitFile"), QString());
    const FileDialogRequest& request = r.host.FileRequests().back();
    QCOMPARE(request.title, std::string("Select test level file"));
    QCOMPARE(request.filter, std::string("Test Level (*.lev)|*.lev|All Files|*.*"));
    QCOMPARE(request.filterIndex, 1);
    QCOMPARE(request.startDir, r.context.settings.GetCalibrationsDir());

    r.host.QueueFile(Bench("sloped-level.lev"));
    Click(*w, "cmdLevelFile");
    QCOMPARE(Tag(*w, "lblLimitFile"), Q(Bench("sloped-level.lev")));
    QVERIFY(Checked(*w, "optLimitFile") && !Enabled(*w, "txtCalLevel"));
    QVERIFY(Enabled(*w, "lblLimitFile"));

    // Collected as the set-up's level file.
    const std::string path = r.dir.File("sloped.csu");
    r.host.QueueFile(path);
    Click(*w, "cmdSave");
    QCOMPARE(ReadFileBytes(path), ExampleWith({{7, " 1 "}, {9, Bench("sloped-level.lev")}}));
    QCOMPARE(r.context.calSetup.LimitType(), kLimitLevelFile);
    QCOMPARE(r.context.calSetup.LevelFile(), Bench("sloped-level.lev"));
  }

  void saveAsThenSaveWritesTheChosenFile() {
    Rig r;
    auto w = r.Open();
    // Without a file of its own (a cancelled Load forgets it), the menu's Save asks for a name.
    r.Load(*w, ExampleSetupFile());
    // A cancelled Load forgets the file, so the next Save has no name to write to.
    r.Load(*w, "");
    r.host.QueueFile("");
    ChooseMenu(*w, "FS");
    // Two Load dialogs and then the Save dialog, which the queued empty path cancels.
    QCOMPARE(r.host.FileRequests().size(), std::size_t{3});
    QVERIFY(r.host.FileRequests().back().save);
    ShowTab(*w, 3);
    Type(*w, "txtSetupDescription", "Line 3");
    const std::string first = r.dir.File("first.csu");
    r.host.QueueFile(first);
    // The Save button always asks for a name, unlike the menu's Save once a file is known.
    Click(*w, "cmdSave");
    const FileDialogRequest& request = r.host.FileRequests().back();
    QCOMPARE(request.title, std::string("Select Cal Setup file"));
    QCOMPARE(request.filter, std::string(kSetupFilter));
    QVERIFY(request.save);
    QCOMPARE(ReadFileBytes(first), ExampleWith({{22, "Line 3"}}));
    QCOMPARE(w->windowTitle(), "Cal Setup File: " + Q(first) + " (simulated bench)");

    // Save writes the file of Save As, without a dialog.
    const std::size_t dialogs = r.host.FileRequests().size();
    ShowTab(*w, 1);
    Type(*w, "txtMaxStep", "1.5");
    ChooseMenu(*w, "FS");
    // With a file known, the menu's Save writes at once, without a dialog.
    QCOMPARE(r.host.FileRequests().size(), dialogs);
    QCOMPARE(ReadFileBytes(first), ExampleWith({{11, " 1.5 "}, {22, "Line 3"}}));

    // Cancelling Save As keeps the file.
    r.host.QueueFile("");
    Click(*w, "cmdSave");
    QCOMPARE(w->FilePath(), first);
    QVERIFY(r.host.Messages().empty());
  }

  // Without LoadBench no generator or meter is selected, so Start names them and opens the
  // equipment window on its first page.
  void startNamesTheMissingEquipmentAndOpensItsPage() {
    Rig r;
    auto w = r.Open();
    r.Load(*w, ExampleSetupFile());
    int shownPage = -1;
    OnNextModal([&shownPage](QWidget* modal) {
      // The hook checks only the first modal window; if that is not the equipment window,
      // shownPage stays -1 and the test fails.
      if (qobject_cast<frmEquipment*>(modal) == nullptr) return;
      shownPage = Control<QTabWidget>(*modal, "tabSetup")->currentIndex();
    });
    Click(*w, "cmdStart");
    QCOMPARE(r.host.MessageTexts(),
             std::vector<std::string>{"The signal generator and meter must both be selected"});
    QCOMPARE(shownPage, 0);
    QVERIFY(w->isVisible());

    r.LoadBench();
    // With the bench loaded but its forward coupler port file cleared, Start names that file and
    // opens page 1.
    r.context.equip.SetFwdPortFile("");
    r.host.ClearMessages();
    shownPage = -1;
    OnNextModal([&shownPage](QWidget* modal) {
      if (qobject_cast<frmEquipment*>(modal) == nullptr) return;
      shownPage = Control<QTabWidget>(*modal, "tabSetup")->currentIndex();
    });
    Click(*w, "cmdStart");
    QCOMPARE(r.host.MessageTexts(),
             std::vector<std::string>{"No forward coupler port file has been selected"});
    QCOMPARE(shownPage, 1);
    // Once the timer has closed it, no equipment window stays open.
    QVERIFY(TopLevel<frmEquipment>() == nullptr);
  }

  void startHandsTheCheckedSetupToTheRunWindow() {
    Rig r;
    r.LoadBench();
    auto w = r.Open();
    r.Load(*w, ExampleSetupFile());
    const CalSetupRecord loaded = r.context.calSetup.Record();

    // Without a run window: the editor says so and comes back.
    bool hiddenDuringMessage = false;
    // The hook runs while each message is shown, so it records whether the editor was hidden at
    // that moment.
    r.host.OnMessage([&](const std::string&) { hiddenDuringMessage = !w->isVisible(); });
    Click(*w, "cmdStart");
    QCOMPARE(r.host.MessageTexts(), std::vector<std::string>{kCalRunNotAvailable});
    QVERIFY(hiddenDuringMessage);
    QVERIFY(w->isVisible());

    CalSetupRecord handed;
    QWidget* caller = nullptr;
    int opened = 0;
    // The opener gets the set-up that passed the checks and the editor as the window to return to.
    w->SetRunOpener([&](const CalSetupRecord& setup, QWidget* callingForm) {
      handed = setup;
      caller = callingForm;
      ++opened;
    });
    r.host.ClearMessages();
    ChooseMenu(*w, "S");
    QCOMPARE(opened, 1);
    QVERIFY(handed == loaded);
    // After the opener is called, the editor stays hidden.
    QCOMPARE(caller, static_cast<QWidget*>(w.get()));
    QVERIFY(!w->isVisible());
    QVERIFY(r.host.Messages().empty());
  }

  void closingKeepsWhatTheBoxesHoldAndShowsTheCaller() {
    Rig r;
    // The caller is declared outside the block so it outlives the editor, which is destroyed when
    // the block ends and before the editor opens again.
    QWidget caller;
    {
      auto w = r.Open();
      w->SetCallingForm(&caller);
      ShowTab(*w, 1);
      Type(*w, "txtMaxStep", "0.01");
      Type(*w, "txtFinalDwell", "soon");
      ShowTab(*w, 0);
      Type(*w, "txtStopFreq", "0.1");
      Click(*w, "cmdExit");
      // Exit runs none of the save checks: 0.01, a stop below the start and text in a number box
      // all pass without a message.
      QVERIFY(r.host.Messages().empty());
      QVERIFY(caller.isVisible());
    }
    // The accepted values stay in the shared set-up, so a newly opened editor shows them.
    QCOMPARE(r.context.calSetup.MaxStep(), 0.01f);
    QCOMPARE(r.context.calSetup.StopFreq(), 0.1);
    auto again = r.Open();
    QCOMPARE(BoxText(*again, "txtMaxStep"), QString("0.01"));
    QCOMPARE(BoxText(*again, "txtStopFreq"), QString("0.1"));
    // The dwell box that held text shows "0.0" when the editor opens again.
    QCOMPARE(BoxText(*again, "txtFinalDwell"), QString("0.0"));
  }

  void theMainMenusCalibrationButtonOpensTheEditor() {
    Rig r;
    TopMenu menu(r.context);
    // The calibration button stays disabled until WireCalibration connects it.
    QVERIFY(!Enabled(menu, "cmdCalibration"));
    WireCalibration(r.context, menu);
    QVERIFY(Enabled(menu, "cmdCalibration"));
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    Click(menu, "cmdCalibration");
    QPointer<frmCalSetup> w = TopLevel<frmCalSetup>();
    QVERIFY(w != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(w.data()));
    // The editor opens with no parent widget and the menu is hidden while it is on show.
    QVERIFY(w->parentWidget() == nullptr);
    QVERIFY(!menu.isVisible());
    Click(*w, "cmdExit");
    QVERIFY(menu.isVisible());
    // After Exit, the menu is shown again and the editor is deleted; the check polls because the
    // deletion may come in a later pass of the event loop.
    QTRY_VERIFY(w.isNull());
  }

  void helpShowsTheSectionOfTheWindowOnEveryPage() {
    Rig r;
    auto w = r.Open();
    // Every page's F1 must lead to the same section of help.
    for (int tab = 0; tab < 4; ++tab) {
      ShowTab(*w, tab);
      QTest::keyClick(w.get(), Qt::Key_F1);
      QPointer<frmHelp> help = TopLevel<frmHelp>();
      QVERIFY(help != nullptr);
      QVERIFY(help->CurrentSection() >= 0);
      QCOMPARE(help->Index().Sections()[std::size_t(help->CurrentSection())].fileName,
               std::string("50-calibration-setup.md"));
      help->close();
      // Each help window is closed, and its deletion awaited, before the next F1, so TopLevel
      // finds the new one and not the old.
      QTRY_VERIFY(help.isNull());
      w->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    bool sawAbout = false;
    OnNextModal(
        [&sawAbout](QWidget* modal) { sawAbout = qobject_cast<frmAbout*>(modal) != nullptr; });
    ChooseMenu(*w, "HA");
    QVERIFY(sawAbout);
  }

  void theTestLevelMenuOpensTheFactorEditor() {
    Rig r;
    auto w = r.Open();
    // The Edit menu's T item opens the factor editor as a non-modal window, which TopLevel finds.
    ChooseMenu(*w, "ET");
    QPointer<frmEditFactor> editor = TopLevel<frmEditFactor>();
    QVERIFY(editor != nullptr);
    QVERIFY(!editor->isModal());
    editor->close();
    QTRY_VERIFY(editor.isNull());
    QVERIFY(!Control<QAction>(*w, "mnuFilePrint")->isEnabled());
  }

  void theWindowIsLaidOutSoNothingIsCutOff() {
    Rig r;
    r.LoadBench();
    auto w = r.Open();
    r.Load(*w, ExampleSetupFile());
    // These values are set in the shared set-up and the editor is opened again, so it is built
    // showing both file labels and an enabled forward power limit.
    r.context.calSetup.SetListFile(Bench("iec61000-4-6.lst"));
    r.context.calSetup.SetLevelFile(Bench("sloped-level.lev"));
    r.context.calSetup.SetLimitFwdPwr(1);
    r.context.calSetup.SetFwdPwrLimit(50);
    w->close();
    w = r.Open();
    // Screenshots are saved only when this variable names a folder; qgetenv returns an empty array
    // when it is not set.
    const QByteArray folder = qgetenv("BRIMTAL_SCREENSHOT_DIR");
    const char* tabNames[] = {"frequency", "level", "coupling", "info"};
    for (int tab = 0; tab < 4; ++tab) {
      ShowTab(*w, tab);
      if (!folder.isEmpty()) {
        QVERIFY(
            w->grab().save(QString::fromUtf8(folder) + "/frmCalSetup-" + tabNames[tab] + ".png"));
      }
      // Each visible button must be at least as wide as its size hint.
      for (QAbstractButton* button : w->findChildren<QAbstractButton*>()) {
        if (!button->isVisible()) continue;
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
      }
      for (QLabel* label : w->findChildren<QLabel*>()) {
        if (!label->isVisible()) continue;
        // A path of a usual length fits in full; other labels show their whole text.
        const QString text = label->property("tag").isValid()
                                 ? QString("/home/operator/emc-lab/calibrations/iec61000-4-6.lst")
                                 : label->text();
        // Word-wrapped labels are skipped, since they may grow in height instead of being cut off.
        if (label->wordWrap()) continue;
        QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(text),
                 qPrintable(label->objectName()));
      }
    }
  }
};

}  // namespace brimtal

// QTEST_MAIN creates the QApplication that top-level windows and modal polling need, then runs the
// slots; the moc include provides the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(brimtal::frmCalSetupTest)
#include "frmCalSetupTest.moc"
