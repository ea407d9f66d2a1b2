// The instrument definitions (.sg, .pm, .mtr), one target per kind chosen at build time by
// BRIMTAL_FUZZ_DEFINITION (0 signal generator, 1 power meter, 2 meter). A file that reads is
// the definition in force, prints, and what the driver saves reads back; one that does not
// leaves the driver's definition and file name as they were.
#include <cstddef>
#include <cstdint>

#include "FuzzBench.h"
#include "FuzzSupport.h"
#include "shell/Printer.h"

namespace brimtal::fuzz {
namespace {

template <typename Driver, typename GetDef>
void Exercise(Driver& driver, GetDef definition, const std::string& path,
              const std::string& savedPath) {
  const auto before = definition();
  const std::string beforeFile = driver.DefinitionFileName();
  if (!driver.LoadFile(path)) {
    Check(definition() == before && driver.DefinitionFileName() == beforeFile);
    return;
  }
  Check(driver.DefinitionFileName() == path);
  RecordingPrinter printer;
  driver.PrintSetup(printer);
  Check(driver.SaveFile(savedPath));
  Check(driver.LoadFile(savedPath));
}

}  // namespace
}  // namespace brimtal::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brimtal;
  using namespace brimtal::fuzz;
  FuzzBench bench;
#if BRIMTAL_FUZZ_DEFINITION == 0
  const std::string path = WriteInput("d.sg", AsText(data, size));
  Exercise(
      bench.sigGen, [&] { return bench.sigGen.SigGenGetDefinition(); }, path,
      WorkDir() + "/saved.sg");
#elif BRIMTAL_FUZZ_DEFINITION == 1
  const std::string path = WriteInput("d.pm", AsText(data, size));
  Exercise(
      bench.pm, [&] { return bench.pm.PmGetDefinition(); }, path, WorkDir() + "/saved.pm");
#else
  const std::string path = WriteInput("d.mtr", AsText(data, size));
  Exercise(
      bench.meter, [&] { return bench.meter.MeterGetDefinition(); }, path,
      WorkDir() + "/saved.mtr");
#endif
  return 0;
}
