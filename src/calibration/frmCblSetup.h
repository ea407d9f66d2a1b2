// The insertion-loss set-up window: frequency range, stepping, generator level and dwell; Start
// checks the equipment and the boxes, then opens the run window. It keeps the insertion-loss
// calibration (its set-up and steps) for as long as it exists.
#pragma once

#include <QDialog>
#include <QPointer>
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
  void SetCallingForm(QWidget* form) { callingForm_ = form; }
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

class frmEquipment;

// The program's insertion-loss set-up window, kept from its first opening to the program's end
// so that its boxes and its steps stay as they were left; opened from a configuration window,
// which it shows again (on a page) when it is done.
class InsertionLossSeat {
 public:
  explicit InsertionLossSeat(Brimtal& context) : context_(context) {}
  void Open(frmEquipment& caller);
  frmCblSetup* Window() const { return window_.get(); }

 private:
  Brimtal& context_;
  std::unique_ptr<frmCblSetup> window_;
  QPointer<frmEquipment> caller_;
};

}  // namespace brimtal
