// The test definition window: the current test definition in four tabs (frequencies,
// modulation, the calibration played back, the test level), its files and printout, and Start,
// which checks the equipment before the test run opens.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "calibration/CalInfo.h"
#include "testing/TestDefEditing.h"

class QLineEdit;

namespace Ui {
class frmTestDef;
}

namespace brimtal {

struct Brimtal;
struct StartupHooks;
class TopMenu;

class frmTestDef : public QMainWindow {
  Q_OBJECT

 public:
  // Opens the test run of the current test definition (the record, just checked by Start)
  // with callingForm as its CallingForm, to be shown again when the run window closes. testFile
  // is the file the definition was last read from or saved to, empty when there is none.
  using RunOpener = std::function<void(const std::string& testFile, QWidget* callingForm)>;

  // Opening shows the current test definition on the calibration tab; a read-only test file
  // locks the calibration and every leveling setting.
  explicit frmTestDef(Brimtal& context, QWidget* parent = nullptr);
  ~frmTestDef() override;

  // The main menu's "Run Conducted Immunity Test": the window owned by callingForm, discarded
  // when it closes, showing callingForm again then.
  static frmTestDef* OpenFrom(Brimtal& context, QWidget& callingForm, RunOpener runOpener);

  void SetCallingForm(QWidget* form) { callingForm_ = form; }
  // What Start does once the checks pass; without it Start says the test run is not there.
  void SetRunOpener(RunOpener opener) { runOpener_ = std::move(opener); }

 signals:
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Path labels are refitted whenever their width changes.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectMenus();
  void ConnectControls();
  void SetCaption(const std::string& caption);

  void ShowTestDefinition();
  // Checks the boxes in order and takes them into the record; false after the first refusal,
  // shown on its tab.
  bool CollectTestDefinition();
  TestDefEntries CollectEntries() const;
  QLineEdit* BoxOf(TestDefBox box) const;
  void ShowCalInfo();
  // Reads a cal info file for this window: true when it was read whole, which makes it the
  // program's cal info; a file that fails leaves the program's cal info as it was.
  bool LoadCalInfo(const std::string& path);

  // Each step size box only with its kind of step.
  void SetStepControls();
  void SetModulationControls();
  void ApplyMonitorProbeRule();
  void ApplyLimitCurrentRule();
  // false disables everything that decides the level: the calibration file, feedback, cal
  // data, leveling mode and ramping.
  void SetLevelingLock(bool enable);

  void Load();
  void SaveAs();
  void Print();
  void BrowseCalFile();
  void BrowseListFile();
  void CreateList();
  void Start();
  void OpenConfiguration(int tab);
  void ShowHelpOnTab();
  void ShowAbout();

  std::unique_ptr<Ui::frmTestDef> ui_;
  Brimtal& context_;
  QPointer<QWidget> callingForm_;
  RunOpener runOpener_;
  // The cal info the labels show: empty when the file named could not be read.
  CalInfoRecord calInfo_;
};

// Wires the test definition into the program: the start-up reads a test definition named on
// the command line and opens this window, and the main menu's "Run Conducted Immunity Test"
// opens it. runOpener is handed to every window opened.
void WireTestDefinition(Brimtal& context, StartupHooks& hooks, TopMenu& menu,
                        frmTestDef::RunOpener runOpener = {});

}  // namespace brimtal
