// The shared windows: About box, system information, help viewer and the window routines.
#include <sys/resource.h>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <filesystem>

#include "shell/BDelay.h"
#include "shell/BmGlobals.h"
#include "shell/Brimtal.h"
#include "shell/Clock.h"
#include "shell/QtHost.h"
#include "shell/ScriptedHost.h"
#include "shell/Startup.h"
#include "shell/TopMenu.h"
#include "shell/frmAbout.h"
#include "shell/frmHelp.h"
#include "shell/frmPickDir.h"
#include "shell/ui/HelpViewer.h"
#include "shell/ui/UiGlobals.h"
#include "support/TestFiles.h"

namespace brimtal {

namespace {

// Looks up a descendant widget of the given type by its exact objectName; findChild searches the
// whole tree below the parent by default. A missing control ends the whole test run through qFatal
// instead of returning null, so no caller ever dereferences nullptr.
template <typename T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr) qFatal("control %s not found", name);
  return child;
}

// Runs the check on the first modal dialog that opens, then closes it.
void OnNextModal(std::function<void(QWidget*)> check) {
  // The zero-delay timer fires at the next turn of an event loop, which is inside the nested loop
  // of the dialog that the following click or call opens, so this must be armed before that click;
  // armed afterwards it would run only once the dialog had already gone.
  QTimer::singleShot(0, [check = std::move(check)] {
    QWidget* modal = QApplication::activeModalWidget();
    // QVERIFY returns from the lambda only, so when no modal widget exists the failure is recorded
    // and check and close are skipped.
    QVERIFY(modal != nullptr);
    check(modal);
    // Closing ends the dialog's loop, so the call that opened it returns and the test goes on with
    // whatever check collected.
    modal->close();
  });
}

// Every source yields nothing: the three file paths point at a file that does not exist and the
// kernel source returns an empty optional. Tests start from this and overwrite only the sources
// they want filled.
SystemInfoSources NoSystemInfo() {
  SystemInfoSources sources;
  sources.osReleasePath = sources.cpuInfoPath = sources.memInfoPath = "/nonexistent/x";
  sources.kernel = [] { return std::optional<KernelInfo>{}; };
  return sources;
}

}  // namespace

class ShellWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  // The version label shows 1.1.0, which is not among the arguments, while "5.8" appears only in
  // the script engine label; an empty picture argument still leaves a non-null pixmap in picIcon.
  void aboutShowsTitleVersionAndPicture() {
    ScriptedHost host;
    frmAbout about({"Brimtal", "Brimtal RF Immunity", "Conducted RF immunity testing", "5.8", {}},
                   host);
    about.show();
    QCOMPARE(about.windowTitle(), QString("About Brimtal"));
    QCOMPARE(Child<QLabel>(&about, "lblTitle")->text(), QString("Brimtal RF Immunity"));
    QCOMPARE(Child<QLabel>(&about, "lblVersion")->text(), QString("Version 1.1.0"));
    QCOMPARE(Child<QLabel>(&about, "lblScriptVersion")->text(),
             QString("Script Engine Version 5.8"));
    QVERIFY(Child<QLabel>(&about, "lblScriptVersion")->isVisible());
    QVERIFY(!Child<QLabel>(&about, "picIcon")->pixmap().isNull());
    QCOMPARE(Child<QPushButton>(&about, "cmdSysInfo")->text(), QString("&System Info..."));
    // Return triggers the default button, which accepts the dialog and hides it.
    QTest::keyClick(&about, Qt::Key_Return);
    QCOMPARE(about.result(), int(QDialog::Accepted));
    QVERIFY(!about.isVisible());
  }

  // Empty third and fourth fields hide the description and script version labels, and a supplied
  // pixmap replaces the built-in picture. The window title is built from the first field.
  void aboutHidesEmptyScriptVersionAndDescription() {
    ScriptedHost host;
    QPixmap own(20, 20);
    own.fill(Qt::red);
    frmAbout about({"Interp", "Interp", "", "", own}, host);
    about.show();
    QCOMPARE(about.windowTitle(), QString("About Interp"));
    QVERIFY(!Child<QLabel>(&about, "lblScriptVersion")->isVisible());
    QVERIFY(!Child<QLabel>(&about, "lblDescription")->isVisible());
    // Sampling the centre pixel instead of comparing whole pixmaps still holds if the label scales
    // the picture, since a solid red fill stays red at any size.
    const QImage shown = Child<QLabel>(&about, "picIcon")->pixmap().toImage();
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
  }

  // With every source empty the click opens no table; the host instead gets exactly one message,
  // titled with the first field.
  void systemInfoUnavailableIsSaid() {
    ScriptedHost host;
    frmAbout about({"Brimtal", "Brimtal RF Immunity", "", "", {}}, host);
    about.SetSystemInfoSources(NoSystemInfo());
    about.show();
    QTest::mouseClick(Child<QPushButton>(&about, "cmdSysInfo"), Qt::LeftButton);
    QCOMPARE(host.MessageTexts(),
             std::vector<std::string>{"System Information Is Unavailable At This Time"});
    QCOMPARE(host.Messages()[0].title, std::string("Brimtal"));
  }

  // Only os-release and meminfo are filled; the cpuinfo path and the kernel source stay empty, and
  // the expected rows hold no CPU or kernel entry, only the two filled sources and the Qt version.
  void systemInfoListsThePlatform() {
    ScriptedHost host;
    frmAbout about({"Brimtal", "Brimtal RF Immunity", "", "", {}}, host);
    SystemInfoSources sources = NoSystemInfo();
    sources.osReleasePath = test::DataFile("shell/sysinfo/os-release");
    sources.memInfoPath = test::DataFile("shell/sysinfo/meminfo");
    about.SetSystemInfoSources(sources);
    about.show();
    QStringList rows;
    // rows is captured by reference and filled inside the dialog's loop; the comparison after the
    // click sees it because the click returns only once the dialog has closed.
    OnNextModal([&rows](QWidget* dialog) {
      auto* grid = Child<QTableWidget>(dialog, "grdInfo");
      for (int r = 0; r < grid->rowCount(); ++r) {
        rows << grid->item(r, 0)->text() + "=" + grid->item(r, 1)->text();
      }
    });
    QTest::mouseClick(Child<QPushButton>(&about, "cmdSysInfo"), Qt::LeftButton);
    QCOMPARE(rows,
             QStringList({"Operating system=Debian GNU/Linux 12 (bookworm)", "Total memory=15.5 GB",
                          "Available memory=7.8 GB", QString("Qt version=") + qVersion()}));
    QVERIFY(host.Messages().empty());
  }

  // The label is exactly wide enough for "/home/.../x.eqp" plus a 4-pixel margin. A path that fits
  // is shown as it is with no tip. The deep path shortens to "/.../x.eqp", dropping every folder.
  // The long name does not fit even that way, so only the bare file name is shown. Each shortened
  // case puts the full path in the tool tip.
  void fitPathToLabelShortensInTwoSteps() {
    QLabel label;
    label.setFixedWidth(label.fontMetrics().horizontalAdvance("/home/.../x.eqp") + 4);
    const QString fits = "/a/x.eqp";
    const QString deep = "/home/lab/equipment/x.eqp";
    const QString longName = "/home/lab/equipment/a-very-long-equipment-file-name.eqp";
    const struct {
      QString path, shown, tip;
    } cases[] = {
        {fits, fits, ""},
        {deep, "/.../x.eqp", deep},
        {longName, "a-very-long-equipment-file-name.eqp", longName},
        {"", "", ""},
    };
    // One label serves every case, so the empty path after the long one checks that text, tip and
    // tag are all reset, not left from the previous call. LabelTag keeps the full path in every
    // case.
    for (const auto& c : cases) {
      FitPathToLabel(c.path, &label);
      QCOMPARE(label.text(), c.shown);
      QCOMPARE(label.toolTip(), c.tip);
      QCOMPARE(LabelTag(&label), c.path);
    }
  }

  // Before the window is shown a warning returns kWarnNotShown and shows nothing. Once shown, each
  // warning shows one Retry/Cancel message and maps the queued answer to its return code.
  void warningsAskOnlyForAVisibleBox() {
    ScriptedHost host;
    QWidget window;
    auto* other = new QLineEdit(&window);
    auto* box = new QLineEdit("12x", &window);
    QVBoxLayout layout(&window);
    layout.addWidget(other);
    layout.addWidget(box);
    QCOMPARE(WarnNotNumber(box, host), kWarnNotShown);
    QVERIFY(host.Messages().empty());

    window.show();
    // Focus only takes effect in the active window; without this, hasFocus stays false whatever
    // the warning does.
    QApplication::setActiveWindow(&window);
    // Focus starts on the other box, so the later hasFocus and selectedText checks prove the
    // warning moved focus to the faulty box and selected all of its text.
    other->setFocus();
    host.QueueAnswer(MsgAnswer::Retry);
    QCOMPARE(WarnNotNumber(box, host), kWarnRetry);
    host.QueueAnswer(MsgAnswer::Cancel);
    QCOMPARE(WarnOutOfRange(box, host), kWarnCancel);
    QCOMPARE(host.MessageTexts(),
             (std::vector<std::string>{"Value not a number, re-enter",
                                       "Number outside valid range, re-enter"}));
    QCOMPARE(host.Messages()[0].buttons, MsgButtons::RetryCancel);
    QVERIFY(box->hasFocus());
    QCOMPARE(box->selectedText(), QString("12x"));
  }

  // An empty position string leaves the window where it was. An "x,y" string moves it there, and
  // WindowPositionText gives the same string back. A position far off the screen centres the frame
  // in the available area: for an area of 1920x1040 at 0,0 and a frame of 202x130 that is
  // ((1920-202)/2, (1040-130)/2) = (859, 455).
  void placeWindowMovesOrCentres() {
    QWidget window;
    window.resize(200, 100);
    window.show();
    // Positions are taken relative to the available geometry so the test holds on any screen
    // layout, panels included.
    const QRect area = window.screen()->availableGeometry();
    const QPoint start = window.pos();
    PlaceWindow("", &window);
    QCOMPARE(window.pos(), start);
    PlaceWindow(std::to_string(area.x() + 10) + "," + std::to_string(area.y() + 20), &window);
    QCOMPARE(window.pos(), QPoint(area.x() + 10, area.y() + 20));
    QCOMPARE(WindowPositionText(&window),
             std::to_string(area.x() + 10) + "," + std::to_string(area.y() + 20));
    PlaceWindow("-5000,10", &window);
    const QSize size = window.frameGeometry().size();
    QCOMPARE(window.pos(), QPoint(area.x() + (area.width() - size.width()) / 2,
                                  area.y() + (area.height() - size.height()) / 2));
  }

  void pickDirStartsInItsFolderAndReturnsTheHighlightedOne() {
    test::TempDir dir;
    namespace fs = std::filesystem;
    for (const char* sub : {"bench/cables", "bench/probes", "other"}) {
      fs::create_directories(dir.Path() / sub);
    }
    // The root is canonicalised so the expected strings hold no symbolic links and can be compared
    // with what the picker reports.
    const QString root = QString::fromStdString(fs::canonical(dir.Path()).string());
    // The second argument lists (label, path) drive entries; the start folder lies under the
    // second entry's path, and the test expects that entry to be selected.
    frmPickDir picker(nullptr, {{"/ (File System)", "/"}, {"Lab", root.toStdString()}});
    QCOMPARE(picker.windowTitle(), QString("Select Directory"));
    // The start folder is given here through the Qt property, and later through SetStartDir, so
    // both routes are covered.
    picker.setProperty("StartDir", root + "/bench");
    picker.show();
    auto* list = Child<QListWidget>(&picker, "Dir1");
    auto* path = Child<QLabel>(&picker, "lblPath");
    auto* drives = Child<QComboBox>(&picker, "Drive1");
    QCOMPARE(picker.CurrentPath(), root + "/bench");
    QCOMPARE(drives->currentIndex(), 1);
    QCOMPARE(LabelTag(path), root + "/bench");
    // Entries carry padding, hence trimmed; at bench the list ends with its children in order, so
    // probes comes last.
    QCOMPARE(list->item(list->count() - 1)->text().trimmed(), QString("probes"));

    // A folder that does not exist leaves the lists as they were.
    picker.SetStartDir(root + "/missing");
    QCOMPARE(picker.CurrentPath(), root + "/bench");

    // Double-click opens a folder; the path label follows.
    QListWidgetItem* cables = list->findItems("cables", Qt::MatchEndsWith).value(0);
    QVERIFY(cables != nullptr);
    // A real double click: a click, then the double click on the same place.
    const QPoint place = list->visualItemRect(cables).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, place);
    QCOMPARE(picker.CurrentPath(), root + "/bench/cables");
    QCOMPARE(LabelTag(path), root + "/bench/cables");

    // Enter in the list opens the highlighted folder without closing the window.
    list->setCurrentRow(list->count() - 2);  // "bench", the parent
    // Return would normally trigger the dialog's default OK button; the test expects the list to
    // take it instead and the window to stay open.
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(picker.isVisible());
    QCOMPARE(picker.CurrentPath(), root + "/bench");

    // A single click only highlights; OK returns the highlighted folder.
    QListWidgetItem* probes = list->findItems("probes", Qt::MatchEndsWith).value(0);
    // The single click only changes the current item; CurrentPath stays at bench, yet OK returns
    // the highlighted folder.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(probes).center());
    QCOMPARE(picker.CurrentPath(), root + "/bench");
    QTest::mouseClick(Child<QPushButton>(&picker, "OKButton"), Qt::LeftButton);
    QCOMPARE(picker.Result(), root + "/bench/probes");
    QVERIFY(!picker.isVisible());
  }

  void pickDirCancelOrCloseReturnsNothing() {
    test::TempDir dir;
    const QString root = QString::fromStdString(std::filesystem::canonical(dir.Path()).string());
    // Each way gets a new picker, so Cancel, Escape and the close box are each checked from the
    // same start with an empty Result.
    for (int way = 0; way < 3; ++way) {
      frmPickDir picker(nullptr, {{"/ (File System)", "/"}});
      picker.SetStartDir(root);
      picker.show();
      if (way == 0) QTest::mouseClick(Child<QPushButton>(&picker, "CancelButton"), Qt::LeftButton);
      if (way == 1) QTest::keyClick(&picker, Qt::Key_Escape);
      if (way == 2) picker.close();
      QVERIFY(!picker.isVisible());
      QCOMPARE(picker.Result(), QString());
    }
  }

  // The drive list remembers the last folder per drive. A first move to USB goes to its top
  // folder. After SetStartDir moves to results on that drive, going Up returns to home/lab, and
  // going Down again returns to results instead of the USB top.
  void pickDirDriveListMovesToThePlace() {
    test::TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.Path() / "media/usb/results");
    fs::create_directories(dir.Path() / "home/lab");
    const std::string root = fs::canonical(dir.Path()).string();
    frmPickDir picker(
        nullptr,
        {{"/ (File System)", "/"}, {"Home", root + "/home/lab"}, {"USB", root + "/media/usb"}});
    picker.SetStartDir(QString::fromStdString(root + "/home/lab"));
    picker.show();
    auto* drives = Child<QComboBox>(&picker, "Drive1");
    // Arrow keys on the focused combo box change the current entry as a user would, firing the
    // same change the picker reacts to.
    drives->setFocus();
    QTest::keyClick(drives, Qt::Key_Down);  // to "USB": its top folder
    QCOMPARE(picker.CurrentPath(), QString::fromStdString(root + "/media/usb"));
    picker.SetStartDir(QString::fromStdString(root + "/media/usb/results"));
    QTest::keyClick(drives, Qt::Key_Up);  // back home, where the list was
    QCOMPARE(picker.CurrentPath(), QString::fromStdString(root + "/home/lab"));
    QTest::keyClick(drives, Qt::Key_Down);  // the USB stick's last folder
    QCOMPARE(picker.CurrentPath(), QString::fromStdString(root + "/media/usb/results"));
  }

  // PickDirectory opens the picker as a modal dialog; pressing OK without moving returns the start
  // folder as given, and the title passed in becomes the window title.
  void qtHostPicksDirectoriesWithThePicker() {
    test::TempDir dir;
    const QString root = QString::fromStdString(std::filesystem::canonical(dir.Path()).string());
    QtHost host("Brimtal");
    QString title;
    OnNextModal([&title](QWidget* dialog) {
      title = dialog->windowTitle();
      QVERIFY(qobject_cast<frmPickDir*>(dialog) != nullptr);
      QTest::mouseClick(Child<QPushButton>(dialog, "OKButton"), Qt::LeftButton);
    });
    QCOMPARE(host.PickDirectory("Select Directory", root.toStdString()), root.toStdString());
    QCOMPARE(title, QString("Select Directory"));
  }

  void topMenuShowsItsButtonsAndTheStartUpTexts() {
    test::TempDir dir;
    VirtualClock clock;
    ScriptedHost host(&clock);
    FixedWallClock wall;
    Brimtal context(host, clock, wall, ProgramPaths{dir.Path().string(), "brimtal", dir.File("c")});
    TopMenu menu(context);
    // The lock lives under the temporary folder so the test cannot collide with a copy of the
    // program already running.
    LockFileInstanceGuard guard("brimtal", dir.File("run"));
    Startup startup(host, context.settings, context.log, guard, context.paths);
    startup.Run(menu, {});
    menu.show();
    // Nothing configured: the simulated bench, and the title and status line say so.
    QCOMPARE(menu.windowTitle(), QString("Brimtal 1.1 (simulated bench)"));
    QVERIFY(Child<QLabel>(&menu, "lblBus")->text().startsWith("Instruments: simulated bench"));
    QCOMPARE(Child<QLabel>(&menu, "Label1")->text(), QString("Brimtal 1.1\nConducted RF Immunity"));
    QCOMPARE(Child<QLabel>(&menu, "Label2")->text(), QString("Conducted Immunity"));
    QVERIFY(!Child<QLabel>(&menu, "Image1")->pixmap().isNull());
    const struct {
      const char* name;
      const char* caption;
      const char* tip;
    } buttons[] = {
        {"cmdConfigSys", "Configure &System", "System setup and utilities"},
        {"cmdCalibration", "Conducted Immunity &Calibration",
         "Calibrate a conducted immunity test setup"},
        {"cmdRunTest", "&Run Conducted Immunity Test",
         "Expose a product to conducted RF disturbances"},
        {"cmdExit", "E&xit", ""},
    };
    for (const auto& b : buttons) {
      auto* button = Child<QPushButton>(&menu, b.name);
      QCOMPARE(button->text(), QString(b.caption));
      QCOMPARE(button->toolTip(), QString(b.tip));
      // Activities are enabled once their windows are wired; Exit always works.
      QCOMPARE(button->isEnabled(), QString(b.name) == "cmdExit");
    }
  }

  // SetActivity registers a function that is called with the menu and returns the opened window. A
  // click calls it and hides the menu. A function that returns nullptr makes OpenActivity return
  // false and leaves the menu shown.
  void topMenuOpensAnActivityAndHides() {
    test::TempDir dir;
    VirtualClock clock;
    ScriptedHost host(&clock);
    FixedWallClock wall;
    Brimtal context(host, clock, wall, ProgramPaths{dir.Path().string(), "brimtal", dir.File("c")});
    TopMenu menu(context);
    menu.show();
    QWidget activity;
    TopMenu* caller = nullptr;
    menu.SetActivity(TopMenu::Activity::RunTest, [&](TopMenu& callingForm) {
      caller = &callingForm;
      activity.show();
      return &activity;
    });
    auto* runTest = Child<QPushButton>(&menu, "cmdRunTest");
    QVERIFY(runTest->isEnabled());
    QVERIFY(!Child<QPushButton>(&menu, "cmdCalibration")->isEnabled());
    QTest::mouseClick(runTest, Qt::LeftButton);
    QCOMPARE(caller, &menu);
    QVERIFY(activity.isVisible());
    QVERIFY(!menu.isVisible());

    // The window closes and shows its caller again; a window that fails to open keeps the menu.
    activity.close();
    // A plain QWidget has no link back to the menu, so the test does the showing that a real
    // activity window would do when it closes.
    caller->show();
    menu.SetActivity(TopMenu::Activity::Calibration, [](TopMenu&) { return nullptr; });
    QVERIFY(!menu.OpenActivity(TopMenu::Activity::Calibration));
    QVERIFY(menu.isVisible());
  }

  // The Exit button and the close box both emit Closing once and hide the menu; close() returning
  // true means the close was accepted.
  void topMenuExitEndsTheProgram() {
    test::TempDir dir;
    VirtualClock clock;
    ScriptedHost host(&clock);
    FixedWallClock wall;
    Brimtal context(host, clock, wall, ProgramPaths{dir.Path().string(), "brimtal", dir.File("c")});
    TopMenu menu(context);
    menu.show();
    QSignalSpy closing(&menu, &TopMenu::Closing);
    QTest::mouseClick(Child<QPushButton>(&menu, "cmdExit"), Qt::LeftButton);
    QCOMPARE(closing.count(), 1);
    QVERIFY(!menu.isVisible());
    menu.show();  // the close box does the same
    QVERIFY(menu.close());
    QCOMPARE(closing.count(), 2);
  }

  void waitsWithTheRealHostCostLittleProcessorTime() {
    QWidget window;
    window.show();
    QtHost host("Brimtal");
    SystemClock clock;
    bool halt = false;
    BDelay delay(host, clock, halt);
    // Sums user and system processor time of the whole process, in seconds, from the microsecond
    // parts of getrusage.
    auto cpuSeconds = [] {
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
             usage.ru_stime.tv_usec / 1e6;
    };
    const double before = cpuSeconds();
    const qint64 start = clock.TickMs();
    QVERIFY(delay.PlainWait(1.0, true));
    const qint64 elapsed = clock.TickMs() - start;
    QVERIFY(elapsed >= 1000);
    // The wait sleeps in the event loop (measured at about 0.3 % of one core, see
    // docs/PERFORMANCE.md); a wait that spun would take a whole core. The bound leaves room for
    // the other threads of the process on a busy machine.
    QVERIFY2(cpuSeconds() - before < 0.25 * elapsed / 1000.0, "the wait spins");
  }

  void aClickEndsTheRealHostsWaitAtOnce() {
    QWidget window;
    auto* halt = new QPushButton("Halt", &window);
    window.show();
    // The window must be exposed first so the button has real geometry for rect() and mapToGlobal.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QtHost host("Brimtal");
    bool halted = false;
    QObject::connect(halt, &QPushButton::clicked, [&] { halted = true; });
    // The click comes through the window system's queue while the host sleeps in a long wait.
    QTimer::singleShot(50, [halt] {
      const QPointF at(halt->rect().center());
      const QPointF global(halt->mapToGlobal(at.toPoint()));
      QCoreApplication::postEvent(halt, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                        Qt::LeftButton, Qt::LeftButton, {}));
      QCoreApplication::postEvent(halt, new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                        Qt::LeftButton, Qt::NoButton, {}));
    });
    QElapsedTimer elapsed;
    elapsed.start();
    host.DoEvents(60000);
    // The wait ended with the click, so the run looks at its halt flag at once, not a minute on.
    QVERIFY(halted);
    // A bound of half the 60000 ms wait fails only if the wait ran to its end, and leaves room for
    // a slow machine.
    QVERIFY(elapsed.elapsed() < 30000);
  }

  // The test manual has four sections. A keyword jumps to its section and selects the same row in
  // the contents list. Following a link and then Back and Forward walks a history, and Forward is
  // disabled at its end.
  void helpJumpsToKeywordsAndFollowsLinks() {
    frmHelp help(Manual::Brimtal, QString::fromStdString(test::DataFile("shell/manual")));
    help.show();
    auto* contents = Child<QListWidget>(&help, "lstContents");
    QCOMPARE(contents->count(), 4);
    help.ShowKeyword("cmdExit");
    QCOMPARE(help.CurrentSection(), 1);
    QCOMPARE(contents->currentRow(), 1);
    auto* page = Child<QTextBrowser>(&help, "txtPage");
    QVERIFY(page->toPlainText().contains("The main menu offers three activities."));

    help.ShowKeyword("introduction");
    // Emitting the signal directly follows the link without needing to know where it is drawn on
    // the page.
    emit page->anchorClicked(QUrl("02-main-menu.md"));
    QCOMPARE(help.CurrentSection(), 1);
    QTest::mouseClick(Child<QPushButton>(&help, "cmdBack"), Qt::LeftButton);
    QCOMPARE(help.CurrentSection(), 0);
    QTest::mouseClick(Child<QPushButton>(&help, "cmdForward"), Qt::LeftButton);
    QCOMPARE(help.CurrentSection(), 1);
    QVERIFY(!Child<QPushButton>(&help, "cmdForward")->isEnabled());
  }

  // The index holds nine keywords and filters as letters are typed; "ini" leaves one keyword, and
  // Return opens its section, index 2.
  void helpIndexSearchesAsYouType() {
    frmHelp help(Manual::Brimtal, QString::fromStdString(test::DataFile("shell/manual")));
    help.show();
    help.ShowSearch();
    auto* tabs = Child<QTabWidget>(&help, "tabNav");
    QCOMPARE(tabs->currentWidget()->objectName(), QString("tabIndex"));
    auto* search = Child<QLineEdit>(&help, "txtSearch");
    auto* index = Child<QListWidget>(&help, "lstIndex");
    QCOMPARE(index->count(), 9);
    QTest::keyClicks(search, "ini");
    QCOMPARE(index->count(), 1);
    QCOMPARE(index->item(0)->text(), QString("Brimtal.ini"));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(help.CurrentSection(), 2);

    // No keyword matches: the sections mentioning the words are offered instead.
    search->clear();
    QTest::keyClicks(search, "three activities");
    QCOMPARE(index->count(), 2);
    // With no keyword match the list gets a first row that cannot be selected, followed by the
    // sections containing the words; selecting row 1 opens section 1.
    QVERIFY(!(index->item(0)->flags() & Qt::ItemIsSelectable));
    index->setCurrentRow(1);
    QCOMPARE(help.CurrentSection(), 1);
  }

  // An unknown keyword switches to the index tab, puts the keyword in the search box and names it
  // on the page.
  void unknownKeywordOpensTheIndexWithIt() {
    frmHelp help(Manual::Brimtal, QString::fromStdString(test::DataFile("shell/manual")));
    help.show();
    help.ShowKeyword("frmNoSuchWindow");
    QCOMPARE(Child<QTabWidget>(&help, "tabNav")->currentWidget()->objectName(),
             QString("tabIndex"));
    QCOMPARE(Child<QLineEdit>(&help, "txtSearch")->text(), QString("frmNoSuchWindow"));
    QVERIFY(Child<QTextBrowser>(&help, "txtPage")->toPlainText().contains("frmNoSuchWindow"));
  }

  // The title comes from the manual kind even when its folder is missing. With no sections loaded,
  // CurrentSection stays -1 after any keyword.
  void missingManualIsSaidInTheWindow() {
    test::TempDir dir;
    frmHelp help(Manual::Interp, QString::fromStdString(dir.File("none")));
    QCOMPARE(help.windowTitle(), QString("Interp Help"));
    QVERIFY(Child<QTextBrowser>(&help, "txtPage")->toPlainText().contains("manual is missing"));
    help.ShowKeyword("anything");
    QCOMPARE(help.CurrentSection(), -1);
  }

  // Both calls use the same manual, and the test expects them to share one top-level help window.
  // This uses the program's own manual, not the test data, so it checks only that the index is not
  // empty and that the keyword's section lists it.
  void showHelpKeyReusesOneWindowPerManual() {
    ShowHelpKey(Manual::Brimtal, "TopMenu");
    ShowHelpTab(Manual::Brimtal);
    QList<frmHelp*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* help = qobject_cast<frmHelp*>(w)) windows << help;
    }
    QCOMPARE(windows.size(), 1);
    frmHelp* help = windows[0];
    QVERIFY(help->isVisible());
    QVERIFY(!help->Index().Empty());
    help->ShowKeyword("TopMenu");
    QVERIFY(help->CurrentSection() >= 0);
    const auto& keywords = help->Index().Sections()[help->CurrentSection()].keywords;
    QVERIFY(std::find(keywords.begin(), keywords.end(), "TopMenu") != keywords.end());
    help->close();
    // Flushes pending deferred deletions so a help window scheduled for deletion is gone before
    // any later test counts top-level windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

}  // namespace brimtal

// QTEST_MAIN creates the QApplication that every widget here needs and runs each private slot as a
// test.
QTEST_MAIN(brimtal::ShellWindowsTest)
#include "ShellWindowsTest.moc"
