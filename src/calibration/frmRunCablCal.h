// The insertion-loss run window: the run's range and times, the present step, the list of
// steps measured, a plot of the loss, and Direct, Insert, Halt, Save and Exit. The runs
// themselves are CableCal's; this window only shows them.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>

#include "calibration/CableCal.h"

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace brimtal {

class LossPlot;

class frmRunCablCal : public QMainWindow, public CableRunDisplay {
  Q_OBJECT

 public:
  frmRunCablCal(CableCal& cal, QWidget* callingForm, std::function<void(QWidget*)> about = {},
                const std::string& titleSuffix = {});
  ~frmRunCablCal() override;

  bool Running() const { return running_; }

  // CableRunDisplay
  void Countdown(double seconds) override;
  void ShowRunSetup(double startMhz, double stopMhz, double dwellS, int steps,
                    double estMinutes) override;
  void ClearSteps() override;
  void ShowCableStep(const CableStep& step, double measurement) override;
  void CurrentStepNumber(int step, int steps) override;
  void ShowElapsed(double minutes) override;
  void RunStateChanged(bool running) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildWindow();
  void BuildMenus();
  void Run(bool insert);

  CableCal& cal_;
  QWidget* callingForm_;
  std::function<void(QWidget*)> about_;
  bool running_ = false;

  QLabel* lblStart_ = nullptr;
  QLabel* lblStop_ = nullptr;
  QLabel* lblSteps_ = nullptr;
  QLabel* lblDwell_ = nullptr;
  QLabel* lblEstTime_ = nullptr;
  QLabel* lblElapsed_ = nullptr;
  QLabel* lblFreq_ = nullptr;
  QLabel* lblSigGen_ = nullptr;
  QLabel* lblMeterLevel_ = nullptr;
  QLabel* statusRun_ = nullptr;
  QLabel* statusStep_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cmdDirect_ = nullptr;
  QPushButton* cmdInsert_ = nullptr;
  QPushButton* cmdHalt_ = nullptr;
  QPushButton* cmdSave_ = nullptr;
  QPushButton* cmdExit_ = nullptr;
  QMenu* mnuFile_ = nullptr;
  QTreeWidget* lvwData_ = nullptr;
  LossPlot* plot_ = nullptr;
};

}  // namespace brimtal
