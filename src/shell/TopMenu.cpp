// The main menu.
#include "shell/TopMenu.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "instruments/script/ParseReply.h"
#include "shell/Brimtal.h"
#include "shell/QtHost.h"
#include "shell/frmAbout.h"
#include "shell/ui/HelpViewer.h"
#include "ui_TopMenu.h"

namespace brimtal {

namespace {

// 250 ms gives four checks per second.
constexpr int kRfStateRefreshMs = 250;

// Maps each activity to its button. The return after the switch covers a value outside the three
// named ones.
QPushButton* ButtonOf(Ui::TopMenu& ui, TopMenu::Activity which) {
  switch (which) {
    case TopMenu::Activity::ConfigSys: return ui.cmdConfigSys;
    case TopMenu::Activity::Calibration: return ui.cmdCalibration;
    case TopMenu::Activity::RunTest: return ui.cmdRunTest;
  }
  return ui.cmdConfigSys;
}

}  // namespace

TopMenu::TopMenu(Brimtal& context, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TopMenu>()), context_(context) {
  ui_->setupUi(this);
  // Scaling with KeepAspectRatio fits the picture inside 160×160 without distortion.
  ui_->Image1->setPixmap(
      ProductPicture().scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  QFont title = ui_->Label1->font();
  // Sizes are relative to the designer font: the title is 1.6 times larger and bold, the subtitle
  // 1.2 times.
  title.setPointSizeF(title.pointSizeF() * 1.6);
  title.setBold(true);
  ui_->Label1->setFont(title);
  QFont subtitle = ui_->Label2->font();
  subtitle.setPointSizeF(subtitle.pointSizeF() * 1.2);
  ui_->Label2->setFont(subtitle);
  // Every activity button starts disabled until SetActivity gives it an opener. The lambda
  // captures which by value, so each button opens its own activity.
  for (auto which : {Activity::ConfigSys, Activity::Calibration, Activity::RunTest}) {
    QPushButton* button = ButtonOf(*ui_, which);
    button->setEnabled(false);
    connect(button, &QPushButton::clicked, this, [this, which] { OpenActivity(which); });
  }
  // Exit goes through close(), so closeEvent and the Closing signal run just as they do for the
  // window's close button.
  connect(ui_->cmdExit, &QPushButton::clicked, this, &QWidget::close);
  connect(ui_->mnuHelpContents, &QAction::triggered, this,
          [this] { ShowHelpKey(Manual::Brimtal, QStringLiteral("TopMenu"), this); });
  connect(ui_->mnuHelpSearch, &QAction::triggered, this,
          [this] { ShowHelpSearch(Manual::Brimtal, this); });
  connect(ui_->mnuHelpAbout, &QAction::triggered, this, &TopMenu::ShowAbout);
  ShowBus();
  ShowRfState();
  // The fixed size is set only after the status-bar widgets are added, so the window fits them
  // too.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TopMenu::ShowRfState() {
  // The label and the timer are children of the window, so Qt deletes them along with it.
  auto* lblRfOn = new QLabel(QStringLiteral("RF ON"), this);
  lblRfOn->setObjectName(QStringLiteral("lblRfOn"));
  lblRfOn->setStyleSheet(
      QStringLiteral("color: white; background-color: #c00000; font-weight: bold; "
                     "padding: 1px 8px; margin-right: 4px;"));
  lblRfOn->setToolTip(QStringLiteral("The signal generator's output is on"));
  statusBar()->addPermanentWidget(lblRfOn);
  // What the generator's driver believes, looked at a few times a second: runs and windows
  // switch RF through the driver, and their waits let this timer run.
  auto refresh = [this, lblRfOn] { lblRfOn->setVisible(context_.sigGen.RfIsOn()); };
  auto* timer = new QTimer(this);
  timer->setObjectName(QStringLiteral("tmrRfState"));
  connect(timer, &QTimer::timeout, this, refresh);
  timer->start(kRfStateRefreshMs);
  // Calling refresh once before the first tick makes the label correct from the start.
  refresh();
}

void TopMenu::ShowBus() {
  // A simulated bus gets a note and bold orange text; a real one gets the plain description.
  const bool simulated = context_.bus->IsSimulated();
  auto* lblBus = new QLabel(this);
  lblBus->setObjectName(QStringLiteral("lblBus"));
  statusBar()->addWidget(lblBus, 1);
  lblBus->setText(ToQt("Instruments: " + context_.bus->Description() +
                       (simulated ? " \u2014 no real instrument is driven" : std::string())));
  lblBus->setStyleSheet(simulated ? QStringLiteral("color: #a05000; font-weight: bold;")
                                  : QString());
}

TopMenu::~TopMenu() = default;

void TopMenu::SetActivity(Activity which, Opener open) {
  // An empty opener disables the button, and a non-empty one enables it.
  ButtonOf(*ui_, which)->setEnabled(static_cast<bool>(open));
  // The enum's order, ConfigSys 0 to RunTest 2, indexes the three slots of openers_.
  openers_[static_cast<int>(which)] = std::move(open);
}

bool TopMenu::OpenActivity(Activity which) {
  const Opener& open = openers_[static_cast<int>(which)];
  if (!open) return false;
  QWidget* window = open(*this);
  // The menu hides only when a window actually opened; with nullptr it stays visible.
  if (window == nullptr) return false;
  hide();
  return true;
}

void TopMenu::SetCaption(const std::string& caption) {
  // Every caption that arrives through the display interface gets the context's SimulatedSuffix.
  setWindowTitle(ToQt(caption + context_.SimulatedSuffix()));
}

void TopMenu::SetLabel1(const std::string& text) {
  ui_->Label1->setText(ToQt(text));
}

void TopMenu::ShowAbout() {
  frmAbout about({QStringLiteral("Brimtal"), QStringLiteral("Brimtal RF Immunity"),
                  QStringLiteral("Conducted RF immunity testing for the EMC laboratory"),
                  ToQt(ScriptEngineVersionText(context_.script)), QPixmap()},
                 context_.host, this);
  // exec runs the dialog modally, and the stack object is destroyed once it returns.
  about.exec();
}

void TopMenu::closeEvent(QCloseEvent* event) {
  // The main menu never refuses to close; closing it ends the program.
  emit Closing();
  event->accept();
}

}  // namespace brimtal
