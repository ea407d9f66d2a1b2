// The page footer of printouts and reports.
#include "shell/PrintFooter.h"

#include "Version.h"

namespace brimtal {

std::string FooterText(const PrintFooter& footer, int page, int pages) {
  std::string text;
  // Each part goes in only when it is non-empty, with " | " only between parts, so a missing part
  // leaves no doubled or dangling separator.
  const auto add = [&text](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += " | ";
    text += part;
  };
  // The "Printed " prefix is added only when there is a time, so an empty printedAt drops the
  // whole part.
  if (!footer.printedAt.empty()) add("Printed " + footer.printedAt);
  add(footer.program);
  add(footer.document);
  if (footer.simulated) add("simulated bench");
  // The page part is always added, so the text is never empty even when every footer field is.
  add("page " + std::to_string(page) + " of " + std::to_string(pages));
  return text;
}

// The numbers come from the Version.h constants joined with dots; for example, 1, 1 and 0 give
// "Brimtal 1.1.0".
std::string ProgramVersionText(const std::string& program) {
  return program + " " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
         std::to_string(kVersionRevision);
}

}  // namespace brimtal
