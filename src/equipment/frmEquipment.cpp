// The equipment configuration window.
#include "equipment/frmEquipment.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QProcess>

#include "equipment/Equip.h"
#include "equipment/EquipmentLoader.h"
#include "factors/frmEditFactor.h"
#include "instruments/frmMeter.h"
#include "instruments/frmPMeter.h"
#include "instruments/frmSigGen.h"
#include "instruments/script/ParseReply.h"
#include "shell/BmGlobals.h"
#include "shell/Brimtal.h"
#include "shell/Options.h"
#include "shell/QtHost.h"
#include "shell/Startup.h"
#include "shell/TopMenu.h"
#include "shell/frmAbout.h"
#include "shell/ui/HelpViewer.h"
#include "shell/ui/UiGlobals.h"
#include "ui_frmEquipment.h"

namespace brimtal {

namespace {

// The equipment configuration window. It shows the record through EquipmentEditing and changes it
// in two ways. Options and check boxes write to the record at once. Instrument and factor buttons,
// and their menu items, pick files that the record or the drivers take. Closing, Save and Save As
// all go through ValidateAndApply, which gives the collected entries to Apply. On a refusal it
// brings the refused box into view, warns, and keeps the window open. Path labels keep their full
// path in the "tag" property and are refitted on every resize through the event filter.
constexpr const char* kCaption = "Test Equipment";
constexpr const char* kFileCaption = "Equipment File: ";
constexpr const char* kSelectEquipmentTitle = "Select equipment file";
// These tab indexes must match the tab order in the ui, and kTabHelp is indexed the same way.
constexpr int kTabInstruments = 0;
constexpr int kTabFactors = 1;
constexpr int kTabAmplifier = 2;
// Listed in enumerator order, so instrumentNames_ and the Links line up.
constexpr EquipInstrument kInstruments[] = {EquipInstrument::SigGen, EquipInstrument::Meter,
                                            EquipInstrument::PowerMeter};

// A factor file's Browse button: where its dialog starts, what it offers, and the field of the
// configuration it fills.
struct FactorBrowse {
  SettingsDirectory folder;
  const char* pattern;
  const char* title;
  const char* filter;
  // The Equip setter that BrowseFactor calls with the chosen path, writing straight into the
  // record.
  void (Equip::*store)(const std::string&);
};

// The index is shared with factorSelects, the browse buttons and FactorLabels: cable, forward
// port, reverse port, max power, probe.
constexpr FactorBrowse kFactors[] = {
    {SettingsDirectory::Cables, "*.los", "Select cable loss file", "Cable Loss File (*.los)|*.los",
     &Equip::SetCableLossFile},
    {SettingsDirectory::Factors, "*.fac", "Select coupling factor file",
     "Factor File (*.fac)|*.fac", &Equip::SetFwdPortFile},
    {SettingsDirectory::Factors, "*.fac", "Select coupling factor file",
     "Factor File (*.fac)|*.fac", &Equip::SetRevPortFile},
    {SettingsDirectory::Equip, "*.pwr", "Select Max Amp Power file", "Amp Power File (*.pwr)|*.pwr",
     &Equip::SetMaxAmpPowerFile},
    {SettingsDirectory::Probes, "*.prb", "Select Monitor Probe Factor file",
     "Probe File (*.prb)|*.prb", &Equip::SetProbeFile},
};

// The help keyword of each tab.
constexpr const char* kTabHelp[] = {"selecting instruments", "selecting factors",
                                    "amplifier configuration"};

// Selects the button of the code; a code without a button clears them all.
void SelectOption(std::initializer_list<QRadioButton*> buttons, int code) {
  // For example, code -1 with three buttons is unknown: exclusivity is turned off, each button is
  // cleared, and then exclusivity is turned back on.
  const bool known = code >= 0 && code < static_cast<int>(buttons.size());
  int index = 0;
  for (QRadioButton* button : buttons) {
    // Exclusive buttons cannot all be cleared one by one.
    button->setAutoExclusive(known);
    button->setChecked(index++ == code);
    button->setAutoExclusive(true);
  }
}

// The code of the selected button, counting from 0, or kNoChoice.
std::int32_t SelectedOption(std::initializer_list<const QRadioButton*> buttons) {
  // The first checked button wins.
  std::int32_t index = 0;
  for (const QRadioButton* button : buttons) {
    if (button->isChecked()) return index;
    ++index;
  }
  return kNoChoice;
}

std::string Text(const QLineEdit* box) {
  return FromQt(box->text());
}

// The label's full path, not the possibly shortened text it shows.
std::string Tag(const QLabel* label) {
  return FromQt(LabelTag(label));
}

// A definition window that is a main window, shown until it closes.
void RunModal(DefinitionWindow& window) {
  // This loop returns when the window emits Closed. Application modality keeps the other windows
  // from taking input until then.
  QEventLoop loop;
  QObject::connect(&window, &DefinitionWindow::Closed, &loop, &QEventLoop::quit);
  window.setWindowModality(Qt::ApplicationModal);
  window.show();
  loop.exec();
}

}  // namespace

// Dereferences context.bus, so the bus must exist before this window is built.
frmEquipment::frmEquipment(Brimtal& context, QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::frmEquipment>()),
      context_(context),
      editing_(context.host, context.equip, context.sigGen, context.meter, context.pm,
               *context.bus) {
  ui_->setupUi(this);
  // Path labels are refitted whenever they are resized; see eventFilter.
  for (EquipInstrument which : kInstruments) PathLabel(which)->installEventFilter(this);
  for (QLabel* label : FactorLabels()) label->installEventFilter(this);
  ConnectMenus();
  // The controls are connected before ShowConfiguration. Filling the options and check boxes
  // therefore fires their handlers, which write back the values just read.
  ConnectControls();
  // The equipment file in use is named as after Load, also when the start-up read it.
  if (context.equip.FileName().empty()) {
    SetCaption(kCaption);
  } else {
    SetFilePath(context.equip.FileName());
  }
  ShowConfiguration();
  ui_->tabSetup->setCurrentIndex(kTabInstruments);
}

frmEquipment::~frmEquipment() = default;

frmEquipment* frmEquipment::OpenFrom(Brimtal& context, QWidget& callingForm,
                                     InsertionLossOpener openInsertionLoss) {
  // Because of WA_DeleteOnClose, Qt deletes the window after a close it accepts, so the returned
  // pointer must not be used after that.
  auto* window = new frmEquipment(context);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->SetCallingForm(&callingForm);
  if (openInsertionLoss) window->SetInsertionLossOpener(std::move(openInsertionLoss));
  window->show();
  return window;
}

// The menu item is enabled only with an opener. Its earlier connections to this window are removed
// first, so repeated calls do not stack handlers.
void frmEquipment::SetInsertionLossOpener(InsertionLossOpener open) {
  ui_->mnuUtilInsertionLoss->setEnabled(static_cast<bool>(open));
  disconnect(ui_->mnuUtilInsertionLoss, nullptr, this, nullptr);
  if (!open) return;
  connect(ui_->mnuUtilInsertionLoss, &QAction::triggered, this, [this, open] { open(*this); });
}

void frmEquipment::ShowPage(int page) {
  ui_->tabSetup->setCurrentIndex(page);
  show();
  activateWindow();
}

void frmEquipment::ConnectMenus() {
  Ui::frmEquipment& ui = *ui_;
  Host& host = context_.host;
  INISettings& settings = context_.settings;
  connect(ui.mnuFileLoad, &QAction::triggered, this, &frmEquipment::Load);
  connect(ui.mnuFileSave, &QAction::triggered, this, &frmEquipment::Save);
  connect(ui.mnuFileSaveAs, &QAction::triggered, this, &frmEquipment::SaveAs);
  connect(ui.mnuFileShortcut, &QAction::triggered, this, &frmEquipment::CreateShortcut);
  connect(ui.mnuFileExit, &QAction::triggered, this, &QWidget::close);
  connect(ui.mnuOptDefaultEquip, &QAction::triggered, this,
          [&host, &settings] { ChooseDefaultEquipFile(host, settings); });
  const std::pair<QAction*, SettingsDirectory> folders[] = {
      {ui.mnuOptEquipDir, SettingsDirectory::Equip},
      {ui.mnuOptCalDir, SettingsDirectory::Calibrations},
      {ui.mnuOptTestSetupsDir, SettingsDirectory::TestSetups},
      {ui.mnuOptTestResultsDir, SettingsDirectory::TestResults},
      {ui.mnuOptCablesDir, SettingsDirectory::Cables},
      {ui.mnuOptFactorsDir, SettingsDirectory::Factors},
      {ui.mnuOptProbesDir, SettingsDirectory::Probes},
      {ui.mnuOptFreqListDir, SettingsDirectory::FreqList},
      {ui.mnuOptInsLossDir, SettingsDirectory::InsertionLoss},
  };
  for (const auto& [item, folder] : folders) {
    // The structured binding is copied into an init-capture, because a C++17 lambda cannot capture
    // a structured binding by name.
    connect(item, &QAction::triggered, this, [&host, &settings, folder = folder] {
      ChooseSettingsDirectory(host, settings, folder);
    });
  }

  const std::pair<QAction*, EquipInstrument> selects[] = {
      {ui.mnuInstSelectSigGen, EquipInstrument::SigGen},
      {ui.mnuInstSelectMeter, EquipInstrument::Meter},
      {ui.mnuInstSelectPwrMtr, EquipInstrument::PowerMeter},
  };
  for (const auto& [item, which] : selects) {
    connect(item, &QAction::triggered, this, [this, which = which] {
      SelectInstrument(which);
      ui_->tabSetup->setCurrentIndex(kTabInstruments);
    });
  }
  const std::pair<QAction*, EquipInstrument> defines[] = {
      {ui.mnuInstDefineSigGen, EquipInstrument::SigGen},
      {ui.mnuInstDefineMeter, EquipInstrument::Meter},
      {ui.mnuInstDefinePwrMtr, EquipInstrument::PowerMeter},
  };
  for (const auto& [item, which] : defines) {
    connect(item, &QAction::triggered, this, [this, which = which] { DefineInstrument(which); });
  }

  QAction* factorSelects[] = {ui.mnuFactSelectCable, ui.mnuFactSelectFwdPort,
                              ui.mnuFactSelectRevPort, ui.mnuFactSelectMaxPower,
                              ui.mnuFactSelectProbe};
  for (std::size_t factor = 0; factor < std::size(factorSelects); ++factor) {
    // factor indexes kFactors and FactorLabels.
    connect(factorSelects[factor], &QAction::triggered, this, [this, factor] {
      BrowseFactor(factor);
      ui_->tabSetup->setCurrentIndex(kTabFactors);
    });
  }
  // The numbers go to the factor editor as filterDefault.
  connect(ui.mnuFactEditCable, &QAction::triggered, this, [this] { EditFactors(2); });
  connect(ui.mnuFactEditLevel, &QAction::triggered, this, [this] { EditFactors(1); });
  connect(ui.mnuFactEditFactors, &QAction::triggered, this, [this] { EditFactors(0); });

  connect(ui.mnuUtilInterp, &QAction::triggered, this, &frmEquipment::StartInterp);

  connect(ui.mnuHelpEquipment, &QAction::triggered, this, &frmEquipment::ShowHelpOnTab);
  connect(ui.mnuHelpContents, &QAction::triggered, this,
          [this] { ShowHelpTab(Manual::Brimtal, this); });
  connect(ui.mnuHelpIndex, &QAction::triggered, this,
          [this] { ShowHelpSearch(Manual::Brimtal, this); });
  connect(ui.mnuHelpAbout, &QAction::triggered, this, &frmEquipment::ShowAbout);
}

void frmEquipment::ConnectControls() {
  Ui::frmEquipment& ui = *ui_;
  connect(ui.cmdSigGen, &QPushButton::clicked, this,
          [this] { SelectInstrument(EquipInstrument::SigGen); });
  connect(ui.cmdMeter, &QPushButton::clicked, this,
          [this] { SelectInstrument(EquipInstrument::Meter); });
  connect(ui.cmdPwrMtr, &QPushButton::clicked, this,
          [this] { SelectInstrument(EquipInstrument::PowerMeter); });
  QPushButton* browse[] = {ui.cmdCalCable, ui.cmdFwdPort, ui.cmdRevPort, ui.cmdMaxPower,
                           ui.cmdProbe};
  for (std::size_t factor = 0; factor < std::size(browse); ++factor) {
    connect(browse[factor], &QPushButton::clicked, this, [this, factor] { BrowseFactor(factor); });
  }
  connect(ui.cmdExit, &QPushButton::clicked, this, &QWidget::close);

  // Options and check boxes change the configuration as soon as they are clicked.
  const std::pair<QRadioButton*, std::int32_t> couplings[] = {
      {ui.optSingle, 0}, {ui.optDualFwdRev, 1}, {ui.optDualSplit, 2}};
  // toggled fires for the button turning off as well as the one turning on, so only the button
  // being checked writes its code. The codes match the order ShowCoupling gives SelectOption.
  for (const auto& [option, coupling] : couplings) {
    connect(option, &QRadioButton::toggled, this, [this, coupling = coupling](bool checked) {
      if (!checked) return;
      context_.equip.SetPmCoupling(coupling);
      EnableCouplingControls();
    });
  }
  connect(ui.optGenericAmp, &QRadioButton::toggled, this, [this](bool checked) {
    if (!checked) return;
    context_.equip.SetAmpType(kAmpGeneric);
    EnableAmplifierControls(false);
  });
  connect(ui.optIFIAmp, &QRadioButton::toggled, this, [this](bool checked) {
    if (!checked) return;
    context_.equip.SetAmpType(kAmpIfi);
    EnableAmplifierControls(true);
  });
  // Unticking writes false here at once. Apply only ever sets these to true.
  connect(ui.chkIfiPwr, &QCheckBox::toggled, this,
          [this](bool checked) { context_.equip.SetIfiMonitorPower(checked); });
  connect(ui.chkIfiAtten, &QCheckBox::toggled, this,
          [this](bool checked) { context_.equip.SetIfiAttenBetweenSteps(checked); });
}

QLabel* frmEquipment::PathLabel(EquipInstrument which) const {
  switch (which) {
    case EquipInstrument::SigGen: return ui_->lblSigGen;
    case EquipInstrument::Meter: return ui_->lblMeter;
    case EquipInstrument::PowerMeter: return ui_->lblPwrMtr;
  }
  // Reached only for a value that is none of the three enumerators; the same holds for AddressBox.
  return ui_->lblSigGen;
}

QLineEdit* frmEquipment::AddressBox(EquipInstrument which) const {
  switch (which) {
    case EquipInstrument::SigGen: return ui_->txtSigGenAddr;
    case EquipInstrument::Meter: return ui_->txtMeterAddr;
    case EquipInstrument::PowerMeter: return ui_->txtPwrMtrAddr;
  }
  return ui_->txtSigGenAddr;
}

// None gives nullptr. Every refusal that Apply returns names a box, so ValidateAndApply never
// warns on nullptr.
QLineEdit* frmEquipment::BoxOf(EntryBox box) const {
  switch (box) {
    case EntryBox::SigGenAddress: return ui_->txtSigGenAddr;
    case EntryBox::MeterAddress: return ui_->txtMeterAddr;
    case EntryBox::PwrMtrAddress: return ui_->txtPwrMtrAddr;
    case EntryBox::IfiBandSwitch: return ui_->txtIfiBandSwitch;
    case EntryBox::None: break;
  }
  return nullptr;
}

// Same order as kFactors.
std::array<QLabel*, 5> frmEquipment::FactorLabels() const {
  return {ui_->lblCalCable, ui_->lblFwdPort, ui_->lblRevPort, ui_->lblMaxPower, ui_->lblProbeFile};
}

void frmEquipment::ShowConfiguration() {
  for (EquipInstrument which : kInstruments) ShowInstrument(which, editing_.ShowInstrument(which));
  // The power meter's band-switch box is refreshed only when a power-meter file is configured;
  // otherwise it keeps its text.
  if (!context_.equip.PwrMtrFile().empty()) {
    ui_->txtPmBandSwitchFreq->setText(ToQt(editing_.BandSwitchText()));
  }
  ShowFactorPaths();
  ShowCoupling();
  ShowAmplifier();
}

void frmEquipment::ShowInstrument(EquipInstrument which, const InstrumentShown& shown) {
  // The name must be stored before RefitPathLabel, which reads it into the tool tip.
  instrumentNames_[static_cast<std::size_t>(which)] = shown.name;
  QLabel* label = PathLabel(which);
  label->setProperty("tag", ToQt(shown.path));
  RefitPathLabel(label);
  AddressBox(which)->setText(ToQt(shown.address));
}

void frmEquipment::ShowFactorPaths() {
  const Equip& equip = context_.equip;
  const std::string* paths[] = {&equip.CableLossFile(), &equip.FwdPortFile(), &equip.RevPortFile(),
                                &equip.MaxAmpPowerFile(), &equip.ProbeFile()};
  const std::array<QLabel*, 5> labels = FactorLabels();
  // paths[i] and labels[i] are the same factor, in kFactors order.
  for (std::size_t i = 0; i < labels.size(); ++i) FitPathToLabel(*paths[i], labels[i]);
}

void frmEquipment::ShowCoupling() {
  SelectOption({ui_->optSingle, ui_->optDualFwdRev, ui_->optDualSplit},
               context_.equip.PmCoupling());
  EnableCouplingControls();
}

void frmEquipment::ShowAmplifier() {
  const EquipmentConfig& config = context_.equip.Config();
  SelectOption({ui_->optGenericAmp, ui_->optIFIAmp}, config.AmpType);
  ui_->txtIfiBandSwitch->setText(ToQt(editing_.BandSwitchText()));
  ui_->chkIfiPwr->setChecked(config.IfiMonitorPower);
  ui_->chkIfiAtten->setChecked(config.IfiAttenBetweenSteps);
  // With no amplifier option selected, for example an unknown AmpType, the IFI controls are
  // enabled.
  EnableAmplifierControls(!ui_->optGenericAmp->isChecked());
}

void frmEquipment::EnableCouplingControls() {
  // The power meter's band switch follows the amplifier's; it is never typed here.
  ui_->txtPmBandSwitchFreq->setEnabled(false);
  // The band-switch label is enabled only with dual split coupling.
  ui_->lblBandSwitchFreq->setEnabled(ui_->optDualSplit->isChecked());
}

void frmEquipment::EnableAmplifierControls(bool ifi) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           ui_->chkIfiPwr, ui_->chkIfiAtten, ui_->txtIfiBandSwitch, ui_->lblAmpSwitchFreq}) {
    control->setEnabled(ifi);
  }
}

// Every watched label, instrument or factor, is refitted on resize. The event still goes to the
// base filter.
bool frmEquipment::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (auto* label = qobject_cast<QLabel*>(watched)) RefitPathLabel(label);
  }
  return QMainWindow::eventFilter(watched, event);
}

void frmEquipment::RefitPathLabel(QLabel* label) {
  // The tool tip as FitPathToLabel leaves it decides below whether the full path is added. The
  // tool-tip loop matches only the three instrument labels.
  FitPathToLabel(LabelTag(label), label);
  for (EquipInstrument which : kInstruments) {
    if (PathLabel(which) != label) continue;
    // The instrument's name, and below it the full path when the label could not show it.
    QString tip = ToQt(instrumentNames_[static_cast<std::size_t>(which)]);
    if (!label->toolTip().isEmpty()) tip += (tip.isEmpty() ? "" : "\n") + LabelTag(label);
    label->setToolTip(tip);
  }
}

void frmEquipment::SetCaption(const std::string& caption) {
  // The context's simulated suffix is added to every title.
  setWindowTitle(ToQt(caption + context_.SimulatedSuffix()));
}

void frmEquipment::SetFilePath(const std::string& path) {
  // path_ is the file Save writes. When it is empty, Save asks for a name.
  path_ = path;
  SetCaption(kFileCaption + path);
  // A "&" in the path is shown as itself, not taken for a shortcut mark.
  ui_->mnuFileSave->setText("&Save " + ToQt(path).replace('&', QStringLiteral("&&")));
}

// Paths come from the label tags, so full paths are checked even when the labels show them
// shortened.
EquipmentEntries frmEquipment::CollectEntries() const {
  const Ui::frmEquipment& ui = *ui_;
  EquipmentEntries e;
  e.sigGenPath = Tag(ui.lblSigGen);
  e.sigGenAddress = Text(ui.txtSigGenAddr);
  e.meterPath = Tag(ui.lblMeter);
  e.meterAddress = Text(ui.txtMeterAddr);
  e.pwrMtrPath = Tag(ui.lblPwrMtr);
  e.pwrMtrAddress = Text(ui.txtPwrMtrAddr);
  e.ifiBandSwitch = Text(ui.txtIfiBandSwitch);
  e.cableLossFile = Tag(ui.lblCalCable);
  e.fwdPortFile = Tag(ui.lblFwdPort);
  e.revPortFile = Tag(ui.lblRevPort);
  e.maxAmpPowerFile = Tag(ui.lblMaxPower);
  e.probeFile = Tag(ui.lblProbeFile);
  e.coupling = SelectedOption({ui.optSingle, ui.optDualFwdRev, ui.optDualSplit});
  e.ampType = SelectedOption({ui.optGenericAmp, ui.optIFIAmp});
  e.ifiAttenTicked = ui.chkIfiAtten->isChecked();
  e.ifiPwrTicked = ui.chkIfiPwr->isChecked();
  return e;
}

bool frmEquipment::ValidateAndApply() {
  const int tab = ui_->tabSetup->currentIndex();
  // The addresses are checked on the first tab, the band switch on the last, so that a
  // refused box is in view.
  ui_->tabSetup->setCurrentIndex(kTabInstruments);
  // On a pass the record, drivers and bus have already taken the entries.
  const EntryCheck check = editing_.Apply(CollectEntries());
  if (check.Passed()) {
    // The operator goes back to the tab they were on.
    ui_->tabSetup->setCurrentIndex(tab);
    return true;
  }
  // Address refusals are already in view on the instruments tab.
  if (check.box == EntryBox::IfiBandSwitch) ui_->tabSetup->setCurrentIndex(kTabAmplifier);
  QLineEdit* box = BoxOf(check.box);
  if (check.fault == EntryFault::NotNumber) {
    WarnNotNumber(box, context_.host);
  } else {
    WarnOutOfRange(box, context_.host);
  }
  return false;
}

void frmEquipment::closeEvent(QCloseEvent* event) {
  // A refused entry keeps the window open with the warning shown.
  if (!ValidateAndApply()) {
    event->ignore();
    return;
  }
  event->accept();
  // The calling form is shown once only and then forgotten. Closed lets RunModal-style waiters go
  // on.
  if (callingForm_ != nullptr) callingForm_->show();
  callingForm_ = nullptr;
  emit Closed();
}

void frmEquipment::SelectInstrument(EquipInstrument which) {
  // The pick dialog starts in the equipment folder.
  ShowInstrument(which, editing_.SelectInstrument(which, context_.settings.GetEquipDir()));
}

void frmEquipment::DefineInstrument(EquipInstrument which) {
  const std::string folder = context_.settings.GetEquipDir();
  Brimtal& c = context_;
  switch (which) {
    // The signal-generator window is a dialog run with exec. The other two are main windows, run
    // with RunModal.
    case EquipInstrument::SigGen: {
      frmSigGen window(c.host, c.sigGen, c.gpib, folder, this);
      window.exec();
      break;
    }
    case EquipInstrument::Meter: {
      frmMeter window(c.host, c.meter, c.gpib, c.script, folder, this);
      RunModal(window);
      break;
    }
    case EquipInstrument::PowerMeter: {
      frmPMeter window(c.host, c.pm, c.gpib, c.script, folder, this);
      RunModal(window);
      break;
    }
  }
  // The row is redrawn only when the definition window left the driver with another file.
  InstrumentShown shown;
  if (editing_.FollowDriver(which, shown)) ShowInstrument(which, shown);
}

void frmEquipment::BrowseFactor(std::size_t factor) {
  const FactorBrowse& kind = kFactors[factor];
  const std::string path = PickFile(context_.host, false, kind.filter, kind.title, kind.pattern,
                                    context_.settings.GetDir(kind.folder));
  // A file that does not read as a factor table has been reported and leaves the old choice.
  if (path.empty() || !editing_.ReadsAsFactorFile(path)) return;
  (context_.equip.*kind.store)(path);
  FitPathToLabel(path, FactorLabels()[factor]);
}

void frmEquipment::EditFactors(int filterDefault) {
  // The editor belongs to no window: it stays open when this one closes.
  frmEditFactor::ShowModeless(context_.host, context_.settings.GetFactorsDir(), filterDefault);
}

void frmEquipment::StartInterp() {
  const QString folder = ToQt(context_.paths.programDir);
  // Runs interp from the program folder, detached, with that folder as its working directory. Only
  // a failure to start is reported.
  if (!QProcess::startDetached(folder + QStringLiteral("/interp"), {}, folder)) {
    context_.host.MsgBox("Error running Interp.exe");
  }
}

void frmEquipment::ShowHelpOnTab() {
  const int tab = ui_->tabSetup->currentIndex();
  // currentIndex is -1 with no tab, and then no help is shown.
  if (tab < 0 || tab >= static_cast<int>(std::size(kTabHelp))) return;
  ShowHelpKey(Manual::Brimtal, QString::fromUtf8(kTabHelp[tab]), this);
}

void frmEquipment::ShowAbout() {
  frmAbout about({QStringLiteral("Brimtal"), QStringLiteral("Brimtal RF Immunity"),
                  QStringLiteral("Conducted RF immunity testing for the EMC laboratory"),
                  ToQt(ScriptEngineVersionText(context_.script)), QPixmap()},
                 context_.host, this);
  about.exec();
}

void frmEquipment::Load() {
  const std::string path = PickFile(context_.host, false, kEquipmentFilter, kSelectEquipmentTitle,
                                    "", context_.settings.GetEquipDir());
  // Cancelling forgets the file this window worked on; the configuration stays.
  if (path.empty()) {
    // With an empty path the caption reads "Equipment File: " and the next Save asks for a name.
    SetFilePath(path);
    return;
  }
  // A file that does not load has been reported and leaves everything as it was, this window's
  // file included, so that Save cannot write over the bad file.
  if (editing_.LoadEquipment(path) != 1) return;
  SetFilePath(path);
  ShowConfiguration();
}

void frmEquipment::Save() {
  // A refused entry writes nothing to disk.
  if (!ValidateAndApply()) return;
  if (path_.empty()) {
    SaveUnderNewName();
  } else {
    context_.equip.SaveDef(path_);
  }
}

void frmEquipment::SaveAs() {
  if (ValidateAndApply()) SaveUnderNewName();
}

void frmEquipment::SaveUnderNewName() {
  // The dialog suggests the name of the current file.
  const std::string path = PickFile(context_.host, true, kEquipmentFilter, kSelectEquipmentTitle,
                                    "", context_.settings.GetEquipDir(), FileNameOfPath(path_));
  // Cancelling keeps the file this window works on.
  if (path.empty()) return;
  // The window takes the new file before it is written.
  SetFilePath(path);
  context_.equip.SaveDef(path);
}

void frmEquipment::CreateShortcut() {
  // desktopFolder_, when set, replaces the user's desktop as the shortcut's folder.
  CreateDesktopShortcut(context_.host, context_.settings, context_.paths.ProgramPath(),
                        desktopFolder_.empty() ? UserDesktopFolder() : desktopFolder_);
}

void WireEquipment(Brimtal& context, StartupHooks& hooks, TopMenu& menu,
                   frmEquipment::InsertionLossOpener openInsertionLoss) {
  // The start-up hook builds a loader for each call. It holds only references, so the same rules
  // as in the window apply.
  hooks.loadEquipment = [&context](const std::string& path) {
    return EquipmentLoader(context.host, context.equip, context.sigGen, context.meter, context.pm,
                           *context.bus)
        .LoadEquipment(path);
  };
  menu.SetActivity(TopMenu::Activity::ConfigSys,
                   [&context, openInsertionLoss](TopMenu& callingForm) -> QWidget* {
                     return frmEquipment::OpenFrom(context, callingForm, openInsertionLoss);
                   });
}

}  // namespace brimtal
