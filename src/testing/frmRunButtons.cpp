// The run control window.
#include "testing/frmRunButtons.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>

#include "shell/Host.h"
#include "shell/Settings.h"
#include "shell/ui/UiGlobals.h"
#include "testing/TestRun.h"

namespace brimtal {

frmRunButtons::frmRunButtons(Host& host, CalInfoRecord calInfo, INISettings* settings,
                             QWidget* owner)
    : QWidget(owner,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      host_(host),
      calInfo_(std::move(calInfo)),
      settings_(settings) {
  setObjectName("frmRunButtons");
  setWindowTitle(QStringLiteral("RunTest"));
  // Shown over the test run window, which keeps the keyboard.
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* grid = new QGridLayout(this);
  cmdRun_ = NewButton("cmdRun", tr("Start"));
  cmdHalt_ = NewButton("cmdHalt", tr("Halt"));
  cmdManual_ = NewButton("cmdManual", tr("Manual"));
  cmdExit_ = NewButton("cmdExit", tr("Exit"));
  // Start and Halt share their place: only one of them is shown at a time.
  grid->addWidget(cmdRun_, 0, 0);
  grid->addWidget(cmdHalt_, 0, 0);
  grid->addWidget(cmdManual_, 1, 0);
  grid->addWidget(cmdExit_, 2, 0);
  setFixedSize(sizeHint().expandedTo(QSize(150, 0)));
  connect(cmdRun_, &QPushButton::clicked, this, &frmRunButtons::StartClicked);
  connect(cmdHalt_, &QPushButton::clicked, this, &frmRunButtons::HaltClicked);
  connect(cmdManual_, &QPushButton::clicked, this, &frmRunButtons::ManualClick);
  connect(cmdExit_, &QPushButton::clicked, this, &frmRunButtons::ExitClick);
  if (settings_ != nullptr) {
    try {
      const std::string position = settings_->GetRunButtonsPosition();
      PlaceWindow(position, this);
      placed_ = position.size() > 2;
    } catch (const SettingError&) {
      // A position that cannot be read leaves the window where the system puts it.
    }
  }
  SetHaltMode();
}

QPushButton* frmRunButtons::NewButton(const char* name, const QString& text) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(QString::fromUtf8(name));
  button->setMinimumHeight(34);
  button->setAutoDefault(false);
  return button;
}

void frmRunButtons::ButtonsVisible(bool visible) {
  if (!visible) {
    if (isVisible()) hiddenAt_ = pos();
    hide();
    return;
  }
  if (!isVisible() && !hiddenAt_.isNull()) move(hiddenAt_);
  show();
}

void frmRunButtons::SetRunMode() {
  ButtonsVisible(true);
  cmdRun_->setEnabled(false);
  cmdRun_->hide();
  cmdManual_->setEnabled(true);
  cmdExit_->setEnabled(false);
  cmdHalt_->setEnabled(true);
  cmdHalt_->show();
  defaultButton_ = nullptr;
  cancelButton_ = cmdHalt_;
  cmdHalt_->setDefault(false);
  cmdRun_->setDefault(false);
  cmdHalt_->setFocus();
}

void frmRunButtons::SetHaltMode() {
  cmdRun_->show();
  cmdRun_->setEnabled(true);
  cmdRun_->setDefault(true);
  cmdManual_->setEnabled(false);
  cmdHalt_->setEnabled(false);
  cmdHalt_->hide();
  cmdExit_->setEnabled(true);
  defaultButton_ = cmdRun_;
  cancelButton_ = cmdExit_;
  cmdRun_->setFocus();
}

void frmRunButtons::StartClicked() {
  hide();
  if (ConfirmTestSetUp(host_, calInfo_)) {
    SetRunMode();
    emit RunClick();
  }
  if (!unloading_) show();
}

void frmRunButtons::HaltClicked() {
  cmdRun_->setEnabled(false);
  cmdRun_->hide();
  cmdManual_->setEnabled(false);
  cmdExit_->setEnabled(false);
  cmdHalt_->setEnabled(false);
  cancelButton_ = cmdHalt_;
  emit HaltClick();
}

void frmRunButtons::Unload() {
  // A window never shown (the run could not be prepared) has no place to keep.
  if (settings_ != nullptr && (isVisible() || !hiddenAt_.isNull())) {
    try {
      const QPoint at = !isVisible() && !hiddenAt_.isNull() ? hiddenAt_ : pos();
      settings_->SetRunButtonsPosition(std::to_string(at.x()) + "," + std::to_string(at.y()));
    } catch (const SettingError&) {
      // The position is a convenience: a settings file that cannot be written keeps the old one.
    }
  }
  unloading_ = true;
  close();
}

void frmRunButtons::closeEvent(QCloseEvent* event) {
  // Exit closes the test run window, which closes this one.
  if (unloading_) {
    event->accept();
  } else {
    event->ignore();
  }
}

void frmRunButtons::keyPressEvent(QKeyEvent* event) {
  QPushButton* target = nullptr;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) target = defaultButton_;
  if (event->key() == Qt::Key_Escape) target = cancelButton_;
  if (target != nullptr && target->isEnabled() && target->isVisible()) {
    target->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace brimtal
