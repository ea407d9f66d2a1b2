// Equipment files (Equip::LoadDef) and putting one in force (EquipmentLoader) with the three
// definitions it names. The input's parts are the equipment file and the definitions
// "s.sg", "m.mtr" and "p.pm" beside it. A file read saves and reads back the same; a load that
// fails changes nothing.
#include <cstddef>
#include <cstdint>

#include "FuzzBench.h"
#include "FuzzSupport.h"
#include "equipment/EquipmentLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brimtal;
  using namespace brimtal::fuzz;
  const InWorkDir inWorkDir;
  const auto parts = SplitParts(AsText(data, size), 4);
  const std::string path = WriteInput("e.eqp", parts[0]);
  WriteInput("s.sg", parts[1]);
  WriteInput("m.mtr", parts[2]);
  WriteInput("p.pm", parts[3]);

  FuzzBench bench;
  if (bench.equip.LoadDef(path) == 1) {
    const std::string saved = WorkDir() + "/saved.eqp";
    Check(bench.equip.SaveDef(saved) == 1);
    Equip again(bench.host, nullptr);
    Check(again.LoadDef(saved) == 1);
    // Numbers are saved in full, so a second save writes the same bytes.
    const std::string resaved = WorkDir() + "/resaved.eqp";
    Check(again.SaveDef(resaved) == 1);
    Check(ReadWhole(saved) == ReadWhole(resaved));
  } else {
    Check(bench.equip.FileName().empty());
  }

  FuzzBench fresh;
  EquipmentLoader loader(fresh.host, fresh.equip, fresh.sigGen, fresh.meter, fresh.pm, fresh.bus);
  const SigGenDef before = fresh.sigGen.SigGenGetDefinition();
  if (loader.LoadEquipment(path) == 1) {
    Check(fresh.equip.FileName() == path);
  } else {
    Check(fresh.host.Messages().size() == 1);
    Check(fresh.equip.FileName().empty());
    Check(fresh.sigGen.SigGenGetDefinition() == before);
  }
  return 0;
}
