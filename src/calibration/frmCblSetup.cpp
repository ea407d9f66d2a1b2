// The insertion-loss set-up window.
#include "calibration/frmCblSetup.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "calibration/frmRunCablCal.h"
#include "equipment/frmBuildList.h"
#include "equipment/frmEquipment.h"
#include "shell/BmGlobals.h"
#include "shell/Brimtal.h"
#include "shell/Host.h"
#include "shell/QtHost.h"
#include "shell/VbText.h"
#include "shell/frmAbout.h"
#include "shell/ui/HelpViewer.h"
#include "shell/ui/UiGlobals.h"

namespace brimtal {

namespace {

// Builds one entry box with its starting text, object name and tooltip, capped at 110 pixels wide.
// The parent widget owns the box through Qt's parent-child ownership, so no caller deletes it.
QLineEdit* Box(QWidget* parent, const char* name, const char* text, const char* tip) {
  auto* box = new QLineEdit(QString::fromUtf8(text), parent);
  box->setObjectName(QString::fromUtf8(name));
  box->setToolTip(QString::fromUtf8(tip));
  box->setMaximumWidth(110);
  return box;
}

}  // namespace

// The header declares extras_ before cal_, so they are initialised in that order, and cal_ takes
// the run environment by move. BuildWindow connects the stepping options before the log option is
// checked. That check therefore already runs EnableSteps through the toggled signal. The explicit
// call afterwards leaves only the log step box enabled.
frmCblSetup::frmCblSetup(RunEnvironment env, QWidget* callingForm, Extras extras)
    : extras_(std::move(extras)), cal_(std::move(env)), callingForm_(callingForm) {
  setObjectName("frmCblSetup");
  setWindowTitle(ToQt("Insertion Loss Setup" + extras_.titleSuffix));
  BuildWindow();
  optLogStep_->setChecked(true);
  EnableSteps();
}

// runWindow_ is cleared through the destroyed connection made in Start once the run window is
// deleted on close. This delete therefore only reaches a run window that is still open when the
// set-up window goes.
frmCblSetup::~frmCblSetup() {
  delete runWindow_;
}

// The instruments are built from the context's drivers and kept in the extras. The run environment
// refers to them. Moving the unique_ptr into the window keeps the instruments at the same address,
// so that reference stays valid. The about callback captures the context by reference, so the
// context must outlive the window.
std::unique_ptr<frmCblSetup> frmCblSetup::Create(Brimtal& context, QWidget* callingForm,
                                                 std::function<void(int page)> showCallerOnPage) {
  Extras extras;
  extras.instruments = std::make_unique<DriverInstruments>(context.gpib, context.sigGen, context.pm,
                                                           context.meter, context.ifi);
  extras.about = [&context](QWidget* parent) { ShowBrimtalAbout(context, parent); };
  extras.titleSuffix = context.SimulatedSuffix();
  extras.showCallerOnPage = std::move(showCallerOnPage);
  RunEnvironment env = ContextRunEnvironment(context, *extras.instruments);
  return std::make_unique<frmCblSetup>(std::move(env), callingForm, std::move(extras));
}

void frmCblSetup::BuildWindow() {
  auto* layout = new QVBoxLayout(this);

  auto* range = new QGroupBox(tr("Frequency Range"), this);
  range->setObjectName("fraRange");
  auto* rangeGrid = new QGridLayout(range);
  txtStartFreq_ = Box(range, "txtStartFreq", "", "Lowest Frequency");
  txtStopFreq_ = Box(range, "txtStopFreq", "", "Highest Frequency");
  rangeGrid->addWidget(new QLabel(tr("From"), range), 0, 0);
  rangeGrid->addWidget(txtStartFreq_, 0, 1);
  rangeGrid->addWidget(new QLabel(tr("To"), range), 0, 2);
  rangeGrid->addWidget(txtStopFreq_, 0, 3);
  rangeGrid->addWidget(new QLabel(tr("MHz"), range), 0, 4);
  rangeGrid->setColumnStretch(5, 1);
  layout->addWidget(range);

  auto* stepping = new QGroupBox(tr("Stepping"), this);
  stepping->setObjectName("fraStepping");
  auto* stepGrid = new QGridLayout(stepping);
  optLinStep_ = new QRadioButton(tr("Linear"), stepping);
  optLinStep_->setObjectName("optLinStep");
  optLogStep_ = new QRadioButton(tr("Log"), stepping);
  optLogStep_->setObjectName("optLogStep");
  optListStep_ = new QRadioButton(tr("List"), stepping);
  optListStep_->setObjectName("optListStep");
  txtLinearStep_ = Box(stepping, "txtLinearStep", "", "Linear step size, in MHz");
  txtLogStep_ = Box(stepping, "txtLogStep", "", "Log step size, in %");
  cmdListFile_ = new QPushButton(tr("Browse"), stepping);
  cmdListFile_->setObjectName("cmdListFile");
  cmdCreateList_ = new QPushButton(tr("Create List"), stepping);
  cmdCreateList_->setObjectName("cmdCreateList");
  lblListFile_ = new QLabel(stepping);
  lblListFile_->setObjectName("lblListFile");
  lblListFile_->setFrameShape(QFrame::Panel);
  lblListFile_->setFrameShadow(QFrame::Sunken);
  lblListFile_->setMinimumWidth(300);
  // With a custom context-menu policy, a right click on the label emits customContextMenuRequested
  // instead of showing a menu. That signal is connected to CreateList below.
  lblListFile_->setContextMenuPolicy(Qt::CustomContextMenu);
  stepGrid->addWidget(optLinStep_, 0, 0);
  stepGrid->addWidget(txtLinearStep_, 0, 1);
  stepGrid->addWidget(new QLabel(tr("MHz Steps"), stepping), 0, 2);
  stepGrid->addWidget(optLogStep_, 1, 0);
  stepGrid->addWidget(txtLogStep_, 1, 1);
  stepGrid->addWidget(new QLabel(tr("% Step Size"), stepping), 1, 2);
  stepGrid->addWidget(optListStep_, 2, 0);
  stepGrid->addWidget(cmdListFile_, 2, 1);
  stepGrid->addWidget(cmdCreateList_, 2, 2);
  stepGrid->addWidget(lblListFile_, 3, 0, 1, 4);
  stepGrid->setColumnStretch(3, 1);
  layout->addWidget(stepping);

  auto* lower = new QHBoxLayout;
  auto* generator = new QGroupBox(tr("Signal Generator"), this);
  generator->setObjectName("fraSigGen");
  auto* generatorRow = new QHBoxLayout(generator);
  txtLev_ = Box(generator, "txtLev", "-60", "Level for Signal Generator, in dBm");
  generatorRow->addWidget(new QLabel(tr("Level"), generator));
  generatorRow->addWidget(txtLev_);
  generatorRow->addWidget(new QLabel(tr("dBm"), generator));
  auto* dwell = new QGroupBox(tr("Dwell Time"), this);
  dwell->setObjectName("fraDwell");
  auto* dwellRow = new QHBoxLayout(dwell);
  txtDwell_ = Box(dwell, "txtDwell", "1.0", "Dwell time, for instrument settling");
  dwellRow->addWidget(txtDwell_);
  dwellRow->addWidget(new QLabel(tr("Seconds"), dwell));
  lower->addWidget(generator);
  lower->addWidget(dwell);
  layout->addLayout(lower);

  auto* buttons = new QHBoxLayout;
  cmdStart_ = new QPushButton(tr("Start"), this);
  cmdStart_->setObjectName("cmdStart");
  cmdExit_ = new QPushButton(tr("Exit"), this);
  cmdExit_->setObjectName("cmdExit");
  cmdHelp_ = new QPushButton(tr("Help"), this);
  cmdHelp_->setObjectName("cmdHelp");
  buttons->addStretch(1);
  buttons->addWidget(cmdStart_);
  buttons->addWidget(cmdExit_);
  buttons->addWidget(cmdHelp_);
  layout->addLayout(buttons);

  // toggled fires both for the option that becomes checked and for the one that loses its check.
  // EnableSteps therefore runs once for each of them when the mode changes.
  for (QRadioButton* option : {optLinStep_, optLogStep_, optListStep_}) {
    connect(option, &QRadioButton::toggled, this, &frmCblSetup::EnableSteps);
  }
  // textEdited fires only for typing, not for setText. Typing a step size selects its mode, but
  // Browse and CreateList filling in the range change no mode.
  connect(txtLinearStep_, &QLineEdit::textEdited, this, [this] { optLinStep_->setChecked(true); });
  connect(txtLogStep_, &QLineEdit::textEdited, this, [this] { optLogStep_->setChecked(true); });
  connect(cmdListFile_, &QPushButton::clicked, this, &frmCblSetup::Browse);
  connect(cmdCreateList_, &QPushButton::clicked, this, &frmCblSetup::CreateList);
  connect(lblListFile_, &QLabel::customContextMenuRequested, this, &frmCblSetup::CreateList);
  connect(cmdStart_, &QPushButton::clicked, this, &frmCblSetup::Start);
  connect(cmdExit_, &QPushButton::clicked, this, &frmCblSetup::Exit);
  connect(cmdHelp_, &QPushButton::clicked, this,
          [this] { ShowHelpKey(Manual::Brimtal, "insertion loss", this); });
}

// Only the entry for the chosen mode is enabled. The Browse and Create List buttons stay enabled
// in every mode.
void frmCblSetup::EnableSteps() {
  txtLinearStep_->setEnabled(optLinStep_->isChecked());
  txtLogStep_->setEnabled(optLogStep_->isChecked());
  lblListFile_->setEnabled(optListStep_->isChecked());
}

// The picker starts in the frequency-list folder when the environment can name one, and otherwise
// passes an empty folder. A cancelled pick gives an empty path, and a list that LoadCableList
// rejects gives 0. In both cases the label, the mode and the range boxes are left unchanged. On
// success, start and stop are shown from the set-up the load has just filled in.
void frmCblSetup::Browse() {
  Host& host = cal_.Env().host;
  const std::string path = PickFile(
      host, false, "Frequency List (*.lst)|*.lst|All Files|*.*", "Select frequency list file", "",
      cal_.Env().folderOf ? cal_.Env().folderOf(SettingsDirectory::FreqList) : "");
  if (path.empty() || cal_.LoadCableList(path) == 0) return;
  FitPathToLabel(path, lblListFile_);
  optListStep_->setChecked(true);
  txtStartFreq_->setText(ToQt(vbtext::GeneralText(cal_.Setup().StartFreq)));
  txtStopFreq_->setText(ToQt(vbtext::GeneralText(cal_.Setup().StopFreq)));
}

// The builder receives the label's current tag as the file and may change lowest, highest and file
// through their references. An empty file on return leaves the boxes and the label unchanged.
// Unlike Browse, this path does not check the List option.
void frmCblSetup::CreateList() {
  frmBuildList builder(
      cal_.Env().host,
      cal_.Env().folderOf ? cal_.Env().folderOf(SettingsDirectory::FreqList) : std::string(), this);
  double lowest = 0;
  double highest = 0;
  std::string file = LabelTag(lblListFile_).toStdString();
  builder.DoIt(lowest, highest, file);
  if (file.empty()) return;
  txtStartFreq_->setText(ToQt(vbtext::GeneralText(lowest)));
  txtStopFreq_->setText(ToQt(vbtext::GeneralText(highest)));
  FitPathToLabel(file, lblListFile_);
}

QLineEdit* frmCblSetup::BoxOf(CableSetupBox box) const {
  switch (box) {
    case CableSetupBox::StartFreq: return txtStartFreq_;
    case CableSetupBox::StopFreq: return txtStopFreq_;
    case CableSetupBox::LinearStep: return txtLinearStep_;
    case CableSetupBox::LogStep: return txtLogStep_;
    case CableSetupBox::Dwell: return txtDwell_;
    case CableSetupBox::Level: return txtLev_;
  }
  // Reached only for a value outside the six enumerators. The start box is then the one to warn
  // on.
  return txtStartFreq_;
}

// A second Start does nothing while a run is active or the run window still exists. Missing
// equipment sends the operator back to the caller instead: to page 0 when a page callback was
// given, otherwise to the calling form. In that case this window hides and nothing is collected.
void frmCblSetup::Start() {
  RunEnvironment& env = cal_.Env();
  if (env.runActive || runWindow_ != nullptr) return;
  if (env.equipment.SigGenFile.empty() || env.equipment.MeterFile.empty()) {
    env.host.MsgBox("The signal generator and meter must both be selected");
    if (extras_.showCallerOnPage) {
      extras_.showCallerOnPage(0);
    } else if (callingForm_ != nullptr) {
      callingForm_->show();
    }
    hide();
    return;
  }
  // The stepping mode is passed as a code: 0 for linear, 1 for log, 2 for list, and -1 if no
  // option is checked.
  const CableSetupTexts texts{txtStartFreq_->text().toStdString(),
                              txtStopFreq_->text().toStdString(),
                              txtLinearStep_->text().toStdString(),
                              txtLogStep_->text().toStdString(),
                              txtDwell_->text().toStdString(),
                              txtLev_->text().toStdString(),
                              optLinStep_->isChecked()    ? 0
                              : optLogStep_->isChecked()  ? 1
                              : optListStep_->isChecked() ? 2
                                                          : -1,
                              LabelTag(lblListFile_).toStdString()};
  // CollectCableSetup writes the texts into cal_'s set-up. When a box is refused, it returns that
  // box, which is then selected and warned about, and no run window is opened.
  if (const auto bad = CollectCableSetup(texts, cal_.Setup())) {
    WarnNotNumber(BoxOf(*bad), env.host);
    return;
  }
  // The run window's calling form is this set-up window, so closing the run shows the set-up
  // again.
  auto* run = new frmRunCablCal(cal_, this, extras_.about, extras_.titleSuffix);
  // When PrepareCableRun refuses, the run window is deleted before it was ever shown, and
  // runWindow_ stays null.
  if (!cal_.PrepareCableRun(*run)) {
    delete run;
    return;
  }
  // The window deletes itself on close. The destroyed signal then clears runWindow_, so Start can
  // open another run window and the destructor does not delete this one twice.
  run->setAttribute(Qt::WA_DeleteOnClose);
  runWindow_ = run;
  connect(run, &QObject::destroyed, this, [this] { runWindow_ = nullptr; });
  run->show();
  hide();
}

// The window is only hidden, never destroyed, so its boxes and the calibration keep their values
// for the next opening.
void frmCblSetup::Exit() {
  if (callingForm_ != nullptr) callingForm_->show();
  hide();
}

// In a QDialog, the Escape key and the window's close button both lead to reject. Routing reject
// to Exit makes them show the caller and hide this window.
void frmCblSetup::reject() {
  Exit();
}

// The window is created on the first opening only. The page callback goes through the QPointer
// caller_, which Qt nulls if that configuration window is deleted. Each opening re-targets the
// window to the current caller, hides that caller and brings the set-up window to the front.
void InsertionLossSeat::Open(frmEquipment& caller) {
  caller_ = &caller;
  if (!window_) {
    window_ = frmCblSetup::Create(context_, &caller, [this](int page) {
      if (caller_) caller_->ShowPage(page);
    });
  }
  window_->SetCallingForm(&caller);
  caller.hide();
  window_->show();
  window_->activateWindow();
}

}  // namespace brimtal
