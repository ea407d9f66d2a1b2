// The meter definition window, driven with keys and the mouse: the level limits shown and taken
// in the chosen units, the checks that collect it in their order, and a Test-menu session on the
// simulated bench.
#include "instruments/frmMeter.h"

#include <QLabel>

#include "DefinitionWindowRig.h"
#include "TestPrinters.h"
#include "factors/Conversions.h"
#include "instruments/Meter.h"
#include "shell/VbText.h"

namespace brimtal::test {
namespace {

// Test rig around a Meter wired to the bench host's bus, host, delay, clock, engine and halt flag,
// plus the window built on it; members are destroyed in reverse order, so the window goes before
// the meter it holds.
struct MeterWindow : BenchHost, WindowControls<MeterWindow> {
  Meter meter{gpib, host, delay, clock, engine, haltFlag};
  std::unique_ptr<frmMeter> window;

  // The meter is loaded before the window is built, so the window opens on the file's values; a
  // load failure aborts the whole run through qFatal rather than leaving a half-built fixture.
  explicit MeterWindow(const std::string& file = DataFile("meters/analyser.mtr")) {
    if (!meter.LoadFile(file)) qFatal("cannot load %s", file.c_str());
    window = std::make_unique<frmMeter>(host, meter, gpib, engine, dir.Path().string());
    Show(*window);
  }
  // Finds a QLabel in the window by object name and returns its current caption, used to check the
  // unit shown beside the level boxes.
  QString Label(const char* name) { return Control<QLabel>(*window, name)->text(); }
  // Collects through Save As into a file of the test's folder.
  void SaveAs(const std::string& name) {
    // The file name is queued before the menu item fires so the Save As handler finds its answer
    // waiting when it asks the host for a path.
    host.QueueFile(dir.File(name));
    File("mnuFileSaveAs");
  }
};

// The six Test-menu items that are disabled until mnuTestInit succeeds; the first test checks each
// is off at load and the session test checks each is on after Init.
const char* const kTestItems[] = {"mnuTestSetFreq", "mnuTestSetLevel", "mnuTestTrigger",
                                  "mnuTestRead",    "mnuTestShutdown", "mnuTestParse"};

}  // namespace

class frmMeterTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheLevelsInTheInstrumentsUnit() {
    MeterWindow w;
    const std::string path = DataFile("meters/analyser.mtr");
    // The title carries the full loaded path and marks the simulated bench; the Save item repeats
    // the same path.
    QCOMPARE(w.window->windowTitle(),
             QString::fromStdString("Meter File: " + path + " (simulated bench)"));
    QCOMPARE(w.Item("mnuFileSave")->text(), QString::fromStdString("&Save " + path));
    QVERIFY(w.Option("optUnitDbm")->isChecked());
    QVERIFY(w.Option("optTypeSpecAn")->isChecked());
    QVERIFY(w.Option("optEOScrlf")->isChecked());
    // 137 and -23 dBuV as dBm, rounded to two decimals first.
    QCOMPARE(w.Box("txtMaxLev")->text(), QString("30.01"));
    QCOMPARE(w.Box("txtMinLev")->text(), QString("-129.99"));
    QCOMPARE(w.Label("lblMaxLevUnits"), QString("dBm"));
    QCOMPARE(w.Box("txtLevSetPre")->text(), QString("DISP:TRAC:Y:RLEV"));
    QCOMPARE(w.Box("txtRead")->text(), QString("CALC:MARK:Y?"));
    QCOMPARE(w.Box("txtParse")->text(), QString("Left(x, 12)"));
    // Frequencies are shown as stored, without the unit conversion the levels get.
    QCOMPARE(w.Box("txtMinFreq")->text(), QString("0.009"));
    // Before a session only Init is available.
    QVERIFY(w.Item("mnuTestInit")->isEnabled());
    for (const char* item : kTestItems) QVERIFY2(!w.Item(item)->isEnabled(), item);
  }

  void loadOfAShortFileIsReportedAndLeavesTheDefinitionInForce() {
    MeterWindow w;
    const std::string good = DataFile("meters/analyser.mtr");
    const std::string bad = DataFile("meters/short.mtr");
    w.host.QueueFile(bad);
    w.File("mnuFileLoad");
    // The failed load is reported as a single message: error number, text, source routine and the
    // file, joined by carriage returns.
    QCOMPARE(
        w.host.MessageTexts(),
        std::vector<std::string>{"Error # 62\rInput past end of file\rMeter.LoadFile\r" + bad});
    // Boxes, title and file name all still match the good file, so a failed load leaves the
    // earlier definition in force.
    QCOMPARE(w.Box("txtMaxLev")->text(), QString("30.01"));
    QCOMPARE(w.Box("txtAddress")->text(), QString("18"));
    QCOMPARE(w.window->windowTitle(),
             QString::fromStdString("Meter File: " + good + " (simulated bench)"));
    QCOMPARE(w.meter.MeterFileName(), good);
  }

  void untouchedLevelsAreSavedExactly() {
    MeterWindow w;
    w.SaveAs("same.mtr");
    // Saving with nothing edited must give the same bytes as the source, even though the level
    // boxes show values rounded to two decimals in dBm.
    QCOMPARE(ReadFileBytes(w.dir.File("same.mtr")), ReadFileBytes(DataFile("meters/analyser.mtr")));
    QVERIFY(w.host.Messages().empty());
  }

  void levelsAreTypedInTheChosenUnit_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("min");
    QTest::addColumn<double>("maxDbuv");
    QTest::addColumn<double>("minDbuv");
    // Worked values: 1 V is 120 dBuV and 1 uV is 0 dBuV; 1 mV is 60 and 0.01 mV is 20; dBmV adds
    // 60; dBm adds 106.9897 at 50 ohms, so 0 and -100 dBm give 106.9897 and 6.9897.
    QTest::newRow("volts") << "optUnitVolts"
                           << "1"
                           << "0.000001" << 120.0 << 0.0;
    QTest::newRow("millivolts") << "optUnitMv"
                                << "1"
                                << "0.01" << 60.0 << 20.0;
    QTest::newRow("dBmV") << "optUnitDbmv"
                          << "20"
                          << "-40" << 80.0 << 20.0;
    QTest::newRow("dBuV") << "optUnitDbuv"
                          << "110.5"
                          << "-10" << 110.5 << -10.0;
    QTest::newRow("dBm") << "optUnitDbm"
                         << "0"
                         << "-100" << 106.9897 << 6.9897;
  }
  void levelsAreTypedInTheChosenUnit() {
    QFETCH(QString, unit);
    QFETCH(QString, max);
    QFETCH(QString, min);
    QFETCH(double, maxDbuv);
    QFETCH(double, minDbuv);
    MeterWindow w;
    // The unit is picked before typing so the typed numbers are read in that unit when the boxes
    // are collected.
    Pick(w.Option(unit.toUtf8().constData()));
    Type(w.Box("txtMaxLev"), max);
    Type(w.Box("txtMinLev"), min);
    w.SaveAs("typed.mtr");
    QVERIFY(w.host.Messages().empty());
    // Compared within 1e-4 because the stored levels come through conversions and the expected dBm
    // values are rounded.
    QVERIFY(std::abs(w.meter.MeterMaxLevel() - maxDbuv) < 1e-4);
    QVERIFY(std::abs(w.meter.MeterMinLevel() - minDbuv) < 1e-4);
    // The unit label beside the boxes follows the picked option's caption.
    QCOMPARE(w.Label("lblMinLevUnits"), w.Option(unit.toUtf8().constData())->text());
  }

  void changingTheUnitAloneReadsTheSameNumbersInTheNewUnit() {
    MeterWindow w;
    Pick(w.Option("optUnitDbuv"));
    // Picking another unit does not convert the box: 30.01 stays 30.01 and is now taken as dBuV,
    // so the stored maximum becomes 30.01 dBuV instead of the file's 137.
    QCOMPARE(w.Box("txtMaxLev")->text(), QString("30.01"));
    QCOMPARE(w.Label("lblMaxLevUnits"), QString("dBuV"));
    w.SaveAs("dbuv.mtr");
    QCOMPARE(w.meter.MeterMaxLevel(), 30.01f);
    QCOMPARE(w.meter.MeterMinLevel(), -129.99f);
    // The saved definition records dBuV as unit code 1.
    QCOMPARE(w.meter.MeterGetDefinition().Units, 1);
  }

  void collectingRefusesABadBox_data() {
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("warning");
    const QString notNumber = "Value not a number, re-enter";
    const QString outside = "Number outside valid range, re-enter";
    QTest::newRow("address") << ""
                             << "txtAddress"
                             << "1e40" << outside;
    QTest::newRow("max freq") << ""
                              << "txtMaxFreq"
                              << "-3000" << outside;
    QTest::newRow("min freq above max") << ""
                                        << "txtMinFreq"
                                        << "3001" << outside;
    QTest::newRow("max level") << ""
                               << "txtMaxLev"
                               << "high" << notNumber;
    QTest::newRow("min level") << ""
                               << "txtMinLev"
                               << "low" << notNumber;
    QTest::newRow("min level above max") << ""
                                         << "txtMinLev"
                                         << "30.02" << outside;
    QTest::newRow("negative volts") << "optUnitVolts"
                                    << "txtMaxLev"
                                    << "-1" << outside;
    QTest::newRow("negative millivolts") << "optUnitMv"
                                         << "txtMinLev"
                                         << "-0.5" << outside;
    QTest::newRow("level beyond any float") << "optUnitDbuv"
                                            << "txtMaxLev"
                                            << "1e39" << outside;
    QTest::newRow("settling time") << ""
                                   << "txtSetTime"
                                   << "a while" << notNumber;
  }
  void collectingRefusesABadBox() {
    QFETCH(QString, unit);
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, warning);
    MeterWindow w;
    // Snapshot taken before any edit so the test can show a refused save changes nothing.
    const MeterDef definition = w.meter.MeterGetDefinition();
    if (!unit.isEmpty()) Pick(w.Option(unit.toUtf8().constData()));
    QLineEdit* offending = w.Box(box.toUtf8().constData());
    Type(offending, text);
    // Cancel is queued as the answer to the warning box the refusal raises.
    w.host.QueueAnswer(MsgAnswer::Cancel);
    w.SaveAs("refused.mtr");
    QCOMPARE(w.host.MessageTexts(), std::vector<std::string>{warning.toStdString()});
    // After the warning, focus returns to the offending box with its whole text selected for
    // re-entry.
    QCOMPARE(QApplication::focusWidget(), offending);
    QCOMPARE(offending->selectedText(), text);
    QVERIFY(w.meter.MeterGetDefinition() == definition);
    // No file is written when collection is refused.
    QVERIFY(!std::filesystem::exists(w.dir.File("refused.mtr")));
  }

  void levelChecksComeAfterTheFrequencyChecksAndBeforeTheSettlingTime() {
    MeterWindow w;
    Type(w.Box("txtSetTime"), "x");
    Type(w.Box("txtMinLev"), "x");
    Type(w.Box("txtMaxLev"), "x");
    // Four boxes are spoiled at once; only the first failing check warns on each save, so the
    // messages show the order the checks run in.
    Type(w.Box("txtMinFreq"), "-1");
    w.host.QueueAnswer(MsgAnswer::Cancel);
    w.host.QueueAnswer(MsgAnswer::Cancel);
    w.SaveAs("a.mtr");
    // With the frequency repaired, the second save stops at the maximum level, where focus is
    // left, so maximum is checked before minimum and the settling time.
    Type(w.Box("txtMinFreq"), "0.009");
    w.SaveAs("b.mtr");
    QCOMPARE(w.host.MessageTexts(),
             (std::vector<std::string>{"Number outside valid range, re-enter",
                                       "Value not a number, re-enter"}));
    QCOMPARE(QApplication::focusWidget(), w.Box("txtMaxLev"));
  }

  void testMenuSessionOnTheSimulatedBench() {
    MeterWindow w(ExampleFile("bench/sim-analyser.mtr"));
    w.SetGenerator(150, "-50.0");
    w.Test("mnuTestInit");
    // Init puts the analyser at its bus address into remote.
    QVERIFY(w.bus.Bench().At(sim::SimBench::kAnalyserAddress)->Remote());
    for (const char* item : kTestItems) QVERIFY2(w.Item(item)->isEnabled(), item);

    // Each input is queued before its menu item runs; the prompts and their default texts are
    // recorded by the host.
    w.host.QueueInput("150");
    w.Test("mnuTestSetFreq");
    w.host.QueueInput("120");
    w.Test("mnuTestSetLevel");
    const auto& prompts = w.host.InputRequests();
    QCOMPARE(prompts.at(0).prompt, std::string("Enter Frequency in MHZ"));
    QCOMPARE(prompts.at(0).defaultText, std::string("80"));
    QCOMPARE(prompts.at(1).prompt, std::string("Enter Level in dBuv"));
    QCOMPARE(prompts.at(1).defaultText, std::string("120"));
    QCOMPARE(w.bus.Bench().Analyser().CenterHz(), 150e6);
    // With 120 typed, the analyser's reference level is expected to be 122 dBuV converted to dBm
    // at 50 ohms.
    QVERIFY(std::abs(w.bus.Bench().Analyser().ReferenceLevelDbm() - DbuvToDbm(122, 50.0f)) < 1e-4);

    w.Test("mnuTestTrigger");
    QVERIFY(w.meter.Triggered());
    w.Test("mnuTestRead");
    // Read raises exactly one message, giving the reply converted from dBm to dBuV and formatted
    // with the pattern ##0.0#, plus the raw returned string.
    QCOMPARE(w.host.Messages().size(), std::size_t{1});
    const std::string reply = w.meter.MeterLastReply();
    const double dbuv = DbmToDbuv(vbtext::Val(reply), 50.0f);
    QCOMPARE(w.host.Messages()[0].text, "Result = " + vbtext::Format(dbuv, "##0.0#") +
                                            " dBuv\r\nReturned String = \"" + reply + "\"");
    const double modelled = DbmToDbuv(w.bus.Bench().Signals().meterInputDbm, 50.0f);
    QVERIFY2(modelled < 120, std::to_string(modelled).c_str());  // below the range
    // The read value must agree with the bench model's meter input within 0.2 dB.
    QVERIFY2(std::abs(dbuv - modelled) < 0.2, reply.c_str());

    ExpectParseTest([&] { w.Test("mnuTestParse"); }, "X", reply);

    w.Test("mnuTestShutdown");
    QVERIFY(!w.bus.Bench().At(sim::SimBench::kAnalyserAddress)->Remote());
    // Shutdown takes the analyser out of remote without adding a message, so the count stays at
    // the one from Read.
    QCOMPARE(w.host.Messages().size(), std::size_t{1});
  }

  void setLevelOutsideTheLimitsIsRefusedByTheDriver() {
    MeterWindow w(ExampleFile("bench/sim-analyser.mtr"));
    w.Test("mnuTestInit");
    // Messages from Init are dropped so only the two Set Level results are compared.
    w.host.ClearMessages();
    w.host.QueueInput("150");
    w.Test("mnuTestSetLevel");
    // The letter O in place of zero makes the input fail numeric conversion, reported as a type
    // mismatch rather than a range error.
    w.host.QueueInput("1OO");
    w.Test("mnuTestSetLevel");
    QCOMPARE(w.host.MessageTexts(),
             (std::vector<std::string>{"Level requested exceeds meter's capability. ",
                                       "Error # 13\rType mismatch"}));
  }
};

// Runs every private slot of the test class in turn; the result is zero only when all pass.
int RunfrmMeterTest(int argc, char** argv) {
  frmMeterTest tests;
  return QTest::qExec(&tests, argc, argv);
}

}  // namespace brimtal::test

#include "frmMeterTest.moc"
