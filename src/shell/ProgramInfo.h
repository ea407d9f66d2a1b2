// The options every program answers before it does anything else: --version and --help (what
// --version prints is ProgramVersionText of shell/PrintFooter.h).
#pragma once

#include <string>
#include <vector>

namespace brimtal {

enum class InfoOption { None, Version, Help };

// The first "--version" or "--help" among the arguments (without the program name).
InfoOption FindInfoOption(const std::vector<std::string>& args);

}  // namespace brimtal
