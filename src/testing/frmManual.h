// The manual mode window of a test run ("Manual Mode"): the operator moves between the steps
// already tested and lowers the level with two scroll bars (or the arrow keys, wherever the
// focus is), switches RF and modulation, logs thresholds and returns to the run. Changes are
// passed on at most once per timer period, each with the latest value, so that holding a key
// does not flood the instruments.
#pragma once

#include <optional>

#include <QWidget>

#include "testing/TestRun.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;

namespace brimtal {

class Host;
class INISettings;

class frmManual : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTimerPeriodMs = 500;
  // The level offset in tenths of a dB: 0 down to -300.
  static constexpr int kLowestOffsetTenths = -300;

  frmManual(Host& host, INISettings* settings, QWidget* owner);
  ~frmManual() override;

  // Set by the test run window when manual mode begins.
  void ModEnabled(bool enabled);
  void ManualFreq(double mhz);
  void ManualStepNum(int step);
  void ManualInitLevOffset(float db);
  void manualNumSteps(int steps);
  // Opening: the RF box as the generator is, the arrow keys and the timer. The window goes to
  // its kept position, else to at.
  void Open(bool rfOn, QPoint at = {});
  // The run's manual state after it acted: the frequency, RF and modulation.
  void Follow(const ManualState& state);
  // Closing: the arrow keys and the timer stop, modulation is ticked back on, the position is
  // kept, and the window closes.
  void Unload();

  // An arrow key while the window is open: Up and Down move the offset by 0.1 dB, Right and
  // Left the step by one; nothing beyond the ends.
  void ArrowKey(int key);

 signals:
  void manLevOffsetChange(float offsetDb);
  void manStepNumChange(int step);
  void manThresholdClick(double freqMhz, float offsetDb);
  void manExitClick();
  void manRfOn(bool on);
  void manModOn(bool on);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildWindow();
  void StepScrolled();
  void OffsetScrolled(int tenths);
  void Changed();
  // RF On or Mod On was clicked: passed on at once, or once the run has acted on the change
  // it is acting on.
  void BoxChanged();
  void TimerTick();
  // Passes on a change still waiting for the timer: Log Threshold and Return act on what the
  // window shows.
  void Flush();
  void ShowOffset(int tenths);

  Host& host_;
  INISettings* settings_;
  QScrollBar* scrFreqStep_;
  QScrollBar* scrDbOffset_;
  QLabel* lblFreq_;
  QLabel* lblOffset_;
  QCheckBox* chkRfOn_;
  QCheckBox* chkModOn_;
  QPushButton* cmdThreshold_;
  QPushButton* cmdReturn_;
  QTimer* timer1_;
  bool stepChanged_ = false;
  bool offsetChanged_ = false;
  // What the operator last chose in the RF and modulation boxes, until passed on.
  std::optional<bool> wantRf_;
  std::optional<bool> wantMod_;
  // An event was raised in the present timer period.
  bool raised_ = false;
  // The run is acting on an event: its waits let the timer and the keys in, which must not
  // start another event inside it.
  bool raising_ = false;
  bool hooked_ = false;
  bool unloading_ = false;
};

// The arrow keys of the manual window: an application-wide key filter, so that they work
// whichever window has the focus. Installing it while it is installed shows a message and
// changes nothing; false then.
bool InstallKeyHook(Host& host, frmManual& window);
void RemoveKeyHook();
bool KeyHookInstalled();

}  // namespace brimtal
