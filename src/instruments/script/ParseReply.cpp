// Reply parsing over the expression engine.
#include "instruments/script/ParseReply.h"

#include "shell/Host.h"

namespace brimtal {

// The `true` flag registers MathLib with its members global, so scripts can name RetString without
// the MathLib prefix.
ScriptEngine CreateScriptEngine() {
  ScriptEngine engine;
  engine.AddObject(kMathLibName, true);
  // The returned text is thrown away; the call only makes one evaluation on the fresh engine
  // before it is handed out.
  ScriptEngineVersionText(engine);
  return engine;
}

std::string ScriptEngineVersionText(ScriptEngine& engine) {
  return ToText(engine.Eval("scriptenginemajorversion")) + "." +
         ToText(engine.Eval("scriptengineminorversion"));
}

std::string ParseReply(Host& host, ScriptEngine& engine, const std::string& reply,
                       const std::string& expression) {
  return ParseReply(
      [&host](const std::string& text) { host.MsgBox(text, MsgButtons::OK, MsgIcon::None, {}); },
      engine, reply, expression);
}

std::string ParseReply(const std::function<void(const std::string& text)>& report,
                       ScriptEngine& engine, const std::string& reply,
                       const std::string& expression) {
  try {
    // With no MathLib object the error is raised before RetString is touched, and the catch below
    // reports it like any script fault.
    clsBmLib* mathLib = engine.FindObject(kMathLibName);
    if (mathLib == nullptr) RaiseScriptError(ScriptFault::ObjectRequired, kMathLibName);
    mathLib->RetString = reply;
    // After this statement the expression can refer to the reply as x as well as RetString.
    engine.ExecuteStatement("x= RetString");
    return ToText(engine.Eval(expression));
  } catch (const ScriptError& error) {
    // The box reads, for example, "Scripting error", "Error number 13" and the description, each
    // on its own CR LF line.
    report("Scripting error\r\nError number " + std::to_string(error.Number()) + "\r\n" +
           error.Description());
    engine.ClearError();
    return {};
  }
}

}  // namespace brimtal
