// The insertion-loss run window.
#include "calibration/frmRunCablCal.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "calibration/ui/LossPlot.h"
#include "shell/Host.h"
#include "shell/QtHost.h"
#include "shell/ui/HelpViewer.h"
#include "shell/ui/RunWindowParts.h"

namespace brimtal {

namespace {

// Number patterns for FormattedNumber. They are shared by the frequency column, the reading
// columns and the present-step frequency label.
constexpr const char* kFreqFormat = "####0.0####";
constexpr const char* kReadingFormat = "###0.0#";

}  // namespace

// cal_ is a reference to the calibration owned by the set-up window that opens this one, so that
// window must outlive this one. BuildWindow and BuildMenus must come first, because
// RunStateChanged uses the buttons and mnuFile_ that they create.
frmRunCablCal::frmRunCablCal(CableCal& cal, QWidget* callingForm,
                             std::function<void(QWidget*)> about, const std::string& titleSuffix)
    : cal_(cal), callingForm_(callingForm), about_(std::move(about)) {
  setObjectName("frmRunCablCal");
  BuildWindow();
  BuildMenus();
  setWindowTitle(ToQt("Insertion Loss" + titleSuffix));
  RunStateChanged(false);
  statusRun_->setText(tr("Ready: connect the generator to the meter, then Direct"));
}

frmRunCablCal::~frmRunCablCal() = default;

void frmRunCablCal::BuildWindow() {
  auto* central = new QWidget(this);
  auto* columns = new QHBoxLayout(central);
  auto* left = new QVBoxLayout;

  // RunValueGroup is given the address of each label member, through which the group's value
  // labels become reachable.
  left->addWidget(RunValueGroup(central, tr("Run"), "fraRun",
                                {{"Start, MHz", "lblStart", &lblStart_},
                                 {"Stop, MHz", "lblStop", &lblStop_},
                                 {"Steps", "lblSteps", &lblSteps_},
                                 {"Dwell, Sec", "lblDwell", &lblDwell_},
                                 {"Est Time, Min", "lblEstTime", &lblEstTime_},
                                 {"Elapsed, Min", "lblElapsed", &lblElapsed_}}));
  left->addWidget(RunValueGroup(central, tr("Present Step"), "fraPresentStep",
                                {{"Freq, Mhz", "lblFreq", &lblFreq_},
                                 {"Sig Gen", "lblSigGen", &lblSigGen_},
                                 {"Measured", "lblMeterLevel", &lblMeterLevel_}}));

  auto* buttons = new QGridLayout;
  cmdDirect_ = RunButton(central, "cmdDirect", tr("Direct"));
  cmdInsert_ = RunButton(central, "cmdInsert", tr("Insert"));
  cmdHalt_ = RunButton(central, "cmdHalt", tr("Halt"));
  cmdSave_ = RunButton(central, "cmdSave", tr("Save"));
  cmdExit_ = RunButton(central, "cmdExit", tr("Exit"));
  buttons->addWidget(cmdDirect_, 0, 0);
  buttons->addWidget(cmdInsert_, 0, 1);
  buttons->addWidget(cmdHalt_, 1, 0, 1, 2);
  buttons->addWidget(cmdSave_, 2, 0);
  buttons->addWidget(cmdExit_, 2, 1);
  left->addLayout(buttons);
  left->addStretch(1);
  columns->addLayout(left, 0);

  lvwData_ = new QTreeWidget(central);
  lvwData_->setObjectName("lvwData");
  lvwData_->setRootIsDecorated(false);
  lvwData_->setUniformRowHeights(true);
  lvwData_->setHeaderLabels(
      {tr("Frequency"), tr("SigGen dBm"), tr("Direct"), tr("Insert"), tr("IL dB")});
  lvwData_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  plot_ = new LossPlot(central);
  columns->addWidget(DataBesidePlot(central, lvwData_, 380, plot_, 440), 1);
  setCentralWidget(central);

  const RunStatusBar bar = AddRunStatusBar(this);
  statusRun_ = bar.panel1;
  statusStep_ = bar.panel2;
  progress_ = bar.progress;
  resize(1180, 600);

  connect(cmdDirect_, &QPushButton::clicked, this, [this] { Run(false); });
  connect(cmdInsert_, &QPushButton::clicked, this, [this] { Run(true); });
  // Halt only raises the environment's halt flag. RunStateChanged enables Halt only while a run is
  // marked as running.
  connect(cmdHalt_, &QPushButton::clicked, this, [this] { cal_.Env().haltFlag = true; });
  // Saving is refused while running. The status bar reads Saved only when SaveFile reports
  // success.
  connect(cmdSave_, &QPushButton::clicked, this, [this] {
    if (!running_ && cal_.SaveFile()) statusRun_->setText(tr("Saved"));
  });
  connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);
  // Clicking a row shows its frequency.
  connect(lvwData_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { cal_.Env().host.MsgBox(item->text(0).toStdString()); });
}

void frmRunCablCal::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->setObjectName("mnuFile");
  mnuFile_ = file;
  NamedAction(file, "mnuFileHeader", "&Header")->setEnabled(false);
  connect(NamedAction(file, "mnuFileSaveAs", "&Save As"), &QAction::triggered, this, [this] {
    if (!running_) cal_.SaveFile();
  });
  NamedAction(file, "mnuFilePrint", "&Print")->setEnabled(false);
  file->addSeparator();
  connect(NamedAction(file, "mnuFileExit", "E&xit"), &QAction::triggered, this, &QWidget::close);
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->setObjectName("mnuHelp");
  QAction* topic = NamedAction(help, "mnuHelpInsertionLoss", "&Insertion Loss");
  topic->setShortcut(QKeySequence::HelpContents);
  connect(topic, &QAction::triggered, this,
          [this] { ShowHelpKey(Manual::Brimtal, "insertion loss", this); });
  connect(NamedAction(help, "mnuHelpContents", "&Contents"), &QAction::triggered, this,
          [this] { ShowHelpTab(Manual::Brimtal, this); });
  connect(NamedAction(help, "mnuHelpIndex", "&Index"), &QAction::triggered, this,
          [this] { ShowHelpSearch(Manual::Brimtal, this); });
  QAction* about = NamedAction(help, "mnuHelpAbout", "&About");
  // The About item stays disabled when the window was given no about callback.
  about->setEnabled(static_cast<bool>(about_));
  connect(about, &QAction::triggered, this, [this] {
    if (about_) about_(this);
  });
}

// Run is ignored while a run is in progress. The calibration runs with this window as its display.
// Whatever the outcome, the buttons are then put back into their idle state and the step count is
// refreshed from the steps cal_ now holds.
void frmRunCablCal::Run(bool insert) {
  if (running_) return;
  const RunOutcome outcome = insert ? cal_.RunInsert(*this) : cal_.RunDirect(*this);
  RunStateChanged(false);
  const int steps = static_cast<int>(cal_.Steps().size());
  lblSteps_->setText(QString::number(steps));
  switch (outcome) {
    case RunOutcome::Complete:
      statusRun_->setText(insert ? tr("Insert readings complete: Save")
                                 : tr("Direct readings complete: insert the cable, then Insert"));
      break;
    case RunOutcome::Halted: statusRun_->setText(tr("Halted")); break;
    case RunOutcome::Failed: statusRun_->setText(tr("Stopped")); break;
  }
}

// ---- what the runs show ----

void frmRunCablCal::Countdown(double seconds) {
  statusStep_->setText(tr("Dwelling ") + FormattedNumber(seconds, "##0.0"));
}

void frmRunCablCal::ShowRunSetup(double startMhz, double stopMhz, double dwellS, int steps,
                                 double estMinutes) {
  lblStart_->setText(FormattedNumber(startMhz, "####0.0#####"));
  lblStop_->setText(FormattedNumber(stopMhz, "####0.0#####"));
  lblSteps_->setText(QString::number(steps));
  lblDwell_->setText(FormattedNumber(dwellS, "##0.0##"));
  lblEstTime_->setText(FormattedNumber(estMinutes, "###0.0"));
  plot_->SetRange(startMhz, stopMhz);
}

void frmRunCablCal::ClearSteps() {
  lvwData_->clear();
  plot_->Clear();
}

void frmRunCablCal::ShowCableStep(const CableStep& step, double measurement) {
  const QString freq = FormattedNumber(step.freq, kFreqFormat);
  QStringList texts{freq, FormattedNumber(step.level, "##0.0#"),
                    FormattedNumber(step.direct, kReadingFormat)};
  // Only when step.insert is above -998 does the row get its Insert and IL dB columns. Otherwise
  // it has three texts, and the last two columns stay blank.
  if (step.insert > -998) {
    texts << FormattedNumber(step.insert, kReadingFormat)
          << FormattedNumber(step.loss, kReadingFormat);
  }
  auto* item = new QTreeWidgetItem(lvwData_, texts);
  // All five columns are right-aligned, including blank ones, so the numbers line up.
  for (int column = 0; column < 5; ++column) item->setTextAlignment(column, Qt::AlignRight);
  lvwData_->scrollToItem(item);
  lblFreq_->setText(freq);
  lblSigGen_->setText(FormattedNumber(step.level, "##0.0#"));
  lblMeterLevel_->setText(FormattedNumber(measurement, "##0.0#"));
  plot_->AddStep(step);
}

void frmRunCablCal::CurrentStepNumber(int step, int steps) {
  statusStep_->setText(tr("Step Number ") + QString::number(step));
  // The progress is a rounded percentage: step 3 of 12 gives lround(25.0) = 25. A step count of
  // zero shows 0 instead of dividing by zero.
  progress_->setValue(steps > 0 ? static_cast<int>(std::lround(100.0 * step / steps)) : 0);
}

void frmRunCablCal::ShowElapsed(double minutes) {
  lblElapsed_->setText(FormattedNumber(minutes, "###0.0#"));
}

// While running, Halt is the only enabled button and the File menu is disabled, so no save or exit
// can start during a run.
void frmRunCablCal::RunStateChanged(bool running) {
  running_ = running;
  cmdDirect_->setEnabled(!running);
  cmdInsert_->setEnabled(!running);
  cmdExit_->setEnabled(!running);
  cmdSave_->setEnabled(!running);
  mnuFile_->setEnabled(!running);
  cmdHalt_->setEnabled(running);
  if (running) statusRun_->setText(tr("Running"));
}

// A close request while running is refused. Otherwise the halt flag is raised, and the caller is
// shown and forgotten, so a later close event cannot show it a second time.
void frmRunCablCal::closeEvent(QCloseEvent* event) {
  // The run reports to this window until its shutdown: it must end first.
  if (running_) {
    statusRun_->setText(tr("Halt the run before closing the window"));
    event->ignore();
    return;
  }
  cal_.Env().haltFlag = true;
  if (callingForm_ != nullptr) callingForm_->show();
  callingForm_ = nullptr;
  event->accept();
}

}  // namespace brimtal
