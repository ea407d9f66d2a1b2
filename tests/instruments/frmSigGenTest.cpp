// The signal generator window, driven with key and mouse events: the definition in the
// controls, the enable rules, the collecting checks in their order, closing with Retry and
// Cancel, the File menu, and a Test-menu session against the simulated bench.
#include <QCheckBox>
#include <string>
#include <vector>

#include "DefinitionWindowRig.h"
#include "TestPrinters.h"
#include "instruments/SigGen.h"
#include "instruments/frmSigGen.h"

namespace brimtal {
namespace {

using test::Control;
using test::DataFile;
using test::ReadFileBytes;
using Texts = std::vector<std::string>;

// The filter string the window must hand to the file dialog, as description|pattern pairs.
const char* const kFilter = "Signal Generators (*.sg)|*.sg|All Files|*.*";
const char* const kNotNumber = "Value not a number, re-enter";
const char* const kOutOfRange = "Number outside valid range, re-enter";

// The window over the simulated bench, shown and active, with a folder of its own.
struct Rig : test::BenchHost, test::WindowControls<Rig> {
  // gen is declared before window, so it outlives the window built over it.
  SigGen gen{gpib, host};
  std::unique_ptr<frmSigGen> window;

  // The definition is loaded from a copy in the rig's folder, so that saving never touches
  // the original; an empty name loads nothing.
  explicit Rig(const std::string& definition = DataFile("siggen/full.sg")) {
    if (!definition.empty()) {
      test::WriteFileBytes(Copy(), ReadFileBytes(definition));
      // A copy that will not load ends the run instead of testing a wrong definition.
      if (!gen.LoadFile(Copy())) qFatal("definition not loaded");
    }
    // The rig's folder is the window's start directory for the file dialogs.
    window = std::make_unique<frmSigGen>(host, gen, gpib, dir.Path().string());
    test::Show(*window);
  }

  // Always the same file in the rig's folder, so tests can compare it with the original after a
  // Save.
  std::string Copy() const { return dir.File("gen.sg"); }

  void Type(const char* box, const QString& text) { test::Type(Box(box), text); }
  // Alt+menu key opens the menu, the item's mnemonic chooses it.
  bool Choose(Qt::Key menuKey, const char* menuName, Qt::Key itemKey) {
    // Alt with the menu's letter opens the menu through its keyboard mnemonic.
    QTest::keyClick(window.get(), menuKey, Qt::AltModifier);
    auto* menu = Control<QMenu>(*window, menuName);
    // Waits up to two seconds for the menu to appear; false lets callers fail the test through
    // QVERIFY instead of typing into nothing.
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) return false;
    QTest::keyClick(menu, itemKey);
    // The menu closes once the item is triggered, so waiting for that lets the item's handler
    // finish before the test goes on.
    return QTest::qWaitFor([menu] { return !menu->isVisible(); }, 2000);
  }
  // F opens File and T opens Test; the item key is the mnemonic within that menu.
  bool File(Qt::Key item) { return Choose(Qt::Key_F, "mnuFile", item); }
  bool Test(Qt::Key item) { return Choose(Qt::Key_T, "mnuTest", item); }
};

class frmSigGenTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheDefinitionWithItsFileInCaptionAndSaveItem();
  void capabilityBoxesEnableTheirGroups();
  void collectingChecksInOrderAndStopsAtTheFirstWrongBox_data();
  void collectingChecksInOrderAndStopsAtTheFirstWrongBox();
  void collectingTakesEveryControl();
  void closingWithAWrongBoxStaysOpenOnRetryAndDropsTheChangeOnCancel();
  void loadAsksForAFileAndShowsIt();
  void saveAsWritesTheFileAndSaveWithoutAPathAsksForOne();
  void printGoesThroughThePrinterDialog();
  void testMenuSessionDrivesTheSimulatedGenerator();
  void testPromptsEndOnCancelEmptyOrBadAnswers();
  void aFailedInitShutsTheGeneratorDownAndKeepsTheItemsDisabled();
};

// The loaded copy shows in the caption, the Save item, the boxes, the end-of-string option and the
// capability boxes.
void frmSigGenTest::showsTheDefinitionWithItsFileInCaptionAndSaveItem() {
  Rig rig;
  const std::string path = rig.Copy();
  QCOMPARE(rig.window->windowTitle(),
           QString::fromStdString("Signal Generator File: " + path + " (simulated bench)"));
  QCOMPARE(rig.Item("mnuFileSave")->text(), QString::fromStdString("&Save " + path));
  QCOMPARE(rig.Box("txtName")->text(), QString("Test generator 3000"));
  QCOMPARE(rig.Box("txtAddress")->text(), QString("19"));
  QCOMPARE(rig.Box("txtLevelSetSuf")->text(), QString("DBM"));
  QCOMPARE(rig.Box("txtMaxLev")->text(), QString("13.5"));
  QCOMPARE(rig.Box("txtMinLev")->text(), QString("-110"));
  QCOMPARE(rig.Box("txtMinFreq")->text(), QString("0.15"));
  QVERIFY(Control<QRadioButton>(*rig.window, "optEOScrlf")->isChecked());
  QVERIFY(Control<QCheckBox>(*rig.window, "chkAmCapable")->isChecked());
  QVERIFY(!Control<QCheckBox>(*rig.window, "chkPulseCapable")->isChecked());
  // Only Init is offered before the generator is opened.
  QVERIFY(rig.Item("mnuTestInit")->isEnabled());
  for (const char* item :
       {"mnuTestSetFreqLev", "mnuTestEnableAm", "mnuTestEnableFm", "mnuTestEnablePulse",
        "mnuTestDisableMod", "mnuTestRfOn", "mnuTestRfOff", "mnuTestLocal"}) {
    QVERIFY2(!rig.Item(item)->isEnabled(), item);
  }
}

// Each capability box enables its group of command boxes: the group first follows the loaded check
// state, then flips with one click.
void frmSigGenTest::capabilityBoxesEnableTheirGroups() {
  Rig rig;
  const std::vector<std::pair<const char*, Texts>> groups{
      {"chkAmCapable",
       {"txtAmModFreqPre", "txtAmModFreqSuf", "txtAmModDepthPre", "txtAmModDepthSuf",
        "txtAmModOn"}},
      {"chkFmCapable",
       {"txtFmModFreqPre", "txtFmModFreqSuf", "txtFmModDevPre", "txtFmModDevSuf", "txtFmModOn"}},
      {"chkPulseCapable",
       {"txtPulseModFreqPre", "txtPulseModFreqSuf", "txtPulseModWidthPre", "txtPulseModWidthSuf",
        "txtPulseModOn"}},
  };
  for (const auto& [check, boxes] : groups) {
    auto* box = Control<QCheckBox>(*rig.window, check);
    const bool before = box->isChecked();
    for (const std::string& name : boxes) QCOMPARE(rig.Box(name.c_str())->isEnabled(), before);
    // The click lands 6 pixels in from the left at mid height, on the check indicator.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QCOMPARE(box->isChecked(), !before);
    for (const std::string& name : boxes) QCOMPARE(rig.Box(name.c_str())->isEnabled(), !before);
  }
}

void frmSigGenTest::collectingChecksInOrderAndStopsAtTheFirstWrongBox_data() {
  QTest::addColumn<QStringList>("entries");  // box=text pairs typed before saving
  QTest::addColumn<QString>("warnedBox");
  QTest::addColumn<QString>("message");
  // Adds one row: a name, the box=text entries, the box expected to carry focus and the warning
  // text.
  const auto row = [](const char* name, QStringList entries, const char* box, const char* text) {
    QTest::newRow(name) << entries << QString(box) << QString(text);
  };
  row("address text", {"txtAddress=ab"}, "txtAddress", kNotNumber);
  row("address empty", {"txtAddress="}, "txtAddress", kNotNumber);
  row("address 31", {"txtAddress=31"}, "txtAddress", kOutOfRange);
  row("address negative", {"txtAddress=-1"}, "txtAddress", kOutOfRange);
  // A 25-digit address fits no integer, so it is reported as out of range.
  row("address many digits", {"txtAddress=1000000000000000000000019"}, "txtAddress", kOutOfRange);
  row("maximum frequency text", {"txtMaxFreq=1 GHz"}, "txtMaxFreq", kNotNumber);
  row("maximum frequency zero", {"txtMaxFreq=0"}, "txtMaxFreq", kOutOfRange);
  row("minimum frequency zero", {"txtMinFreq=0"}, "txtMinFreq", kOutOfRange);
  // The minimum must lie strictly below the maximum; equality is refused.
  row("minimum equal to maximum", {"txtMinFreq=1000"}, "txtMinFreq", kOutOfRange);
  // The maximum is lowered first; the minimum is then compared against the typed maximum, not the
  // loaded one.
  row("minimum above a lowered maximum", {"txtMaxFreq=100", "txtMinFreq=200"}, "txtMinFreq",
      kOutOfRange);
  row("maximum level text", {"txtMaxLev=high"}, "txtMaxLev", kNotNumber);
  // 1E39 is above the largest single-precision float, the type MaxLevel is stored in.
  row("maximum level beyond 32 bits", {"txtMaxLev=1E39"}, "txtMaxLev", kOutOfRange);
  row("minimum level empty", {"txtMinLev="}, "txtMinLev", kNotNumber);
  // The first wrong box in the order is the one reported.
  row("address before frequency", {"txtMaxFreq=x", "txtAddress=40"}, "txtAddress", kOutOfRange);
  // The level is wrong as well, but the minimum frequency is reported: frequencies are checked
  // before levels.
  row("frequency before level", {"txtMaxLev=x", "txtMinFreq=-5"}, "txtMinFreq", kOutOfRange);
}

void frmSigGenTest::collectingChecksInOrderAndStopsAtTheFirstWrongBox() {
  QFETCH(QStringList, entries);
  QFETCH(QString, warnedBox);
  QFETCH(QString, message);
  Rig rig;
  const SigGenDef before = rig.gen.SigGenGetDefinition();
  // The rename makes any value taken before the failing box show up as a changed definition.
  rig.Type("txtName", "Renamed");
  for (const QString& entry : entries) {
    // An entry such as txtAddress= splits into a box name and an empty text, which types an empty
    // box.
    const QStringList parts = entry.split('=');
    rig.Type(parts[0].toUtf8().constData(), parts[1]);
  }
  rig.host.QueueAnswer(MsgAnswer::Cancel);
  QVERIFY(rig.File(Qt::Key_S));
  QCOMPARE(rig.host.MessageTexts(), Texts{message.toStdString()});
  QCOMPARE(rig.host.Messages()[0].buttons, MsgButtons::RetryCancel);
  QLineEdit* box = rig.Box(warnedBox.toUtf8().constData());
  QCOMPARE(QApplication::focusWidget(), box);
  // The whole text of the warned box is selected, ready to be typed over.
  QCOMPARE(box->selectedText(), box->text());
  QVERIFY(rig.gen.SigGenGetDefinition() == before);  // nothing taken, nothing saved
  // The copy in the rig's folder still equals the original, so Save wrote nothing.
  QCOMPARE(ReadFileBytes(rig.Copy()), ReadFileBytes(DataFile("siggen/full.sg")));
}

void frmSigGenTest::collectingTakesEveryControl() {
  Rig rig;
  rig.Type("txtAddress", "2.5");  // halves go to the even neighbour
  rig.Type("txtName", "Edited");
  rig.Type("txtInit", "*RST");
  // An empty box is collected as an empty command string.
  rig.Type("txtRfOff", "");
  rig.Type("txtMaxLev", "10.25");
  rig.Type("txtMinLev", "-120");
  rig.Type("txtMaxFreq", "2000");
  rig.Type("txtMinFreq", ".009");
  // The pulse group starts disabled because the loaded file leaves pulse capability unchecked.
  rig.Type("txtPulseModOn", "unchanged while disabled");
  auto* cr = Control<QRadioButton>(*rig.window, "optEOScr");
  QTest::mouseClick(cr, Qt::LeftButton, {}, QPoint(6, cr->height() / 2));
  auto* am = Control<QCheckBox>(*rig.window, "chkAmCapable");
  // AM capability starts checked, so this click clears it and AmCapable becomes 0.
  QTest::mouseClick(am, Qt::LeftButton, {}, QPoint(6, am->height() / 2));
  // CollectDefinition is called directly; it returns true when every box passes and then stores
  // the definition in gen.
  QVERIFY(rig.window->CollectDefinition());
  const SigGenDef d = rig.gen.SigGenGetDefinition();
  QCOMPARE(d.Address, std::int16_t{2});
  QCOMPARE(d.Name, std::string("Edited"));
  QCOMPARE(d.InitString, std::string("*RST"));
  QCOMPARE(d.RfOff, std::string());
  QCOMPARE(d.MaxLevel, 10.25F);
  QCOMPARE(d.MinLevel, -120.0F);
  QCOMPARE(d.MaxFreq, 2000.0);
  QCOMPARE(d.MinFreq, 0.009);
  // The carriage-return option is stored as Eos 1 and gives gen a terminator of a single CR.
  QCOMPARE(d.Eos, 1);
  QCOMPARE(rig.gen.Terminator(), std::string("\r"));
  QCOMPARE(d.AmCapable, std::int16_t{0});
  QCOMPARE(d.PulseModOn, std::string("PULM:STAT ON"));  // a disabled box takes no typing
  QVERIFY(rig.host.Messages().empty());
}

void frmSigGenTest::closingWithAWrongBoxStaysOpenOnRetryAndDropsTheChangeOnCancel() {
  Rig rig;
  rig.Type("txtName", "Changed");
  rig.Type("txtMinLev", "low");
  rig.host.QueueAnswer(MsgAnswer::Retry);
  // Escape closes the window, which collects first; the bad minimum level raises the warning and
  // Retry keeps the window open.
  QTest::keyClick(rig.window.get(), Qt::Key_Escape);
  QVERIFY(rig.window->isVisible());
  QCOMPARE(rig.host.MessageTexts(), Texts{kNotNumber});
  // The name typed before the bad box was not taken either.
  QCOMPARE(rig.gen.SigGenName(), std::string("Test generator 3000"));

  rig.host.QueueAnswer(MsgAnswer::Cancel);
  // Exit with Cancel closes the window and still takes nothing.
  QVERIFY(rig.File(Qt::Key_X));
  QVERIFY(!rig.window->isVisible());
  QCOMPARE(rig.gen.SigGenName(), std::string("Test generator 3000"));

  // Closing with every box right keeps the edit.
  rig.window->show();
  QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
  rig.Type("txtName", "Kept");
  // No warning this time, so close succeeds and the new name is kept.
  QVERIFY(rig.window->close());
  QCOMPARE(rig.gen.SigGenName(), std::string("Kept"));
  // Two messages in all, one from each earlier attempt.
  QCOMPARE(rig.host.Messages().size(), std::size_t{2});
}

// Load with an empty answer is a cancel; a real file loads and names itself in the boxes, the Save
// item and gen; broken files are reported and leave all of that unchanged.
void frmSigGenTest::loadAsksForAFileAndShowsIt() {
  Rig rig("");
  QCOMPARE(rig.window->windowTitle(), QString("Signal Generator File:  (simulated bench)"));
  rig.host.QueueFile("");
  QVERIFY(!rig.window->Load());  // cancelled

  const std::string path = test::ExampleFile("bench/sim-siggen.sg");
  rig.host.QueueFile(path);
  QVERIFY(rig.File(Qt::Key_L));
  // The first request came from the cancelled Load, so the menu's request is the second.
  QCOMPARE(rig.host.FileRequests().size(), std::size_t{2});
  const FileDialogRequest& request = rig.host.FileRequests()[1];
  QVERIFY(!request.save);
  QCOMPARE(request.title, std::string("Select signal generator definition file"));
  QCOMPARE(request.filter, std::string(kFilter));
  QCOMPARE(request.filterIndex, 1);
  QCOMPARE(request.startDir, rig.dir.Path().string());
  QCOMPARE(rig.Box("txtName")->text(), QString("Brimtal SimGen 3000 (simulated bench)"));
  QCOMPARE(rig.Box("txtMinFreq")->text(), QString("0.009"));
  QCOMPARE(rig.Item("mnuFileSave")->text(), QString::fromStdString("&Save " + path));
  QCOMPARE(rig.gen.SigGenFileName(), path);

  // A file that cannot be read is told, and the window keeps the definition in force: a
  // half-written file could carry any maximum level.
  for (const char* file : {"siggen/five-lines.sg", "siggen/garbage.sg"}) {
    const std::string broken = test::DataFile(file);
    // Messages are cleared so each broken file is checked for exactly one message of its own.
    rig.host.ClearMessages();
    rig.host.QueueFile(broken);
    QVERIFY(!rig.window->Load());
    QCOMPARE(rig.host.MessageTexts().size(), std::size_t{1});
    // The message ends with the routine name and the file's path, each after a CR.
    QVERIFY(rig.host.MessageTexts()[0].ends_with("\rSigGen.LoadFile\r" + broken));
    QCOMPARE(rig.Box("txtName")->text(), QString("Brimtal SimGen 3000 (simulated bench)"));
    QCOMPARE(rig.Box("txtMinFreq")->text(), QString("0.009"));
    QCOMPARE(rig.window->windowTitle(),
             QString::fromStdString("Signal Generator File: " + path + " (simulated bench)"));
    QCOMPARE(rig.Item("mnuFileSave")->text(), QString::fromStdString("&Save " + path));
    QCOMPARE(rig.gen.SigGenFileName(), path);
  }
}

// Save without a file acts as Save As; Save As proposes the current file's name and writes the
// same bytes back; Save with a file writes there without a dialog.
void frmSigGenTest::saveAsWritesTheFileAndSaveWithoutAPathAsksForOne() {
  Rig rig("");
  // The ampersand must reach the file as typed.
  rig.Type("txtName", "New & improved");
  rig.Type("txtMaxFreq", "1000");
  rig.Type("txtMinFreq", "1");
  const std::string first = rig.dir.File("first.sg");
  rig.host.QueueFile(first);
  QVERIFY(rig.File(Qt::Key_S));  // no file yet: Save behaves as Save As
  QCOMPARE(rig.host.FileRequests().back().title, std::string("Select signal generator filename"));
  QVERIFY(rig.host.FileRequests().back().save);
  // The save dialog asks for an overwrite confirmation.
  QVERIFY(rig.host.FileRequests().back().confirmOverwrite);
  QCOMPARE(rig.gen.SigGenFileName(), first);
  QCOMPARE(rig.Item("mnuFileSave")->text(), QString::fromStdString("&Save " + first));
  // The file starts with the typed name on its own CRLF line.
  QVERIFY(ReadFileBytes(first).rfind("New & improved\r\n 0 \r\n", 0) == 0);

  // Save As the example definition loaded elsewhere writes the same bytes.
  QVERIFY(rig.gen.LoadFile(DataFile("siggen/full.sg")));
  rig.window->ShowDefinition();
  const std::string second = rig.dir.File("second.sg");
  rig.host.QueueFile(second);
  QVERIFY(rig.File(Qt::Key_A));
  // The dialog proposes the current file's base name.
  QCOMPARE(rig.host.FileRequests().back().proposedName, std::string("full.sg"));
  // Loading and saving again gives a byte-identical file.
  QCOMPARE(ReadFileBytes(second), ReadFileBytes(DataFile("siggen/full.sg")));

  // Save goes to the current file without asking.
  rig.Type("txtRfOn", "OUTP:STAT ON");
  // The request count is noted so the test can prove Save opened no dialog.
  const auto requests = rig.host.FileRequests().size();
  QVERIFY(rig.File(Qt::Key_S));
  QCOMPARE(rig.host.FileRequests().size(), requests);
  // The edited RF-on command is on its own CRLF line in the current file.
  QVERIFY(ReadFileBytes(second).find("\r\nOUTP:STAT ON\r\n") != std::string::npos);
  QVERIFY(rig.host.Messages().empty());
}

void frmSigGenTest::printGoesThroughThePrinterDialog() {
  Rig rig;
  // A null printer stands for a cancelled printer dialog; the menu still closes normally.
  rig.host.QueuePrinter(nullptr);
  QVERIFY(rig.File(Qt::Key_P));  // cancelled: nothing printed

  RecordingPrinter paper(100 * kTwipsPerInch);
  rig.host.QueuePrinter(std::make_unique<test::PrinterInto>(paper));
  rig.Type("txtName", "Printed name");
  QVERIFY(rig.File(Qt::Key_P));
  QVERIFY(paper.Ended());
  // The seventh line of the first page holds the collected name.
  QCOMPARE(paper.Pages()[0][6], std::string("Instrument Name: Printed name"));
  // Both queued printers were consumed, one by each Print.
  QVERIFY(rig.host.AllAnswersUsed());
}

// Drives each Test item through its mnemonic and checks the simulated generator after each, then
// checks every prompt text and default in order.
void frmSigGenTest::testMenuSessionDrivesTheSimulatedGenerator() {
  Rig rig(test::ExampleFile("bench/sim-siggen.sg"));
  sim::SimSigGen& generator = rig.bus.Bench().SigGen();
  // Init asks for a frequency and a level; these two answers feed it.
  for (const char* answer : {"80", "-55"}) rig.host.QueueInput(std::string(answer));
  QVERIFY(rig.Test(Qt::Key_I));
  QVERIFY(generator.Remote());
  QVERIFY(rig.Item("mnuTestRfOn")->isEnabled());

  for (const char* answer : {"150", "-10"}) rig.host.QueueInput(std::string(answer));
  // C sets frequency and level from the next two answers.
  QVERIFY(rig.Test(Qt::Key_C));
  QVERIFY(!generator.RfOn());  // recorded until RF goes on
  QVERIFY(rig.Test(Qt::Key_O));
  QVERIFY(generator.RfOn());
  // 150 MHz arrives at the generator as 150e6 Hz.
  QCOMPARE(generator.FreqHz(), 150e6);
  QCOMPARE(generator.LevelDbm(), -10.0);

  for (const char* answer : {"1", "30"}) rig.host.QueueInput(std::string(answer));
  // AM asks for modulation frequency and depth; depth 30 reaches the generator as 30 percent.
  QVERIFY(rig.Test(Qt::Key_A));
  QVERIFY(generator.AmOn());
  QCOMPARE(generator.AmDepthPct(), 30.0);
  for (const char* answer : {"1", "10"}) rig.host.QueueInput(std::string(answer));
  QVERIFY(rig.Test(Qt::Key_F));
  // Enabling FM switches AM off.
  QVERIFY(!generator.AmOn());
  for (const char* answer : {"1", "0.01"}) rig.host.QueueInput(std::string(answer));
  QVERIFY(rig.Test(Qt::Key_P));
  // D disables modulation, R turns RF off and L returns the generator to local, after which the
  // items are disabled again.
  QVERIFY(rig.Test(Qt::Key_D));
  QVERIFY(rig.Test(Qt::Key_R));
  QVERIFY(!generator.RfOn());
  QVERIFY(rig.Test(Qt::Key_L));
  QVERIFY(!generator.Remote());
  QVERIFY(!rig.Item("mnuTestRfOn")->isEnabled());

  std::vector<std::pair<std::string, std::string>> prompts;
  for (const auto& request : rig.host.InputRequests()) {
    // Every input request comes without a title.
    QCOMPARE(request.title, std::string());
    prompts.emplace_back(request.prompt, request.defaultText);
  }
  const std::vector<std::pair<std::string, std::string>> expected{
      {"Enter Frequency in MHZ", "80"},           {"Enter Level in DBM", "-55"},
      {"Enter Frequency in MHZ", "80"},           {"Enter Level in DBM", "-55"},
      {"Enter Modulation Frequency in KHZ", "1"}, {"Enter Modulation Depth in PCT", "80"},
      {"Enter Modulation Frequency in KHZ", "1"}, {"Enter Modulation Deviation in KHZ", "10"},
      {"Enter Pulse Frequency in KHZ", "1"},      {"Enter Pulse Width in MS", "0.01"},
  };
  QVERIFY(prompts == expected);
  QVERIFY(rig.host.Messages().empty());
}

// Init ends on a cancelled, empty or bad answer without opening the generator; a wrong box ends it
// before any prompt.
void frmSigGenTest::testPromptsEndOnCancelEmptyOrBadAnswers() {
  Rig rig;
  // Cancel at the first prompt ends Init after one request.
  rig.host.QueueInput(std::nullopt);
  QVERIFY(rig.Test(Qt::Key_I));
  rig.host.QueueInput(std::string("80"));
  rig.host.QueueInput(std::string());
  QVERIFY(rig.Test(Qt::Key_I));
  // A unit after the number gives a type mismatch at the first prompt.
  rig.host.QueueInput(std::string("80 MHz"));
  QVERIFY(rig.Test(Qt::Key_I));
  rig.host.QueueInput(std::string("80"));
  // 1E300 overflows the level and gives an overflow error.
  rig.host.QueueInput(std::string("1E300"));
  QVERIFY(rig.Test(Qt::Key_I));
  QCOMPARE(rig.host.MessageTexts(), (Texts{"Error # 13\rType mismatch", "Error # 6\rOverflow"}));
  // Six requests: 1 for the cancel, 2 for the empty level, 1 for the bad frequency, 2 for the
  // overflow.
  QCOMPARE(rig.host.InputRequests().size(), std::size_t{6});
  QVERIFY(!rig.bus.Bench().SigGen().Remote());
  QVERIFY(!rig.gpib.IfcSent());
  QVERIFY(!rig.Item("mnuTestRfOn")->isEnabled());

  // A wrong box stops the command before any prompt.
  rig.host.ClearMessages();
  // 99 is above the highest accepted address of 30.
  rig.Type("txtAddress", "99");
  rig.host.QueueAnswer(MsgAnswer::Cancel);
  QVERIFY(rig.Test(Qt::Key_I));
  QCOMPARE(rig.host.MessageTexts(), Texts{kOutOfRange});
  // No new prompt was shown because collecting failed first.
  QCOMPARE(rig.host.InputRequests().size(), std::size_t{6});
}

void frmSigGenTest::aFailedInitShutsTheGeneratorDownAndKeepsTheItemsDisabled() {
  Rig rig(test::ExampleFile("bench/sim-siggen.sg"));
  rig.bus.SetAbsent(19);
  for (const char* answer : {"80", "-55"}) rig.host.QueueInput(std::string(answer));
  QVERIFY(rig.Test(Qt::Key_I));
  QVERIFY(!rig.Item("mnuTestRfOn")->isEnabled());
  const Texts messages = rig.host.MessageTexts();
  QVERIFY(!messages.empty());
  // The first message reports that the generator could not be found.
  QVERIFY(messages.front().rfind("Error finding SigGen\r\n", 0) == 0);
  // The shutdown that follows tried to switch RF off and return the generator to local.
  QVERIFY(messages.size() >= 2);
  QVERIFY(messages[1].rfind("Error setting SigGen RF off. ", 0) == 0);
  // The host is no longer busy after the failed Init.
  QVERIFY(!rig.host.Busy());
}

}  // namespace
}  // namespace brimtal

// QTEST_MAIN supplies main, which creates the application and runs every slot of this suite.
QTEST_MAIN(brimtal::frmSigGenTest)
#include "frmSigGenTest.moc"
