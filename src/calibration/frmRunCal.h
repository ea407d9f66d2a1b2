// The calibration run window: the present step, the set-up, the rows recorded so far and a plot
// of them, Start, Halt, Save and Exit. The run itself is CalRun; this window only shows it.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calibration/CalRun.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QCloseEvent;
class QMenu;

namespace brimtal {

struct Brimtal;
class CalPlot;

class frmRunCal : public QMainWindow, public CalRunDisplay {
  Q_OBJECT

 public:
  // What the program adds to a window of its own: the About box, the instruments that
  // env.instruments refers to (kept alive by the window) and the end of the caption.
  struct Extras {
    std::function<void(QWidget*)> about;
    std::unique_ptr<RunInstruments> instruments;
    std::string titleSuffix;
  };

  frmRunCal(RunEnvironment env, const CalSetupRecord& setup, QWidget* callingForm,
            Extras extras = {});
  ~frmRunCal() override;

  // Opens the run window of the program's context for a set-up, hiding callingForm; the window
  // deletes itself when closed and shows callingForm again.
  static frmRunCal* Open(Brimtal& context, const CalSetupRecord& setup, QWidget* callingForm);

  CalRun& Run() { return *run_; }
  bool Running() const { return running_; }

  // CalRunDisplay
  void Countdown(double seconds) override;
  void ShowFrequency(double mhz) override;
  void ShowSigGenLevel(float dbm) override;
  void ShowMeterLevel(float dbuv) override;
  void ShowTestLevel(float volts) override;
  void ShowCableLoss(float db) override;
  void ShowFwdPower(double watts) override;
  void CurrentStepNumber(int step, int steps) override;
  void ShowElapsed(double minutes) override;
  void RowsChanged(const std::vector<CalPoint>& rows) override;
  void RunStateChanged(bool running) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildWindow();
  void BuildMenus();
  void ShowSetup();
  void Start();
  void Halt();
  void SaveAs();
  void GreyMeasured();

  RunEnvironment env_;
  CalSetupRecord setup_;
  QWidget* callingForm_;
  // Declared before the run, so that its instruments outlive it.
  Extras extras_;
  std::unique_ptr<CalRun> run_;
  bool running_ = false;

  QLabel* lblFreq_ = nullptr;
  QLabel* lblSigGen_ = nullptr;
  QLabel* lblMeterLevel_ = nullptr;
  QLabel* lblTestLevel_ = nullptr;
  QLabel* lblCableLoss_ = nullptr;
  QLabel* lblFwdPwr_ = nullptr;
  QLabel* lblFwdPwrCap_ = nullptr;
  QLabel* lblStart_ = nullptr;
  QLabel* lblStop_ = nullptr;
  QLabel* lblSteps_ = nullptr;
  QLabel* lblDwell_ = nullptr;
  QLabel* lblElapsed_ = nullptr;
  QLabel* statusRun_ = nullptr;
  QLabel* statusStep_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cmdStart_ = nullptr;
  QPushButton* cmdHalt_ = nullptr;
  QPushButton* cmdSave_ = nullptr;
  QPushButton* cmdExit_ = nullptr;
  QMenu* mnuFile_ = nullptr;
  QTableWidget* grid_ = nullptr;
  CalPlot* plot_ = nullptr;
};

}  // namespace brimtal
