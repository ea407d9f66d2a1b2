// The meter definition window.
#include "instruments/frmMeter.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <optional>

#include "instruments/Meter.h"
#include "shell/BmGlobals.h"
#include "shell/VbText.h"
#include "ui_frmMeter.h"

namespace brimtal {

namespace {

// Format patterns for MeterLevelText. The minimum allows one more decimal place than the maximum.
constexpr const char* kMaxLevelPattern = "##0.0##";
constexpr const char* kMinLevelPattern = "##0.0###";
// The unit option names, by code.
constexpr const char* kUnitNames[] = {"Volts", "dBuV", "mV", "dBmV", "dBm"};

}  // namespace

// The test menu runs the meter's own calls. Read asks for one reading, and Set Level is handed
// over separately so it can be wired below.
frmMeter::frmMeter(Host& host, Meter& meter, Gpib& gpib, ScriptEngine& engine, std::string startDir,
                   QWidget* parent)
    : DefinitionWindow(host, gpib, engine, meter, std::move(startDir), kMeterFiles, parent),
      ui_(std::make_unique<Ui::frmMeter>()),
      meter_(meter) {
  ui_->setupUi(this);
  ConnectFileMenu({ui_->mnuFileLoad, ui_->mnuFileSave, ui_->mnuFileSaveAs, ui_->mnuFilePrint,
                   ui_->mnuFileExit, ui_->mnuHelpContents});
  ConnectTestMenu(
      {ui_->mnuTestInit, ui_->mnuTestSetFreq, ui_->mnuTestTrigger, ui_->mnuTestRead,
       ui_->mnuTestShutdown, ui_->mnuTestParse},
      {[this] { return meter_.MeterInit(); }, [this] { return meter_.MeterShutdown(); },
       [this](double freq) { return meter_.MeterSetFreq(freq); },
       [this] { return meter_.MeterTrigger(); }, [this] { return meter_.MeterRead(1, -1); },
       " dBuv", [this] { return meter_.MeterLastReply(); },
       [this] { return meter_.MeterGetDefinition().ParseCmd; }},
      ui_->txtFreqSetSuf, {ui_->mnuTestSetLevel});
  // The boxes are collected first, so the meter works with what the window shows. A wrong box or a
  // cancelled prompt sends nothing.
  ConnectCommand(ui_->mnuTestSetLevel, [this] {
    if (!Collect()) return;
    const auto level = AskNumber(host_, "Enter Level in dBuv", "120");
    if (level) meter_.MeterSetLevel(*level);
  });
  // Toggling a unit only relabels the level boxes. Their text is not converted until Collect.
  for (QRadioButton* option : UnitButtons()) {
    connect(option, &QRadioButton::toggled, this, &frmMeter::ShowLevelUnits);
  }
  ShowDefinition();
}

frmMeter::~frmMeter() = default;

// One table serves both directions: ShowTexts fills the boxes from MeterDef and CollectTexts
// writes them back.
std::vector<TextBox<MeterDef>> frmMeter::TextBoxes() const {
  return {{ui_->txtName, &MeterDef::Name},
          {ui_->txtInit, &MeterDef::InitString},
          {ui_->txtFreqSetPre, &MeterDef::FreqSetPre},
          {ui_->txtFreqSetSuf, &MeterDef::FreqSetSuf},
          {ui_->txtLevSetPre, &MeterDef::LevelSetPre},
          {ui_->txtLevSetSuf, &MeterDef::LevelSetSuf},
          {ui_->txtRead, &MeterDef::ReadCmd},
          {ui_->txtTrigger, &MeterDef::TriggerCmd},
          {ui_->txtClose, &MeterDef::Shutdown},
          {ui_->txtParse, &MeterDef::ParseCmd}};
}
// The button order is the unit code, 0 to 4. kUnitNames follows the same order.
std::vector<QRadioButton*> frmMeter::UnitButtons() const {
  return {ui_->optUnitVolts, ui_->optUnitDbuv, ui_->optUnitMv, ui_->optUnitDbmv, ui_->optUnitDbm};
}
std::vector<QRadioButton*> frmMeter::TypeButtons() const {
  return {ui_->optTypeSpecAn, ui_->optTypeScope, ui_->optTypeRFMeter};
}
std::vector<QRadioButton*> frmMeter::EosButtons() const {
  return {ui_->optEOSnone, ui_->optEOScr, ui_->optEOScrlf};
}

// Records the units and the level texts as shown, so Collect can tell which level boxes the user
// left untouched.
void frmMeter::ShowDefinition() {
  const MeterDef& d = meter_.MeterGetDefinition();
  ShowTexts(TextBoxes(), d);
  ShowText(ui_->txtAddress, vbtext::GeneralText(static_cast<double>(d.Address)));
  ShowText(ui_->txtMaxFreq, vbtext::GeneralText(d.MaxFreq));
  ShowText(ui_->txtMinFreq, vbtext::GeneralText(d.MinFreq));
  ShowText(ui_->txtSetTime, vbtext::GeneralText(d.SettlingTime));
  shownUnits_ = d.Units;
  shownMaxLevel_ = MeterLevelText(d.MaxLevel, d.Units, kMaxLevelPattern);
  shownMinLevel_ = MeterLevelText(d.MinLevel, d.Units, kMinLevelPattern);
  ShowText(ui_->txtMaxLev, shownMaxLevel_);
  ShowText(ui_->txtMinLev, shownMinLevel_);
  SetOption(UnitButtons(), d.Units);
  SetOption(TypeButtons(), d.InstType);
  SetOption(EosButtons(), d.Eos);
  ShowLevelUnits();
}

// The labels beside the level boxes name the unit the boxes are read in.
void frmMeter::ShowLevelUnits() {
  // A checked unit button gives the label. With none checked, the shown units are used, and a code
  // outside kUnitNames labels the boxes dBuV.
  const int units = OptionCode(UnitButtons(), shownUnits_);
  const bool known = units >= 0 && units < static_cast<int>(std::size(kUnitNames));
  const QString name = known ? QString(kUnitNames[units]) : QString("dBuV");
  ui_->lblMaxLevUnits->setText(name);
  ui_->lblMinLevUnits->setText(name);
}

// The box must hold a number before anything else. If neither the units nor the text changed since
// they were shown, the stored float is kept exactly. This avoids the rounding the display pattern
// would bring into a round trip through text.
bool frmMeter::CollectLevel(QLineEdit* box, const std::string& shownText, float kept, int units,
                            double& dbuv) {
  double typed = 0;
  if (!checks_.Number(box, -BoxChecks::kDoubleMax, BoxChecks::kDoubleMax, typed)) return false;
  if (units == shownUnits_ && BoxText(box) == shownText) {
    dbuv = kept;
    return true;
  }
  // A typed value is converted from the chosen unit. The negated range test also rejects NaN, and
  // a failed conversion rejects the box.
  const std::optional<double> level = TypedMeterLevel(typed, units);
  if (!level || !(*level >= -BoxChecks::kFloatMax && *level <= BoxChecks::kFloatMax)) {
    return checks_.Reject(box);
  }
  dbuv = *level;
  return true;
}

// Checks run in order and stop at the first wrong box. The driver's definition is replaced only
// after all of them pass.
bool frmMeter::Collect() {
  MeterDef d = meter_.MeterGetDefinition();
  // Units are read before the levels, because CollectLevel needs the unit the boxes were typed in.
  const int units = OptionCode(UnitButtons(), d.Units);
  double maxLevel = 0;
  double minLevel = 0;
  double setTime = 0;
  if (!CheckAddress(ui_->txtAddress, d.Address) ||
      !CheckFrequencies(ui_->txtMaxFreq, ui_->txtMinFreq, d.MaxFreq, d.MinFreq) ||
      !CollectLevel(ui_->txtMaxLev, shownMaxLevel_, d.MaxLevel, units, maxLevel) ||
      !CollectLevel(ui_->txtMinLev, shownMinLevel_, d.MinLevel, units, minLevel)) {
    return false;
  }
  // Equal levels pass; only a minimum above the maximum is refused, for example min 10 against max
  // 5.
  if (minLevel > maxLevel) return checks_.Reject(ui_->txtMinLev);
  // The settling time is parsed as a double over the float range, then narrowed when stored.
  if (!checks_.Number(ui_->txtSetTime, -BoxChecks::kFloatMax, BoxChecks::kFloatMax, setTime)) {
    return false;
  }
  CollectTexts(TextBoxes(), d);
  d.Units = units;
  d.InstType = OptionCode(TypeButtons(), d.InstType);
  d.MaxLevel = static_cast<float>(maxLevel);
  d.MinLevel = static_cast<float>(minLevel);
  d.SettlingTime = static_cast<float>(setTime);
  d.Eos = OptionCode(EosButtons(), d.Eos);
  meter_.MeterSetDefinition(d);
  return true;
}

}  // namespace brimtal
