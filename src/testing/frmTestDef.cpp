// The test definition window.
#include "testing/frmTestDef.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QTabWidget>

#include "equipment/ReadFreq.h"
#include "equipment/frmBuildList.h"
#include "equipment/frmEquipment.h"
#include "instruments/script/ParseReply.h"
#include "shell/BmGlobals.h"
#include "shell/Brimtal.h"
#include "shell/Printer.h"
#include "shell/QtHost.h"
#include "shell/Startup.h"
#include "shell/TopMenu.h"
#include "shell/VbText.h"
#include "shell/frmAbout.h"
#include "shell/ui/HelpViewer.h"
#include "shell/ui/UiGlobals.h"
#include "ui_frmTestDef.h"

namespace brimtal {

namespace {

// Caption prefix for the window title. The constructor adds one more blank before the path, while
// Load and SaveAs put the path right after the prefix.
constexpr const char* kFileCaption = "Test Definition File: ";
constexpr const char* kTestFilter = "Definitions (*.tst)|*.tst";
// Shown by Start when no run opener was supplied, instead of hiding this window.
constexpr const char* kNoTestRun = "The test run is not available in this version of Brimtal.";

// The help keyword of each tab.
constexpr const char* kTabHelp[] = {"frequencies:test definition", "modulation:test definition",
                                    "calibration file:test definition",
                                    "test level:test definition"};

// Selects the button of the code; a code without a button clears them all.
void SelectOption(std::initializer_list<QRadioButton*> buttons, std::int32_t code) {
  // A code is known only when it is a position in the list. For example, with three buttons, codes
  // 0 to 2 are known, and 3 or kNoOptionChosen is not.
  const bool known = code >= 0 && code < static_cast<std::int32_t>(buttons.size());
  std::int32_t index = 0;
  for (QRadioButton* button : buttons) {
    // Exclusive buttons cannot all be cleared one by one.
    button->setAutoExclusive(known);
    // The button checks only when its position equals the code. For a known code, the exclusive
    // group unchecks the others as the matching one is checked.
    button->setChecked(index++ == code);
    // Exclusivity is restored after each button so that the operator's clicks stay exclusive.
    button->setAutoExclusive(true);
  }
}

// The code of the chosen button, counting from 0, or kNoOptionChosen.
std::int32_t ChosenOption(std::initializer_list<const QRadioButton*> buttons) {
  // Returns the position of the first checked button. After SelectOption with an unknown code,
  // none is checked and kNoOptionChosen results.
  std::int32_t index = 0;
  for (const QRadioButton* button : buttons) {
    if (button->isChecked()) return index;
    ++index;
  }
  return kNoOptionChosen;
}

// Raw box text, unparsed. Validation happens later in brimtal::CollectTestDefinition.
std::string Text(const QLineEdit* box) {
  return FromQt(box->text());
}

void SetNumber(QLineEdit* box, double value) {
  box->setText(ToQt(vbtext::GeneralText(value)));
}

// A separate float overload, so float fields reach vbtext::GeneralText as float rather than
// through the double overload above.
void SetNumber(QLineEdit* box, float value) {
  box->setText(ToQt(vbtext::GeneralText(value)));
}

}  // namespace

frmTestDef::frmTestDef(Brimtal& context, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::frmTestDef>()), context_(context) {
  ui_->setupUi(this);
  // Both path labels are filtered so that eventFilter refits their paths whenever they are
  // resized.
  ui_->lblCalFileName->installEventFilter(this);
  ui_->lblListFile->installEventFilter(this);
  // Signals are connected before the definition is shown, so the toggled handlers run as
  // ShowTestDefinition sets the options.
  ConnectMenus();
  ConnectControls();
  ShowTestDefinition();
  // calInfo_ is the window's own copy of the calibration record. ShowCalInfo, CollectEntries and
  // Print read it.
  calInfo_ = context_.calInfo.Record();
  ShowCalInfo();
  // One more blank before the path on opening.
  std::string caption = kFileCaption;
  caption += ' ';
  caption += context_.testSetup.TestFileName();
  SetCaption(caption);
  ui_->tabSetup->setCurrentIndex(kTabCalibrationFile);
  // A read-only test file disables the leveling frames and the calibration file button. An
  // editable one enables them.
  SetLevelingLock(!context_.testSetup.TestFileIsReadOnly());
}

frmTestDef::~frmTestDef() = default;

frmTestDef* frmTestDef::OpenFrom(Brimtal& context, QWidget& callingForm, RunOpener runOpener) {
  // The calling form becomes the parent. WA_DeleteOnClose deletes the window after closeEvent, so
  // the returned pointer is valid only until the window closes.
  auto* window = new frmTestDef(context, &callingForm);
  window->setAttribute(Qt::WA_DeleteOnClose);
  // Remembered so that closeEvent shows the calling form again.
  window->SetCallingForm(&callingForm);
  // An empty opener makes Start report kNoTestRun.
  window->SetRunOpener(std::move(runOpener));
  window->show();
  return window;
}

void frmTestDef::ConnectMenus() {
  Ui::frmTestDef& ui = *ui_;
  connect(ui.mnuFileLoad, &QAction::triggered, this, &frmTestDef::Load);
  // Saving always asks for the file name.
  connect(ui.mnuFileSave, &QAction::triggered, this, &frmTestDef::SaveAs);
  connect(ui.mnuFileSaveAs, &QAction::triggered, this, &frmTestDef::SaveAs);
  connect(ui.mnuFilePrint, &QAction::triggered, this, &frmTestDef::Print);
  // Exit goes through close(), so closeEvent runs and the calling form is shown again.
  connect(ui.mnuFileExit, &QAction::triggered, this, &QWidget::close);
  connect(ui.mnuHelpTestDef, &QAction::triggered, this, &frmTestDef::ShowHelpOnTab);
  connect(ui.mnuHelpContents, &QAction::triggered, this,
          [this] { ShowHelpTab(Manual::Brimtal, this); });
  connect(ui.mnuHelpIndex, &QAction::triggered, this,
          [this] { ShowHelpSearch(Manual::Brimtal, this); });
  connect(ui.mnuHelpAbout, &QAction::triggered, this, &frmTestDef::ShowAbout);
}

void frmTestDef::ConnectControls() {
  Ui::frmTestDef& ui = *ui_;
  connect(ui.cmdLoad, &QPushButton::clicked, this, &frmTestDef::Load);
  connect(ui.cmdSave, &QPushButton::clicked, this, &frmTestDef::SaveAs);
  connect(ui.cmdExit, &QPushButton::clicked, this, &QWidget::close);
  connect(ui.cmdStart, &QPushButton::clicked, this, &frmTestDef::Start);
  connect(ui.cmdCalFile, &QPushButton::clicked, this, &frmTestDef::BrowseCalFile);
  connect(ui.cmdListFile, &QPushButton::clicked, this, &frmTestDef::BrowseListFile);
  connect(ui.cmdCreateList, &QPushButton::clicked, this, &frmTestDef::CreateList);

  // Each option emits toggled on both check and uncheck, so one change of option runs
  // SetStepControls twice. Each run reads both options afresh.
  for (QRadioButton* option : {ui.optLinStep, ui.optLogStep}) {
    connect(option, &QRadioButton::toggled, this, &frmTestDef::SetStepControls);
  }
  for (QRadioButton* option : {ui.optNoMod, ui.optAMMod, ui.optFMMod, ui.optPulseMod}) {
    connect(option, &QRadioButton::toggled, this, &frmTestDef::SetModulationControls);
  }
  // Constant peak levels the unmodulated carrier, so modulation must be off while ramping.
  connect(ui.chkConstPeak, &QCheckBox::toggled, this, [this](bool ticked) {
    // Constant peak requires modulation off between frequencies. Ticking it ticks that box, which
    // in turn runs SetModulationControls through the handler below.
    if (ticked) ui_->chkModOffBetweenFreqs->setChecked(true);
  });
  connect(ui.chkModOffBetweenFreqs, &QCheckBox::toggled, this, [this](bool ticked) {
    // Keeps the rule from the other side: with modulation left on between frequencies, constant
    // peak cannot stay ticked.
    if (!ticked) ui_->chkConstPeak->setChecked(false);
    // chkUseAMdepth's enabled state depends on this box, so the modulation rules are reapplied.
    SetModulationControls();
  });
  connect(ui.chkMonitorProbe, &QCheckBox::toggled, this, &frmTestDef::ApplyMonitorProbeRule);
  connect(ui.chkLimitCurrent, &QCheckBox::toggled, this, &frmTestDef::ApplyLimitCurrentRule);
}

void frmTestDef::SetCaption(const std::string& caption) {
  // SimulatedSuffix is appended to every caption set through here.
  setWindowTitle(ToQt(caption + context_.SimulatedSuffix()));
}

void frmTestDef::ShowTestDefinition() {
  Ui::frmTestDef& ui = *ui_;
  // The form is filled from the definition record held in context_.testSetup, not from calInfo_.
  const TestDefinition& d = context_.testSetup.Record();
  // In field order: the click rules run as the values are set.
  FitPathToLabel(d.CalInfoFile, ui.lblCalFileName);
  SetNumber(ui.txtStartFreq, d.StartFreq);
  SetNumber(ui.txtStopFreq, d.StopFreq);
  ui.chkFreqSweep->setChecked(d.SweepOn);
  // A stored SweepType with no matching button leaves both step options cleared.
  SelectOption({ui.optLinStep, ui.optLogStep}, d.SweepType);
  SetNumber(ui.txtLinearStep, d.LinStepMHz);
  SetNumber(ui.txtLogStep, d.LogStepPct);
  SetNumber(ui.txtSweepDwell, d.SweepDwell);
  ui.chkFreqList->setChecked(d.DiscretesOn);
  FitPathToLabel(d.DiscreteListFile, ui.lblListFile);
  SetNumber(ui.txtDiscreteDwell, d.DiscreteDwell);
  SelectOption({ui.optNoMod, ui.optAMMod, ui.optFMMod, ui.optPulseMod}, d.ModType);
  SetNumber(ui.txtAmDepth, d.AmDepth);
  SetNumber(ui.txtAmModFreq, d.AmModFreq);
  SetNumber(ui.txtFmDev, d.FmDeviation);
  SetNumber(ui.txtFmModFreq, d.FmModFreq);
  SetNumber(ui.txtPulseWidth, d.PulseWidth);
  SetNumber(ui.txtPulsePeriod, d.PulsePeriod);
  ui.chkConstPeak->setChecked(d.ConstantPeak);
  (d.LevelingMode == kLevelingClosedLoop ? ui.optRealTimeLevel : ui.optSubstitution)
      ->setChecked(true);
  SetNumber(ui.txtInitLevOffset, d.InitLevelOffset);
  SetNumber(ui.txtLevelInc, d.MaxLevelInc);
  SetNumber(ui.txtInterDwell, d.InterDwell);
  // CalDataUsed selects the signal generator, forward power or net power option by position 0, 1
  // or 2.
  SelectOption({ui.optSigGenLevel, ui.optUseFwdPwr, ui.optNetPwrLev}, d.CalDataUsed);
  ui.chkExtrapolate->setChecked(d.AdjustLevels);
  SetNumber(ui.txtExtrapolateTo, d.AdjustLevelsDb);
  ui.chkMonitorProbe->setChecked(d.UseMonitorProbe);
  ui.chkLimitCurrent->setChecked(d.LimitCurrent);
  SetNumber(ui.txtLimitMargin, d.LimitMargin);
  SetNumber(ui.txtEUTCircuitImpedance, d.CircuitImpedance);
  ui.chkModOffBetweenFreqs->setChecked(d.ModOffBetweenFreqs);
  ui.chkUseAMdepth->setChecked(d.UseAmDepthForModOff);
  // toggled is emitted only on a change of state. These calls settle the enabled states even where
  // no value changed during loading.
  SetStepControls();
  SetModulationControls();
  ApplyMonitorProbeRule();
}

TestDefEntries frmTestDef::CollectEntries() const {
  const Ui::frmTestDef& ui = *ui_;
  TestDefEntries e;
  // The calibration's frequency range goes along so that the check can hold the start and stop
  // frequencies within it.
  e.calFreqRange = calInfo_.FreqRangeText;
  e.calInfoFile = FromQt(LabelTag(ui.lblCalFileName));
  e.startFreq = Text(ui.txtStartFreq);
  e.stopFreq = Text(ui.txtStopFreq);
  e.freqSweep = ui.chkFreqSweep->isChecked();
  // The step type travels as one flag, true only for the linear option.
  e.linStep = ui.optLinStep->isChecked();
  e.linearStep = Text(ui.txtLinearStep);
  e.logStep = Text(ui.txtLogStep);
  e.sweepDwell = Text(ui.txtSweepDwell);
  e.freqList = ui.chkFreqList->isChecked();
  e.listFile = FromQt(LabelTag(ui.lblListFile));
  e.discreteDwell = Text(ui.txtDiscreteDwell);
  // May be kNoOptionChosen when no modulation option is checked.
  e.modType = ChosenOption({ui.optNoMod, ui.optAMMod, ui.optFMMod, ui.optPulseMod});
  e.amDepth = Text(ui.txtAmDepth);
  e.amModFreq = Text(ui.txtAmModFreq);
  e.fmDev = Text(ui.txtFmDev);
  e.fmModFreq = Text(ui.txtFmModFreq);
  e.pulsePeriod = Text(ui.txtPulsePeriod);
  e.pulseWidth = Text(ui.txtPulseWidth);
  e.constPeak = ui.chkConstPeak->isChecked();
  e.modOffBetweenFreqs = ui.chkModOffBetweenFreqs->isChecked();
  e.useAmDepth = ui.chkUseAMdepth->isChecked();
  e.realTimeLevel = ui.optRealTimeLevel->isChecked();
  e.initLevOffset = Text(ui.txtInitLevOffset);
  e.levelInc = Text(ui.txtLevelInc);
  e.extrapolate = ui.chkExtrapolate->isChecked();
  e.extrapolateTo = Text(ui.txtExtrapolateTo);
  e.interDwell = Text(ui.txtInterDwell);
  e.calData = ChosenOption({ui.optSigGenLevel, ui.optUseFwdPwr, ui.optNetPwrLev});
  e.monitorProbe = ui.chkMonitorProbe->isChecked();
  e.circuitImpedance = Text(ui.txtEUTCircuitImpedance);
  e.limitCurrent = ui.chkLimitCurrent->isChecked();
  e.limitMargin = Text(ui.txtLimitMargin);
  return e;
}

// Maps the box named in a failed check to its edit field. TestDefBox::None gives nullptr.
QLineEdit* frmTestDef::BoxOf(TestDefBox box) const {
  const Ui::frmTestDef& ui = *ui_;
  switch (box) {
    case TestDefBox::StartFreq: return ui.txtStartFreq;
    case TestDefBox::StopFreq: return ui.txtStopFreq;
    case TestDefBox::LinearStep: return ui.txtLinearStep;
    case TestDefBox::LogStep: return ui.txtLogStep;
    case TestDefBox::SweepDwell: return ui.txtSweepDwell;
    case TestDefBox::DiscreteDwell: return ui.txtDiscreteDwell;
    case TestDefBox::AmDepth: return ui.txtAmDepth;
    case TestDefBox::AmModFreq: return ui.txtAmModFreq;
    case TestDefBox::FmDev: return ui.txtFmDev;
    case TestDefBox::FmModFreq: return ui.txtFmModFreq;
    case TestDefBox::PulsePeriod: return ui.txtPulsePeriod;
    case TestDefBox::PulseWidth: return ui.txtPulseWidth;
    case TestDefBox::InitLevOffset: return ui.txtInitLevOffset;
    case TestDefBox::LevelInc: return ui.txtLevelInc;
    case TestDefBox::ExtrapolateTo: return ui.txtExtrapolateTo;
    case TestDefBox::InterDwell: return ui.txtInterDwell;
    case TestDefBox::CircuitImpedance: return ui.txtEUTCircuitImpedance;
    case TestDefBox::LimitMargin: return ui.txtLimitMargin;
    case TestDefBox::None: break;
  }
  return nullptr;
}

bool frmTestDef::CollectTestDefinition() {
  TestDefEntries entries = CollectEntries();
  // The entries are passed by reference and may come back changed. The definition record in
  // context_.testSetup is passed along with them.
  const TestDefCheck check =
      brimtal::CollectTestDefinition(context_.host, entries, context_.testSetup.Record());
  // A frequency outside the calibration has been moved to its end.
  ui_->txtStartFreq->setText(ToQt(entries.startFreq));
  ui_->txtStopFreq->setText(ToQt(entries.stopFreq));
  if (!check.Passed()) {
    // The tab holding the faulty entry is brought forward before the warning appears.
    ui_->tabSetup->setCurrentIndex(check.tab);
    switch (check.fault) {
      case TestDefFault::Message: context_.host.MsgBox(check.message); break;
      case TestDefFault::NotNumber: WarnNotNumber(BoxOf(check.box), context_.host); break;
      case TestDefFault::OutOfRange: WarnOutOfRange(BoxOf(check.box), context_.host); break;
      case TestDefFault::None: break;
    }
    return false;
  }
  // Refreshes the calibration summary only after a passing check.
  ShowCalInfo();
  return true;
}

void frmTestDef::ShowCalInfo() {
  Ui::frmTestDef& ui = *ui_;
  ui.lblCalDescription->setText(ToQt(calInfo_.SetupDescription));
  ui.lblAmplifier->setText(ToQt(calInfo_.AmpUsed));
  ui.lblCouplingMethod->setText(ToQt(calInfo_.DeviceDescription));
  ui.lblCalLevel->setText(ToQt(calInfo_.LevelText));
  ui.lblCalFreqRange->setText(ToQt(calInfo_.FreqRangeText));
}

// Returns true only when both reads return 1. On false, calInfo_ is left as it was.
bool frmTestDef::LoadCalInfo(const std::string& path) {
  // A trial read first, so that a half-read file never stands for the calibration.
  CalInfo trial(context_.host);
  // The scratch CalInfo is discarded. Only the second read, into context_.calInfo, is kept.
  if (trial.LoadDef(path) != 1) return false;
  if (context_.calInfo.LoadDef(path) != 1) return false;
  calInfo_ = context_.calInfo.Record();
  return true;
}

void frmTestDef::SetStepControls() {
  ui_->txtLinearStep->setEnabled(ui_->optLinStep->isChecked());
  ui_->txtLogStep->setEnabled(ui_->optLogStep->isChecked());
}

void frmTestDef::SetModulationControls() {
  Ui::frmTestDef& ui = *ui_;
  const bool am = ui.optAMMod->isChecked();
  const bool fm = ui.optFMMod->isChecked();
  const bool pulse = ui.optPulseMod->isChecked();
  // Modulation off between frequencies is offered for every modulation choice except none,
  // including when no option is chosen.
  ui.chkModOffBetweenFreqs->setEnabled(!ui.optNoMod->isChecked());
  for (QWidget* control :
       std::initializer_list<QWidget*>{ui.chkConstPeak, ui.txtAmDepth, ui.txtAmModFreq}) {
    control->setEnabled(am);
  }
  // Needs AM and the modulation-off box together. For example, AM with modulation kept on between
  // frequencies leaves chkUseAMdepth disabled.
  ui.chkUseAMdepth->setEnabled(am && ui.chkModOffBetweenFreqs->isChecked());
  ui.txtFmDev->setEnabled(fm);
  ui.txtFmModFreq->setEnabled(fm);
  ui.txtPulsePeriod->setEnabled(pulse);
  ui.txtPulseWidth->setEnabled(pulse);
}

void frmTestDef::ApplyMonitorProbeRule() {
  const bool probe = ui_->chkMonitorProbe->isChecked();
  ui_->chkLimitCurrent->setEnabled(probe);
  ui_->txtEUTCircuitImpedance->setEnabled(probe);
  // The limit current rule depends on the probe box too, so it is reapplied here.
  ApplyLimitCurrentRule();
}

void frmTestDef::ApplyLimitCurrentRule() {
  // Both boxes must be ticked. For example, with the probe off and the limit still ticked, the
  // margin controls stay disabled.
  const bool limit = ui_->chkLimitCurrent->isChecked() && ui_->chkMonitorProbe->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{ui_->txtLimitMargin, ui_->lblLimitMargin,
                                                          ui_->lblLimitMargin2}) {
    control->setEnabled(limit);
  }
}

void frmTestDef::SetLevelingLock(bool enable) {
  Ui::frmTestDef& ui = *ui_;
  for (QWidget* control :
       std::initializer_list<QWidget*>{ui.fraFeedback, ui.fraCalFileData, ui.fraLevelingMode,
                                       ui.fraLevelRamping, ui.cmdCalFile}) {
    control->setEnabled(enable);
  }
}

bool frmTestDef::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    // Only the two path labels have this filter, and each is refitted from its stored path at its
    // new width.
    if (auto* label = qobject_cast<QLabel*>(watched)) FitPathToLabel(LabelTag(label), label);
  }
  // The base class result is returned, so the resize still reaches the label.
  return QMainWindow::eventFilter(watched, event);
}

void frmTestDef::closeEvent(QCloseEvent* event) {
  event->accept();
  // The pointer is cleared after showing the calling form, so a second close event does not show
  // it again.
  if (callingForm_ != nullptr) callingForm_->show();
  callingForm_ = nullptr;
  // Listeners learn of the close even though the window deletes itself afterwards.
  emit Closed();
}

void frmTestDef::Load() {
  // The calibration file tab is brought forward before the file dialog opens.
  ui_->tabSetup->setCurrentIndex(kTabCalibrationFile);
  const std::string path =
      PickFile(context_.host, false, kTestFilter, "Select Test Definition File", "",
               context_.settings.GetTestSetupsDir());
  // An empty path means the dialog was cancelled, and nothing changes.
  if (path.empty()) return;
  // Read into a copy: a file that fails part way never becomes the definition in force.
  TestSetup& setup = context_.testSetup;
  // The current record is the starting point for LoadDef, so the copy is the only thing a failed
  // read touches.
  TestDefinition read = setup.Record();
  if (!setup.LoadDef(path, read)) {
    context_.host.MsgBox("Error loading test setup file: " + path);
    return;
  }
  setup.Record() = read;
  ShowTestDefinition();
  // No extra blank here, unlike the caption set when the window opens.
  SetCaption(kFileCaption + setup.TestFileName());
  // When the definition's calibration file cannot be read, an empty record is shown rather than
  // the previous calibration.
  calInfo_ = LoadCalInfo(read.CalInfoFile) ? context_.calInfo.Record() : CalInfoRecord{};
  ShowCalInfo();
}

void frmTestDef::SaveAs() {
  const std::string path =
      PickFile(context_.host, true, kTestFilter, "Select Test Definition Filename", "",
               context_.settings.GetTestSetupsDir());
  // The name is asked first, so cancelling skips validation. A failed check leaves the file
  // unwritten.
  if (path.empty() || !CollectTestDefinition()) return;
  // Saves the record just filled by CollectTestDefinition, not the text on the form.
  if (!context_.testSetup.SaveDef(path, context_.testSetup.Record())) return;
  SetCaption(kFileCaption + path);
  // A "&" in the path is shown as itself, not taken for a shortcut mark.
  ui_->mnuFileSave->setText("&Save " + ToQt(path).replace('&', QStringLiteral("&&")));
}

void frmTestDef::Print() {
  // The sheet shows what the window shows, checked as for a save.
  if (!CollectTestDefinition()) return;
  std::unique_ptr<Printer> printer =
      context_.host.PrinterDialog({"Printer", context_.testSetup.TestFileName()});
  // No printer object means nothing is printed.
  if (!printer) return;
  context_.testSetup.PrintTestSetup(*printer, calInfo_);
}

void frmTestDef::BrowseCalFile() {
  const std::string path =
      PickFile(context_.host, false, "CalInfo (*.bminfo)|*.bminfo", "Select Calibration File", "",
               context_.settings.GetCalibrationsDir());
  // A file that cannot be read has been reported and leaves the calibration as it was.
  if (path.empty() || !LoadCalInfo(path)) return;
  // The label changes only after the calibration has been read in full.
  FitPathToLabel(path, ui_->lblCalFileName);
  ShowCalInfo();
}

void frmTestDef::BrowseListFile() {
  const std::string path =
      PickFile(context_.host, false, "Frequency List (*.lst)|*.lst|All Files|*.*",
               "Select frequency list file", "", context_.settings.GetFreqListDir());
  if (path.empty()) return;
  // The list is read only to prove the file is usable. Only its path is kept.
  FreqList list;
  // A count of zero or less leaves the label and the list tick box unchanged.
  if (FileTolist(context_.host, path, list) <= 0) return;
  FitPathToLabel(path, ui_->lblListFile);
  ui_->chkFreqList->setChecked(true);
}

void frmTestDef::CreateList() {
  frmBuildList builder(context_.host, context_.settings.GetFreqListDir(), this);
  double lowest = 0;
  double highest = 0;
  std::string file = FromQt(LabelTag(ui_->lblListFile));
  // The builder may replace the file name. The lowest and highest frequencies it returns are not
  // used here.
  builder.DoIt(lowest, highest, file);
  // An empty name keeps the label as it was.
  if (!file.empty()) FitPathToLabel(file, ui_->lblListFile);
}

void frmTestDef::Start() {
  if (!CollectTestDefinition()) return;
  // The checked definition is compared against the present equipment configuration.
  const std::optional<EquipmentShortfall> shortfall =
      CheckTestEquipment(context_.testSetup.Record(), context_.equip.Config());
  if (shortfall) {
    context_.host.MsgBox(shortfall->message);
    // Opens the configuration window at the tab of the missing equipment, then returns without
    // running.
    OpenConfiguration(shortfall->configTab);
    return;
  }
  if (!runOpener_) {
    context_.host.MsgBox(kNoTestRun);
    return;
  }
  // The run window shows this one again when it closes, also when it cannot open.
  hide();
  // This window is passed as the calling form. It stays hidden until the run window shows it
  // again.
  runOpener_(context_.testSetup.TestFileName(), this);
}

void frmTestDef::OpenConfiguration(int tab) {
  frmEquipment window(context_, this);
  // The tab widget is looked up by object name. If it is not found, the window opens at its own
  // tab.
  if (auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabSetup"))) {
    tabs->setCurrentIndex(tab);
  }
  QEventLoop loop;
  connect(&window, &frmEquipment::Closed, &loop, &QEventLoop::quit);
  window.setWindowModality(Qt::ApplicationModal);
  window.show();
  // Blocks here until frmEquipment emits Closed. The window lives on this stack frame, so it is
  // destroyed when the function returns.
  loop.exec();
}

void frmTestDef::ShowHelpOnTab() {
  const int tab = ui_->tabSetup->currentIndex();
  // There are four keywords, one for each of tabs 0 to 3. Any other tab index shows no help.
  if (tab < 0 || tab >= static_cast<int>(std::size(kTabHelp))) return;
  ShowHelpKey(Manual::Brimtal, QString::fromUtf8(kTabHelp[tab]), this);
}

void frmTestDef::ShowAbout() {
  frmAbout about({QStringLiteral("Brimtal"), QStringLiteral("Brimtal RF Immunity"),
                  QStringLiteral("Conducted RF immunity testing for the EMC laboratory"),
                  ToQt(ScriptEngineVersionText(context_.script)), QPixmap()},
                 context_.host, this);
  // Modal: returns only when the About box closes.
  about.exec();
}

void WireTestDefinition(Brimtal& context, StartupHooks& hooks, TopMenu& menu,
                        frmTestDef::RunOpener runOpener) {
  // These hooks capture context and menu by reference, so both must outlive the hooks.
  hooks.loadTestDefinition = [&context](const std::string& path) {
    // Read into a copy: a file that fails part way never becomes the definition in force.
    TestDefinition read = context.testSetup.Record();
    // Like Load, this reads into a copy and commits only on success.
    if (!context.testSetup.LoadDef(path, read)) return false;
    context.testSetup.Record() = read;
    return true;
  };
  hooks.calInfoFileOfTest = [&context] { return context.testSetup.Record().CalInfoFile; };
  hooks.loadCalInfo = [&context](const std::string& path) {
    // Unlike LoadCalInfo, there is no trial read. A return of 1 counts as success.
    return context.calInfo.LoadDef(path) == 1;
  };
  // Opens the test definition through the menu's RunTest activity.
  hooks.openTestDefinition = [&menu] { return menu.OpenActivity(TopMenu::Activity::RunTest); };
  // The opener is moved into the activity lambda. OpenFrom takes it by value, so each window
  // opened receives its own copy.
  menu.SetActivity(TopMenu::Activity::RunTest,
                   [&context, runOpener = std::move(runOpener)](TopMenu& callingForm) -> QWidget* {
                     return frmTestDef::OpenFrom(context, callingForm, runOpener);
                   });
}

}  // namespace brimtal
