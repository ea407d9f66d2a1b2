// The insertion-loss set-up window: frequency range, stepping, generator level and dwell; Start
// checks the equipment and the boxes, then opens the run window. It keeps the insertion-loss
// calibration (its set-up and steps) for as long as it exists.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "calibration/CableCal.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace brimtal {

struct Brimtal;
class frmRunCablCal;

class frmCblSetup : public QDialog {
  Q_OBJECT

 public:
  struct Extras {
    std::function<void(QWidget*)> about;
    // What env.instruments refers to, when the window is to keep it alive.
    std::unique_ptr<RunInstruments> instruments;
    std::string titleSuffix;
    // Shows the caller (the configuration window) on one of its pages.
    std::function<void(int page)> showCallerOnPage;
  };

  frmCblSetup(RunEnvironment env, QWidget* callingForm, Extras extras = {});
  ~frmCblSetup() override;

  // The set-up window of the program's context, opened from callingForm (the configuration
  // window, shown on a page by showCallerOnPage).
  static std::unique_ptr<frmCblSetup> Create(Brimtal& context, QWidget* callingForm,
                                             std::function<void(int page)> showCallerOnPage);

  CableCal& Cal() { return cal_; }
  // The run window open now, or nullptr.
  frmRunCablCal* RunWindow() const { return runWindow_; }

 public slots:
  void reject() override;

 private:
  void BuildWindow();
  void EnableSteps();
  void Browse();
  void CreateList();
  void Start();
  void Exit();
  QLineEdit* BoxOf(CableSetupBox box) const;

  Extras extras_;
  // Declared after the extras, whose instruments it uses.
  CableCal cal_;
  QWidget* callingForm_;
  frmRunCablCal* runWindow_ = nullptr;

  QLineEdit* txtStartFreq_ = nullptr;
  QLineEdit* txtStopFreq_ = nullptr;
  QRadioButton* optLinStep_ = nullptr;
  QRadioButton* optLogStep_ = nullptr;
  QRadioButton* optListStep_ = nullptr;
  QLineEdit* txtLinearStep_ = nullptr;
  QLineEdit* txtLogStep_ = nullptr;
  QPushButton* cmdListFile_ = nullptr;
  QPushButton* cmdCreateList_ = nullptr;
  QLabel* lblListFile_ = nullptr;
  QLineEdit* txtLev_ = nullptr;
  QLineEdit* txtDwell_ = nullptr;
  QPushButton* cmdStart_ = nullptr;
  QPushButton* cmdExit_ = nullptr;
  QPushButton* cmdHelp_ = nullptr;
};

}  // namespace brimtal
