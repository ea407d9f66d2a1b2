// The calibration set-up window ("Calibration Setup"): the frequencies and steps, the test
// level, the generator's limits, what the calibration records, the coupling device and the
// texts of the calibration info file; loading and saving set-up files, and the start of the
// calibration run once the equipment it needs is configured.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "calibration/CalSetup.h"
#include "calibration/CalSetupEditing.h"

class QLabel;
class QLineEdit;

namespace Ui {
class frmCalSetup;
}

namespace brimtal {

struct Brimtal;
class TopMenu;

class frmCalSetup : public QMainWindow {
  Q_OBJECT

 public:
  // Opens the calibration run for a checked set-up; callingForm is this window, hidden while
  // the run window is open, which shows it again when it closes.
  using RunOpener = std::function<void(const CalSetupRecord& setup, QWidget* callingForm)>;

  // Opening fills in the defaults of an unset start, stop, initial level and final dwell and
  // shows the current set-up.
  explicit frmCalSetup(Brimtal& context, QWidget* parent = nullptr);
  ~frmCalSetup() override;

  // The main menu's calibration button: a window of its own, discarded when it closes, that
  // shows callingForm again then.
  static frmCalSetup* OpenFrom(Brimtal& context, QWidget& callingForm, RunOpener openRun = {});

  // The window to show again when this one closes.
  void SetCallingForm(QWidget* form) { callingForm_ = form; }
  void SetRunOpener(RunOpener open) { openRun_ = std::move(open); }
  // The set-up file last loaded or saved here (empty at first).
  const std::string& FilePath() const { return path_; }

  // Reads a frequency list file: with at least one frequency, the set-up's start and stop
  // become its lowest and highest and ok is 1; otherwise ok is 0 and the set-up is unchanged.
  void LoadFreqList(const std::string& fileName, int& ok);

  // Collects the boxes into the set-up; with validate, checks them in order and stops at the
  // first refusal, its page in front, its box selected and its warning shown. True when all
  // passed.
  bool CollectCalSetup(bool validate);

 signals:
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Path labels are refitted whenever their width changes; the right button on the list
  // label builds a list.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectMenus();
  void ConnectControls();
  void ShowCalSetup();
  void ApplyStepRules();
  void ApplyLimitRules();
  void ApplyPowerRules();
  void ApplyCouplingRules();
  void RecordFwdChanged(bool ticked);
  void RecordRevChanged(bool ticked);
  void LimitFwdChanged(bool ticked);
  CalSetupEntries Entries() const;
  QLineEdit* BoxOf(CalSetupBox box) const;
  // The operator chose a list file: it is shown and list steps are selected.
  void ShowListFile(const std::string& path);

  void SetCaption(const std::string& caption);
  void SetFilePath(const std::string& path);
  void Load();
  void Save();
  void SaveAs();
  void BrowseListFile();
  void CreateList();
  void BrowseLevelFile();
  void EditTestLevel();
  void Start();
  // The configuration window, modal, on the page where the missing item is chosen.
  void OpenConfiguration(int page);
  void ShowHelpOnTab();
  void ShowAbout();

  std::unique_ptr<Ui::frmCalSetup> ui_;
  Brimtal& context_;
  QPointer<QWidget> callingForm_;
  RunOpener openRun_;
  std::string path_;
};

// Wires the main menu's calibration button to the set-up window; openRun opens the run window
// on Start (none: Start says the run is not available).
void WireCalibration(Brimtal& context, TopMenu& menu, frmCalSetup::RunOpener openRun = {});

}  // namespace brimtal
