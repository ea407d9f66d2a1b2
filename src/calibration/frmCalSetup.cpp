// The calibration set-up window.
#include "calibration/frmCalSetup.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <initializer_list>

#include "equipment/ReadFreq.h"
#include "equipment/frmBuildList.h"
#include "equipment/frmEquipment.h"
#include "factors/InterpClass.h"
#include "factors/frmEditFactor.h"
#include "instruments/script/ParseReply.h"
#include "shell/BmGlobals.h"
#include "shell/Brimtal.h"
#include "shell/QtHost.h"
#include "shell/TopMenu.h"
#include "shell/VbText.h"
#include "shell/frmAbout.h"
#include "shell/ui/HelpViewer.h"
#include "shell/ui/UiGlobals.h"
#include "ui_frmCalSetup.h"

namespace brimtal {

namespace {

constexpr const char* kCaption = "Calibration Setup";
constexpr const char* kFileCaption = "Cal Setup File: ";
constexpr const char* kCalSetupFilter = "Cal Setup Files (*.csu)|*.csu|All Files|*.*";
constexpr const char* kListFilter = "Frequency List (*.lst)|*.lst|All Files|*.*";
constexpr const char* kLevelFilter = "Test Level (*.lev)|*.lev|All Files|*.*";
constexpr int kLevelFilterDefault = 1;  // the factor editor's "*.lev"

// The help keyword of each page.
constexpr const char* kPageHelp[] = {"calibration:frequency", "calibration:level",
                                     "calibration:coupling method", "calibration file information"};

std::string Text(const QLineEdit* box) {
  return FromQt(box->text());
}

void SetText(QLineEdit* box, const std::string& text) {
  box->setText(ToQt(text));
}

// The code of the selected button, counting from 0, or kNoOption.
std::int32_t SelectedOption(std::initializer_list<const QRadioButton*> buttons) {
  std::int32_t index = 0;
  for (const QRadioButton* button : buttons) {
    if (button->isChecked()) return index;
    ++index;
  }
  return kNoOption;
}

// Selects the button of a code; a code without a button is told and changes nothing.
void SelectOption(Host& host, std::initializer_list<QRadioButton*> buttons, std::int32_t code,
                  const char* whatIsWrong) {
  if (code < 0 || code >= static_cast<std::int32_t>(buttons.size())) {
    host.MsgBox(CalSetupCodeMessage(whatIsWrong));
    return;
  }
  buttons.begin()[code]->setChecked(true);
}

}  // namespace

// Installing the filter on both path labels lets eventFilter refit each shown path when the label
// is resized, and open the list builder on a right-click over the list label.
frmCalSetup::frmCalSetup(Brimtal& context, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::frmCalSetup>()), context_(context) {
  ui_->setupUi(this);
  ui_->lblListFile->installEventFilter(this);
  ui_->lblLimitFile->installEventFilter(this);
  // Shown for the layout of the page only: nothing reads it.
  ui_->txtInterDwell->setEnabled(false);
  ConnectMenus();
  ConnectControls();
  SetCaption(kCaption);
  // The window always opens on the frequency page, whatever page was last shown.
  ui_->tabSetup->setCurrentIndex(kCalPageFrequency);
  CalSetupRecord record = context_.calSetup.Record();
  ApplyCalSetupDefaults(record, context_.meter.MeterSettlingTime());
  context_.calSetup.SetRecord(record);
  ShowCalSetup();
}

frmCalSetup::~frmCalSetup() = default;

// With WA_DeleteOnClose, Qt deletes the window once it has closed, so the returned pointer is only
// good until then. closeEvent shows the calling form again.
frmCalSetup* frmCalSetup::OpenFrom(Brimtal& context, QWidget& callingForm, RunOpener openRun) {
  auto* window = new frmCalSetup(context);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->SetCallingForm(&callingForm);
  window->SetRunOpener(std::move(openRun));
  window->show();
  return window;
}

// Exit goes through QWidget::close, so closeEvent still collects the entries without checking
// them.
void frmCalSetup::ConnectMenus() {
  Ui::frmCalSetup& ui = *ui_;
  connect(ui.mnuFileLoad, &QAction::triggered, this, &frmCalSetup::Load);
  connect(ui.mnuFileSave, &QAction::triggered, this, &frmCalSetup::Save);
  connect(ui.mnuFileSaveAs, &QAction::triggered, this, &frmCalSetup::SaveAs);
  connect(ui.mnuExit, &QAction::triggered, this, &QWidget::close);
  connect(ui.mnuStart, &QAction::triggered, this, &frmCalSetup::Start);
  connect(ui.mnuEditLevel, &QAction::triggered, this, &frmCalSetup::EditTestLevel);
  connect(ui.mnuEditList, &QAction::triggered, this, &frmCalSetup::CreateList);
  connect(ui.mnuHelpCalibrations, &QAction::triggered, this, &frmCalSetup::ShowHelpOnTab);
  connect(ui.mnuHelpContents, &QAction::triggered, this,
          [this] { ShowHelpTab(Manual::Brimtal, this); });
  connect(ui.mnuHelpIndex, &QAction::triggered, this,
          [this] { ShowHelpSearch(Manual::Brimtal, this); });
  connect(ui.mnuHelpAbout, &QAction::triggered, this, &frmCalSetup::ShowAbout);
}

// Each option emits toggled both for the button being checked and for the one being unchecked, so
// a rule may run twice per change. The rules read the buttons' state and ignore the signal's
// argument.
void frmCalSetup::ConnectControls() {
  Ui::frmCalSetup& ui = *ui_;
  for (QRadioButton* option : {ui.optLinStep, ui.optLogStep, ui.optListStep}) {
    connect(option, &QRadioButton::toggled, this, &frmCalSetup::ApplyStepRules);
  }
  for (QRadioButton* option : {ui.optLimitFlat, ui.optLimitFile}) {
    connect(option, &QRadioButton::toggled, this, &frmCalSetup::ApplyLimitRules);
  }
  for (QRadioButton* option : {ui.opt150ohm, ui.opt50ohm, ui.opt50ohm50141, ui.optUserDefinedCF}) {
    connect(option, &QRadioButton::toggled, this, &frmCalSetup::ApplyCouplingRules);
  }
  // The three power boxes are linked by their handlers. Ticking reverse power or the limit ticks
  // forward power, and clearing forward power clears both.
  connect(ui.chkRecordFP, &QCheckBox::toggled, this, &frmCalSetup::RecordFwdChanged);
  connect(ui.chkRecordRP, &QCheckBox::toggled, this, &frmCalSetup::RecordRevChanged);
  connect(ui.chkLimitFwdPwr, &QCheckBox::toggled, this, &frmCalSetup::LimitFwdChanged);

  connect(ui.cmdListFile, &QPushButton::clicked, this, &frmCalSetup::BrowseListFile);
  connect(ui.cmdCreateList, &QPushButton::clicked, this, &frmCalSetup::CreateList);
  connect(ui.cmdLevelFile, &QPushButton::clicked, this, &frmCalSetup::BrowseLevelFile);
  connect(ui.cmdLoad, &QPushButton::clicked, this, &frmCalSetup::Load);
  // The button saves under a chosen name; the menu's Save writes the current file.
  connect(ui.cmdSave, &QPushButton::clicked, this, &frmCalSetup::SaveAs);
  connect(ui.cmdStart, &QPushButton::clicked, this, &frmCalSetup::Start);
  connect(ui.cmdExit, &QPushButton::clicked, this, &QWidget::close);
}

// Copies every field of the stored record into the controls, then sets which boxes are enabled.
void frmCalSetup::ShowCalSetup() {
  Ui::frmCalSetup& ui = *ui_;
  Host& host = context_.host;
  const CalSetupRecord& r = context_.calSetup.Record();
  SetText(ui.txtStartFreq, vbtext::GeneralText(r.StartFreq));
  SetText(ui.txtStopFreq, vbtext::GeneralText(r.StopFreq));
  // A code with no button (StepType 3 for three buttons, say) only raises a message. The button
  // checked before stays checked.
  SelectOption(host, {ui.optLinStep, ui.optLogStep, ui.optListStep}, r.StepType, kBadStepType);
  SelectOption(host, {ui.optLimitFlat, ui.optLimitFile}, r.LimitType, kBadLimitType);
  SetText(ui.txtLinearStep, vbtext::GeneralText(r.LinStepMHz));
  SetText(ui.txtLogStep, vbtext::GeneralText(r.LogStepPct));
  FitPathToLabel(r.ListFile, ui.lblListFile);
  SetText(ui.txtCalLevel, vbtext::GeneralText(r.CalLevel));
  FitPathToLabel(r.LevelFile, ui.lblLimitFile);
  SetText(ui.txtMaxLev, vbtext::GeneralText(r.MaxLevel));
  SetText(ui.txtMaxStep, vbtext::GeneralText(r.MaxStep));
  SetText(ui.txtInitLev, vbtext::GeneralText(r.InitLevel));
  // Each box's rule runs as its value is set, whether or not the value changed.
  ui.chkRecordFP->setChecked(r.RecordFwdPwr != 0);
  RecordFwdChanged(ui.chkRecordFP->isChecked());
  ui.chkRecordRP->setChecked(r.RecordRevPwr != 0);
  RecordRevChanged(ui.chkRecordRP->isChecked());
  ui.chkLimitFwdPwr->setChecked(r.LimitFwdPwr != 0);
  LimitFwdChanged(ui.chkLimitFwdPwr->isChecked());
  SetText(ui.txtFwdPwrLimit, vbtext::GeneralText(r.FwdPwrLimit));
  // The inter-step dwell always shows 1.0, whatever the record holds.
  ui.txtInterDwell->setText(QStringLiteral("1.0"));
  // The final dwell keeps at least one decimal and at most three.
  SetText(ui.txtFinalDwell, vbtext::Format(r.FinalDwell, "#0.0##"));
  SetText(ui.txtDeviceDescription, r.DeviceDescription);
  SetText(ui.txtSetupDescription, r.SetupDescription);
  SetText(ui.txtAmpUsed, r.AmpUsed);
  SelectOption(host, {ui.opt150ohm, ui.opt50ohm, ui.opt50ohm50141, ui.optUserDefinedCF},
               r.CouplingMethod, kBadCouplingMethod);
  SetText(ui.txtUserDefCF, vbtext::GeneralText(r.UserCouplingDb));
  // The enable rules run last, once every option and box holds its loaded value.
  ApplyStepRules();
  ApplyLimitRules();
  ApplyCouplingRules();
}

// With no step option checked, the enabled state of the three step controls is left as it was.
// This happens, for example, after a bad code when nothing was checked before.
void frmCalSetup::ApplyStepRules() {
  const Ui::frmCalSetup& ui = *ui_;
  if (SelectedOption({ui.optLinStep, ui.optLogStep, ui.optListStep}) == kNoOption) return;
  ui.txtLinearStep->setEnabled(ui.optLinStep->isChecked());
  ui.txtLogStep->setEnabled(ui.optLogStep->isChecked());
  ui.lblListFile->setEnabled(ui.optListStep->isChecked());
}

void frmCalSetup::ApplyLimitRules() {
  const Ui::frmCalSetup& ui = *ui_;
  if (SelectedOption({ui.optLimitFlat, ui.optLimitFile}) == kNoOption) return;
  ui.txtCalLevel->setEnabled(ui.optLimitFlat->isChecked());
  ui.lblLimitFile->setEnabled(ui.optLimitFile->isChecked());
}

// Unlike the step and limit rules, this has no guard for an empty selection: with no coupling
// checked, the factor box is disabled.
void frmCalSetup::ApplyCouplingRules() {
  // The factor box counts only for a user-defined coupling.
  const bool userDefined = ui_->optUserDefinedCF->isChecked();
  ui_->txtUserDefCF->setEnabled(userDefined);
  ui_->lblUserDefCF->setEnabled(userDefined);
}

void frmCalSetup::ApplyPowerRules() {
  ui_->txtFwdPwrLimit->setEnabled(ui_->chkLimitFwdPwr->isChecked());
}

// Reverse power and the power limit need the forward power: clearing it clears them, ticking
// either ticks it.
void frmCalSetup::RecordFwdChanged(bool ticked) {
  // Ticking forward power on its own changes no other box. Clearing the limit box here also runs
  // LimitFwdChanged(false), which disables the limit value box.
  if (ticked) return;
  ui_->chkRecordRP->setChecked(false);
  ui_->chkLimitFwdPwr->setChecked(false);
}

// Ticking forward power from here runs RecordFwdChanged(true), which returns at once, so the
// handlers cannot loop.
void frmCalSetup::RecordRevChanged(bool ticked) {
  if (ticked) ui_->chkRecordFP->setChecked(true);
}

// The limit value box follows the check box whichever way it changed.
void frmCalSetup::LimitFwdChanged(bool ticked) {
  if (ticked) ui_->chkRecordFP->setChecked(true);
  ApplyPowerRules();
}

// Gathers the raw texts and selections with no parsing. The list and level files come from each
// label's tag, as eventFilter also reads it, not from the label's shown text.
CalSetupEntries frmCalSetup::Entries() const {
  const Ui::frmCalSetup& ui = *ui_;
  CalSetupEntries e;
  e.startFreq = Text(ui.txtStartFreq);
  e.stopFreq = Text(ui.txtStopFreq);
  e.stepOption = SelectedOption({ui.optLinStep, ui.optLogStep, ui.optListStep});
  e.linearStep = Text(ui.txtLinearStep);
  e.logStep = Text(ui.txtLogStep);
  e.listFile = FromQt(LabelTag(ui.lblListFile));
  e.limitOption = SelectedOption({ui.optLimitFlat, ui.optLimitFile});
  e.calLevel = Text(ui.txtCalLevel);
  e.levelFile = FromQt(LabelTag(ui.lblLimitFile));
  e.maxLevel = Text(ui.txtMaxLev);
  e.maxStep = Text(ui.txtMaxStep);
  e.initLevel = Text(ui.txtInitLev);
  e.recordFwdPwr = ui.chkRecordFP->isChecked();
  e.recordRevPwr = ui.chkRecordRP->isChecked();
  e.limitFwdPwr = ui.chkLimitFwdPwr->isChecked();
  e.fwdPwrLimit = Text(ui.txtFwdPwrLimit);
  e.finalDwell = Text(ui.txtFinalDwell);
  e.deviceDescription = Text(ui.txtDeviceDescription);
  e.setupDescription = Text(ui.txtSetupDescription);
  e.ampUsed = Text(ui.txtAmpUsed);
  e.couplingOption =
      SelectedOption({ui.opt150ohm, ui.opt50ohm, ui.opt50ohm50141, ui.optUserDefinedCF});
  e.userCouplingDb = Text(ui.txtUserDefCF);
  return e;
}

// Maps the box named in a failed check to its line edit. CalSetupBox::None gives nullptr, and that
// value is passed on to the warning as it is.
QLineEdit* frmCalSetup::BoxOf(CalSetupBox box) const {
  const Ui::frmCalSetup& ui = *ui_;
  switch (box) {
    case CalSetupBox::StartFreq: return ui.txtStartFreq;
    case CalSetupBox::StopFreq: return ui.txtStopFreq;
    case CalSetupBox::LinearStep: return ui.txtLinearStep;
    case CalSetupBox::LogStep: return ui.txtLogStep;
    case CalSetupBox::CalLevel: return ui.txtCalLevel;
    case CalSetupBox::MaxLevel: return ui.txtMaxLev;
    case CalSetupBox::MaxStep: return ui.txtMaxStep;
    case CalSetupBox::InitLevel: return ui.txtInitLev;
    case CalSetupBox::FwdPwrLimit: return ui.txtFwdPwrLimit;
    case CalSetupBox::FinalDwell: return ui.txtFinalDwell;
    case CalSetupBox::UserDefCF: return ui.txtUserDefCF;
    case CalSetupBox::None: break;
  }
  return nullptr;
}

// The record is stored back whether or not the check passes, so whatever CollectCalSetupEntries
// wrote into it stays in the set-up. closeEvent passes validate false so that closing never stops
// on a bad entry.
bool frmCalSetup::CollectCalSetup(bool validate) {
  CalSetupRecord record = context_.calSetup.Record();
  const CalSetupCheck check =
      CollectCalSetupEntries(context_.host, Entries(), validate, context_.equip.Config(), record);
  context_.calSetup.SetRecord(record);
  if (check.Passed()) return true;
  // The page holding the fault is shown before its warning, so the box the warning names is
  // visible.
  ui_->tabSetup->setCurrentIndex(check.page);
  Host& host = context_.host;
  switch (check.fault) {
    case CalSetupFault::NotNumber: WarnNotNumber(BoxOf(check.box), host); break;
    case CalSetupFault::OutOfRange: WarnOutOfRange(BoxOf(check.box), host); break;
    case CalSetupFault::NoListFile:
      // The answer does not matter: the list dialog follows, and this save or start is over.
      host.MsgBox(kNeedListFile, MsgButtons::OKCancel);
      BrowseListFile();
      break;
    case CalSetupFault::NoLevelFile: host.MsgBox(kNeedLevelFile); break;
    case CalSetupFault::None: break;
  }
  return false;
}

// ok is set to 1 only when the list gave its two ends. Those ends become the set-up's start and
// stop frequencies; on failure the set-up is untouched.
void frmCalSetup::LoadFreqList(const std::string& fileName, int& ok) {
  ok = 0;
  const auto ends = FreqListEnds(context_.host, fileName);
  if (!ends) return;
  context_.calSetup.SetStartFreq(ends->first);
  context_.calSetup.SetStopFreq(ends->second);
  ok = 1;
}

// Checking the list option fires toggled, so ApplyStepRules enables the list label and disables
// the step boxes.
void frmCalSetup::ShowListFile(const std::string& path) {
  FitPathToLabel(path, ui_->lblListFile);
  ui_->optListStep->setChecked(true);
}

// Cancelling, or a list that does not read, changes nothing. After a good list, the start and stop
// boxes are refilled from the set-up, which LoadFreqList has just updated.
void frmCalSetup::BrowseListFile() {
  const std::string path = PickFile(context_.host, false, kListFilter, "Select frequency list file",
                                    "", context_.settings.GetFreqListDir());
  if (path.empty()) return;
  int ok = 0;
  LoadFreqList(path, ok);
  if (ok == 0) return;
  ShowListFile(path);
  SetText(ui_->txtStartFreq, vbtext::GeneralText(context_.calSetup.StartFreq()));
  SetText(ui_->txtStopFreq, vbtext::GeneralText(context_.calSetup.StopFreq()));
}

// The builder starts from the list currently in the label. An empty file name afterwards means
// nothing was built. The start and stop boxes are filled here directly, so the set-up takes them
// only when the entries are next collected.
void frmCalSetup::CreateList() {
  frmBuildList builder(context_.host, context_.settings.GetFreqListDir(), this);
  double lowest = 0;
  double highest = 0;
  std::string file = FromQt(LabelTag(ui_->lblListFile));
  builder.DoIt(lowest, highest, file);
  if (file.empty()) return;
  SetText(ui_->txtStartFreq, vbtext::GeneralText(lowest));
  SetText(ui_->txtStopFreq, vbtext::GeneralText(highest));
  ShowListFile(file);
}

void frmCalSetup::BrowseLevelFile() {
  const std::string path = PickFile(context_.host, false, kLevelFilter, "Select test level file",
                                    "*.lev", context_.settings.GetCalibrationsDir());
  if (path.empty()) return;
  // Read only to check it: a file that does not read has been reported and changes nothing.
  InterpClass table(context_.host);
  // InitInterp gives 1 for a table that reads. Only then do the label and the file option change.
  if (table.InitInterp(path) != 1) return;
  FitPathToLabel(path, ui_->lblLimitFile);
  ui_->optLimitFile->setChecked(true);
}

void frmCalSetup::EditTestLevel() {
  // Test level files are kept with the calibrations, where the level Browse looks for them.
  frmEditFactor::ShowModeless(context_.host, context_.settings.GetCalibrationsDir(),
                              kLevelFilterDefault);
}

// In simulation the context's suffix follows every caption.
void frmCalSetup::SetCaption(const std::string& caption) {
  setWindowTitle(ToQt(caption + context_.SimulatedSuffix()));
}

// An empty path clears the file, so the next Save asks for a name, and the caption shows the
// prefix alone.
void frmCalSetup::SetFilePath(const std::string& path) {
  path_ = path;
  SetCaption(kFileCaption + path);
  // A "&" in the path is shown as itself, not taken for a shortcut mark.
  ui_->mnuFileSave->setText("&Save " + ToQt(path).replace('&', QStringLiteral("&&")));
}

// Cancelling the dialog forgets the current file, although the set-up values stay as they were.
void frmCalSetup::Load() {
  const std::string path =
      PickFile(context_.host, false, kCalSetupFilter, "Select Calibration Setup file", "",
               context_.settings.GetCalibrationsDir());
  if (path.empty()) {
    SetFilePath(path);
    return;
  }
  // A file that does not load has been reported and leaves the set-up as it was; it does not
  // become the file that Save writes over.
  if (context_.calSetup.LoadDef(path) != 1) return;
  SetFilePath(path);
  ShowCalSetup();
}

// Nothing is written unless every entry checks out. Without a file, SaveAs asks for one and checks
// the entries a second time.
void frmCalSetup::Save() {
  if (!CollectCalSetup(true)) return;
  if (path_.empty()) {
    SaveAs();
    return;
  }
  context_.calSetup.SaveDef(path_);
}

// The dialog offers the current file's name, or nothing after a cancelled Load.
void frmCalSetup::SaveAs() {
  if (!CollectCalSetup(true)) return;
  const std::string path =
      PickFile(context_.host, true, kCalSetupFilter, "Select Cal Setup file", "",
               context_.settings.GetCalibrationsDir(), FileNameOfPath(path_));
  // Cancelling keeps the file this window works on.
  if (path.empty()) return;
  SetFilePath(path);
  context_.calSetup.SaveDef(path);
}

// The set-up is checked against the generator, meter and power-meter files and the equipment
// configuration. A problem opens the configuration at the page it names, and the operator must
// press Start again afterwards.
void frmCalSetup::Start() {
  if (!CollectCalSetup(true)) return;
  const Brimtal& c = context_;
  const auto problem = CheckCalStart(c.calSetup.Record(), c.sigGen.SigGenFileName(),
                                     c.meter.MeterFileName(), c.pm.PmFileName(), c.equip.Config());
  if (problem) {
    context_.host.MsgBox(problem->message);
    OpenConfiguration(problem->page);
    return;
  }
  // The window is hidden before the run opens, and is shown again only when there is no run to
  // open.
  hide();
  if (!openRun_) {
    context_.host.MsgBox(kCalRunNotAvailable);
    show();
    return;
  }
  openRun_(context_.calSetup.Record(), this);
}

// Waits in its own event loop until the equipment window emits Closed, so Start returns only after
// the operator has closed it. Application modality keeps the other windows from taking input
// meanwhile. When no tab widget named tabSetup is found, the window opens on its own first page.
void frmCalSetup::OpenConfiguration(int page) {
  frmEquipment window(context_, this);
  if (auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabSetup"))) {
    tabs->setCurrentIndex(page);
  }
  QEventLoop loop;
  connect(&window, &frmEquipment::Closed, &loop, &QEventLoop::quit);
  window.setWindowModality(Qt::ApplicationModal);
  window.show();
  loop.exec();
}

// The current page indexes kPageHelp. A page beyond its four entries shows no help.
void frmCalSetup::ShowHelpOnTab() {
  const int page = ui_->tabSetup->currentIndex();
  if (page < 0 || page >= static_cast<int>(std::size(kPageHelp))) return;
  ShowHelpKey(Manual::Brimtal, QString::fromUtf8(kPageHelp[page]), this);
}

void frmCalSetup::ShowAbout() {
  frmAbout about({QStringLiteral("Brimtal"), QStringLiteral("Brimtal RF Immunity"),
                  QStringLiteral("Conducted RF immunity testing for the EMC laboratory"),
                  ToQt(ScriptEngineVersionText(context_.script)), QPixmap()},
                 context_.host, this);
  about.exec();
}

// Only the two labels given the filter in the constructor arrive here. Resizing either one refits
// its full path to the new width. A right-click on the list label opens the builder and is
// consumed; every other event goes on to QMainWindow.
bool frmCalSetup::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<QLabel*>(watched);
  if (label != nullptr && event->type() == QEvent::Resize) FitPathToLabel(LabelTag(label), label);
  if (watched == ui_->lblListFile && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    CreateList();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// The calling form is shown again once and then forgotten, so a second close cannot show it twice.
// Closed is emitted last, after the entries are stored.
void frmCalSetup::closeEvent(QCloseEvent* event) {
  // Closing never asks: whatever the boxes hold that reads as a value stays in the set-up.
  CollectCalSetup(false);
  event->accept();
  if (callingForm_ != nullptr) callingForm_->show();
  callingForm_ = nullptr;
  emit Closed();
}

// The context is captured by reference, so it must outlive the menu. Each window opened from the
// menu gets its own copy of openRun.
void WireCalibration(Brimtal& context, TopMenu& menu, frmCalSetup::RunOpener openRun) {
  menu.SetActivity(TopMenu::Activity::Calibration,
                   [&context, openRun = std::move(openRun)](TopMenu& callingForm) -> QWidget* {
                     return frmCalSetup::OpenFrom(context, callingForm, openRun);
                   });
}

}  // namespace brimtal
