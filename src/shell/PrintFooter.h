// The footer every printed or PDF page of the program carries, so that a sheet found on a desk
// can be traced: when it was printed, by which program and version, the file it shows, whether
// the simulated bench stood in for the instruments, and the page.
#pragma once

#include <string>

namespace brimtal {

struct PrintFooter {
  std::string printedAt;  // "2026-12-13 11:50"
  std::string program;    // "Brimtal 1.1.0"
  std::string document;   // the file the pages show; empty when none
  bool simulated = false;
};

// "Printed 2026-12-13 11:50 | Brimtal 1.1.0 | cdn.cal | simulated bench | page 1 of 3": the
// parts that are empty left out.
std::string FooterText(const PrintFooter& footer, int page, int pages);

// The program's name and version as footers and --version show it: "Brimtal 1.1.0".
std::string ProgramVersionText(const std::string& program = "Brimtal");

}  // namespace brimtal
