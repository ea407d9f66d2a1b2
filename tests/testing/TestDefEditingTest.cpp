// The test definition window's rules on plain values: the order of its checks, every refusal
// and message, what reaches the record, the calibrated range, and the equipment Start needs.
#include <gtest/gtest.h>

#include <functional>

#include "equipment/Equip.h"
#include "shell/ScriptedHost.h"
#include "testing/TestDefEditing.h"
#include "testing/TestSetup.h"

namespace brimtal {
namespace {

// Returned when the calibration range text cannot be split into a low and a high frequency. This
// is the first check made, on tab 2, as is the missing calibration file.
constexpr const char* kNoCalRange =
    "No start/stop frequencies in calibration file.\r\nTry checking calibration file data.";
constexpr const char* kNoCalFile = "No calibration setup file specified!";
// Returned when neither the sweep nor the discrete list is chosen.
constexpr const char* kNoFreqChoice =
    "Either a swept frequency test or \r\na discrete frequency test must be specified";
constexpr const char* kNoListFile = "No frequency list file specified";

// Entries that pass: a 1 % sweep over the calibrated range, 80 % AM, forward power, probe with
// current limit.
TestDefEntries Good() {
  // Text boxes hold what was typed, so every number here is a string. With linStep false, the
  // logStep of "1" selects the logarithmic sweep.
  TestDefEntries e;
  e.calFreqRange = "0.15 - 80";
  e.calInfoFile = "/lab/cdn.bminfo";
  e.startFreq = "0.15";
  e.stopFreq = "80";
  e.freqSweep = true;
  e.linStep = false;
  e.linearStep = "1";
  e.logStep = "1";
  e.sweepDwell = "3";
  e.freqList = false;
  e.listFile = "";
  e.discreteDwell = "0";
  e.modType = kModAm;
  // The AM depth must be above 0 and at most 100.
  e.amDepth = "80";
  e.amModFreq = "1";
  e.fmDev = "0";
  e.fmModFreq = "0";
  e.pulsePeriod = "0";
  e.pulseWidth = "0";
  // An offset of -6 needs a non-zero increment of at least 0.1 dB in size.
  e.initLevOffset = "-6";
  e.levelInc = "0.5";
  // An extrapolateTo of "0" passes only while extrapolate is off. With it on, zero or an upward
  // value is refused.
  e.extrapolateTo = "0";
  e.interDwell = "1";
  e.calData = kCalDataFwdPwr;
  e.monitorProbe = true;
  // The impedance is read only while monitorProbe is on, and values below 1 ohm are refused.
  e.circuitImpedance = "150";
  e.limitCurrent = true;
  // The margin text is parsed even when there is no current limit.
  e.limitMargin = "0";
  return e;
}

TEST(CollectTestDefinition, GoodEntriesFillTheWholeRecord) {
  ScriptedHost host;
  TestDefEntries e = Good();
  // Each of these options is off in Good(), so this case checks that they reach the record.
  e.realTimeLevel = true;
  e.freqList = true;
  e.listFile = "/lab/harmonics.lst";
  e.discreteDwell = " 12.5 ";
  e.extrapolate = true;
  e.extrapolateTo = "-2";
  e.modOffBetweenFreqs = true;
  e.useAmDepth = true;
  e.limitMargin = "-1.5";
  TestDefinition d;
  // A preset sweep type, overwritten with kSweepLog because linStep is off.
  d.SweepType = 7;
  const TestDefCheck check = CollectTestDefinition(host, e, d);
  ASSERT_TRUE(check.Passed()) << check.message;
  TestDefinition expected;
  expected.CalInfoFile = "/lab/cdn.bminfo";
  expected.StartFreq = 0.15;
  expected.StopFreq = 80;
  expected.SweepOn = true;
  expected.SweepType = kSweepLog;
  expected.LinStepMHz = 1;
  expected.LogStepPct = 1;
  expected.SweepDwell = 3;
  expected.DiscretesOn = true;
  expected.DiscreteListFile = "/lab/harmonics.lst";
  expected.DiscreteDwell = 12.5;
  expected.ModType = kModAm;
  expected.AmDepth = 80;
  expected.AmModFreq = 1;
  // realTimeLevel maps to closed-loop leveling.
  expected.LevelingMode = kLevelingClosedLoop;
  expected.InitLevelOffset = -6;
  expected.MaxLevelInc = 0.5f;
  expected.InterDwell = 1;
  expected.CalDataUsed = kCalDataFwdPwr;
  expected.AdjustLevels = true;
  // Extrapolate with "-2" becomes AdjustLevels with AdjustLevelsDb at -2.
  expected.AdjustLevelsDb = -2;
  expected.UseMonitorProbe = true;
  expected.LimitCurrent = true;
  expected.LimitMargin = -1.5f;
  expected.CircuitImpedance = 150;
  expected.ModOffBetweenFreqs = true;
  expected.UseAmDepthForModOff = true;
  EXPECT_EQ(d, expected);
  // Passing entries post no message; only frequencies outside the calibration do.
  EXPECT_TRUE(host.Messages().empty());
}

// Every box and message, fixed one by one from entries that are all wrong: the refusals come
// in the window's order.
TEST(CollectTestDefinition, RefusalsComeInTheWindowsOrder) {
  // Every numeric box holds "x" and the calibration range and file stay empty, so each call stops
  // at the first check still failing. monitorProbe is on because the impedance is read only with
  // the probe.
  TestDefEntries e;
  for (std::string* text : {&e.startFreq, &e.stopFreq, &e.linearStep, &e.logStep, &e.sweepDwell,
                            &e.discreteDwell, &e.amDepth, &e.amModFreq, &e.fmDev, &e.fmModFreq,
                            &e.pulsePeriod, &e.pulseWidth, &e.initLevOffset, &e.levelInc,
                            &e.extrapolateTo, &e.interDwell, &e.circuitImpedance, &e.limitMargin}) {
    *text = "x";
  }
  e.monitorProbe = true;
  struct Step {
    TestDefFault fault;
    TestDefBox box;
    int tab;
    std::string message;
    std::function<void(TestDefEntries&)> fix;
  };
  using F = TestDefFault;
  using B = TestDefBox;
  // Each step names the refusal expected next and the change that clears it. The fifth change
  // turns on the sweep, the discrete list and linear steps together, so both step boxes, both
  // dwells and the list file are all examined. The log step is still parsed while linear steps are
  // chosen.
  const Step steps[] = {
      {F::Message, B::None, 2, kNoCalRange, [](auto& x) { x.calFreqRange = "0.15 - 80"; }},
      {F::Message, B::None, 2, kNoCalFile, [](auto& x) { x.calInfoFile = "/a.bminfo"; }},
      {F::NotNumber, B::StartFreq, 0, "", [](auto& x) { x.startFreq = "1"; }},
      {F::NotNumber, B::StopFreq, 0, "", [](auto& x) { x.stopFreq = "2"; }},
      {F::Message, B::None, 0, kNoFreqChoice,
       [](auto& x) { x.freqSweep = x.freqList = x.linStep = true; }},
      {F::NotNumber, B::LinearStep, 0, "", [](auto& x) { x.linearStep = "1"; }},
      {F::NotNumber, B::LogStep, 0, "", [](auto& x) { x.logStep = "1"; }},
      {F::NotNumber, B::SweepDwell, 0, "", [](auto& x) { x.sweepDwell = "1"; }},
      {F::NotNumber, B::DiscreteDwell, 0, "", [](auto& x) { x.discreteDwell = "1"; }},
      {F::Message, B::None, 0, kNoListFile, [](auto& x) { x.listFile = "/a.lst"; }},
      {F::NotNumber, B::AmDepth, 1, "", [](auto& x) { x.amDepth = "1"; }},
      {F::NotNumber, B::AmModFreq, 1, "", [](auto& x) { x.amModFreq = "1"; }},
      {F::NotNumber, B::FmDev, 1, "", [](auto& x) { x.fmDev = "1"; }},
      {F::NotNumber, B::FmModFreq, 1, "", [](auto& x) { x.fmModFreq = "1"; }},
      {F::NotNumber, B::PulsePeriod, 1, "", [](auto& x) { x.pulsePeriod = "1"; }},
      {F::NotNumber, B::PulseWidth, 1, "", [](auto& x) { x.pulseWidth = "1"; }},
      {F::NotNumber, B::InitLevOffset, 3, "", [](auto& x) { x.initLevOffset = "1"; }},
      {F::NotNumber, B::LevelInc, 3, "", [](auto& x) { x.levelInc = "1"; }},
      {F::NotNumber, B::ExtrapolateTo, 2, "", [](auto& x) { x.extrapolateTo = "1"; }},
      {F::NotNumber, B::InterDwell, 3, "", [](auto& x) { x.interDwell = "1"; }},
      {F::NotNumber, B::CircuitImpedance, 3, "", [](auto& x) { x.circuitImpedance = "1"; }},
      {F::NotNumber, B::LimitMargin, 3, "", [](auto& x) { x.limitMargin = "1"; }},
  };
  ScriptedHost host;
  TestDefinition d;
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(index++);
    // The same entries are corrected in place between calls, so each call reports the next failing
    // check.
    const TestDefCheck check = CollectTestDefinition(host, e, d);
    EXPECT_EQ(check.fault, step.fault);
    EXPECT_EQ(check.box, step.box);
    EXPECT_EQ(check.tab, step.tab);
    EXPECT_EQ(check.message, step.message);
    step.fix(e);
  }
  // With every change applied, the entries pass.
  EXPECT_TRUE(CollectTestDefinition(host, e, d).Passed());
  EXPECT_TRUE(host.Messages().empty());  // the refusals are the window's to show
}

struct Refusal {
  const char* what;
  std::function<void(TestDefEntries&)> change;
  TestDefFault fault;
  TestDefBox box;
  // Empty for box refusals, which carry no message.
  const char* message = "";
};

TEST(CollectTestDefinition, EachRangeAndMessage) {
  using F = TestDefFault;
  using B = TestDefBox;
  // Each case changes Good() in one respect and expects a single refusal. Range checks apply only
  // to the options chosen. Number parsing also covers boxes of unchosen options (log step, pulse
  // width, margin), apart from the impedance without the probe.
  const Refusal cases[] = {
      {"no range", [](auto& e) { e.calFreqRange = ""; }, F::Message, B::None, kNoCalRange},
      {"one frequency", [](auto& e) { e.calFreqRange = "80"; }, F::Message, B::None, kNoCalRange},
      {"words", [](auto& e) { e.calFreqRange = "low - high"; }, F::Message, B::None, kNoCalRange},
      {"exponent without blanks splits into nonsense", [](auto& e) { e.calFreqRange = "1E-05-80"; },
       F::Message, B::None, kNoCalRange},
      {"no cal file", [](auto& e) { e.calInfoFile = ""; }, F::Message, B::None, kNoCalFile},
      {"start 0", [](auto& e) { e.startFreq = "0"; }, F::OutOfRange, B::StartFreq},
      {"start below 0", [](auto& e) { e.startFreq = "-1"; }, F::OutOfRange, B::StartFreq},
      {"start empty", [](auto& e) { e.startFreq = ""; }, F::NotNumber, B::StartFreq},
      {"stop at start", [](auto& e) { e.stopFreq = "0.15"; }, F::OutOfRange, B::StopFreq},
      {"stop MHz", [](auto& e) { e.stopFreq = "80 MHz"; }, F::NotNumber, B::StopFreq},
      {"nothing to test", [](auto& e) { e.freqSweep = false; }, F::Message, B::None, kNoFreqChoice},
      {"linear step 0",
       [](auto& e) {
         // A 0 MHz linear step is refused; the step must be above zero.
         e.linStep = true;
         e.linearStep = "0";
       },
       F::OutOfRange, B::LinearStep},
      {"log step below 0", [](auto& e) { e.logStep = "-1"; }, F::OutOfRange, B::LogStep},
      {"a disabled log step that is not a number",
       [](auto& e) {
         // The log step is unused with linear steps, yet "1%" is still refused as not a number.
         e.linStep = true;
         e.logStep = "1%";
       },
       F::NotNumber, B::LogStep},
      {"a step that is not a number without a sweep",
       [](auto& e) {
         // With only the discrete list chosen, the linear step text is still parsed.
         e.freqSweep = false;
         e.freqList = true;
         e.listFile = "/a.lst";
         e.linearStep = "?";
       },
       F::NotNumber, B::LinearStep},
      {"sweep dwell below 0", [](auto& e) { e.sweepDwell = "-0.1"; }, F::OutOfRange, B::SweepDwell},
      {"sweep dwell above a day", [](auto& e) { e.sweepDwell = "86400.5"; }, F::OutOfRange,
       B::SweepDwell},
      {"discrete dwell below 0",
       [](auto& e) {
         // The discrete dwell is range-checked once the list is on. Values below 0 and above 86400
         // s are refused.
         e.freqList = true;
         e.listFile = "/a.lst";
         e.discreteDwell = "-1";
       },
       F::OutOfRange, B::DiscreteDwell},
      {"discrete dwell above a day",
       [](auto& e) {
         e.freqList = true;
         e.listFile = "/a.lst";
         e.discreteDwell = "90000";
       },
       F::OutOfRange, B::DiscreteDwell},
      {"no list file",
       [](auto& e) {
         // The list file is checked after the discrete dwell, so this message comes only once the
         // dwell passes.
         e.freqList = true;
         e.listFile = "";
       },
       F::Message, B::None, kNoListFile},
      {"AM depth 0", [](auto& e) { e.amDepth = "0"; }, F::OutOfRange, B::AmDepth},
      {"AM depth above 100", [](auto& e) { e.amDepth = "100.5"; }, F::OutOfRange, B::AmDepth},
      {"AM frequency 0", [](auto& e) { e.amModFreq = "0"; }, F::OutOfRange, B::AmModFreq},
      {"FM deviation 0", [](auto& e) { e.modType = kModFm; }, F::OutOfRange, B::FmDev},
      {"FM frequency 0",
       [](auto& e) {
         // FM needs a deviation above 0 before its modulation frequency is checked; Good() leaves
         // both at "0".
         e.modType = kModFm;
         e.fmDev = "5";
       },
       F::OutOfRange, B::FmModFreq},
      {"pulse period 0", [](auto& e) { e.modType = kModPulse; }, F::OutOfRange, B::PulsePeriod},
      {"pulse width 0",
       [](auto& e) {
         // For pulse modulation, the period is checked before the width.
         e.modType = kModPulse;
         e.pulsePeriod = "10";
       },
       F::OutOfRange, B::PulseWidth},
      {"a pulse width that is not a number with AM", [](auto& e) { e.pulseWidth = "1ms"; },
       F::NotNumber, B::PulseWidth},
      {"an FM deviation beyond a single", [](auto& e) { e.fmDev = "1E+39"; }, F::OutOfRange,
       B::FmDev},
      {"offset not a number", [](auto& e) { e.initLevOffset = "-"; }, F::NotNumber,
       B::InitLevOffset},
      {"offset without increment", [](auto& e) { e.levelInc = "0"; }, F::OutOfRange, B::LevelInc},
      {"an increment that would never end", [](auto& e) { e.levelInc = "0.000001"; }, F::OutOfRange,
       B::LevelInc},
      {"a negative increment below 0.1 dB", [](auto& e) { e.levelInc = "-0.05"; }, F::OutOfRange,
       B::LevelInc},
      {"adjustment not a number", [](auto& e) { e.extrapolateTo = "-3dB"; }, F::NotNumber,
       B::ExtrapolateTo},
      {"adjustment 0", [](auto& e) { e.extrapolate = true; }, F::OutOfRange, B::ExtrapolateTo},
      {"adjustment upwards",
       [](auto& e) {
         // Once extrapolate is on, the adjustment must be below 0 dB; both 0 and 3 are refused.
         e.extrapolate = true;
         e.extrapolateTo = "3";
       },
       F::OutOfRange, B::ExtrapolateTo},
      {"intermediate dwell below 0", [](auto& e) { e.interDwell = "-1"; }, F::OutOfRange,
       B::InterDwell},
      {"intermediate dwell above a day", [](auto& e) { e.interDwell = "86401"; }, F::OutOfRange,
       B::InterDwell},
      {"impedance not a number", [](auto& e) { e.circuitImpedance = "150R"; }, F::NotNumber,
       B::CircuitImpedance},
      {"impedance 0 would lift the limit", [](auto& e) { e.circuitImpedance = "0"; }, F::OutOfRange,
       B::CircuitImpedance},
      {"impedance below 1 ohm", [](auto& e) { e.circuitImpedance = "0.99"; }, F::OutOfRange,
       B::CircuitImpedance},
      {"negative impedance", [](auto& e) { e.circuitImpedance = "-150"; }, F::OutOfRange,
       B::CircuitImpedance},
      {"margin not a number", [](auto& e) { e.limitMargin = ""; }, F::NotNumber, B::LimitMargin},
      {"margin not a number without a limit",
       [](auto& e) {
         // Without probe or limit, the margin is still parsed.
         e.limitCurrent = false;
         e.monitorProbe = false;
         e.limitMargin = "n/a";
       },
       F::NotNumber, B::LimitMargin},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHost host;
    TestDefEntries e = Good();
    c.change(e);
    TestDefinition d;
    const TestDefCheck check = CollectTestDefinition(host, e, d);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.box, c.box);
    EXPECT_EQ(check.message, c.message);
    if (c.box != B::None) {
      // Message refusals carry no box, so only box refusals have their tab checked against
      // TabOfBox.
      EXPECT_EQ(check.tab, TabOfBox(c.box));
    }
    // Refusals are returned, not shown, so the host gets no message.
    EXPECT_TRUE(host.Messages().empty());
  }
}

struct Accepted {
  const char* what;
  std::function<void(TestDefEntries&)> change;
  // Runs on the stored record after a passing collect.
  std::function<void(const TestDefinition&)> check;
};

TEST(CollectTestDefinition, AcceptedEdgesAndWhatTheyStore) {
  const Accepted cases[] = {
      {"offset typed positive, increment negative",
       [](auto& e) {
         // The offset is stored negative (2 becomes -2) and the increment as its magnitude (-1
         // becomes 1).
         e.initLevOffset = "2";
         e.levelInc = "-1";
       },
       [](const auto& d) {
         EXPECT_EQ(d.InitLevelOffset, -2.0f);
         EXPECT_EQ(d.MaxLevelInc, 1.0f);
       }},
      {"no offset, no increment",
       [](auto& e) {
         // A zero increment is accepted only with a zero offset; with Good()'s -6 offset it is
         // refused.
         e.initLevOffset = "0";
         e.levelInc = "0";
       },
       [](const auto& d) { EXPECT_EQ(d.MaxLevelInc, 0.0f); }},
      {"the finest increment", [](auto& e) { e.levelInc = "0.1"; },
       [](const auto& d) { EXPECT_EQ(d.MaxLevelInc, 0.1f); }},
      {"constant peak needs modulation off between frequencies",
       [](auto& e) { e.constPeak = true; },
       [](const auto& d) {
         // Constant peak without modulation off between frequencies is dropped, not refused.
         EXPECT_FALSE(d.ConstantPeak);
         EXPECT_FALSE(d.ModOffBetweenFreqs);
       }},
      {"constant peak with modulation off",
       [](auto& e) { e.constPeak = e.modOffBetweenFreqs = true; },
       [](const auto& d) { EXPECT_TRUE(d.ConstantPeak); }},
      {"a day's dwell",
       [](auto& e) {
         // 86400 s is the largest dwell accepted; 86400.5 and 86401 are refused.
         e.sweepDwell = "86400";
         e.interDwell = "86400";
       },
       [](const auto& d) { EXPECT_EQ(d.SweepDwell, 86400.0); }},
      {"a dwell out of range without a sweep is not examined",
       [](auto& e) {
         // With the sweep off, its dwell of -5 is not range-checked.
         e.freqSweep = false;
         e.freqList = true;
         e.listFile = "/a.lst";
         e.sweepDwell = "-5";
       },
       [](const auto& d) {
         EXPECT_FALSE(d.SweepOn);
         EXPECT_TRUE(d.DiscretesOn);
       }},
      {"the impedance is not examined without the probe",
       [](auto& e) {
         // Without the probe the impedance text is not read, so d keeps the 42 set before the
         // call.
         e.monitorProbe = false;
         e.circuitImpedance = "none";
       },
       [](const auto& d) {
         EXPECT_FALSE(d.UseMonitorProbe);
         EXPECT_EQ(d.CircuitImpedance, 42.0f);  // as it was
       }},
      {"a one-ohm circuit", [](auto& e) { e.circuitImpedance = "1"; },
       [](const auto& d) { EXPECT_EQ(d.CircuitImpedance, 1.0f); }},
      {"no modulation and no cal data chosen",
       [](auto& e) {
         // With no option chosen, kModNone and kCalDataSigGen are stored, and the AM depth of 0 is
         // not checked without AM.
         e.modType = kNoOptionChosen;
         e.calData = kNoOptionChosen;
         e.amDepth = "0";
       },
       [](const auto& d) {
         EXPECT_EQ(d.ModType, kModNone);
         EXPECT_EQ(d.CalDataUsed, kCalDataSigGen);
       }},
      {"linear steps",
       [](auto& e) {
         // With linear steps, the log step of 0 is not range-checked.
         e.linStep = true;
         e.logStep = "0";
       },
       [](const auto& d) {
         EXPECT_EQ(d.SweepType, kSweepLinear);
         EXPECT_EQ(d.LinStepMHz, 1.0);
       }},
      {"a range written without blanks", [](auto& e) { e.calFreqRange = "0.15-80"; },
       [](const auto& d) { EXPECT_EQ(d.StopFreq, 80.0); }},
      {"blanks around numbers",
       [](auto& e) {
         e.startFreq = " 1 ";
         e.limitMargin = " -2.5 ";
       },
       [](const auto& d) {
         EXPECT_EQ(d.StartFreq, 1.0);
         EXPECT_EQ(d.LimitMargin, -2.5f);
       }},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedHost host;
    TestDefEntries e = Good();
    c.change(e);
    TestDefinition d;
    // Preset so that a case can show the impedance left unchanged.
    d.CircuitImpedance = 42;
    const TestDefCheck check = CollectTestDefinition(host, e, d);
    ASSERT_TRUE(check.Passed()) << int(check.box) << " " << check.message;
    c.check(d);
    EXPECT_TRUE(host.Messages().empty());
  }
}

TEST(CollectTestDefinition, FrequenciesOutsideTheCalibrationAreToldAndMovedToItsEnds) {
  struct Case {
    const char* range;
    const char* start;
    const char* stop;
    std::vector<std::string> messages;
    double startFreq;
    double stopFreq;
    const char* startText;
    const char* stopText;
  };
  const std::string tail = " MHz. \r\nTesting will not happen outside the cal file limits.";
  // A start below the calibrated low end is raised to it, and a stop above the high end is lowered
  // to it. Each move posts a message on the host while the collect still passes. The entry texts
  // are rewritten to the calibration's own text, so "1E-05" stays in exponent form, while 0.000005
  // appears as "5E-06" in the message.
  const Case cases[] = {
      {"0.15 - 80",
       "0.1",
       "100",
       {"Start frequency specified, 0.1 MHz, is less than the\r\nlowest frequency in the cal "
        "file, 0.15" +
            tail,
        "Stop frequency specified, 100 MHz, is greater than the\r\nhighest frequency in the cal "
        "file, 80" +
            tail},
       0.15,
       80,
       "0.15",
       "80"},
      // The exponent form keeps its minus sign: the range is split at " - ".
      {"1E-05 - 80",
       "0.000005",
       "80",
       {"Start frequency specified, 5E-06 MHz, is less than the\r\nlowest frequency in the cal "
        "file, 1E-05" +
        tail},
       0.00001,
       80,
       "1E-05",
       "80"},
      {"0.15 - 80", "0.15", "80", {}, 0.15, 80, "0.15", "80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    ScriptedHost host;
    TestDefEntries e = Good();
    e.calFreqRange = c.range;
    e.startFreq = c.start;
    e.stopFreq = c.stop;
    TestDefinition d;
    ASSERT_TRUE(CollectTestDefinition(host, e, d).Passed());
    // Only these moves use the host; an in-range start and stop post nothing.
    EXPECT_EQ(host.MessageTexts(), c.messages);
    EXPECT_DOUBLE_EQ(d.StartFreq, c.startFreq);
    EXPECT_DOUBLE_EQ(d.StopFreq, c.stopFreq);
    EXPECT_EQ(e.startFreq, c.startText);
    EXPECT_EQ(e.stopFreq, c.stopText);
  }
}

TEST(CollectTestDefinition, ValuesBeforeARefusalAreStoredAndLaterOnesNot) {
  ScriptedHost host;
  TestDefEntries e = Good();
  e.startFreq = "-3";  // stored, then refused
  TestDefinition d;
  d.StopFreq = 12345;
  d.AmDepth = 7;
  // Values are stored as each check passes. The refused start (-3) and the file before it are in
  // d, while the stop frequency and AM depth keep their preset values.
  const TestDefCheck check = CollectTestDefinition(host, e, d);
  EXPECT_EQ(check.box, TestDefBox::StartFreq);
  EXPECT_EQ(d.CalInfoFile, "/lab/cdn.bminfo");
  EXPECT_EQ(d.StartFreq, -3.0);
  EXPECT_EQ(d.StopFreq, 12345.0);
  EXPECT_EQ(d.AmDepth, 7.0f);

  // A stop frequency refused after the start was raised to the calibration's low end: the
  // message has been told, the raised start stored.
  e = Good();
  // 0.01 is raised to 0.15 with one message, then the stop of 0.1 is refused as not above the
  // raised start.
  e.startFreq = "0.01";
  e.stopFreq = "0.1";
  EXPECT_EQ(CollectTestDefinition(host, e, d).box, TestDefBox::StopFreq);
  // The host is shared with the first part, which posted nothing, so the one message is the
  // raising of the start.
  EXPECT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(d.StartFreq, 0.15);
  EXPECT_EQ(d.StopFreq, 0.1);
}

TEST(SplitCalRange, SplitsAtTheSpacedDashFirst) {
  struct Case {
    const char* text;
    bool ok;
    const char* low;
    const char* high;
  };
  // A spaced dash is tried first, so exponent signs such as in "1E-05" survive. Without one, a
  // single dash splits the text, and "1E-05-80" then fails. Blanks are trimmed, and with two
  // spaced dashes only the first two parts are used.
  const Case cases[] = {
      {"0.15 - 80", true, "0.15", "80"},
      {"0.15-80", true, "0.15", "80"},
      {"1E-05 - 80", true, "1E-05", "80"},
      {"0.15 - 1E+03", true, "0.15", "1E+03"},
      {" 0.15 -80 ", true, "0.15", "80"},
      {"1E-05-80", false, "", ""},
      {"", false, "", ""},
      {"80", false, "", ""},
      {"a - b", false, "", ""},
      {"0.15 - 80 - 100", true, "0.15", "80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto range = SplitCalRange(c.text);
    ASSERT_EQ(range.has_value(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(range->low, c.low);
    EXPECT_EQ(range->high, c.high);
  }
}

// Start's equipment checks ---------------------------------------------------------------------

EquipmentConfig FullBench() {
  // Every device and file is present. Coupling 1 passes the net-power check that coupling 0
  // (single channel) and 2 (split band) fail.
  EquipmentConfig c;
  c.SigGenFile = "sim-siggen.sg";
  c.MeterFile = "sim-analyser.mtr";
  c.PwrMtrFile = "sim-powermeter.pm";
  c.PmCoupling = 1;
  c.CableLossFile = "cable.los";
  c.FwdPortFile = "coupler-fwd.fac";
  c.RevPortFile = "coupler-rev.fac";
  return c;
}

TEST(CheckTestEquipment, WhatEachTestNeedsInOrder) {
  struct Case {
    const char* what;
    bool probe;
    std::int32_t calData;
    std::function<void(EquipmentConfig&)> change;
    const char* message;  // empty: the test may start
    int tab;
  };
  const char* kSigGen = "A signal generator must be selected";
  const char* kMeter = "A meter device must be selected for\r\nmonitoring the induced level.";
  const char* kCable = "No cable loss file has been selected";
  const char* kPm = "A power meter must be selected for this test";
  const char* kFwd = "No forward coupler port file has been selected";
  const char* kDual = "A dual-channel power meter must be selected\r\nfor a net-power type test.";
  const char* kRev = "No reverse coupler port file has been selected";
  // Resets to an empty configuration, so the first check, the generator, fails.
  auto nothing = [](EquipmentConfig& c) { c = EquipmentConfig{}; };
  // The checks run in order. First the signal generator, then, with the probe, the meter and then
  // the cable loss file. For calData 1 or 2, the power meter comes before the forward port, and
  // for calData 2 a dual-channel coupling comes before the reverse port. Devices point to tab 0
  // and files to tab 1. Blank paths count as missing.
  const Case cases[] = {
      {"the full bench, net power with probe", true, 2, [](auto&) {}, "", 0},
      {"nothing at all", true, 2, nothing, kSigGen, 0},
      {"a blank generator path", false, 0, [](auto& c) { c.SigGenFile = "  "; }, kSigGen, 0},
      {"generator only, generator levels", false, 0,
       [](auto& c) { c = EquipmentConfig{}, c.SigGenFile = "g.sg"; }, "", 0},
      {"probe without meter", true, 0,
       [](auto& c) { c.MeterFile.clear(), c.CableLossFile.clear(); }, kMeter, 0},
      {"probe without cable", true, 0, [](auto& c) { c.CableLossFile.clear(); }, kCable, 1},
      {"meter and cable unneeded without probe", false, 1,
       [](auto& c) { c.MeterFile.clear(), c.CableLossFile.clear(); }, "", 0},
      {"forward power without power meter", false, 1,
       [](auto& c) { c.PwrMtrFile.clear(), c.FwdPortFile.clear(); }, kPm, 0},
      {"forward power without forward port", false, 1, [](auto& c) { c.FwdPortFile.clear(); }, kFwd,
       1},
      {"forward power on a single channel without reverse port", false, 1,
       [](auto& c) { c.PmCoupling = 0, c.RevPortFile.clear(); }, "", 0},
      {"net power on a single channel", false, 2,
       [](auto& c) { c.PmCoupling = 0, c.RevPortFile.clear(); }, kDual, 0},
      {"net power on a split band", false, 2, [](auto& c) { c.PmCoupling = 2; }, kDual, 0},
      {"net power without reverse port", false, 2, [](auto& c) { c.RevPortFile.clear(); }, kRev, 1},
      {"net power without power meter", false, 2, [](auto& c) { c.PwrMtrFile.clear(); }, kPm, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDefinition d;
    d.UseMonitorProbe = c.probe;
    d.CalDataUsed = c.calData;
    EquipmentConfig equipment = FullBench();
    c.change(equipment);
    const auto shortfall = CheckTestEquipment(d, equipment);
    // An empty expected message means the test may start.
    if (std::string(c.message).empty()) {
      EXPECT_FALSE(shortfall.has_value()) << shortfall->message;
      continue;
    }
    ASSERT_TRUE(shortfall.has_value());
    EXPECT_EQ(shortfall->message, c.message);
    EXPECT_EQ(shortfall->configTab, c.tab);
  }
}

}  // namespace
}  // namespace brimtal
