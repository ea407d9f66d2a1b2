// The test run window: the present step in its chosen units, the set-up, the rows of the run in
// the grid and a plot of them against the calibration, the run's files and printouts. It owns
// the run control window and, in manual mode, the manual mode window. The run itself is
// TestRun; this window shows what it reports and passes the operator's actions on.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calibration/CalInfo.h"
#include "testing/TestRun.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace brimtal {

struct Brimtal;
class INISettings;
class frmManual;
class frmRunButtons;
class RunPlot;

class frmRunTest : public QMainWindow, public TestRunDisplay {
  Q_OBJECT

 public:
  // What the program adds to a window of its own.
  struct Extras {
    std::function<void(QWidget*)> about;
    // The instruments env.instruments refers to, kept alive by the window.
    std::unique_ptr<RunInstruments> instruments;
    // The main window's caption, which this window takes.
    std::string caption = "Brimtal";
    // Where the positions of the three windows are kept (none: they are not kept).
    INISettings* settings = nullptr;
    // The test definition file, named in the printouts' footers until the run data is saved.
    std::string testFile;
  };

  frmRunTest(RunEnvironment env, const TestDefinition& def, const CalInfoRecord& calInfo,
             QWidget* callingForm, Extras extras);
  ~frmRunTest() override;

  // Opens the test run of the context's test definition, hiding callingForm: the window is
  // shown, prepares the run, and waits for Start in the run control window. It deletes itself
  // when closed and shows callingForm again, also when the run cannot be prepared (nullptr).
  static frmRunTest* Open(Brimtal& context, const std::string& testFile, QWidget* callingForm);

  // Opening: the frequency table, the calibration and the factor tables. False after the
  // message; the window is then to be closed.
  bool Prepare();

  TestRun& Run() { return *run_; }
  frmRunButtons& Buttons() { return *buttons_; }
  // The manual mode window while manual mode lasts.
  frmManual* ManualWindow() const;

  // TestRunDisplay
  void Countdown(double seconds) override;
  void ShowStatus(const std::string& text) override;
  void CurrentStepNumber(int step, int steps) override;
  void ShowPresentStep(const PresentStep& present) override;
  void RowsChanged(const RunData& rows, int changedRow) override;
  void ShowTimes(double elapsedMinutes, double remainingMinutes) override;
  void RunStateChanged(TestRunState state) override;
  void ShowManual(const ManualState& manual) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Printout { Brief, Detailed, Threshold };

  void BuildWindow();
  void BuildMenus();
  QMenu* UnitsMenu(const char* name, const char* text, std::span<const UnitChoice> choices,
                   int current, std::function<void(int)> choose);
  void ConnectButtons();
  void ShowSetup();
  void ShowUnitCaptions();
  void ShowPresentValues();
  void Measured(QLabel* label, bool measured);
  void FillRow(int row, const RunRow& data);
  void OnRunClick();
  void OnManualClick();
  void Halt();
  void Save();
  void Print(Printout which);

  RunEnvironment env_;
  TestDefinition def_;
  CalInfoRecord calInfo_;
  QPointer<QWidget> callingForm_;
  // Declared before the run, so that its instruments outlive it.
  Extras extras_;
  // The Test Run Parameters sheet of the definition: the run log and the detailed printout.
  TestSetup sheet_;
  std::unique_ptr<TestRun> run_;
  TestRunState state_ = TestRunState::Idle;
  bool startInManual_ = false;
  PresentStep present_;
  // The calibration at each row's frequency, for the plot and the printout.
  std::vector<StepCalibration> calibration_;

  frmRunButtons* buttons_ = nullptr;
  QPointer<frmManual> manual_;

  QLabel* lblFreq_ = nullptr;
  QLabel* lblSigGen_ = nullptr;
  QLabel* lblTestLevel_ = nullptr;
  QLabel* lblTestLevelUnits_ = nullptr;
  QLabel* lblInducedLevel_ = nullptr;
  QLabel* lblInducedUnits_ = nullptr;
  QLabel* lblPower_ = nullptr;
  QLabel* lblPwrCaption_ = nullptr;
  QLabel* lblStart_ = nullptr;
  QLabel* lblStop_ = nullptr;
  QLabel* lblSteps_ = nullptr;
  QLabel* lblDwell_ = nullptr;
  QLabel* lblElapsed_ = nullptr;
  QLabel* lblEstTime_ = nullptr;
  QProgressBar* prgTestRun_ = nullptr;
  QPushButton* cmdHalt_ = nullptr;
  std::array<QLabel*, 3> panels_{};
  QTableWidget* grid_ = nullptr;
  RunPlot* plot_ = nullptr;
  QMenu* mnuFile_ = nullptr;
  QMenu* mnuUnitsTarget_ = nullptr;
  QMenu* mnuUnitsInduced_ = nullptr;
  QMenu* mnuUnitsPower_ = nullptr;
};

}  // namespace brimtal
