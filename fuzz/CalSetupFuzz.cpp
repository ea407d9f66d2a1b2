// Calibration set-ups (CalSetup::LoadDef). A file that reads is the set-up in force and what
// is saved reads back; one that does not leaves the set-up in force as it was.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "calibration/CalSetup.h"
#include "shell/ScriptedHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brimtal;
  using namespace brimtal::fuzz;
  const std::string path = WriteInput("c.csu", AsText(data, size));
  ScriptedHost host;
  CalSetup setup(host);
  CalSetupRecord before;
  before.SetupDescription = "in force";
  setup.SetRecord(before);
  if (setup.LoadDef(path) != 1) {
    Check(setup.Record() == before && host.Messages().size() == 1);
    return 0;
  }
  const std::string saved = WorkDir() + "/saved.csu";
  Check(setup.SaveDef(saved) == 1);
  CalSetup again(host);
  Check(again.LoadDef(saved) == 1);
  return 0;
}
