// The calibration run window.
#include "calibration/frmRunCal.h"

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
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "calibration/ui/CalPlot.h"
#include "shell/Brimtal.h"
#include "shell/QtHost.h"
#include "shell/VbText.h"
#include "shell/frmAbout.h"
#include "shell/ui/HelpViewer.h"
#include "shell/ui/RunWindowParts.h"

namespace brimtal {

// run_ is built last in the list, from the already initialised env_ and setup_, and it gets this
// window as its display. BuildWindow runs before Prepare and ShowSetup because ShowSetup writes to
// the labels, progress bar and plot that BuildWindow creates.
frmRunCal::frmRunCal(RunEnvironment env, const CalSetupRecord& setup, QWidget* callingForm,
                     Extras extras)
    : env_(std::move(env)),
      setup_(setup),
      callingForm_(callingForm),
      extras_(std::move(extras)),
      run_(std::make_unique<CalRun>(env_, setup_, *this)) {
  setObjectName("frmRunCal");
  BuildWindow();
  BuildMenus();
  // A provisional caption; ShowSetup replaces it with the set-up's description once Prepare
  // succeeds.
  setWindowTitle(ToQt("Run CDI Calibration" + extras_.titleSuffix));
  // Opening: the frequency list and the factor tables; Start only when they are good.
  if (run_->Prepare()) ShowSetup();
  // Halt and Save start disabled. RunStateChanged sets them again around each run, so Save only
  // becomes available after a run has ended.
  cmdStart_->setEnabled(run_->Prepared());
  cmdHalt_->setEnabled(false);
  cmdSave_->setEnabled(false);
  statusRun_->setText(run_->Prepared() ? tr("Ready") : tr("Not ready: see the set-up"));
}

frmRunCal::~frmRunCal() = default;

// The instruments are built first and env is made to refer to them. Moving extras into the window
// moves the unique_ptr and not the instruments, so that reference stays valid for as long as the
// window lives. The About lambda keeps a reference to context, so context must outlive the window.
frmRunCal* frmRunCal::Open(Brimtal& context, const CalSetupRecord& setup, QWidget* callingForm) {
  Extras extras;
  extras.instruments = std::make_unique<DriverInstruments>(context.gpib, context.sigGen, context.pm,
                                                           context.meter, context.ifi);
  extras.about = [&context](QWidget* parent) { ShowBrimtalAbout(context, parent); };
  extras.titleSuffix = context.SimulatedSuffix();
  RunEnvironment env = ContextRunEnvironment(context, *extras.instruments);
  auto* window = new frmRunCal(std::move(env), setup, callingForm, std::move(extras));
  // The window deletes itself once a close is accepted, so the returned pointer must not be used
  // after that. closeEvent shows callingForm again.
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (callingForm != nullptr) callingForm->hide();
  window->show();
  return window;
}

void frmRunCal::BuildWindow() {
  auto* central = new QWidget(this);
  auto* columns = new QHBoxLayout(central);

  // Left: the present step, the set-up and the buttons.
  auto* left = new QVBoxLayout;
  // Each entry passes the address of a label member, which the group fills with the label it
  // creates. The forward-power entry also fills the caption label, which ShowSetup greys with the
  // value.
  left->addWidget(RunValueGroup(central, tr("Present Step"), "fraPresentStep",
                                {{"Freq, Mhz", "lblFreq", &lblFreq_},
                                 {"Sig Gen dBm", "lblSigGen", &lblSigGen_},
                                 {"Meter dBuv", "lblMeterLevel", &lblMeterLevel_},
                                 {"Test Level Volts", "lblTestLevel", &lblTestLevel_},
                                 {"Cable Loss dB", "lblCableLoss", &lblCableLoss_},
                                 {"Fwd Pwr Watts", "lblFwdPwr", &lblFwdPwr_, &lblFwdPwrCap_}}));
  // The caption label gets its object name here; the entry above passes only the value label's
  // name.
  lblFwdPwrCap_->setObjectName("lblFwdPwrCap");
  left->addWidget(RunValueGroup(central, tr("Set-up"), "fraSetup",
                                {{"Start, MHz", "lblStart", &lblStart_},
                                 {"Stop, MHz", "lblStop", &lblStop_},
                                 {"Steps", "lblSteps", &lblSteps_},
                                 {"Dwell, Sec", "lblDwell", &lblDwell_},
                                 {"Elapsed, Min", "lblElapsed", &lblElapsed_}}));

  auto* buttons = new QGridLayout;
  cmdStart_ = RunButton(central, "cmdStart", tr("Start"));
  cmdHalt_ = RunButton(central, "cmdHalt", tr("Halt"));
  cmdSave_ = RunButton(central, "cmdSave", tr("Save"));
  cmdExit_ = RunButton(central, "cmdExit", tr("Exit"));
  buttons->addWidget(cmdStart_, 0, 0);
  buttons->addWidget(cmdHalt_, 0, 1);
  buttons->addWidget(cmdSave_, 1, 0);
  buttons->addWidget(cmdExit_, 1, 1);
  left->addLayout(buttons);
  left->addStretch(1);
  columns->addLayout(left, 0);

  // Right: the rows recorded and their plot.
  grid_ = new QTableWidget(0, 5, central);
  grid_->setObjectName("flxCalData");
  grid_->setHorizontalHeaderLabels(
      {tr("Freq MHz"), tr("SG,dBm"), tr("Lev dBuv"), tr("FPwr dBm"), tr("RPwr dBm")});
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Row height follows the font: its line height plus 6 pixels.
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  plot_ = new CalPlot(central);
  // The table keeps at least 400 pixels and the plot at least 460; the plot takes any width left
  // over.
  columns->addWidget(DataBesidePlot(central, grid_, 400, plot_, 460), 1);
  setCentralWidget(central);

  const RunStatusBar bar = AddRunStatusBar(this);
  statusRun_ = bar.panel1;
  statusStep_ = bar.panel2;
  progress_ = bar.progress;
  resize(1240, 620);

  connect(cmdStart_, &QPushButton::clicked, this, &frmRunCal::Start);
  connect(cmdHalt_, &QPushButton::clicked, this, &frmRunCal::Halt);
  connect(cmdSave_, &QPushButton::clicked, this, &frmRunCal::SaveAs);
  // Exit goes through close(), so closeEvent's check for a running run applies to the button as
  // well.
  connect(cmdExit_, &QPushButton::clicked, this, &QWidget::close);
}

void frmRunCal::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->setObjectName("mnuFile");
  // The whole File menu is kept so that RunStateChanged can disable it, Save As and Exit included,
  // during a run.
  mnuFile_ = file;
  // Header and Print have nothing to do in this window: shown, but not offered.
  NamedAction(file, "mnuFileHeader", "&Header")->setEnabled(false);
  connect(NamedAction(file, "mnuFileSaveAs", "&Save As"), &QAction::triggered, this,
          &frmRunCal::SaveAs);
  NamedAction(file, "mnuFilePrint", "&Print")->setEnabled(false);
  file->addSeparator();
  connect(NamedAction(file, "mnuFileExit", "E&xit"), &QAction::triggered, this, &QWidget::close);
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->setObjectName("mnuHelp");
  QAction* topic = NamedAction(help, "mnuHelpCalibration", "Con&ducted Calibration");
  topic->setShortcut(QKeySequence::HelpContents);
  connect(topic, &QAction::triggered, this,
          [this] { ShowHelpKey(Manual::Brimtal, "Calibration", this); });
  connect(NamedAction(help, "mnuHelpContents", "&Contents"), &QAction::triggered, this,
          [this] { ShowHelpTab(Manual::Brimtal, this); });
  connect(NamedAction(help, "mnuHelpIndex", "&Index"), &QAction::triggered, this,
          [this] { ShowHelpSearch(Manual::Brimtal, this); });
  QAction* about = NamedAction(help, "mnuHelpAbout", "&About");
  // About is offered only when the caller supplied a function. The constructor's default Extras
  // has none.
  about->setEnabled(static_cast<bool>(extras_.about));
  connect(about, &QAction::triggered, this, [this] {
    if (extras_.about) extras_.about(this);
  });
}

// Uses freqs.front() and back(), which need a non-empty list; the constructor calls this only
// after Prepare has succeeded.
void frmRunCal::ShowSetup() {
  const FreqList& freqs = run_->Frequencies();
  lblSteps_->setText(QString::number(freqs.size()));
  lblDwell_->setText(ToQt(vbtext::GeneralText(setup_.FinalDwell)));
  lblStart_->setText(ToQt(vbtext::GeneralText(setup_.StartFreq)));
  lblStop_->setText(ToQt(vbtext::GeneralText(setup_.StopFreq)));
  setWindowTitle(ToQt("CDI Calibration: " + setup_.SetupDescription + extras_.titleSuffix));
  progress_->setValue(0);
  // Forward power counts as recorded only when RecordFwdPwr is exactly 1; any other value hides
  // that series on the plot.
  const bool forward = setup_.RecordFwdPwr == 1;
  lblFwdPwr_->setEnabled(forward);
  lblFwdPwrCap_->setEnabled(forward);
  // The value box takes the background of an active value box (lblSigGen_) when forward power is
  // recorded. Otherwise it takes the caption's background.
  QPalette palette = lblFwdPwr_->palette();
  palette.setColor(QPalette::Window, forward ? lblSigGen_->palette().color(QPalette::Window)
                                             : lblFwdPwrCap_->palette().color(QPalette::Window));
  lblFwdPwr_->setPalette(palette);
  plot_->Prepare(freqs.front(), freqs.back(), forward);
}

// ---- what the run shows ----

void frmRunCal::Countdown(double seconds) {
  // Shares the step panel with CurrentStepNumber; whichever is called last shows.
  statusStep_->setText(tr("Dwelling ") + FormattedNumber(seconds, "##0.0"));
}

// A new frequency or generator level makes the last readings stale. They stay greyed until
// ShowMeterLevel, ShowTestLevel or ShowFwdPower enables each label again. When forward power is
// not recorded, lblFwdPwr_ stays grey. Cable loss is not greyed.
void frmRunCal::GreyMeasured() {
  lblFwdPwr_->setEnabled(false);
  lblMeterLevel_->setEnabled(false);
  lblTestLevel_->setEnabled(false);
}

void frmRunCal::ShowFrequency(double mhz) {
  lblFreq_->setText(FormattedNumber(mhz, "0.0#####"));
  GreyMeasured();
}

void frmRunCal::ShowSigGenLevel(float dbm) {
  lblSigGen_->setText(FormattedNumber(dbm, "##0.00"));
  GreyMeasured();
}

void frmRunCal::ShowMeterLevel(float dbuv) {
  lblMeterLevel_->setText(FormattedNumber(dbuv, "##0.00"));
  lblMeterLevel_->setEnabled(true);
}

void frmRunCal::ShowTestLevel(float volts) {
  lblTestLevel_->setText(FormattedNumber(volts, "##0.000"));
  // The label is rounded to three decimals; the tooltip holds the value in full.
  lblTestLevel_->setToolTip(ToQt(vbtext::GeneralText(volts)));
  lblTestLevel_->setEnabled(true);
}

void frmRunCal::ShowCableLoss(float db) {
  lblCableLoss_->setText(FormattedNumber(db, "#0.00"));
}

void frmRunCal::ShowFwdPower(double watts) {
  lblFwdPwr_->setText(FormattedNumber(watts, "0.000"));
  lblFwdPwr_->setEnabled(true);
}

void frmRunCal::CurrentStepNumber(int step, int steps) {
  statusStep_->setText(tr("Step Number ") + QString::number(step));
  // Percentage of steps done: step 3 of 8 gives 100*3/8 = 37.5, which rounds to 38. A count of
  // zero gives 0 instead of dividing by zero.
  progress_->setValue(steps > 0 ? static_cast<int>(std::lround(100.0 * step / steps)) : 0);
}

void frmRunCal::ShowElapsed(double minutes) {
  lblElapsed_->setText(FormattedNumber(minutes, "###0.0#"));
}

// Rows before the last one already shown are taken as unchanged. With 4 rows shown and 5 given,
// first = min(4,5)-1 = 3, so rows 3 and 4 are rewritten. With 10 shown and 1 given, first is 0 and
// setRowCount drops the other 9. An empty list clears the table.
void frmRunCal::RowsChanged(const std::vector<CalPoint>& rows) {
  const int count = static_cast<int>(rows.size());
  // Recording row k replaces row k and drops any later row of an earlier run.
  const int first = std::max(0, std::min(grid_->rowCount(), count) - 1);
  grid_->setRowCount(count);
  for (int row = first; row < count; ++row) {
    const std::vector<std::string> texts = CalFieldTexts(rows[static_cast<std::size_t>(row)]);
    for (int column = 0; column < 5; ++column) {
      auto* item = new QTableWidgetItem(ToQt(texts[static_cast<std::size_t>(column)]));
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid_->setItem(row, column, item);
    }
  }
  // Keeps the newest row in view.
  if (count > 0) grid_->scrollToItem(grid_->item(count - 1, 0));
  // The plot is rebuilt from every row each time, not just from the rows that changed.
  plot_->ShowRows(rows);
}

// Disabling Start, Exit, Save and the File menu during a run works together with closeEvent to
// keep the window open until the run ends.
void frmRunCal::RunStateChanged(bool running) {
  running_ = running;
  cmdStart_->setEnabled(!running);
  cmdExit_->setEnabled(!running);
  cmdSave_->setEnabled(!running);
  mnuFile_->setEnabled(!running);
  cmdHalt_->setEnabled(running);
  statusRun_->setText(running ? tr("Running") : tr("Halted"));
}

// ---- buttons ----

void frmRunCal::Start() {
  // Run returns only once the run has ended, so the outcome is handled here.
  // RunStateChanged(false) resets the buttons whatever the run itself reported, and its "Halted"
  // text is then replaced by the outcome.
  if (!run_->Prepared() || running_) return;
  const RunOutcome outcome = run_->Run();
  RunStateChanged(false);
  switch (outcome) {
    case RunOutcome::Complete: statusRun_->setText(tr("Calibration complete")); break;
    case RunOutcome::Halted: statusRun_->setText(tr("Halted")); break;
    case RunOutcome::Failed:
      // A failure with a known frequency reports it, e.g. "Stopped at 12.5 MHz". Otherwise it
      // reports just "Stopped".
      statusRun_->setText(run_->StoppedAt() > 0
                              ? tr("Stopped at ") + FormattedNumber(run_->StoppedAt(), "0.0#####") +
                                    tr(" MHz")
                              : tr("Stopped"));
      break;
  }
}

void frmRunCal::Halt() {
  // Only raises the flag in env_. Ending the run is left to the run, which was built from env_.
  env_.haltFlag = true;
}

void frmRunCal::SaveAs() {
  if (running_) return;
  // On success the saved path is shown. A failed or cancelled save leaves the status text as it
  // was.
  if (run_->SaveAs()) {
    statusRun_->setText(tr("Saved ") + ToQt(run_->SavedPath()));
  }
}

void frmRunCal::closeEvent(QCloseEvent* event) {
  // The run uses the window's tables and list until its shutdown: it must end first.
  if (running_) {
    statusRun_->setText(tr("Halt the run before closing the window"));
    event->ignore();
    return;
  }
  // The halt flag is raised on every accepted close. Clearing callingForm_ afterwards keeps a
  // second close event from showing the calling form again.
  env_.haltFlag = true;
  if (callingForm_ != nullptr) callingForm_->show();
  callingForm_ = nullptr;
  event->accept();
}

}  // namespace brimtal
