// The power meter definition window, driven with keys and the mouse: what it shows, the checks
// that collect it in their order, the File menu, closing, and a Test-menu session on the
// simulated bench.
#include "instruments/frmPMeter.h"

#include "DefinitionWindowRig.h"
#include "TestPrinters.h"
#include "factors/Conversions.h"
#include "instruments/PM.h"
#include "shell/VbText.h"

namespace brimtal::test {
namespace {

// Rig for the power meter window over the simulated bench: the PM is built from the bench members
// that BenchHost provides, is loaded from a definition file, and then the window is created over
// it and shown.
struct PMeterWindow : BenchHost, WindowControls<PMeterWindow> {
  // pm is declared before window, so it is built first and destroyed last, after the window that
  // is handed it.
  PM pm{gpib, host, delay, clock, engine};
  std::unique_ptr<frmPMeter> window;

  explicit PMeterWindow(const std::string& file = DataFile("meters/power-meter.pm")) {
    // An empty name skips loading, so the window opens on the definition PM starts with; a file
    // that will not load ends the whole run through qFatal instead of testing a wrong definition.
    if (!file.empty() && !pm.LoadFile(file)) qFatal("cannot load %s", file.c_str());
    // The rig's own folder becomes the window's start directory, which the file dialog requests
    // are later compared against.
    window = std::make_unique<frmPMeter>(host, pm, gpib, engine, dir.Path().string());
    Show(*window);
  }
  // Reports whether the named option control is set.
  bool Checked(const char* option) { return Option(option)->isChecked(); }
};

// Test items that need an initialised meter: each is expected disabled before Init, enabled after
// a successful Init, and disabled again after a failed one; Init itself is not listed because it
// is offered from the start.
const char* const kTestItems[] = {"mnuTestSetFreq", "mnuTestTrigger", "mnuTestRead",
                                  "mnuTestShutdown", "mnuTestParse"};

}  // namespace

// QTest::qExec runs each private slot in turn, and every slot builds its own rig so no state
// carries from one test to the next.
class frmPMeterTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheDefinitionAndItsFile() {
    PMeterWindow w;
    const std::string path = DataFile("meters/power-meter.pm");
    // The caption joins the loaded path with the simulated bench suffix; the Save item below names
    // the same path.
    QCOMPARE(w.window->windowTitle(),
             QString::fromStdString("Power Meter File: " + path + " (simulated bench)"));
    QCOMPARE(w.Item("mnuFileSave")->text(), QString::fromStdString("&Save " + path));
    QCOMPARE(w.Box("txtName")->text(), QString("Bench PM 2"));
    QCOMPARE(w.Box("txtAddress")->text(), QString("13"));
    QCOMPARE(w.Box("txtInit")->text(), QString("*RST;:UNIT1:POW W"));
    QCOMPARE(w.Box("txtSelectCh2")->text(), QString("INST:NSEL 2"));
    QCOMPARE(w.Box("txtRead1")->text(), QString("FETC1?"));
    QCOMPARE(w.Box("txtTrigger2")->text(), QString("INIT2"));
    QCOMPARE(w.Box("txtBandSwitchFreq")->text(), QString("230"));
    QCOMPARE(w.Box("txtClose")->text(), QString("SYST:LOC"));
    QCOMPARE(w.Box("txtMaxFreq")->text(), QString("18000"));
    QCOMPARE(w.Box("txtMinFreq")->text(), QString("0.01"));
    QCOMPARE(w.Box("txtSetTime")->text(), QString("0.25"));
    QCOMPARE(w.Box("txtParseString")->text(), QString("Mid(x, 2, 8)"));
    QVERIFY(w.Checked("optUnitWatts"));
    QVERIFY(w.Checked("optTypePwrMeter"));
    QVERIFY(w.Checked("optEOScrlf"));
    QVERIFY(w.Item("mnuTestInit")->isEnabled());
    // QVERIFY2 names the item, so a failure says which menu entry was wrongly enabled.
    for (const char* item : kTestItems) QVERIFY2(!w.Item(item)->isEnabled(), item);
  }

  // Each row spoils one box; collecting (here for Save) stops there with its warning.
  void collectingRefusesABadBox_data() {
    // Each row holds the box to spoil, the text typed into it and the exact warning that must
    // appear.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("warning");
    const QString notNumber = "Value not a number, re-enter";
    const QString outside = "Number outside valid range, re-enter";
    QTest::newRow("address not a number") << "txtAddress"
                                          << "x13" << notNumber;
    QTest::newRow("address above 30") << "txtAddress"
                                      << "31" << outside;
    QTest::newRow("address below 0") << "txtAddress"
                                     << "-1" << outside;
    // Twenty digits cannot fit any integer type; the window reports this as out of range, not as
    // not a number.
    QTest::newRow("address of many digits") << "txtAddress"
                                            << "99999999999999999999" << outside;
    // A fractional address is refused as out of range instead of being rounded.
    QTest::newRow("address with a fraction") << "txtAddress"
                                             << "12.5" << outside;
    QTest::newRow("max freq not a number") << "txtMaxFreq"
                                           << "lots" << notNumber;
    QTest::newRow("max freq negative") << "txtMaxFreq"
                                       << "-1" << outside;
    QTest::newRow("min freq negative") << "txtMinFreq"
                                       << "-0.01" << outside;
    // 18000.5 lies just above the loaded maximum of 18000, so the minimum is checked against the
    // maximum and not only against zero.
    QTest::newRow("min freq above max") << "txtMinFreq"
                                        << "18000.5" << outside;
    // A comma as decimal separator does not count as a number.
    QTest::newRow("settling time not a number") << "txtSetTime"
                                                << "0,25" << notNumber;
    QTest::newRow("band switch not a number") << "txtBandSwitchFreq"
                                              << "high" << notNumber;
  }
  void collectingRefusesABadBox() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, warning);
    PMeterWindow w;
    // The file bytes and the definition are captured first, so the end of the test can prove that
    // neither changed.
    const std::string before = ReadFileBytes(w.pm.PmFileName());
    const PowerMeterDef definition = w.pm.PmGetDefinition();
    // The name is edited too: if collecting took any box before reaching the bad one, the
    // definition would no longer match.
    Type(w.Box("txtName"), "renamed");
    QLineEdit* offending = w.Box(box.toUtf8().constData());
    Type(offending, text);
    // Cancel answers the Retry/Cancel warning, which ends the Save.
    w.host.QueueAnswer(MsgAnswer::Cancel);
    w.File("mnuFileSave");
    QCOMPARE(w.host.Messages().size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(w.host.Messages()[0].text), warning);
    QCOMPARE(w.host.Messages()[0].buttons, MsgButtons::RetryCancel);
    // Focus moves to the offending box with its whole text selected, ready to be typed over.
    QCOMPARE(QApplication::focusWidget(), offending);
    QCOMPARE(offending->selectedText(), text);
    // Nothing was taken and nothing saved.
    QVERIFY(w.pm.PmGetDefinition() == definition);
    QCOMPARE(ReadFileBytes(w.pm.PmFileName()), before);
  }

  // Four boxes are wrong, yet only the maximum frequency warning appears: it is checked before
  // minimum frequency, settling time and band switch, and collecting stops at the first failure.
  void checksRunInOrderAndStopAtTheFirst() {
    PMeterWindow w;
    Type(w.Box("txtBandSwitchFreq"), "x");
    Type(w.Box("txtSetTime"), "x");
    Type(w.Box("txtMinFreq"), "x");
    Type(w.Box("txtMaxFreq"), "-5");
    w.host.QueueAnswer(MsgAnswer::Cancel);
    w.File("mnuFileSave");
    QCOMPARE(w.host.MessageTexts(),
             std::vector<std::string>{"Number outside valid range, re-enter"});
    QCOMPARE(QApplication::focusWidget(), w.Box("txtMaxFreq"));
  }

  // Every box and three option groups are changed, then Save As writes them, so the file shows
  // what was collected.
  void collectingTakesEveryControl() {
    PMeterWindow w;
    const std::pair<const char*, const char*> typed[] = {
        {"txtName", "Lab meter"},    {"txtAddress", "7"},
        {"txtInit", "*CLS"},         {"txtFreqSetPre", "SENS:FREQ"},
        {"txtFreqSetSuf", "MHz"},    {"txtSelectCh1", "A"},
        {"txtSelectCh2", ""},        {"txtRead1", "READ1?"},
        {"txtRead2", "READ2?"},      {"txtTrigger1", "TRG1"},
        {"txtTrigger2", "TRG2"},     {"txtBandSwitchFreq", "1e3"},
        {"txtClose", "GTL"},         {"txtMaxFreq", "4200"},
        {"txtMinFreq", "0.15"},      {"txtSetTime", "1.5"},
        {"txtParseString", "Val(x)"}};
    for (const auto& [box, text] : typed) Type(w.Box(box), text);
    Pick(Control<QRadioButton>(*w.window, "optUnitDbmv"));
    Pick(Control<QRadioButton>(*w.window, "optTypeSpecAn"));
    Pick(Control<QRadioButton>(*w.window, "optEOScr"));
    // The target lies in the rig's folder and is queued as the file dialog's answer.
    const std::string path = w.dir.File("lab.pm");
    w.host.QueueFile(path);
    w.File("mnuFileSaveAs");
    // Each value sits on its own CRLF line; numbers carry a space on each side, 1e3 is written as
    // 1000 and 0.15 as .15, and the empty channel-2 select string leaves an empty line.
    QCOMPARE(ReadFileBytes(path),
             std::string("Lab meter\r\n 7 \r\n*CLS\r\nSENS:FREQ\r\nMHz\r\nA\r\n\r\nREAD1?\r\n"
                         "READ2?\r\nTRG1\r\nTRG2\r\n 1000 \r\nGTL\r\n 5 \r\n 0 \r\n 4200 \r\n"
                         " .15 \r\n 1.5 \r\n 1 \r\nVal(x)\r\n"));
    const FileDialogRequest& dialog = w.host.FileRequests().at(0);
    QCOMPARE(dialog.title, std::string("Select Power Meter Filename"));
    QCOMPARE(dialog.filter, std::string("PMeters|*.pm|All Files|*.*"));
    QVERIFY(dialog.save);
    QCOMPARE(dialog.startDir, w.dir.Path().string());
    // After Save As, the caption and the Save item both name the new file.
    QCOMPARE(w.window->windowTitle(),
             QString::fromStdString("Power Meter File: " + path + " (simulated bench)"));
    QCOMPARE(w.Item("mnuFileSave")->text(), QString::fromStdString("&Save " + path));
    QVERIFY(w.host.Messages().empty());
  }

  // With no file loaded, Save opens the filename dialog; an empty answer counts as cancelled, so
  // the file name stays empty.
  void saveWithoutAFileAsksForOneAndCancelSavesNothing() {
    PMeterWindow w("");
    w.host.QueueFile("");
    w.File("mnuFileSave");
    QCOMPARE(w.host.FileRequests().size(), std::size_t{1});
    QCOMPARE(w.host.FileRequests()[0].title, std::string("Select Power Meter Filename"));
    QVERIFY(w.pm.PmFileName().empty());
    // The empty path leaves two spaces between the colon and the suffix.
    QCOMPARE(w.window->windowTitle(), QString("Power Meter File:  (simulated bench)"));
  }

  // Load opens a read dialog in the rig's folder, loads the chosen file into the PM and refreshes
  // the boxes and the Save item.
  void loadReadsShowsAndNamesTheFile() {
    PMeterWindow w("");
    const std::string path = ExampleFile("bench/sim-powermeter.pm");
    w.host.QueueFile(path);
    w.File("mnuFileLoad");
    const FileDialogRequest& dialog = w.host.FileRequests().at(0);
    QCOMPARE(dialog.title, std::string("Select Power Meter File"));
    QCOMPARE(dialog.filterIndex, 1);
    QVERIFY(!dialog.save);
    QCOMPARE(dialog.startDir, w.dir.Path().string());
    QCOMPARE(w.pm.PmFileName(), path);
    QCOMPARE(w.Box("txtName")->text(), QString("Brimtal SimPower 2 (simulated bench)"));
    QCOMPARE(w.Item("mnuFileSave")->text(), QString::fromStdString("&Save " + path));

    // Load works without the window being shown.
    frmPMeter hidden(w.host, w.pm, w.gpib, w.engine, w.dir.Path().string());
    // An empty dialog answer makes Load return false without touching the definition.
    w.host.QueueFile("");
    QVERIFY(!hidden.Load());
    // The second window shares the same PM, so loading through it changes the name seen through
    // w.pm and the second window's own name box.
    w.host.QueueFile(DataFile("meters/power-meter.pm"));
    QVERIFY(hidden.Load());
    QCOMPARE(w.pm.PmName(), std::string("Bench PM 2"));
    QCOMPARE(Control<QLineEdit>(hidden, "txtName")->text(), QString("Bench PM 2"));
  }

  // A file that cannot be read is reported, and the definition, caption and file name from the
  // last good load stay as they were.
  void loadOfABadFileIsReportedAndLeavesTheDefinitionInForce() {
    PMeterWindow w;
    const std::string good = DataFile("meters/power-meter.pm");
    w.host.QueueFile(good);
    // The good file is loaded through the window first, so the remembered file name is known
    // before the failing load.
    QVERIFY(w.window->Load());
    const QString title = w.window->windowTitle();
    const std::string path = DataFile("meters/short.pm");
    w.host.QueueFile(path);
    QVERIFY(!w.window->Load());
    // The message joins error number, error text, routine and path with bare CR characters.
    QCOMPARE(
        w.host.MessageTexts(),
        std::vector<std::string>{"Error # 62\rInput past end of file\rPwrMtr.LoadFile\r" + path});
    QCOMPARE(w.Box("txtName")->text(), QString("Bench PM 2"));
    QCOMPARE(w.Box("txtAddress")->text(), QString("13"));
    QCOMPARE(w.window->windowTitle(), title);
    QCOMPARE(w.pm.PmFileName(), good);
  }

  // Printing collects the boxes before the printer dialog, so an edit is taken even when printing
  // is cancelled.
  void printCollectsAndPrintsUnlessCancelled() {
    PMeterWindow w;
    RecordingPrinter pages;
    // The queued printer answers the printer dialog and writes its pages into pages.
    w.host.QueuePrinter(std::make_unique<PrinterInto>(pages));
    Type(w.Box("txtName"), "Printed");
    w.File("mnuFilePrint");
    // The seventh line of the first page carries the collected name.
    QCOMPARE(pages.Pages().at(0).at(6), std::string("Instrument Name: Printed"));
    QVERIFY(pages.Ended());

    // A null printer stands for a cancelled printer dialog.
    w.host.QueuePrinter(nullptr);
    Type(w.Box("txtName"), "Not printed");
    w.File("mnuFilePrint");
    QCOMPARE(pages.Pages().size(), std::size_t{1});
    // No second page was printed, yet the new name was collected.
    QCOMPARE(w.pm.PmName(), std::string("Not printed"));
  }

  // Closing collects first: a bad address with Retry keeps the window open, Cancel closes it and
  // drops the edit, and a good address is kept and brings the calling form back.
  void closingCollectsAndRetryKeepsTheWindowOpen() {
    PMeterWindow w;
    // 40 is above the highest accepted address of 30.
    Type(w.Box("txtAddress"), "40");
    w.host.QueueAnswer(MsgAnswer::Retry);
    w.File("mnuFileExit");
    QVERIFY(w.window->isVisible());
    // Retry leaves the address at the loaded 13.
    QCOMPARE(w.pm.PmAddress(), 13);

    w.host.QueueAnswer(MsgAnswer::Cancel);
    // close() returns true once Cancel is chosen, but the address is not taken.
    QVERIFY(w.window->close());
    QVERIFY(!w.window->isVisible());
    QCOMPARE(w.pm.PmAddress(), 13);

    PMeterWindow good;
    QWidget caller;
    good.window->SetCallingForm(&caller);
    Type(good.Box("txtAddress"), "14");
    // With every box valid, close collects the new address, 14, and shows the form set through
    // SetCallingForm.
    QVERIFY(good.window->close());
    QCOMPARE(good.pm.PmAddress(), 14);
    QVERIFY(caller.isVisible());
  }

  // A full session on the simulated bench: Init enables the other items, a frequency is set, the
  // meter triggered and read, the reply parsed and the meter shut down.
  void testMenuSessionOnTheSimulatedBench() {
    PMeterWindow w(ExampleFile("bench/sim-powermeter.pm"));
    w.SetGenerator(150, "-20.0");

    w.Test("mnuTestRead");  // not yet initialised: disabled
    QVERIFY(w.host.Messages().empty());
    w.Test("mnuTestInit");
    // Init sends an interface clear and puts the simulated meter into remote.
    QVERIFY(w.gpib.IfcSent());
    QVERIFY(w.bus.Bench().At(sim::SimBench::kPowerMeterAddress)->Remote());
    for (const char* item : kTestItems) QVERIFY2(w.Item(item)->isEnabled(), item);

    // The input dialog is answered with 150 while it offers 80 as default.
    w.host.QueueInput("150");
    w.Test("mnuTestSetFreq");
    QCOMPARE(w.host.InputRequests().at(0).prompt, std::string("Enter Frequency in MHZ"));
    QCOMPARE(w.host.InputRequests().at(0).defaultText, std::string("80"));
    QCOMPARE(w.pm.LastFreq(), 150.0);

    w.Test("mnuTestTrigger");
    QVERIFY(w.pm.Triggered());
    w.Test("mnuTestRead");
    QCOMPARE(w.host.Messages().size(), std::size_t{1});
    const std::string result = w.host.Messages()[0].text;
    const std::string reply = w.pm.PmLastReply();
    QVERIFY(!reply.empty());
    // The expected result is the reply read as a number, converted from watts to dBm and formatted
    // with the same pattern as the window.
    const double dbm = WattsToDbm(vbtext::Val(reply));
    QCOMPARE(result, "Result = " + vbtext::Format(dbm, "##0.0#") + " dBm\r\nReturned String = \"" +
                         reply + "\"");
    // The reading must lie within 0.1 dB of the power the bench puts on its forward port.
    QVERIFY(std::abs(dbm - w.bus.Bench().Signals().forwardPortDbm) < 0.1);

    ExpectParseTest([&] { w.Test("mnuTestParse"); }, "X", reply);

    w.Test("mnuTestShutdown");
    // Shutdown returns the meter to local and adds no further message.
    QVERIFY(!w.bus.Bench().At(sim::SimBench::kPowerMeterAddress)->Remote());
    QCOMPARE(w.host.Messages().size(), std::size_t{1});
  }

  // A cancelled or empty frequency answer ends the command silently, a word gives one type
  // mismatch, and a frequency above the meter's range is refused, so no frequency ever reaches the
  // PM.
  void setFreqAnswersThatAreNoNumber() {
    PMeterWindow w(ExampleFile("bench/sim-powermeter.pm"));
    w.Test("mnuTestInit");
    w.host.QueueInput(std::nullopt);
    w.Test("mnuTestSetFreq");
    w.host.QueueInput("");
    w.Test("mnuTestSetFreq");
    w.host.QueueInput("eighty");
    w.Test("mnuTestSetFreq");
    // Only the word produced a message; the cancel and the empty answer left none.
    QCOMPARE(w.host.MessageTexts(), std::vector<std::string>{"Error # 13\rType mismatch"});
    w.host.QueueInput("20000");
    w.Test("mnuTestSetFreq");
    QCOMPARE(w.host.MessageTexts().back(),
             std::string("Frequency requested exceeds power meter's capability. "));
    // LastFreq stays at 0 because no request got through.
    QCOMPARE(w.pm.LastFreq(), 0.0);
  }

  // With no device at the meter's address, Init fails, the shutdown that follows also reports a
  // write error, and every test item stays disabled.
  void failedInitShutsDownAndKeepsTheTestsDisabled() {
    PMeterWindow w(ExampleFile("bench/sim-powermeter.pm"));
    w.bus.SetAbsent(sim::SimBench::kPowerMeterAddress);
    w.Test("mnuTestInit");
    const std::vector<std::string> messages = w.host.MessageTexts();
    QVERIFY(messages.size() >= 2);
    // rfind with position 0 checks that each message starts with the given text.
    QVERIFY(messages[0].rfind("Error finding PwrMtr\r\n", 0) == 0);
    QVERIFY(messages[1].rfind("Error in writing command to power meter. \r\n", 0) == 0);
    for (const char* item : kTestItems) QVERIFY2(!w.Item(item)->isEnabled(), item);
  }

  // A bad box stops a Test command before the bus is used: only the not-a-number warning appears
  // and no interface clear is sent.
  void testCommandsCollectFirst() {
    PMeterWindow w(ExampleFile("bench/sim-powermeter.pm"));
    Type(w.Box("txtAddress"), "x");
    w.host.QueueAnswer(MsgAnswer::Cancel);
    w.Test("mnuTestInit");
    QCOMPARE(w.host.MessageTexts(), std::vector<std::string>{"Value not a number, re-enter"});
    QVERIFY(!w.gpib.IfcSent());
  }
};

// Runs every slot of the suite and returns QTest's result, zero when all pass.
int RunfrmPMeterTest(int argc, char** argv) {
  frmPMeterTest tests;
  return QTest::qExec(&tests, argc, argv);
}

}  // namespace brimtal::test

#include "frmPMeterTest.moc"
