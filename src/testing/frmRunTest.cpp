// The test run window.
#include "testing/frmRunTest.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/Brimtal.h"
#include "shell/Printer.h"
#include "shell/QtHost.h"
#include "shell/TopMenu.h"
#include "shell/VbText.h"
#include "shell/frmAbout.h"
#include "shell/ui/HelpViewer.h"
#include "shell/ui/RunWindowParts.h"
#include "shell/ui/UiGlobals.h"
#include "testing/RunPrintouts.h"
#include "testing/frmManual.h"
#include "testing/frmRunButtons.h"
#include "testing/ui/RunPlot.h"

namespace brimtal {

namespace {

// Shown in the third status panel whenever ShowStatus is given an empty text, which the
// constructor does, so a new window reads idle.
constexpr const char* kIdle = "State: Idle";
// The background of every cell of a threshold row in the data table.
const QColor kThresholdRow(0xff, 0xf4, 0xc8);

// The caption of the main window, which the test run window takes.
std::string MainCaption(Brimtal& context) {
  // Takes the title of the first top-level TopMenu found; only when none is open is the caption
  // built from the host's title and the simulation suffix.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* menu = qobject_cast<TopMenu*>(window)) return FromQt(menu->windowTitle());
  }
  return context.host.AppTitle() + context.SimulatedSuffix();
}

// A null name leaves the label's object name unset; the set-up rows pass null because their
// captions are never looked up.
QLabel* Caption(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  if (name != nullptr) label->setObjectName(QString::fromUtf8(name));
  return label;
}

}  // namespace

// The order of steps matters: the sheet gets the definition before the run is built from its
// set-up text, and the run exists before BuildMenus and ShowUnitCaptions read its units.
// BuildWindow comes before BuildMenus, whose popups attach to the level labels it creates.
frmRunTest::frmRunTest(RunEnvironment env, const TestDefinition& def, const CalInfoRecord& calInfo,
                       QWidget* callingForm, Extras extras)
    : env_(std::move(env)),
      def_(def),
      calInfo_(calInfo),
      callingForm_(callingForm),
      extras_(std::move(extras)),
      sheet_(env_.host, nullptr) {
  sheet_.Record() = def_;
  run_ = std::make_unique<TestRun>(env_, def_, *this, sheet_.StringPrintTestSetup(calInfo_));
  setObjectName("frmRunTest");
  setWindowTitle(ToQt(extras_.caption));
  BuildWindow();
  BuildMenus();
  buttons_ = new frmRunButtons(env_.host, calInfo_, extras_.settings, this);
  ConnectButtons();
  // Save and Print stay unavailable until RunStateChanged reports Idle.
  mnuFile_->setEnabled(false);
  ShowStatus("");
  ShowUnitCaptions();
  if (extras_.settings != nullptr) {
    try {
      PlaceWindow(extras_.settings->GetRunTestFormPosition(), this);
    } catch (const SettingError&) {
      // A position that cannot be read leaves the window where the system puts it.
    }
  }
}

frmRunTest::~frmRunTest() = default;

// Null while no manual window is open: ShowManual clears it when manual mode ends.
frmManual* frmRunTest::ManualWindow() const {
  return manual_.data();
}

// Each Extras owns its instruments through a unique_ptr, and the environment refers to the object
// it points to. Moving the unique_ptr into the window keeps that object where it is, so the
// environment's reference stays valid.
frmRunTest* frmRunTest::Open(Brimtal& context, const std::string& testFile, QWidget* callingForm) {
  Extras extras;
  extras.instruments = std::make_unique<DriverInstruments>(context.gpib, context.sigGen, context.pm,
                                                           context.meter, context.ifi);
  // Captures the context by reference: the context must outlive the window.
  extras.about = [&context](QWidget* parent) { ShowBrimtalAbout(context, parent); };
  extras.caption = MainCaption(context);
  extras.settings = &context.settings;
  extras.testFile = testFile;
  RunEnvironment env = ContextRunEnvironment(context, *extras.instruments);
  auto* window = new frmRunTest(std::move(env), context.testSetup.Record(),
                                context.calInfo.Record(), callingForm, std::move(extras));
  // The window deletes itself when a close is accepted, so the returned pointer must not be kept
  // past its closing.
  window->setAttribute(Qt::WA_DeleteOnClose);
  // Hidden while the test run window is open; closeEvent shows it again.
  if (callingForm != nullptr) callingForm->hide();
  window->show();
  // Prepare runs after show, so its placement of the run controls maps Halt's position to the
  // screen as the window actually is.
  if (!window->Prepare()) {
    // Closing shows the calling window again.
    window->close();
    return nullptr;
  }
  return window;
}

// ---- the window ----

void frmRunTest::BuildWindow() {
  // A left column (present step, set-up, progress bar, Halt) beside a splitter holding the data
  // table and the plot.
  auto* central = new QWidget(this);
  auto* columns = new QHBoxLayout(central);
  auto* left = new QVBoxLayout;

  auto* present = new QGroupBox(tr("Present Step"), central);
  present->setObjectName("fraPresentStep");
  auto* presentGrid = new QGridLayout(present);
  // The values use the window's font, three points larger and bold.
  QFont big = font();
  big.setPointSizeF(big.pointSizeF() + 3);
  big.setBold(true);
  // Each entry fills two members at once; captions created empty depend on the units and get their
  // text from ShowUnitCaptions.
  struct Value {
    QLabel** caption;
    const char* captionName;
    const char* captionText;
    QLabel** value;
    const char* valueName;
  };
  // Locals, since their text never changes after this.
  QLabel* freqCaption = nullptr;
  QLabel* sigGenCaption = nullptr;
  const Value values[] = {
      {&freqCaption, "lblFreqCaption", "Frequency, MHz", &lblFreq_, "lblFreq"},
      {&sigGenCaption, "lblSigGenCaption", "Sig Gen, dBm", &lblSigGen_, "lblSigGen"},
      {&lblTestLevelUnits_, "lblTestLevelUnits", "", &lblTestLevel_, "lblTestLevel"},
      {&lblInducedUnits_, "lblInducedUnits", "", &lblInducedLevel_, "lblInducedLevel"},
      {&lblPwrCaption_, "lblPwrCaption", "", &lblPower_, "lblPower"},
  };
  int r = 0;
  // One row per entry, caption in column 0 and value in column 1, so rows 0 to 4.
  for (const Value& v : values) {
    *v.caption = Caption(present, v.captionName, tr(v.captionText));
    *v.value = RunValueLabel(present, v.valueName);
    (*v.value)->setFont(big);
    (*v.value)->setMinimumWidth(120);
    presentGrid->addWidget(*v.caption, r, 0);
    presentGrid->addWidget(*v.value, r, 1);
    ++r;
  }
  // A right click on a level chooses its units.
  for (QLabel* label : {lblTestLevel_, lblInducedLevel_, lblPower_}) {
    label->setContextMenuPolicy(Qt::CustomContextMenu);
  }
  // The induced level means something only with a monitor probe, and forward power only when the
  // calibration is not the signal generator's; disabled labels are drawn greyed.
  const bool probe = def_.UseMonitorProbe;
  const bool power = def_.CalDataUsed != kCalDataSigGen;
  lblInducedLevel_->setEnabled(probe);
  lblInducedUnits_->setEnabled(probe);
  lblPower_->setEnabled(power);
  lblPwrCaption_->setEnabled(power);
  left->addWidget(present);

  auto* setupBox = new QGroupBox(tr("Set-up"), central);
  setupBox->setObjectName("fraSetup");
  auto* setupGrid = new QGridLayout(setupBox);
  struct Row {
    const char* caption;
    const char* name;
    QLabel** label;
  };
  const Row rows[] = {
      {"Start, MHz", "lblStart", &lblStart_},
      {"Stop, MHz", "lblStop", &lblStop_},
      {"Steps", "lblSteps", &lblSteps_},
      {"Dwell, Sec", "lblDwell", &lblDwell_},
      {"Elapsed, Min", "lblElapsed", &lblElapsed_},
      {"Remaining, Min", "lblEstTime", &lblEstTime_},
  };
  // The counter starts again at 0 for the set-up grid.
  r = 0;
  for (const Row& row : rows) {
    setupGrid->addWidget(Caption(setupBox, nullptr, tr(row.caption)), r, 0);
    *row.label = RunValueLabel(setupBox, row.name);
    setupGrid->addWidget(*row.label, r, 1);
    ++r;
  }
  left->addWidget(setupBox);

  prgTestRun_ = new QProgressBar(central);
  prgTestRun_->setObjectName("prgTestRun");
  // A range of 0 to 1 until ShowSetup knows the number of steps; the format then reads, say, "3 /
  // 40".
  prgTestRun_->setRange(0, 1);
  prgTestRun_->setValue(0);
  prgTestRun_->setFormat(QStringLiteral("%v / %m"));
  left->addWidget(prgTestRun_);
  cmdHalt_ = new QPushButton(tr("Halt"), central);
  cmdHalt_->setObjectName("cmdHalt");
  cmdHalt_->setMinimumHeight(36);
  // Enabled only while RunStateChanged reports Running.
  cmdHalt_->setEnabled(false);
  left->addWidget(cmdHalt_);
  left->addStretch(1);
  columns->addLayout(left, 0);

  auto* splitter = new QSplitter(Qt::Horizontal, central);
  // Read-only and selected a whole row at a time; the header labels come from kRunColumnHeaders in
  // order.
  grid_ = new QTableWidget(0, kRunColumns, splitter);
  grid_->setObjectName("flxTestData");
  QStringList headers;
  for (const char* header : kRunColumnHeaders) headers << QString::fromUtf8(header);
  grid_->setHorizontalHeaderLabels(headers);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Each row is the font's height plus 6 pixels.
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  // Wide enough for a threshold's offset.
  grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  grid_->setMinimumWidth(470);
  plot_ = new RunPlot(splitter);
  plot_->setMinimumWidth(520);
  splitter->addWidget(grid_);
  splitter->addWidget(plot_);
  // The table and the plot share extra width 2 to 3.
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);
  columns->addWidget(splitter, 1);
  setCentralWidget(central);

  // Panel 0 shows the countdown, panel 1 the step number and panel 2 the status; only panel 2
  // stretches, taking what the first two leave.
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    panels_[i] = new QLabel(this);
    panels_[i]->setObjectName(QString("StatusBarPanel%1").arg(i + 1));
    panels_[i]->setFrameShape(QFrame::Panel);
    panels_[i]->setFrameShadow(QFrame::Sunken);
    // A fixed height (the width of the first two is fixed too, below) spares the status bar
    // a new layout each time the countdown changes, ten times a second in a dwell.
    panels_[i]->setText(QStringLiteral("Step# 0"));
    panels_[i]->setFixedHeight(panels_[i]->sizeHint().height());
    panels_[i]->clear();
    statusBar()->addWidget(panels_[i], i == 2 ? 1 : 0);
  }
  statusBar()->setObjectName("StatusBar");
  resize(1320, 680);
  connect(cmdHalt_, &QPushButton::clicked, this, &frmRunTest::Halt);
}

// Builds one exclusive, checkable submenu; each action's object name is the menu's name followed
// by its code, which ShowUnitCaptions uses to check the right action again. The choose function is
// copied into each action's handler.
QMenu* frmRunTest::UnitsMenu(const char* name, const char* text,
                             std::span<const UnitChoice> choices, int current,
                             std::function<void(int)> choose) {
  auto* menu = new QMenu(tr(text), this);
  menu->setObjectName(QString::fromUtf8(name));
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  for (const UnitChoice& choice : choices) {
    QAction* action = menu->addAction(QString::fromUtf8(choice.text));
    // For example the name "mnuUnitsTarget" and code 3 give "mnuUnitsTarget3".
    action->setObjectName(QString::fromUtf8(name) + QString::number(choice.code));
    action->setCheckable(true);
    action->setChecked(choice.code == current);
    group->addAction(action);
    const int code = choice.code;
    // After the run's units change, the captions and the present values are drawn again in the new
    // units, without waiting for the run.
    connect(action, &QAction::triggered, this, [this, choose, code] {
      choose(code);
      ShowUnitCaptions();
      ShowPresentValues();
    });
  }
  return menu;
}

void frmRunTest::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->setObjectName("mnuFile");
  mnuFile_ = file;
  connect(NamedAction(file, "mnuFileSave", "&Save"), &QAction::triggered, this, &frmRunTest::Save);
  QMenu* print = file->addMenu(tr("&Print"));
  print->setObjectName("mnuFilePrint");
  connect(NamedAction(print, "mnuFilePrintBrief", "&Brief, Run Data Only"), &QAction::triggered,
          this, [this] { Print(Printout::Brief); });
  connect(NamedAction(print, "mnuFilePrintDetailed", "&Detailed, Setup and Run Data"),
          &QAction::triggered, this, [this] { Print(Printout::Detailed); });
  connect(NamedAction(print, "mnuFilePrintThreshold", "&Threshold Data Only"), &QAction::triggered,
          this, [this] { Print(Printout::Threshold); });
  file->addSeparator();
  // Exit only asks to close: closeEvent refuses while the run is not Idle.
  connect(NamedAction(file, "mnuFileExit", "E&xit"), &QAction::triggered, this, &QWidget::close);

  // This reference into the run is why the constructor builds the run before the menus.
  DisplayUnits& units = run_->Units();
  QMenu* unitsMenu = menuBar()->addMenu(tr("&Units"));
  unitsMenu->setObjectName("mnuUnits");
  mnuUnitsTarget_ = UnitsMenu("mnuUnitsTarget", "&Target Test Level", DisplayUnits::TargetChoices(),
                              units.Target(), [this](int code) { run_->Units().SetTarget(code); });
  mnuUnitsInduced_ =
      UnitsMenu("mnuUnitsInduced", "&Induced Level", DisplayUnits::InducedChoices(),
                units.Induced(), [this](int code) { run_->Units().SetInduced(code); });
  mnuUnitsPower_ = UnitsMenu("mnuUnitsPower", "&Power", DisplayUnits::PowerChoices(), units.Power(),
                             [this](int code) { run_->Units().SetPower(code); });
  unitsMenu->addMenu(mnuUnitsTarget_);
  unitsMenu->addMenu(mnuUnitsInduced_);
  unitsMenu->addMenu(mnuUnitsPower_);
  // The same conditions as the matching labels in BuildWindow.
  mnuUnitsInduced_->setEnabled(def_.UseMonitorProbe);
  mnuUnitsPower_->setEnabled(def_.CalDataUsed != kCalDataSigGen);
  // A right click, enabled by the custom context menu policy set in BuildWindow, opens the same
  // units submenu at the click's screen position.
  const auto popup = [this](QLabel* label, QMenu* menu) {
    connect(label, &QWidget::customContextMenuRequested, this,
            [label, menu](const QPoint& at) { menu->popup(label->mapToGlobal(at)); });
  };
  popup(lblTestLevel_, mnuUnitsTarget_);
  popup(lblInducedLevel_, mnuUnitsInduced_);
  popup(lblPower_, mnuUnitsPower_);

  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->setObjectName("mnuHelp");
  QAction* topic = NamedAction(help, "mnuHelpTestrun", "&Running Tests");
  // Bound to the platform's standard help key.
  topic->setShortcut(QKeySequence::HelpContents);
  connect(topic, &QAction::triggered, this,
          [this] { ShowHelpKey(Manual::Brimtal, QStringLiteral("running tests"), this); });
  connect(NamedAction(help, "mnuHelpContents", "&Contents"), &QAction::triggered, this,
          [this] { ShowHelpTab(Manual::Brimtal, this); });
  connect(NamedAction(help, "mnuHelpIndex", "&Index"), &QAction::triggered, this,
          [this] { ShowHelpSearch(Manual::Brimtal, this); });
  QAction* about = NamedAction(help, "mnuHelpAbout", "&About");
  // Enabled only when an about function was supplied; Open always supplies one.
  about->setEnabled(static_cast<bool>(extras_.about));
  connect(about, &QAction::triggered, this, [this] {
    if (extras_.about) extras_.about(this);
  });
}

void frmRunTest::ConnectButtons() {
  connect(buttons_, &frmRunButtons::RunClick, this, &frmRunTest::OnRunClick);
  connect(buttons_, &frmRunButtons::HaltClick, this, &frmRunTest::Halt);
  connect(buttons_, &frmRunButtons::ManualClick, this, &frmRunTest::OnManualClick);
  // Exit from the run controls goes through closeEvent, like the File menu's Exit.
  connect(buttons_, &frmRunButtons::ExitClick, this, &QWidget::close);
}

// The start and stop frequencies are shown even when the run cannot be prepared; false then leaves
// the set-up empty, and Open closes the window.
bool frmRunTest::Prepare() {
  lblStart_->setText(ToQt(vbtext::GeneralText(def_.StartFreq)));
  lblStop_->setText(ToQt(vbtext::GeneralText(def_.StopFreq)));
  if (!run_->Prepare()) return false;
  ShowSetup();
  // Without a place of its own, the run controls go below Halt, where the window has room.
  if (!buttons_->Placed()) {
    // 24 pixels below Halt's bottom edge, in screen coordinates.
    buttons_->move(cmdHalt_->mapToGlobal(QPoint(0, cmdHalt_->height() + 24)));
  }
  return true;
}

void frmRunTest::ShowSetup() {
  // The first and last steps give the plot its frequency span, so the table must hold at least one
  // step here.
  const TestTable& table = run_->Table();
  lblSteps_->setText(QString::number(table.size()));
  // The estimate for the whole run fills the Remaining field until ShowTimes replaces it.
  lblEstTime_->setText(FormattedNumber(run_->EstimatedMinutes(), "##0.0"));
  lblEstTime_->setToolTip(tr("Estimated time of the whole run, minutes"));
  prgTestRun_->setRange(0, static_cast<int>(table.size()));
  prgTestRun_->setValue(0);
  plot_->Prepare(table.front().Freq, table.back().Freq, def_.UseMonitorProbe,
                 def_.CalDataUsed != kCalDataSigGen);
}

void frmRunTest::ShowUnitCaptions() {
  const DisplayUnits& units = run_->Units();
  lblTestLevelUnits_->setText(ToQt(units.TargetCaption()));
  lblInducedUnits_->setText(ToQt(units.InducedCaption()));
  lblInducedLevel_->setToolTip(ToQt(units.InducedToolTip()));
  lblPwrCaption_->setText(ToQt(units.PowerCaption()));
  // Sets each menu's checks from the units themselves, so the menus agree with them whichever way
  // they were changed.
  const auto check = [](QMenu* menu, int code) {
    for (QAction* action : menu->actions()) {
      action->setChecked(action->objectName() == menu->objectName() + QString::number(code));
    }
  };
  check(mnuUnitsTarget_, units.Target());
  check(mnuUnitsInduced_, units.Induced());
  check(mnuUnitsPower_, units.Power());
}

// ---- what the run shows ----

void frmRunTest::Countdown(double seconds) {
  // The countdown is shown with one decimal place.
  panels_[0]->setText(tr("Dwelling ") + FormattedNumber(seconds, "##0.0"));
}

void frmRunTest::ShowStatus(const std::string& text) {
  // An empty text means the run is idle.
  panels_[2]->setText(text.empty() ? QString::fromUtf8(kIdle) : ToQt(text));
}

void frmRunTest::CurrentStepNumber(int step, int steps) {
  panels_[1]->setText(tr("Step# ") + QString::number(step));
  // The maximum of at least 1 keeps the range non-empty, and the step is clamped into it: 0 steps
  // and step 5 give a range of 0 to 1 and a value of 1.
  prgTestRun_->setRange(0, std::max(1, steps));
  prgTestRun_->setValue(std::clamp(step, 0, std::max(1, steps)));
}

void frmRunTest::ShowPresentStep(const PresentStep& present) {
  // Kept so that a change of units can redraw the values without the run.
  present_ = present;
  ShowPresentValues();
}

// A level not measured since the generator level changed is drawn grey.
void frmRunTest::Measured(QLabel* label, bool measured) {
  // Both the active and the inactive text colour are taken from the application's palette: the
  // normal ones when measured, the disabled colour for both otherwise. The property records the
  // state on the label itself.
  QPalette palette = label->palette();
  const QPalette normal = QApplication::palette(label);
  palette.setColor(
      QPalette::Active, QPalette::WindowText,
      normal.color(measured ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  palette.setColor(
      QPalette::Inactive, QPalette::WindowText,
      normal.color(measured ? QPalette::Inactive : QPalette::Disabled, QPalette::WindowText));
  label->setPalette(palette);
  label->setProperty("measured", measured);
}

void frmRunTest::ShowPresentValues() {
  const PresentStep& p = present_;
  DisplayUnits& units = run_->Units();
  // A frequency of zero or less means no step yet: the frequency and the dwell stay blank, as does
  // each value the step does not carry.
  lblFreq_->setText(p.FreqMhz > 0 ? FormattedNumber(p.FreqMhz, "0.0#####") : QString());
  lblSigGen_->setText(p.SigGenDbm ? FormattedNumber(*p.SigGenDbm, "##0.0") : QString());
  if (p.TestLevelDbuv) {
    lblTestLevel_->setText(ToQt(units.TestLevelText(*p.TestLevelDbuv)));
    lblTestLevel_->setToolTip(ToQt(units.TestLevelToolTip()));
  } else {
    lblTestLevel_->clear();
  }
  lblInducedLevel_->setText(p.InducedDbua ? ToQt(units.InducedText(*p.InducedDbua)) : QString());
  Measured(lblInducedLevel_, p.InducedMeasured);
  lblPower_->setText(p.FwdPowerDbm ? ToQt(units.PowerText(*p.FwdPowerDbm)) : QString());
  Measured(lblPower_, p.PowerMeasured);
  lblDwell_->setText(p.FreqMhz > 0 ? FormattedNumber(p.DwellS, "###0.00") : QString());
}

void frmRunTest::FillRow(int row, const RunRow& data) {
  const auto texts = RunCellTexts(data);
  // A row index may hold a threshold in one fill and an ordinary row in the next, so a comment
  // span left at column 2 is removed before the cells are set.
  if (grid_->columnSpan(row, 2) > 1) grid_->setSpan(row, 2, 1, 1);
  for (int column = 0; column < kRunColumns; ++column) {
    auto* item = new QTableWidgetItem(ToQt(texts[static_cast<std::size_t>(column)]));
    const bool comment = data.Threshold && column == 2;
    item->setTextAlignment((comment ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    // A threshold row is tinted across all its cells, and its comment column is aligned left.
    if (data.Threshold) item->setBackground(kThresholdRow);
    // The value that met the leveling criteria stands out.
    if (!data.Threshold &&
        texts[static_cast<std::size_t>(column)].find(kReachedMark) != std::string::npos) {
      QFont bold = item->font();
      bold.setBold(true);
      item->setFont(bold);
    }
    grid_->setItem(row, column, item);
  }
  // A comment may be long: it takes the empty cells after it.
  if (data.Threshold) grid_->setSpan(row, 2, 1, kRunColumns - 2);
}

// changedRow below zero asks for a full refill. The calibration cache runs parallel to the rows:
// it is cleared on a full refill or when the rows shrank, and otherwise only rows added since the
// last call are looked up. Threshold rows get an empty calibration.
void frmRunTest::RowsChanged(const RunData& rows, int changedRow) {
  if (changedRow < 0 || rows.size() < calibration_.size()) calibration_.clear();
  for (std::size_t i = calibration_.size(); i < rows.size(); ++i) {
    calibration_.push_back(rows[i].Threshold ? StepCalibration{}
                                             : run_->CalibrationAt(rows[i].Freq));
  }
  const int count = static_cast<int>(rows.size());
  const int before = grid_->rowCount();
  // A full refill may move threshold rows, so every old span goes.
  if (changedRow < 0) grid_->clearSpans();
  grid_->setRowCount(count);
  // Rows before the changed one are kept: with 10 rows shown, changedRow 4 refills rows 4 onward,
  // and changedRow 12 refills from row 10, the first new row.
  const int first = changedRow < 0 ? 0 : std::min(changedRow, before);
  for (int row = first; row < count; ++row) FillRow(row, rows[static_cast<std::size_t>(row)]);
  if (changedRow >= 0 && changedRow < count) {
    grid_->scrollToItem(grid_->item(changedRow, 0));
  }
  // The plots are rebuilt from all the rows on every call.
  plot_->ShowPlots(RunPlots(rows, calibration_));
}

void frmRunTest::ShowTimes(double elapsedMinutes, double remainingMinutes) {
  lblElapsed_->setText(FormattedNumber(elapsedMinutes, "##0.0"));
  lblEstTime_->setText(FormattedNumber(remainingMinutes, "##0.0"));
}

// The state kept here decides whether Save, Print and closing are allowed.
void frmRunTest::RunStateChanged(TestRunState state) {
  state_ = state;
  switch (state) {
    case TestRunState::Running:
      mnuFile_->setEnabled(false);
      cmdHalt_->setEnabled(true);
      buttons_->ButtonsVisible(true);
      break;
    // The manual window is opened where the run controls were.
    case TestRunState::Manual: buttons_->ButtonsVisible(false); break;
    case TestRunState::Ending:
      cmdHalt_->setEnabled(false);
      buttons_->ButtonsVisible(false);
      break;
    case TestRunState::Idle:
      cmdHalt_->setEnabled(false);
      buttons_->ButtonsVisible(true);
      mnuFile_->setEnabled(true);
      // Back to Start and Exit for the next run.
      buttons_->SetHaltMode();
      break;
  }
}

// Inactive: any open manual window is closed. Active with a window open: the window follows the
// run. Active with none: a window is made and opened.
void frmRunTest::ShowManual(const ManualState& manual) {
  if (!manual.Active) {
    if (manual_) {
      manual_->Unload();
      // The deletion is deferred to the event loop, so a call arriving from within one of the
      // window's own signal handlers does not delete it under itself.
      manual_->deleteLater();
      manual_ = nullptr;
    }
    return;
  }
  if (manual_) {
    manual_->Follow(manual);
    return;
  }
  manual_ = new frmManual(env_.host, extras_.settings, this);
  // The step count comes before the step, because the step bar's range starts at 1 to 1 and would
  // clamp a higher step.
  manual_->manualNumSteps(manual.HighestStep);
  manual_->ManualStepNum(manual.Step);
  manual_->ManualFreq(manual.FreqMhz);
  manual_->ManualInitLevOffset(manual.OffsetDb);
  manual_->ModEnabled(manual.ModEnabled);
  connect(manual_, &frmManual::manStepNumChange, this,
          [this](int step) { run_->ManualStepChange(step); });
  connect(manual_, &frmManual::manLevOffsetChange, this,
          [this](float offset) { run_->ManualLevelOffsetChange(offset); });
  // The frequency and offset the signal carries are not used: the run logs the threshold from its
  // own state.
  connect(manual_, &frmManual::manThresholdClick, this, [this] { run_->ManualThreshold(); });
  connect(manual_, &frmManual::manExitClick, this, [this] { run_->ManualReturn(); });
  connect(manual_, &frmManual::manRfOn, this, [this](bool on) { run_->ManualRfOn(on); });
  connect(manual_, &frmManual::manModOn, this, [this](bool on) { run_->ManualModOn(on); });
  // In place of the run controls, which are hidden meanwhile.
  manual_->Open(manual.RfOn, buttons_->pos());
}

// ---- the operator ----

void frmRunTest::OnRunClick() {
  // One-shot: taken and cleared before the run starts, so a later Start begins an ordinary run.
  const bool manual = startInManual_;
  startInManual_ = false;
  run_->RunCdiTest(manual);
  // Also when the run was refused (another run is in progress): Start again.
  if (state_ == TestRunState::Idle) buttons_->SetHaltMode();
}

void frmRunTest::OnManualClick() {
  // No run in progress: Manual starts one that enters manual mode at once.
  if (!run_->RequestManual()) return;
  // Read by OnRunClick when StartClicked emits RunClick. Cleared again afterwards in case the
  // set-up question was declined and no RunClick came.
  startInManual_ = true;
  buttons_->StartClicked();
  startInManual_ = false;
}

void frmRunTest::Halt() {
  run_->Halt();
}

void frmRunTest::Save() {
  // Saving is refused while a run is in progress, as the disabled File menu already suggests.
  if (state_ != TestRunState::Idle) return;
  run_->SaveRunData();
}

void frmRunTest::Print(Printout which) {
  if (state_ != TestRunState::Idle) return;
  // The print job is named after the saved run file, else after the test file.
  const std::string document = run_->SavedPath().empty() ? extras_.testFile : run_->SavedPath();
  std::unique_ptr<Printer> printer = env_.host.PrinterDialog({"Printer", document});
  // A null printer means the dialog was cancelled, and nothing is printed.
  if (!printer) return;
  const RunData& rows = run_->Rows();
  switch (which) {
    case Printout::Brief: PrintRunData(env_.host, *printer, rows, RunFileForm::Full); break;
    case Printout::Detailed:
      // The detailed printout also draws the plots, from the same cached calibration as the
      // screen.
      PrintDetailed(env_.host, *printer, sheet_, calInfo_, rows, RunPlots(rows, calibration_));
      break;
    case Printout::Threshold:
      PrintRunData(env_.host, *printer, rows, RunFileForm::Threshold);
      break;
  }
}

// ---- closing ----

void frmRunTest::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The countdown and the step number take a quarter of the bar each.
  const int quarter = statusBar()->width() / 4;
  panels_[0]->setFixedWidth(quarter);
  panels_[1]->setFixedWidth(quarter);
}

void frmRunTest::closeEvent(QCloseEvent* event) {
  // The run works with this window's tables until its shutdown: it must end first.
  if (state_ != TestRunState::Idle) {
    event->ignore();
    return;
  }
  // The position is kept only once the close is accepted.
  if (extras_.settings != nullptr) {
    try {
      extras_.settings->SetRunTestFormPosition(WindowPositionText(this));
    } catch (const SettingError&) {
      // The position is a convenience: a settings file that cannot be written keeps the old one.
    }
  }
  // The run controls refuse any close until Unload lets them go.
  buttons_->Unload();
  if (callingForm_) callingForm_->show();
  // Cleared so that a repeated close does not show the calling window again.
  callingForm_ = nullptr;
  event->accept();
}

}  // namespace brimtal
