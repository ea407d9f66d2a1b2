// Frequency lists (FileTolist, and MakeFreqList over a list file): a list read counts its
// entries, holds no more than the program handles, and a run's list taken from it is sorted.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "equipment/Equip.h"
#include "equipment/ReadFreq.h"
#include "shell/ScriptedHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brimtal;
  using namespace brimtal::fuzz;
  const std::string path = WriteInput("f.lst", AsText(data, size));
  ScriptedHost host;
  FreqList list;
  const int count = FileTolist(host, path, list);
  if (count < 0) {
    Check(!host.Messages().empty());
  } else {
    Check(static_cast<std::size_t>(count) == list.size());
    Check(count <= kMaxFreqListEntries);
  }
  FreqList run;
  const EquipmentConfig equipment;
  const int entries = MakeFreqList(host, equipment, kStepListFile, 0, 1e6, 0, run, path);
  Check(entries <= 0 || static_cast<std::size_t>(entries) == run.size());
  for (std::size_t i = 1; i < run.size(); ++i) Check(run[i - 1] <= run[i]);
  TidyFreqs(list, host);
  for (std::size_t i = 1; i < list.size(); ++i) Check(list[i - 1] < list[i]);
  return 0;
}
