// The shared part of the power meter and meter definition windows.
#include "instruments/ui/DefinitionWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <cmath>
#include <memory>
#include <optional>

#include "instruments/Gpib.h"
#include "instruments/MeasuringInstrument.h"
#include "instruments/script/frmParseTest.h"
#include "shell/BmGlobals.h"
#include "shell/Host.h"
#include "shell/Printer.h"
#include "shell/QtHost.h"
#include "shell/ui/HelpViewer.h"

namespace brimtal {

namespace {
// Held as a double because it is the upper bound handed to BoxChecks::Number, which checks in
// doubles.
constexpr double kMaxAddress = 30;
}

// Only references to host, bus, engine and driver are kept, so all four must outlive the window;
// checks_ reports its warnings through the same host.
DefinitionWindow::DefinitionWindow(Host& host, Gpib& gpib, ScriptEngine& engine,
                                   DefinedInstrument& driver, std::string startDir,
                                   DefinitionFileKind kind, QWidget* parent)
    : QMainWindow(parent),
      host_(host),
      gpib_(gpib),
      checks_(host),
      engine_(engine),
      driver_(driver),
      startDir_(std::move(startDir)),
      kind_(std::move(kind)) {}

// saveItem_ is stored before anything else because UpdateCaption, called at the end, hands it to
// ShowFileInCaption. Exit bypasses the command gate and goes to close(), so closeEvent itself
// refuses while a command runs; Help is not gated at all.
void DefinitionWindow::ConnectFileMenu(const FileMenu& menu) {
  saveItem_ = menu.save;
  ConnectCommand(menu.load, [this] { Load(); });
  ConnectCommand(menu.save, [this] { Save(); });
  ConnectCommand(menu.saveAs, [this] { SaveAs(); });
  ConnectCommand(menu.print, [this] { Print(); });
  connect(menu.exit, &QAction::triggered, this, &QWidget::close);
  connect(menu.help, &QAction::triggered, this,
          [this] { ShowHelpKey(Manual::Brimtal, ToQt(kind_.helpKey), this); });
  UpdateCaption();
}

void DefinitionWindow::ConnectTestMenu(const TestMenu& menu, InstrumentTests tests,
                                       QLineEdit* freqSuffix,
                                       const std::vector<QAction*>& ownItems) {
  // These items stay disabled until an Init succeeds. The enable lambda copies the list, so it
  // outlives this function in every command that captures it.
  std::vector<QAction*> afterInit{menu.setFreq, menu.trigger, menu.read, menu.shutdown, menu.parse};
  afterInit.insert(afterInit.end(), ownItems.begin(), ownItems.end());
  auto enable = [afterInit](bool enabled) {
    for (QAction* item : afterInit) item->setEnabled(enabled);
  };
  enable(false);
  // The tests are moved once into a shared object, so every item's lambda calls the same
  // functions.
  auto t = std::make_shared<const InstrumentTests>(std::move(tests));
  ConnectCommand(menu.init, [this, t, enable] {
    if (!Collect()) return;
    // The busy pointer lasts until the lambda returns, covering the interface clear and the whole
    // of init.
    const BusyPointer busy(host_);
    gpib_.GpibSendIfc();
    // A failed Init calls shutdown but leaves the items as they were, so after an earlier success
    // they stay enabled.
    if (t->init()) {
      enable(true);
    } else {
      t->shutdown();
    }
  });
  ConnectCommand(menu.setFreq, [this, t, freqSuffix] {
    if (!Collect()) return;
    // With the suffix box reading "MHz" the prompt is "Enter Frequency in MHz" with 80 offered. A
    // cancelled or non-numeric answer gives no value, and nothing is sent.
    const auto freq = AskNumber(host_, "Enter Frequency in " + BoxText(freqSuffix), "80");
    if (freq) t->setFreq(*freq);
  });
  ConnectCommand(menu.trigger, [this, t] {
    if (Collect()) t->trigger();
  });
  ConnectCommand(menu.read, [this, t] {
    if (!Collect()) return;
    const double reading = t->read();
    host_.MsgBox(ReadingResultText(reading, t->readingUnit, t->lastReply()));
  });
  ConnectCommand(menu.shutdown, [this, t] {
    if (Collect()) t->shutdown();
  });
  // Parse skips Collect. It shows the parse command and the last reply the driver holds, in a
  // modal dialog.
  ConnectCommand(menu.parse, [this, t] {
    frmParseTest dialog(engine_, host_, this);
    dialog.SetParseExpression(t->parseCmd());
    dialog.SetReturnString(t->lastReply());
    dialog.exec();
  });
}

// The command is moved into the slot; gate_.Run refuses it while another command is running.
void DefinitionWindow::ConnectCommand(QAction* item, std::function<void()> command) {
  connect(item, &QAction::triggered, this,
          [this, command = std::move(command)] { gate_.Run(command); });
}

void DefinitionWindow::UpdateCaption() {
  ShowFileInCaption(*this, saveItem_, kind_.caption, driver_.DefinitionFileName(), gpib_);
}

// A cancelled pick returns before the boxes or caption change. The definition is shown even when
// LoadFile fails.
bool DefinitionWindow::Load() {
  const std::string path = PickDefinitionFile(host_, kind_, startDir_);
  if (path.empty()) return false;
  const bool loaded = driver_.LoadFile(path);
  // A file that failed part way is shown as far as it was read, under its name.
  ShowDefinition();
  UpdateCaption();
  return loaded;
}

// The dialog proposes the current file's name. Collect runs only after a path was chosen, and the
// caption changes only when the save succeeds.
void DefinitionWindow::SaveAs() {
  const std::string path = PickFile(host_, true, kind_.filter, kind_.saveTitle, kind_.pattern,
                                    startDir_, FileNameOfPath(driver_.DefinitionFileName()));
  if (path.empty() || !Collect()) return;
  if (driver_.SaveFile(path)) UpdateCaption();
}

void DefinitionWindow::Save() {
  if (driver_.DefinitionFileName().empty()) {
    SaveAs();
    return;
  }
  // The name is unchanged, so the caption is not updated here.
  if (Collect()) driver_.SaveFile(driver_.DefinitionFileName());
}

// The definition is collected before the printer dialog, so what is printed matches the boxes.
void DefinitionWindow::Print() {
  if (!Collect()) return;
  const std::unique_ptr<Printer> printer =
      host_.PrinterDialog({"Printer", driver_.DefinitionFileName()});
  if (printer) driver_.PrintSetup(*printer);
}

void DefinitionWindow::closeEvent(QCloseEvent* event) {
  // Closing is refused while a command runs, or when a check fails and the operator chose Retry.
  // Cancel or an unshown warning lets the window close, and the driver keeps its last collected
  // definition.
  if (gate_.Busy() || (!Collect() && checks_.Answer() == kWarnRetry)) {
    event->ignore();
    return;
  }
  event->accept();
  if (callingForm_ != nullptr) callingForm_->show();
  emit Closed();
}

// Checks the range 0 to 30 first, then whole numbers: 12.5 passes the range but is rejected, and
// 12 is stored as 12.
bool DefinitionWindow::CheckAddress(QLineEdit* box, std::int16_t& address) {
  double number = 0;
  if (!checks_.Number(box, 0, kMaxAddress, number)) return false;
  if (number != std::floor(number)) return checks_.Reject(box);
  address = static_cast<std::int16_t>(number);
  return true;
}

bool DefinitionWindow::CheckFrequencies(QLineEdit* maxBox, QLineEdit* minBox, double& maxFreq,
                                        double& minFreq) {
  // The || stops at the first failing box, so the minimum is not checked when the maximum fails.
  if (!checks_.Number(maxBox, 0, BoxChecks::kDoubleMax, maxFreq) ||
      !checks_.Number(minBox, 0, BoxChecks::kDoubleMax, minFreq)) {
    return false;
  }
  // Equal limits pass. With maximum 1000 and minimum 2000 the minimum box is rejected, and
  // Reject's result becomes the answer.
  return minFreq <= maxFreq || checks_.Reject(minBox);
}

}  // namespace brimtal
