// Calibration info and data files (CalInfo and clsCalFile). The input's parts are the info file
// "k.bminfo" and its data file "k.cal". A calibration that loads answers lookups anywhere in
// and around its range; one that does not leaves no points.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "calibration/CalInfo.h"
#include "calibration/clsCalFile.h"
#include "shell/ScriptedHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brimtal;
  using namespace brimtal::fuzz;
  const auto parts = SplitParts(AsText(data, size), 2);
  const std::string info = WriteInput("k.bminfo", parts[0]);
  WriteInput("k.cal", parts[1]);
  ScriptedHost host;
  CalInfo calInfo(host);
  if (calInfo.LoadDef(info) != 1) Check(!host.Messages().empty());

  clsCalFile cal(host);
  if (!cal.LoadFile(info)) {
    Check(cal.GetNumSteps() == 0 && cal.GetStartFreq() == -999);
    return 0;
  }
  const double start = cal.GetStartFreq();
  const double stop = cal.GetStopFreq();
  Check(start <= stop);
  const int steps = cal.GetNumSteps();
  // A sweep up, then lookups back down and outside the range.
  for (int i = 0; i <= 2 * steps + 2 && i <= 4000; ++i) {
    const double f = start + (stop - start) * i / (2.0 * steps + 2);
    cal.GetSigGen(f);
    cal.GetTestLevel(f);
    cal.GetFwdPwr(f);
    cal.GetRevPwr(f);
    cal.GetNetPwr(f);
  }
  for (const double f : {stop, start, (start + stop) / 2, start - 1, stop + 1, std::nan("")}) {
    cal.GetSigGen(f);
    cal.GetTestLevel(f);
    cal.GetNetPwr(f);
  }
  return 0;
}
