// Test definitions (TestSetup::LoadDef). A file that reads prints its sheet and what is saved
// reads back.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "calibration/CalInfo.h"
#include "shell/Printer.h"
#include "shell/ScriptedHost.h"
#include "testing/TestSetup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brimtal;
  using namespace brimtal::fuzz;
  // LoadDef reads from a path, so the fuzzer's bytes are first written to a test definition file.
  const std::string path = WriteInput("t.tst", AsText(data, size));
  ScriptedHost host;
  TestSetup setup(host, nullptr);
  TestDefinition record;
  // A refused file must leave no test file name set, and a read one must record exactly the path
  // it came from.
  if (!setup.LoadDef(path, record)) {
    Check(setup.TestFileName().empty());
    return 0;
  }
  Check(setup.TestFileName() == path);
  // Both print paths work from the setup's own record, so the loaded definition is put there
  // first.
  setup.Record() = record;
  const CalInfoRecord calInfo;
  setup.StringPrintTestSetup(calInfo);
  RecordingPrinter printer;
  setup.PrintTestSetup(printer, calInfo);
  const std::string saved = WorkDir() + "/saved.tst";
  // What was read must save without error, and the saved file must load again.
  Check(setup.SaveDef(saved, record));
  TestDefinition again;
  Check(setup.LoadDef(saved, again));
  return 0;
}
