// Factor files (InterpClass): the first part of the input is read as a table, the second merged
// into it. A table read is sorted by frequency, answers lookups and sweeps without leaving its
// range, prints, and what it saves reads back.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "factors/InterpClass.h"
#include "shell/Printer.h"
#include "shell/ScriptedHost.h"

namespace brimtal::fuzz {
namespace {

void CheckTable(InterpClass& table) {
  const auto& points = table.Points();
  Check(table.LastIndex() + 1 == static_cast<long>(points.size()));
  for (std::size_t i = 0; i < points.size(); ++i) {
    Check(std::isfinite(points[i].Freq) && std::isfinite(points[i].Value));
    if (i > 0) Check(points[i - 1].Freq <= points[i].Freq);
  }
  const double low = table.MinFreq();
  const double high = table.MaxFreq();
  for (const double f : {low, high, (low + high) / 2, low + (high - low) / 3, high * 2}) {
    for (int mode = 0; mode <= 1; ++mode) {
      for (int rule = 0; rule <= 2; ++rule) {
        float value = 0;
        table.InterpVal(f, value, mode, rule);
      }
    }
  }
  // A rising sweep from below the table ends at its last point, one point at a time.
  double freq = low - 1;
  float value = 0;
  double last = -1e308;
  for (std::size_t step = 0; step < points.size() * 4 + 8; ++step) {
    if (table.GetNextCalibPoint(freq, value) != 1) break;
    Check(freq >= last && freq >= low && freq <= high);
    last = freq;
    freq = std::nextafter(freq, 1e308);
  }
}

}  // namespace
}  // namespace brimtal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brimtal;
  using namespace brimtal::fuzz;
  const auto parts = SplitParts(AsText(data, size), 2);
  const std::string first = WriteInput("a.fac", parts[0]);
  const std::string second = WriteInput("b.fac", parts[1]);
  ScriptedHost host;
  InterpClass table(host);
  if (table.InitInterp(first) != 1) {
    Check(!table.HasTable() && !host.Messages().empty());
    return 0;
  }
  CheckTable(table);
  RecordingPrinter printer;
  table.PrintTable(printer);
  const std::string saved = WorkDir() + "/saved.fac";
  Check(table.SaveFile(saved) == 1);
  InterpClass again(host);
  Check(again.InitInterp(saved) == 1);
  if (table.IncludeInterp(second) == 1) CheckTable(table);
  return 0;
}
