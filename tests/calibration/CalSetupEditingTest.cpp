// The rules of the calibration set-up window on plain values: the opening defaults, the order
// and ranges of the checks, collecting without checks, the ends of a list file and the
// equipment a calibration needs.
#include <gtest/gtest.h>

#include <functional>

#include "calibration/CalSetupEditing.h"
#include "equipment/Equip.h"
#include "equipment/ReadFreq.h"
#include "shell/ScriptedHost.h"
#include "support/TestFiles.h"

namespace brimtal {
namespace {

using test::DataFile;
using test::TempDir;
using test::WriteFileBytes;

// The window as the example calibration fills it.
CalSetupEntries GoodEntries() {
  // Each entry is the text as typed into its box, and every one passes the checks, so each refusal
  // case changes only what it needs.
  CalSetupEntries e;
  e.startFreq = "0.15";
  e.stopFreq = "80";
  e.stepOption = kStepLog;
  e.linearStep = "0";
  e.logStep = "1";
  e.limitOption = kLimitFlat;
  e.calLevel = "10";
  e.maxLevel = "0";
  e.maxStep = "3";
  e.initLevel = "-40";
  e.recordFwdPwr = true;
  e.recordRevPwr = true;
  // Accepted only because the power limit is left off; with limitFwdPwr set, this "0" is refused
  // as out of range.
  e.fwdPwrLimit = "0";
  e.finalDwell = "0.5";
  e.deviceDescription = "150 ohm CDN in its calibration fixture";
  e.setupDescription = "IEC 61000-4-6 level 3, 150 ohm CDN";
  e.ampUsed = "Simulated amplifier pair, 50 dB";
  e.couplingOption = 0;
  e.userCouplingDb = "0";
  return e;
}

// Messages the collection raises go to the scripted host, so a test can see that passing or
// refused entries show none; the equipment configuration is left default-constructed.
struct EditingFixture : ::testing::Test {
  ScriptedHost host;
  EquipmentConfig equipment;

  // Validation is on unless a test asks otherwise; the record is written in place, so what it held
  // before the call shows through wherever nothing is stored.
  CalSetupCheck Collect(const CalSetupEntries& e, CalSetupRecord& record, bool validate = true) {
    return CollectCalSetupEntries(host, e, validate, equipment, record);
  }
};

TEST_F(EditingFixture, GoodEntriesBecomeTheSetup) {
  CalSetupRecord record;
  // The log step is selected, so the linear step box is not stored and this earlier value must
  // survive into the expected record.
  record.LinStepMHz = 0.5;  // not selected: kept
  const CalSetupCheck check = Collect(GoodEntries(), record);
  EXPECT_TRUE(check.Passed());
  // Fields not set here (maximum level, coupling method, power limit) must still compare equal, so
  // whatever collection stored for them matches a default record.
  CalSetupRecord expected;
  expected.StartFreq = 0.15;
  expected.StopFreq = 80;
  expected.StepType = kStepLog;
  expected.LinStepMHz = 0.5;
  expected.LogStepPct = 1;
  expected.LimitType = kLimitFlat;
  expected.CalLevel = 10;
  expected.MaxStep = 3;
  expected.InitLevel = -40;
  // The check boxes are stored as the integers 1 and 0, not as bools.
  expected.RecordFwdPwr = 1;
  expected.RecordRevPwr = 1;
  expected.FinalDwell = 0.5;
  expected.DeviceDescription = "150 ohm CDN in its calibration fixture";
  expected.SetupDescription = "IEC 61000-4-6 level 3, 150 ohm CDN";
  expected.AmpUsed = "Simulated amplifier pair, 50 dB";
  EXPECT_EQ(record, expected);
  // A passing collection raises no message.
  EXPECT_TRUE(host.Messages().empty());
}

// One entry change, with the fault, the box to focus and the page of the window that the first
// refusal must name.
struct RefusalCase {
  const char* name;
  std::function<void(CalSetupEntries&)> change;
  CalSetupFault fault;
  CalSetupBox box;
  int page;
};

TEST_F(EditingFixture, TheFirstBadEntryIsRefusedInTheWindowsOrder) {
  using F = CalSetupFault;
  using B = CalSetupBox;
  // Every case starts from GoodEntries. Every number is read before any range is checked, and the
  // user factor is read last of the numbers, so a bad number on a later page wins over a range
  // fault on an earlier one.
  const RefusalCase cases[] = {
      {"start not a number", [](auto& e) { e.startFreq = "0.15 MHz"; }, F::NotNumber, B::StartFreq,
       kCalPageFrequency},
      {"every number is checked before any range",
       [](auto& e) {
         // Start 0 alone would be refused on the frequency page, but the unreadable dwell on the
         // level page is reported first.
         e.startFreq = "0";
         e.finalDwell = "long";
       },
       F::NotNumber, B::FinalDwell, kCalPageLevel},
      {"user factor checked last of the numbers",
       [](auto& e) {
         e.couplingOption = kCouplingUserDefined;
         // An empty box is refused as not a number rather than being read as zero.
         e.userCouplingDb = "";
         e.startFreq = "0";
       },
       F::NotNumber, B::UserDefCF, kCalPageCoupling},
      {"start 0", [](auto& e) { e.startFreq = "0"; }, F::OutOfRange, B::StartFreq,
       kCalPageFrequency},
      {"start too small for a single", [](auto& e) { e.startFreq = "1E-50"; }, F::OutOfRange,
       B::StartFreq, kCalPageFrequency},
      {"start equal to stop", [](auto& e) { e.stopFreq = "0.15"; }, F::OutOfRange, B::StopFreq,
       kCalPageFrequency},
      {"start above stop", [](auto& e) { e.startFreq = "81"; }, F::OutOfRange, B::StopFreq,
       kCalPageFrequency},
      {"log step 0", [](auto& e) { e.logStep = "0"; }, F::OutOfRange, B::LogStep,
       kCalPageFrequency},
      {"log step too small for a list", [](auto& e) { e.logStep = "0.01"; }, F::OutOfRange,
       B::LogStep, kCalPageFrequency},
      {"log step that never moves", [](auto& e) { e.logStep = "1E-20"; }, F::OutOfRange, B::LogStep,
       kCalPageFrequency},
      {"linear step not a number",
       [](auto& e) {
         // A linear step box is read only when the linear step option is chosen.
         e.stepOption = kStepLinear;
         e.linearStep = "x";
       },
       F::NotNumber, B::LinearStep, kCalPageFrequency},
      {"linear step negative",
       [](auto& e) {
         e.stepOption = kStepLinear;
         e.linearStep = "-1";
       },
       F::OutOfRange, B::LinearStep, kCalPageFrequency},
      {"linear step too small for a list",
       [](auto& e) {
         // From 0.15 to 80 MHz in 0.001 MHz steps would be about 79851 frequencies, more than the
         // 32764 that TheLongestSweepIsAcceptedAndOneMoreRefused accepts.
         e.stepOption = kStepLinear;
         e.linearStep = "0.001";
       },
       F::OutOfRange, B::LinearStep, kCalPageFrequency},
      {"list steps without a list file", [](auto& e) { e.stepOption = kStepListFile; },
       F::NoListFile, B::None, kCalPageFrequency},
      {"flat level 0", [](auto& e) { e.calLevel = "0"; }, F::OutOfRange, B::CalLevel,
       kCalPageLevel},
      {"flat level too large for a single", [](auto& e) { e.calLevel = "1E39"; }, F::OutOfRange,
       B::CalLevel, kCalPageLevel},
      {"level file not chosen", [](auto& e) { e.limitOption = kLimitLevelFile; }, F::NoLevelFile,
       B::None, kCalPageLevel},
      {"initial level equal to the maximum", [](auto& e) { e.initLevel = "0"; }, F::OutOfRange,
       B::InitLevel, kCalPageLevel},
      {"initial level above the maximum", [](auto& e) { e.initLevel = "5"; }, F::OutOfRange,
       B::InitLevel, kCalPageLevel},
      {"maximum level too large for a single", [](auto& e) { e.maxLevel = "-1E40"; }, F::OutOfRange,
       B::MaxLevel, kCalPageLevel},
      {"max step 0", [](auto& e) { e.maxStep = "0"; }, F::OutOfRange, B::MaxStep, kCalPageLevel},
      {"max step below 0.1 dB", [](auto& e) { e.maxStep = "0.09"; }, F::OutOfRange, B::MaxStep,
       kCalPageLevel},
      {"power limit not a number",
       [](auto& e) {
         // The power limit box is read only while the limit is switched on.
         e.limitFwdPwr = true;
         e.fwdPwrLimit = "5 W";
       },
       F::NotNumber, B::FwdPwrLimit, kCalPageLevel},
      {"power limit 0", [](auto& e) { e.limitFwdPwr = true; }, F::OutOfRange, B::FwdPwrLimit,
       kCalPageLevel},
      {"negative dwell", [](auto& e) { e.finalDwell = "-0.1"; }, F::OutOfRange, B::FinalDwell,
       kCalPageLevel},
      {"dwell over a day", [](auto& e) { e.finalDwell = "86400.5"; }, F::OutOfRange, B::FinalDwell,
       kCalPageLevel},
      {"user factor beyond 100 dB",
       [](auto& e) {
         // A user-defined factor of 100 dB is accepted, so the refusal comes from -100.5 lying
         // further from zero than 100.
         e.couplingOption = kCouplingUserDefined;
         e.userCouplingDb = "-100.5";
       },
       F::OutOfRange, B::UserDefCF, kCalPageCoupling},
  };
  // A fresh record for each case, so nothing stored by an earlier case can hide a fault.
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    CalSetupEntries e = GoodEntries();
    c.change(e);
    CalSetupRecord record;
    const CalSetupCheck check = Collect(e, record);
    // The page tells the window which tab to bring forward, together with the box to focus.
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.box, c.box);
    EXPECT_EQ(check.page, c.page);
  }
  // The window shows the messages; the rules show none.
  EXPECT_TRUE(host.Messages().empty());
}

// Each bound that is refused just beyond in the refusal cases is accepted here, and boxes of
// options that are not chosen may hold any text.
TEST_F(EditingFixture, LimitsThemselvesAreAccepted) {
  const std::function<void(CalSetupEntries&)> changes[] = {
      [](auto& e) { e.initLevel = "-0.01"; },
      [](auto& e) { e.maxStep = "0.1"; },
      [](auto& e) { e.finalDwell = "0"; },
      [](auto& e) { e.finalDwell = "86400"; },
      [](auto& e) {
        // The upper end, 100 dB, passes.
        e.couplingOption = kCouplingUserDefined;
        e.userCouplingDb = "100";
      },
      // Boxes of options not chosen are neither checked nor stored.
      [](auto& e) { e.linearStep = "any"; },
      [](auto& e) {
        e.limitOption = kLimitLevelFile;
        // With a level file chosen, the flat level box is not read, so "none" is harmless.
        e.levelFile = "/lab/sloped.lev";
        e.calLevel = "none";
      },
      [](auto& e) { e.fwdPwrLimit = "text while the limit is off"; },
      [](auto& e) { e.userCouplingDb = "text while the coupling is fixed"; },
  };
  for (const auto& change : changes) {
    CalSetupEntries e = GoodEntries();
    change(e);
    CalSetupRecord record;
    // The streamed values name the failing change, since this loop has no SCOPED_TRACE.
    EXPECT_TRUE(Collect(e, record).Passed())
        << e.initLevel << " " << e.maxStep << " " << e.finalDwell << " " << e.userCouplingDb;
  }
}

TEST_F(EditingFixture, TheLongestSweepIsAcceptedAndOneMoreRefused) {
  // 1 to 32764 MHz in 1 MHz steps: as many frequencies as a run takes, with room kept for the
  // IFI amplifier's band-switch pair and a logarithmic sweep's stop frequency.
  CalSetupEntries e = GoodEntries();
  // Linear steps of 1 MHz from 1 MHz give stop minus start plus one frequencies: 32764 here.
  e.stepOption = kStepLinear;
  e.linearStep = "1";
  e.startFreq = "1";
  e.stopFreq = "32764";
  e.initLevel = "-40";
  CalSetupRecord record;
  EXPECT_TRUE(Collect(e, record).Passed());
  FreqList list;
  // The frequency list really holds 32764 entries, so the check counts the same frequencies the
  // run will make.
  EXPECT_EQ(MakeFreqList(host, equipment, kStepLinear, 1, 32764, 1, list, {}), 32764);
  e.stopFreq = "32765";
  // The frequency after that is refused, and it is reported on the step box, not on the stop
  // frequency.
  EXPECT_EQ(Collect(e, record).box, CalSetupBox::LinearStep);
}

// Collection stores each value as it is checked and returns at the first refusal, so values
// checked earlier hold the new entries and the later fields keep what they held.
TEST_F(EditingFixture, ARefusalKeepsWhatWasStoredBeforeIt) {
  CalSetupEntries e = GoodEntries();
  e.maxStep = "0.05";
  CalSetupRecord record;
  // Set away from the entries so that a field not reached can be told from one that was stored.
  record.RecordFwdPwr = 0;
  record.SetupDescription = "old";
  EXPECT_EQ(Collect(e, record).box, CalSetupBox::MaxStep);
  EXPECT_EQ(record.StartFreq, 0.15);
  EXPECT_EQ(record.LogStepPct, 1);
  EXPECT_EQ(record.CalLevel, 10);
  EXPECT_EQ(record.InitLevel, -40);
  // The refused maximum step has already been written when the refusal returns.
  EXPECT_EQ(record.MaxStep, 0.05f);   // stored, then refused
  EXPECT_EQ(record.RecordFwdPwr, 0);  // after the refusal: not reached
  EXPECT_EQ(record.SetupDescription, "old");
}

// Blanks around a number are accepted, and the factor is stored only while user-defined coupling
// is chosen.
TEST_F(EditingFixture, AUserDefinedCouplingFactorIsStored) {
  CalSetupEntries e = GoodEntries();
  e.couplingOption = kCouplingUserDefined;
  e.userCouplingDb = " 9.5 ";
  CalSetupRecord record;
  ASSERT_TRUE(Collect(e, record).Passed());
  EXPECT_EQ(record.CouplingMethod, kCouplingUserDefined);
  EXPECT_EQ(record.UserCouplingDb, 9.5f);
  // Another coupling keeps the factor for when user defined is chosen again.
  e.couplingOption = 1;
  // Typed while another coupling is chosen, so it is not stored.
  e.userCouplingDb = "3";
  ASSERT_TRUE(Collect(e, record).Passed());
  EXPECT_EQ(record.CouplingMethod, 1);
  EXPECT_EQ(record.UserCouplingDb, 9.5f);
}

// Unvalidated collection stores every value that reads as a number, in range or not. A value that
// cannot be read, or does not fit a single, leaves the record's previous value.
TEST_F(EditingFixture, WithoutValidationEveryValueThatReadsIsStored) {
  CalSetupEntries e = GoodEntries();
  e.startFreq = "0";      // out of range: stored all the same
  e.stopFreq = "eighty";  // not a number: skipped
  e.maxStep = "0.01";     // out of range: stored
  e.calLevel = "1E39";    // does not fit: skipped
  e.finalDwell = "-3";    // out of range: stored
  e.recordFwdPwr = false;
  e.stepOption = kStepListFile;  // no file: nothing stored for the steps
  e.couplingOption = kCouplingUserDefined;
  e.userCouplingDb = "x";
  CalSetupRecord record;
  record.StopFreq = 50;
  record.CalLevel = 3;
  record.StepType = kStepLinear;
  // With validation off, collection passes even with entries that would be refused.
  EXPECT_TRUE(Collect(e, record, false).Passed());
  EXPECT_EQ(record.StartFreq, 0);
  EXPECT_EQ(record.StopFreq, 50);
  EXPECT_EQ(record.MaxStep, 0.01f);
  EXPECT_EQ(record.CalLevel, 3);
  EXPECT_EQ(record.FinalDwell, -3);
  EXPECT_EQ(record.StepType, kStepLinear);
  EXPECT_EQ(record.RecordFwdPwr, 0);
  EXPECT_EQ(record.CouplingMethod, kCouplingUserDefined);
  // The unreadable factor leaves the record's own value, zero in a fresh record.
  EXPECT_EQ(record.UserCouplingDb, 0);
  EXPECT_EQ(record.SetupDescription, "IEC 61000-4-6 level 3, 150 ohm CDN");
}

// Defaults fill only the initial level, final dwell, start and stop frequencies, and only where
// they hold no value yet.
TEST(CalSetupDefaults, OnlyUnsetValuesTakeTheirDefaults) {
  CalSetupRecord fresh;
  // The second argument becomes the final dwell of an unset record.
  ApplyCalSetupDefaults(fresh, 0.25f);
  EXPECT_EQ(fresh.InitLevel, -60);
  EXPECT_EQ(fresh.FinalDwell, 0.25);
  EXPECT_EQ(fresh.StartFreq, 0.15);
  EXPECT_EQ(fresh.StopFreq, 80);
  CalSetupRecord expected;
  expected.InitLevel = -60;
  expected.FinalDwell = 0.25;
  expected.StartFreq = 0.15;
  expected.StopFreq = 80;
  // No other field of a fresh record is touched.
  EXPECT_EQ(fresh, expected);  // nothing else

  // Every defaulted field is set away from its default, so a value wrongly overwritten would show.
  CalSetupRecord set;
  set.InitLevel = -20;
  set.FinalDwell = 2;
  set.StartFreq = 1;
  set.StopFreq = 1000;
  const CalSetupRecord before = set;
  ApplyCalSetupDefaults(set, 0.25f);
  EXPECT_EQ(set, before);
}

TEST(CalSetupLists, TheEndsOfAListAreItsLowestAndHighestFrequency) {
  ScriptedHost host;
  // The file is not in order, so the ends are the lowest and highest values, 80 and 300, not its
  // first and last lines.
  const auto ends = FreqListEnds(host, DataFile("lists/unsorted.lst"));
  ASSERT_TRUE(ends.has_value());
  EXPECT_EQ(ends->first, 80);
  EXPECT_EQ(ends->second, 300);
  // Reading a good list shows nothing.
  EXPECT_TRUE(host.Messages().empty());

  TempDir dir;
  WriteFileBytes(dir.File("empty.lst"), "");
  // An empty file has no ends; it is reported as an unexpected end of file, naming the file.
  EXPECT_FALSE(FreqListEnds(host, dir.File("empty.lst")).has_value());
  // A list holding a letter has no ends either and gives the bad data message, which names no
  // file.
  EXPECT_FALSE(FreqListEnds(host, DataFile("lists/letter.lst")).has_value());
  EXPECT_EQ(host.MessageTexts(),
            (std::vector<std::string>{"Unexpected end of file in " + dir.File("empty.lst"),
                                      "Bad data in frequency list file"}));
}

// The change edits the set-up, the equipment and the three selected file names in place before the
// start check.
struct StartCase {
  const char* name;
  std::function<void(CalSetupRecord&, EquipmentConfig&, std::string& sg, std::string& mtr,
                     std::string& pm)>
      change;
  // The page of the equipment window that the message sends the user to.
  const char* message;  // nullptr: nothing missing
  int page;
};

// Each case starts from equipment that passes and removes or changes one thing. With both the
// meter and the power meter missing, the generator-and-meter message is given, so that check comes
// before the power meter check.
TEST(CalSetupStart, TheFirstMissingPieceOfEquipmentIsNamedWithItsPage) {
  const StartCase cases[] = {
      {"all there", [](auto&, auto&, auto&, auto&, auto&) {}, nullptr, 0},
      {"no generator", [](auto&, auto&, auto& sg, auto&, auto&) { sg.clear(); },
       "The signal generator and meter must both be selected", 0},
      {"no meter, no power meter",
       [](auto&, auto&, auto&, auto& mtr, auto& pm) {
         mtr.clear();
         pm.clear();
       },
       "The signal generator and meter must both be selected", 0},
      {"no power meter", [](auto&, auto&, auto&, auto&, auto& pm) { pm.clear(); },
       "The power meter must be selected for this calibration", 0},
      {"no forward port", [](auto&, auto& eq, auto&, auto&, auto&) { eq.FwdPortFile.clear(); },
       "No forward coupler port file has been selected", 1},
      {"single channel power meter with reverse power",
       [](auto&, auto& eq, auto&, auto&, auto&) { eq.PmCoupling = 0; },
       "Power Meter must be dual channel for this calibration", 0},
      {"no reverse port", [](auto&, auto& eq, auto&, auto&, auto&) { eq.RevPortFile.clear(); },
       "No reverse coupler port file has been selected", 1},
      {"no cable loss", [](auto&, auto& eq, auto&, auto&, auto&) { eq.CableLossFile.clear(); },
       "No cable loss file has been selected", 1},
      {"forward power only needs no reverse port nor dual channel",
       [](auto& setup, auto& eq, auto&, auto&, auto&) {
         setup.RecordRevPwr = 0;
         eq.RevPortFile.clear();
         eq.PmCoupling = 2;
       },
       nullptr, 0},
      {"no power recorded needs no power meter nor ports",
       [](auto& setup, auto& eq, auto&, auto&, auto& pm) {
         setup.RecordFwdPwr = 0;
         setup.RecordRevPwr = 0;
         pm.clear();
         eq.FwdPortFile.clear();
         eq.RevPortFile.clear();
       },
       nullptr, 0},
      {"no power recorded still needs the cable",
       [](auto& setup, auto& eq, auto&, auto&, auto&) {
         setup.RecordFwdPwr = 0;
         eq.CableLossFile.clear();
       },
       "No cable loss file has been selected", 1},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both powers recorded, which demands a power meter, both coupler ports and a dual-channel
    // power meter.
    CalSetupRecord setup;
    setup.RecordFwdPwr = 1;
    setup.RecordRevPwr = 1;
    EquipmentConfig eq;
    // PmCoupling 1 passes as dual channel; 0 is refused as single channel while reverse power is
    // recorded, and 2 passes when only forward power is.
    eq.PmCoupling = 1;
    eq.FwdPortFile = "fwd.fac";
    eq.RevPortFile = "rev.fac";
    eq.CableLossFile = "cable.los";
    std::string sg = "sg.sg";
    std::string mtr = "m.mtr";
    std::string pm = "p.pm";
    c.change(setup, eq, sg, mtr, pm);
    const auto problem = CheckCalStart(setup, sg, mtr, pm, eq);
    if (c.message == nullptr) {
      EXPECT_FALSE(problem.has_value());
      // Nothing to compare when the start check passes.
      continue;
    }
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->message, c.message);
    EXPECT_EQ(problem->page, c.page);
  }
}

}  // namespace
}  // namespace brimtal
