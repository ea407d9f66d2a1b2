// The manual mode window and its arrow keys.
#include "testing/frmManual.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "shell/Host.h"
#include "shell/QtHost.h"
#include "shell/Settings.h"
#include "shell/VbText.h"
#include "shell/ui/RunWindowParts.h"
#include "shell/ui/UiGlobals.h"

namespace brimtal {

namespace {

constexpr const char* kHookName = "ManualKeyHook";
constexpr const char* kFreqFormat = "#0.0#####";

bool IsArrow(int key) {
  return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

// Lives as a child of the application while it is installed: the application is where the
// program keeps whether it is.
class ManualKeyHook final : public QObject {
 public:
  explicit ManualKeyHook(frmManual& window) : QObject(qApp), window_(&window) {
    setObjectName(QString::fromUtf8(kHookName));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
      return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // A dialog in front (the threshold's comment) keeps its keys.
    if (!IsArrow(key->key()) || window_.isNull() || QApplication::activeModalWidget() != nullptr) {
      return QObject::eventFilter(watched, event);
    }
    // Acts on the key going down (and on each repeat while it is held); swallows both.
    if (event->type() == QEvent::KeyPress) window_->ArrowKey(key->key());
    return true;
  }

 private:
  QPointer<frmManual> window_;
};

ManualKeyHook* InstalledHook() {
  if (qApp == nullptr) return nullptr;
  return qApp->findChild<ManualKeyHook*>(QString::fromUtf8(kHookName), Qt::FindDirectChildrenOnly);
}

}  // namespace

bool InstallKeyHook(Host& host, frmManual& window) {
  if (qApp == nullptr) return false;
  if (InstalledHook() != nullptr) {
    host.MsgBox("Don't hook WH_KEYBOARD twice or you will be unable to unhook it.");
    return false;
  }
  qApp->installEventFilter(new ManualKeyHook(window));
  return true;
}

void RemoveKeyHook() {
  if (ManualKeyHook* hook = InstalledHook()) {
    qApp->removeEventFilter(hook);
    delete hook;
  }
}

bool KeyHookInstalled() {
  return InstalledHook() != nullptr;
}

frmManual::frmManual(Host& host, INISettings* settings, QWidget* owner)
    : QWidget(owner,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      host_(host),
      settings_(settings) {
  setObjectName("frmManual");
  setWindowTitle(QStringLiteral("Manual Mode"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  BuildWindow();
  timer1_ = new QTimer(this);
  timer1_->setObjectName("Timer1");
  timer1_->setInterval(kTimerPeriodMs);
  connect(timer1_, &QTimer::timeout, this, &frmManual::TimerTick);
  connect(scrFreqStep_, &QScrollBar::valueChanged, this, &frmManual::StepScrolled);
  connect(scrDbOffset_, &QScrollBar::sliderMoved, this, &frmManual::ShowOffset);
  connect(scrDbOffset_, &QScrollBar::valueChanged, this, &frmManual::OffsetScrolled);
  connect(chkRfOn_, &QCheckBox::toggled, this, [this](bool on) {
    wantRf_ = on;
    BoxChanged();
  });
  connect(chkModOn_, &QCheckBox::toggled, this, [this](bool on) {
    wantMod_ = on;
    BoxChanged();
  });
  connect(cmdThreshold_, &QPushButton::clicked, this, [this] {
    Flush();
    emit manThresholdClick(vbtext::Val(FromQt(lblFreq_->text())),
                           static_cast<float>(scrDbOffset_->value()) / 10.0f);
  });
  connect(cmdReturn_, &QPushButton::clicked, this, [this] {
    Flush();
    emit manExitClick();
  });
}

frmManual::~frmManual() {
  if (hooked_) RemoveKeyHook();
}

void frmManual::BuildWindow() {
  auto* layout = new QGridLayout(this);
  auto* freqBox = new QGroupBox(tr("Frequency, Mhz"), this);
  auto* freqLayout = new QVBoxLayout(freqBox);
  scrFreqStep_ = new QScrollBar(Qt::Horizontal, freqBox);
  scrFreqStep_->setObjectName("scrFreqStep");
  scrFreqStep_->setRange(1, 1);
  scrFreqStep_->setValue(1);
  scrFreqStep_->setSingleStep(1);
  scrFreqStep_->setPageStep(1);
  scrFreqStep_->setMinimumWidth(220);
  lblFreq_ = RunValueLabel(freqBox, "lblFreq");
  lblFreq_->setAlignment(Qt::AlignCenter);
  freqLayout->addWidget(scrFreqStep_);
  freqLayout->addWidget(lblFreq_);

  auto* offsetBox = new QGroupBox(tr("dB offset"), this);
  auto* offsetLayout = new QHBoxLayout(offsetBox);
  scrDbOffset_ = new QScrollBar(Qt::Vertical, offsetBox);
  scrDbOffset_->setObjectName("scrDbOffset");
  // 0 at the top, -30.0 dB at the bottom: the level reached is the most there is.
  scrDbOffset_->setRange(kLowestOffsetTenths, 0);
  scrDbOffset_->setInvertedAppearance(true);
  scrDbOffset_->setInvertedControls(true);
  scrDbOffset_->setSingleStep(1);
  scrDbOffset_->setPageStep(1);
  scrDbOffset_->setValue(0);
  scrDbOffset_->setMinimumHeight(150);
  lblOffset_ = RunValueLabel(offsetBox, "lblOffset");
  lblOffset_->setMinimumWidth(70);
  offsetLayout->addWidget(scrDbOffset_);
  offsetLayout->addWidget(lblOffset_, 0, Qt::AlignVCenter);

  chkRfOn_ = new QCheckBox(tr("RF &On"), this);
  chkRfOn_->setObjectName("chkRfOn");
  chkRfOn_->setChecked(true);
  chkModOn_ = new QCheckBox(tr("Modulation On"), this);
  chkModOn_->setObjectName("chkModOn");
  cmdThreshold_ = new QPushButton(tr("Log &Threshold"), this);
  cmdThreshold_->setObjectName("cmdThreshold");
  cmdReturn_ = new QPushButton(tr("&Return"), this);
  cmdReturn_->setObjectName("cmdReturn");
  for (QPushButton* button : {cmdThreshold_, cmdReturn_}) {
    button->setMinimumHeight(32);
    button->setAutoDefault(false);
  }

  auto* right = new QVBoxLayout;
  right->addWidget(chkRfOn_);
  right->addWidget(chkModOn_);
  right->addStretch(1);
  right->addWidget(cmdThreshold_);
  right->addWidget(cmdReturn_);
  layout->addWidget(freqBox, 0, 0, 1, 2);
  layout->addWidget(offsetBox, 1, 0);
  layout->addLayout(right, 1, 1);
  ShowOffset(0);
}

// ---- set when manual mode begins ----

void frmManual::ModEnabled(bool enabled) {
  const QSignalBlocker quiet(chkModOn_);
  chkModOn_->setEnabled(enabled);
  chkModOn_->setChecked(enabled);
}

void frmManual::ManualFreq(double mhz) {
  lblFreq_->setText(ToQt(vbtext::Format(mhz, kFreqFormat)));
}

void frmManual::ManualStepNum(int step) {
  const QSignalBlocker quiet(scrFreqStep_);
  scrFreqStep_->setValue(step);
}

void frmManual::ManualInitLevOffset(float db) {
  const QSignalBlocker quiet(scrDbOffset_);
  scrDbOffset_->setValue(static_cast<int>(std::lround(db * 10.0f)));
  ShowOffset(scrDbOffset_->value());
}

void frmManual::manualNumSteps(int steps) {
  const QSignalBlocker quiet(scrFreqStep_);
  scrFreqStep_->setRange(1, std::max(1, steps));
}

void frmManual::Open(bool rfOn, QPoint at) {
  {
    const QSignalBlocker quiet(chkRfOn_);
    chkRfOn_->setChecked(rfOn);
  }
  std::string position;
  if (settings_ != nullptr) {
    try {
      position = settings_->GetManualFormPosition();
    } catch (const SettingError&) {
      // A position that cannot be read counts as none.
    }
  }
  if (position.size() > 2) {
    PlaceWindow(position, this);
  } else if (!at.isNull()) {
    move(at);
  }
  show();
  hooked_ = InstallKeyHook(host_, *this);
  stepChanged_ = offsetChanged_ = raised_ = false;
  wantRf_.reset();
  wantMod_.reset();
  timer1_->start();
}

void frmManual::Follow(const ManualState& state) {
  ManualFreq(state.FreqMhz);
  // A box the operator changed while the run was acting keeps what the operator chose until
  // the run has acted on it.
  const QSignalBlocker quietRf(chkRfOn_);
  if (!wantRf_) chkRfOn_->setChecked(state.RfOn);
  if (chkModOn_->isEnabled() && !wantMod_) {
    const QSignalBlocker quietMod(chkModOn_);
    chkModOn_->setChecked(state.ModOn);
  }
}

void frmManual::Unload() {
  if (hooked_) RemoveKeyHook();
  hooked_ = false;
  timer1_->stop();
  wantRf_.reset();
  wantMod_.reset();
  // The run switched modulation back on before it continues.
  if (chkModOn_->isEnabled()) {
    const QSignalBlocker quiet(chkModOn_);
    chkModOn_->setChecked(true);
  }
  if (settings_ != nullptr) {
    try {
      settings_->SetManualFormPosition(WindowPositionText(this));
    } catch (const SettingError&) {
      // The position is a convenience: a settings file that cannot be written keeps the old one.
    }
  }
  unloading_ = true;
  close();
}

void frmManual::closeEvent(QCloseEvent* event) {
  // Manual mode ends with Return (or Halt in the test run window).
  if (unloading_) {
    event->accept();
  } else {
    event->ignore();
  }
}

// ---- changes and the timer ----

void frmManual::ArrowKey(int key) {
  QScrollBar* bar = key == Qt::Key_Up || key == Qt::Key_Down ? scrDbOffset_ : scrFreqStep_;
  const int delta = key == Qt::Key_Up || key == Qt::Key_Right ? 1 : -1;
  const int value = bar->value() + delta;
  if (value < bar->minimum() || value > bar->maximum()) return;
  bar->setValue(value);
}

void frmManual::StepScrolled() {
  stepChanged_ = true;
  Changed();
}

void frmManual::OffsetScrolled(int tenths) {
  ShowOffset(tenths);
  offsetChanged_ = true;
  Changed();
}

void frmManual::ShowOffset(int tenths) {
  lblOffset_->setText(ToQt(vbtext::Format(tenths / 10.0, "#0.0")));
}

// Passed on at once unless an event was raised in this timer period; then at the next tick.
void frmManual::Changed() {
  if (raised_) return;
  timer1_->start();
  TimerTick();
}

void frmManual::TimerTick() {
  // A change made while the run acts on the last one waits for the next tick.
  if (raising_) return;
  raised_ = false;
  raising_ = true;
  // The flags are taken before raising: what the run does may let another change in.
  if (stepChanged_) {
    stepChanged_ = false;
    raised_ = true;
    emit manStepNumChange(scrFreqStep_->value());
  }
  if (offsetChanged_) {
    offsetChanged_ = false;
    raised_ = true;
    emit manLevOffsetChange(static_cast<float>(scrDbOffset_->value()) / 10.0f);
  }
  // The boxes do not wait for the timer, only for the run to finish acting on a change: the
  // run's waits (a band switch, a slow instrument) let their clicks in, and an RF or
  // modulation command must not land in the middle of another change.
  while (wantRf_ || wantMod_) {
    if (const auto on = std::exchange(wantRf_, std::nullopt)) emit manRfOn(*on);
    if (const auto on = std::exchange(wantMod_, std::nullopt)) emit manModOn(*on);
  }
  raising_ = false;
}

void frmManual::BoxChanged() {
  if (!raising_) TimerTick();
}

void frmManual::Flush() {
  if (!stepChanged_ && !offsetChanged_) return;
  timer1_->start();
  TimerTick();
}

}  // namespace brimtal
