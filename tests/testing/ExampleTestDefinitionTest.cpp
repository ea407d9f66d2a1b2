// The example test definition of the simulated bench: it reads whole wherever the folder lies,
// plays back the example calibration with the bench's equipment, prints as intended, and its
// current limit is reached on the simulated EUT cable around the loop's resonances only.
#include <gtest/gtest.h>

#include <cmath>

#include "calibration/CalInfo.h"
#include "calibration/clsCalFile.h"
#include "equipment/Equip.h"
#include "factors/Conversions.h"
#include "shell/ScriptedHost.h"
#include "sim/ChainModel.h"
#include "support/TestFiles.h"
#include "testing/TestDefEditing.h"
#include "testing/TestSetup.h"

namespace brimtal {
namespace {

using test::ExampleFile;

std::string Bench(const std::string& name) {
  return ExampleFile("bench/" + name);
}

struct Example {
  ScriptedHost host;
  TestSetup setup{host, nullptr};
  CalInfo calInfo{host};

  Example() {
    if (!setup.LoadDef(Bench("iec61000-4-6-level3.tst"), setup.Record())) {
      ADD_FAILURE() << "the example does not read";
    }
  }
};

TEST(ExampleTestDefinition, IsLevel3WithAmForwardPowerAndACurrentLimitAt150Ohms) {
  Example e;
  const TestDefinition& d = e.setup.Record();
  EXPECT_EQ(d.CalInfoFile, Bench("iec61000-4-6-cdn.bminfo"));
  EXPECT_EQ(d.StartFreq, 0.15);
  EXPECT_EQ(d.StopFreq, 80.0);
  EXPECT_TRUE(d.SweepOn);
  EXPECT_EQ(d.SweepType, kSweepLog);
  EXPECT_EQ(d.LogStepPct, 1.0);
  EXPECT_FALSE(d.DiscretesOn);
  EXPECT_EQ(d.ModType, kModAm);
  EXPECT_EQ(d.AmDepth, 80.0f);
  EXPECT_EQ(d.AmModFreq, 1.0f);
  EXPECT_EQ(d.CalDataUsed, kCalDataFwdPwr);
  EXPECT_TRUE(d.UseMonitorProbe);
  EXPECT_TRUE(d.LimitCurrent);
  EXPECT_EQ(d.CircuitImpedance, 150.0f);
  EXPECT_TRUE(d.ModOffBetweenFreqs);

  ASSERT_EQ(e.calInfo.LoadDef(d.CalInfoFile), 1);
  Equip equip(e.host, nullptr);
  ASSERT_EQ(equip.LoadDef(Bench("bench.eqp")), 1);
  EXPECT_FALSE(CheckTestEquipment(d, equip.Config()).has_value());
  // The monitor probe the bench's equipment names is the example probe.
  EXPECT_EQ(equip.ProbeFile(), Bench("monitor-probe.prb"));

  const std::string sheet = e.setup.StringPrintTestSetup(e.calInfo.Record());
  EXPECT_EQ(sheet,
            "                 Test Run Parameters\r\n"
            "\r\n"
            "       Cal Info File: " +
                Bench("iec61000-4-6-cdn.bminfo") +
                "\r\n"
                "         Description: IEC 61000-4-6 level 3, 150 ohm CDN\r\n"
                "     Coupling Device: 150 ohm CDN in its calibration fixture\r\n"
                "           Amplifier: Simulated amplifier pair, 50 dB\r\n"
                "          Test Level: 10v\r\n"
                "          Freq Range: 0.15 - 80.0\r\n"
                "          Sweep Type: Log, step size 1.00%\r\n"
                "               Dwell: 1.0 secs\r\n"
                "          Modulation: AM 1.0 kHz 80.0%\r\n"
                "Mod off between freqs.\r\n"
                "Initial Level Offset: -6.0dB\r\n"
                " Max Level Increment: 2.0dB\r\n"
                "  Intermediate Dwell: 0.2 secs\r\n"
                "     Leveling Method: Forward Power\r\n"
                " Probe feedback used during test to limit induced level 0.0dB relative to test "
                "level.\r\n"
                "   Circuit Impedance: 150.0 ohms\r\n"
                "\r\n");
  EXPECT_TRUE(e.host.Messages().empty());
}

// At the calibrated forward power the EUT cable carries the test voltage over its loop
// impedance; the limit is the calibrated test level over the circuit impedance plus the margin.
TEST(ExampleTestDefinition, TheCurrentLimitIsReachedAroundTheLoopResonancesOnly) {
  Example e;
  const TestDefinition& d = e.setup.Record();
  clsCalFile cal(e.host);
  ASSERT_TRUE(cal.LoadFile(d.CalInfoFile));
  int steps = 0;
  std::vector<double> limited;
  for (double f = d.StartFreq; f < d.StopFreq; f *= 1 + d.LogStepPct / 100) {
    ++steps;
    const double forward = cal.GetFwdPwr(f);
    ASSERT_GT(forward, -998) << f;
    const double gamma = sim::ChainModel::LoadReflection(f);
    const double testVoltage =
        forward + 10 * std::log10(1 - gamma * gamma) + sim::ChainModel::CouplingDeviceDb(f);
    const double induced = testVoltage - 20 * std::log10(sim::ChainModel::LoopImpedanceOhms(f));
    const double limit = cal.GetTestLevel(f) - AmplitudeToDb(d.CircuitImpedance) + d.LimitMargin;
    if (induced >= limit) limited.push_back(f);
  }
  EXPECT_EQ(steps, 632);
  // Enough frequencies to see the limit at work, few enough that most reach the test level.
  EXPECT_GE(limited.size(), 30u);
  EXPECT_LE(limited.size(), 80u);
  for (double f : limited) {
    const bool nearResonance =
        std::fabs(f - 9.5) < 1.5 || std::fabs(f - 31) < 4 || std::fabs(f - 64) < 7;
    EXPECT_TRUE(nearResonance) << f << " MHz";
  }
}

}  // namespace
}  // namespace brimtal
