// The example immunity test of the simulated bench.
#include "support/ExampleTestRun.h"

#include "support/TestFiles.h"

namespace brimtal::test {

// Fields not set here keep TestDefinition's defaults; the sweep runs 0.15 to 80 MHz in 1 % log
// steps with a 2 s dwell, AM at 80 % depth, forward-power leveling, and the current limit at 150
// ohms with zero margin.
TestDefinition ExampleTestDefinition() {
  TestDefinition def;
  def.CalInfoFile = ExampleFile("bench/iec61000-4-6-cdn.bminfo");
  def.StartFreq = 0.15;
  def.StopFreq = 80;
  def.SweepOn = true;
  def.SweepType = 1;
  def.LogStepPct = 1;
  def.SweepDwell = 2;
  def.ModType = kModAm;
  def.AmDepth = 80;
  def.AmModFreq = 1;
  def.InitLevelOffset = -6;
  def.MaxLevelInc = 2;
  def.InterDwell = 0.2f;
  def.CalDataUsed = kCalDataFwdPwr;
  def.UseMonitorProbe = true;
  def.LimitCurrent = true;
  def.LimitMargin = 0;
  def.CircuitImpedance = 150;
  return def;
}

// The run draws its host, clock, delay, speaker, halt and active flags, driver instruments and
// equipment configuration from the rig.
std::unique_ptr<TestRun> MakeBenchTestRun(BenchRunRig& rig, const TestDefinition& def,
                                          TestRunDisplay& display) {
  return std::make_unique<TestRun>(
      RunEnvironment{rig.host, rig.clock, rig.delay, rig.speaker, rig.halt, rig.active,
                     *rig.instruments, rig.equip->Config(), nullptr, nullptr},
      def, display);
}

}  // namespace brimtal::test
