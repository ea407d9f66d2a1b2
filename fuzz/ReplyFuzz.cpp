// Instrument replies through ParseReply, as the drivers call it: the first line of the input is
// the reply, the rest the expression. A failure shows one "Scripting error" box and returns
// empty text, and the engine then parses the next reply as usual.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "instruments/script/ParseReply.h"
#include "shell/ScriptedHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brimtal;
  using namespace brimtal::fuzz;
  const std::string_view input = AsText(data, size);
  const std::size_t lineEnd = input.find('\n');
  const std::string reply(input.substr(0, lineEnd));
  const std::string expression(lineEnd == std::string_view::npos ? "" : input.substr(lineEnd + 1));

  ScriptedHost host;
  ScriptEngine engine = CreateScriptEngine();
  const std::string parsed = ParseReply(host, engine, reply, expression);
  if (!host.Messages().empty()) {
    Check(host.Messages().size() == 1 && parsed.empty());
    Check(host.Messages()[0].text.starts_with("Scripting error\r\nError number "));
  }
  Check(ParseReply(host, engine, "12.5", "x") == "12.5");
  Check(ParseReply(host, engine, "-3,4", "CDbl(Split(x, \",\")(1))") == "4");
  return 0;
}
