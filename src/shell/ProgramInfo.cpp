// --version and --help.
#include "shell/ProgramInfo.h"

namespace brimtal {

InfoOption FindInfoOption(const std::vector<std::string>& args) {
  // Arguments are scanned in order, so whichever of the two options comes first wins; all other
  // arguments are ignored.
  for (const std::string& arg : args) {
    if (arg == "--version") return InfoOption::Version;
    if (arg == "--help") return InfoOption::Help;
  }
  return InfoOption::None;
}

}  // namespace brimtal
