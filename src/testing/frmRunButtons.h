// The run control window of a test run ("RunTest"): Start, Halt, Manual and Exit in a small
// window that stays on top of the test run window without taking the focus from it. It only
// tells the test run window what was pressed; the run itself lives there.
#pragma once

#include <QPoint>
#include <QWidget>

#include "calibration/CalInfo.h"

class QPushButton;

namespace brimtal {

class Host;
class INISettings;

class frmRunButtons : public QWidget {
  Q_OBJECT

 public:
  // calInfo: the calibration whose amplifier and coupling device Start asks about. settings:
  // where the window's position is kept (none: it is not kept).
  frmRunButtons(Host& host, CalInfoRecord calInfo, INISettings* settings, QWidget* owner);

  // Hides or shows the window where it was.
  void ButtonsVisible(bool visible);
  // While a run is in progress: Halt and Manual.
  void SetRunMode();
  // No run in progress: Start and Exit.
  void SetHaltMode();
  // The Start button: the set-up question, then the run (RunClick) on OK.
  void StartClicked();
  // Keeps the position and lets the window close: its owner closes.
  void Unload();
  // Whether the window was put at a position kept in the settings.
  bool Placed() const { return placed_; }

 signals:
  void ExitClick();
  void ManualClick();
  void RunClick();
  void HaltClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void HaltClicked();
  QPushButton* NewButton(const char* name, const QString& text);

  Host& host_;
  CalInfoRecord calInfo_;
  INISettings* settings_;
  QPushButton* cmdRun_;
  QPushButton* cmdHalt_;
  QPushButton* cmdManual_;
  QPushButton* cmdExit_;
  // Enter and Escape press these.
  QPushButton* defaultButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPoint hiddenAt_;
  bool unloading_ = false;
  bool placed_ = false;
};

}  // namespace brimtal
